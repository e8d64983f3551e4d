// world.h -- the game world: object table, particle ring, physics table,
// the creature types, the shared world variables and every world operation.
//
// Nothing in world/ includes an SDL header or anything outside world/: the
// simulation runs headless and links alone. It reaches the rest of the
// game only through the hooks of hooks.h, which the shell registers.
#pragma once

#include <cstdint>

#include "ramps.h"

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
// Type codes.
enum {
    TYPE_PLAYER = 1,
    TYPE_BALL = 2,
    TYPE_LETTER = 3,
    TYPE_CREATOR = 4,
    TYPE_BLACK_HOLE = 5,
    TYPE_BBALL = 6,
    TYPE_APPLEPOLISHER = 7,
    TYPE_INSPECTOR = 8,
    TYPE_MAGNETIC_HOLE = 9,
    TYPE_LUNATIC = 10,
    TYPE_COUNT = 11,  // codes run from 0 (an empty slot) to TYPE_COUNT - 1
};

inline bool valid_type(int type)
{
    return type >= TYPE_PLAYER && type < TYPE_COUNT;
}

// Game states (game_state).
enum {
    STATE_MENU = 1,
    STATE_KEYS = 2,
    STATE_PLAYING = 3,
};

// Game modes (game_mode).
enum {
    MODE_DEATH_MATCH = 0,
    MODE_COOPERATIVE = 1,
};

// One slot of the object table. Field order is part of the design: the
// replay digests hash these records as they lie in memory.
struct Object {
    int32_t type;
    int32_t has_toolkit;
    int32_t create_type;
    int32_t live;
    int32_t timer;
    int32_t score;
    int32_t link;
    float x, y;
    float vx, vy;
    float angle;
    int32_t saved_live;
    float mass;
    int32_t radius;
    float accel;
    char letter;
};

constexpr int MAX_OBJECTS = 255;
extern Object objects[MAX_OBJECTS];
extern int object_count;  // every world loop runs over 0 .. object_count-1

constexpr int MAX_PLAYERS = 5;
extern const uint8_t player_colours[MAX_PLAYERS];

// ---------------------------------------------------------------------------
// Physics table: rewritten from the difficulty column at every level set-up.
enum {
    DIFFICULTY_NIGHTMARE = 0,
    DIFFICULTY_HARD = 1,
    DIFFICULTY_MEDIUM = 2,
    DIFFICULTY_EASY = 3,
    DIFFICULTY_VERY_EASY = 4,
};

extern float player_mass;
extern float lunatic_mass;
extern float inspector_mass;
extern float applepolisher_mass;
extern float heavy_mass;
extern float letter_mass;
extern float ball_mass;
extern float bounce;
extern float friction;
extern float bball_accel;
extern float ball_accel;
extern float player_accel;

void load_physics(int difficulty_column);

// ---------------------------------------------------------------------------
// One row per type code: what the world needs to know of a creature. The
// matching sprite and label are one row of the renderer's own table.
struct CreatureType {
    int32_t radius;          // arena units
    const float* mass;       // its entry of the physics table; null: weightless
    int32_t hatch_colour;    // first palette index of its implosion
    int32_t explosion_colour;  // first palette index of its explosion
    int32_t homes;           // steers towards the nearest player
    int* count;              // the live count it adds to; null: none
};
extern const CreatureType creature_types[TYPE_COUNT];

constexpr int PLAYER_RADIUS = 14;

// ---------------------------------------------------------------------------
// Particle ring: positions in screen pixels * 256.
struct Particle {
    int32_t x, y;
    int32_t vx, vy;
    int32_t life;    // ticks left; 0 = free
    int32_t colour;  // palette index
};

constexpr int MAX_PARTICLES = 4000;
extern Particle particles[MAX_PARTICLES];
extern int particle_next;

// ---------------------------------------------------------------------------
// Shared world variables (world/state.cpp).
extern int game_state;     // STATE_MENU, STATE_KEYS or STATE_PLAYING
extern int resync_timer;   // set after a long blocking screen
extern int game_mode;      // MODE_DEATH_MATCH or MODE_COOPERATIVE
extern int difficulty;     // 0 NIGHTMARE .. 4 VERY EASY
extern int player_count;   // 1..5
extern int level;          // 0-based
extern int start_level;
extern int max_level;
extern int sound_on;
extern int sound_available;
extern int sound_wanted;
extern int spit_enabled;
extern int spit_chance;
extern int spawn_delay;

extern int players_alive;
extern int ball_count;  // balls and letters together
extern int black_hole_count;
extern int bball_count;
extern int applepolisher_count;
extern int inspector_count;
extern int magnetic_hole_count;
extern int lunatic_count;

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
extern int collision_sound_delay;
void apply_forces();
void collide_all();
// Set: collide_all tests every pair, not only the broad phase's candidates.
// The two give the same world; tests run both side by side.
extern int collide_full_loop;
void move_objects();  // interleaves hatch_creator with movement, in slot order
void check_edges();

// ---------------------------------------------------------------------------
// Player control (world/control.cpp).
struct Control {
    int32_t mode;     // 1 eight-way, 2 rotation, 0 before the first poll
    int32_t buttons;  // mode 1: direction code 0..8; mode 2: bit mask
};
extern Control controls[MAX_PLAYERS];
void apply_controls();
void thrust(int i, double power);
// The turn of one exhaust particle away from straight back: up to 22
// degrees either way, from one rand(). Shared with the intro's jets.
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
extern int level_action;
extern int level_action_timer;
extern int level_restart;
extern int balls_cleared;
void level_setup();
void level_logic();

// ---------------------------------------------------------------------------
// One world step between the input poll and the frame (world/tick.cpp).
void world_tick();
