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

// A few lines shown at the foot of every menu screen, and over the game in
// play, for a few seconds: what went wrong with a file and what the game
// did about it.
// Lines are cut at 40 characters and shown in capitals; at most
// TITLE_NOTICE_LINES are kept, the oldest dropped.
constexpr int TITLE_NOTICE_LINES = 4;
constexpr int TITLE_NOTICE_TICKS = 150;  // 6 seconds of menu ticks
void title_notice(const char* line);
// In play (neither the menu nor the key screen): the notice drawn over
// the arena (draw = 1, with a screen) and its time counted down.
void notice_over_play(int draw);
extern char title_notice_lines[TITLE_NOTICE_LINES][41];
extern int title_notice_count;
extern int title_notice_ticks_left;

// A file the game could not read or write, told where the player sees it:
// "error: <path>: <reason>" on standard error, a line of its own even with
// no display at all, and on the notice "<NAME> <what>:" (the file's own
// name, without its directory), the reason, and what the game does instead
// (null: nothing more).
void notice_file_failure(const char* path, const char* what, int err, const char* instead);
// A longer line for the notice, broken at spaces into lines of at most 40.
void title_notice_wrapped(const char* text);
