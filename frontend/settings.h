// settings.h -- the five stored settings in ".tumbix-levels".
#pragma once

extern const char settings_file_name[];

void load_settings();
void save_settings();

// Test seam: called with the temporary file's name once it is written and
// flushed, just before it is renamed over the settings file. A non-zero
// result abandons the save as if the rename had failed.
void settings_set_before_rename_hook(int (*hook)(const char* temp_path));
