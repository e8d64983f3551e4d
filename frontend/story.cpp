// story.cpp -- the level-start screen, the story crawl and the twelve
// story messages.
//
// Every level starts on a still screen naming the sector (or "GET READY"
// in death match) for one second; at the save levels the settings are
// written and the screen says so. In the cooperative game twelve levels
// are preceded by a message that crawls away into the star field. The
// crawl keeps its speed in frames: a frame that starts late is not
// drawn, but its text still moves on.
#include "story.h"

#include <SDL.h>
#include <cstdio>

#include "../render/fade.h"
#include "../render/frame.h"
#include "../render/framebuffer.h"
#include "../sdl/SFont.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../sound/sound.h"
#include "../text/vector_font.h"
#include "../world/world.h"
#include "input.h"
#include "menu.h"
#include "settings.h"
#include "frontend_seams.h"

int32_t crawl_frame_number = 0;
int32_t crawl_frames_run = 0;
int32_t crawl_frames_drawn = 0;

// ---------------------------------------------------------------------------
// The crawl

void crawl_begin(Crawl* c, int line_count, const char* const* lines, int last_line)
{
    if (line_count > CRAWL_MAX_LINES)
        line_count = CRAWL_MAX_LINES;
    c->line_count = line_count;
    c->lines = lines;
    for (int i = 0; i < line_count; i++)
        c->offsets[i] = -measure_vector_text(25, lines[i]) / 2;
    c->f = CRAWL_FIRST_FRAME;
    c->last_line = last_line;
    c->armed = 0;
    c->previous_down = 1;
    crawl_frame_number = c->f;
    c->frame_start = clock_micros();
}

static long crawl_now(Crawl* c)
{
    return clock_micros_against(&c->frame_start);
}

// Line i stands at depth 200 i - f: it enters at the bottom edge (599)
// and is given up once its colour has fallen to black, beyond -1121.
static int line_colour(int y) { return (38400 + 32 * y) / 2500; }

int crawl_frame_late(Crawl* c)
{
    crawl_frame_number = c->f;
    crawl_frames_run++;
    for (int i = 0; i < c->line_count; i++) {
        int y = 200 * i - c->f;
        if (y > 599)
            break;
        if (y >= -1699 && line_colour(y) > 0)
            c->last_line = i;
    }
    long now = crawl_now(c);
    return now - c->frame_start > CRAWL_FRAME_US && resync_timer == 0;
}

void crawl_draw_backdrop()
{
    SDL_BlitSurface(starfield_background, nullptr, screen, nullptr);
    clip_whole_screen();
}

void crawl_draw_lines(Crawl* c)
{
    for (int i = 0; i < c->line_count; i++) {
        int y = 200 * i - c->f;
        if (y > 599)
            break;
        if (y < -1699)
            continue;
        int colour = line_colour(y);
        vector_text_colour = colour;
        if (colour > 0)
            draw_vector_text(c->offsets[i], y, 25, c->lines[i]);
    }
}

void crawl_show()
{
    crawl_frames_drawn++;
    flip_screen();
    clear_screen_faded();
}

void crawl_pace(Crawl* c)
{
    long now = crawl_now(c);
    long remaining = c->frame_start + CRAWL_FRAME_US - now;
    if (resync_timer) {
        remaining = CRAWL_FRAME_US;
        resync_timer = 0;
    }
    clock_sleep_us(remaining > 0 ? remaining : 0);
    c->frame_start = now + remaining;
}

int crawl_skip_down()
{
    return skip_button_down();
}

// A button held when the crawl starts has to be let go first: only then
// does a press arm the skip, and its release ends the crawl.
int crawl_skip_released(Crawl* c)
{
    int down = crawl_skip_down();
    if (c->armed && !down && c->previous_down)
        return 1;
    if (c->previous_down && !down)
        c->armed = 1;
    c->previous_down = down;
    return 0;
}

static Crawl story_crawl;

void story_message(int line_count, const char* const* lines)
{
    if (!screen) {
        clear_particles();
        return;
    }
    fade_out_once();
    clear_particles();

    Crawl* c = &story_crawl;
    crawl_begin(c, line_count, lines, -1);
    const int end = 200 * line_count + 800;
    for (; c->f < end; c->f++) {
        if (crawl_frame_late(c)) {
            update_particles();
        } else {
            crawl_draw_backdrop();
            update_and_draw_particles();
            crawl_draw_lines(c);
            crawl_show();
        }
        crawl_pace(c);
        read_pad();

        // Buttons count only once text is on screen.
        if (c->last_line >= 0 && crawl_skip_released(c))
            break;
    }
    fade_out_once();
}

// ---------------------------------------------------------------------------
// The messages

static const char* const story_0[] = {
    "The best way", "to play TUMBIX", "is to let you play", "without instructions",
    "...", "We can only advise you", "...", "(connection failed)",
};

static const char* const story_6[] = {
    "Our scientists have", "developed a great", "weapon", "so powerful",
    "that even you can", "be destroyed by it", "...", "They have designed",
    "special black holes", "which can be moved", "through the hyperspace",
    "Your advantage is", "that black holes cannot", "be seen by TUMBIX",
};

static const char* const story_applepolisher[] = {
    "The DARK APPLEPOLISHER", "has heard about you", "You are famous",
    "This has one disadvantage", "B_BALLS are going to", "kick you out", "of the game",
    "We believe in your", "abilities", "Yet no one had survived", "the ... meeting ...",
    "before",
};

