// menu.cpp -- placeholder until the menus land.
#include "menu.h"
#include <cstdlib>
#include "../shell/startup.h"
MenuItem menu_items[MAX_MENU_ITEMS];
int32_t menu_item_count, menu_selected, slider_count;
MenuSlider slider_dec[2], slider_inc[2];
char players_text[11] = " 1  PLAYER";
char level_text[12] = "LEVEL  000 ";
char player_labels[5][40];
char change_keys_labels[5][40];
float box_x1, box_y1, box_x2, box_y2, box_dx1, box_dy1, box_dx2, box_dy2;
int32_t box_steps_left;
void menu_enter() {}
void build_main_menu() {}
void build_control_menu() {}
void build_mode_menu() {}
void build_difficulty_menu() {}
void aim_selection_box() {}
void update_players_text() {}
void update_level_text() {}
void quit_game() { shutdown(); exit(0); }
