// title.h -- the title screen drawn over the running arena, and the menu
// buttons: navigation, slider auto-repeat, activation, back/quit, volume.
#pragma once

#include <cstdint>

extern int32_t back_held;
extern int32_t select_held;
extern char volume_text[20];

void menu_input();
void menu_draw(int draw);
// In play: a network game's news ("PLAYER 2 LEFT") over the arena for
// three seconds, where the menu would show it.
void session_message_draw();

// A few lines shown at the foot of every menu screen for a few seconds:
// what went wrong with a file at start-up and what the game did about it.
// Lines are cut at 40 characters and shown in capitals; at most
// TITLE_NOTICE_LINES are kept, the oldest dropped.
constexpr int TITLE_NOTICE_LINES = 4;
constexpr int TITLE_NOTICE_TICKS = 150;  // 6 seconds of menu ticks
void title_notice(const char* line);
extern char title_notice_lines[TITLE_NOTICE_LINES][41];
extern int title_notice_count;
extern int title_notice_ticks_left;
