// bursts.h -- a world tick's bursts, held back until the tick ends.
//
// A tick that throws out a full table of big balls bursts some 50 000
// particles into a ring of MAX_PARTICLES, and all but the last of them are
// overwritten before anything sees them. While bursts are held, explode()
// only keeps what a burst needs to be written later (its first slot in
// the ring, its type, its colour, where its particles start and the
// generator as it was before its draws), moves the generator on past its
// draws and moves the ring's next slot on; the ring itself is written when the bursts are
// let go, newest first, only the particles no later burst overwrites, each
// from its own generator state. The ring, its next slot and the generator
// then are exactly what writing each burst at once gives. (A tick's first
// bursts, up to a quarter of the ring, are written at once all the same:
// holding one whose particles survive costs its draws twice.)
//
// What else writes the ring in the tick (an implosion, an exhaust
// particle) writes at once, and counts among the particles that overwrite
// the held bursts' first ones; clearing the ring writes the held bursts
// first. Nothing reads the ring inside a world tick, and world_tick lets
// the bursts go before it returns, so outside a tick the ring is always
// whole, and explode() there writes at once.
#pragma once

#include <cstdint>

#include "random.h"
#include "world_state.h"

// What a held burst keeps.
struct HeldBurst {
    RandomState random;  // the generator before the burst's draws
    int32_t start;       // its first slot in the ring
    int32_t row;         // its type's row of the explosions' directions
    int32_t colour;      // its colour base
    int32_t x, y;        // where its particles start, in ring units
    int32_t end;         // the tick's particles put into the ring up to its last
};

// A tick holds at most one burst a slot (a burst leaves its slot dead), and
// a player's again for each life it loses when its rebirth finds no room;
// past that the held ones are written and holding starts again.
constexpr int HELD_BURSTS_MAX = MAX_OBJECTS + 4 * MAX_PLAYERS;

// From now on explode() holds its bursts back.
void hold_bursts();

// Writes every held burst's surviving particles into the ring and stops
// holding: explode() writes at once again.
void let_go_bursts();
