// title.cpp -- the title screen over the running arena (title lines, the
// current menu, slider arrows, the gliding box, the volume line) and the
// menu's buttons: up/down, the sliders' accelerating auto-repeat,
// activation on release, back and quit, and the volume.
#include "title.h"
#include "session_hooks.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "../render/framebuffer.h"
#include "../platform/data_file.h"
#include "../sdl/SFont.h"
#include "../platform/pad.h"
#include "../sound/sound.h"
#include "../world/world.h"
#include "menu.h"
#include "settings.h"

static int32_t slider_moved = 0;
static int32_t repeat_wait = 0;
static int32_t repeat_interval = 0;
int32_t back_held = 0;
int32_t select_held = 0;
char volume_text[20];

static const int W = screen_width;
static const int H = screen_height;

static const char credit_line[] = "GP2X VERSION BY TUMBIX TEAM";
static_assert(sizeof credit_line - 1 == 27, "the credit line fills 27 cells");

struct TitleLine {
    const char* text;
    int x, y;
};

static const TitleLine title_lines[] = {
    {"THE GAME", W / 2 - 32, 0},
    {"T U M B I X", W / 2 - 40, 10},
    {"BY ORMASOFT", W / 2 - 44, 20},
    {credit_line, W / 2 - 108, 30},
    {"PRESS L FOR PAUSE / R FOR HELP", W / 2 - 120, 45},
};

static const int slow_repeat = 7;  // passes before the second step

char title_notice_lines[TITLE_NOTICE_LINES][41];
int title_notice_count = 0;
int title_notice_ticks_left = 0;

void title_notice(const char* line)
{
    if (title_notice_count == TITLE_NOTICE_LINES) {
        for (int k = 1; k < TITLE_NOTICE_LINES; k++)
            memcpy(title_notice_lines[k - 1], title_notice_lines[k], sizeof title_notice_lines[k]);
        title_notice_count--;
    }
    char* out = title_notice_lines[title_notice_count++];
    // A notice is one line of the screen: longer ones are cut to it.
    snprintf(out, sizeof title_notice_lines[0], "%.*s", (int)sizeof title_notice_lines[0] - 1, line);
    for (char* c = out; *c; c++)
        *c = (char)toupper((unsigned char)*c);
    title_notice_ticks_left = TITLE_NOTICE_TICKS;
}

void notice_file_failure(const char* path, const char* what, int err, const char* instead)
{
    const char* reason = file_error_text(err);
    fflush(stdout);
    fprintf(stderr, "error: %s: %s\n", path, reason);
    fflush(stderr);
    const char* slash = strrchr(path, '/');
    const char* name = slash && slash[1] ? slash + 1 : path;
    char line[64];
    int room = 38 - (int)strlen(what);  // the notice's 40 cells, the space and colon
    snprintf(line, sizeof line, "%.*s %s:", room > 0 ? room : 0, name, what);
    title_notice(line);
    title_notice(reason);
    if (instead)
        title_notice(instead);
}

void title_notice_wrapped(const char* text)
{
    const int width = (int)sizeof title_notice_lines[0] - 1;
    while (*text) {
        int n = (int)strlen(text);
        if (n > width) {
            n = width;
            while (n > 0 && text[n] != ' ')
                n--;
            if (n == 0)
                n = width;
        }
        char line[sizeof title_notice_lines[0]];
        snprintf(line, sizeof line, "%.*s", n, text);
        title_notice(line);
        text += n;
        while (*text == ' ')
            text++;
    }
}

// Text with its shadow one pixel down and to the right.
static void shadowed_string(int x, int y, const char* text)
{
    put_string(screen, font_black_on_white, x + 1, y + 1, text);
    put_string(screen, font_white_on_black, x, y, text);
}

// The notice sits above the volume line, its last line lowest.
static void draw_notice_lines()
{
    if (title_notice_ticks_left <= 0)
        return;
    for (int k = 0; k < title_notice_count; k++) {
        const char* t = title_notice_lines[k];
        shadowed_string(W / 2 - 4 * (int)strlen(t), H - 22 - 10 * (title_notice_count - 1 - k), t);
    }
}

static void count_notice_down()
{
    if (title_notice_ticks_left > 0 && --title_notice_ticks_left == 0)
        title_notice_count = 0;
}

static void draw_left_arrow(int x, int y, Uint32 c)
{
    lineColor(screen, x, y + 3, x + 6, y + 3, c);
    lineColor(screen, x + 3, y, x, y + 3, c);
    lineColor(screen, x + 4, y, x + 1, y + 3, c);
    lineColor(screen, x + 3, y + 6, x, y + 3, c);
    lineColor(screen, x + 4, y + 6, x + 1, y + 3, c);
}

static void draw_right_arrow(int x, int y, Uint32 c)
{
    lineColor(screen, x + 2, y + 3, x + 8, y + 3, c);
    lineColor(screen, x + 5, y, x + 8, y + 3, c);
    lineColor(screen, x + 4, y, x + 7, y + 3, c);
    lineColor(screen, x + 5, y + 6, x + 8, y + 3, c);
    lineColor(screen, x + 4, y + 6, x + 7, y + 3, c);
}

