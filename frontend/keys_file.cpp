// keys_file.cpp -- reads and writes every player's key table as a short text file.
//
// The format, line by line ('#' starts a comment, blank lines are fine):
//   tumbix keys 2
//   player <1-5> <up> <down> <left> <right>
//   also <1-5> <up> <down> <left> <right>
// "player" sets the row that CHANGE KEYS redefines, "also" a second set of
// buttons read alongside it; -1 is no button. In the rotation scheme the
// four buttons are accelerate, rotate left, rotate right and unused. A
// player without a line keeps the row it had. Version 2 adds the keys by
// position (560 + scan code); a version 1 file, from before them, holds
// buttons up to 559 and reads as it always did. The game writes version 2.
//
// A file that fails to load is never lost: before CHANGE KEYS writes over
// it, it is kept beside as "tumbix.keys.damaged" (or .damaged2 ...); a file
// that could not even be read is not written over at all.
#include "keys_file.h"
#include "session_hooks.h"
#include "text_lines.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "../platform/buttons.h"
#include "../platform/data_file.h"
#include "../platform/pad.h"
#include "../world/world.h"
#include "input.h"
#include "prefs.h"
#include "safe_file.h"
#include "title.h"

const char keys_file_name[] = "tumbix.keys";

static const int max_file_size = 8192;
static const int version1_last_button = POSITION_BUTTON_BASE - 1;  // 559

// How the last load went, for the save that would replace the file.
enum { LOADED_NONE, LOADED_GOOD, LOADED_DAMAGED, LOADED_UNREADABLE };
static int load_result = LOADED_NONE;
static char loaded_text[max_file_size + 1];
static size_t loaded_size = 0;

// Cuts the comment and trailing blanks off a line.
static void trim(char* line)
{
    char* hash = strchr(line, '#');
    if (hash)
        *hash = '\0';
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r'))
        line[--n] = '\0';
}

static int parse_number(const char* word, long low, long high, long* out)
{
    char* end = nullptr;
    errno = 0;
    long v = strtol(word, &end, 10);
    if (end == word || *end != '\0' || errno != 0 || v < low || v > high)
        return 0;
    *out = v;
    return 1;
}

static int fail(char* error, int size, int line, const char* what)
{
    return line_fail(error, size, line, what);
}

static_assert(MAX_PLAYERS == 5, "the messages below name the players 1 to 5");

int parse_keys_text(const char* text, char* error, int size)
{
    int32_t keys[MAX_PLAYERS][4], alt[MAX_PLAYERS][4];
    memcpy(keys, player_keys, sizeof keys);
    memcpy(alt, player_alt_keys, sizeof alt);

    int seen_version = 0;
    long last_button = ALL_BUTTONS - 1;
    TextLines lines{text};
    char line[256];
    for (int got; (got = next_text_line(&lines, line, sizeof line)) != LINE_END;) {
        const int line_no = lines.line_no;
        if (got == LINE_TOO_LONG)
            return fail(error, size, line_no, "line too long");
        trim(line);

        char* save = nullptr;
        char* word = strtok_r(line, " \t", &save);
        if (!seen_version) {
            // The version comes first, before even a comment, so that a
            // file of another kind is never taken for a key file.
            static const char* const version_words[2] = {"tumbix", "keys"};
            int ok = 1;
            for (int k = 0; k < 2; k++, word = strtok_r(nullptr, " \t", &save))
                ok = ok && word && strcmp(word, version_words[k]) == 0;
            const char* version = ok ? word : nullptr;
            if (version && strcmp(version, "1") == 0)
                last_button = version1_last_button;
            else if (!version || strcmp(version, "2") != 0)
                ok = 0;
            if (!ok || strtok_r(nullptr, " \t", &save))
                return fail(error, size, line_no, "the first line must be \"tumbix keys 2\" (or 1)");
            seen_version = 1;
            continue;
        }
        if (!word)
            continue;
        int32_t(*rows)[4];
        if (strcmp(word, "player") == 0)
            rows = keys;
        else if (strcmp(word, "also") == 0)
            rows = alt;
        else
            return fail(error, size, line_no, "expected \"player\" or \"also\"");
        long values[1 + 4];  // the player, then its four buttons
        for (int k = 0; k < 1 + 4; k++) {
            word = strtok_r(nullptr, " \t", &save);
            if (!word)
                return fail(error, size, line_no, "expected a player (1 to 5) and four buttons");
            if (!parse_number(word, k == 0 ? 1 : -1, k == 0 ? MAX_PLAYERS : last_button, &values[k])) {
                char what[48];
                snprintf(what, sizeof what, "a button must be -1 to %ld", last_button);
                return fail(error, size, line_no, k == 0 ? "the player must be 1 to 5" : what);
            }
        }
        if (strtok_r(nullptr, " \t", &save))
            return fail(error, size, line_no, "more than four buttons");
        for (int k = 0; k < 4; k++)
            rows[values[0] - 1][k] = (int32_t)values[k + 1];
    }
    if (!seen_version)
        return fail(error, size, lines.line_no + 1, "empty file; the first line must be \"tumbix keys 2\"");

    memcpy(player_keys, keys, sizeof keys);
    memcpy(player_alt_keys, alt, sizeof alt);
    return 1;
}

