// runner.cpp -- the simulator's run: the pad hook, start-up in virtual time, the tick loop.
//
// The game's own main loop runs headless from a seed and the button
// stream; the world's invariants are checked after every tick and digest
// lines printed on request.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../session/demo.h"
#include "../frontend/intro.h"
#include "../frontend/menu.h"
#include "../platform/data_file.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../render/backgrounds.h"
#include "../render/looks_random.h"
#include "../shell/main_loop.h"
#include "../shell/startup.h"
#include "../world/check.h"
#include "../world/world.h"
#include "sim.h"
#include "../frontend/settings.h"
#include "../platform/platform_seams.h"


namespace {

enum { PHASE_OFF, PHASE_INTRO_SKIP, PHASE_STREAM };
int phase = PHASE_OFF;
int intro_polls = 0;
long polls_this_tick = 0;
long ticks_done = 0;
int run_active = 0;
FILE* quit_out = nullptr;
// --real-time: the plain ticks run, the milliseconds they took, and how
// many of them ran late.
struct Pace {
    long ticks;
    uint64_t ms;
    long late;
    uint32_t began_ms;  // when the stream started
    uint32_t net_bytes;  // sent by then (a network game)
} pace = {};

char scratch_dir[256];
int home_dir_fd = -1;
volatile sig_atomic_t stop_signal = 0;

void set_buttons(uint32_t b)
{
    for (int n = 0; n < PAD_BUTTONS; n++)
        pad_force(n, (int)((b >> n) & 1u));
}

// The buttons from 19 up held by the current step; the previous step's
// are let go first.
int held_extra[SIM_MAX_EXTRA_BUTTONS];
int held_extra_count = 0;
// A replay with the random stream: Escape (back) ends a replay, and random
// buttons never quit.
int random_replay = 0;

void set_extra_buttons()
{
    for (int k = 0; k < held_extra_count; k++)
        pad_force(held_extra[k], 0);
    held_extra_count = sim_step_extra_buttons(held_extra, SIM_MAX_EXTRA_BUTTONS);
    for (int k = 0; k < held_extra_count; k++)
        pad_force(held_extra[k], 1);
}

void remove_scratch();
[[noreturn]] void leave_from_a_screen(int status);

void on_stop_signal(int sig)
{
    stop_signal = sig;
    // Also a close request, for the waits that read no buttons (a
    // network game waiting for a step) to end at once.
    pad_request_quit();
}

// Ends the run from inside a screen: the game shut down the one clean way
// (the audio thread stopped first), then _exit, since unwinding through
// exit() half way through a screen is not safe.
[[noreturn]] void leave_from_a_screen(int status)
{
    run_active = 0;
    fflush(nullptr);
    shutdown();
    fflush(nullptr);
    remove_scratch();
    _exit(status);
}

// 128 + the stop signal, its line said; 0 when none came.
int stop_status()
{
    int sig = stop_signal;
    if (!sig)
        return 0;
    fflush(nullptr);
    fprintf(stderr, "tumbix-sim: stopped by %s in tick %ld\n", sig == SIGINT ? "SIGINT" : "SIGTERM",
            ticks_done + 1);
    return 128 + sig;
}

void stop_if_signalled()
{
    if (int status = stop_status())
        leave_from_a_screen(status);
}

void pad_hook()
{
    stop_if_signalled();
    if (phase == PHASE_INTRO_SKIP) {
        // Skip the intro: a skip button for its first poll, then let go.
        set_buttons(intro_polls++ == 0 ? 1u << 8 : 0);
        return;
    }
    if (phase != PHASE_STREAM)
        return;
    if (++polls_this_tick > SIM_STUCK_POLLS) {
        fflush(quit_out);
        fprintf(stderr,
                "tumbix-sim: stuck in tick %ld: a blocking screen polled the buttons %ld times "
                "without returning%s\n",
                ticks_done + 1, polls_this_tick,
                sim_script_finished() ? " (the script has ended, so every button stays up)" : "");
        leave_from_a_screen(3);
    }
    uint32_t b = sim_next_buttons();
    set_buttons(random_replay ? b & ~(1u << BUTTON_BACK) : b);
    set_extra_buttons();
}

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

// A failure after start-up: the game is taken down the one clean way (the
// audio thread stopped before any library's teardown), the scratch
// directory removed, and the process ends with status.
[[noreturn]] void fail_after_startup(int status)
{
    run_active = 0;
    fflush(nullptr);
    shutdown();
    remove_scratch();
    exit(status);
}

// The settings file is read and written in the working directory: a run
// gets an empty directory of its own, so it starts from the defaults and
// leaves nothing behind.
void enter_scratch_dir()
{
    const char* tmp = getenv("TMPDIR");
    char wanted[sizeof scratch_dir];
    snprintf(wanted, sizeof wanted, "%s/tumbix-sim-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    memcpy(scratch_dir, wanted, sizeof wanted);
    if (!mkdtemp(scratch_dir)) {
        scratch_dir[0] = '\0';
        fprintf(stderr, "tumbix-sim: cannot make a scratch directory %s: %s\n", wanted,
                strerror(errno));
        fail_after_startup(4);
    }
    if (home_dir_fd < 0)
        home_dir_fd = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(scratch_dir) != 0) {
        fprintf(stderr, "tumbix-sim: cannot enter the scratch directory %s: %s\n", scratch_dir,
                strerror(errno));
        fail_after_startup(4);
    }
    static int registered = 0;
    if (!registered) {
        registered = 1;
        atexit(remove_scratch);
    }
}

// The run's own key file, byte for byte, read by the game as it enters
// the menu.
void write_keys_file(const char* text, size_t size)
{
    FILE* f = fopen("tumbix.keys", "wb");
    int ok = f && fwrite(text, 1, size, f) == size;
    if (f && fclose(f) != 0)
        ok = 0;
    if (!ok) {
        fprintf(stderr, "tumbix-sim: cannot write the key file into the scratch directory %s: %s\n",
                scratch_dir, strerror(errno));
        fail_after_startup(4);
    }
}

long confirmed_every = 0;

void report_confirmed(uint32_t tick, uint64_t digest)
{
    if (quit_out && confirmed_every > 0 && (tick + 1) % (uint32_t)confirmed_every == 0)
        fprintf(quit_out, "confirmed %u digest %016llx\n", (unsigned)tick, (unsigned long long)digest);
}

// On rollback: how the game went (re-runs, the window, the worst frame).
void report_rollback(FILE* out, double seconds)
{
    NetRollbackFigures f;
    netplay_rollback_figures(&f);
    if (!out || !f.window)
        return;
    fprintf(out,
            "rollback: %ld ticks run, %ld re-run (%.1f per second), %ld corrections, largest window %d, "
            "%ld frames waiting of %ld, worst frame %ld us, %ld sounds played, %ld not played again, "
            "%ld held back; own buttons run at once in %ld of %ld ticks\n",
            f.ticks_run, f.reruns, seconds > 0 ? (double)f.reruns / seconds : 0.0, f.corrections,
            f.largest_window, f.frames_waiting, f.frames, f.worst_frame_us, f.sounds_played,
            f.sounds_repeated, f.held_back, f.own_at_once, f.own_ticks);
}

void report_net(const char* message, long tick)
{
    if (!quit_out)
        return;
    fprintf(quit_out, "net %s in tick %ld\n", message, tick);
    fflush(quit_out);
}

// The report and the record are finished and closed; a write that failed
// anywhere in them is an error of its own (status SIM_STATUS_WRITE).
// Returns status, or that one when status was 0.
int finish_outputs(FILE* out, int status)
{
    const char* record = sim_record_path;
    int record_errno = 0;
    if (!sim_record_close(&record_errno)) {
        fprintf(stderr, "tumbix-sim: cannot write the record %s: %s\n", record ? record : "",
                strerror(record_errno));
        if (status == 0)
            status = SIM_STATUS_WRITE;
    }
    if (out) {
        int ok = fflush(out) == 0 && !ferror(out);
        int out_errno = errno;
        if (fclose(out) != 0 && ok) {
            ok = 0;
            out_errno = errno;
        }
        if (!ok) {
            fprintf(stderr, "tumbix-sim: cannot write the report on standard output: %s\n",
                    strerror(out_errno ? out_errno : EIO));
            if (status == 0)
                status = SIM_STATUS_WRITE;
        }
    }
    return status;
}

// A "QUIT" ends the process inside the game; finish the report then.
void report_quit()
{
    if (!run_active || !shutdown_done || !quit_out)
        return;
    run_active = 0;
    netplay_finish();
    // A stop signal that ended a wait reading no buttons (a network step)
    // came through as the game's own quit: it keeps its status.
    if (int status = stop_status()) {
        remove_scratch();
        _exit(status);
    }
    fprintf(quit_out, "quit in tick %ld\n", ticks_done + 1);
    sim_report(quit_out, ticks_done + 1);
    fprintf(quit_out, "digest %016llx\n", (unsigned long long)world_digest());
    FILE* out = quit_out;
    quit_out = nullptr;
    if (finish_outputs(out, 0) != 0) {
        // The game has shut down already; only the scratch directory is
        // left to remove, and the status to set.
        remove_scratch();
        _exit(SIM_STATUS_WRITE);
    }
}

}  // namespace

