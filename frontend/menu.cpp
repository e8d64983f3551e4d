// menu.cpp -- the one menu screen and its four contents (main, control,
// game mode, difficulty), rebuilt in place by their builders; the item
// actions; the two sliders of the main menu; the gliding selection box.
//
// Reading the buttons and drawing the menu live in title.cpp.
#include "menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../world/hooks.h"
#include "../world/world.h"
#include "input.h"
#include "session_hooks.h"
#include "settings.h"
#include "../sound/sound.h"

// Keeps one shared item table that each menu builder overwrites in place, so going to another menu
// just means running an item's action. A builder sets the item count and selection, fills the
// items, then calls aim_selection_box, which works out the highlight's glide from those values.
// Labels that change live in static buffers which the items and sliders point to, so rewriting a
// buffer changes the menu without a rebuild. start_game copies the menu's choices into the world
// and sound state, and menu_enter reads them back.
MenuItem menu_items[MAX_MENU_ITEMS];
int32_t menu_item_count = 0;
int32_t menu_selected = 0;
MenuSlider slider_dec[2];
MenuSlider slider_inc[2];
int32_t slider_count = 0;
int sound_wanted = 1;

char players_text[11] = " 1  PLAYER";
char level_text[12] = "LEVEL  000 ";
char player_labels[MAX_PLAYERS][40];
char change_keys_labels[MAX_PLAYERS][40];

float box_x1, box_y1, box_x2, box_y2;
float box_dx1, box_dy1, box_dx2, box_dy2;
int32_t box_steps_left = 0;

// Layout: the play field's width and height on screen.
static const int W = screen_width;
static const int H = screen_height;

// aim_selection_box divides by a literal 5.0f, so the two must change together or the box stops
// short of its target or overshoots it.
static const int box_glide_steps = 5;

static void (*game_exit)() = nullptr;

void set_game_exit(void (*exit_game)())
{
    game_exit = exit_game;
}

// Only the first player_count objects have their score cleared; these are the players.
void start_game()
{
    for (int i = 0; i < world.player_count; i++)
        world.objects[i].score = 0;
    sound_on = sound_wanted;
    world.game_state = STATE_PLAYING;
    world.level = start_level;
    level_setup();
    world_run_events();  // the level-start screen, before the first tick
}

static int text_length(const char* t)
{
    return (int)strlen(t);
}

void menu_enter()
{
    box_x1 = 10.0f;
    box_x2 = (float)(W - 10);
    box_y2 = (float)(H - 10);
    // Must come before build_main_menu, which picks the sound label from sound_wanted.
    sound_wanted = sound_on;
    players_text[1] = (char)('0' + world.player_count);
    build_main_menu();
}

void update_players_text()
{
    players_text[1] = (char)('0' + world.player_count);
}

// start_level counts from 0 and the label from 1, so 0 shows as "LEVEL  001 ". The text is always
// 11 characters, which with the terminator fills level_text exactly and keeps the slider arrows in
// place.
void update_level_text()
{
    // Three digits always fit: start_level stays within 0 .. FINAL_LEVEL.
    int shown = start_level + 1;
    if (shown < 0 || shown > 999)
        shown = 0;
    snprintf(level_text, sizeof level_text, "LEVEL  %03i ", shown);
}

// Keeps the pointer, not a copy, so the text must outlive the menu: a literal or one of the static
// buffers.
static void set_item(int i, const char* text, void (*action)())
{
    menu_items[i].text = text;
    menu_items[i].action = action;
}

static void set_slider(MenuSlider* s, int x, int y, int32_t* value, int min, int max, int item,
                       void (*on_change)())
{
    s->x = x;
    s->y = y;
    s->value = value;
    s->max = max;
    s->min = min;
    s->item = item;
    s->on_change = on_change;
}

void build_main_menu()
{
    // The desktop's own game offers network play, just above "QUIT".
    const int network = session_menu_offered();
    // Set first because the QUIT index and the layout below depend on it. With 9 items NETWORK
    // takes index 7 and QUIT 8; with 8 items QUIT takes 7.
    menu_item_count = network ? 9 : 8;
    slider_count = 2;
    menu_selected = 0;

    update_players_text();
    update_level_text();

    set_item(0, "START GAME", start_game);
    set_item(1, players_text, update_players_text);
    set_item(2, level_text, update_players_text);
    set_item(3, "CONTROL", build_control_menu);
    set_item(4, "GAME MODE", build_mode_menu);
    set_item(5, "DIFFICULTY", build_difficulty_menu);
    const char* sound_text = sound_wanted      ? "SOUND AVAILABLE"
                             : sound_available ? "SOUND OFF"
                                               : "SOUND OFF-NOT INITIALIZED";
    // Choosing this item runs the builder again, which works out the label afresh and puts the
    // selection back on the first item.
    set_item(6, sound_text, build_main_menu);
    if (network)
        set_item(7, "NETWORK", session_build_menu);
    set_item(menu_item_count - 1, "QUIT", quit_game);

    // The arrows sit in the blank cells around the player digit and the
    // three level digits.
    // Items are drawn from H / 2 - 5 * count + 20, ten pixels apart.
    const int top = H / 2 - 5 * menu_item_count + 20;
    const int px = W / 2 - 4 * text_length(players_text);
    const int py = top + 10;
    // Both arrows of a pair share one value and its limits. The 1 before the callback is the index
    // of the player item, as 2 is for the level below, so reordering the items means changing
    // these too.
    set_slider(&slider_dec[0], px, py, &world.player_count, 1, MAX_PLAYERS, 1, update_players_text);
    set_slider(&slider_inc[0], px + 16, py, &world.player_count, 1, MAX_PLAYERS, 1, update_players_text);

    const int lx = W / 2 - 4 * text_length(level_text);
    const int ly = top + 20;
    set_slider(&slider_dec[1], lx + 49, ly, &start_level, 0, max_level, 2, update_level_text);
    set_slider(&slider_inc[1], lx + 77, ly, &start_level, 0, max_level, 2, update_level_text);

    aim_selection_box();
}

