// buttons.cpp -- the simulator's button stream: a parsed script, or a seeded random stream.
//
// The random stream uses its own generator (never the world's), so it does not
// disturb the game's random numbers. Nothing here allocates: the script
// lives in a fixed table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../frontend/menu.h"
#include "../platform/buttons.h"
#include "../world/world.h"
#include "sim.h"


namespace {

struct ScriptLine {
    int32_t count;
    uint32_t buttons;                      // the pad's 0 .. 18, one bit each
    int16_t extra[SIM_MAX_EXTRA_BUTTONS];  // buttons from 19 up
    int32_t extra_count;
};

ScriptLine script[SIM_MAX_SCRIPT_LINES];
int script_lines = 0;

enum { STREAM_SCRIPT, STREAM_RANDOM };
int stream_kind = STREAM_RANDOM;
long stream_steps = 0;
int script_at = 0;        // current line
int32_t script_used = 0;  // steps taken of the current line
uint64_t rng_state = 0;
uint32_t random_held = 0;
const ScriptLine* step_line = nullptr;  // the script line of the last step

// Recording: the steps taken, run-length coded as script lines.
FILE* record_out = nullptr;
uint32_t record_buttons = 0;
ScriptLine record_extra = {};
long record_count = 0;

int same_extra(const ScriptLine& a, const ScriptLine* b)
{
    int n = b ? b->extra_count : 0;
    if (a.extra_count != n)
        return 0;
    for (int k = 0; k < n; k++)
        if (a.extra[k] != b->extra[k])
            return 0;
    return 1;
}

void record_flush()
{
    if (!record_out || record_count == 0)
        return;
    fprintf(record_out, "%ld", record_count);
    if (record_buttons == 0 && record_extra.extra_count == 0)
        fputs(" -", record_out);
    for (int n = 0; n < PAD_BUTTONS; n++)
        if (record_buttons & (1u << n))
            fprintf(record_out, " %d", n);
    for (int k = 0; k < record_extra.extra_count; k++)
        fprintf(record_out, " %d", record_extra.extra[k]);
    fputc('\n', record_out);
    record_count = 0;
}

void record_step(uint32_t b, const ScriptLine* extra)
{
    if (!record_out)
        return;
    if (record_count > 0 &&
        (b != record_buttons || !same_extra(record_extra, extra) || record_count >= 1000000000L))
        record_flush();
    record_buttons = b;
    record_extra.extra_count = extra ? extra->extra_count : 0;
    for (int k = 0; k < record_extra.extra_count; k++)
        record_extra.extra[k] = extra->extra[k];
    record_count++;
}

// splitmix64: the random stream's own generator.
uint64_t rng_next()
{
    uint64_t z = (rng_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int one_in(uint64_t n) { return rng_next() % n == 0; }

// Buttons are held for a few steps (a quarter of the steps choose anew):
// at most two stick contacts, activate often, help, volume and the skip
// buttons now and then, the pause seldom, back very seldom.
uint32_t random_buttons()
{
    if (stream_steps > 0 && rng_next() % 4 != 0)
        return random_held;
    uint32_t b = 0;
    uint64_t contact = rng_next() % 12;
    if (contact < 8)
        b |= 1u << contact;
    if (one_in(8))
        b |= 1u << (rng_next() % 8);
    if (one_in(3)) b |= 1u << BUTTON_SELECT;
    if (one_in(16)) b |= 1u << BUTTON_HELP;
    if (one_in(48)) b |= 1u << BUTTON_PAUSE;
    if (one_in(4096)) b |= 1u << BUTTON_BACK;
    static const int skip_only[] = {BUTTON_START, BUTTON_A, BUTTON_X, BUTTON_Y,
                                    BUTTON_STICK_CLICK};
    for (int n : skip_only)
        if (one_in(32))
            b |= 1u << n;
    if (one_in(16)) b |= 1u << BUTTON_VOLUME_UP;
    if (one_in(16)) b |= 1u << BUTTON_VOLUME_DOWN;
    random_held = b;
    return b;
}

uint32_t script_buttons()
{
    while (script_at < script_lines && script_used >= script[script_at].count) {
        script_at++;
        script_used = 0;
    }
    if (script_at >= script_lines)
        return 0;
    script_used++;
    step_line = &script[script_at];
    return script[script_at].buttons;
}

int parse_error(char* error, int size, int line, const char* what, const char* word)
{
    if (error && size > 0)
        snprintf(error, (size_t)size, "line %d: %s%s%s", line, what, word ? " " : "",
                 word ? word : "");
    return 0;
}

// One script line; a '#' and what follows it are cut off first. Returns 1
// if it was fine.
int parse_line(char* text, int line_no, char* error, int size)
{
    char* hash = strchr(text, '#');
    if (hash)
        *hash = '\0';
    char* save = nullptr;
    char* word = strtok_r(text, " \t\r\n,", &save);
    if (!word)
        return 1;  // blank
    char* end = nullptr;
    errno = 0;
    long count = strtol(word, &end, 10);
    if (*end != '\0' || errno != 0)
        return parse_error(error, size, line_no, "expected a step count, found", word);
    if (count < 1 || count > 1000000000L)
        return parse_error(error, size, line_no, "the step count runs from 1 to 1000000000, found",
                           word);
    uint32_t buttons = 0;
    int extra_count = 0;
    int16_t extra[SIM_MAX_EXTRA_BUTTONS];
    while ((word = strtok_r(nullptr, " \t\r\n,", &save)) != nullptr) {
        if (strcmp(word, "-") == 0)
            continue;
        errno = 0;
        long b = strtol(word, &end, 10);
        if (*end != '\0' || errno != 0)
            return parse_error(error, size, line_no, "expected a button number, found", word);
        if (b < 0 || b >= ALL_BUTTONS)
            return parse_error(error, size, line_no, "button numbers run from 0 to 815, found",
                               word);
        if (b < PAD_BUTTONS) {
            buttons |= 1u << b;
            continue;
        }
        int known = 0;
        for (int k = 0; k < extra_count; k++)
            known |= extra[k] == b;
        if (known)
            continue;
        if (extra_count >= SIM_MAX_EXTRA_BUTTONS)
            return parse_error(error, size, line_no, "at most 8 buttons from 19 up in a line, found",
                               word);
        // Kept in order, so a recording writes them back the same way.
        int at = extra_count++;
        while (at > 0 && extra[at - 1] > b) {
            extra[at] = extra[at - 1];
            at--;
        }
        extra[at] = (int16_t)b;
    }
    if (script_lines >= SIM_MAX_SCRIPT_LINES)
        return parse_error(error, size, line_no, "too many lines (at most 16384)", nullptr);
    ScriptLine& out = script[script_lines];
    out.count = (int32_t)count;
    out.buttons = buttons;
    out.extra_count = extra_count;
    for (int k = 0; k < extra_count; k++)
        out.extra[k] = extra[k];
    script_lines++;
    return 1;
}

}  // namespace

namespace {

// Script text arrives a piece at a time (a file is read in blocks) and is
// cut into lines here. Only text is a script: a NUL or another control
// byte (a UTF-16 file, /dev/zero, a binary) is refused with its line.
struct LineFeed {
    char line[SIM_MAX_LINE_BYTES + 1];
    size_t len = 0;
    int line_no = 0;  // lines finished so far
};

int is_text_byte(unsigned char c)
{
    return c >= 0x20 ? c != 0x7f : c == '\t' || c == '\n' || c == '\r';
}

int feed_bytes(LineFeed& lf, const char* p, size_t n, char* error, int size)
{
    for (size_t k = 0; k < n; k++) {
        unsigned char c = (unsigned char)p[k];
        if (c == '\n') {
            lf.line[lf.len] = '\0';
            lf.len = 0;
            if (!parse_line(lf.line, ++lf.line_no, error, size))
                return 0;
            continue;
        }
        if (!is_text_byte(c)) {
            char byte[8];
            snprintf(byte, sizeof byte, "0x%02x", c);
            return parse_error(error, size, lf.line_no + 1, "not text: a byte", byte);
        }
        if (lf.len >= SIM_MAX_LINE_BYTES)
            return parse_error(error, size, lf.line_no + 1, "line too long (at most 1023 bytes)",
                               nullptr);
        lf.line[lf.len++] = (char)c;
    }
    return 1;
}

// The last line, when the text does not end with a line break.
int feed_end(LineFeed& lf, char* error, int size)
{
    if (lf.len == 0)
        return 1;
    lf.line[lf.len] = '\0';
    lf.len = 0;
    return parse_line(lf.line, ++lf.line_no, error, size);
}

LineFeed feed;

}  // namespace

int sim_parse_script(const char* text, char* error, int size)
{
    script_lines = 0;
    feed = LineFeed();
    return feed_bytes(feed, text, strlen(text), error, size) && feed_end(feed, error, size);
}

int sim_load_script(const char* path, char* error, int size)
{
    FILE* f = fopen(path, "r");
    if (!f) {
        if (error && size > 0)
            snprintf(error, (size_t)size, "cannot read script %s: %s", path, strerror(errno));
        return 0;
    }
    script_lines = 0;
    feed = LineFeed();
    int ok = 1;
    long total = 0;
    static char block[65536];
    for (;;) {
        size_t got = fread(block, 1, sizeof block, f);
        total += (long)got;
        // Bounded, so that an endless source (a device, a pipe that never
        // ends) cannot keep the run from starting.
        if (total > SIM_MAX_SCRIPT_BYTES) {
            if (error && size > 0)
                snprintf(error, (size_t)size, "longer than %ld bytes", SIM_MAX_SCRIPT_BYTES);
            ok = 0;
            break;
        }
        if (got > 0 && !feed_bytes(feed, block, got, error, size)) {
            ok = 0;
            break;
        }
        if (got < sizeof block)
            break;
    }
    if (ok && ferror(f)) {
        if (error && size > 0)
            snprintf(error, (size_t)size, "cannot read script %s: %s", path, strerror(errno));
        ok = 0;
    }
    if (ok)
        ok = feed_end(feed, error, size);
    fclose(f);
    if (!ok && error && size > 0) {
        // Name the file in front of the line number.
        char detail[256];
        snprintf(detail, sizeof detail, "%s", error);
        if (strncmp(detail, "cannot read", 11) != 0)
            snprintf(error, (size_t)size, "%s: %s", path, detail);
    }
    return ok;
}

void sim_use_script()
{
    stream_kind = STREAM_SCRIPT;
    stream_steps = 0;
    script_at = 0;
    script_used = 0;
}

void sim_use_random(uint64_t seed)
{
    stream_kind = STREAM_RANDOM;
    stream_steps = 0;
    rng_state = seed;
    random_held = 0;
}

uint32_t sim_next_buttons()
{
    uint32_t b;
    step_line = nullptr;
    if (stream_kind == STREAM_SCRIPT) {
        b = script_buttons();
    } else {
        b = random_buttons();
        // Never quit: no back button in the main menu, and the selection
        // never reaches "QUIT" (nor the item just above it, from which
        // one step down would).
        if (world.game_state == STATE_MENU && menu_is_main()) {
            b &= ~(1u << BUTTON_BACK);
            int quit = menu_quit_item();
            if (quit >= 0 && menu_selected >= quit - 1)
                b &= ~(1u << BUTTON_DOWN);
            if (quit >= 0 && menu_selected >= quit)
                b &= ~(1u << BUTTON_SELECT);
        }
    }
    stream_steps++;
    record_step(b, step_line);
    return b;
}

int sim_step_extra_buttons(int* out, int max)
{
    int n = step_line ? step_line->extra_count : 0;
    for (int k = 0; k < n && k < max; k++)
        out[k] = step_line->extra[k];
    return n < max ? n : max;
}

void sim_record_steps(FILE* out)
{
    record_flush();
    if (record_out && record_out != out)
        fflush(record_out);
    record_out = out;
    record_count = 0;
}

const char* sim_record_path = nullptr;

int sim_record_close(int* err)
{
    FILE* f = record_out;
    record_flush();
    record_out = nullptr;
    record_count = 0;
    if (!f)
        return 1;
    int ok = fflush(f) == 0 && !ferror(f);
    int saved = errno;
    if (fclose(f) != 0 && ok) {
        ok = 0;
        saved = errno;
    }
    if (!ok && err)
        *err = saved ? saved : EIO;
    return ok;
}

long sim_stream_steps() { return stream_steps; }

int sim_script_finished()
{
    return stream_kind == STREAM_SCRIPT && script_at >= script_lines;
}
