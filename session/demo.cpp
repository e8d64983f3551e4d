// demo.cpp -- the start state of a game, and demo files: checking,
// playing and recording them.
#include "demo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/data_file.h"
#include "../platform/version.h"
#include "../render/looks_random.h"
#include "../sound/sound.h"
#include "../world/world.h"
#include "../frontend/byte_fields.h"
#include "../frontend/input.h"
#include "../frontend/menu.h"
#include "../frontend/safe_file.h"
#include "../frontend/settings.h"
#include "../frontend/title.h"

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

// Recording state. The file is written into a temporary beside it (see
// safe_file.h) and put in place when the recording ends: a crash leaves
// the old file whole, and the temporary holds every step up to the last
// second. Whole records wait in pending until the next flush.
SafeStream record_stream;
int record_open = 0;
char record_path[PATH_MAX];
uint32_t record_sum = fnv_start;
long record_steps = 0;           // steps in the records made so far
long record_steps_unflushed = 0; // steps taken since the last flush
unsigned char record_run[ALL_BUTTONS];
long record_run_length = 0;
uint8_t pending[16384];
size_t pending_size = 0;
size_t record_size = 0;          // bytes of the file so far, pending ones included
size_t record_written = 0;       // bytes in the temporary, whole records all
int record_error = 0;            // errno of the failure that stopped the recording
int record_overfull_said = 0;    // a step held more buttons than a record keeps

const size_t demo_end_bytes = 12;  // the end: a length of 0, the step count, the checksum

int down_count(const unsigned char* seen)
{
    int n = 0;
    for (int b = 0; b < ALL_BUTTONS; b++)
        n += seen[b] != 0;
    return n;
}

size_t record_bytes_for(const unsigned char* seen)
{
    int n = down_count(seen);
    return 5 + 2 * (size_t)(n < DEMO_MAX_DOWN ? n : DEMO_MAX_DOWN);
}

const char* record_name()
{
    const char* slash = strrchr(record_path, '/');
    return slash && slash[1] ? slash + 1 : record_path;
}

// A write that failed: the recording stops, the old file stays, and what
// was written so far stays in the temporary, named in the message, cut
// back to its last whole record should the write have gone out in part.
void record_failed(int err)
{
    record_error = err;
    // Should that fail too, the temporary ends inside a record and is
    // refused as cut in a step.
    int cut_back = ftruncate(record_stream.fd, (off_t)record_written);
    (void)cut_back;
    printf("demo: cannot write %s: %s; recording stopped\n", record_path, file_error_text(err));
    notice_file_failure(record_path, "NOT RECORDED", err, "RECORDING STOPPED");
    fprintf(stderr, "error: %s: the steps recorded so far are in %s\n", record_path, record_stream.temp);
    fflush(stderr);
    safe_stream_abandon(&record_stream, 1);
    record_open = 0;
}

int record_write_pending()
{
    if (!record_open)
        return 0;
    if (pending_size > 0 && !safe_stream_write(&record_stream, pending, pending_size)) {
        record_failed(errno);
        return 0;
    }
    record_written += pending_size;
    pending_size = 0;
    record_steps_unflushed = 0;
    return 1;
}

void record_bytes(const uint8_t* data, size_t n)
{
    if (!record_open)
        return;
    record_sum = fnv_add(record_sum, data, n);
    if (pending_size + n > sizeof pending && !record_write_pending())
        return;
    memcpy(pending + pending_size, data, n);
    pending_size += n;
    record_size += n;
}

void record_flush_run()
{
    if (record_run_length == 0)
        return;
    uint8_t buf[5 + 2 * DEMO_MAX_DOWN];
    ByteWriter w{buf};
    w.u32((uint32_t)record_run_length);
    int down = down_count(record_run);
    int n = down < DEMO_MAX_DOWN ? down : DEMO_MAX_DOWN;
    if (down > DEMO_MAX_DOWN && !record_overfull_said) {
        record_overfull_said = 1;
        printf("demo: a step held %d buttons down; the %d lowest are recorded\n", down, DEMO_MAX_DOWN);
        fflush(stdout);
    }
    w.u8((uint32_t)n);
    int written = 0;
    for (int b = 0; b < ALL_BUTTONS && written < n; b++)
        if (record_run[b]) {
            w.u16((uint32_t)b);
            written++;
        }
    record_bytes(buf, (size_t)w.size);
    record_steps += record_run_length;
    record_run_length = 0;
}

