// lockstep.h -- a running network game, inside the session layer: the
// window of every machine's commands, their merging into the buttons every
// machine sees, the wait for the slowest, and the digests compared every
// NET_DIGEST_EVERY steps.
#pragma once

#include <cstdint>

#include "../platform/pad.h"
#include "net_packet.h"

constexpr int LOCKSTEP_WINDOW = 64;  // steps of commands kept per machine
constexpr int DIGEST_RING = 32;      // digests kept per machine
constexpr uint32_t LOCKSTEP_NEVER = 0xffffffffu;

struct CmdSlot {
    uint32_t step;
    uint32_t pad, slots;
    int valid;
};

struct DigestSlot {
    uint32_t step;
    uint32_t tick;
    uint64_t digest;
    int valid;
};

// Everything the lockstep knows; reset whole when a game starts.
struct Lockstep {
    int delay;
    uint32_t step;
    int in_step;      // the lockstep runs
    int ended;        // a network game ended; back to the menu at the next poll
    CmdSlot cmds[NET_MAX_MACHINES][LOCKSTEP_WINDOW];
    DigestSlot digests[NET_MAX_MACHINES][DIGEST_RING];
    uint32_t next_step[NET_MAX_MACHINES];  // the next command step expected of each
    int gone[NET_MAX_MACHINES];  // left (BYE or lost); its commands so far still count
    // From this step on the machine's players stand still (no buttons):
    // it has left, and the host named the step. LOCKSTEP_NEVER: still in.
    uint32_t gone_from[NET_MAX_MACHINES];
    uint32_t last_batch_ms;
    uint32_t progress_step;  // the step the waiting is counted from
    uint32_t waited_ms;      // spent waiting for others since then
    uint32_t stall_ms;       // ... at most, for fewer than NET_PROGRESS_STEPS steps
    long desync_at_step;  // a test's fault: this step's buttons spoilt (-1: none)
};
extern Lockstep lockstep;

// The button that carries player p's key slot k in a network game.
inline int player_button(int p, int k) { return JOY_BUTTON_BASE + JOY_FIRST_BUTTON + 4 * p + k; }

// From the first step, with this input delay (the roster as the lobby has
// it); a machine too slow once the others waited stall_ms for less than
// NET_PROGRESS_STEPS steps.
void lockstep_begin(int delay, long desync_at_step, int stall_ms);
// A message of a running game from a machine (the host: the peer's).
void lockstep_receive(int from_machine, const NetMessage& m, int peer);
// One step: this machine's buttons sent, every machine's merged into seen.
void lockstep_step(const unsigned char* local, unsigned char* seen);
void lockstep_tell_bye(int machine, int reason, uint32_t tick);
// The host: a guest has left (its bye, its link gone or silent). The game
// plays on: its players stand still from the first step it did not send,
// on every machine, which the host tells the others. A guest leaving
// ends nothing; only the host's leaving ends the game.
// too_slow: it is let go for holding the game back, and the host says so.
void lockstep_machine_left(int machine, int too_slow = 0);
// 1 when every guest has left (the host plays alone).
int lockstep_alone();
// The game ends for all: a difference found at `tick`.
void lockstep_desync(uint32_t tick);
// Machine `machine` has been waited for waited_ms: 1 when it is gone or
// too slow, and the game has ended for that (said, the others told).
int lockstep_give_up_on(int machine, uint32_t waited_ms);

// This machine's buttons as it sends them (its pad, its players' slots;
// a focus loss in play as the pause button).
NetCmd lockstep_own_command(const unsigned char* local);
// What every machine sees of every machine's pad and slots (one each, in
// the roster's order): the host's pad buttons, everyone's shared ones and
// each player's slots on buttons of its own.
void lockstep_merge(const uint32_t* pad, const uint32_t* slots, unsigned char* seen);
// Whether machine `machine`'s commands may come from `from_machine`.
int lockstep_speaks_for(int machine, int from_machine);
