// headless.cpp -- the simulator's engine: the world digest, the invariant
// check, the button stream (script or seeded random) fed to the pad, and
// the tick loop that runs the game's own main loop in virtual time.
//
// Nothing here allocates once the run has started: the script lives in a
// fixed table, the digest is a running hash over the global tables.
#include "headless.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "../frontend/input.h"
#include "../frontend/intro.h"
#include "../frontend/menu.h"
#include "../render/backgrounds.h"
#include "../sdl/pad.h"
#include "../world/world.h"
#include "main_loop.h"
#include "startup.h"
#include "tick_clock.h"

// ---------------------------------------------------------------------------
// Digest: 64-bit FNV-1a taken a 32-bit word at a time. Records are hashed
// field by field in their declared order, so padding never counts.

namespace {

// Runs the game's main loop on a fake clock with generated buttons and reduces its state to
// digests that can be compared between runs. sim_main brings the game up, may start a game
// directly, runs the ticks and takes everything down again. During a tick, pad polls reach
// pad_hook, which draws the next step from a script or a seeded generator; after it the invariants
// are checked and the first breach ends the run. All of this state is file-wide, so only one
// simulation can run at a time, and a script must be parsed before sim_up selects it.
struct Hash {
    uint64_t h = 0xcbf29ce484222325ULL;
    // The exclusive or comes before the multiplication, so each word's effect depends on its
    // place: moving, adding or dropping a field changes the digests.
    void word(uint32_t w)
    {
        h ^= w;
        h *= 0x100000001b3ULL;
    }
    void i(int32_t v) { word((uint32_t)v); }
    // Hashes the bits and not the value, so the smallest rounding difference shows, and 0.0 and
    // -0.0 count as different.
    void f(float v)
    {
        uint32_t w;
        memcpy(&w, &v, sizeof w);
        word(w);
    }
};

// Digests and reports are also made after world_check has failed, when a count may be out of
// range; the clamp keeps their loops inside the tables. A count of -3 becomes 0.
int clamp_count(int n, int max)
{
    return n < 0 ? 0 : n > max ? max : n;
}

}  // namespace

static void hash_table(Hash& h)
{
    h.i(game_state);
    h.i(game_mode);
    h.i(player_count);
    h.i(difficulty);
    h.i(level);
    h.i(start_level);
    h.i(max_level);
    h.i(level_action);
    h.i(level_action_timer);
    h.i(level_restart);
    h.i(balls_cleared);
    h.i(spawn_delay);
    h.i(spit_enabled);
    h.i(spit_chance);
    for (const Control& c : controls) {
        h.i(c.mode);
        h.i(c.buttons);
    }
    h.i(menu_selected);
    h.i(menu_item_count);
    h.i(slider_count);
    h.i(help_overlay);

    // The raw count goes in before it is clamped, so a broken count still changes the digest.
    // Slots at or above the count are left out, whatever they still hold.
    h.i(object_count);
    int n = clamp_count(object_count, MAX_OBJECTS);
    for (int k = 0; k < n; k++) {
        const Object& o = objects[k];
        h.i(o.type);
        h.i(o.has_toolkit);
        h.i(o.create_type);
        h.i(o.live);
        h.i(o.timer);
        h.i(o.score);
        h.i(o.link);
        h.f(o.x);
        h.f(o.y);
        h.f(o.vx);
        h.f(o.vy);
        h.f(o.angle);
        h.i(o.saved_live);
        h.f(o.mass);
        h.i(o.radius);
        h.f(o.accel);
        // Through unsigned char, because plain char is signed on some machines: the byte 0xE9 must
        // be 233 everywhere, not -23 on some.
        h.i((int32_t)(unsigned char)o.letter);
    }
}

// Leaves the particles out. When two runs agree here but differ in world_digest, the difference
// lies in the particles.
uint64_t table_digest()
{
    Hash h;
    hash_table(h);
    return h.h;
}

uint64_t world_digest()
{
    Hash h;
    hash_table(h);
    h.i(particle_next);
    // Every slot is hashed, spent particles included, so leftovers in them count as well.
    for (const Particle& p : particles) {
        h.i(p.x);
        h.i(p.y);
        h.i(p.vx);
        h.i(p.vy);
        h.i(p.life);
        h.i(p.colour);
    }
    return h.h;
}

// ---------------------------------------------------------------------------
// Invariants

