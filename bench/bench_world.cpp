// bench_world.cpp -- the cost of one world step.
//
// BM_WorldTickFullTable: world_tick (controls, recount, level logic,
// forces, collisions, movement with hatching, edges) with all 255 slots
// live: five steering players and a mix of balls, letters, big balls,
// lunatics, inspectors and a few holes, in a cooperative level 60. The
// prepared table is copied back outside the timed region before every
// tick, so each measured tick sees the same full, live table.
//
// BM_CooperativeLevelTicks: headless ticks of an ordinary cooperative game
// (level 65, five players, about 25 objects plus the waves), run on
// without restoring anything; reports ticks per second.
//
// BM_UndrawnCooperativeTicks: that game with every frame skipped, as a
// headless run plays it: the world tick and the particles' undrawn step.
//
// BM_RollbackFrame: one frame of a network game on rollback, in the same
// level 65: the other machine's true buttons for the tick 4 back differ
// from the guess, so the frame restores that tick's state, runs it and
// the 3 after it again and then its own new tick (5 ticks and a restore).
// A tick that starts a level waits until it is certain, so the average
// is below 4 re-runs a frame (reruns_per_frame).
//
// All count heap allocations made inside the timed ticks (they must be 0).
// Sound is off and the clock is virtual, so a level-start screen between
// levels costs no waiting; the working directory is a scratch directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/tick_clock.h"
#include "shell/compose.h"
#include "world/hooks.h"
#include "world/rollback.h"
#include "world/world.h"
#include "scenes.h"
#include "platform/platform_seams.h"

// Allocation counter: only counts while `counting` is set.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static bool counting = false;
static long allocations = 0;

void* operator new(std::size_t n)
{
    if (counting)
        allocations++;
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void enter_scratch_dir()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char templ[] = "/tmp/tumbix-bench-XXXXXX";
    if (mkdtemp(templ) && chdir(templ) != 0)
        perror("chdir");
}

Object prepared[MAX_OBJECTS];

void BM_WorldTickFullTable(benchmark::State& state)
{
    enter_scratch_dir();
    clock_use_fake(0);
    scene_full_table(prepared);
    long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene_restore_table(prepared);
        state.ResumeTiming();
        counting = true;
        world_tick();
        counting = false;
        benchmark::DoNotOptimize(world.objects);
    }
    allocs = allocations;
    allocations = 0;
    state.counters["allocations"] = (double)allocs;
}
BENCHMARK(BM_WorldTickFullTable)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Ticks of a cooperative level at 65, with the particles' undrawn step
// after each (as a headless run plays it, every frame skipped) or without.
void cooperative_ticks(benchmark::State& state, int undrawn)
{
    enter_scratch_dir();
    clock_use_fake(0);
    scene_cooperative_level();
    uint32_t pad = 99;
    long ticks = 0;
    for (auto _ : state) {
        scene_cooperative_step(&pad);
        counting = true;
        world_tick();
        if (undrawn)
            draw_frame(0);
        counting = false;
        ticks++;
        if (world.level != 65 || world.game_state != STATE_PLAYING) {
            // Keep measuring the same kind of level.
            state.PauseTiming();
            world.level = 65;
            world.game_state = STATE_PLAYING;
            level_setup();
            state.ResumeTiming();
        }
    }
    int live = 0;
    for (const Particle& p : world.particles)
        live += p.life > 0;
    state.counters["ticks_per_second"] =
        benchmark::Counter((double)ticks, benchmark::Counter::kIsRate);
    if (undrawn)
        state.counters["live_particles"] = live;
    else
        state.counters["objects"] = world.object_count;
    state.counters["allocations"] = (double)allocations;
    allocations = 0;
}

void BM_CooperativeLevelTicks(benchmark::State& state) { cooperative_ticks(state, 0); }
BENCHMARK(BM_CooperativeLevelTicks)->Unit(benchmark::kMicrosecond);

// The same game with every frame skipped: the world tick and the
// particles' undrawn step (the ring holds the game's own explosions and
// implosions, a few hundred live of its 4000).
void BM_UndrawnCooperativeTicks(benchmark::State& state) { cooperative_ticks(state, 1); }
BENCHMARK(BM_UndrawnCooperativeTicks)->Unit(benchmark::kMicrosecond);

// Five players, each machine's input its direction code.
void rollback_bench_step(const RollbackInput* in, int machines)
{
    for (int p = 0; p < 5; p++)
        world.controls[p] = {1, (int32_t)(in[p % machines].pad % 9)};
    world_tick();
}

Rollback bench_rb;  // static: the ring of saved states

void BM_RollbackFrame(benchmark::State& state)
{
    enter_scratch_dir();
    clock_use_fake(0);
    scene_cooperative_level();
    world_drop_events();
    rollback_begin(&bench_rb, 2, 0, ROLLBACK_WINDOW, 0, rollback_bench_step);
    uint32_t pad = 99;
    auto next_pad = [&pad]() {
        pad = pad * 1103515245u + 12345u;
        return (pad >> 16) % 9;
    };
    long reruns = 0;
    int waiting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t t = bench_rb.next;
        rollback_input(&bench_rb, 0, t, RollbackInput{next_pad(), 0});
        // The other machine's word for the tick 4 back (and any before it),
        // never the guess: the frame runs 4 ticks again.
        // A tick that starts a level waits for all its buttons: they come.
        while (bench_rb.known_until[1] + (waiting ? 0 : 4) <= t) {
            RollbackInput guess = bench_rb.ring[bench_rb.known_until[1] % ROLLBACK_RING].used[1];
            rollback_input(&bench_rb, 1, bench_rb.known_until[1], RollbackInput{guess.pad + 1, 0});
        }
        const long before = bench_rb.stats.reruns;
        if (world.game_state != STATE_PLAYING || world.level != 65) {
            world.level = 65;
            world.game_state = STATE_PLAYING;
            level_setup();
            world_drop_events();
            rollback_begin(&bench_rb, 2, 0, ROLLBACK_WINDOW, bench_rb.next, rollback_bench_step);
        }
        state.ResumeTiming();
        counting = true;
        waiting = rollback_frame(&bench_rb) == ROLLBACK_WAITING;
        counting = false;
        reruns += bench_rb.stats.reruns - before;
        benchmark::DoNotOptimize(world.objects);
    }
    state.counters["reruns_per_frame"] = (double)reruns / (double)state.iterations();
    state.counters["objects"] = world.object_count;
    state.counters["allocations"] = (double)allocations;
    allocations = 0;
}
BENCHMARK(BM_RollbackFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
