// effects.cpp -- the drawing helpers of the intro and ending scenes: a
// creature placed by pixel with its eyes turned to a heading, a ring of
// six sprites about the arena centre, and an exhaust jet of particles.
//
// None of them keeps state; the sequence that calls them owns its frame
// loop, its backdrop and its page flip.
#include "effects.h"

#include <SDL.h>
#include <cmath>
#include <cstdlib>

#include "../world/world.h"
#include "framebuffer.h"
#include "looks_random.h"
#include "render_seams.h"

void (*draw_creature_hook)(int x, int y, float angle, int k, int eye_distance) = nullptr;

// The in-game look of a player: body sprite, then the two eyes a sixth of
// a turn either side of the heading, eye_distance arena units out.
void draw_creature(int x, int y, float angle, int k, int eye_distance)
{
    if (draw_creature_hook)
        draw_creature_hook(x, y, angle, k, eye_distance);
    blit_sprite(player_sprites[k], x - PLAYER_RADIUS / arena_scale, y - PLAYER_RADIUS / arena_scale);
    for (int side = -1; side <= 1; side += 2) {
        double theta = (double)angle + side * (PI / 6);
        int ex = (int)(arena_scale * x + eye_distance * sin(theta) - 6.0) / arena_scale;
        int ey = (int)(arena_scale * y + eye_distance * cos(theta) - 6.0) / arena_scale;
        blit_sprite(eye_sprites[k], ex, ey);
    }
}

void draw_sprite_ring(int kind, int start_angle, int radius)
{
    SDL_Surface* sprite = kind == 0 ? type_sprites[TYPE_BALL] : kind == 1 ? bonus_sprites[0] : bonus_sprites[1];
    const int h = 8 / arena_scale;
    int a = start_angle;
    for (int step = 0; step < 6; step++, a += 60) {
        double theta = (double)(float)a / 180 * PI;
        int sx = (int)((screen_width / 2 - h) + radius * sin(theta));
        int sy = (int)((screen_height / 2 - h) + radius * cos(theta));
        blit_sprite(sprite, sx, sy);
    }
}

// One particle per call, blown backwards from the heading within a
// 45-degree cone, in the bright half of the yellow ramp.
void emit_exhaust(float x, float y, float angle)
{
    const int count = (5 / arena_scale) / arena_scale;
    for (int n = 0; n < count; n++) {
        float theta = looks_exhaust_spread() + angle;
        double ux = sin((double)theta) * -0.08 * 10;
        int r1 = looks_rand();
        double uy = cos((double)theta) * -0.08 * 10;
        int r2 = looks_rand();
        int r3 = looks_rand();
        add_particle((int)(x * 256.0f), (int)(y * 256.0f), (int)(ux * (r1 % 512)),
                     (int)(uy * (r2 % 512)), RAMP_YELLOW + r3 % 16, 30);
    }
}
