// sim.h -- the simulator: the game's real code run without a player, in
// virtual time, from a seed and a button stream.
//
// The same engine drives tools/tumbix_sim.cpp and the replay, soak and
// allocation tests, so a digest printed by one is the digest of the other.
//
// The button stream. Every pad_update takes the next step of the stream:
// the main loop polls once per tick, a crawl (story message, intro, ending)
// once per frame, the pause and the wait for the release of button 9 once
// per pass of their polling loops. A script is a list of steps; past its
// end every button is up. The random stream uses its own generator (never
// the world's generator), so it does not disturb the game's random numbers.
//
// Random buttons never quit the game: in the main menu button 9 is held up
// and "QUIT" is never selected (button 4 is held up on the item above it).
//
// Slots below object_count that were never used are all zeros; a slot of
// type 0 is accepted as empty while its live is 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../session/netplay.h"
#include "../session/session_seams.h"
#include "../world/check.h"

constexpr int SIM_MAX_SCRIPT_LINES = 16384;
constexpr int SIM_MAX_EXTRA_BUTTONS = 8;  // buttons from 19 up in one script line
constexpr long SIM_STUCK_POLLS = 1000000;  // pad updates within one tick
constexpr int SIM_MAX_KEY_FILE_BYTES = 8192;  // the longest key file the game reads
constexpr int SIM_STATUS_WRITE = 5;       // the report or the record could not be written
constexpr int SIM_STATUS_NO_STREAM = 6;   // the demo or the network game could not start
constexpr int SIM_MAX_LINE_BYTES = 1023;   // one script line, without its line break
constexpr long SIM_MAX_SCRIPT_BYTES = 16L << 20;  // a whole script file

struct SimOptions {
    uint64_t seed = 1;
    long ticks = 1000;
    const char* script = nullptr;  // null: the seeded random stream
    int direct = 0;                // start a game at once instead of the menu
    int mode = 1;                  // MODE_COOPERATIVE
    int players = 1;
    int difficulty = 2;
    int level = 0;
    long digest_every = 0;         // 0: only at the end
    long confirmed_every = 0;      // confirmed ticks of play printed (0: none)
    int draw_every = 1;            // 1: every tick drawn, n: one in n, 0: none
    int run_intro = 0;             // play the intro instead of skipping it
    const char* keys_text = nullptr;  // a key file for the scratch directory
    size_t keys_size = 0;             // its length in bytes (0: up to its NUL)
    const char* frame_path = nullptr; // where to write the last picture (PPM)
    int net = 0;                   // host or join a network game (net below)
    NetOptions net_options;
    NetTestKnobs net_knobs;  // --claim-version, --desync-at
    const char* demo = nullptr;    // replay this demo file to its end
    const char* record_demo = nullptr;  // record the run as a demo file
    // Ticks on the real clock, sleeping as the game does; the end reports
    // the pace (the network benchmark). Digests then depend on timing.
    int real_time = 0;
};

// --- Digest and invariants ------------------------------------------------
// world_digest covers the shared world variables, the control records, the
// menu selection, the object table below object_count and the particle
// ring; table_digest the same without the particles. Drawing ends particles
// that leave the screen and skipped frames do not, so only table_digest is
// the same whatever the frames drawn.
uint64_t world_digest();
uint64_t table_digest();
// n held to 0 .. max, for loops over a count a broken world may hold.
int sim_clamp_count(int n, int max);

// --- Button stream -------------------------------------------------------
// Script text: one step group per line, "<count> [button ...]", '#' starts
// a comment; "-" may stand for no button. Buttons run from 0 to 815 (the
// desktop's keys and further gamepads from 19 up), at most eight of them
// from 19 up in a line. A line holds at most 1023 bytes, and only text:
// a NUL or another control byte but tab, CR and LF is refused with its
// line number. A file holds at most SIM_MAX_SCRIPT_BYTES. 1 on success,
// else 0 and error.
int sim_parse_script(const char* text, char* error, int size);
int sim_load_script(const char* path, char* error, int size);
void sim_use_script();          // the parsed script, from its first step
void sim_use_random(uint64_t seed);
uint32_t sim_next_buttons();    // one step of the current stream, masked
// The buttons from 19 up of the step last taken, in rising order (the
// random stream has none); returns how many were written to out.
int sim_step_extra_buttons(int* out, int max);
long sim_stream_steps();        // steps taken so far
int sim_script_finished();      // a script is running and has ended
// Writes every step taken from now on to out as a script (null: stop).
void sim_record_steps(FILE* out);
// Ends the record: its last line written, the stream flushed and closed.
// 1 when every write of it succeeded (or there is none); else 0 and the
// reason in *err. sim_record_path names it in messages.
int sim_record_close(int* err);
extern const char* sim_record_path;

// --- Running ---------------------------------------------------------------
struct SimStatus {
    long ticks;        // main-loop ticks completed
    int broken;        // an invariant failed after tick `ticks`
    char why[256];
};

// What every run nobody watches sets before start-up: the dummy video and
// audio drivers (unless others were chosen), a window of the picture's own
// size, the fake clock, and the pad's devices ignored.
void sim_headless_env();

// Start-up headless with the fake clock; seeds world_rand(), redraws the
// backdrops from the seed, skips or plays the intro, loads the settings
// from a private scratch directory and enters the menu.
void sim_up(const SimOptions& opt);
// The "START GAME" action with the given choices, from wherever we are.
void sim_start_game(int mode, int players, int difficulty, int level);
// Runs ticks (see draw_every above) checking the invariants after each;
// prints a digest line every digest_every ticks to out (if not null).
// Returns 1 when every tick passed its check.
int sim_run(long ticks, int draw_every, long digest_every, FILE* out, SimStatus* status);
void sim_report(FILE* out, long tick);  // one digest line
// The screen as it stands, as a binary PPM with 8-bit channels (each
// RGB565 field's bits repeated into the low bits); 1 on success.
int sim_write_frame(const char* path);
void sim_down();                        // shutdown and remove the scratch directory

// The whole run of tumbix-sim: sim_up, the optional direct start, sim_run,
// the final line "digest <hex>"; the report (out) and the record are
// closed, and a failed write of either is status SIM_STATUS_WRITE. Every
// failure after start-up shuts the game down before the process ends.
// Returns the process exit status. A
// "QUIT" inside the run ends the process through the game's own exit; the
// report is then finished from an exit handler.
int sim_main(const SimOptions& opt, FILE* out);

// SIGINT and SIGTERM end the run at the next poll of the pad or the next
// tick, whichever comes first: the message on standard error, the scratch
// directory removed, exit status 128 + the signal. (Device input is off,
// so the close request the game would read never arrives.) Installed
// before start-up, so SDL leaves them in place.
void sim_catch_stop_signals();