static int real_clock = 0;  // --real-time: leave the tick clock real

void sim_headless_env()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Nobody sees the window: left to start-up it would be blown up to fit
    // the dummy driver's desktop, and every flip would be stretched to
    // 960 x 720 in software.
    setenv("SDL12COMPAT_WINDOW_SCALING", "1", 0);
    if (!real_clock)
        clock_use_fake(0);
    pad_set_device_input(0);
}

void sim_up(const SimOptions& opt)
{
    real_clock = opt.real_time;
    sim_headless_env();
    pad_release_all();
    held_extra_count = 0;
    pad_set_update_hook(pad_hook);
    if (opt.script)
        sim_use_script();
    else
        sim_use_random(opt.seed);
    random_replay = opt.demo && !opt.script;
    phase = opt.run_intro ? PHASE_STREAM : PHASE_INTRO_SKIP;
    intro_polls = 0;
    polls_this_tick = 0;
    ticks_done = 0;

    shutdown_done = 0;
    startup();
    // Start-up seeds both streams from the time and draws the star field
    // from the looks stream; draw the backdrops again from the seed so
    // every frame is the same from run to run.
    looks_srand((unsigned)opt.seed);
    draw_starfield();
    draw_arena_background();

    intro_sequence();
    phase = PHASE_STREAM;
    polls_this_tick = 0;

    // The world's random stream starts here, whatever happened before.
    world_srand((unsigned)opt.seed);
    enter_scratch_dir();
    if (opt.keys_text)
        write_keys_file(opt.keys_text, opt.keys_size ? opt.keys_size : strlen(opt.keys_text));
    main_loop_begin();
}

