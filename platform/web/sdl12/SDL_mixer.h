// SDL_mixer.h -- the few SDL_mixer 1.2 calls the game makes, for the
// browser build: a small mixer of our own on SDL2's audio device
// (platform/web/mixer.cpp).
#pragma once

#include "SDL.h"

struct Mix_Chunk {
    int allocated;
    Uint8* abuf;   // samples in the device's format
    Uint32 alen;   // bytes
    Uint8 volume;  // 0 .. 128
};

#define MIX_MAX_VOLUME 128

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
void Mix_CloseAudio();
Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc);
void Mix_FreeChunk(Mix_Chunk* chunk);
int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks);
int Mix_Volume(int channel, int volume);
#define Mix_GetError SDL_GetError

// How many sample frames the device has been given with any sound in
// them: the test's proof that sound reached the browser.
long mixer_frames_heard();
