// scenes.h -- the worlds the benchmarks and the handheld cost count measure:
// the full live table for a world tick, the busiest drawn frame, the
// intro's busiest crawl frame and an ordinary cooperative level.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/intro.h"
#include "frontend/story.h"
#include "render/frame.h"
#include "world/world.h"
#include "sound/sound.h"

// A world with no level running: empty tables, MEDIUM physics, sound off.
inline void scene_world_base(unsigned seed)
{
    memset(world.objects, 0, sizeof world.objects);
    memset(world.particles, 0, sizeof world.particles);
    world.particle_next = 0;
    world.object_count = 0;
    world.difficulty = DIFFICULTY_MEDIUM;
    load_physics(world.difficulty);
    sound_on = 0;
    world.level_action = world.level_action_timer = world.level_restart = 0;
    world.collision_sound_delay = 0;
    world_srand(seed);
}

// A five-player cooperative game at `level`, its waves running, on an
// empty table.
inline void scene_waves_running(int level)
{
    scene_world_base(1);
    world.game_mode = MODE_COOPERATIVE;
    world.game_state = STATE_PLAYING;
    world.player_count = MAX_PLAYERS;
    world.level = level;
    world.spawn_delay = -1;
}

// All 255 slots live: five steering players and a mix of balls, letters,
// big balls, lunatics, inspectors and a few holes, in a cooperative level
// 60, nobody touching. Copies the table into prepared (MAX_OBJECTS slots)
// so a measurement can start every tick from the same table. The mix is
// chosen, in the shares a crowded level holds them, so it names its types;
// the worst frame's scenes below take every type that can be seen.
inline void scene_full_table(Object* prepared)
{
    scene_waves_running(60);
    world.spit_enabled = 1;
    world.spit_chance = 20;
    static const int kinds[] = {TYPE_BALL,  TYPE_BALL,    TYPE_LETTER,   TYPE_BALL,
                                TYPE_BBALL, TYPE_LUNATIC, TYPE_BALL,     TYPE_INSPECTOR,
                                TYPE_BALL,  TYPE_LETTER,  TYPE_LUNATIC,  TYPE_BALL};
    for (int s = 0; s < MAX_OBJECTS; s++) {
        Object& o = world.objects[s];
        int type = s < MAX_PLAYERS ? TYPE_PLAYER : kinds[s % 12];
        if (s == 100 || s == 200)
            type = TYPE_BLACK_HOLE;
        if (s == 150)
            type = TYPE_MAGNETIC_HOLE;
        o.type = type;
        o.live = s < MAX_PLAYERS ? 5 : 1;
        o.saved_live = o.live;
        o.link = (s % 17 == 0 && s >= MAX_PLAYERS) ? s % MAX_PLAYERS : -1;
        o.radius = type_radius(type);
        o.mass = type_mass(type);
        o.accel = world.player_accel;
        o.letter = type == TYPE_LETTER ? bonus_looks[s % BONUS_LOOKS].letter : ' ';
        world.object_count = s;  // place against the slots already filled
        if (!find_free_place(&o.x, &o.y, (float)o.radius)) {
            fprintf(stderr, "could not place slot %d\n", s);
            std::exit(1);
        }
    }
    world.object_count = MAX_OBJECTS;
    for (int p = 0; p < MAX_PLAYERS; p++)
        world.controls[p] = {p % 2 ? 2 : 1, p % 2 ? 5 : 6};
    memcpy(prepared, world.objects, sizeof world.objects);
}

// A late level's table full of big balls: level 90 (which lets the waves
// bring up to 4 (90 - 10) = 320 of them), the five players and a big ball
// in each of the other 250 slots, on a hexagonal grid 33 units apart,
// where no two touch (the grid would hold 278). Copies the table into
// prepared (MAX_OBJECTS slots).
inline void scene_big_ball_table(Object* prepared)
{
    scene_waves_running(90);
    int s = 0;
    for (int row = 0; row < 15 && s < MAX_OBJECTS; row++)
        for (int col = 0; col < 19 - row % 2 && s < MAX_OBJECTS; col++, s++) {
            Object& o = world.objects[s];
            const int type = s < MAX_PLAYERS ? TYPE_PLAYER : TYPE_BBALL;
            o.type = type;
            o.live = s < MAX_PLAYERS ? 5 : 1;
            o.saved_live = o.live;
            o.link = -1;
            o.radius = type_radius(type);
            o.mass = type_mass(type);
            o.accel = world.player_accel;
            o.letter = ' ';
            o.x = 17.0f + 33.0f * (float)col + (row % 2 ? 16.5f : 0.0f);
            o.y = 17.0f + 29.0f * (float)row;
        }
    world.object_count = MAX_OBJECTS;
    for (int p = 0; p < MAX_PLAYERS; p++)
        world.controls[p] = {1, 0};
    memcpy(prepared, world.objects, sizeof world.objects);
}

