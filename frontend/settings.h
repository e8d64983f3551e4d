// settings.h -- the five stored settings in ".tumbix-levels".
#pragma once

extern const char settings_file_name[];

void load_settings();
void save_settings();
