// bench_frame.cpp -- the cost of one drawn frame at its worst (a full
// object table of mixed types, the particle ring full, help labels on,
// flip included), and of generating the sprites at start-up.
//
// Runs on the dummy video driver; start-up needs font/ and sounds/ in the
// working directory, so run it from the build directory.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "frontend/input.h"
#include "render/frame.h"
#include "shell/compose.h"
#include "render/framebuffer.h"
#include "platform/pad.h"
#include "shell/startup.h"
#include "world/world.h"
#include "bench_env.h"

namespace {

void fill_world()
{
    static const int kinds[] = {TYPE_BALL,       TYPE_LETTER,    TYPE_BLACK_HOLE,
                                TYPE_BBALL,      TYPE_APPLEPOLISHER, TYPE_INSPECTOR,
                                TYPE_MAGNETIC_HOLE, TYPE_LUNATIC};
    static const char letters[] = "AMTGS";
    srand(1);
    memset(objects, 0, sizeof objects);
    player_count = 5;
    object_count = 254;
    for (int i = 0; i < object_count; i++) {
        Object& o = objects[i];
        o.type = i < 5 ? TYPE_PLAYER : kinds[i % 8];
        o.live = 1;
        o.link = (i % 3 == 0 && i >= 5) ? i % 5 : -1;
        o.x = 20.0f + (float)(rand() % 560);
        o.y = 20.0f + (float)(rand() % 400);
        o.angle = (float)(rand() % 628) / 100.0f;
        o.radius = type_radius(o.type);
        o.letter = letters[i % 5];
        o.has_toolkit = i == 2;
        o.saved_live = 3;
        o.score = 1000 * i;
    }
    // Every particle alive and standing still inside the arena.
    for (int n = 0; n < MAX_PARTICLES; n++)
        particles[n] = Particle{(1 + rand() % 318) << 8, (1 + rand() % 218) << 8, 0, 0,
                                1 << 30, 96 + n % 16};
    game_state = STATE_PLAYING;
    help_overlay = 1;
}

void BM_DrawFrameWorstCase(benchmark::State& state)
{
    bench_game_up();
    fill_world();
    for (auto _ : state)
        draw_frame(1);
}
BENCHMARK(BM_DrawFrameWorstCase)->Unit(benchmark::kMicrosecond);

void BM_SkippedFrame(benchmark::State& state)
{
    bench_game_up();
    fill_world();
    for (auto _ : state)
        draw_frame(0);
}
BENCHMARK(BM_SkippedFrame)->Unit(benchmark::kMicrosecond);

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
