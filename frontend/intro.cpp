// intro.cpp -- the introduction at start-up and the ending after the last
// level.
//
// Both are long crawls over the star field with a small scene played
// beside the text. The intro tells the rules: a ring of enemy balls
// forms, the player's creature appears in the middle and bounces it away,
// two rings of bonus balls come and go, and a big ball knocks the
// creature off the screen. The ending lifts the players' creatures into
// view, lets them hover and look about, then flies them off. The scene
// moves every frame, drawn or not; only the drawing is skipped when a
// frame is late.
#include "intro.h"

#include <SDL.h>
#include <cmath>
#include <cstdlib>

#include "../render/effects.h"
#include "../render/fade.h"
#include "../render/frame.h"
#include "../render/framebuffer.h"
#include "../render/looks_random.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../sound/sound.h"
#include "../world/world.h"
#include "input.h"
#include "story.h"

const char* const intro_lines[INTRO_LINES] = {
    // The story.
    "Somewhere in the galaxy", "...", "Once upon a time", "the evil", "TUMBIX",
    "exhausted all the resources", "of their home planet", "...", "Their emperor",
    "THE DARK APPLEPOLISHER",
    "deployed his brutal", "hyperspace commandos", "to wipe out", "a human civilization",
    "and claim Earth's", "resources for his", "realms...", "The nations of Earth",
    "chose their best warriors", "to defend our planet",
    "...", "These champions were", "biologically mutated", "into special creatures.",
    "Their entities were reduced", "to mere chests and eyes", "...", "These qualities allow",
    "them to operate", "in the enemy's domain",
    "...", "Your battle for a new world", "begins", "", "NOW", "...", "Your mission is to",
    "bounce all", "TUMBIX fighters", "from your sector",
    "...", "Some of them are", "deserters", "The green ones give you", "acceleration",
    "the blue ones give you", "more weight", "...", "Look out", "for",
    "mighty", "super-spherical", "megaheavy", "ultra green", "B_BALL", "...",
    "", "",
    // The credits.
    "THE TUMBIX TEAM",
    "...",
    "presents",
    "a new implementation",
    "of TUMBIX",
    "for SDL",
    "...",
    "GAME DESIGN",
    "the Tumbix team",
    "after the original game",
    "...",
    "CODE",
    "the Tumbix team",
    "in plain C++17",
    "one file per concern",
    "and not one byte",
    "allocated in play",
    "...",
    "GRAPHICS",
    "computed at start-up",
    "from a palette",
    "of 256 colours",
    "not a single sprite",
    "was drawn by hand",
    "...",
    "SOUND",
    "seven effects",
    "synthesized",
    "from pure arithmetic",
    "...",
    "TESTING",
    "the Tumbix team",
    "and a very patient",
    "fake clock",
    "that never sleeps",
    "...",
    "THANKS TO",
    "SDL 1.2",
    "through sdl12-compat",
    "SDL mixer",
    "SDL gfx",
    "GoogleTest",
    "Google Benchmark",
    "Debian",
    "and everyone",
    "who keeps them alive",
    "...",
    "KEYS THAT SHOULD",
    "NOT BE PRESSED",
    "...",
    "the power button",
    "while the game saves",
    "...",
    "the reset switch",
    "in sector 99",
    "...",
    "any key",
    "while the cat",
    "sleeps on it",
    "...",
    "the volume key",
    "at three in the morning",
    "...",
    "the coffee mug",
    "(not a key",
    "but people try)",
    "...",
    "CTRL+ALT+DEL",
    "in the middle",
    "of a perfect game",
    "...",
    "the key labelled",
    "DO NOT PRESS",
    "(you pressed it",
    "didn't you?)",
    "...",
    "the same button",
    "ten times a second",
    "to skip this text",
    "(once is enough)",
    "...",
    "REMEMBER",
    "a TUMBIX never sleeps",
    "it waits 15384",
    "microseconds",
    "between frames",
    "...",
    "no balls were harmed",
    "in the making",
    "of this game",
    "(well, most of them",
    "went over the edge)",
    "...",
    "100% recycled pixels",
    "...",
    "If you can read this",
    "you are too close",
    "to the horizon",
    "...",
    "Now press a button",
    "and bounce them all",
    "...",
    "Good luck",
    "...",
    "TUMBIX",
    "2026 the Tumbix team",
    "...",
    "",
    "",
    "THE END",
};

