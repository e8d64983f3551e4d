// rollback_play.h -- rollback in play, inside the session layer: in a
// network game on rollback, every main-loop poll in play is a tick of its
// own instead of a lockstep step. This machine's buttons go out for that
// tick and run at once; the others' are guessed until they come
// (world/rollback.h). Everything else stays lockstep: the menus, the key
// screen, the crawls, the ending, the pause and the waits for a release
// poll the pad outside a tick and so are steps as before. A tick whose
// buttons ask for the pause, the help or the return to the menu is run
// only once certain, by the main loop's next poll, which sees that tick's
// buttons as the lockstep would have shown them.
//
// Every machine numbers the ticks alike: tick n is the n-th main-loop poll
// in play since the game began, and a demo records each tick's buttons
// when it is confirmed, so it is the same file as a lockstep game's.
#pragma once

#include <cstdint>

#include "../world/rollback.h"
#include "net_packet.h"

struct RollbackDigestSlot {
    uint32_t tick;
    uint64_t digest;
    int valid;
};

constexpr int ROLLBACK_DIGEST_RING = 64;  // confirmed ticks' digests kept per machine

struct RollbackPlayStats {
    long frames;          // main-loop ticks on rollback
    long frames_waiting;  // ... that ran no tick (the window full, a screen's tick not certain)
    long worst_frame_us;  // the longest rollback frame (re-runs included, screens not)
    long own_ticks;       // ticks this machine gave its buttons for
    long own_at_once;     // ... that ran in the frame of the poll that read them
};

// Reset whole when a network game starts.
struct RollbackPlay {
    int window;           // 0: lockstep in play too
    int polled;           // the main loop's last poll was a tick's: its frame runs the ticks
    int fresh;            // ... and gave this machine's buttons for a new tick
    int focus_lost;       // the window lost the focus: the next tick's pause
    int pending;          // a certain tick whose buttons the next main poll shows
    int run_pending;      // ... shown: the main loop runs that tick now
    uint32_t pending_tick;
    uint32_t last_batch_ms;
    uint32_t waiting_since_ms;  // the window has been full since (0: it is not)
    RollbackDigestSlot digests[NET_MAX_MACHINES][ROLLBACK_DIGEST_RING];
    RollbackPlayStats stats;
    long desync_at_tick;    // a test's fault (-1: none)
    int replay_due;         // a replay's main poll was in play: report its tick
    uint32_t replay_ticks;  // a replay's ticks in play so far
};
extern RollbackPlay rollback_play;
extern Rollback rollback_core;  // its ring of saved states: static, a megabyte

// A network game starts: on rollback with this window (0: lockstep
// throughout); a test may spoil this machine's buttons at one tick.
void rollback_play_begin(int window, long desync_at_tick = -1);

enum {
    ROLLBACK_POLL_LOCKSTEP = 0,  // not a tick's poll: the lockstep's step
    ROLLBACK_POLL_TICK = 1,      // a tick's: seen holds nothing to act on, not recorded
    ROLLBACK_POLL_CERTAIN = 2,   // the certain tick's buttons, to record as a step
};
int rollback_play_poll(const unsigned char* local, unsigned char* seen);

// The main loop's world step on rollback: 1 when it was this layer's (the
// ticks run, their events dispatched), 0 for the plain tick step.
int rollback_play_tick();

void rollback_play_receive(int from_machine, const NetMessage& m, int peer);

// A guest gone (lockstep.h): the host's choice of the tick its players
// stand still from (returned, for MSG_GONE), and the others' taking it.
uint32_t rollback_play_stand_still_here(int machine);
void rollback_play_stand_still(int machine, uint32_t from_tick);

// A replay's main poll: its tick in play is reported after the world step.
void rollback_play_replay_poll();
