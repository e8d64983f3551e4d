// world_seams.h -- what only tests set in the world. Only the file defining
// it and tests include it.
#pragma once

// Set: collide_all tests every pair, not only the broad phase's candidates
// (motion.cpp). The two give the same world; tests run both side by side.
extern int collide_full_loop;

// Set: the broad phase turns down pairs far apart on whole units before
// the float test (motion.cpp); on by default only where floats are soft.
// Tests run it on every build.
extern int collide_in_units;

// The integer forms of the particles' double arithmetic (objects.cpp), for
// tests that hold them to it over whole ranges: (int)(d * speed) for an
// explosion's direction component d (|d| <= 1) and a speed 0..4095, and
// (int)(at + k * offset) for an implosion's target.
int particle_speed_in_integers(double d, int speed);
int particle_target_in_integers(int at, double k, int offset);

// Set: explode() writes every burst into the particle ring at once, even
// in a world tick, as it did before a tick held its bursts back
// (bursts.h). The two give the same world; tests run both side by side.
extern int bursts_at_once;