void build_control_menu()
{
    slider_count = 0;
    set_item(0, "BACK TO MAIN MENU", build_main_menu);

    int n = world.player_count < MAX_PLAYERS ? world.player_count : MAX_PLAYERS;
    if (n < 0)
        n = 0;
    // Each player takes two rows after the back item: player 1 has items 1 and 2, player 2 has 3
    // and 4.
    for (int i = 0; i < n; i++) {
        snprintf(player_labels[i], sizeof player_labels[i], "PLAYER %i:%s", i + 1,
                 control_scheme[i] != 0 ? "ROTATION KEYBOARD" : "KEYBOARD");
        memcpy(change_keys_labels[i], "CHANGE KEYS", 12);
        set_item(1 + 2 * i, player_labels[i], toggle_control_scheme);
        set_item(2 + 2 * i, change_keys_labels[i], start_key_redefinition);
    }

    menu_item_count = 2 * n + 1;
    // The selection is kept where it still fits, so a rebuild stays on the same row. Coming from
    // CONTROL, item 3, it stays at 3 with two players (5 items) but falls back to 0 with one (3
    // items).
    if (menu_selected >= menu_item_count)
        menu_selected = 0;
    aim_selection_box();
}

static void choose_death_match()
{
    world.game_mode = MODE_DEATH_MATCH;
    build_main_menu();
}

static void choose_cooperative()
{
    world.game_mode = MODE_COOPERATIVE;
    build_main_menu();
}

void build_mode_menu()
{
    slider_count = 0;
    menu_item_count = 2;
    // Starts on COOPERATIVE whatever mode is set now.
    menu_selected = 1;
    set_item(0, "DEATH MATCH(DOOM)", choose_death_match);
    set_item(1, "COOPERATIVE", choose_cooperative);
    aim_selection_box();
}

static void choose_difficulty(int d)
{
    world.difficulty = d;
    build_main_menu();
}

// Item actions take no argument, so each difficulty needs its own small function.
static void choose_nightmare() { choose_difficulty(DIFFICULTY_NIGHTMARE); }
static void choose_hard() { choose_difficulty(DIFFICULTY_HARD); }
static void choose_medium() { choose_difficulty(DIFFICULTY_MEDIUM); }
static void choose_easy() { choose_difficulty(DIFFICULTY_EASY); }
static void choose_very_easy() { choose_difficulty(DIFFICULTY_VERY_EASY); }

void build_difficulty_menu()
{
    slider_count = 0;
    menu_item_count = 5;
    menu_selected = 2;
    set_item(0, "NIGHTMARE", choose_nightmare);
    set_item(1, "HARD", choose_hard);
    set_item(2, "MEDIUM", choose_medium);
    set_item(3, "EASY", choose_easy);
    set_item(4, "VERY EASY", choose_very_easy);
    aim_selection_box();
}

// The box glides in five equal steps from wherever it is to a frame two
// pixels around the selected text; menu_draw takes the steps.
void aim_selection_box()
{
    // Calling this in mid-glide is fine: the steps are counted anew from the box's present
    // position.
    box_steps_left = box_glide_steps;
    int len = 0;
    if (menu_selected >= 0 && menu_selected < menu_item_count && menu_items[menu_selected].text)
        len = text_length(menu_items[menu_selected].text);
    const int n = menu_item_count, s = menu_selected;
    // Characters are 8 pixels wide and centred, hence 4 per character on each side. "START GAME"
    // (10 characters) as item 0 of 8 gives x from W/2 - 42 to W/2 + 41 and y from H/2 - 22 to H/2
    // - 12.
    const int x1 = W / 2 - 4 * len - 2;
    const int x2 = W / 2 + 4 * len + 1;
    const int y1 = H / 2 - 5 * n + 10 * s + 18;
    const int y2 = H / 2 - 5 * n + 10 * s + 28;
    box_dx1 = ((float)x1 - box_x1) / 5.0f;
    box_dx2 = ((float)x2 - box_x2) / 5.0f;
    box_dy1 = ((float)y1 - box_y1) / 5.0f;
    box_dy2 = ((float)y2 - box_y2) / 5.0f;
}

void quit_game()
{
    if (game_exit)
        game_exit();
    // Reached when no exit is registered and also when the registered one returns, so this
    // function never comes back.
    exit(0);
}

int menu_is_main()
{
    // Recognises the menu by its first action, since the other builders here put something else in
    // item 0.
    return menu_item_count > 0 && menu_items[0].action == start_game;
}

int menu_quit_item()
{
    // Stopping at menu_item_count matters: a shorter menu leaves old entries behind it, so QUIT
    // may still sit at index 7 while the difficulty menu shows 5 items.
    for (int i = 0; i < menu_item_count && i < MAX_MENU_ITEMS; i++)
        if (menu_items[i].action == quit_game)
            return i;
    return -1;
}
