// settings.cpp -- placeholder until the settings file lands.
#include "settings.h"
const char settings_file_name[] = ".tumbix-levels";
void load_settings() {}
void save_settings() {}
