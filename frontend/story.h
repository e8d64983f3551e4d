// story.h -- the level-start screen and the story crawls.
#pragma once

#include <cstdint>

struct StoryMessage {
    int32_t line_count;
    const char* const* lines;
};

void level_start_screen(int restarted);
void story_message(int line_count, const char* const* lines);