static void draw_menu_screen()
{
    const Uint32 bright_red = gfx_palette[RAMP_RED + 2];
    const Uint32 dark_red = gfx_palette[RAMP_RED + 20];

    const int x1 = (int)box_x1, y1 = (int)box_y1, x2 = (int)box_x2, y2 = (int)box_y2;
    rectangleColor(screen, x1, y1, x2, y2, bright_red);
    rectangleColor(screen, x1 + 1, y1 + 1, x2 + 1, y2 + 1, dark_red);

    for (const TitleLine& t : title_lines)
        put_string(screen, font_black_on_white, t.x + 1, t.y + 1, t.text);
    for (const TitleLine& t : title_lines)
        put_string(screen, font_white_on_black, t.x, t.y, t.text);

    for (int k = 0; k < slider_count; k++) {
        draw_left_arrow(slider_dec[k].x, slider_dec[k].y, bright_red);
        draw_right_arrow(slider_inc[k].x, slider_inc[k].y, bright_red);
    }

    const int n = menu_item_count;
    for (int i = 0; i < n; i++) {
        const char* t = menu_items[i].text;
        if (t)
            shadowed_string(W / 2 - 4 * (int)strlen(t), H / 2 - 5 * n + 10 * i + 20, t);
    }

    shadowed_string(1, H - 10, volume_text);

    // Why a network game ended, for three seconds; else the notice.
    const char* said = session_message();
    if (said[0] && session_message_age() < 75)
        shadowed_string(W / 2 - 4 * (int)strlen(said), H - 22, said);
    else
        draw_notice_lines();
}

void notice_over_play(int draw)
{
    if (draw && screen && font_white_on_black && font_black_on_white)
        draw_notice_lines();
    count_notice_down();
}

void session_message_draw()
{
    const char* said = session_message();
    if (screen && font_white_on_black && font_black_on_white && said[0] && session_message_age() < 75)
        shadowed_string(screen_width / 2 - 4 * (int)strlen(said), screen_height - 22, said);
}

void menu_draw(int draw)
{
    // The menu always hears its own clicks, whatever the game left behind.
    sound_on = 1;

    if (draw) {
        update_level_text();
        const int v = (int)volume;
        snprintf(volume_text, sizeof volume_text, v == 128 ? "VOLUME: %d (MAX)" : "VOLUME: %d", v);
        if (screen && font_white_on_black && font_black_on_white)
            draw_menu_screen();
    }

    count_notice_down();

    if (box_steps_left > 0) {
        box_steps_left--;
        box_y1 += box_dy1;
        box_x1 += box_dx1;
        box_y2 += box_dy2;
        box_x2 += box_dx2;
    }
}

// One pass of a held slider arrow. The first step comes at once, the next
// after ever shorter waits; at full speed a step moves three at a time.
static void step_slider(const MenuSlider& s, int direction)
{
    slider_moved = 1;
    if (repeat_wait != 0) {
        repeat_wait--;
        return;
    }
    repeat_wait = repeat_interval;
    if (repeat_interval <= 1)
        *s.value += 2 * direction;
    else
        repeat_interval--;
    *s.value += direction;
    // Each arrow guards only the bound it walks towards.
    if (direction < 0 && *s.value < s.min)
        *s.value = s.min;
    if (direction > 0 && *s.value > s.max)
        *s.value = s.max;
    if (sound_wanted && repeat_interval != 1)
        play_sound(SOUND_CREATOR2);
    if (s.on_change)
        s.on_change();
}

void menu_input()
{
    // A game may have raised the highest level: the slider's bound must follow.
    if (slider_inc[1].max != max_level)
        build_main_menu();

    slider_moved = 0;
    if (pad_button(BUTTON_LEFT))
        for (int k = 0; k < slider_count; k++)
            if (slider_dec[k].item == menu_selected)
                step_slider(slider_dec[k], -1);
    if (pad_button(BUTTON_RIGHT))
        for (int k = 0; k < slider_count; k++)
            if (slider_inc[k].item == menu_selected)
                step_slider(slider_inc[k], +1);

    if (pad_button(BUTTON_BACK)) {
        if (!back_held) {
            if (slider_count == 2)
                quit_game();
            else
                build_main_menu();
        }
        back_held = 1;
    } else {
        back_held = 0;
    }

    if (pad_button(BUTTON_UP) && box_steps_left == 0 && menu_selected > 0) {
        menu_selected--;
        aim_selection_box();
    }
    if (pad_button(BUTTON_DOWN) && box_steps_left == 0 && menu_selected < menu_item_count - 1) {
        menu_selected++;
        aim_selection_box();
    }

    // An item acts when the button is let go, so holding it never repeats.
    if (pad_button(BUTTON_SELECT) && box_steps_left == 0) {
        select_held = 1;
    } else if (select_held) {
        if (sound_wanted)
            play_sound(SOUND_CREATOR2);
        select_held = 0;
        if (menu_items[menu_selected].action)
            menu_items[menu_selected].action();
    }

    if (!slider_moved) {
        repeat_wait = 0;
        repeat_interval = slow_repeat;
    }

    if (pad_button(BUTTON_VOLUME_UP) && volume < 128.0f) {
        float v = volume + 1.0f;
        set_volume(v > 128.0f ? 128.0f : v);
    }
    if (pad_button(BUTTON_VOLUME_DOWN)) {
        float v = volume;
        if (v > 0.0f) {
            v -= v > 10.0f ? 1.0f : 0.25f;
            if (v < 0.0f)
                v = 0.0f;
        }
        set_volume(v);
    }
}
