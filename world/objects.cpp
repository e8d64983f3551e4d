// objects.cpp -- the object table and the particle ring: per-type
// constants, the difficulty physics, placing, creating, hatching and
// destroying objects, and the explosion and implosion particles.
//
// Every random number comes from world_rand() in a fixed order: a seed and the
// players' control records replay a game exactly, so do not reorder draws.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "bursts.h"
#include "hooks.h"
#include "world.h"
#include "world_seams.h"

// world_rand() % n for n > 0: a draw is never negative, and the unsigned
// remainder by a constant is the cheaper one on the handheld.
static inline int draw_below(uint32_t n)
{
    return (int)((uint32_t)world_rand() % n);
}

static void player_thrown_out(int i);
static void letter_thrown_out(int i);

#define DESTROY_NONE -1, 0, 0, nullptr
const CreatureType creature_types[] = {
    // radius, mass, hatch colour, explosion colour, homes, counts as,
    // then destroy sound, may become a bonus, bursts, thrown out
    {0, nullptr, 0, 0, 0, 0, DESTROY_NONE},  // 0: empty
    {PLAYER_RADIUS, &WorldState::player_mass, RAMP_YELLOW, RAMP_YELLOW, 0, TYPE_PLAYER,
     -1, 0, 0, player_thrown_out},  // TYPE_PLAYER: its sound only while it has a life
    {8, &WorldState::ball_mass, RAMP_RED, RAMP_RED, 1, TYPE_BALL,
     SOUND_DESTROY1, 1, 1, nullptr},  // TYPE_BALL
    {8, &WorldState::ball_mass, RAMP_GREEN, RAMP_GREEN, 1, TYPE_BALL,
     SOUND_DESTROY1, 0, 1, letter_thrown_out},  // TYPE_LETTER
    {0, nullptr, 0, 0, 0, 0, DESTROY_NONE},  // TYPE_CREATOR
    {12, &WorldState::heavy_mass, RAMP_RED, RAMP_RED, 0, TYPE_BLACK_HOLE,
     DESTROY_NONE},  // TYPE_BLACK_HOLE
    {16, &WorldState::heavy_mass, RAMP_GREEN, RAMP_GREEN, 1, TYPE_BBALL,
     SOUND_DESTROY1, 1, 1, nullptr},  // TYPE_BBALL
    {32, &WorldState::applepolisher_mass, RAMP_RED, RAMP_RED, 0, TYPE_APPLEPOLISHER,
     SOUND_DESTROY2, 0, 1, nullptr},  // TYPE_APPLEPOLISHER
    {14, &WorldState::inspector_mass, RAMP_BLUE, RAMP_BLUE, 0, TYPE_INSPECTOR,
     SOUND_DESTROY1, 1, 1, nullptr},  // TYPE_INSPECTOR
    {12, &WorldState::heavy_mass, RAMP_GREEN, RAMP_GREEN, 0, TYPE_MAGNETIC_HOLE,
     SOUND_DESTROY1, 1, 1, nullptr},  // TYPE_MAGNETIC_HOLE
    {6, &WorldState::lunatic_mass, RAMP_YELLOW, RAMP_YELLOW, 1, TYPE_LUNATIC,
     SOUND_DESTROY1, 1, 1, nullptr},  // TYPE_LUNATIC
};
#undef DESTROY_NONE
static_assert(sizeof creature_types / sizeof creature_types[0] == TYPE_COUNT,
              "one row per type code");

const uint8_t player_colours[MAX_PLAYERS] = {RAMP_YELLOW, RAMP_BLUE, RAMP_RED, RAMP_YELLOW,
                                              RAMP_GREEN};

// ---------------------------------------------------------------------------
// Physics columns, NIGHTMARE .. VERY EASY. Lunatic and inspector masses are
// the same everywhere and never rewritten.
namespace {
struct PhysicsColumn {
    float player_mass, applepolisher_mass, heavy_mass, letter_mass, ball_mass;
    float bounce, friction, bball_accel, ball_accel, player_accel;
};

constexpr PhysicsColumn physics_columns[5] = {
    {2, 40, 8, 3, 3, 20, 0.9f, 1.2f, 1.2f, 0.8f},
    {4, 40, 8, 3, 3, 20, 0.9f, 1.2f, 1.2f, 1.0f},
    {4, 34, 8, 3, 3, 20, 0.8f, 1.2f, 1.2f, 1.2f},
    {5, 24, 8, 3, 3, 20, 0.8f, 1.2f, 1.2f, 2.0f},
    {7, 24, 8, 3, 3, 15, 0.8f, 1.2f, 1.2f, 2.0f},
};

int player_colour(int index)
{
    // Only slots 0..4 are players; anything else falls back to the first.
    if (index < 0 || index >= MAX_PLAYERS)
        return player_colours[0];
    return player_colours[index];
}

// Players burst in their own colour and letters in their letter's; every
// other type in its row's colour.
int explosion_colour(int type, char letter, int index)
{
    switch (type) {
    case TYPE_PLAYER: return player_colour(index);
    case TYPE_LETTER:
        if (letter == 'G' || letter == 'S')
            return RAMP_YELLOW;
        if (letter == 'M')
            return RAMP_BLUE;
        if (letter == 'T')
            return RAMP_GREY_UP;
        return RAMP_GREEN;
    default: return valid_type(type) ? creature_types[type].explosion_colour : 0;
    }
}
}  // namespace

