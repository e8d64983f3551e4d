// world_state.h -- everything that decides what the world does next, in
// one plain structure: the object table, the particle ring, the players'
// control records, the live counts, the level bookkeeping, the physics
// table and the random generator's state.
//
// One value, `world`, holds it. Resetting is world_reset(), comparing is
// world_state_digest(), saving and restoring are plain copies
// (`WorldState saved = world; ... world = saved;`): the structure is
// trivially copyable and holds no pointer, into itself or anywhere else.
// What is not the world's (the sound wanted, the volume, the levels
// reached, the tick schedule) belongs to the front end and the sound layer.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "random.h"

// Type codes. A new creature type is one code here and one row in each
// layer's table: creature_types (objects.cpp) and type_looks (render/).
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

// Game states (world.game_state).
enum {
    STATE_MENU = 1,
    STATE_KEYS = 2,
    STATE_PLAYING = 3,
};

// Game modes (world.game_mode).
enum {
    MODE_DEATH_MATCH = 0,
    MODE_COOPERATIVE = 1,
};

// Difficulty columns of the physics table (world.difficulty).
enum {
    DIFFICULTY_NIGHTMARE = 0,
    DIFFICULTY_HARD = 1,
    DIFFICULTY_MEDIUM = 2,
    DIFFICULTY_EASY = 3,
    DIFFICULTY_VERY_EASY = 4,
};

// One slot of the object table. The digests hash its fields in this order.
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
constexpr int MAX_PLAYERS = 5;

// One particle of the ring: positions in screen pixels * 256.
struct Particle {
    int32_t x, y;
    int32_t vx, vy;
    int32_t life;    // ticks left; 0 = free
    int32_t colour;  // palette index
};

constexpr int MAX_PARTICLES = 4000;

// A player's input for one tick.
struct Control {
    int32_t mode;     // 1 eight-way, 2 rotation, 0 before the first poll
    int32_t buttons;  // mode 1: direction code 0..8; mode 2: bit mask
};

// The initializers are the start-up state world_reset() restores.
struct WorldState {
    // The one world is built from the initializers when the program starts
    // (world_state.cpp), so it lies in zeroed memory rather than in the
    // executable as 113 KB of initialised data.
    struct AtStartUp {};
    WorldState() = default;
    explicit WorldState(AtStartUp);

    // What is being played, and by how many.
    int game_state = STATE_MENU;  // STATE_MENU, STATE_KEYS or STATE_PLAYING
    int game_mode = MODE_COOPERATIVE;
    int difficulty = DIFFICULTY_MEDIUM;
    int player_count = 1;  // 1..5

    // Level bookkeeping (level.cpp).
    int level = 0;  // 0-based
    int level_action = 0;
    int level_action_timer = 0;
    int level_restart = 0;
    int balls_cleared = 0;
    int spit_enabled = 0;
    int spit_chance = 0;
    int spawn_delay = 0;
    int collision_sound_delay = 0;  // ticks until a collision may sound again

    // Live objects by type code, rebuilt by recount_types() every tick; a
    // type counts where its row says (letters with the balls, a creator
    // as what it hatches into).
    int live_count[TYPE_COUNT] = {};

    // The physics table: the MEDIUM column until the first level set-up
    // loads the real one (load_physics).
    float player_mass = 4;
    float lunatic_mass = 3.14f;
    float inspector_mass = 2;
    float applepolisher_mass = 34;
    float heavy_mass = 8;
    float letter_mass = 3;
    float ball_mass = 3;
    float bounce = 20;
    float friction = 0.8f;
    float bball_accel = 1.2f;
    float ball_accel = 1.2f;
    float player_accel = 1.2f;

    Control controls[MAX_PLAYERS] = {};

    int object_count = 8;  // every world loop runs over 0 .. object_count-1
    Object objects[MAX_OBJECTS] = {};

    int particle_next = 0;
    // On cache lines of its own: a tick walks the whole ring, and one that
    // straddled lines cost the undrawn ticks a tenth of their time.
    alignas(64) Particle particles[MAX_PARTICLES] = {};

    RandomState random = {};
};

static_assert(std::is_trivially_copyable<WorldState>::value,
              "saving and restoring the world are plain copies");

