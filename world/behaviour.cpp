// behaviour.cpp -- what the creatures do beyond bouncing: homing on the
// nearest player, the magnetic holes' pull, and what happens when a player
// touches something (toolkit thefts, touch points, bonus letters, links).
#include <cmath>
#include <cstdlib>

#include "world.h"

void home_on_player(int i)
{
    Object& o = world.objects[i];

    // Players in their grace period, hatching or out of lives are not
    // chased; with nobody to chase everything drifts to the centre.
    float best = 409600;  // 640 squared: a player that far is never chosen
    int target = -1;
    for (int p = 0; p < world.player_count && p < MAX_OBJECTS; p++) {
        const Object& pl = world.objects[p];
        if (pl.live == 0 || pl.timer != 0)
            continue;
        float dx = pl.x - o.x, dy = pl.y - o.y;
        float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            target = p;
        }
    }
    float tx, ty;
    if (target >= 0) {
        tx = world.objects[target].x;
        ty = world.objects[target].y;
    } else {
        tx = arena_width / 2;
        ty = arena_height / 2;
    }
    float dx = tx - o.x, dy = ty - o.y;

    if (o.type == TYPE_LUNATIC) {
        // Now and then a lunatic bolts off in a direction of its own.
        if (world_rand() == 0) {
            int rx = world_rand();
            long long ry = (long long)world_rand() + 1;
            dx = (float)rx;
            dy = (float)ry;
        }
    }

    set_length(&dx, &dy, o.type == TYPE_BBALL ? world.bball_accel : world.ball_accel);
    o.vx += dx;
    o.vy += dy;
}

void magnetic_pull(int i)
{
    Object& o = world.objects[i];
    const int pull = (world.game_mode == MODE_COOPERATIVE) ? 200 : 50;
    const float cap = world.ball_accel * 4 / 5;
    for (int k = 0; k < world.object_count; k++) {
        const Object& h = world.objects[k];
        if (h.live == 0 || h.timer != 0 || h.type != TYPE_MAGNETIC_HOLE)
            continue;
        float dx = h.x - o.x, dy = h.y - o.y;
        int d = whole_sqrt(dx * dx + dy * dy);
        float f = (d == 0) ? cap : pull * world.ball_accel / d;
        if (f > cap)
            f = cap;
        set_length(&dx, &dy, f);
        o.vx += dx;
        o.vy += dy;
    }
}

// i is a player, j its partner (never a hole).
void player_contact(int i, int j)
{
    Object& p = world.objects[i];
    Object& q = world.objects[j];

    // Two toolkits cancel out into a swap of masses.
    if (p.has_toolkit && q.has_toolkit) {
        float m = p.mass;
        p.mass = q.mass;
        q.mass = m;
        p.has_toolkit = 0;
        q.has_toolkit = 0;
    }
    // A toolkit steals everything above the victim's base values.
    if (q.type == TYPE_BBALL && p.has_toolkit) {
        p.mass += q.mass - world.ball_mass;
        q.mass = world.ball_mass;
        p.has_toolkit = 0;
    } else if (q.type == TYPE_PLAYER && p.has_toolkit) {
        p.mass += q.mass - world.player_mass;
        p.accel += q.accel - world.player_accel;
        p.has_toolkit = 0;
        q.mass = world.player_mass;
        q.accel = (float)(world.player_accel - 0.13);
    }
    if (q.has_toolkit) {
        q.mass += p.mass - world.player_mass;
        q.accel += p.accel - world.player_accel;
        q.has_toolkit = 0;
        p.mass = type_mass(q.type);
        p.accel = (float)(world.player_accel - 0.13);
    }

    if (world.game_mode == MODE_COOPERATIVE)
        p.score += 1;

    switch (q.letter) {
    case 'A':
        p.accel = (float)(p.accel + 0.13);
        p.score += 10;
        break;
    case 'M':
        p.mass = (float)(p.mass + 0.8);
        p.score += 10;
        break;
    case 'T':
        p.mass = world.player_mass;
        p.accel = (float)(world.player_accel - 0.13);
        p.score -= 30;
        break;
    case 'G': {
        int extra_accel = world_rand() % 5;
        p.accel = (float)(p.accel + extra_accel * 0.13);
        int extra_mass = world_rand() % 10;
        p.mass = (float)(p.mass + extra_mass * 0.8);
        p.score += 30;
        break;
    }
    case 'S':
        p.has_toolkit = 1;
        p.score += 30;
        break;
    default:
        break;
    }
    q.letter = ' ';
    if (q.type == TYPE_LETTER)
        q.type = TYPE_BALL;

    // "Spit": a touched ball may stay tied to the player. A chance of 0
    // would divide by zero, so it means no links.
    if (q.type == TYPE_BALL && world.spit_enabled && world.spit_chance > 0) {
        if (world_rand() % world.spit_chance == 0)
            q.link = i;
    }
    if (world.game_mode == MODE_DEATH_MATCH && q.type == TYPE_PLAYER && world.spit_enabled && world.spit_chance > 0) {
        if (world_rand() % (2 * world.spit_chance) == 0)
            q.link = i;
    }
}