static const char* const story_20[] = {
    "TUMBIX are not stupid", "They have developed a new", "funny weapon",
    "which can be called", "the MAGNETIC HOLE", "...",
};

static const char* const story_31[] = {
    "Tumbix have", "more hidden qualities", "...", "When they're in a danger",
    "they spit on you", "...", "their spits sticks to you", "...",
    "Do not puke on the keyboard", "...",
};

static const char* const story_40[] = {
    "During the war", "the Earth's power", "resources have been", "almost exhausted",
    "...", "An underground guerilla", "organisation called SUBWAY", "was established",
    "to take care", "of this problem", "...", "SUBWAY squads", "known as Thieves",
    "managed to infiltrate", "war teritories", "...",
};

static const char* const story_50[] = {
    "Their competitors,", "the on-the-ground", "organisation SURFACE",
    "developed a special", "persuaduing method", "which makes", "a Thief become",
    "a complete boob", "which returns to you", "everything he has stolen", "...",
    "Technical note", "This technology", "is based on UNIX", "lost+found directory",
};

static const char* const story_60[] = {
    "After intensive", "research our scientists", "have finally stolen",
    "SUBWAY's technologies", "...", "If you get a special", "chip you will be able",
    "to steal energy", "from other ships or B_BALLS",
};

static const char* const story_70[] = {
    "Standard TUMBIX", "inspectors were sent", "to monitor your actions",
    "They can not be destroyed", "directly", "...", "Good luck", "...",
};

static const char* const story_80[] = {
    " DANGER ", "Our scientists", "have been working", "on very dangerous", "virus",
    "...", "By a small mistake", "they left the", "laboratory", "open and have",
    "accidentally released", "the LUNATICS.", "...", "Beware, for Lunatics",
    "are extremely", "dangerous.",
};

static const char* const story_90[] = {
    "You entered the", "PRIMARY ALARM ZONE", "New B_BALLS have been",
    "sent to protect the leader", "...", "do not", "turn the power off", "you are near",
    "your goal", "NOW you can finish the game",
};

static const char* const story_99[] = {
    "Very well", "...", "You have destroyed most", "of the Tumbix fighters", "...",
    "Now you are", "in the main base", "Your goal", "is to destroy the", "Mighty", "Mega",
    "Super", "Ultra", "HEAVY", "DARK APPLEPOLISHER",
};

#define STORY(lines) StoryMessage{(int32_t)(sizeof lines / sizeof lines[0]), lines}

// The message before a level, or null. The meeting with the applepolisher
// comes earlier when several players share the fight.
static const StoryMessage* story_for_level(int lvl)
{
    static const StoryMessage s0 = STORY(story_0), s6 = STORY(story_6),
                              s70 = STORY(story_70), sap = STORY(story_applepolisher),
                              s90 = STORY(story_90), s20 = STORY(story_20),
                              s31 = STORY(story_31), s40 = STORY(story_40),
                              s50 = STORY(story_50), s60 = STORY(story_60),
                              s80 = STORY(story_80), s99 = STORY(story_99);
    if (lvl == 0) return &s0;
    if (lvl == 6) return &s6;
    if (lvl == 70) return &s70;
    if ((lvl == 11 && world.player_count >= 2) || (lvl == 13 && world.player_count == 1)) return &sap;
    if (lvl == 90) return &s90;
    if (lvl == 20) return &s20;
    if (lvl == 31) return &s31;
    if (lvl == 40) return &s40;
    if (lvl == 50) return &s50;
    if (lvl == 60) return &s60;
    if (lvl == 80) return &s80;
    if (lvl == FINAL_LEVEL) return &s99;
    return nullptr;
}

static int is_save_level(int lvl)
{
    switch (lvl) {
    case 6: case 20: case 31: case 40: case 50: case 60: case 70: case 80: case 90:
        return 1;
    case 11:
        return world.player_count >= 2;
    case 13:
        return world.player_count == 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The level-start screen

static void put_text(int x, int y, const char* text)
{
    if (font_white_on_black)
        put_string(screen, font_white_on_black, x, y, text);
}

void level_start_screen(int restarted)
{
    if (world.game_state == STATE_PLAYING && sound_on)
        play_sound(restarted ? SOUND_END : SOUND_START);

    if (world.game_mode == MODE_COOPERATIVE) {
        // The menu state keeps the world's play branch quiet meanwhile.
        world.game_state = STATE_MENU;
        if (!restarted) {
            const StoryMessage* m = story_for_level(world.level);
            if (m)
                story_message(m->line_count, m->lines);
        }
    }

    world.game_state = STATE_PLAYING;
    if (screen)
        SDL_FillRect(screen, nullptr, pixel_palette[0]);
    resync_timer = 1;

    char title[20];
    int len = world.game_mode == MODE_COOPERATIVE
                  ? snprintf(title, sizeof title, "SECTOR %i", world.level + 1)
                  : snprintf(title, sizeof title, "GET READY");
    if (screen)
        put_text(screen_width / 2 - 4 * len, screen_height / 2 - 4, title);

    if (is_save_level(world.level)) {
        if (screen)
            put_text(screen_width / 2 - 40, screen_height / 2 + 6, "GAME SAVED");
        save_settings();
    }

    if (!screen)
        return;
    flip_screen();
    clear_screen_faded();
    fflush(stdout);
    // One second, in steps short enough that closing the window or a stop
    // signal ends the game at once.
    for (int step = 0; step < 100; step++) {
        if (pad_quit_pending())
            quit_game();
        clock_sleep_us(10000);
    }
}