// Back to the prepared table before a measured tick.
inline void scene_restore_table(const Object* prepared)
{
    memcpy(world.objects, prepared, sizeof world.objects);
    world.object_count = MAX_OBJECTS;
    world.level_action_timer = 0;
    world.game_state = STATE_PLAYING;
}

// The creature types a frame can show, in type order: every type but the
// players (which take the first slots) and the looks that are never drawn.
// Returns how many it wrote into kinds (TYPE_COUNT entries at most).
inline int scene_drawn_creature_types(int* kinds)
{
    int n = 0;
    for (int t = 0; t < TYPE_COUNT; t++)
        if (t != TYPE_PLAYER && type_looks[t].kind != LOOK_UNSEEN)
            kinds[n++] = t;
    return n;
}

// The worst drawn frame: 254 objects of every type, every particle alive
// and standing still inside the arena, help labels on.
inline void scene_worst_frame()
{
    int kinds[TYPE_COUNT];
    const int kind_count = scene_drawn_creature_types(kinds);
    world_srand(1);
    memset(world.objects, 0, sizeof world.objects);
    world.player_count = MAX_PLAYERS;
    world.object_count = 254;
    for (int i = 0; i < world.object_count; i++) {
        Object& o = world.objects[i];
        o.type = i < MAX_PLAYERS ? TYPE_PLAYER : kinds[i % kind_count];
        o.live = 1;
        o.link = (i % 3 == 0 && i >= MAX_PLAYERS) ? i % MAX_PLAYERS : -1;
        o.x = 20.0f + (float)(world_rand() % 560);
        o.y = 20.0f + (float)(world_rand() % 400);
        o.angle = (float)(world_rand() % 628) / 100.0f;
        o.radius = type_radius(o.type);
        o.letter = bonus_looks[i % BONUS_LOOKS].letter;
        o.has_toolkit = i == 2;
        o.saved_live = 3;
        o.score = 1000 * i;
    }
    for (int n = 0; n < MAX_PARTICLES; n++)
        world.particles[n] = Particle{(1 + world_rand() % 318) << 8, (1 + world_rand() % 218) << 8, 0, 0,
                                1 << 30, 96 + n % 16};
    world.game_state = STATE_PLAYING;
    help_overlay = 1;
}

// The intro's crawl frame whose visible lines carry the most characters.
inline int scene_busiest_crawl_frame(int* lines_in_view)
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

// An ordinary cooperative game: level 65, five players, about 25 objects
// plus the waves.
inline void scene_cooperative_level()
{
    scene_world_base(2);
    world.game_mode = MODE_COOPERATIVE;
    world.game_state = STATE_PLAYING;
    world.player_count = MAX_PLAYERS;
    world.level = 65;
    level_setup();
}

// The next buttons of the five players in that game: a fixed pseudo-random
// walk; a finished or lost level is set up again, so every tick measures
// the same kind of level.
inline void scene_cooperative_step(uint32_t* pad)
{
    for (int p = 0; p < MAX_PLAYERS; p++) {
        *pad = *pad * 1103515245u + 12345u;
        world.controls[p] = {1, (int32_t)((*pad >> 16) % 9)};
    }
}

// Every particle of the ring alive and standing still inside the arena
// (the worst frame's ring), drawn from world_rand() after the table is laid.
inline void scene_full_ring()
{
    for (int n = 0; n < MAX_PARTICLES; n++)
        world.particles[n] = Particle{(1 + world_rand() % 318) << 8, (1 + world_rand() % 218) << 8, 0, 0,
                                1 << 30, 96 + n % 16};
}

// The final level of a five-player game: the applepolisher in the middle,
// the players round it and its balls.
inline void scene_final_level()
{
    scene_world_base(3);
    world.game_mode = MODE_COOPERATIVE;
    world.game_state = STATE_PLAYING;
    world.player_count = MAX_PLAYERS;
    world.level = FINAL_LEVEL;
    level_setup();
}

// The worst drawn frame's objects as play could hold them: the same 254
// objects, but one applepolisher (the final level's; the others become
// big balls), placed apart as the game places them, the biggest first,
// and every one but the players linked to a player (a spit line and label
// each); the ring full, help labels on. Returns 0 when they do not fit.
inline int scene_worst_frame_apart()
{
    scene_worst_frame();
    world_srand(1);
    int polishers = 0;
    for (int i = 0; i < world.object_count; i++) {
        Object& o = world.objects[i];
        if (o.type == TYPE_APPLEPOLISHER && polishers++ > 0) {
            o.type = TYPE_BBALL;
            o.radius = type_radius(o.type);
        }
        o.link = i < MAX_PLAYERS ? -1 : i % MAX_PLAYERS;
        o.mass = type_mass(o.type);  // a world tick runs on this table
        o.accel = world.player_accel;
        o.x = o.y = -1000;  // out of every candidate's reach until placed
    }
    for (int r = 32; r > 0; r--)
        for (int i = 0; i < world.object_count; i++)
            if (world.objects[i].radius == r && !find_free_place(&world.objects[i].x, &world.objects[i].y, (float)r))
                return 0;
    return 1;
}
