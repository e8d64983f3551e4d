// tick_clock.h -- the one place where the game reads the time and sleeps.
//
// The real clock is gettimeofday/usleep. A fake clock runs in virtual
// time: sleeping advances it at once, so tests and the simulator run the
// tick schedule and the crawls without waiting (platform_seams.h).
#pragma once

#include <cstdint>

long clock_micros();             // microseconds within the current second
void clock_sleep_us(long us);    // ignored when us <= 0
uint32_t clock_ticks_ms();       // milliseconds since an arbitrary start

// The time within the second, against a schedule kept in the same units:
// a schedule that lies ahead of the clock means the second has wrapped,
// so it is moved back by one second first.
long clock_micros_against(long* schedule);


// Called at least every 50 ms while the real clock sleeps (null: none), so
// a network link stays alive through a fade or a pause of the screen.
void clock_set_sleep_hook(void (*hook)());