// The file is at the size the player takes: the recording ends here,
// whole, and says so.
void record_stop_full()
{
    demo_record_close();
    printf("demo: %s reached the %u MiB a demo may have at step %ld; recording stopped\n", record_path,
           (unsigned)(DEMO_MAX_BYTES >> 20), record_steps);
    fflush(stdout);
    fprintf(stderr, "tumbix: %s reached the %u MiB a demo may have at step %ld; recording stopped\n",
            record_path, (unsigned)(DEMO_MAX_BYTES >> 20), record_steps);
    fflush(stderr);
    char line[64];
    snprintf(line, sizeof line, "%.30s IS FULL:", record_name());
    title_notice(line);
    title_notice("RECORDING STOPPED AT 4 MIB");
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
        // A recording that never ended (the game killed, the machine
        // gone) ends after a whole record, as the recorder writes them:
        // it plays up to there. Cut anywhere else, the file was damaged
        // some other way, which the checksum it lacks cannot tell.
        if (r.left() == 0) {
            h->cut_short = 1;
            h->cut_at_byte = r.pos;
            break;
        }
        uint32_t run = r.u32();
        if (!r.failed && run == 0)
            break;
        uint32_t n = r.u8();
        if (n > DEMO_MAX_DOWN)
            return fail(error, error_size, "damaged: a step holds too many buttons");
        if (r.failed || r.left() < (int)(2 * n))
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
    if (h->cut_short) {
        *steps = total;
        return 1;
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
    // Only a regular file: a FIFO would block the open for ever, and a
    // directory is called one.
    FILE* f = fopen_regular_file(path);
    if (!f) {
        char why[160];
        snprintf(why, sizeof why, "cannot open %.100s: %s", path, file_error_text(errno));
        return fail(error, error_size, why);
    }
    if (!play_data)
        play_data = new uint8_t[DEMO_MAX_BYTES];
    size_t got = fread(play_data, 1, DEMO_MAX_BYTES, f);
    int longer = got == DEMO_MAX_BYTES && fgetc(f) != EOF;
    int bad = ferror(f);
    int read_errno = errno;
    fclose(f);
    if (bad) {
        char why[160];
        snprintf(why, sizeof why, "a read error: %s", strerror(read_errno));
        return fail(error, error_size, why);
    }
    if (longer)
        return fail(error, error_size, "longer than the 4 MiB a demo may have");
    long steps = 0;
    if (!demo_parse(play_data, got, header, &steps, error, error_size))
        return 0;
    play_size = header->cut_short ? (size_t)header->cut_at_byte : got;
    play_at = DEMO_HEADER_BYTES;
    if (header->cut_short) {
        printf("demo %s: cut short (its recording never ended): it plays to step %ld, where it stops\n", path,
               steps);
        fflush(stdout);
        fprintf(stderr, "tumbix: demo %s is cut short: it plays to step %ld, where it stops\n", path, steps);
        fflush(stderr);
        char line[48];
        snprintf(line, sizeof line, "DEMO CUT SHORT: STOPS AT STEP %ld", steps);
        title_notice(line);
    }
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
    record_error = 0;
    // Never the file itself: the old one stays whole until the new one is.
    if (!safe_stream_open(&record_stream, path)) {
        int err = errno;
        char why[160];
        snprintf(why, sizeof why, "cannot write %.100s: %s", path, file_error_text(err));
        fail(error, error_size, why);
        errno = err;
        return 0;
    }
    record_open = 1;
    snprintf(record_path, sizeof record_path, "%s", path);
    record_sum = fnv_start;
    record_steps = record_steps_unflushed = 0;
    record_run_length = 0;
    pending_size = record_size = record_written = 0;
    record_overfull_said = 0;
    uint8_t buf[DEMO_HEADER_BYTES];
    ByteWriter w{buf};
    write_header(w, header);
    record_bytes(buf, (size_t)w.size);
    if (!record_write_pending()) {
        // Not even the header: nothing worth keeping.
        unlink(record_stream.temp);
        fail(error, error_size, "cannot write the demo's header");
        errno = record_error;
        return 0;
    }
    printf("demo: recording into %s, put in place as %s when the game ends\n", record_stream.temp, path);
    fflush(stdout);
    return 1;
}

void demo_record_step(const unsigned char* seen)
{
    if (!record_open)
        return;
    int same = record_run_length > 0 && memcmp(seen, record_run, ALL_BUTTONS) == 0 &&
               record_run_length < 0x7fffffff;
    // Room for the run so far, this step's record if it starts one, and the end.
    size_t need = record_size + (record_run_length > 0 ? record_bytes_for(record_run) : 0) +
                  (same ? 0 : record_bytes_for(seen)) + demo_end_bytes;
    if (need > DEMO_MAX_BYTES) {
        record_stop_full();
        return;
    }
    if (!same)
        record_flush_run();
    if (record_run_length == 0)
        memcpy(record_run, seen, ALL_BUTTONS);
    record_run_length++;
    // Whole steps reach the file at least once a second of play: the run
    // held so far is cut into a record of its own.
    if (++record_steps_unflushed >= DEMO_FLUSH_STEPS) {
        record_flush_run();
        record_write_pending();
    }
}

int demo_record_close()
{
    if (!record_open)
        return record_error == 0;
    record_flush_run();
    uint8_t end[8];
    ByteWriter w{end};
    w.u32(0);
    w.u32((uint32_t)record_steps);
    record_bytes(end, (size_t)w.size);
    uint8_t sum[4];
    ByteWriter s{sum};
    s.u32(record_sum);
    record_bytes(sum, sizeof sum);
    if (!record_write_pending())
        return 0;
    record_open = 0;
    if (!safe_stream_commit(&record_stream)) {
        record_error = errno;
        printf("demo: cannot finish %s: %s\n", record_path, file_error_text(record_error));
        notice_file_failure(record_path, "NOT RECORDED", record_error, nullptr);
        return 0;
    }
    return 1;
}

int demo_record_error() { return record_error; }

int demo_recording() { return record_open; }