void load_physics(int column)
{
    if (column < 0 || column > 4)
        column = DIFFICULTY_MEDIUM;
    const PhysicsColumn& c = physics_columns[column];
    world.player_mass = c.player_mass;
    world.applepolisher_mass = c.applepolisher_mass;
    world.heavy_mass = c.heavy_mass;
    world.letter_mass = c.letter_mass;
    world.ball_mass = c.ball_mass;
    world.bounce = c.bounce;
    world.friction = c.friction;
    world.bball_accel = c.bball_accel;
    world.ball_accel = c.ball_accel;
    world.player_accel = c.player_accel;
}

int32_t type_radius(int type)
{
    return valid_type(type) ? creature_types[type].radius : 0;
}

float type_mass(int type)
{
    float WorldState::*m = valid_type(type) ? creature_types[type].mass : nullptr;
    return m ? world.*m : 0;
}

void set_length(float* dx, float* dy, float length)
{
    float d = sqrtf(*dx * *dx + *dy * *dy);
    float k = (d == 0) ? length / 1 : length / d;
    *dx *= k;
    *dy *= k;
}

// The square root of a float rounds down to a whole number exactly where
// that of its whole part does: a float just below the next square lies
// far further below it than a double's rounding reaches. So for any value
// a 32-bit integer holds the bits are worked out in integers.
int whole_sqrt(float squared)
{
    if (!(squared >= 0 && squared < 2147483648.0f))
        return (int)sqrt((double)squared);
    uint32_t v = (uint32_t)squared, root = 0, bit = 1u << 30;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return (int)root;
}

