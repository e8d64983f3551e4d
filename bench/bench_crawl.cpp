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
#include "scenes.h"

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

static void BM_CrawlFrame(benchmark::State& state)
{
    game_up();
    int lines = 0;
    int f = scene_busiest_crawl_frame(&lines);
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
    crawl.f = scene_busiest_crawl_frame(&lines);
    for (auto _ : state)
        crawl_draw_lines(&crawl);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_CrawlLinesOnly)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
