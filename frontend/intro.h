// intro.h -- the introduction at start-up and the ending after the last level.
#pragma once

void intro_sequence();
void ending_sequence();
void hexagon_burst(int radius);
void centre_burst();
