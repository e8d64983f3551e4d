// sound.cpp -- placeholder until sound lands.
#include "sound.h"
unsigned char sound_ready = 0;
void sound_init() {}
void set_volume() {}
int play_sound(int) { return -1; }
void sound_shutdown() {}
