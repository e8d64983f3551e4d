// motion.cpp -- the physical step: link forces, grace countdown, homing and
// friction; the pairwise collision pass (a grid broad phase over the
// arena for a full table) with its rate-limited sound;
// movement interleaved with hatching; and the arena edge.
#include <cmath>

#include "hooks.h"
#include "world.h"
#include "world_seams.h"

namespace {

bool is_hole(int type)
{
    return type == TYPE_BLACK_HOLE || type == TYPE_MAGNETIC_HOLE;
}

// A "Spit" line: beyond 72 units it pulls the pair together, inside 62 it
// shoves the holder off while the other one trails after it. In death
// match the line is slack up to 127 units.
void link_force(int i)
{
    Object& o = world.objects[i];
    int l = o.link;
    // The link is an index: anything that does not name another live slot
    // of the world is dropped rather than followed.
    if (l < 0 || l >= world.object_count || l == i || world.objects[l].live == 0) {
        o.link = -1;
        return;
    }
    Object& t = world.objects[l];
    float dx = o.x - t.x, dy = o.y - t.y;
    int d = whole_sqrt(dx * dx + dy * dy);
    if (!(d > 127 || world.game_mode == MODE_COOPERATIVE))
        return;
    int k = d - 64;
    if (k < 0)
        k = 3 * k;
    k = k / 8;
    float f = k * world.ball_accel;
    set_length(&dx, &dy, f / o.mass);
    o.vx -= dx;
    o.vy -= dy;
    set_length(&dx, &dy, f / t.mass);
    t.vx += dx;
    t.vy += dy;
}

// The applepolisher is too big to swallow; a magnetic hole perishes with
// whatever it swallows (and a black hole survives its own destruction).
void swallow(int hole, int other)
{
    const bool magnetic = world.objects[hole].type == TYPE_MAGNETIC_HOLE;
    if (world.objects[other].type != TYPE_APPLEPOLISHER)
        destroy_object(other);
    if (magnetic)
        destroy_object(hole);
}

void stop(Object& o)
{
    o.vx = 0;
    o.vy = 0;
}

}  // namespace

void apply_forces()
{
    for (int i = 0; i < world.object_count; i++) {
        Object& o = world.objects[i];
        if (o.live == 0)
            continue;
        if (o.link != -1)
            link_force(i);
        if (o.type == TYPE_PLAYER) {
            if (o.timer != 0)
                o.timer--;
            if (o.timer == 0)
                magnetic_pull(i);
        }
        if (valid_type(o.type) && creature_types[o.type].homes)
            home_on_player(i);
        o.vx = o.vx * world.friction;
        o.vy = o.vy * world.friction;
    }
}

