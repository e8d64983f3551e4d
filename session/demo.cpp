// demo.cpp -- the start state of a game, and demo files: checking,
// playing and recording them.
#include "demo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/version.h"
#include "../render/looks_random.h"
#include "../sound/sound.h"
#include "../world/world.h"
#include "../frontend/byte_fields.h"
#include "../frontend/input.h"
#include "../frontend/menu.h"
#include "../frontend/settings.h"

namespace {

const char demo_magic[8] = {'T', 'U', 'M', 'B', 'I', 'X', 'D', 'M'};

uint32_t fnv_add(uint32_t h, const uint8_t* data, size_t n)
{
    for (size_t k = 0; k < n; k++) {
        h ^= data[k];
        h *= 16777619u;
    }
    return h;
}
const uint32_t fnv_start = 2166136261u;

int fail(char* error, int size, const char* what)
{
    if (error && size > 0)
        snprintf(error, (size_t)size, "%s", what);
    return 0;
}

int key_ok(int32_t b) { return b >= -1 && b < ALL_BUTTONS; }

void write_header(ByteWriter& w, const DemoHeader& h)
{
    for (char c : demo_magic)
        w.u8((uint8_t)c);
    w.u16(DEMO_FORMAT);
    w.text(h.version, NET_VERSION_TEXT);
    w.u8(h.networked ? 1 : 0);
    const GameStart& g = h.start;
    w.u32(g.seed);
    settings_write(w, g.settings, SOUND_THEN_SCHEMES);
    for (auto& row : g.keys)
        for (int32_t b : row)
            w.i32(b);
    for (auto& row : g.alt_keys)
        for (int32_t b : row)
            w.i32(b);
}

// Playback state: the file, where the next record starts, and the run.
// The file's buffer is taken at the first load, before the replay's first
// tick, and kept: a game that replays nothing holds none of its 4 MiB.
uint8_t* play_data = nullptr;
size_t play_size = 0;
size_t play_at = 0;
long play_run_left = 0;
int play_down_count = 0;
uint16_t play_down[DEMO_MAX_DOWN];

// Recording state.
FILE* record_file = nullptr;
uint32_t record_sum = fnv_start;
long record_steps = 0;
unsigned char record_run[ALL_BUTTONS];
long record_run_length = 0;

void record_bytes(const uint8_t* data, size_t n)
{
    if (!record_file)
        return;
    record_sum = fnv_add(record_sum, data, n);
    if (fwrite(data, 1, n, record_file) != n) {
        printf("demo: cannot write the demo file: %s; recording stopped\n", strerror(errno));
        fflush(stdout);
        fclose(record_file);
        record_file = nullptr;
    }
}

void record_flush_run()
{
    if (record_run_length == 0)
        return;
    uint8_t buf[5 + 2 * DEMO_MAX_DOWN];
    ByteWriter w{buf};
    w.u32((uint32_t)record_run_length);
    int n = 0;
    for (int b = 0; b < ALL_BUTTONS; b++)
        if (record_run[b] && n < DEMO_MAX_DOWN)
            n++;
    w.u8((uint32_t)n);
    int written = 0;
    for (int b = 0; b < ALL_BUTTONS && written < n; b++)
        if (record_run[b]) {
            w.u16((uint32_t)b);
            written++;
        }
    record_bytes(buf, (size_t)w.size);
    record_run_length = 0;
}

}  // namespace

void game_start_capture(GameStart* g, uint32_t seed)
{
    memset(g, 0, sizeof *g);
    g->seed = seed;
    g->settings.max_level = max_level;
    g->settings.start_level = start_level;
    g->settings.player_count = world.player_count;
    g->settings.game_mode = world.game_mode;
    g->settings.difficulty = world.difficulty;
    g->settings.sound = sound_wanted ? 1 : 0;
    for (int p = 0; p < MAX_PLAYERS; p++) {
        g->settings.control_scheme[p] = control_scheme[p] ? 1 : 0;
        for (int k = 0; k < 4; k++) {
            g->keys[p][k] = player_keys[p][k];
            g->alt_keys[p][k] = player_alt_keys[p][k];
        }
    }
}