// Dead slots and creators below object_count are obstacles too, at
// whatever position they last held.
//
// A crowded table turns many candidates down, and testing each against
// every slot is what made a search slow. After the first candidate fails,
// the slots are sorted once into a coarse grid over the candidates' area:
// each slot goes into every cell its reach could touch, with a margin, so a
// candidate need only be tested against its own cell's slots. Only a slot
// that fails the very same test as before blocks a candidate, and a slot
// left out of a cell provably could not, so every search ends where it
// always did after the same draws from world_rand().
//
// Within a cell the float test (a dozen soft-float calls on the handheld)
// is mostly settled in integers first: positions in 1/256 units, truncated
// once when the grid is built, put the squared distance within a known
// bound of the float one, so a slot that is clearly inside or clearly
// outside its reach needs no float at all; only a candidate within that
// bound of the rim gets the float test. Whether a candidate is blocked does
// not depend on which slot is asked first, so each cell asks the slot that
// blocked its last candidate first: on a table with no room left most
// candidates are turned down by one integer test.
namespace {
constexpr int place_min_x = 30, place_min_y = 30;  // the candidates' ranges
constexpr int place_span_x = arena_width - 60, place_span_y = arena_height - 60;
// Cells of 16 x 16 arena units: on a table with no room left a cell that
// small mostly lies inside one slot's reach, which then turns down nearly
// every candidate drawn in it (32-unit cells made a failing search 4%
// dearer, at a cheaper grid).
constexpr int place_cell_shift = 4;
constexpr int place_cells_x = ((place_span_x - 1) >> place_cell_shift) + 1;
constexpr int place_cells_y = ((place_span_y - 1) >> place_cell_shift) + 1;
constexpr int place_cells = place_cells_x * place_cells_y;
// A slot reaching further than this, or lying far outside the arena (or
// nowhere, as a broken record may), is tested for every candidate instead.
constexpr float place_max_reach = 64;
constexpr float place_max_coordinate = 10000;
constexpr int place_max_cells_per_slot = 11 * 11;  // 135 units of reach and margin: 10 cells a side at most
constexpr uint8_t place_no_slot = 0xff;  // not a slot: MAX_OBJECTS is 255
static_assert(MAX_OBJECTS <= place_no_slot, "a slot index fits a byte beside the none");

// The integer test. A candidate and a slot of its cell lie at most a
// cell, the reach and the grid's margin apart on either axis, so the
// squares of two such distances in 1/256 units add up inside 32 bits.
constexpr int place_fraction = 256;
constexpr int place_max_apart = (1 << place_cell_shift) + (int)place_max_reach + 4;
static_assert(2.0 * place_max_apart * place_fraction * place_max_apart * place_fraction < 4294967296.0,
              "a squared distance in 1/256 units fits 32 bits");
// The bound, in 1/65536 square units: a truncated position is less than
// 1/256 unit off, which moves a square by under 2 |d| 256 + 1 on each axis,
// and the float sums' own rounding (under 2^-21 of at most 2 * 100^2) adds
// less than one square unit more. Four square units cover both.
constexpr uint32_t place_rim = 4u * place_fraction * place_fraction;
static_assert(2u * (2u * place_max_apart * place_fraction + 1) + place_fraction * place_fraction <= place_rim,
              "the rim covers the truncation and the float rounding");

struct PlaceGrid {
    uint16_t cell_start[place_cells + 1];
    uint8_t entries[MAX_OBJECTS * place_max_cells_per_slot];
    uint8_t last_blocker[place_cells];  // place_no_slot: none yet
    uint8_t always[MAX_OBJECTS];
    int always_count;
    float reach_sq[MAX_OBJECTS];
    // The integer test: position in 1/256 units, and the squared distances
    // below which the slot surely blocks and from which it surely does not
    // (0 and the largest value for a reach that is not a whole number).
    int32_t qx[MAX_OBJECTS], qy[MAX_OBJECTS];
    uint32_t surely_in[MAX_OBJECTS], surely_out[MAX_OBJECTS];
    // A slot's cells: columns x0..x1, rows y0..y1; x0 > x1 when none.
    int8_t x0[MAX_OBJECTS], x1[MAX_OBJECTS], y0[MAX_OBJECTS], y1[MAX_OBJECTS];
};
PlaceGrid place_grid;

inline bool slot_blocks(const Object& o, float fx, float fy, float reach_sq)
{
    float dx = fx - o.x, dy = fy - o.y;
    return dx * dx + dy * dy < reach_sq;
}

inline bool blocked_by_any(float fx, float fy, float radius, int count)
{
    for (int k = 0; k < count; k++) {
        const Object& o = world.objects[k];
        float reach = radius + (float)o.radius;
        if (slot_blocks(o, fx, fy, reach * reach))
            return true;
    }
    return false;
}

// The cells of the candidates within [lo, hi] (arena units, any values)
// along one axis of `cells` cells from `min`.
inline void cell_range(int lo, int hi, int min, int cells, int8_t* first, int8_t* last)
{
    int a = (lo - min) >> place_cell_shift;
    int b = (hi - min) >> place_cell_shift;
    if (lo - min < 0)
        a = 0;
    if (b >= cells)
        b = cells - 1;
    if (hi - min < 0 || a >= cells) {
        a = 1;
        b = 0;
    }
    *first = (int8_t)a;
    *last = (int8_t)b;
}

void build_place_grid(float radius, int count)
{
    PlaceGrid& g = place_grid;
    static uint16_t cell_count[place_cells];
    for (int c = 0; c < place_cells; c++) {
        cell_count[c] = 0;
        g.last_blocker[c] = place_no_slot;
    }
    g.always_count = 0;
    for (int k = 0; k < count; k++) {
        const Object& o = world.objects[k];
        float reach = radius + (float)o.radius;
        g.reach_sq[k] = reach * reach;
        if (!(reach >= 0 && reach <= place_max_reach && o.x > -place_max_coordinate &&
              o.x < place_max_coordinate && o.y > -place_max_coordinate &&
              o.y < place_max_coordinate)) {
            g.always[g.always_count++] = (uint8_t)k;
            g.x0[k] = 1;
            g.x1[k] = 0;
            continue;
        }
        // Scaling by a power of two is exact; only the truncation errs.
        g.qx[k] = (int32_t)(o.x * (float)place_fraction);
        g.qy[k] = (int32_t)(o.y * (float)place_fraction);
        const int whole_reach = (int)reach;
        if ((float)whole_reach == reach) {
            const uint32_t r2 = (uint32_t)(whole_reach * whole_reach) * place_fraction * place_fraction;
            g.surely_in[k] = r2 > place_rim ? r2 - place_rim : 0;
            g.surely_out[k] = r2 + place_rim;
        } else {
            g.surely_in[k] = 0;
            g.surely_out[k] = UINT32_MAX;
        }
        // Truncation is within one unit of the position, and the reach is
        // rounded up: two units of margin cover every rounding of the test.
        const int ix = (int)o.x, iy = (int)o.y, r = whole_reach + 3;
        cell_range(ix - r, ix + r, place_min_x, place_cells_x, &g.x0[k], &g.x1[k]);
        cell_range(iy - r, iy + r, place_min_y, place_cells_y, &g.y0[k], &g.y1[k]);
        for (int cy = g.y0[k]; cy <= g.y1[k]; cy++)
            for (int cx = g.x0[k]; cx <= g.x1[k]; cx++)
                cell_count[cy * place_cells_x + cx]++;
    }
    int at = 0;
    for (int c = 0; c < place_cells; c++) {
        g.cell_start[c] = (uint16_t)at;
        at += cell_count[c];
        cell_count[c] = g.cell_start[c];
    }
    g.cell_start[place_cells] = (uint16_t)at;
    for (int k = 0; k < count; k++) {
        for (int cy = g.y0[k]; cy <= g.y1[k]; cy++)
            for (int cx = g.x0[k]; cx <= g.x1[k]; cx++)
                g.entries[cell_count[cy * place_cells_x + cx]++] = (uint8_t)k;
    }
}

// Slot k of the candidate's cell against the candidate (px, py): the
// float test's verdict.
inline bool cell_slot_blocks(int k, int px, int py)
{
    const PlaceGrid& g = place_grid;
    const int32_t dx = px * place_fraction - g.qx[k], dy = py * place_fraction - g.qy[k];
    const uint32_t d2 = (uint32_t)(dx * dx) + (uint32_t)(dy * dy);
    if (d2 < g.surely_in[k])
        return true;
    if (d2 >= g.surely_out[k])
        return false;
    return slot_blocks(world.objects[k], (float)px, (float)py, g.reach_sq[k]);
}

inline bool blocked_in_grid(int px, int py)
{
    PlaceGrid& g = place_grid;
    const int c = ((py - place_min_y) >> place_cell_shift) * place_cells_x +
                  ((px - place_min_x) >> place_cell_shift);
    const int last = g.last_blocker[c];
    if (last != place_no_slot && cell_slot_blocks(last, px, py))
        return true;
    for (int e = g.cell_start[c]; e < g.cell_start[c + 1]; e++) {
        const int k = g.entries[e];
        if (k != last && cell_slot_blocks(k, px, py)) {
            g.last_blocker[c] = (uint8_t)k;
            return true;
        }
    }
    for (int e = 0; e < g.always_count; e++) {
        const int k = g.always[e];
        if (slot_blocks(world.objects[k], (float)px, (float)py, g.reach_sq[k]))
            return true;
    }
    return false;
}
}  // namespace

