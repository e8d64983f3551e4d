// handheld_cost.cpp -- the scenes whose ARM instructions tools/handheld_cost.sh
// counts under qemu: the work to count runs between tumbix_cost_begin() and
// tumbix_cost_end(), two empty functions the counter finds by name in the
// emulator's per-instruction log.
//
//   handheld-cost world | frame | crawl | coop
//
// world: one world tick with all 255 slots live; frame: the worst drawn
// frame (flip included; the counter reports the flip apart); crawl: the
// intro's busiest crawl frame, flip included; coop: COOP_TICKS ticks of an
// ordinary cooperative level, after a warm-up. Frame and crawl start the
// game as it starts (font/ and sounds/ in the working directory) and draw
// once before the counted frame, so the count holds no first-time work.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/intro.h"
#include "frontend/story.h"
#include "platform/pad.h"
#include "platform/tick_clock.h"
#include "render/frame.h"
#include "shell/compose.h"
#include "shell/startup.h"
#include "sim/sim.h"
#include "world/world.h"
#include "scenes.h"
#include "platform/platform_seams.h"

constexpr int COOP_TICKS = 20;

extern "C" __attribute__((noinline, used)) void tumbix_cost_begin()
{
    asm volatile("" ::: "memory");
}

extern "C" __attribute__((noinline, used)) void tumbix_cost_end()
{
    asm volatile("" ::: "memory");
}

static void game_up()
{
    sim_headless_env();
    startup();
}

static Object prepared[MAX_OBJECTS];

int main(int argc, char** argv)
{
    const char* which = argc > 1 ? argv[1] : "";
    if (strcmp(which, "world") == 0) {
        clock_use_fake(0);
        scene_full_table(prepared);
        scene_restore_table(prepared);
        world_tick();
        scene_restore_table(prepared);
        tumbix_cost_begin();
        world_tick();
        tumbix_cost_end();
    } else if (strcmp(which, "frame") == 0) {
        game_up();
        scene_worst_frame();
        draw_frame(1);
        tumbix_cost_begin();
        draw_frame(1);
        tumbix_cost_end();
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
    } else if (strcmp(which, "coop") == 0) {
        clock_use_fake(0);
        scene_cooperative_level();
        uint32_t pad = 99;
        for (int t = 0; t < 100 + COOP_TICKS; t++) {
            scene_cooperative_step(&pad);
            if (t == 100)
                tumbix_cost_begin();
            world_tick();
            if (world.level != 65 || world.game_state != STATE_PLAYING) {
                world.level = 65;
                world.game_state = STATE_PLAYING;
                level_setup();
            }
        }
        tumbix_cost_end();
        printf("ticks %d objects %d\n", COOP_TICKS, world.object_count);
    } else {
        fprintf(stderr, "usage: handheld-cost world|frame|crawl|coop\n");
        return 2;
    }
    return 0;
}