void sim_start_game(int mode, int players, int diff, int lvl)
{
    world.game_mode = mode;
    world.player_count = players;
    world.difficulty = diff;
    start_level = lvl;
    update_players_text();
    update_level_text();
    polls_this_tick = 0;
    start_game();
}

void sim_report(FILE* out, long tick)
{
    if (!out)
        return;
    int alive = 0;
    for (const Particle& p : world.particles)
        if (p.life > 0)
            alive++;
    fprintf(out, "tick %ld steps %ld state %d mode %s players %d difficulty %d level %d "
                 "objects %d particles %d scores",
            tick, sim_stream_steps(), world.game_state, world.game_mode == MODE_DEATH_MATCH ? "dm" : "coop", world.player_count,
            world.difficulty, world.level, world.object_count, alive);
    int n = sim_clamp_count(world.player_count, MAX_PLAYERS);
    for (int i = 0; i < n; i++)
        fprintf(out, " %d", world.objects[i].score);
    fprintf(out, " table %016llx world %016llx\n", (unsigned long long)table_digest(),
            (unsigned long long)world_digest());
}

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
        if (!drawn && !real_clock)
            clock_fake_advance(TICK_US);
        polls_this_tick = 0;
        stop_if_signalled();
        uint32_t began = clock_ticks_ms();
        long late_before = ticks_late;
        main_loop_tick();
        ticks_done++;
        // The pace counts plain ticks only, of one poll: a crawl, a pause
        // or a resync after one inside a tick keeps its own.
        if (real_clock && polls_this_tick == 1) {
            pace.ticks++;
            pace.ms += clock_ticks_ms() - began;
            pace.late += ticks_late - late_before;
        }
        char why[256];
        if (!world_check(why, sizeof why)) {
            if (status) {
                status->ticks = ticks_done;
                status->broken = 1;
                snprintf(status->why, sizeof status->why, "%s", why);
            }
            return 0;
        }
        if (out && digest_every > 0 && ticks_done % digest_every == 0)
            sim_report(out, ticks_done);
    }
    if (status)
        status->ticks = ticks_done;
    return 1;
}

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