int find_free_place(float* x, float* y, float radius)
{
    int count = world.object_count < MAX_OBJECTS ? world.object_count : MAX_OBJECTS;
    if (count < 0)
        count = 0;
    // A radius the grid was not made for is searched the slow way.
    const bool use_grid = radius >= 0 && radius <= place_max_reach;
    bool grid_built = false;
    for (int attempt = 0; attempt < 10001; attempt++) {
        int px = draw_below(place_span_x) + place_min_x;
        int py = draw_below(place_span_y) + place_min_y;
        bool blocked;
        if (grid_built) {
            blocked = blocked_in_grid(px, py);
        } else {
            blocked = blocked_by_any((float)px, (float)py, radius, count);
            if (blocked && use_grid && count > 0) {
                build_place_grid(radius, count);
                grid_built = true;
            }
        }
        if (!blocked) {
            *x = (float)px;
            *y = (float)py;
            return 1;
        }
    }
    return 0;
}

void create_object(int type)
{
    int colour = (type == TYPE_PLAYER) ? player_colours[0]
                 : valid_type(type)    ? creature_types[type].hatch_colour
                                       : 0;

    int s = world.object_count;
    for (int k = world.player_count; k < world.object_count; k++) {
        if (world.objects[k].live == 0 && world.objects[k].type != TYPE_CREATOR) {
            s = k;
            break;
        }
    }
    if (s < 0 || s > MAX_OBJECTS - 1)
        return;

    Object& o = world.objects[s];
    int32_t radius = type_radius(type);
    if (!find_free_place(&o.x, &o.y, (float)radius))
        return;
    if (s >= world.object_count)
        world.object_count = s + 1;

    o.type = TYPE_CREATOR;
    o.live = 0;
    o.saved_live = 1;
    o.angle = 0;
    o.link = -1;
    o.create_type = type;
    o.timer = CREATOR_TICKS;
    o.vx = o.vy = 0;
    o.mass = type_mass(type);
    o.accel = world.player_accel;
    o.letter = ' ';
    // Whatever stood in the slot before may have carried a toolkit; a new
    // creature starts without one.
    if (type != TYPE_PLAYER)
        o.has_toolkit = 0;
    o.radius = radius;

    creation_effect(radius, (int)o.x, (int)o.y, colour);
    world_play_sound(SOUND_CREATOR1);
}

// Rebirth costs every mass and thrust bonus the player had collected.
void respawn_player(int i)
{
    if (i < 0 || i >= MAX_OBJECTS)
        return;
    Object& o = world.objects[i];
    if (!find_free_place(&o.x, &o.y, PLAYER_RADIUS))
        return;
    o.saved_live = o.live;
    o.type = TYPE_CREATOR;
    o.create_type = TYPE_PLAYER;
    o.timer = CREATOR_TICKS;
    o.link = -1;
    o.angle = 0;
    o.letter = ' ';
    o.vx = o.vy = 0;
    o.has_toolkit = 0;
    o.mass = world.player_mass;
    o.accel = world.player_accel;
    o.live = 0;
    o.radius = PLAYER_RADIUS;
    creation_effect(PLAYER_RADIUS, (int)o.x, (int)o.y, player_colour(i));
}

void hatch_creator(int i)
{
    Object& o = world.objects[i];
    if (o.type != TYPE_CREATOR)
        return;
    o.timer--;
    if (o.timer > 0)
        return;
    world_play_sound(SOUND_CREATOR2);
    o.live = o.saved_live;
    if (o.create_type == TYPE_PLAYER)
        o.timer = GRACE_TICKS;
    o.type = o.create_type;
    o.radius = type_radius(o.type);
    o.mass = type_mass(o.type);
}

