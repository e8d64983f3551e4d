// intro.h -- the introduction at start-up and the ending after the last level.
#pragma once

void intro_sequence();
void ending_sequence();
void hexagon_burst(int radius);
void centre_burst();

constexpr int INTRO_LINES = 168;
constexpr int ENDING_LINES = 31;
extern const char* const intro_lines[INTRO_LINES];
extern const char* const ending_lines[ENDING_LINES];
