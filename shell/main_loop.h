// main_loop.h -- the fixed 40 000 microsecond tick and the game states.
#pragma once

constexpr long TICK_US = 40000;

[[noreturn]] void main_loop();  // ends only through "QUIT"
void main_loop_begin();  // settings, menu, clock: before the first tick
void main_loop_tick();   // one pass: input, world, frame and timing

// The frame-and-timing step of a tick, with the drawing passed in so the
// schedule can be tested alone. Returns the draw flag it used.
int frame_and_timing(void (*draw)(int));
extern long tick_start;
extern int tick_skip_poll;  // the next tick starts after its poll
// Ticks whose frame found no time left (run late, undrawn), since start.
extern long ticks_late;
