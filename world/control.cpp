// control.cpp -- player control: the per-player control records turn into
// headings and thrust; thrust ends the grace period and leaves exhaust.
#include <cmath>
#include <cstdlib>

#include "world.h"

namespace {

// Headings of the eight-way direction codes 1..8 (0 = none):
// up-left, up-right, down-right, down-left, left, right, up, down.
const float direction_angle[9] = {
    0.0f,
    (float)(-3 * PI / 4),
    (float)(3 * PI / 4),
    (float)(PI / 4),
    (float)(-PI / 4),
    (float)(-PI / 2),
    (float)(PI / 2),
    (float)PI,
    0.0f,
};

constexpr double rotate_step = 0.17453292519943295;  // ten degrees
}  // namespace

void apply_controls()
{
    // Only the players in this game: a record above player_count is left
    // over from a larger earlier game.
    int players = world.player_count < MAX_PLAYERS ? world.player_count : MAX_PLAYERS;
    for (int i = 0; i < players; i++) {
        Object& o = world.objects[i];
        // A hatching player (a creator) cannot steer.
        if (o.live == 0 || o.type != TYPE_PLAYER)
            continue;
        const Control& c = world.controls[i];
        if (c.mode == 1) {
            if (c.buttons >= 1 && c.buttons <= 8) {
                o.angle = direction_angle[c.buttons];
                thrust(i, 1.0);
            }
        } else if (c.mode == 2) {
            if (c.buttons & 1)
                o.angle = (float)(o.angle + rotate_step);
            if (c.buttons & 2)
                o.angle = (float)(o.angle - rotate_step);
            if (c.buttons & 4)
                thrust(i, 1.0);
        }
    }
}

float exhaust_spread()
{
    return (float)((double)(world_rand() % 45 - 22) / 180 * PI);
}

void thrust(int i, double power)
{
    Object& o = world.objects[i];
    o.timer = 0;
    o.vx = (float)(o.vx + sin((double)o.angle) * power * o.accel);
    o.vy = (float)(o.vy + cos((double)o.angle) * power * o.accel);

    // Exhaust goes out backwards, spread by up to 22 degrees either way, at
    // a random fraction of up to twice the exhaust speed.
    const int count = (5 / arena_scale) / arena_scale;
    for (int n = 0; n < count; n++) {
        float a = exhaust_spread();
        int sx = (int)(o.x * 256);
        int sy = (int)(o.y * 256);
        float heading = a + o.angle;
        double ex = o.vx - sin((double)heading) * power * o.accel * 10;
        int p = world_rand();
        double ey = o.vy - cos((double)heading) * power * o.accel * 10;
        int q = world_rand();
        int c = world_rand();
        add_particle(sx, sy, (int)(ex * (p % 512)), (int)(ey * (q % 512)), 96 + c % 16, 10);
    }
}