void game_start_apply(const GameStart& g)
{
    // Whatever this machine played before is gone: the digests compare
    // the whole world, unused slots and particles too.
    world_reset();
    world_srand(g.seed);
    // The ending's jets put particles into the world from the looks
    // stream: it starts alike on every machine too.
    looks_srand(g.seed ^ 0x9e3779b9u);
    max_level = g.settings.max_level;
    start_level = g.settings.start_level;
    world.player_count = g.settings.player_count;
    world.game_mode = g.settings.game_mode;
    world.difficulty = g.settings.difficulty;
    sound_on = g.settings.sound;
    for (int p = 0; p < MAX_PLAYERS; p++) {
        control_scheme[p] = g.settings.control_scheme[p];
        for (int k = 0; k < 4; k++) {
            player_keys[p][k] = g.keys[p][k];
            player_alt_keys[p][k] = g.alt_keys[p][k];
        }
    }
    clear_particles();
    update_level_text();
    menu_enter();
}

int demo_parse(const uint8_t* data, size_t size, DemoHeader* h, long* steps, char* error,
               int error_size)
{
    memset(h, 0, sizeof *h);
    *steps = 0;
    if (size < sizeof demo_magic || memcmp(data, demo_magic, sizeof demo_magic) != 0)
        return fail(error, error_size, "not a Tumbix demo file");
    if (size > DEMO_MAX_BYTES)
        return fail(error, error_size, "longer than the 4 MiB a demo may have");
    if (size < (size_t)DEMO_HEADER_BYTES)
        return fail(error, error_size, "cut short in its header");
    ByteReader r{data, (int)size};
    r.pos = (int)sizeof demo_magic;
    uint32_t format = r.u16();
    char version[NET_VERSION_TEXT];
    r.text(version, NET_VERSION_TEXT);
    if (format != DEMO_FORMAT)
        return fail(error, error_size, "a demo format this version does not read");
    if (r.failed || strcmp(version, TUMBIX_VERSION) != 0) {
        char why[96];
        snprintf(why, sizeof why, "recorded by Tumbix %.16s, this is %s", r.failed ? "?" : version,
                 TUMBIX_VERSION);
        return fail(error, error_size, why);
    }
    memcpy(h->version, version, sizeof version);
    uint32_t flags = r.u8();
    GameStart& g = h->start;
    g.seed = r.u32();
    settings_read(r, &g.settings, SOUND_THEN_SCHEMES);
    int keys_ok = 1;
    for (auto& row : g.keys)
        for (int32_t& b : row)
            keys_ok &= key_ok(b = r.i32());
    for (auto& row : g.alt_keys)
        for (int32_t& b : row)
            keys_ok &= key_ok(b = r.i32());
    h->networked = flags & 1;
    NetMessage probe = {};
    probe.type = MSG_START;
    probe.start.delay = 1;
    probe.start.machines = 1;
    probe.start.count[0] = 1;
    probe.start.settings = g.settings;
    uint8_t scratch[NET_MESSAGE_BYTES];
    if (flags > 1 || !keys_ok || net_encode(probe, scratch) == 0)
        return fail(error, error_size, "damaged: its settings or keys are out of range");

    long total = 0;
    for (;;) {
        if (r.left() < 4)
            return fail(error, error_size, "cut short: it has no end (was the recording stopped?)");
        uint32_t run = r.u32();
        if (run == 0)
            break;
        if (r.left() < 1)
            return fail(error, error_size, "cut short in a step");
        uint32_t n = r.u8();
        if (n > DEMO_MAX_DOWN)
            return fail(error, error_size, "damaged: a step holds too many buttons");
        if (r.left() < (int)(2 * n))
            return fail(error, error_size, "cut short in a step");
        int last = -1;
        for (uint32_t k = 0; k < n; k++) {
            int b = (int)r.u16();
            if (b <= last || b >= ALL_BUTTONS)
                return fail(error, error_size, "damaged: a button number out of range");
            last = b;
        }
        if (run > (uint32_t)(0x7fffffff - total))
            return fail(error, error_size, "damaged: too many steps");
        total += run;
    }
    if (r.left() < 8)
        return fail(error, error_size, "cut short in its end");
    uint32_t count = r.u32();
    size_t summed = (size_t)r.pos;
    uint32_t sum = r.u32();
    if (count != (uint32_t)total)
        return fail(error, error_size, "damaged: its step count does not match");
    if (sum != fnv_add(fnv_start, data, summed))
        return fail(error, error_size, "damaged: its checksum does not match");
    if (r.left() != 0)
        return fail(error, error_size, "damaged: bytes after its end");
    *steps = total;
    return 1;
}

