// menu.h -- the menu data, the four menu builders, the item actions and
// the gliding selection box.
#pragma once

#include <cstdint>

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

extern char players_text[11];
extern char level_text[12];
extern char player_labels[5][40];
extern char change_keys_labels[5][40];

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
void quit_game();
