// menu.h -- the menu data, the four menu builders, the item actions and
// the gliding selection box.
#pragma once

#include <cstdint>

#include "../world/world_state.h"

struct MenuItem {
    const char* text;
    void (*action)();
};

struct MenuSlider {
    int32_t x, y;
    int32_t* value;
    int32_t max;
    int32_t min;
    int32_t item;
    void (*on_change)();
};

constexpr int MAX_MENU_ITEMS = 20;
extern MenuItem menu_items[MAX_MENU_ITEMS];
extern int32_t menu_item_count;
extern int32_t menu_selected;
extern MenuSlider slider_dec[2];
extern MenuSlider slider_inc[2];
extern int32_t slider_count;

// The sound the player chose in the menu; a game starts with sound_on
// set from it.
extern int sound_wanted;

extern char players_text[11];
extern char level_text[12];
extern char player_labels[MAX_PLAYERS][40];
extern char change_keys_labels[MAX_PLAYERS][40];

extern float box_x1, box_y1, box_x2, box_y2;
extern float box_dx1, box_dy1, box_dx2, box_dy2;
extern int32_t box_steps_left;

void menu_enter();
void build_main_menu();
void build_control_menu();
void build_mode_menu();
void build_difficulty_menu();
void aim_selection_box();
void update_players_text();
void update_level_text();
void start_game();  // the "START GAME" action
// The "QUIT" action: the exit the shell registered (shutdown), then status 0.
[[noreturn]] void quit_game();
void set_game_exit(void (*exit_game)());

// What the menu shows, for callers that must not quit by accident: 1 while
// the main menu is up, and the index of the "QUIT" item (-1 if none).
int menu_is_main();
int menu_quit_item();
