// settings.h -- the five stored settings in ".tumbix-levels".
#pragma once

extern const char settings_file_name[];

// The levels reached: the highest level begun and the level a new game
// starts at (both 0-based). The world reports every level it begins.
extern int max_level;
extern int start_level;

// The level a new game will start at: the level just begun, or the
// first again after the game is won; a level beyond max_level raises it.
void set_start_level(int level);

void load_settings();
void save_settings();
