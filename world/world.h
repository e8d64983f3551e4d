// world.h -- the game world: arena geometry, the creature types and every
// world operation. The state they work on is `world` (world_state.h).
//
// Nothing in world/ includes an SDL header or anything outside world/: the
// simulation runs headless and links alone. It reaches the rest of the
// game only through the hooks of hooks.h, which the shell registers.
#pragma once

#include <cstdint>

#include "ramps.h"
#include "world_state.h"

// ---------------------------------------------------------------------------
// Arena geometry. One screen pixel is arena_scale arena units.
constexpr int arena_width = 640;
constexpr int arena_height = 440;
constexpr int arena_scale = 2;
constexpr int screen_width = 320;   // pixels across the arena
constexpr int screen_height = 220;  // pixel rows of the arena (the status strip is below)

constexpr double PI = 3.14159265358979323846;

// The last level, the applepolisher's ("SECTOR 100"); levels count from 0.
constexpr int FINAL_LEVEL = 99;

// A creator hatches after this many ticks; a newborn player then cannot
// be chased, pulled or thrown for the grace period.
constexpr int CREATOR_TICKS = 50;
constexpr int GRACE_TICKS = 200;

// ---------------------------------------------------------------------------
inline bool valid_type(int type)
{
    return type >= TYPE_PLAYER && type < TYPE_COUNT;
}

extern const uint8_t player_colours[MAX_PLAYERS];

// ---------------------------------------------------------------------------
// Physics table: world.player_mass .. world.player_accel, rewritten from
// the difficulty column at every level set-up.
void load_physics(int difficulty_column);

// ---------------------------------------------------------------------------
// One row per type code: what the world needs to know of a creature. The
// matching look (sprite and label) is one row of the renderer's type_looks.
struct CreatureType {
    int32_t radius;            // arena units
    float WorldState::*mass;   // its entry of the physics table; null: weightless
    int32_t hatch_colour;      // first palette index of its implosion
    int32_t explosion_colour;  // first palette index of its explosion
    int32_t homes;             // steers towards the nearest player
    int32_t counts_as;         // the world.live_count it adds to; 0: none

    // Thrown over the edge (destroy_object), in this order: the sound
    // (-1: none); a roll for a bonus letter it turns into where it stands;
    // unless it turned, it bursts and leaves the table; then what is code.
    // A row with none of them is only put back inside the arena.
    int32_t destroy_sound;
    int32_t may_become_bonus;
    int32_t bursts;
    void (*thrown_out)(int i);
};
extern const CreatureType creature_types[];  // TYPE_COUNT rows, checked where it is defined

constexpr int PLAYER_RADIUS = 14;

// ---------------------------------------------------------------------------
// Recount the per-type counts; a creator counts as what it will hatch into.
void recount_types();

// ---------------------------------------------------------------------------
// Object table operations (world/objects.cpp).
int32_t type_radius(int type);
float type_mass(int type);
void set_length(float* dx, float* dy, float length);
// (int)sqrt((double)squared), the whole part of a distance, without the
// soft-float double square root where the answer is a plain integer's.
int whole_sqrt(float squared);
int find_free_place(float* x, float* y, float radius);
void create_object(int type);
void respawn_player(int i);
void hatch_creator(int i);  // one tick of the creator in slot i
void destroy_object(int i);
int choose_bonus();
void explode(int x, int y, int type, char letter, int index);
void creation_effect(int r, int x, int y, int colour_base);
void add_particle(int x, int y, int vx, int vy, int colour, int life);
void clear_particles();

// ---------------------------------------------------------------------------
// Motion and collisions (world/motion.cpp).
void apply_forces();
void collide_all();
void move_objects();  // interleaves hatch_creator with movement, in slot order
void check_edges();

// ---------------------------------------------------------------------------
// Player control (world/control.cpp).
void apply_controls();
void thrust(int i, double power);
// The turn of one exhaust particle away from straight back: up to 22
// degrees either way, from one world_rand(). Shared with the intro's jets.
float exhaust_spread();

// ---------------------------------------------------------------------------
// Creature behaviours and bonuses (world/behaviour.cpp), called from motion.
// Balls, letters, big balls and lunatics steer towards the nearest player.
void home_on_player(int i);
// A player out of its grace period is drawn towards every magnetic hole.
void magnetic_pull(int i);
// Player i touches j (never a hole): thefts, touch points, letters, links.
void player_contact(int i, int j);

// ---------------------------------------------------------------------------
// Levels, waves and scoring (world/level.cpp).
void level_setup();
void level_logic();

// ---------------------------------------------------------------------------
// One world step between the input poll and the frame (world/tick.cpp).
void world_tick();
