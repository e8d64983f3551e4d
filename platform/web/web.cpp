// web.cpp -- the browser build's clock hand-over, frame figures and
// storage sync. The figures are read by the page and by the browser test
// through the exported tumbix_web_* functions.
#include "web.h"

#include <emscripten.h>

namespace {

double last_wake = 0;   // when the last sleep ended (ms)
double worst_work = 0;  // longest stretch between two sleeps (ms)
double total_work = 0;
long works = 0;
double worst_flip = 0;
long flips = 0;
long sleeps = 0;
long flips_at_last_sleep = -1;
int polls_in_a_row = 0;

// The front end's waits for a button (the pause, a wait for a release)
// poll every 5 ms and draw nothing meanwhile: some 200 wake-ups a second
// of a tab that only waits, a hidden one too. From the second such poll
// on, the tab sleeps until a key, a touch or a click arrives, or a tick
// has passed (gamepads send no events: a tick is their latency).
constexpr long BUTTON_POLL_US = 5000;
constexpr int TICK_MS = 40;

EM_JS(void, web_wait_for_input, (int ms), {
    Asyncify.handleSleep(function (wakeUp) {
        var names = ['keydown', 'keyup', 'mousedown', 'mouseup', 'touchstart', 'touchend', 'touchcancel', 'blur'];
        var done = false;
        var timer = 0;
        var finish = function () {
            if (done) return;
            done = true;
            clearTimeout(timer);
            names.forEach(function (n) { window.removeEventListener(n, finish, true); });
            // After the event's own handlers (SDL's, the page's) have run.
            setTimeout(wakeUp, 0);
        };
        timer = setTimeout(finish, ms);
        names.forEach(function (n) { window.addEventListener(n, finish, true); });
    });
});

}  // namespace

void web_sleep_us(long us)
{
    double now = emscripten_get_now();
    if (last_wake > 0) {
        double work = now - last_wake;
        if (work > worst_work)
            worst_work = work;
        total_work += work;
        works++;
    }
    sleeps++;
    polls_in_a_row = us <= BUTTON_POLL_US && flips == flips_at_last_sleep ? polls_in_a_row + 1 : 0;
    flips_at_last_sleep = flips;
    if (polls_in_a_row >= 2)
        web_wait_for_input(TICK_MS);
    else
        emscripten_sleep((unsigned)((us + 500) / 1000));
    last_wake = emscripten_get_now();
}

void web_frame_note_flip(double ms)
{
    if (ms > worst_flip)
        worst_flip = ms;
    flips++;
}

void web_storage_changed()
{
    EM_ASM({ if (Module.tumbixSyncStorage) Module.tumbixSyncStorage(); });
}

extern "C" {
// Frame figures since the last reset: the worst and the mean time the game
// worked between two sleeps (a tick: input, world, frame, flip), and the
// worst flip, in milliseconds; the number of ticks and flips.
EMSCRIPTEN_KEEPALIVE double tumbix_web_worst_tick_ms() { return worst_work; }
EMSCRIPTEN_KEEPALIVE double tumbix_web_mean_tick_ms() { return works ? total_work / works : 0; }
EMSCRIPTEN_KEEPALIVE long tumbix_web_ticks() { return works; }
EMSCRIPTEN_KEEPALIVE double tumbix_web_worst_flip_ms() { return worst_flip; }
EMSCRIPTEN_KEEPALIVE long tumbix_web_flips() { return flips; }
// Every sleep since the start: how often the tab woke.
EMSCRIPTEN_KEEPALIVE long tumbix_web_sleeps() { return sleeps; }
EMSCRIPTEN_KEEPALIVE void tumbix_web_reset_figures()
{
    worst_work = total_work = worst_flip = 0;
    works = flips = 0;
    last_wake = 0;
}
}

// A browser tab loads no shared libraries: the desktop's probes for the X
// server and for sdl12-compat's entry points find nothing and do without.
// (emscripten's own dlopen would end the program instead.)
extern "C" {
void* dlopen(const char*, int) { return nullptr; }
void* dlsym(void*, const char*) { return nullptr; }
int dlclose(void*) { return 0; }
}