int choose_bonus()
{
    if (world.game_mode == MODE_DEATH_MATCH) {
        if (world_rand() % 100 > 79)
            return 0;
        int n = world_rand() % 100;
        if (n <= 29)
            return 1;
        if (n <= 59)
            return 2;
        if (n <= 69)
            return 5;
        if (n >= 80)
            return 4;
        return 3;
    }
    int n = world_rand() % 4;
    if (n < 3)
        return n;
    if (world.level > 40 && world_rand() % 400 < world.level)
        return 3;
    if (world.level > 60 && world_rand() % 600 < world.level - 20)
        return 5;
    if (world.level > 50 && world.spawn_delay < 0 && world_rand() % 700 < world.level - 10)
        return 4;
    return 0;
}

void destroy_object(int i)
{
    if (i < 0 || i >= MAX_OBJECTS)
        return;
    Object& o = world.objects[i];

    // Back inside the arena first, so a letter or a reborn player starts
    // from a legal position.
    float r = (float)o.radius;
    if (o.x - r < 0) {
        o.x = r + 1;
        o.vx = -o.vx;
    }
    if (o.y - r < 0) {
        o.y = r + 1;
        o.vy = -o.vy;
    }
    if (o.x + r > arena_width) {
        o.x = arena_width - r - 1;
        o.vx = -o.vx;
    }
    if (o.y + r > arena_height) {
        o.y = arena_height - r - 1;
        o.vy = -o.vy;
    }

    if (!valid_type(o.type))
        return;
    const CreatureType& t = creature_types[o.type];
    if (t.destroy_sound >= 0)
        world_play_sound(t.destroy_sound);
    int bonus = t.may_become_bonus ? choose_bonus() : 0;
    if (bonus != 0) {
        // Becomes a letter where it stands, radius and velocity kept.
        static const char bonus_letters[6] = {' ', 'A', 'M', 'T', 'G', 'S'};
        o.type = TYPE_LETTER;
        o.mass = world.letter_mass;
        o.letter = bonus_letters[bonus];
    } else if (t.bursts) {
        o.live = 0;
        explode((int)o.x, (int)o.y, o.type, o.letter, i);
    }
    if (t.thrown_out)
        t.thrown_out(i);
}

static void player_thrown_out(int i)
{
    Object& o = world.objects[i];
    // A player whose last life has gone can still be reached again in
    // the same collision pass (it stays the first partner of its row);
    // it has no life left to lose, so it must not go below zero and
    // come back as a live player.
    if (o.live <= 0)
        return;
    world_play_sound(SOUND_DESTROY2);
    o.saved_live--;
    o.live--;
    explode((int)o.x, (int)o.y, o.type, o.letter, i);
    if (world.game_state == STATE_PLAYING && world.game_mode == MODE_DEATH_MATCH && world.player_count != 1) {
        int survivors = 0, last = -1;
        for (int k = 0; k < world.player_count && k < MAX_OBJECTS; k++) {
            if (k == i || world.objects[k].type != TYPE_PLAYER || world.objects[k].live == 0)
                continue;
            world.objects[k].score += 100;
            survivors++;
            last = k;
        }
        if (survivors == 1)
            world.objects[last].score += 50;
    }
    if (o.live > 0) {
        o.type = TYPE_PLAYER;
        o.accel = world.player_accel;
        o.angle = 0;
        o.vx = o.vy = 0;
        respawn_player(i);
    }
}

// A thief thrown out late in the game comes back as a goodie.
static void letter_thrown_out(int i)
{
    Object& o = world.objects[i];
    if (o.letter == 'T' && (world.level > 50 || world.game_mode == MODE_DEATH_MATCH)) {
        o.letter = 'G';
        o.live = 1;
    }
}

// ---------------------------------------------------------------------------
// Particles.

// The bursts a tick holds back (bursts.h).
namespace {
// Holding a burst costs its draws twice where its particles are written
// after all, so a tick's first bursts, up to this many particles, are
// written at once: most ticks burst fewer, and lose nothing to holding.
// The first burst past it and every one after it are held, and any of
// those first particles that later bursts overwrite were written for
// nothing: at most this many.
constexpr int AT_ONCE_MAX = MAX_PARTICLES / 4;

struct HeldBursts {
    int holding;
    int at_once;  // particles written at once since holding began or the held were written
    int written;  // particles put into the ring, held or at once, since the first held one began
    int count;
    HeldBurst list[HELD_BURSTS_MAX];
};

HeldBursts held;
}  // namespace

// Writes the bursts a tick holds (bursts.h); nothing when none are held.
static void write_held_bursts();
static inline void write_held_bursts_first();

// n particles written at once into the ring: after any held burst, they
// are among those that overwrite its first ones.
static inline void count_written(int n)
{
    if (held.count > 0)
        held.written += n;
}

