// motion.cpp -- the physical step: link forces, grace countdown, homing and
// friction; the pairwise collision pass with its rate-limited sound;
// movement interleaved with hatching; and the arena edge.
#include <cmath>

#include "hooks.h"
#include "world.h"

int collision_sound_delay = 0;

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
    Object& o = objects[i];
    int l = o.link;
    // The link is an index: anything that does not name another live slot
    // of the world is dropped rather than followed.
    if (l < 0 || l >= object_count || l == i || objects[l].live == 0) {
        o.link = -1;
        return;
    }
    Object& t = objects[l];
    float dx = o.x - t.x, dy = o.y - t.y;
    int d = (int)sqrt((double)(dx * dx + dy * dy));
    if (!(d > 127 || game_mode == MODE_COOPERATIVE))
        return;
    int k = d - 64;
    if (k < 0)
        k = 3 * k;
    k = k / 8;
    float f = k * ball_accel;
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
    const bool magnetic = objects[hole].type == TYPE_MAGNETIC_HOLE;
    if (objects[other].type != TYPE_APPLEPOLISHER)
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
    for (int i = 0; i < object_count; i++) {
        Object& o = objects[i];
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
        o.vx = o.vx * friction;
        o.vy = o.vy * friction;
    }
}

void collide_all()
{
    int collided = 0;
    for (int i = 0; i < object_count; i++) {
        // Tested once: a partner destroyed below stays the first partner
        // for the rest of its row.
        if (objects[i].live == 0)
            continue;
        Object& a = objects[i];
        for (int j = i + 1; j < object_count; j++) {
            Object& b = objects[j];
            if (b.live == 0)
                continue;
            float dx = b.x - a.x, dy = b.y - a.y;
            int reach = a.radius + b.radius;
            if (!(dx * dx + dy * dy < (float)(reach * reach)))
                continue;

            // Holes swallow; no impulse for a pair with a hole in it.
            if (is_hole(a.type) || is_hole(b.type)) {
                if (is_hole(a.type))
                    swallow(i, j);
                else
                    swallow(j, i);
                collided = 1;
                continue;
            }

            if (a.type == TYPE_PLAYER)
                player_contact(i, j);

            // The lighter partner is kicked harder; a lunatic's negative
            // ratio turns the push into a pull.
            float m;
            if (b.type == TYPE_LUNATIC)
                m = -player_mass / lunatic_mass;
            else if (a.type == TYPE_LUNATIC)
                m = -lunatic_mass / player_mass;
            else
                m = a.mass / b.mass;
            float kx = dx, ky = dy;
            set_length(&kx, &ky, m * bounce);
            b.vx += kx;
            b.vy += ky;
            kx = dx;
            ky = dy;
            set_length(&kx, &ky, (1 / m) * bounce);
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
            collided = 1;
        }
    }

    if (collided && collision_sound_delay == 0) {
        if (sound_on)
            world_play_sound(SOUND_COLIZE);
        collision_sound_delay = 4;
    }
    if (collision_sound_delay != 0)
        collision_sound_delay--;
}

void move_objects()
{
    const double step = (arena_width / 640 + 1) * 0.5;
    for (int i = 0; i < object_count; i++) {
        Object& o = objects[i];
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
    for (int i = 0; i < object_count; i++) {
        Object& o = objects[i];
        if (o.live == 0)
            continue;
        float r = (float)o.radius;
        if (!(o.x - r >= 0 && o.x + r < arena_width && o.y - r > 0 && o.y + r < arena_height))
            destroy_object(i);
    }
}
