// bench_crawl.cpp -- one drawn frame of the intro's crawl at its busiest:
// the star field, the particles, every line in view and the page flip.
//
// Run from the build directory (start-up loads font/ and sounds/).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "frontend/intro.h"
#include "frontend/story.h"
#include "render/frame.h"
#include "render/framebuffer.h"
#include "shell/startup.h"
#include "platform/tick_clock.h"
#include "bench_env.h"

static Crawl crawl;

static void game_up()
{
    static int up = 0;
    if (up)
        return;
    up = 1;
    bench_game_up();
    crawl_begin(&crawl, INTRO_LINES, intro_lines, 0);
}

// The frame whose visible lines carry the most characters.
static int busiest_frame(int* lines_in_view)
{
    int best_f = 0, best_chars = -1, best_lines = 0;
    for (int f = CRAWL_FIRST_FRAME; f < 200 * INTRO_LINES + 2000; f++) {
        int chars = 0, lines = 0;
        for (int i = 0; i < INTRO_LINES; i++) {
            int y = 200 * i - f;
            if (y < -1699 || y > 599 || (38400 + 32 * y) / 2500 <= 0)
                continue;
            lines++;
            chars += (int)strlen(intro_lines[i]);
        }
        if (chars > best_chars) {
            best_chars = chars;
            best_f = f;
            best_lines = lines;
        }
    }
    *lines_in_view = best_lines;
    return best_f;
}

static void BM_CrawlFrame(benchmark::State& state)
{
    game_up();
    int lines = 0;
    int f = busiest_frame(&lines);
    for (auto _ : state) {
        crawl.f = f;
        crawl_draw_backdrop();
        update_and_draw_particles();
        crawl_draw_lines(&crawl);
        crawl_show();
    }
    state.counters["lines"] = lines;
    state.counters["frame"] = f;
}
BENCHMARK(BM_CrawlFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same frame without the flip: the text and backdrop alone.
static void BM_CrawlLinesOnly(benchmark::State& state)
{
    game_up();
    int lines = 0;
    crawl.f = busiest_frame(&lines);
    for (auto _ : state)
        crawl_draw_lines(&crawl);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_CrawlLinesOnly)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
