// sound.h -- the seven sound effects over SDL_mixer.
#pragma once

#include "../world/sound_ids.h"

extern unsigned char sound_ready;  // mixer open and all effects loaded
// Effects can be played (the device opened at start-up, or it has not
// been tried yet), and effects are played now: the game's calls to
// play_sound go through only while sound_on is set.
extern int sound_available;
extern int sound_on;
// The volume of every channel, 0.0 .. 128.0; the menu changes it and then
// applies it with set_volume. Saved only on the desktop (frontend/prefs).
extern float volume;

void sound_init();
void set_volume();          // applies volume to every channel
void set_volume(float v);   // sets volume, then applies it
int play_sound(int id);  // the channel used, or -1
void sound_shutdown();

// Every play_sound call by id, played or refused: lets tests and the
// simulator hear the game without an audio device.
extern int sound_play_requests[SOUND_COUNT];
int sound_loaded(int id);  // 1 while the effect's chunk is loaded
