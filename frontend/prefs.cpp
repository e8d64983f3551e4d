// prefs.cpp -- the desktop's preferences file: read at start-up, applied
// once the window is up, written atomically whenever one of them changes.
//
// The format, line by line ('#' starts a comment, blank lines are fine):
//   tumbix prefs 1
//   volume <0-128>          (a decimal fraction is kept: the menu's small steps)
//   fullscreen <0|1>
//   intro-seen <0|1>
//   name <NAME>             (this machine in network games; optional)
//   join <ADDRESS>          (the last address joined; optional)
// The last two are written only when set, so a file that never had them
// reads the same in a game from before them.
#include "prefs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/data_file.h"
#include "../platform/net_local.h"
#include "../platform/pad.h"
#include "../platform/window.h"
#include "../sound/sound.h"
#include "safe_file.h"
#include "session_hooks.h"
#include "text_lines.h"
#include "title.h"

const char prefs_file_name[] = "tumbix.prefs";
const Prefs desktop_default_prefs = {64.0f, 0, 0, "", ""};
// The live preferences, which hold the desktop defaults even before load_prefs runs. That does no
// harm without the file: prefs_desktop stays 0, and applying, noting and saving all return early
// on it.
Prefs prefs = desktop_default_prefs;
int prefs_desktop = 0;

static const int max_file_size = 4096;
// What the file holds now, so that only a change is written.
static Prefs saved;

// A name or an address as the file keeps it: one word of letters, digits
// and a few marks, shorter than field.
static int word_of(const char* value, const char* marks, int field)
{
    int n = 0;
    for (const char* c = value; *c; c++, n++)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
              strchr(marks, *c)))
            return 0;
    return n > 0 && n < field;
}

static int fail(char* error, int size, int line, const char* what)
{
    return line_fail(error, size, line, what);
}

int parse_prefs_text(const char* text, Prefs* out, char* error, int size)
{
    Prefs p = *out;
    int seen_version = 0;
    TextLines lines{text};
    char line[128];
    for (int got; (got = next_text_line(&lines, line, sizeof line)) != LINE_END;) {
        const int line_no = lines.line_no;
        if (got == LINE_TOO_LONG)
            return fail(error, size, line_no, "line too long");
        char* hash = strchr(line, '#');
        if (hash)
            *hash = '\0';

        char* save = nullptr;
        char* name = strtok_r(line, " \t\r", &save);
        char* value = name ? strtok_r(nullptr, " \t\r", &save) : nullptr;
        char* extra = value ? strtok_r(nullptr, " \t\r", &save) : nullptr;
        if (!seen_version) {
            if (!name || strcmp(name, "tumbix") != 0 || !value || strcmp(value, "prefs") != 0 || !extra ||
                strcmp(extra, "1") != 0 || strtok_r(nullptr, " \t\r", &save))
                return fail(error, size, line_no, "the first line must be \"tumbix prefs 1\"");
            seen_version = 1;
            continue;
        }
        if (!name)
            continue;
        if (!value || extra)
            return fail(error, size, line_no, "expected a name and one value");
        char* end = nullptr;
        errno = 0;
        if (strcmp(name, "volume") == 0) {
            double v = strtod(value, &end);
            if (end == value || *end || errno || !(v >= 0.0 && v <= 128.0))
                return fail(error, size, line_no, "the volume must be 0 to 128");
            p.volume = (float)v;
        } else if (strcmp(name, "fullscreen") == 0 || strcmp(name, "intro-seen") == 0) {
            if (strcmp(value, "0") != 0 && strcmp(value, "1") != 0)
                return fail(error, size, line_no, "expected 0 or 1");
            (strcmp(name, "fullscreen") == 0 ? p.fullscreen : p.intro_seen) = value[0] - '0';
        } else if (strcmp(name, "name") == 0) {
            if (!word_of(value, "-_.", PREFS_NAME_TEXT))
                return fail(error, size, line_no, "a name is 1 to 15 letters, digits, '-', '_' or '.'");
            snprintf(p.name, sizeof p.name, "%s", value);
        } else if (strcmp(name, "join") == 0) {
            if (!word_of(value, "-_.:", PREFS_JOIN_TEXT))
                return fail(error, size, line_no, "an address is 1 to 32 letters, digits, '-', '_', '.' or ':'");
            snprintf(p.last_join, sizeof p.last_join, "%s", value);
        } else {
            return fail(error, size, line_no, "expected volume, fullscreen, intro-seen, name or join");
        }
    }
    if (!seen_version)
        return fail(error, size, lines.line_no + 1, "empty file; the first line must be \"tumbix prefs 1\"");
    *out = p;
    return 1;
}