const char* const ending_lines[ENDING_LINES] = {
    "Congratulations", "your mission is complete", "...", "The death of",
    "DARK APPLEPOLISHER", "caused the end", "of the whole", "TUMBIX civilization", "...",
    "Millions of",
    "innocent TUMBIX", "died in chaos", "caused by death", "of DARK APPLEPOLISHER", "...",
    "You have killed", "innocent TUMBIX", "You killer", "You murderer", "You...you..you..",
    "...", "And now", "Wait for", "The greatest", "Game", "For", "Linux", "...", "TUMBIX II",
    "...", "",
};

// ---------------------------------------------------------------------------
// Particle bursts

// Particles start anywhere in a screen-sized area right of and below the
// screen and, moving in a straight line for their 100 ticks of life, all
// arrive on the target together.
static void gather_particles(int tx, int ty, double count, int colour_base)
{
    const int S = arena_scale;
    for (int i = 0; i < count; i++) {
        int e = looks_rand() % arena_width;
        int g = looks_rand() % arena_height;
        int r = looks_rand();
        add_particle(S * e * 256, S * g * 256, S * (((tx - e) * 256) / 100),
                     S * (((ty - g) * 256) / 100), colour_base + r % 32, 100);
    }
}

void hexagon_burst(int radius)
{
    if (sound_on)
        play_sound(SOUND_CREATOR1);
    const double count = PI * 8 * 8 / arena_scale / arena_scale;  // a ball's area
    for (int a = 0; a < 360; a += 60) {
        int tx = (int)(screen_width / 2 + sin(-PI * a / 180) * radius);
        int ty = (int)(screen_height / 2 - cos(PI * a / 180) * radius);
        gather_particles(tx, ty, count, RAMP_RED);
    }
}

void centre_burst()
{
    if (sound_on)
        play_sound(SOUND_CREATOR1);
    const double count = PI * PLAYER_RADIUS * PLAYER_RADIUS / arena_scale / arena_scale;  // a creature's area
    gather_particles(screen_width / 2, screen_height / 2, count, RAMP_YELLOW_UP);
}

// The creatures' eyes sweep from +45 degrees to -45 about their heading
// quickly, and back at half the speed.
static void sweep_eyes(float* angle, float* step)
{
    *angle += *step;
    if (*angle < -PI / 4) {
        *angle = (float)(-PI / 4);
        *step = 0.015f;
    }
    if (*angle > PI / 4) {
        *angle = (float)(PI / 4);
        *step = -0.03f;
    }
}

// ---------------------------------------------------------------------------
// The intro

static Crawl intro_crawl;

void intro_sequence()
{
    if (!screen)
        return;
    const int W = screen_width, H = screen_height, S = arena_scale;

    fade_out_once();
    Crawl* c = &intro_crawl;
    crawl_begin(c, INTRO_LINES, intro_lines, 0);

    // The rings start on the circle through the screen corners: out of
    // sight, and not drawn until they come closer.
    const float R = sqrtf((float)((W / 2) * (W / 2) + (H / 2) * (H / 2)));
    float ring_radius[3] = {R, R, R};
    float ring_speed[3] = {0.0f, (float)(0.6 / S), (float)(0.6 / S)};
    float ring_angle = 0.0f;
    float eye_angle = 0.0f, eye_step = 0.03f;
    int creature_x = 0, creature_y = 0;  // x 0: not shown yet
    int ball_x = 0, ball_y = 0;          // x 0: not shown yet
    int ring_counter = 0, creature_counter = 0;

    if (sound_on)
        play_sound(SOUND_START);

    const int end = 200 * INTRO_LINES + 2000;
    for (; c->f < end; c->f++) {
        if (crawl_frame_late(c)) {
            update_particles();
        } else {
            crawl_draw_backdrop();
            // A ring bounces off the creature when it has closed in to the
            // two radii together; it then leaves as red balls. Being a
            // drawing matter, a bounce waits for a drawn frame.
            for (int k = 0; k < 3; k++) {
                if (ring_radius[k] <= (float)(14 / S + 8 / S)) {
                    ring_speed[k] = (float)(-6 / S);
                    if (sound_on)
                        play_sound(SOUND_COLIZE);
                }
                if (R > ring_radius[k])
                    draw_sprite_ring(ring_speed[k] > 0 ? k : 0, (int)ring_angle,
                                     (int)ring_radius[k]);
            }
            if (ball_x != 0 && ball_y >= -19)
                blit_sprite(type_sprites[TYPE_BBALL], ball_x - 16 / S, ball_y);
            update_and_draw_particles();
            crawl_draw_lines(c);
            if (creature_x != 0)
                draw_creature(creature_x, creature_y, eye_angle, 0, 10);
            if (c->last_line == 34 && creature_counter == 0) {
                centre_burst();
                creature_counter = 1;
            }
            crawl_show();
        }

        // The scene moves on in every frame.
        if (c->last_line > 10 && ring_counter == 0) {
            ring_counter = 2;
            hexagon_burst(H / 2 - 20);
        } else if (ring_counter != 0) {
            ring_counter++;
            if (ring_counter == 100)
                ring_radius[0] = (float)(H / 2 - 20);
            if (ring_counter > 100) {
                ring_radius[0] -= ring_speed[0];
                ring_angle += 0.3f;
            }
        }
        sweep_eyes(&eye_angle, &eye_step);
        if (c->last_line > 43)
            ring_radius[1] -= ring_speed[1];
        if (c->last_line > 45)
            ring_radius[2] -= ring_speed[2];
        if (c->last_line > 56 && ball_x == 0) {
            ball_x = W / 2;
            ball_y = H + 30;
        }
        if (ball_x != 0)
            ball_y--;
        if (ball_y > 0 && ball_y < H / 2 + 7) {
            if (creature_y == H / 2 && sound_on)
                play_sound(SOUND_END);
            creature_y -= 10;
        }
        if (creature_counter != 0) {
            creature_counter++;
            if (creature_counter == 100) {
                creature_x = W / 2;
                creature_y = H / 2;
                ring_speed[0] = (float)(1.5 / S);
                if (sound_on)
                    play_sound(SOUND_CREATOR2);
                eye_angle = (float)PI;
            }
        }

        crawl_pace(c);
        read_pad();
        // Any skip button ends the intro, even one held from before; the
        // game starts once it has been let go.
        if (crawl_skip_down()) {
            fade_out_once();
            do {
                clock_sleep_us(5000);
                read_pad();
            } while (crawl_skip_down());
            return;
        }
    }
    fade_out_once();
    SDL_SetClipRect(screen, nullptr);
}

