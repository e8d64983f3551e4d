// handheld_cost.cpp -- the scenes whose ARM instructions and cycles
// tools/handheld_cost.sh counts under qemu: the work to count runs between
// tumbix_cost_begin() and tumbix_cost_end(), two empty functions the
// counter finds by name in the emulator's log. A scene may count several
// segments (one a tick); the counter reports each.
//
//   handheld-cost SCENE
//
// Whole main-loop ticks (poll, world, draw, flip and timing), the game up
// as it starts, help labels on:
//   tick     the full table (255 live objects, nobody touching), every
//            non-player linked to a player, the particle ring full
//   churn    the full table left to run CHURN_TICKS ticks: deaths,
//            explosions, letters and rebirths, one segment a tick
//   boss     the final level with a full ring, the boss exploding
//   respawn  the full table with a full ring, a player dying and being
//            reborn on it, RESPAWN_TRIES times from the same table
//   frame    the worst drawn frame's objects (254 of every type, the
//            ring full) placed apart, every non-player linked
//   menu     that table under the main menu
//   coop     COOP_TICKS ticks of an ordinary cooperative level
// and apart from them:
//   world    one world tick of the full table alone
//   crawl    the intro's busiest crawl frame, flip included
//   fade     a whole one-second fade (the script divides by its steps)
//   mix      the audio thread mixing eight looping effects, one segment
//            a buffer
//   copy     the picture copied to a device's frame buffer: the flip of
//            a device without page flipping
#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/intro.h"
#include "frontend/menu.h"
#include "frontend/story.h"
#include "platform/pad.h"
#include "platform/tick_clock.h"
#include "render/fade.h"
#include "render/frame.h"
#include "render/framebuffer.h"
#include "shell/compose.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "world/hooks.h"
#include "world/world.h"
#include "scenes.h"
#include "platform/platform_seams.h"

constexpr int COOP_TICKS = 20;
constexpr int CHURN_TICKS = 300;
constexpr int RESPAWN_TRIES = 10;

extern "C" __attribute__((noinline, used)) void tumbix_cost_begin()
{
    asm volatile("" ::: "memory");
}

extern "C" __attribute__((noinline, used)) void tumbix_cost_end()
{
    asm volatile("" ::: "memory");
}

// The game as it starts, then into the main loop's first tick; a level's
// start screen, the ending and the settings file are left out, since
// those are not ticks.
static void game_up()
{
    sim_headless_env();
    startup();
    main_loop_begin();
    set_world_hooks(WorldHooks{play_sound, nullptr, nullptr, nullptr, nullptr});
}

static Object prepared[MAX_OBJECTS];

// The full table as a playing game holds it, sound on.
static void full_table_in_play()
{
    scene_full_table(prepared);
    sound_on = sound_available;
    help_overlay = 1;
}

static void counted_tick()
{
    tumbix_cost_begin();
    main_loop_tick();
    tumbix_cost_end();
}

// The audio thread calls this after mixing each buffer: one segment runs
// from one buffer's end to the next's.
static void after_mix(void*, Uint8*, int)
{
    tumbix_cost_end();
    tumbix_cost_begin();
}

