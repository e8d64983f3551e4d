// sound.h -- the seven sound effects over SDL_mixer.
//
// SDL-free on purpose: the world plays sounds through this header.
#pragma once

enum {
    SOUND_START = 0,
    SOUND_END = 1,
    SOUND_COLIZE = 2,
    SOUND_DESTROY1 = 3,
    SOUND_DESTROY2 = 4,
    SOUND_CREATOR1 = 5,
    SOUND_CREATOR2 = 6,
    SOUND_COUNT = 7,
};

extern unsigned char sound_ready;  // mixer open and all effects loaded

void sound_init();
void set_volume();
int play_sound(int id);  // the channel used, or -1
void sound_shutdown();

// Every play_sound call by id, played or refused: lets tests and the
// simulator hear the game without an audio device.
extern int sound_play_requests[SOUND_COUNT];
int sound_loaded(int id);  // 1 while the effect's chunk is loaded