// Appends to out at *used, never past size; returns 0 once it ran out.
static int append(char* out, int size, int* used, const char* text)
{
    int n = snprintf(out + *used, (size_t)(size - *used), "%s", text);
    if (n < 0 || n >= size - *used)
        return 0;
    *used += n;
    return 1;
}

static int append_row(char* out, int size, int* used, const char* word, int player, const int32_t* row)
{
    char line[160];
    int n = snprintf(line, sizeof line, "%s %d %d %d %d %d", word, player, (int)row[0], (int)row[1],
                     (int)row[2], (int)row[3]);
    // The names after the numbers are for the reader only.
    for (int k = 0; k < 4 && n > 0 && n < (int)sizeof line; k++) {
        char name[24];
        pad_button_name(row[k], name, sizeof name);
        n += snprintf(line + n, sizeof line - (size_t)n, "%s%s", k == 0 ? "  # " : " | ", name);
    }
    return append(out, size, used, line) && append(out, size, used, "\n");
}

int format_keys_text(char* out, int size)
{
    int used = 0;
    if (!append(out, size, &used,
                "tumbix keys 2\n"
                "# Written by CHANGE KEYS. One line per player: \"player\" (or \"also\", a\n"
                "# second set read alongside), the player, then the buttons for up, down,\n"
                "# left, right (rotation: accelerate, rotate left, rotate right, unused).\n"
                "# 0-18 pad buttons, 19 + SDL key code a key, 400 + 40 x (gamepad - 2) +\n"
                "# 0 up, 2 left, 4 down, 6 right, 8 + n its button n, 560 + scan code a\n"
                "# key by its place on the keyboard; -1 none.\n"))
        return -1;
    for (int p = 0; p < MAX_PLAYERS; p++) {
        if (!append_row(out, size, &used, "player", p + 1, player_keys[p]))
            return -1;
        int any = 0;
        for (int k = 0; k < 4; k++)
            any |= player_alt_keys[p][k] >= 0;
        if (any && !append_row(out, size, &used, "also", p + 1, player_alt_keys[p]))
            return -1;
    }
    return used;
}

// The keys a failed load leaves: the desktop's own where the desktop set-up
// is (so players never share keys), else the start-up table.
static void fall_back(const char* why, int unopened)
{
    if (prefs_desktop)
        set_desktop_default_keys();
    else
        set_default_keys();
    printf(unopened ? "could not read key file:%s (%s)\nusing default keys\n"
                    : "damaged key file:%s: %s\nusing default keys\n",
           keys_file_name, why);
    fflush(stdout);
    char line[64];
    snprintf(line, sizeof line, "%s DAMAGED:", keys_file_name);
    title_notice(line);
    title_notice(why);
    title_notice(prefs_desktop ? "THE DESKTOP'S DEFAULT KEYS IN USE" : "DEFAULT KEYS IN USE");
}

