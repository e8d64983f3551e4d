// story.cpp -- placeholder until the story screens land.
#include "story.h"
void level_start_screen(int) {}
void story_message(int, const char* const*) {}