void sim_catch_stop_signals()
{
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// The stream the run plays: a demo, a network game (after its lobby), a
// recording. 0, or the exit status with the message printed: a demo
// that cannot be recorded is a failed write, as the record's.
int start_stream(const SimOptions& opt)
{
    char error[256];
    netplay_set_report(report_net);
    confirmed_every = opt.confirmed_every;
    netplay_set_confirmed_report(report_confirmed);
    if (opt.demo && !netplay_play(opt.demo, error, sizeof error)) {
        fprintf(stderr, "tumbix-sim: %s: %s\n", opt.demo, error);
        return SIM_STATUS_NO_STREAM;
    }
    if (opt.net) {
        netplay_set_test_knobs(opt.net_knobs);
        if (!netplay_open(opt.net_options, error, sizeof error)) {
            fprintf(stderr, "tumbix-sim: %s\n", error);
            return SIM_STATUS_NO_STREAM;
        }
        // Before the lobby waits: a script started with --host 0 reads
        // the port here and hands it to its guests.
        if (quit_out && netplay_is_host()) {
            fprintf(quit_out, "net host: port %d\n", net_host_port());
            fflush(quit_out);
        }
    }
    if (opt.record_demo && !netplay_record(opt.record_demo, error, sizeof error)) {
        fprintf(stderr, "tumbix-sim: %s\n", error);
        return SIM_STATUS_WRITE;
    }
    if (opt.net) {
        // The lobby's own passes, so that a stop signal ends the wait.
        int state = LOBBY_WAITING;
        while ((state = netplay_lobby_pass(0)) == LOBBY_WAITING) {
            stop_if_signalled();
            net_sleep_ms(1);
        }
        if (state != LOBBY_STARTED) {
            fprintf(stderr, "tumbix-sim: %s\n", netplay_message());
            return SIM_STATUS_NO_STREAM;
        }
        char started[80];
        netplay_started_text(started, sizeof started);
        fprintf(quit_out, "net started: %s\n", started);
        // Who played: the lobby as it stood at the start.
        char lines[MAX_PLAYERS][40];
        int n = netplay_lobby_lines(lines, MAX_PLAYERS);
        for (int k = 0; k < n; k++)
            fprintf(quit_out, "net player %s\n", lines[k]);
        fflush(quit_out);
    }
    if (opt.real_time) {
        // The pace is measured from here: the lobby took its own time.
        tick_start = clock_micros();
        pace = {};
        pace.began_ms = clock_ticks_ms();
        pace.net_bytes = net_bytes_sent();
    }
    return 0;
}

int sim_main(const SimOptions& opt, FILE* out)
{
    sim_up(opt);
    quit_out = out;
    run_active = 1;
    static int registered = 0;
    if (!registered) {
        registered = 1;
        atexit(report_quit);
    }
    if (int refused = start_stream(opt)) {
        run_active = 0;
        netplay_leave();
        sim_down();
        return refused;
    }
    if (opt.direct) {
        sim_start_game(opt.mode, opt.players, opt.difficulty, opt.level);
        char why[256];
        if (!world_check(why, sizeof why)) {
            run_active = 0;
            fflush(out);
            fprintf(stderr, "tumbix-sim: invariant broken when the game started: %s\n", why);
            sim_down();
            return finish_outputs(out, 2);
        }
    }
    SimStatus st;
    int ok = sim_run(opt.ticks, opt.draw_every, opt.digest_every, out, &st);
    run_active = 0;
    if (!ok) {
        sim_report(out, st.ticks);
        fflush(out);
        fprintf(stderr, "tumbix-sim: invariant broken after tick %ld: %s\n", st.ticks, st.why);
        sim_down();
        return finish_outputs(out, 2);
    }
    if (opt.digest_every <= 0 || st.ticks % opt.digest_every != 0)
        sim_report(out, st.ticks);
    if (opt.real_time) {
        double seconds = (double)pace.ms / 1e3;
        double all = (double)(uint32_t)(clock_ticks_ms() - pace.began_ms) / 1e3;
        fprintf(out, "pace %ld plain ticks in %.3f s: %.2f ticks/s, %ld late (%.2f%%); %ld ticks in %.3f s\n",
                pace.ticks, seconds, seconds > 0 ? (double)pace.ticks / seconds : 0.0, pace.late,
                pace.ticks > 0 ? 100.0 * (double)pace.late / (double)pace.ticks : 0.0, st.ticks, all);
        if (opt.net && net_is_open()) {
            uint32_t sent = net_bytes_sent() - pace.net_bytes;
            fprintf(out, "net sent %u bytes in %.3f s: %.0f bytes/s\n", (unsigned)sent, all,
                    all > 0 ? (double)sent / all : 0.0);
        }
    }
    // Seconds of play at 25 ticks a second, or on the real clock as run.
    report_rollback(out, opt.real_time ? (double)(uint32_t)(clock_ticks_ms() - pace.began_ms) / 1e3
                                       : (double)st.ticks / 25.0);
    fprintf(out, "digest %016llx\n", (unsigned long long)world_digest());
    netplay_finish();
    netplay_leave();
    // A demo that could not be written whole (a full disk) fails the run.
    int demo_failed = opt.record_demo && demo_record_error() != 0;
    if (demo_failed)
        fprintf(stderr, "tumbix-sim: cannot write the demo to %s: %s\n", opt.record_demo,
                file_error_text(demo_record_error()));
    int frame_failed = opt.frame_path && !sim_write_frame(opt.frame_path);
    if (frame_failed)
        fprintf(stderr, "tumbix-sim: cannot write the frame to %s: %s\n", opt.frame_path,
                strerror(errno));
    sim_down();
    return finish_outputs(out, frame_failed || demo_failed ? SIM_STATUS_WRITE : 0);
}