int format_prefs_text(const Prefs& p, char* out, int size)
{
    int n = snprintf(out, (size_t)size,
                     "tumbix prefs 1\n"
                     "# The desktop's preferences, written by the game when one changes.\n"
                     "volume %g\n"
                     "fullscreen %d\n"
                     "intro-seen %d\n",
                     (double)p.volume, p.fullscreen ? 1 : 0, p.intro_seen ? 1 : 0);
    if (n < 0 || n >= size)
        return -1;
    if (p.name[0])
        n += snprintf(out + n, (size_t)(size - n), "name %s\n", p.name);
    if (n < size && p.last_join[0])
        n += snprintf(out + n, (size_t)(size - n), "join %s\n", p.last_join);
    return n >= size ? -1 : n;
}

static void report_damage(const char* why)
{
    printf("damaged preferences file:%s: %s\nusing default preferences\n", prefs_file_name, why);
    fflush(stdout);
    char line[64];
    snprintf(line, sizeof line, "%s DAMAGED:", prefs_file_name);
    title_notice(line);
    title_notice(why);
    title_notice("DEFAULT PREFERENCES IN USE");
}

void load_prefs()
{
    remove_stale_temporaries(prefs_file_name);
    FILE* f = fopen_regular_file(prefs_file_name);
    // Only a missing file means no desktop; one that exists but cannot be opened goes on to the
    // damage report below.
    if (!f && errno == ENOENT)
        return;  // not the desktop's game directory
    // Set before the contents are checked, so that a damaged file can still be replaced by a later
    // save.
    prefs_desktop = 1;
    prefs = desktop_default_prefs;
    // With saved equal to the defaults, a damaged file is not overwritten until a preference
    // differs from them or the intro is marked as seen.
    saved = prefs;
    if (!f) {
        char why[96];
        snprintf(why, sizeof why, "could not be read (%s)", strerror(errno));
        report_damage(why);
        return;
    }
    static char text[max_file_size + 1];
    // Asks for one byte more than allowed: 4097 bytes read means too long, while a file of exactly
    // 4096 leaves room for the terminator.
    size_t got = fread(text, 1, sizeof text, f);
    int read_error = ferror(f);
    fclose(f);
    char error[96];
    if (read_error)
        snprintf(error, sizeof error, "could not be read");
    else if (got > (size_t)max_file_size)
        snprintf(error, sizeof error, "longer than %d bytes", max_file_size);
    else if (memchr(text, '\0', got))
        snprintf(error, sizeof error, "not a text file");
    else {
        text[got] = '\0';
        if (parse_prefs_text(text, &prefs, error, sizeof error)) {
            saved = prefs;
            return;
        }
        prefs = desktop_default_prefs;
    }
    report_damage(error);
}

void prefs_apply()
{
    if (!prefs_desktop)
        return;
    set_volume(prefs.volume);
    if (prefs.fullscreen)
        window_set_fullscreen(1);
}

int prefs_want_intro(int asked)
{
    if (!prefs_desktop || asked || !prefs.intro_seen)
        return 1;
    puts("The intro was seen before: straight to the title menu (tumbix --intro plays it)");
    fflush(stdout);
    return 0;
}

void prefs_intro_seen()
{
    if (!prefs_desktop || prefs.intro_seen)
        return;
    prefs.intro_seen = 1;
    save_prefs();
}

void prefs_note_changes()
{
    if (!prefs_desktop)
        return;
    // The volume moves a step per tick while its button is held: one save
    // once it is let go.
    if (pad_button(BUTTON_VOLUME_UP) || pad_button(BUTTON_VOLUME_DOWN))
        return;
    prefs.volume = volume;
    prefs.fullscreen = window_is_fullscreen();
    if (prefs.volume == saved.volume && prefs.fullscreen == saved.fullscreen)
        return;
    // A replay's buttons, or the host's on a guest, are not this player's
    // choice: what they changed is taken as it is, never written, and not
    // saved later as if it were a change of the player's.
    if (session_blocks_saving()) {
        saved = prefs;
        return;
    }
    save_prefs();
}

int save_prefs()
{
    if (!prefs_desktop)
        return 0;
    // Tried once per change: a failed save is not retried every tick.
    saved = prefs;
    char text[384];
    remove_stale_temporaries(prefs_file_name);
    int n = format_prefs_text(prefs, text, sizeof text);
    if (n >= 0 && write_file_atomically(prefs_file_name, text, (size_t)n))
        return 1;
    int saved_errno = n < 0 ? ENOSPC : errno;
    printf("could not write preferences file:%s\n", prefs_file_name);
    notice_file_failure(prefs_file_name, "NOT SAVED", saved_errno, "THE CHANGE LASTS THIS GAME");
    return 0;
}

void prefs_remember_join(const char* address)
{
    if (!word_of(address, "-_.:", PREFS_JOIN_TEXT) || strcmp(prefs.last_join, address) == 0)
        return;
    snprintf(prefs.last_join, sizeof prefs.last_join, "%s", address);
    save_prefs();
}

void prefs_machine_name(char* out, int size)
{
    if (size <= 0)
        return;
    if (prefs.name[0]) {
        snprintf(out, (size_t)size, "%s", prefs.name);
        return;
    }
    net_machine_name(out, size);
    if (!out[0])
        snprintf(out, (size_t)size, "TUMBIX");
}