// Inline for the bursts, which add thousands a tick.
static inline void ring_add(int x, int y, int vx, int vy, int colour, int life)
{
    if (world.particle_next < 0 || world.particle_next >= MAX_PARTICLES)
        world.particle_next = 0;
    Particle& p = world.particles[world.particle_next];
    p.x = x / arena_scale;
    p.y = y / arena_scale;
    p.vx = vx / arena_scale;
    p.vy = vy / arena_scale;
    p.life = life;
    p.colour = colour;
    world.particle_next++;
    if (world.particle_next >= MAX_PARTICLES)
        world.particle_next = 0;
}

void add_particle(int x, int y, int vx, int vy, int colour, int life)
{
    ring_add(x, y, vx, vy, colour, life);
    count_written(1);
}

// Clearing ends the held bursts' particles too: they are written first.
void clear_particles()
{
    write_held_bursts_first();
    for (int i = 0; i < MAX_PARTICLES; i++)
        world.particles[i].life = 0;
}

// Particles fly out evenly round the circle, one per 8 / r^2 radians, so
// bigger objects burst into more of them.
//
// The directions depend on the type alone, and sin and cos in soft float
// cost more than all the rest of a particle: every type's are worked out
// once at start-up, by the same steps and the same calls an explosion
// made, so every value is the one it always was.
//
// What sin and cos feed, (int)(d * speed), costs a soft-float multiply and
// two conversions more; it is worked out in integers from d in fixed point
// (d_to_fixed), exactly as the double product truncates: the fixed-point
// product lies within a known bound of the true one, and only a product
// within that bound of a whole number, which almost never happens, is
// left to the double arithmetic.
namespace {
// |d| * 2^32, rounded, for |d| < 1: the product with a whole number then
// has its whole part in the upper word and its fraction in the lower.
struct Fixed {
    uint32_t magnitude;
    uint8_t negative;
    uint8_t kind;  // one of the three below
};
constexpr uint8_t fixed_none = 0;   // |d| >= 1 or not a number: the doubles decide
constexpr uint8_t fixed_near = 1;   // magnitude is |d| * 2^32 rounded
constexpr uint8_t fixed_exact = 2;  // magnitude is |d| * 2^32 exactly
constexpr double fixed_one = 4294967296.0;
// A fraction this close to a whole number (in units of 2^-32) is left to
// the doubles.
constexpr uint32_t fixed_margin = 4096;

Fixed d_to_fixed(double d)
{
    Fixed f{0, d < 0, fixed_none};
    const double m = std::fabs(d) * fixed_one;  // a power of two: exact
    if (!(m < fixed_one))
        return f;
    const double rounded = std::floor(m + 0.5);
    if (rounded >= fixed_one)
        return f;
    f.magnitude = (uint32_t)rounded;
    f.kind = rounded == m ? fixed_exact : fixed_near;
    return f;
}

inline bool near_whole(uint32_t fraction)
{
    return (uint32_t)(fraction + fixed_margin) < 2 * fixed_margin;
}

// (int)(d * s) for 0 <= s < 4096. The fixed product is within s/2 units
// of 2^-32 (the rounding of |d| * 2^32) of the true one, and the double
// product rounds by under 2^-10 units more (half its last place below
// 4096), so a fraction fixed_margin clear of a whole number truncates
// alike both ways. An exact magnitude gives the exact product, which the
// double one is too (it has under 44 bits).
// Out of line: the loop of a burst keeps no double at hand for it.
__attribute__((noinline, cold)) int speed_by_doubles(const double* d, uint32_t s)
{
    return (int)(*d * (int)s);
}

inline int scaled_speed(const double* d, const Fixed& f, uint32_t s)
{
    if (f.kind == fixed_none)
        return speed_by_doubles(d, s);
    const uint64_t p = (uint64_t)f.magnitude * s;
    if (f.kind == fixed_near && near_whole((uint32_t)p))
        return speed_by_doubles(d, s);
    const int whole = (int)(p >> 32);
    return f.negative ? -whole : whole;
}

// trunc(x + k * d) as the double arithmetic gives it, for |x| < 2^20,
// |d| < 2^12 and f = d_to_fixed(k): the fixed product is within |d|/2
// units of 2^-32 of the true one, and the double sum (below 2^21) rounds
// by at most one unit more, so a fraction fixed_margin clear of a whole
// number truncates alike both ways. (Even a k exact in fixed point is no
// shortcut here: the double sum rounds.)
__attribute__((noinline, cold)) int target_by_doubles(int x, const double* k, int d)
{
    return (int)(x + *k * d);
}

inline int shifted_target(int x, const double* k, const Fixed& f, int d)
{
    if (d == 0)
        return x;  // k * 0 is (minus) zero: x + 0 is x
    if (f.kind == fixed_none)
        return target_by_doubles(x, k, d);
    const int64_t offset = (int64_t)((uint64_t)f.magnitude * (uint32_t)(d < 0 ? -d : d));
    const int64_t total = (int64_t)x * 4294967296LL + ((d < 0) != (f.negative != 0) ? -offset : offset);
    if (near_whole((uint32_t)(uint64_t)total))
        return target_by_doubles(x, k, d);
    const int floor_part = (int)(total >> 32);  // arithmetic: the floor
    return total < 0 ? floor_part + 1 : floor_part;
}

}  // namespace