__attribute__((format(printf, 3, 4)))
static int broken(char* why, int size, const char* format, ...)
{
    // The text is optional, but the result is 0 either way, so a check can report and fail in a
    // single return statement.
    if (why && size > 0) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(why, (size_t)size, format, ap);
        va_end(ap);
    }
    return 0;
}

// Covers every float that the digest hashes. A NaN would otherwise spread through later arithmetic
// without tripping any of the integer checks.
static int finite_object(const Object& o)
{
    return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.vx) &&
           std::isfinite(o.vy) && std::isfinite(o.angle) && std::isfinite(o.mass) &&
           std::isfinite(o.accel);
}

static int valid_hatch_type(int t)
{
    return t >= TYPE_PLAYER && t <= TYPE_LUNATIC && t != TYPE_CREATOR;
}

// Stops at the first breach and returns 0 with its text in why; on success why is left untouched.
// The counts are tested first because the loops below use object_count as their bound.
int world_check(char* why, int size)
{
    if (object_count < 0 || object_count > MAX_OBJECTS)
        return broken(why, size, "object_count is %d, outside 0..255", object_count);
    if (particle_next < 0 || particle_next >= MAX_PARTICLES)
        return broken(why, size, "particle_next is %d, outside 0..3999", particle_next);
    if (level < 0 || level > 99)
        return broken(why, size, "level is %d, outside 0..99", level);
    if (player_count < 1 || player_count > MAX_PLAYERS)
        return broken(why, size, "player_count is %d, outside 1..5", player_count);
    if (game_state < STATE_MENU || game_state > STATE_PLAYING)
        return broken(why, size, "game_state is %d", game_state);

    for (int i = 0; i < object_count; i++) {
        const Object& o = objects[i];
        if (!finite_object(o))
            return broken(why, size, "slot %d (type %d) has a position, velocity, angle, "
                          "mass or thrust that is not a finite number", i, o.type);
        if (o.type == 0) {
            // A never-used slot: all zeros.
            if (o.live != 0)
                return broken(why, size, "slot %d has type 0 with live %d", i, o.live);
        } else if (o.type < TYPE_PLAYER || o.type > TYPE_LUNATIC) {
            return broken(why, size, "slot %d has type code %d (live %d)", i, o.type, o.live);
        }
        if (o.type == TYPE_CREATOR && !valid_hatch_type(o.create_type))
            return broken(why, size, "creator in slot %d hatches into type %d", i,
                          o.create_type);
        // -1 means no link. The upper bound is the table size and not object_count, so a link to a
        // slot above the count passes.
        if (o.link < -1 || o.link >= MAX_OBJECTS)
            return broken(why, size, "slot %d is linked to slot %d", i, o.link);
    }

    // Play keeps the players in the first player_count slots, and nobody
    // else there.
    if (game_state == STATE_PLAYING) {
        // Without this test the loop below could end before it had looked at every player slot.
        if (object_count < player_count)
            return broken(why, size, "object_count %d is below player_count %d",
                          object_count, player_count);
        for (int i = 0; i < object_count; i++) {
            const Object& o = objects[i];
            // A creator about to hatch a player counts as one, so a player slot is valid while its
            // player is still being created.
            int player = o.type == TYPE_PLAYER ||
                         (o.type == TYPE_CREATOR && o.create_type == TYPE_PLAYER);
            if (i < player_count && !player)
                return broken(why, size, "player slot %d holds type %d (creating %d)", i,
                              o.type, o.create_type);
            // With two players, a dead player object in slot 2 or above is tolerated, but a live
            // one is not, nor a creator that would hatch one.
            if (i >= player_count && player && (o.live != 0 || o.type == TYPE_CREATOR))
                return broken(why, size, "slot %d above the %d player slots holds a player "
                              "(type %d)", i, player_count, o.type);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Button stream

namespace {

// One button mask held for count steps, bit n standing for button n. The line "30 4 13" is stored
// as count 30 and mask 0x2010.
struct ScriptLine {
    int32_t count;
    uint32_t buttons;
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

// Recording: the steps taken, run-length coded as script lines.
FILE* record_out = nullptr;
uint32_t record_buttons = 0;
long record_count = 0;

// Writes the pending run in the form parse_line reads, so a recording can be used as a script: 12
// steps with button 4 held give "12 4", and 12 idle steps give "12 -".
void record_flush()
{
    if (!record_out || record_count == 0)
        return;
    fprintf(record_out, "%ld", record_count);
    if (record_buttons == 0)
        fputs(" -", record_out);
    for (int n = 0; n < PAD_BUTTONS; n++)
        if (record_buttons & (1u << n))
            fprintf(record_out, " %d", n);
    fputc('\n', record_out);
    record_count = 0;
}

void record_step(uint32_t b)
{
    if (!record_out)
        return;
    // A run is also cut at the largest count that parse_line accepts; a longer one could not be
    // read back.
    if (record_count > 0 && (b != record_buttons || record_count >= 1000000000L))
        record_flush();
    record_buttons = b;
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

// Each call uses up one number of the stream, so adding, dropping or reordering calls changes
// everything a given seed produces afterwards.
int one_in(uint64_t n) { return rng_next() % n == 0; }

// Buttons are held for a few steps (a quarter of the steps choose anew):
// at most two stick contacts, activate often, help, volume and the skip
// buttons now and then, the pause seldom, back very seldom.
uint32_t random_buttons()
{
    // The first step must choose, since nothing is held yet; the short circuit then draws no
    // number for this test.
    if (stream_steps > 0 && rng_next() % 4 != 0)
        return random_held;
    uint32_t b = 0;
    // Values 0 to 7 press that contact and 8 to 11 press none, so a third of the choices leave it
    // out.
    uint64_t contact = rng_next() % 12;
    if (contact < 8)
        b |= 1u << contact;
    // The second contact may match the first, in which case only one is pressed.
    if (one_in(8))
        b |= 1u << (rng_next() % 8);
    if (one_in(3)) b |= 1u << 13;
    if (one_in(16)) b |= 1u << 10;
    if (one_in(48)) b |= 1u << 11;
    if (one_in(4096)) b |= 1u << 9;
    static const int skip_only[] = {8, 12, 14, 15, 18};
    for (int n : skip_only)
        if (one_in(32))
            b |= 1u << n;
    if (one_in(16)) b |= 1u << 16;
    if (one_in(16)) b |= 1u << 17;
    random_held = b;
    return b;
}

// Moves on lazily: a used-up line is left on the next call, not on its last step. Lines "2 4" and
// "1 -" give 0x10, 0x10, 0, and every later call gives 0.
uint32_t script_buttons()
{
    while (script_at < script_lines && script_used >= script[script_at].count) {
        script_at++;
        script_used = 0;
    }
    if (script_at >= script_lines)
        return 0;
    script_used++;
    return script[script_at].buttons;
}

// Turns true only when a step is asked for beyond the last line, because script_buttons advances
// at the start of a call. A random stream never finishes.
int script_finished()
{
    return stream_kind == STREAM_SCRIPT && script_at >= script_lines;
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
    // The text is cut up in place, here and by strtok_r, so callers must pass a buffer they can
    // spare.
    char* hash = strchr(text, '#');
    if (hash)
        *hash = '\0';
    char* save = nullptr;
    char* word = strtok_r(text, " \t\r\n,", &save);
    if (!word)
        return 1;  // blank
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would make a good number
    // look bad.
    errno = 0;
    long count = strtol(word, &end, 10);
    if (*end != '\0' || errno != 0)
        return parse_error(error, size, line_no, "expected a step count, found", word);
    if (count < 1 || count > 1000000000L)
        return parse_error(error, size, line_no, "the step count must be 1 or more, found", word);
    uint32_t buttons = 0;
    while ((word = strtok_r(nullptr, " \t\r\n,", &save)) != nullptr) {
        if (strcmp(word, "-") == 0)
            continue;
        errno = 0;
        long b = strtol(word, &end, 10);
        if (*end != '\0' || errno != 0)
            return parse_error(error, size, line_no, "expected a button number, found", word);
        if (b < 0 || b >= PAD_BUTTONS)
            return parse_error(error, size, line_no, "button numbers run from 0 to 18, found",
                               word);
        // The range check above keeps the shift inside the mask; naming a button twice has no
        // further effect.
        buttons |= 1u << b;
    }
    if (script_lines >= SIM_MAX_SCRIPT_LINES)
        return parse_error(error, size, line_no, "too many lines (at most 16384)", nullptr);
    script[script_lines].count = (int32_t)count;
    script[script_lines].buttons = buttons;
    script_lines++;
    return 1;
}

}  // namespace

// Replaces the script in the table but does not select it; sim_use_script does that. After an
// error, the lines before the bad one remain in the table.
int sim_parse_script(const char* text, char* error, int size)
{
    script_lines = 0;
    int line_no = 0;
    char line[1024];
    const char* p = text;
    while (*p) {
        line_no++;
        const char* nl = strchr(p, '\n');
        size_t len = nl ? (size_t)(nl - p) : strlen(p);
        // Leaves room for the terminator, so the longest line has 1023 characters.
        if (len >= sizeof line)
            return parse_error(error, size, line_no, "line too long", nullptr);
        memcpy(line, p, len);
        line[len] = '\0';
        if (!parse_line(line, line_no, error, size))
            return 0;
        p += len;
        if (*p == '\n')
            p++;
    }
    return 1;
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
    char line[1024];
    int line_no = 0;
    int ok = 1;
    while (ok && fgets(line, sizeof line, f)) {
        line_no++;
        size_t len = strlen(line);
        // A full buffer without a newline means fgets stopped before reaching the line's end; the
        // rest would otherwise be parsed as a line of its own.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            ok = parse_error(error, size, line_no, "line too long", nullptr);
            break;
        }
        ok = parse_line(line, line_no, error, size);
    }
    // fgets returns null both at the end of the file and on a read error; only ferror tells them
    // apart.
    if (ok && ferror(f)) {
        if (error && size > 0)
            snprintf(error, (size_t)size, "cannot read script %s: %s", path, strerror(errno));
        ok = 0;
    }
    fclose(f);
    if (!ok && error && size > 0) {
        // Name the file in front of the line number.
        char detail[256];
        // The copy is needed because snprintf must not read from the buffer it is writing.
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

// Setting stream_steps to 0 also makes random_buttons choose anew on its first call, so equal
// seeds start alike.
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
    if (stream_kind == STREAM_SCRIPT) {
        b = script_buttons();
    } else {
        b = random_buttons();
        // Never quit: no back button in the main menu, and the selection
        // never reaches "QUIT" below the sound item.
        if (game_state == STATE_MENU && slider_count == 2) {
            // Only the local copy is masked. random_held keeps the bits, so a button held back
            // here can still act once the menu is left.
            b &= ~(1u << 9);
            if (menu_selected >= 6)
                b &= ~(1u << 4);
            if (menu_selected >= 7)
                b &= ~(1u << 13);
        }
    }
    stream_steps++;
    // Recorded after the masking, so a recording holds the buttons the game was really given.
    record_step(b);
    return b;
}

// The pending run goes to the old file before the switch. Null ends the recording; the file is
// flushed but not closed, which is left to its owner.
void sim_record_steps(FILE* out)
{
    record_flush();
    if (record_out && record_out != out)
        fflush(record_out);
    record_out = out;
    record_count = 0;
}

long sim_stream_steps() { return stream_steps; }

// ---------------------------------------------------------------------------
// The pad hook and the run

namespace {

enum { PHASE_OFF, PHASE_INTRO_SKIP, PHASE_STREAM };
int phase = PHASE_OFF;
int intro_polls = 0;
long polls_this_tick = 0;
long ticks_done = 0;
int run_active = 0;
FILE* quit_out = nullptr;

char scratch_dir[256];
int home_dir_fd = -1;

void set_buttons(uint32_t b)
{
    // Sets all the buttons and not only the pressed ones, so those missing from the new mask are
    // let go.
    for (int n = 0; n < PAD_BUTTONS; n++)
        pad_force(n, (int)((b >> n) & 1u));
}

void remove_scratch();

void pad_hook()
{
    if (phase == PHASE_INTRO_SKIP) {
        // Skip the intro: a skip button for its first poll, then let go.
        set_buttons(intro_polls++ == 0 ? 1u << 8 : 0);
        return;
    }
    if (phase != PHASE_STREAM)
        return;
    // sim_run resets the count before each tick, so it grows this large only when something inside
    // one tick keeps polling and never returns.
    if (++polls_this_tick > SIM_STUCK_POLLS) {
        fflush(quit_out);
        fprintf(stderr,
                "tumbix-sim: stuck in tick %ld: a blocking screen polled the buttons %ld times "
                "without returning%s\n",
                ticks_done + 1, polls_this_tick,
                script_finished() ? " (the script has ended, so every button stays up)" : "");
        // Leave at once: unwinding through exit() with the game half way
        // through a screen and SDL's audio thread running is not safe.
        run_active = 0;
        // _exit neither flushes streams nor runs atexit handlers, so both jobs are done by hand
        // before it.
        fflush(nullptr);
        remove_scratch();
        _exit(3);
    }
    set_buttons(sim_next_buttons());
}

// May be called repeatedly: the name is cleared at the end and an empty name returns at once. That
// matters because both sim_down and the exit handler call it.
void remove_scratch()
{
    if (!scratch_dir[0])
        return;
    DIR* d = opendir(scratch_dir);
    if (d) {
        struct dirent* e;
        char path[600];
        while ((e = readdir(d)) != nullptr) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
                continue;
            snprintf(path, sizeof path, "%s/%s", scratch_dir, e->d_name);
            unlink(path);
        }
        closedir(d);
    }
    rmdir(scratch_dir);
    scratch_dir[0] = '\0';
}

// The settings file is read and written in the working directory: a run
// gets an empty directory of its own, so it starts from the defaults and
// leaves nothing behind.
void enter_scratch_dir()
{
    const char* tmp = getenv("TMPDIR");
    snprintf(scratch_dir, sizeof scratch_dir, "%s/tumbix-sim-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(scratch_dir)) {
        fprintf(stderr, "tumbix-sim: cannot make a scratch directory: %s\n", strerror(errno));
        exit(4);
    }
    // Opened before the chdir, because sim_down uses it to find the way back.
    if (home_dir_fd < 0)
        home_dir_fd = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(scratch_dir) != 0) {
        fprintf(stderr, "tumbix-sim: cannot enter %s: %s\n", scratch_dir, strerror(errno));
        exit(4);
    }
    // A process may enter several scratch directories in turn, but one handler is enough, as it
    // removes whichever is current.
    static int registered = 0;
    if (!registered) {
        registered = 1;
        atexit(remove_scratch);
    }
}

// A "QUIT" ends the process inside the game; finish the report then.
void report_quit()
{
    // Runs at every process exit, so it must tell a quit inside a run from an ordinary end:
    // run_active marks the run and shutdown_done that the game was shut down. The interrupted tick
    // was never counted, hence the + 1 below.
    if (!run_active || !shutdown_done || !quit_out)
        return;
    run_active = 0;
    sim_record_steps(nullptr);
    fprintf(quit_out, "quit in tick %ld\n", ticks_done + 1);
    sim_report(quit_out, ticks_done + 1);
    fprintf(quit_out, "digest %016llx\n", (unsigned long long)world_digest());
    fflush(quit_out);
}

}  // namespace

void sim_up(const SimOptions& opt)
{
    // The last 0 keeps a value already in the environment, so a caller can still choose another
    // driver. Both must be set before startup().
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    clock_use_fake(0);
    pad_set_device_input(0);
    pad_release_all();
    pad_set_update_hook(pad_hook);
    if (opt.script)
        sim_use_script();
    else
        sim_use_random(opt.seed);
    // With run_intro the intro takes its buttons from the stream, and those steps are counted and
    // used up before the main loop begins.
    phase = opt.run_intro ? PHASE_STREAM : PHASE_INTRO_SKIP;
    intro_polls = 0;
    polls_this_tick = 0;
    ticks_done = 0;

    shutdown_done = 0;
    startup();
    // Start-up seeds rand() from the time and draws the star field with
    // it; draw the backdrops again from the seed so every frame is the
    // same from run to run.
    srand((unsigned)opt.seed);
    draw_starfield();
    draw_arena_background();

    intro_sequence();
    phase = PHASE_STREAM;
    polls_this_tick = 0;

    // The game's random stream starts here, whatever the intro drew.
    srand((unsigned)opt.seed);
    // startup() and the intro still run in the caller's directory; only main_loop_begin() and what
    // follows see the empty one.
    enter_scratch_dir();
    main_loop_begin();
}

// Puts the choices straight into the globals without going through the menu. Nothing is
// range-checked here, so sim_main runs world_check straight afterwards.
void sim_start_game(int mode, int players, int diff, int lvl)
{
    game_mode = mode;
    player_count = players;
    difficulty = diff;
    start_level = lvl;
    update_players_text();
    update_level_text();
    polls_this_tick = 0;
    start_game();
}

// The tick is passed in because report_quit names the unfinished one, which ticks_done does not
// include yet.
void sim_report(FILE* out, long tick)
{
    if (!out)
        return;
    int alive = 0;
    for (const Particle& p : particles)
        if (p.life > 0)
            alive++;
    fprintf(out, "tick %ld steps %ld state %d mode %s players %d difficulty %d level %d "
                 "objects %d particles %d scores",
            tick, stream_steps, game_state, game_mode == MODE_DEATH_MATCH ? "dm" : "coop", player_count,
            difficulty, level, object_count, alive);
    int n = clamp_count(player_count, MAX_PLAYERS);
    for (int i = 0; i < n; i++)
        fprintf(out, " %d", objects[i].score);
    fprintf(out, " table %016llx world %016llx\n", (unsigned long long)table_digest(),
            (unsigned long long)world_digest());
}

// Returns 1 when all ticks ran and 0 at the first broken invariant, with the tick and reason in
// status if one was given. ticks_done carries on between calls, so drawing and digests keep their
// rhythm when a run is split.
int sim_run(long ticks, int draw_every, long digest_every, FILE* out, SimStatus* status)
{
    if (status) {
        status->broken = 0;
        status->why[0] = '\0';
    }
    for (long t = 0; t < ticks; t++) {
        // An undrawn tick is a late one: its work took the whole tick, so
        // the frame step finds no time left and only moves the particles.
        int drawn = draw_every > 0 && ticks_done % draw_every == 0;
        // With draw_every 3 the first, fourth and seventh ticks are drawn; with 0 or less none is.
        if (!drawn)
            clock_fake_advance(TICK_US);
        polls_this_tick = 0;
        main_loop_tick();
        ticks_done++;
        char why[256];
        if (!world_check(why, sizeof why)) {
            if (status) {
                status->ticks = ticks_done;
                status->broken = 1;
                snprintf(status->why, sizeof status->why, "%s", why);
            }
            return 0;
        }
        // Comes after the check, so no periodic report is made for a broken tick. With
        // digest_every 50 the reports fall on ticks 50, 100 and so on.
        if (out && digest_every > 0 && ticks_done % digest_every == 0)
            sim_report(out, ticks_done);
    }
    if (status)
        status->ticks = ticks_done;
    return 1;
}

// The phase goes off first, so polls during shutdown() take no steps from the stream. The old
// working directory is restored before the scratch directory is removed.
void sim_down()
{
    phase = PHASE_OFF;
    shutdown();
    pad_set_update_hook(nullptr);
    pad_release_all();
    if (home_dir_fd >= 0) {
        if (fchdir(home_dir_fd) != 0)
            perror("tumbix-sim: fchdir");
        close(home_dir_fd);
        home_dir_fd = -1;
    }
    remove_scratch();
}

int sim_main(const SimOptions& opt, FILE* out)
{
    sim_up(opt);
    // Set only after sim_up, so a process that ends during start-up gets no quit report.
    quit_out = out;
    run_active = 1;
    static int registered = 0;
    if (!registered) {
        registered = 1;
        atexit(report_quit);
    }
    if (opt.direct) {
        sim_start_game(opt.mode, opt.players, opt.difficulty, opt.level);
        char why[256];
        if (!world_check(why, sizeof why)) {
            run_active = 0;
            fflush(out);
            fprintf(stderr, "tumbix-sim: invariant broken when the game started: %s\n", why);
            sim_down();
            return 2;
        }
    }
    SimStatus st;
    int ok = sim_run(opt.ticks, opt.draw_every, opt.digest_every, out, &st);
    // Cleared before the closing reports, so the exit handler does not add a quit report to a run
    // that ended normally.
    run_active = 0;
    if (!ok) {
        sim_report(out, st.ticks);
        fflush(out);
        fprintf(stderr, "tumbix-sim: invariant broken after tick %ld: %s\n", st.ticks, st.why);
        sim_record_steps(nullptr);
        sim_down();
        return 2;
    }
    // Avoids printing the last tick twice: 100 ticks with a digest every 50 have already reported
    // tick 100, while 120 ticks still need this line.
    if (opt.digest_every <= 0 || st.ticks % opt.digest_every != 0)
        sim_report(out, st.ticks);
    fprintf(out, "digest %016llx\n", (unsigned long long)world_digest());
    fflush(out);
    // Writes out the last run of equal steps, which would otherwise be missing from the recording.
    sim_record_steps(nullptr);
    sim_down();
    return 0;
}