namespace {

// The test of every pair of the collision pass.
inline bool touching(const Object& a, const Object& b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    int reach = a.radius + b.radius;
    return dx * dx + dy * dy < (float)(reach * reach);
}

// A pair of the collision pass that touches, b live. Only a swallow moves
// or resizes an object (a destroyed one is put back inside the arena, a
// reborn player is placed anew); *moved is then set.
void collide_pair(int i, int j, int* moved)
{
    Object& a = world.objects[i];
    Object& b = world.objects[j];
    float dx = b.x - a.x, dy = b.y - a.y;

    // Holes swallow; no impulse for a pair with a hole in it.
    if (is_hole(a.type) || is_hole(b.type)) {
        if (is_hole(a.type))
            swallow(i, j);
        else
            swallow(j, i);
        *moved = 1;
        return;
    }

    if (a.type == TYPE_PLAYER)
        player_contact(i, j);

    // The lighter partner is kicked harder; a lunatic's negative
    // ratio turns the push into a pull.
    float m;
    if (b.type == TYPE_LUNATIC)
        m = -world.player_mass / world.lunatic_mass;
    else if (a.type == TYPE_LUNATIC)
        m = -world.lunatic_mass / world.player_mass;
    else
        m = a.mass / b.mass;
    float kx = dx, ky = dy;
    set_length(&kx, &ky, m * world.bounce);
    b.vx += kx;
    b.vy += ky;
    kx = dx;
    ky = dy;
    set_length(&kx, &ky, (1 / m) * world.bounce);
    a.vx -= kx;
    a.vy -= ky;

    // A player in its grace period stops dead instead of bouncing;
    // an inspector stops and throws the player back doubled.
    if (a.type == TYPE_PLAYER && a.timer != 0)
        stop(a);
    if (b.type == TYPE_PLAYER) {
        if (b.timer != 0)
            stop(b);
    } else if (b.type == TYPE_INSPECTOR && a.type == TYPE_PLAYER) {
        stop(b);
        a.vx *= -2;
        a.vy *= -2;
    }
}

// Every pair (i, j), i < j, in order.
int collide_pairs_full()
{
    int collided = 0, moved = 0;
    for (int i = 0; i < world.object_count; i++) {
        // Tested once: a partner destroyed below stays the first partner
        // for the rest of its row.
        if (world.objects[i].live == 0)
            continue;
        for (int j = i + 1; j < world.object_count; j++)
            if (world.objects[j].live != 0 && touching(world.objects[i], world.objects[j])) {
                collide_pair(i, j, &moved);
                collided = 1;
            }
    }
    return collided;
}

// The broad phase: a uniform grid over the arena whose cells are at least
// as wide as the longest reach, so two objects that touch lie in the same
// or neighbouring cells. Each cell holds a bit set of slots; a row ORs the
// sets of the 3 x 3 cells round its object and walks the bits upward, so
// the pairs come in exactly the full loop's (i, j) order, through the
// same test, and only the pairs that cannot touch are left out.
//
// Slots are filed where they stood when the pass began. An object a
// swallow moved or resized is "moved" from then on: it is a candidate of
// every later row, and a row whose own object moved tests all of its
// partners. Liveness is read at each pair, as the full loop reads it.
// Cells per side at most: 20 lets a table whose biggest creature is a big
// ball (cells of 34 units) use cells that small across the arena's width;
// 16 made them 40 units, and a full table's tick tested about 40% more
// pairs for nothing.
constexpr int GRID = 20;
constexpr int WORDS = (MAX_OBJECTS + 63) / 64;
constexpr int MAX_GRID_RADIUS = 64;        // beyond it the full loop is as cheap
constexpr int GRID_MIN_OBJECTS = 64;
struct SlotSet {
    uint64_t w[WORDS];
};
SlotSet grid[GRID][GRID];
uint8_t cell_filled[GRID][GRID];
uint8_t cell_x[MAX_OBJECTS], cell_y[MAX_OBJECTS];

// A candidate pair is first tried on whole units, where the float test
// costs the handheld a dozen soft-float calls. Positions truncated when the
// pass began are within one unit of the truth, so a pair two units or more
// beyond its reach on either axis cannot pass the float test: its squared
// distance already rounds to at least the reach squared. Slots far off or
// nowhere (a NaN) are not truncated and always get the float test, and so
// does every pair with a slot a swallow moved.
//
// Where floats are in hardware the float test is as cheap as the one on
// whole units, and filing the units only adds work (a full-table tick
// measured 7% slower on x86-64 with it): only a soft-float build files
// them (collide_in_units). (Settling the nearer pairs on finer units too
// was tried: on the handheld the filing cost more than the float tests it
// saved.)
constexpr float UNIT_LIMIT = 1e6f;
int32_t unit_x[MAX_OBJECTS], unit_y[MAX_OBJECTS];
uint8_t in_units[MAX_OBJECTS];

inline bool surely_apart(int i, int j)
{
    if (!in_units[i] || !in_units[j])
        return false;
    const int32_t far = world.objects[i].radius + world.objects[j].radius + 2;
    const int32_t dx = unit_x[j] - unit_x[i], dy = unit_y[j] - unit_y[i];
    return dx >= far || dx <= -far || dy >= far || dy <= -far;
}

// The cell column (or row) of coordinate v: clamping keeps neighbours
// neighbours, and a NaN, which touches nothing, lands in cell 0.
int cell_of(float v, float cell, int cells)
{
    float c = v / cell;
    if (!(c >= 1))
        return 0;
    if (c >= (float)(cells - 1))
        return cells - 1;
    return (int)c;
}

int collide_pairs_grid()
{
    // A small table is cheaper to test pair by pair than to file.
    const int n = world.object_count;
    if (n <= GRID_MIN_OBJECTS || n > MAX_OBJECTS)
        return collide_pairs_full();
    const int words = (n + 63) / 64;
    const bool units = collide_in_units != 0;  // read once: the loops below keep it at hand
    int max_radius = 0;
    for (int k = 0; k < n; k++) {
        int r = world.objects[k].radius;
        if (r < 0 || r > MAX_GRID_RADIUS)
            return collide_pairs_full();
        max_radius = r > max_radius ? r : max_radius;
    }
    // Two units beyond the reach absorb the rounding of the float test.
    float cell = (float)(2 * max_radius + 2);
    const float side = arena_width > arena_height ? arena_width : arena_height;
    if (cell < side / GRID)
        cell = side / GRID;
    const int cols = (int)(arena_width / cell) + 1 < GRID ? (int)(arena_width / cell) + 1 : GRID;
    const int rows = (int)(arena_height / cell) + 1 < GRID ? (int)(arena_height / cell) + 1 : GRID;

    for (int y = 0; y < rows; y++)
        for (int x = 0; x < cols; x++) {
            grid[y][x] = SlotSet{};
            cell_filled[y][x] = 0;
        }
    for (int k = 0; k < n; k++) {
        int cx = cell_of(world.objects[k].x, cell, cols), cy = cell_of(world.objects[k].y, cell, rows);
        cell_x[k] = (uint8_t)cx;
        cell_y[k] = (uint8_t)cy;
        grid[cy][cx].w[k >> 6] |= 1ull << (k & 63);
        cell_filled[cy][cx] = 1;
        if (!units)
            continue;
        const Object& o = world.objects[k];
        in_units[k] = o.x > -UNIT_LIMIT && o.x < UNIT_LIMIT && o.y > -UNIT_LIMIT && o.y < UNIT_LIMIT;
        if (in_units[k]) {
            unit_x[k] = (int32_t)o.x;
            unit_y[k] = (int32_t)o.y;
        }
    }

    SlotSet moved_set{};
    int collided = 0;
    for (int i = 0; i < n; i++) {
        if (world.objects[i].live == 0)
            continue;
        // Every later partner is a candidate once the row's own object has
        // moved, before this row or in it.
        bool all = (moved_set.w[i >> 6] >> (i & 63)) & 1;
        const uint64_t* near[9];
        int near_count = 0;
        if (!all) {
            const int x0 = cell_x[i] > 0 ? cell_x[i] - 1 : 0;
            const int x1 = cell_x[i] + 1 < cols ? cell_x[i] + 1 : cols - 1;
            const int y0 = cell_y[i] > 0 ? cell_y[i] - 1 : 0;
            const int y1 = cell_y[i] + 1 < rows ? cell_y[i] + 1 : rows - 1;
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++)
                    if (cell_filled[y][x])
                        near[near_count++] = grid[y][x].w;
        }
        // Only partners after i: the words before first stay unread. A
        // word's candidates are gathered when the walk reaches it; a swallow
        // in this row only ever widens them to all.
        const int first = (i + 1) >> 6;
        for (int w = first; w < words; w++) {
            uint64_t bits = ~0ull;
            if (!all) {
                bits = moved_set.w[w];
                for (int c = 0; c < near_count; c++)
                    bits |= near[c][w];
            }
            if (w == first)
                bits &= ~0ull << ((i + 1) & 63);
            while (bits) {
                const int j = w * 64 + __builtin_ctzll(bits);
                bits &= bits - 1;
                if (j >= n)
                    break;
                if (world.objects[j].live == 0)
                    continue;
                // Only slots that have not moved since the pass began.
                if (units && !all && !((moved_set.w[w] >> (j & 63)) & 1) &&
                    surely_apart(i, j))
                    continue;
                if (!touching(world.objects[i], world.objects[j]))
                    continue;
                int moved = 0;
                collide_pair(i, j, &moved);
                collided = 1;
                if (moved) {
                    moved_set.w[i >> 6] |= 1ull << (i & 63);
                    moved_set.w[j >> 6] |= 1ull << (j & 63);
                    all = true;
                    bits = (j & 63) == 63 ? 0 : ~0ull << ((j & 63) + 1);
                }
            }
        }
    }
    return collided;
}

}  // namespace

int collide_full_loop = 0;
#if defined(__SOFTFP__)
int collide_in_units = 1;
#else
int collide_in_units = 0;
#endif

void collide_all()
{
    int collided = collide_full_loop ? collide_pairs_full() : collide_pairs_grid();

    if (collided && world.collision_sound_delay == 0) {
        world_play_sound(SOUND_COLIZE);
        world.collision_sound_delay = 4;
    }
    if (world.collision_sound_delay != 0)
        world.collision_sound_delay--;
}

void move_objects()
{
    const double step = (arena_width / 640 + 1) * 0.5;
    for (int i = 0; i < world.object_count; i++) {
        Object& o = world.objects[i];
        if (o.type == TYPE_CREATOR) {
            hatch_creator(i);
        } else if (o.live != 0) {
            o.x = (float)(o.x + o.vx * step);
            o.y = (float)(o.y + o.vy * step);
        }
    }
}

void check_edges()
{
    for (int i = 0; i < world.object_count; i++) {
        Object& o = world.objects[i];
        if (o.live == 0)
            continue;
        float r = (float)o.radius;
        if (!(o.x - r >= 0 && o.x + r < arena_width && o.y - r > 0 && o.y + r < arena_height))
            destroy_object(i);
    }
}
