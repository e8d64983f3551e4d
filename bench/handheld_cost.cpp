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
// and the ticks of the most events one tick can hold:
//   letters  the full table, every non-player a letter, all 255 thrown
//            out at once (250 letters burst, five players burst and are
//            reborn on the table of dead letters)
//   boss99   the worst frame's 254 objects with the boss, level 99, all
//            thrown out at once
//   linked   the tick scene's linked full table, all thrown out at once
//   reborn   the full table, its five players dying and reborn at once
//   bossboom the worst frame's table, its boss exploding
//   bigballs a late level's table of big balls in every slot but the
//            players', all thrown out at once, every one bursting (the
//            tick's bonus rolls turn some into letters instead: their
//            bursts are held in the same tick besides, see below)
// and apart from them:
//   nofit    one free-place search that fails: a player's on a table
//            packed so that no candidate fits (the search alone)
//   events   one segment an event, named on the output's "event" lines:
//            each type's burst and implosion, a rebirth and a creation on
//            the full table (search, implosion and the rest)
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
#include "world/bursts.h"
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

// What the tick streams through the data cache, for the script's cache
// charge: "streams READ WRITTEN", in bytes, each pass over a buffer too
// big for the 16 KB cache counted whole (a conservative bound: no line is
// assumed to stay). A drawn tick: the backdrop read and the screen
// written by its blit; the screen read and written once more for what is
// drawn over it (objects, lines, labels, status strip); the particle ring
// read and written back, and a line written for each live particle
// plotted; and the object table read and written back by each of the
// world's eight passes over it (controls, counts, forces, collisions,
// movement, edges, the check, drawing). The flip's copy is the copy
// scene's, the mixing the mix scene's: a copy reads the screen and writes
// the device's; mixing reads every channel's samples and writes the
// buffer twice (mixed, then handed to the device); a fade step reads the
// picture and its faded copy and writes the screen. A tick that throws
// out the table writes, besides, what it keeps of each burst it holds
// back (at most a slot's each; the generator's copies it reads back are
// the few of the bursts it then writes).
static long live_particles()
{
    long live = 0;
    for (const Particle& p : world.particles)
        live += p.life > 0;
    return live;
}

static long surface_bytes(const SDL_Surface* s)
{
    return s ? (long)s->pitch * s->h : 0;
}

static void print_streams(long read, long written)
{
    printf("streams %ld %ld\n", read, written);
}

static void report_streams(bool drawn, bool table, const SDL_Surface* backdrop = arena_background,
                           int held_bursts = 0)
{
    long read = 0, written = held_bursts * (long)sizeof(HeldBurst);
    if (drawn) {
        read += surface_bytes(backdrop) + surface_bytes(screen) + (long)sizeof world.particles;
        written += 2 * surface_bytes(screen) + (long)sizeof world.particles + 32 * live_particles();
    }
    if (table) {
        read += 8 * (long)sizeof world.objects;
        written += 8 * (long)sizeof world.objects;
    }
    print_streams(read, written);
}

static void counted_tick()
{
    tumbix_cost_begin();
    main_loop_tick();
    tumbix_cost_end();
}

// Every non-player linked to a player, as the tick scene's table is.
static void link_to_a_player(Object& o, int slot)
{
    o.link = slot % MAX_PLAYERS;
}

static void make_a_letter(Object& o, int slot)
{
    static const char letters[] = "AMTGS";
    o.type = TYPE_LETTER;
    o.letter = letters[slot % 5];
    o.mass = world.letter_mass;
    o.radius = type_radius(TYPE_LETTER);
}

// The full table in play, each non-player changed by `shape` (if any), a
// first tick run on it, then the table and a full ring laid again for the
// counted tick.
static void full_table_ready(void (*shape)(Object&, int))
{
    game_up();
    full_table_in_play();
    for (int s = MAX_PLAYERS; s < MAX_OBJECTS && shape; s++)
        shape(world.objects[s], s);
    memcpy(prepared, world.objects, sizeof world.objects);
    scene_full_ring();
    main_loop_tick();
    scene_restore_table(prepared);
    scene_full_ring();
}