int main(int argc, char** argv)
{
    const char* which = argc > 1 ? argv[1] : "";
    if (strcmp(which, "world") == 0) {
        clock_use_fake(0);
        scene_full_table(prepared);
        scene_restore_table(prepared);
        world_tick();
        world_run_events();  // its sounds, as the main loop plays them
        scene_restore_table(prepared);
        tumbix_cost_begin();
        world_tick();
        world_run_events();  // its sounds, as the main loop plays them
        tumbix_cost_end();
    } else if (strcmp(which, "tick") == 0) {
        game_up();
        full_table_in_play();
        for (int s = MAX_PLAYERS; s < MAX_OBJECTS; s++)
            world.objects[s].link = s % MAX_PLAYERS;
        memcpy(prepared, world.objects, sizeof world.objects);
        scene_full_ring();
        main_loop_tick();
        scene_restore_table(prepared);
        scene_full_ring();
        counted_tick();
    } else if (strcmp(which, "churn") == 0) {
        game_up();
        full_table_in_play();
        for (int t = 0; t < CHURN_TICKS; t++)
            counted_tick();
        printf("ticks %d objects %d players alive %d\n", CHURN_TICKS, world.object_count, world.live_count[TYPE_PLAYER]);
    } else if (strcmp(which, "boss") == 0) {
        game_up();
        scene_final_level();
        sound_on = sound_available;
        help_overlay = 1;
        main_loop_tick();
        scene_full_ring();
        int boss = -1;
        for (int s = 0; s < world.object_count; s++)
            if (world.objects[s].type == TYPE_APPLEPOLISHER)
                boss = s;
        if (boss < 0) {
            fprintf(stderr, "no applepolisher on the final level\n");
            return 1;
        }
        tumbix_cost_begin();
        destroy_object(boss);
        main_loop_tick();
        tumbix_cost_end();
    } else if (strcmp(which, "respawn") == 0) {
        game_up();
        full_table_in_play();
        main_loop_tick();
        for (int k = 0; k < RESPAWN_TRIES; k++) {
            scene_restore_table(prepared);
            world_srand(100 + k);
            scene_full_ring();
            tumbix_cost_begin();
            destroy_object(k % MAX_PLAYERS);
            main_loop_tick();
            tumbix_cost_end();
        }
    } else if (strcmp(which, "frame") == 0 || strcmp(which, "menu") == 0) {
        game_up();
        scene_world_base(1);
        if (!scene_worst_frame_apart()) {
            fprintf(stderr, "the worst frame's objects do not fit apart\n");
            return 1;
        }
        sound_on = sound_available;
        world.game_mode = MODE_COOPERATIVE;
        world.level = 60;
        world.player_count = 5;
        if (strcmp(which, "menu") == 0) {
            menu_enter();
            world.game_state = STATE_MENU;
        }
        static Object table[MAX_OBJECTS];
        static Particle ring[MAX_PARTICLES];
        memcpy(table, world.objects, sizeof world.objects);
        memcpy(ring, world.particles, sizeof world.particles);
        main_loop_tick();
        memcpy(world.objects, table, sizeof world.objects);
        memcpy(world.particles, ring, sizeof world.particles);
        world.object_count = 254;
        counted_tick();
    } else if (strcmp(which, "crawl") == 0) {
        game_up();
        static Crawl crawl;
        crawl_begin(&crawl, INTRO_LINES, intro_lines, 0);
        int lines = 0;
        const int f = scene_busiest_crawl_frame(&lines);
        for (int pass = 0; pass < 2; pass++) {
            crawl.f = f;
            if (pass == 1)
                tumbix_cost_begin();
            crawl_draw_backdrop();
            update_and_draw_particles();
            crawl_draw_lines(&crawl);
            crawl_show();
        }
        tumbix_cost_end();
    } else if (strcmp(which, "fade") == 0) {
        game_up();
        scene_worst_frame();
        draw_frame(1);
        const int64_t slept = clock_fake_slept();
        tumbix_cost_begin();
        fade(screen, screen, 1);
        tumbix_cost_end();
        // Every step but the last sleeps one step's time.
        printf("steps %ld\n", (long)((clock_fake_slept() - slept) / 10000 + 1));
    } else if (strcmp(which, "mix") == 0) {
        game_up();
        if (!sound_on) {
            fprintf(stderr, "no sound device\n");
            return 1;
        }
        // The longest effects, looping on every channel.
        static const char* const files[2] = {"sounds/destroy2.wav", "sounds/end.wav"};
        Mix_Chunk* chunks[2];
        for (int k = 0; k < 2; k++) {
            chunks[k] = Mix_LoadWAV(files[k]);
            if (!chunks[k]) {
                fprintf(stderr, "%s: %s\n", files[k], Mix_GetError());
                return 1;
            }
        }
        const int channels = Mix_AllocateChannels(-1);
        for (int c = 0; c < channels; c++)
            Mix_PlayChannel(c, chunks[c % 2], -1);
        Mix_SetPostMix(after_mix, nullptr);
        SDL_Delay(600);
        Mix_SetPostMix(nullptr, nullptr);
        int freq = 0, channels_out = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels_out);
        printf("channels %d rate %d\n", channels, freq);
    } else if (strcmp(which, "copy") == 0) {
        game_up();
        scene_worst_frame();
        draw_frame(1);
        const SDL_PixelFormat* f = screen->format;
        SDL_Surface* device = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h,
                                                   f->BitsPerPixel, f->Rmask, f->Gmask,
                                                   f->Bmask, f->Amask);
        if (!device)
            return 1;
        SDL_BlitSurface(screen, nullptr, device, nullptr);
        tumbix_cost_begin();
        SDL_BlitSurface(screen, nullptr, device, nullptr);
        tumbix_cost_end();
        SDL_FreeSurface(device);
    } else if (strcmp(which, "coop") == 0) {
        game_up();
        scene_cooperative_level();
        sound_on = sound_available;
        uint32_t pad = 99;
        for (int t = 0; t < 100 + COOP_TICKS; t++) {
            scene_cooperative_step(&pad);
            if (t >= 100)
                tumbix_cost_begin();
            world_tick();
            world_run_events();  // its sounds, as the main loop plays them
            draw_frame(1);
            if (t >= 100)
                tumbix_cost_end();
            if (world.level != 65 || world.game_state != STATE_PLAYING) {
                world.level = 65;
                world.game_state = STATE_PLAYING;
                level_setup();
            }
        }
        printf("ticks %d objects %d\n", COOP_TICKS, world.object_count);
    } else {
        fprintf(stderr,
                "usage: handheld-cost "
                "tick|churn|boss|respawn|frame|menu|coop|world|crawl|fade|mix|copy\n");
        return 2;
    }
    return 0;
}