// ---------------------------------------------------------------------------
// The ending

static Crawl ending_crawl;

void ending_sequence()
{
    const int W = screen_width, H = screen_height, S = arena_scale;
    float y = (float)(H + 20);
    if (!screen) {
        clear_particles();
        return;
    }
    fade_out_once();
    clear_particles();
    const int divisor = world.player_count == 1 ? 1 : world.player_count - 1;
    Crawl* c = &ending_crawl;
    crawl_begin(c, ENDING_LINES, ending_lines, 0);

    if (sound_on)
        play_sound(SOUND_START);

    float spacing = 0.0f;
    float eye_angle = (float)PI, eye_step = 0.0f;
    float eye_distance = 10.0f, eye_velocity = 2.0f;
    int first_frame = 1;
    float xs[MAX_PLAYERS];

    const int end = 200 * ENDING_LINES + 1000;
    for (; c->f < end; c->f++) {
        // The players stand side by side about the centre, spread wider
        // the lower they are.
        for (int k = 0; k < world.player_count && k < MAX_PLAYERS; k++)
            xs[k] = (float)(W / 2) + spacing * -0.5f + spacing * (float)k / (float)divisor;

        if (crawl_frame_late(c)) {
            update_particles();
        } else {
            crawl_draw_backdrop();
            update_and_draw_particles();
            crawl_draw_lines(c);
            if (!first_frame)
                for (int k = 0; k < world.player_count && k < MAX_PLAYERS; k++)
                    draw_creature((int)xs[k], (int)y, eye_angle, k, (int)eye_distance);
            first_frame = 0;
            crawl_show();
        }

        spacing = ((y * (float)(200 * world.player_count - 200)) / (float)H +
                   (float)(20 * world.player_count - 20)) / (float)S;
        if (y <= (float)(H / 2) && c->last_line <= 16) {
            // Hovering: look about; from "died in chaos" on the eyes open
            // wide on a damped spring.
            sweep_eyes(&eye_angle, &eye_step);
            if (c->last_line > 10) {
                float pull = eye_velocity + (20.0f - eye_distance) / 10.0f;
                eye_velocity = (float)(pull * 0.98);
                eye_distance += eye_velocity;
            }
        } else {
            // Rising on exhaust jets, looking up.
            y = (float)(y + -0.6 / S);
            for (int k = 0; k < world.player_count && k < MAX_PLAYERS; k++) {
                float x = (float)(W / 2) + spacing * -0.5f + spacing * (float)k / (float)divisor;
                emit_exhaust(x * (float)S, y * (float)S, (float)PI);
            }
            eye_angle = (float)PI;
            eye_distance = 10.0f;
        }

        crawl_pace(c);
        read_pad();
        // As in the story messages, but only once the second line is up.
        if (c->last_line > 0 && crawl_skip_released(c))
            break;
    }
    fade_out_once();
}
