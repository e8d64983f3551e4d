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
// Both count heap allocations made inside the timed ticks (they must be 0).
// Sound is off and the clock is virtual, so a level-start screen between
// levels costs no waiting; the working directory is a scratch directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/tick_clock.h"
#include "world/world.h"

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

void world_base(unsigned seed)
{
    enter_scratch_dir();
    clock_use_fake(0);
    memset(objects, 0, sizeof objects);
    memset(particles, 0, sizeof particles);
    particle_next = 0;
    object_count = 0;
    difficulty = DIFFICULTY_MEDIUM;
    load_physics(difficulty);
    sound_on = 0;
    level_action = level_action_timer = level_restart = 0;
    collision_sound_delay = 0;
    srand(seed);
}

Object prepared[MAX_OBJECTS];

void prepare_full_table()
{
    world_base(1);
    game_mode = MODE_COOPERATIVE;
    game_state = STATE_PLAYING;
    player_count = 5;
    level = 60;
    spawn_delay = -1;  // the waves are running
    spit_enabled = 1;
    spit_chance = 20;
    static const int kinds[] = {TYPE_BALL,  TYPE_BALL,    TYPE_LETTER,   TYPE_BALL,
                                TYPE_BBALL, TYPE_LUNATIC, TYPE_BALL,     TYPE_INSPECTOR,
                                TYPE_BALL,  TYPE_LETTER,  TYPE_LUNATIC,  TYPE_BALL};
    static const char letters[] = "AMTGS";
    for (int s = 0; s < MAX_OBJECTS; s++) {
        Object& o = objects[s];
        int type = s < 5 ? TYPE_PLAYER : kinds[s % 12];
        if (s == 100 || s == 200)
            type = TYPE_BLACK_HOLE;
        if (s == 150)
            type = TYPE_MAGNETIC_HOLE;
        o.type = type;
        o.live = s < 5 ? 5 : 1;
        o.saved_live = o.live;
        o.link = (s % 17 == 0 && s >= 5) ? s % 5 : -1;
        o.radius = type_radius(type);
        o.mass = type_mass(type);
        o.accel = player_accel;
        o.letter = type == TYPE_LETTER ? letters[s % 5] : ' ';
        object_count = s;  // place against the slots already filled
        if (!find_free_place(&o.x, &o.y, (float)o.radius)) {
            fprintf(stderr, "could not place slot %d\n", s);
            std::exit(1);
        }
    }
    object_count = MAX_OBJECTS;
    for (int p = 0; p < 5; p++)
        controls[p] = {p % 2 ? 2 : 1, p % 2 ? 5 : 6};
    memcpy(prepared, objects, sizeof objects);
}

void BM_WorldTickFullTable(benchmark::State& state)
{
    prepare_full_table();
    long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(objects, prepared, sizeof objects);
        object_count = MAX_OBJECTS;
        level_action_timer = 0;
        game_state = STATE_PLAYING;
        state.ResumeTiming();
        counting = true;
        world_tick();
        counting = false;
        benchmark::DoNotOptimize(objects);
    }
    allocs = allocations;
    allocations = 0;
    state.counters["allocations"] = (double)allocs;
}
BENCHMARK(BM_WorldTickFullTable)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_CooperativeLevelTicks(benchmark::State& state)
{
    world_base(2);
    game_mode = MODE_COOPERATIVE;
    game_state = STATE_PLAYING;
    player_count = 5;
    level = 65;
    level_setup();
    uint32_t pad = 99;
    long ticks = 0;
    for (auto _ : state) {
        for (int p = 0; p < 5; p++) {
            pad = pad * 1103515245u + 12345u;
            controls[p] = {1, (int32_t)((pad >> 16) % 9)};
        }
        counting = true;
        world_tick();
        counting = false;
        ticks++;
        if (level != 65 || game_state != STATE_PLAYING) {
            // Keep measuring the same kind of level.
            state.PauseTiming();
            level = 65;
            game_state = STATE_PLAYING;
            level_setup();
            state.ResumeTiming();
        }
    }
    state.counters["ticks_per_second"] =
        benchmark::Counter((double)ticks, benchmark::Counter::kIsRate);
    state.counters["objects"] = object_count;
    state.counters["allocations"] = (double)allocations;
    allocations = 0;
}
BENCHMARK(BM_CooperativeLevelTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
