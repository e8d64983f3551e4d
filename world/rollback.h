// rollback.h -- ticks run at once on a guess of the others' buttons, and
// run again when the true buttons say the guess was wrong.
//
// Every machine runs its own buttons at the tick they are pressed and
// guesses each other machine's as the last it heard from it. When a
// machine's true buttons for a tick arrive and differ from the guess, the
// state before that tick comes back out of a fixed ring and the ticks
// since run again. A tick is "confirmed" once every machine's buttons for
// it and every tick before are in: what it shows then is what every
// machine shows.
//
// What a tick asks of the rest of the game (world_events) is sorted here:
// a sound plays at the first run of its tick and never again for the
// same tick, sound and place among that tick's sounds of its kind; a
// screen, the ending, a save or the start level waits until its tick is
// confirmed: a guessed tick that asks for one is taken back at once, and
// the window holds there until the buttons are in.
//
// The particle ring is part of the saved state: a re-run brings back the
// particles of the ticks it runs again (and calls after_rerun for what an
// undrawn frame would do to them), so a guess's explosions that never
// happened go and the true ones come, none twice.
//
// The buttons are opaque here: `step` turns them into the tick.
#pragma once

#include <cstdint>

#include "hooks.h"
#include "world_state.h"

constexpr int ROLLBACK_WINDOW = 8;  // ticks guessed ahead of the confirmed ones at most
constexpr int ROLLBACK_RING = ROLLBACK_WINDOW + 1;
constexpr int ROLLBACK_INPUT_RING = 32;  // buttons kept per machine, by tick
constexpr int ROLLBACK_MAX_MACHINES = MAX_PLAYERS;
constexpr uint32_t ROLLBACK_NEVER = 0xffffffffu;

// One machine's buttons for one tick, as it sent them.
struct RollbackInput {
    uint32_t pad;
    uint32_t slots;
};

inline bool operator==(const RollbackInput& a, const RollbackInput& b)
{
    return a.pad == b.pad && a.slots == b.slots;
}

struct RollbackStats {
    long ticks_run;       // every run of a tick, first runs and re-runs
    long reruns;          // runs of a tick that had run before
    long corrections;     // true buttons that differed from the guess
    long held_back;       // guessed ticks taken back for a screen or a save
    long sounds_played;
    long sounds_repeated; // sounds of a re-run that had played already
    int largest_window;   // most ticks run ahead of the confirmed ones
};

// One tick of the window: the state it starts from and the buttons of its
// last run.
struct RollbackTick {
    WorldState before;
    RollbackInput used[ROLLBACK_MAX_MACHINES];
};

struct Rollback {
    int machines;
    int me;              // this machine: a tick runs once its own buttons are in
    int window;          // 1 .. ROLLBACK_WINDOW
    uint32_t confirmed;  // ticks below are run with everyone's true buttons
    uint32_t next;       // the next tick to run; confirmed .. next-1 are guesses
    uint32_t rerun_from; // the first tick run on a wrong guess (next: none)
    uint32_t frontier;   // one past the latest tick ever run

    // Each machine's buttons for ticks below known_until[m], the last 32.
    uint32_t known_until[ROLLBACK_MAX_MACHINES];
    // A machine gone: from this tick on its buttons are all up, known
    // without a word from it (ROLLBACK_NEVER: it plays on).
    uint32_t still_from[ROLLBACK_MAX_MACHINES];
    RollbackInput inputs[ROLLBACK_INPUT_RING][ROLLBACK_MAX_MACHINES];

    RollbackTick ring[ROLLBACK_RING];  // by tick % ROLLBACK_RING
    // How many of each sound every tick in the window has played, by tick % ROLLBACK_RING.
    uint16_t sounds_played[ROLLBACK_RING][SOUND_COUNT];

    // The tick itself: the buttons of every machine into the world's tick.
    void (*step)(const RollbackInput* inputs, int machines);
    // After each re-run tick, what an undrawn frame does (the particles
    // move); may be null.
    void (*after_rerun)();
    // Every confirmed tick, in order, with the digest of the state after
    // it (rollback_digest); may be null.
    void (*on_confirmed)(uint32_t tick, uint64_t digest);
    // 1 when a tick's buttons ask for what only a certain tick may do (the
    // pause, the return to the menu): such a tick is never guessed, and
    // once certain it is left to the caller (ROLLBACK_BUTTONS). May be null.
    int (*buttons_wait)(const RollbackInput* inputs, int machines);

    RollbackStats stats;
};

// A game in step from now: `world` is the state before tick `first`.
void rollback_begin(Rollback* rb, int machines, int me, int window, uint32_t first,
                    void (*step)(const RollbackInput*, int));

// Machine m's buttons for `tick`, which must be the next one it owes
// (known_until[m]). 0 when it is not (a copy, or beyond what is kept).
int rollback_input(Rollback* rb, int machine, uint32_t tick, const RollbackInput& in);

// What the frame loop does once per frame, after the buttons came in:
// re-runs what was guessed wrong, confirms what it can, and runs tick
// `next` if the window has room and this machine's buttons for it are in.
enum {
    ROLLBACK_RAN = 0,      // tick next-1 ran (guessed or confirmed)
    ROLLBACK_WAITING = 1,  // no tick ran: the window is full, or a screen waits for its tick
    ROLLBACK_SCREEN = 2,   // a confirmed tick ran its screen, ending or save; the window is empty
    ROLLBACK_BUTTONS = 3,  // tick `next` is certain and its buttons wait for the caller:
                           // world is the state before it, the window is empty
};
int rollback_frame(Rollback* rb);

// Rollback again from tick `tick` on, with `world` the state before it
// (the caller ran the ticks between in lockstep): the buttons heard and the
// sounds played are kept.
void rollback_resume(Rollback* rb, uint32_t tick);

// The caller ran certain tick t itself (after ROLLBACK_BUTTONS): its
// events, each sound only if no guess of the tick played it already.
void rollback_run_events(Rollback* rb, uint32_t t);

// Machine m is gone: its buttons are all up from tick `from` on (not below
// the confirmed ticks). Ticks since that were run on a guess run again.
void rollback_stand_still(Rollback* rb, int m, uint32_t from);

// Machine m's buttons for tick t: the true ones if in, else the guess.
RollbackInput rollback_buttons(const Rollback* rb, int m, uint32_t t);

// 1 when every machine's buttons for tick t are in.
int rollback_all_known(const Rollback* rb, uint32_t t);

// The digest the machines compare: world_state_digest(WITHOUT_PARTICLES)
// of a state that need not be `world` (a saved one).
uint64_t rollback_digest(const WorldState& w);