extern WorldState world;

// The start-up state: what the initializers above say.
void world_reset();

// Whether a visit reaches the particle ring (looks: drawing moves the
// particles, so machines and runs that agree on the game differ there).
enum ParticleVisit { WITH_PARTICLES, WITHOUT_PARTICLES };

// 64-bit FNV-1a over every field of the state, a 32-bit word at a time
// in the order visit_world_state lists them (padding never counts).
// Without the particles, the ring counts as if it were all zeros, in
// constant time: the value is that of the state with its ring cleared.
uint64_t world_state_digest(ParticleVisit particles = WITH_PARTICLES);

// The world's random stream. Seeding and drawing give exactly what srand()
// and rand() give under glibc, so recorded games replay unchanged.
inline void world_srand(uint32_t seed) { random_seed(&world.random, seed); }
inline int world_rand() { return random_next(&world.random); }

// ---------------------------------------------------------------------------
// The digest's hash, a visitor: FNV-1a a 32-bit word per field. The
// simulator's replay digests use it too, in an order of their own.
struct StateHash {
    uint64_t h = 0xcbf29ce484222325ULL;
    constexpr void word(uint32_t w)
    {
        h ^= w;
        h *= 0x100000001b3ULL;
    }
    void operator()(int32_t v) { word((uint32_t)v); }
    void operator()(float v)
    {
        uint32_t w;
        memcpy(&w, &v, sizeof w);
        word(w);
    }
    void operator()(char v) { word((unsigned char)v); }
    // n zero words: h ^ 0 is h, so each only multiplies by the prime.
    void left_out(int n);
};

// Every field of a state, once, in a fixed order: v(field) for each int32_t,
// float and char. The digest is built from it; world_state.cpp checks at
// compile time that it covers the whole structure, so a field added above
// and not here stops the build.
template <class Visitor>
constexpr void visit_object(Object& o, Visitor& v)
{
    v(o.type);
    v(o.has_toolkit);
    v(o.create_type);
    v(o.live);
    v(o.timer);
    v(o.score);
    v(o.link);
    v(o.x);
    v(o.y);
    v(o.vx);
    v(o.vy);
    v(o.angle);
    v(o.saved_live);
    v(o.mass);
    v(o.radius);
    v(o.accel);
    v(o.letter);
}

template <class Visitor>
constexpr void visit_particle(Particle& p, Visitor& v)
{
    v(p.x);
    v(p.y);
    v(p.vx);
    v(p.vy);
    v(p.life);
    v(p.colour);
}

// The 32-bit words of the particle ring (particle_next and every field of
// every particle), which a visit WITHOUT_PARTICLES hands to v.left_out().
constexpr int PARTICLE_RING_WORDS = 1 + MAX_PARTICLES * 6;

template <class Visitor>
constexpr void visit_world_state(WorldState& w, Visitor& v, ParticleVisit particles = WITH_PARTICLES)
{
    v(w.game_state);
    v(w.game_mode);
    v(w.difficulty);
    v(w.player_count);

    v(w.level);
    v(w.level_action);
    v(w.level_action_timer);
    v(w.level_restart);
    v(w.balls_cleared);
    v(w.spit_enabled);
    v(w.spit_chance);
    v(w.spawn_delay);
    v(w.collision_sound_delay);

    for (int& n : w.live_count)
        v(n);

    v(w.player_mass);
    v(w.lunatic_mass);
    v(w.inspector_mass);
    v(w.applepolisher_mass);
    v(w.heavy_mass);
    v(w.letter_mass);
    v(w.ball_mass);
    v(w.bounce);
    v(w.friction);
    v(w.bball_accel);
    v(w.ball_accel);
    v(w.player_accel);

    for (Control& c : w.controls) {
        v(c.mode);
        v(c.buttons);
    }

    v(w.object_count);
    for (Object& o : w.objects)
        visit_object(o, v);

    if (particles == WITH_PARTICLES) {
        v(w.particle_next);
        for (Particle& p : w.particles)
            visit_particle(p, v);
    } else {
        v.left_out(PARTICLE_RING_WORDS);
    }

    for (int32_t& t : w.random.table)
        v(t);
    v(w.random.front);
    v(w.random.rear);
}