void load_keys()
{
    remove_stale_temporaries(keys_file_name);
    load_result = LOADED_NONE;
    // Only a regular file is the key file: a FIFO in its place would block
    // the open, and a device would be read as keys.
    FILE* f = fopen_regular_file(keys_file_name);
    if (!f) {
        if (errno == ENOENT)
            return;  // no key file: the start-up table stands
        load_result = LOADED_UNREADABLE;
        fall_back(file_error_text(errno), 1);
        return;
    }
    size_t got = fread(loaded_text, 1, max_file_size + 1, f);
    int read_error = ferror(f);
    fclose(f);
    char error[160];
    if (read_error) {
        snprintf(error, sizeof error, "could not be read");
        load_result = LOADED_UNREADABLE;
        fall_back(error, 0);
        return;
    }
    loaded_size = got > (size_t)max_file_size ? (size_t)max_file_size : got;
    if (got > (size_t)max_file_size)
        snprintf(error, sizeof error, "longer than %d bytes", max_file_size);
    else if (memchr(loaded_text, '\0', got))
        snprintf(error, sizeof error, "not a text file");
    else {
        loaded_text[got] = '\0';
        if (parse_keys_text(loaded_text, error, sizeof error)) {
            load_result = LOADED_GOOD;
            return;
        }
    }
    // A longer file is kept only in part: it is refused as unreadable.
    load_result = got > (size_t)max_file_size ? LOADED_UNREADABLE : LOADED_DAMAGED;
    fall_back(error, 0);
}

// Keeps the damaged file's text beside it under the first free backup
// name; the name, or null when none could be written.
static const char* keep_damaged_file()
{
    static char name[64];
    for (int k = 1; k <= 9; k++) {
        if (k == 1)
            snprintf(name, sizeof name, "%s.damaged", keys_file_name);
        else
            snprintf(name, sizeof name, "%s.damaged%d", keys_file_name, k);
        struct stat st;
        if (lstat(name, &st) == 0)
            continue;  // an older backup is the player's too
        if (errno != ENOENT)
            return nullptr;
        if (write_file_atomically(name, loaded_text, loaded_size))
            return name;
        return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

int save_keys()
{
    static char text[4096];
    // A replay or another machine's game writes nothing here.
    if (session_blocks_saving() || session_net_active())
        return 1;
    remove_stale_temporaries(keys_file_name);
    if (load_result == LOADED_UNREADABLE) {
        // What could not be read cannot be kept: it is not written over.
        printf("the key file:%s could not be read at start; it is not written over\n"
               "the new keys last until the game ends\n",
               keys_file_name);
        fflush(stdout);
        fprintf(stderr, "error: %s: could not be read at start; the new keys are not saved\n", keys_file_name);
        title_notice("TUMBIX.KEYS COULD NOT BE READ:");
        title_notice("NOT WRITTEN OVER; NEW KEYS LAST THIS GAME");
        return 0;
    }
    if (load_result == LOADED_DAMAGED) {
        const char* backup = keep_damaged_file();
        if (!backup) {
            int saved_errno = errno;
            printf("could not keep the damaged key file:%s beside it (%s)\n"
                   "it is not written over; the new keys last until the game ends\n",
                   keys_file_name, strerror(saved_errno));
            fflush(stdout);
            fprintf(stderr, "error: %s: cannot keep it beside as a backup: %s\n", keys_file_name,
                    file_error_text(saved_errno));
            title_notice("DAMAGED TUMBIX.KEYS COULD NOT BE KEPT:");
            title_notice("NOT WRITTEN OVER; NEW KEYS LAST THIS GAME");
            return 0;
        }
        printf("the damaged key file:%s is kept as %s\n", keys_file_name, backup);
        fflush(stdout);
        title_notice("THE DAMAGED TUMBIX.KEYS IS KEPT AS");
        title_notice(backup);
        load_result = LOADED_GOOD;  // its text is safe; the new file replaces it
    }
    int n = format_keys_text(text, sizeof text);
    if (n >= 0 && write_file_atomically(keys_file_name, text, (size_t)n))
        return 1;
    int saved_errno = n < 0 ? ENOSPC : errno;
    printf("could not write key file:%s\nthe new keys last until the game ends\n", keys_file_name);
    notice_file_failure(keys_file_name, "NOT SAVED", saved_errno, "NEW KEYS LAST THIS GAME");
    return 0;
}