int particle_speed_in_integers(double d, int speed)
{
    return scaled_speed(&d, d_to_fixed(d), (uint32_t)speed);
}

int particle_target_in_integers(int at, double k, int offset)
{
    return shifted_target(at, &k, d_to_fixed(k), offset);
}

namespace {
struct Direction {
    double sin, cos;
    Fixed fixed_sin, fixed_cos;
};

constexpr int DIRECTIONS_MAX = 2048;

struct ExplosionDirections {
    Direction all[DIRECTIONS_MAX];
    int first[TYPE_COUNT + 1];  // a row per type code, and one for any other
    int count[TYPE_COUNT + 1];

    // The angles of an explosion of radius r, into all[at...]; the count,
    // or -1 when they do not fit.
    int fill(int r, int at)
    {
        double step = (r > 0) ? 2 * PI * arena_scale * arena_scale / (double)(r * r) / PI : 2 * PI;
        float a = 0;
        int n = 0;
        do {
            if (at + n >= DIRECTIONS_MAX)
                return -1;
            all[at + n].sin = sin((double)a);
            all[at + n].cos = cos((double)a);
            all[at + n].fixed_sin = d_to_fixed(all[at + n].sin);
            all[at + n].fixed_cos = d_to_fixed(all[at + n].cos);
            n++;
            a = (float)(a + step);
        } while ((double)a < 2 * PI);
        return n;
    }

    ExplosionDirections()
    {
        int at = 0;
        for (int type = 0; type <= TYPE_COUNT; type++) {
            first[type] = at;
            count[type] = fill(type_radius(type), at);
            if (count[type] > 0)
                at += count[type];
        }
    }
};

const ExplosionDirections explosion_directions;
}  // namespace

// The n particles of a burst along directions d, into the ring from slot
// `next` on, drawing from r: the next slot after them.
static inline int write_burst(RandomState* r, const Direction* d, int n, int next, int32_t start_x,
                              int32_t start_y, int base)
{
    for (int k = 0; k < n; k++) {
        const uint32_t s = ((uint32_t)random_next(r) % 3096) + 10;
        const int colour = base + (int)((uint32_t)random_next(r) % 32);
        const int vx = scaled_speed(&d[k].sin, d[k].fixed_sin, s);
        const int vy = scaled_speed(&d[k].cos, d[k].fixed_cos, s);
        const int life = (int)((uint32_t)random_next(r) % 100) + 10;
        Particle& p = world.particles[next];
        p.x = start_x;
        p.y = start_y;
        p.vx = vx / arena_scale;
        p.vy = vy / arena_scale;
        p.life = life;
        p.colour = colour;
        if (++next >= MAX_PARTICLES)
            next = 0;
    }
    return next;
}

// The generator moved on by `count` draws, as that many random_next calls
// move it, without their results. Its taps are three words apart, as
// seeding sets them and every draw keeps them: each sum adds the word
// written three draws before, which stays in a register, and the sums run
// along the table to its end and on from its start. Taps any other way
// apart (a state read from outside) take the sums one by one, in order.
static void skip_draws(RandomState* r, int count)
{
    uint32_t* const table = (uint32_t*)r->table;
    int front = r->front, rear = r->rear;
    if (count <= 0)
        return;
    const bool in_table = (unsigned)front < RANDOM_DEGREE && (unsigned)rear < RANDOM_DEGREE;
    if (in_table && (front - rear == RANDOM_SEPARATION || front - rear == RANDOM_SEPARATION - RANDOM_DEGREE)) {
        // w0, w1, w2: the words three, two and one before the front.
        uint32_t w0 = table[rear];
        uint32_t w1 = table[rear + 1 < RANDOM_DEGREE ? rear + 1 : rear + 1 - RANDOM_DEGREE];
        uint32_t w2 = table[rear + 2 < RANDOM_DEGREE ? rear + 2 : rear + 2 - RANDOM_DEGREE];
        while (count > 0) {
            const int run = RANDOM_DEGREE - front < count ? RANDOM_DEGREE - front : count;
            uint32_t* f = table + front;
            for (int k = run / 3; k > 0; k--) {
                w0 += f[0];
                w1 += f[1];
                w2 += f[2];
                f[0] = w0;
                f[1] = w1;
                f[2] = w2;
                f += 3;
            }
            for (int k = run % 3; k > 0; k--) {
                const uint32_t sum = *f + w0;
                *f++ = sum;
                w0 = w1;
                w1 = w2;
                w2 = sum;
            }
            front += run;
            if (front >= RANDOM_DEGREE)
                front = 0;
            count -= run;
        }
        r->front = front;
        r->rear = front >= RANDOM_SEPARATION ? front - RANDOM_SEPARATION : front - RANDOM_SEPARATION + RANDOM_DEGREE;
        return;
    }
    for (; count > 0; count--)
        random_next(r);
}

