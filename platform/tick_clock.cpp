// tick_clock.cpp -- real time from gettimeofday, or virtual time for tests.
#include "tick_clock.h"
#include "platform_seams.h"

#include <sys/time.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include "web/web.h"
#endif

// Answers time and sleep requests either from gettimeofday and a real sleep or from a counter that
// only sleeping and explicit advances move. One flag picks the source in each call, and nothing
// here switches it back to real time. Virtual sleep returns before the sleep hook is looked at, so
// the hook runs in real time only.
static int fake = 0;
static int64_t fake_now = 0;
static int64_t fake_slept = 0;
static void (*sleep_hook)() = nullptr;

static int64_t real_now_us()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

long clock_micros()
{
    if (fake)
        return (long)(fake_now % 1000000);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (long)tv.tv_usec;
}

long clock_micros_against(long* schedule)
{
    long now = clock_micros();
    // With the schedule at 990000 and the clock wrapped to 5000, the schedule becomes -10000 and
    // the difference stays the true 15000.
    if (*schedule > now)
        *schedule -= 1000000;
    return now;
}

static void real_sleep_us(long us)
{
#ifdef __EMSCRIPTEN__
    web_sleep_us(us);  // a browser tab must get control back to draw and hear keys
#else
    usleep((useconds_t)us);
#endif
}

void clock_sleep_us(long us)
{
    if (us <= 0)
        return;
    if (fake) {
        fake_now += us;
        fake_slept += us;
        return;
    }
    if (!sleep_hook) {
        real_sleep_us(us);
        return;
    }
    // A sleep of 120000 runs as 50000, 50000 and 20000, with the hook after each part.
    while (us > 0) {
        long part = us > 50000 ? 50000 : us;
        real_sleep_us(part);
        us -= part;
        sleep_hook();
    }
}

void clock_set_sleep_hook(void (*hook)()) { sleep_hook = hook; }

uint32_t clock_ticks_ms()
{
    // Set once, on the first call, so real ticks count from there.
    static const int64_t origin = real_now_us();
    if (fake)
        return (uint32_t)(fake_now / 1000);
    return (uint32_t)((real_now_us() - origin) / 1000);
}

void clock_use_fake(int64_t start_us)
{
    fake = 1;
    fake_now = start_us;
    fake_slept = 0;
}

void clock_fake_advance(int64_t us) { fake_now += us; }
int64_t clock_fake_now() { return fake_now; }
int64_t clock_fake_slept() { return fake_slept; }
