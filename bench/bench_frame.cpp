// bench_frame.cpp -- the cost of one drawn frame at its worst (a full
// object table of mixed types, the particle ring full, help labels on,
// flip included), of the flip alone, and of generating the sprites at
// start-up.
//
// Runs on the dummy video driver; start-up needs font/ and sounds/ in the
// working directory, so run it from the build directory.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "frontend/input.h"
#include "render/fade.h"
#include "render/frame.h"
#include "shell/compose.h"
#include "render/framebuffer.h"
#include "platform/pad.h"
#include "shell/startup.h"
#include "world/world.h"
#include "bench_env.h"
#include "scenes.h"

namespace {

void BM_DrawFrameWorstCase(benchmark::State& state)
{
    bench_game_up();
    scene_worst_frame();
    for (auto _ : state)
        draw_frame(1);
}
BENCHMARK(BM_DrawFrameWorstCase)->Unit(benchmark::kMicrosecond);

void BM_SkippedFrame(benchmark::State& state)
{
    bench_game_up();
    scene_worst_frame();
    for (auto _ : state)
        draw_frame(0);
}
BENCHMARK(BM_SkippedFrame)->Unit(benchmark::kMicrosecond);

// The page flip alone, part of every drawn frame: what is left of the
// worst frame without it is the game's own drawing.
void BM_Flip(benchmark::State& state)
{
    bench_game_up();
    scene_worst_frame();
    draw_frame(1);
    for (auto _ : state)
        flip_screen();
}
BENCHMARK(BM_Flip)->Unit(benchmark::kMicrosecond);

void BM_CreateSprites(benchmark::State& state)
{
    bench_game_up();
    for (auto _ : state) {
        free_sprites();
        create_bitmap();
    }
}
BENCHMARK(BM_CreateSprites)->Unit(benchmark::kMicrosecond);

}  // namespace