// Newest first: a burst's first particles are the ones the particles after
// it overwrite, and once those fill the ring nothing older shows.
static_assert(DIRECTIONS_MAX <= MAX_PARTICLES, "a burst must not overwrite itself");

static void write_held_bursts()
{
    for (int k = held.count - 1; k >= 0; k--) {
        HeldBurst& b = held.list[k];
        const int later = held.written - b.end;  // particles put into the ring after it
        if (later >= MAX_PARTICLES)
            break;
        const int n = explosion_directions.count[b.row];
        const Direction* d = explosion_directions.all + explosion_directions.first[b.row];
        const int lost = n + later - MAX_PARTICLES;
        int start = b.start;
        if (lost > 0) {
            skip_draws(&b.random, 3 * lost);
            start += lost;
            if (start >= MAX_PARTICLES)
                start -= MAX_PARTICLES;
            write_burst(&b.random, d + lost, n - lost, start, b.x, b.y, b.colour);
        } else {
            write_burst(&b.random, d, n, start, b.x, b.y, b.colour);
        }
    }
    held.count = 0;
    held.written = 0;
    held.at_once = 0;
}

static inline void write_held_bursts_first()
{
    if (held.count > 0)
        write_held_bursts();
}

int bursts_at_once = 0;

void hold_bursts()
{
    held.holding = !bursts_at_once;
    held.at_once = 0;
}

void let_go_bursts()
{
    write_held_bursts_first();
    held.holding = 0;
}

void explode(int x, int y, int type, char letter, int index)
{
    int base = explosion_colour(type, letter, index);
    const int row = valid_type(type) ? type : TYPE_COUNT;
    const int n = explosion_directions.count[row];
    if (n < 0) {
        // Not in the table (never so for the game's types): as it always was.
        write_held_bursts_first();
        int r = type_radius(type);
        double step = (r > 0) ? 2 * PI * arena_scale * arena_scale / (double)(r * r) / PI : 2 * PI;
        float a = 0;
        do {
            int s = world_rand() % 3096 + 10;
            int colour = base + world_rand() % 32;
            int vx = (int)(sin((double)a) * s);
            int vy = (int)(cos((double)a) * s);
            int life = world_rand() % 100 + 10;
            ring_add(x * 256, y * 256, vx, vy, colour, life);
            a = (float)(a + step);
        } while ((double)a < 2 * PI);
        return;
    }
    const int32_t start_x = x * 256 / arena_scale, start_y = y * 256 / arena_scale;
    int next = world.particle_next;
    if (next < 0 || next >= MAX_PARTICLES)
        next = 0;
    // At once outside a tick, and for a tick's first particles while none
    // are held (one written now after a held one would be overwritten by
    // the held one's when they are written).
    if (!held.holding || (held.count == 0 && held.at_once + n <= AT_ONCE_MAX)) {
        held.at_once += n;
        const Direction* d = explosion_directions.all + explosion_directions.first[row];
        world.particle_next = write_burst(&world.random, d, n, next, start_x, start_y, base);
        return;
    }
    if (held.count == HELD_BURSTS_MAX)
        write_held_bursts();
    HeldBurst& b = held.list[held.count++];
    b.random = world.random;
    b.start = next;
    b.row = row;
    b.colour = base;
    b.x = start_x;
    b.y = start_y;
    held.written += n;
    b.end = held.written;
    skip_draws(&world.random, 3 * n);
    next += n;
    world.particle_next = next >= MAX_PARTICLES ? next - MAX_PARTICLES : next;
}

// The implosion: particles scattered over the middle of the arena converge
// while the creator hatches onto a disc round the new object, keeping their arrangement.
void creation_effect(int r, int x, int y, int colour_base)
{
    int count = (int)((double)r * r * PI / arena_scale / arena_scale);
    const int cx = arena_width / 2, cy = arena_height / 2;
    const int big_r = cx < cy ? cx : cy;
    double k = 0.9 * r / big_r;
    // The targets in integers where they are sure to come out the same
    // (shifted_target); a creature's disc is far inside those bounds.
    const Fixed fixed_k = d_to_fixed(k);
    const bool in_integers = x > -(1 << 20) && x < (1 << 20) &&
                             y > -(1 << 20) && y < (1 << 20);
    for (int n = 0; n < count; n++) {
        int px, py;
        do {
            px = draw_below(arena_width);
            py = draw_below(arena_height);
        } while ((px - cx) * (px - cx) + (py - cy) * (py - cy) > big_r * big_r);
        int tx, ty;
        if (in_integers) {
            tx = shifted_target(x, &k, fixed_k, px - cx);
            ty = shifted_target(y, &k, fixed_k, py - cy);
        } else {
            tx = (int)(x + k * (px - cx));
            ty = (int)(y + k * (py - cy));
        }
        int colour = colour_base + draw_below(32);
        ring_add(px * 256, py * 256, ((tx - px) * 256) / CREATOR_TICKS,
                     ((ty - py) * 256) / CREATOR_TICKS, colour, CREATOR_TICKS);
    }
    count_written(count > 0 ? count : 0);
}