// The worst drawn frame's table (254 objects placed apart, the ring full)
// at `level`, under the main menu if asked, after a first tick: the boss's
// slot.
static int worst_frame_ready(int level, bool menu)
{
    game_up();
    scene_world_base(1);
    if (!scene_worst_frame_apart()) {
        fprintf(stderr, "the worst frame's objects do not fit apart\n");
        exit(1);
    }
    sound_on = sound_available;
    world.game_mode = MODE_COOPERATIVE;
    world.level = level;
    world.player_count = 5;
    if (menu) {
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
    for (int s = 0; s < world.object_count; s++)
        if (world.objects[s].type == TYPE_APPLEPOLISHER)
            return s;
    fprintf(stderr, "no applepolisher in the worst frame's table\n");
    exit(1);
}

// Out over the right edge in the next tick's move: the pairs are tested
// where the table lies, apart, and then every one of slots first..last-1
// is thrown out.
static void throw_out(int first, int last)
{
    for (int s = first; s < last; s++)
        world.objects[s].vx = 4000;
}

// The big-ball table thrown out, counted as the tick in which all 250
// burst. The bonus roll of each ball thrown out turns about three in four
// into letters where they stand, and no seed makes all 250 rolls come out
// as bursts; so the tick is run once uncounted to see which balls the
// rolls spare, and the counted run holds their bursts back before it
// (where the tick holds its own), then puts the generator back, so that
// the tick rolls the same and bursts the rest: 250 big-ball bursts in one
// tick, its other work the real tick's, the spared balls still drawn as
// letters besides. Prints how many the tick burst and how many were held
// before it.
static void big_balls_all_bursting()
{
    game_up();
    scene_big_ball_table(prepared);
    sound_on = sound_available;
    help_overlay = 1;
    scene_full_ring();
    main_loop_tick();
    scene_restore_table(prepared);
    scene_full_ring();
    throw_out(MAX_PLAYERS, MAX_OBJECTS);
    static WorldState start;
    start = world;
    main_loop_tick();
    static int spared[MAX_OBJECTS];
    int spared_count = 0;
    for (int s = MAX_PLAYERS; s < MAX_OBJECTS; s++)
        if (world.objects[s].live != 0)
            spared[spared_count++] = s;
    world = start;
    report_streams(true, true, arena_background, MAX_OBJECTS - MAX_PLAYERS);
    tumbix_cost_begin();
    const RandomState dice = world.random;
    hold_bursts();
    for (int k = 0; k < spared_count; k++) {
        const Object& o = world.objects[spared[k]];
        explode((int)o.x, (int)o.y, TYPE_BBALL, ' ', spared[k]);
    }
    world.random = dice;
    main_loop_tick();
    tumbix_cost_end();
    int burst = 0;
    for (int s = MAX_PLAYERS; s < MAX_OBJECTS; s++)
        burst += world.objects[s].live == 0;
    printf("big balls burst in the tick %d, held before it %d\n", burst, spared_count);
    if (burst + spared_count != MAX_OBJECTS - MAX_PLAYERS) {
        fprintf(stderr, "the counted tick burst %d big balls, not the %d the first run left\n", burst,
                MAX_OBJECTS - MAX_PLAYERS - spared_count);
        exit(1);
    }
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
        report_streams(false, true);
        tumbix_cost_begin();
        world_tick();
        world_run_events();  // its sounds, as the main loop plays them
        tumbix_cost_end();
    } else if (strcmp(which, "tick") == 0) {
        full_table_ready(link_to_a_player);
        report_streams(true, true);
        counted_tick();
    } else if (strcmp(which, "churn") == 0) {
        game_up();
        full_table_in_play();
        report_streams(true, true);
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
        report_streams(true, true);
        tumbix_cost_begin();
        destroy_object(boss);
        main_loop_tick();
        tumbix_cost_end();
    } else if (strcmp(which, "respawn") == 0) {
        game_up();
        full_table_in_play();
        report_streams(true, true);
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
        worst_frame_ready(60, strcmp(which, "menu") == 0);
        report_streams(true, true);
        counted_tick();
    } else if (strcmp(which, "crawl") == 0) {
        game_up();
        static Crawl crawl;
        crawl_begin(&crawl, INTRO_LINES, intro_lines, 0);
        int lines = 0;
        const int f = scene_busiest_crawl_frame(&lines);
        report_streams(true, false, starfield_background);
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
        print_streams(2 * surface_bytes(screen), surface_bytes(screen));  // a step's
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
        // 40 ms of 16-bit samples: each channel's read, the output twice.
        const long frames = freq / 25, frame_bytes = 2 * channels_out;
        print_streams(channels * frames * 2, 2 * frames * frame_bytes);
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
        print_streams(surface_bytes(screen), surface_bytes(device));
        tumbix_cost_begin();
        SDL_BlitSurface(screen, nullptr, device, nullptr);
        tumbix_cost_end();
        SDL_FreeSurface(device);
    } else if (strcmp(which, "coop") == 0) {
        game_up();
        scene_cooperative_level();
        sound_on = sound_available;
        uint32_t pad = 99;
        report_streams(true, true);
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
    } else if (strcmp(which, "letters") == 0 || strcmp(which, "linked") == 0 ||
               strcmp(which, "reborn") == 0) {
        full_table_ready(strcmp(which, "letters") == 0  ? make_a_letter
                         : strcmp(which, "linked") == 0 ? link_to_a_player
                                                        : nullptr);
        const int thrown = strcmp(which, "reborn") == 0 ? MAX_PLAYERS : MAX_OBJECTS;
        throw_out(0, thrown);
        report_streams(true, true, arena_background, thrown);
        counted_tick();
        printf("objects %d players alive %d\n", world.object_count, world.live_count[TYPE_PLAYER]);
    } else if (strcmp(which, "boss99") == 0 || strcmp(which, "bossboom") == 0) {
        const int boss = worst_frame_ready(FINAL_LEVEL, false);
        const bool all = strcmp(which, "boss99") == 0;
        report_streams(true, true, arena_background, all ? world.object_count : 0);
        tumbix_cost_begin();
        if (all)
            throw_out(0, world.object_count);
        else
            destroy_object(boss);
        main_loop_tick();
        tumbix_cost_end();
    } else if (strcmp(which, "bigballs") == 0) {
        big_balls_all_bursting();
    } else if (strcmp(which, "events") == 0) {
        clock_use_fake(0);
        scene_full_table(prepared);
        for (int type = 1; type < TYPE_COUNT; type++) {
            if (type_radius(type) == 0)
                continue;
            scene_restore_table(prepared);
            tumbix_cost_begin();
            explode(300, 200, type, 'M', 1);
            tumbix_cost_end();
            printf("event burst of type %d (radius %d)\n", type, type_radius(type));
            tumbix_cost_begin();
            creation_effect(type_radius(type), 300, 200, 64);
            tumbix_cost_end();
            printf("event implosion of type %d (radius %d)\n", type, type_radius(type));
        }
        scene_restore_table(prepared);
        tumbix_cost_begin();
        respawn_player(2);
        tumbix_cost_end();
        printf("event rebirth of a player on the full table\n");
        scene_restore_table(prepared);
        world.objects[200].live = 0;  // a free slot to create into
        world.objects[200].type = TYPE_BALL;
        tumbix_cost_begin();
        create_object(TYPE_BBALL);
        tumbix_cost_end();
        printf("event creation of a big ball on the full table\n");
        // A tick's worth of big-ball bursts: held (the generator moved on
        // past their draws), then written as the tick ends (only the
        // ring's last MAX_PARTICLES particles).
        scene_restore_table(prepared);
        world.particle_next = 0;
        hold_bursts();
        tumbix_cost_begin();
        for (int k = 0; k < MAX_OBJECTS - MAX_PLAYERS; k++)
            explode(300, 200, TYPE_BBALL, ' ', k);
        tumbix_cost_end();
        printf("event 250 big-ball bursts held in a tick\n");
        tumbix_cost_begin();
        let_go_bursts();
        tumbix_cost_end();
        printf("event those held bursts written as the tick ends (the last 4000 particles)\n");
    } else if (strcmp(which, "nofit") == 0) {
        clock_use_fake(0);
        scene_world_base(4);
        // Big balls 40 units apart over the candidates' area, each
        // candidate within 30 (a player's reach to one) of a corner of its
        // square; balls in the middles of the squares fill the table.
        int s = 0;
        for (int row = 0; row < 10; row++)
            for (int col = 0; col < 15; col++) {
                Object& o = world.objects[s++];
                o.type = TYPE_BBALL;
                o.live = 1;
                o.link = -1;
                o.radius = type_radius(TYPE_BBALL);
                o.x = (float)(30 + 40 * col);
                o.y = (float)(30 + 40 * row);
            }
        for (int k = 0; s < MAX_OBJECTS; k++) {
            Object& o = world.objects[s++];
            o.type = TYPE_BALL;
            o.live = 1;
            o.link = -1;
            o.radius = type_radius(TYPE_BALL);
            o.x = (float)(50 + 40 * (k % 14));
            o.y = (float)(50 + 40 * (k / 14));
        }
        world.object_count = MAX_OBJECTS;
        float x = -1, y = -1;
        tumbix_cost_begin();
        const int found = find_free_place(&x, &y, PLAYER_RADIUS);
        tumbix_cost_end();
        printf("found %d\n", found);
        if (found) {
            fprintf(stderr, "the packed table still had room at %g %g\n", x, y);
            return 1;
        }
    } else {
        fprintf(stderr,
                "usage: handheld-cost "
                "tick|churn|boss|respawn|frame|menu|coop|letters|boss99|linked|reborn|bossboom|bigballs|"
                "world|nofit|events|crawl|fade|mix|copy\n");
        return 2;
    }
    return 0;
}
