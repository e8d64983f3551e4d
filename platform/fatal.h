// fatal.h -- the one way out of a failure the game cannot run past.
#pragma once

// Prints message as a line on standard error ("tumbix: " before it) and on
// standard output (once, when both are the same file), flushes it, closes the
// audio device (so the mixing thread is gone before anything is torn
// down), quits SDL and exits with status 255.
[[noreturn]] void fatal_error(const char* message);

// Called with the message just before the exit (null: none), for a caller
// whose standard output goes nowhere a user would look; it replaces the
// line on standard error.
void fatal_set_hook(void (*hook)(const char* message));

// Called once before a fatal error ends the game, after its line: what
// must be put in place on every ending (a demo being recorded). Null: none.
void fatal_set_last_words(void (*hook)());