int demo_load(const char* path, DemoHeader* header, char* error, int error_size)
{
    play_size = play_at = 0;
    play_run_left = 0;
    FILE* f = fopen(path, "rb");
    if (!f) {
        char why[160];
        snprintf(why, sizeof why, "cannot open %.100s: %s", path, strerror(errno));
        return fail(error, error_size, why);
    }
    if (!play_data)
        play_data = new uint8_t[DEMO_MAX_BYTES];
    size_t got = fread(play_data, 1, DEMO_MAX_BYTES, f);
    int longer = got == DEMO_MAX_BYTES && fgetc(f) != EOF;
    int bad = ferror(f);
    fclose(f);
    if (bad)
        return fail(error, error_size, "a read error");
    if (longer)
        return fail(error, error_size, "longer than the 4 MiB a demo may have");
    long steps = 0;
    if (!demo_parse(play_data, got, header, &steps, error, error_size))
        return 0;
    play_size = got;
    play_at = DEMO_HEADER_BYTES;
    return 1;
}

int demo_next_step(unsigned char* seen)
{
    if (play_run_left == 0) {
        // The file was checked whole at load: every record is sound.
        if (play_size == 0 || play_at + 4 > play_size)
            return 0;
        ByteReader r{play_data, (int)play_size};
        r.pos = (int)play_at;
        uint32_t run = r.u32();
        if (run == 0) {
            play_size = 0;
            return 0;
        }
        play_down_count = (int)r.u8();
        for (int k = 0; k < play_down_count && k < DEMO_MAX_DOWN; k++)
            play_down[k] = (uint16_t)r.u16();
        play_at = (size_t)r.pos;
        play_run_left = run;
    }
    memset(seen, 0, ALL_BUTTONS);
    for (int k = 0; k < play_down_count; k++)
        if (play_down[k] < ALL_BUTTONS)
            seen[play_down[k]] = 1;
    play_run_left--;
    return 1;
}


int demo_record_open(const char* path, const DemoHeader& header, char* error, int error_size)
{
    demo_record_close();
    record_file = fopen(path, "wb");
    if (!record_file) {
        char why[160];
        snprintf(why, sizeof why, "cannot write %.100s: %s", path, strerror(errno));
        return fail(error, error_size, why);
    }
    record_sum = fnv_start;
    record_steps = 0;
    record_run_length = 0;
    uint8_t buf[DEMO_HEADER_BYTES];
    ByteWriter w{buf};
    write_header(w, header);
    record_bytes(buf, (size_t)w.size);
    return record_file != nullptr;
}

void demo_record_step(const unsigned char* seen)
{
    if (!record_file)
        return;
    if (record_run_length > 0 &&
        (memcmp(seen, record_run, ALL_BUTTONS) != 0 || record_run_length >= 0x7fffffff))
        record_flush_run();
    if (record_run_length == 0)
        memcpy(record_run, seen, ALL_BUTTONS);
    record_run_length++;
    record_steps++;
}

void demo_record_close()
{
    if (!record_file)
        return;
    record_flush_run();
    uint8_t end[8];
    ByteWriter w{end};
    w.u32(0);
    w.u32((uint32_t)record_steps);
    record_bytes(end, (size_t)w.size);
    if (!record_file)
        return;
    uint8_t sum[4];
    ByteWriter s{sum};
    s.u32(record_sum);
    fwrite(sum, 1, sizeof sum, record_file);
    if (fclose(record_file) != 0) {
        printf("demo: cannot finish the demo file: %s\n", strerror(errno));
        fflush(stdout);
    }
    record_file = nullptr;
}

