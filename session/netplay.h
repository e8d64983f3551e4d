// netplay.h -- network games and demos, as the shell and the simulator
// see them (lobby.cpp, lockstep.cpp, step_stream.cpp). The step stream: what buttons the game sees at every poll
// of the pad, in a local game, a recorded one, a replayed one and a
// network game.
//
// Every poll of the pad is one step (a tick of the main loop, a crawl
// frame, a pass of the pause or of a release wait), and the game is
// deterministic: machines that start from the same state and see the same
// buttons at every step stay the same. A network game is lockstep over
// those steps: each machine sends its own buttons for step s + delay and
// runs step s once every machine's buttons for it are in. The host relays
// between guests. Every DIGEST_EVERY steps the machines exchange a digest
// of the world's tables and stop at the first difference.
//
// What a machine sends per step: its pad buttons 0 .. 18 and, for each of
// its local players, the four key slots as its own key table reads them
// (diagonals folded in). What every machine then sees: the host's pad
// buttons (the menus are the host's), the pause, help and skip buttons of
// every machine, and each player's slots on buttons of its own.
#pragma once

#include <cstdint>

#include "../platform/net.h"

constexpr int NET_DIGEST_EVERY = 8;
// A machine is gone when its link is silent for NetOptions::timeout_ms
// (the transport's heartbeats tell). A live link must also keep the game
// going: a machine is too slow, and the game ends, once the others have
// waited for it NET_STALL_TIMEOUTS times the timeout in all (10 s) since
// the last NET_PROGRESS_STEPS steps (a second of play) went by. Neither a
// lossy link nor a slow machine comes near that; a peer that trickles a
// step now and then to stay in does.
constexpr int NET_STALL_TIMEOUTS = 5;
constexpr int NET_PROGRESS_STEPS = 25;
constexpr int NET_CONNECT_MS = 10000;  // a guest's connection attempt

struct NetOptions {
    int host = 0;                     // 1: host, 0: join address
    const char* address = nullptr;
    int port = NET_DEFAULT_PORT;
    int local_players = 1;            // 1 .. 5
    int expect_machines = 0;          // host: start once this many are in (0: by hand)
    int force_delay = 0;              // 0: chosen from the measured round trip
    uint32_t seed = 0;                // host: 0 picks one from the time
    NetTrouble trouble = {};
    int timeout_ms = 2000;            // silence after which a link is dead
    const char* name = nullptr;       // this machine's name (null: preferences, host name)
    int rollback = 1;                 // host: 0 keeps play in lockstep too
};

// Before anything changes directory: the hash of the data files that
// machines must share (fonts and sounds).
uint64_t netplay_data_hash();

// Hands the front end this layer's answers (saving blocked, messages, the
// NETWORK menu); the shell calls it at start-up.
void netplay_install_hooks();

// --- Lobby -------------------------------------------------------------
enum { LOBBY_WAITING = 0, LOBBY_STARTED = 1, LOBBY_FAILED = 2 };
int netplay_open(const NetOptions& opt, char* error, int size);
// One pass: services the network, answers and measures; on the host,
// start_pressed starts the game once someone has joined. LOBBY_STARTED
// once every machine is in step (the game's start state applied),
// LOBBY_FAILED with netplay_message() saying why.
int netplay_lobby_pass(int start_pressed);
// Runs passes until started or failed, sleeping pass_ms between them.
int netplay_lobby_wait(int pass_ms);
// The lobby as text lines, one per player: its number, its machine's
// name, where it is ("HOST" for the host) and the round trip to it:
// "2 kims-box    192.168.1.20    3 MS".
int netplay_lobby_lines(char lines[][40], int max_lines);
int netplay_lobby_delay();   // the input delay chosen (0: not yet)
// The rollback window chosen for play (0: play in lockstep, at the delay).
int netplay_rollback_window();
int netplay_lobby_window();  // ... as the host would choose it now
// How the game started, for the "net started: " line: "rollback window 8,
// input delay 3, round trip 152 ms", or without rollback "input delay 3,
// round trip 152 ms".
void netplay_started_text(char* out, int size);
int netplay_lobby_rtt_ms();  // the worst round trip measured (a guest: its own)
int netplay_is_host();
int netplay_port();          // the UDP port hosted on or joined

// --- The running stream ------------------------------------------------
int netplay_active();        // a network game is in step
// Neither recording, replaying nor networked: what is played here stays here.
int netplay_plain_local();
int netplay_blocks_saving(); // files must not be written (guest, replay)
// The last message for the player ("PLAYER 2 LEFT", "DESYNC AT TICK 12"),
// "" for none, and how many main-loop ticks ago it was given.
const char* netplay_message();
long netplay_message_age();
// Told of every message as it is given (the simulator prints them).
void netplay_set_report(void (*report)(const char* message, long tick));
// 1 once a network game has ended and not yet returned to the menu: a
// modal screen (the pause) gives way at once.
int netplay_ended();
// After the main loop's poll: a network game that ended returns to the
// main menu here, with the machine's own keys back.
void netplay_after_poll();
// An orderly end: the others are told, the link closed (at quit).
void netplay_leave();

// The digest the machines compare: world_state_digest() of the world with
// its particle ring left out (looks, which drawing moves), never of what
// was drawn.
uint64_t netplay_digest();

// --- Rollback in play ------------------------------------------------------
// The main loop's world step: 1 when the network game ran it (on rollback:
// the re-runs, the new tick, their events), 0 for the plain tick step.
int netplay_run_tick();
// After the main loop's world step: a replayed tick in play is reported
// as a confirmed one (below).
void netplay_after_tick();
// Told of every confirmed tick in play with its digest (the particle ring
// left out): on rollback as the tick becomes certain, in a replay after
// each tick in play. Tick n is the n-th tick of play since the game began.
void netplay_set_confirmed_report(void (*report)(uint32_t tick, uint64_t digest));

struct NetRollbackFigures {
    int window;
    long ticks_run, reruns, corrections, held_back;
    long frames, frames_waiting, worst_frame_us;
    int largest_window;
    long sounds_played, sounds_repeated;
    long own_ticks, own_at_once;  // own buttons given, and run in the frame they were read
};
void netplay_rollback_figures(NetRollbackFigures* f);

// --- Demos -------------------------------------------------------------
// Records from now on (local game: the start state now, with a new seed;
// network game: from its start). 1 or 0 and the reason.
int netplay_record(const char* path, char* error, int size);
// Loads a demo and starts replaying it from its start state; at its end
// the game quits, as after "QUIT".
int netplay_play(const char* path, char* error, int size);
void netplay_finish();  // ends a recording (writes the file's end)
