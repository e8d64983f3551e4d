// sound.cpp -- the seven sound effects over SDL_mixer: open the device,
// load the WAV files, play an effect on the first free channel, apply the
// volume the menu sets to every channel, close it all down at exit.
//
// Whether an effect is wanted is the caller's business (sound_on,
// sound_wanted); this file only refuses when the device or the effects
// are missing.
#include "sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <cstdlib>

#include "../platform/data_file.h"
#include "../world/world.h"

unsigned char sound_ready = 1;
int sound_available = 1;
int sound_on = 1;
float volume = 1.0f;
int sound_play_requests[SOUND_COUNT];

static Mix_Chunk* sound_chunks[SOUND_COUNT];

// The effects last well under a second; anything a great deal longer, or
// a file far bigger than they are, is not one of them.
static const double SOUND_MAX_SECONDS = 5;
static const long SOUND_FILE_MAX_BYTES = 4L << 20;

static const char* const sound_files[SOUND_COUNT] = {
    "sounds/start.wav",    "sounds/end.wav",      "sounds/colize.wav",   "sounds/destroy1.wav",
    "sounds/destroy2.wav", "sounds/creator1.wav", "sounds/creator2.wav",
};

// Length in seconds of an effect's WAV data, which is also its length
// once converted to the device's rate; 0 when the WAV does not decode.
static double wav_seconds(const unsigned char* data, long size)
{
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, (int)size), 1, &wav, &buffer, &length))
        return 0;
    SDL_FreeWAV(buffer);
    int frame = (int)((wav.format & 0xff) / 8) * wav.channels;  // low byte: bits per sample
    if (frame <= 0 || wav.freq <= 0)
        return 0;
    return (double)(length / (Uint32)frame) / wav.freq;
}

// One effect from a regular file: a missing file, a FIFO, a broken WAV or
// one whose conversion to the device's rate would be longer than any
// effect (a WAV claiming 1 Hz becomes a huge buffer) all count as failed.
static Mix_Chunk* load_effect(const char* path)
{
    long size = 0;
    unsigned char* data = read_regular_file(path, SOUND_FILE_MAX_BYTES, &size);
    if (!data)
        return nullptr;
    Mix_Chunk* chunk = nullptr;
    double seconds = wav_seconds(data, size);
    if (seconds > 0 && seconds <= SOUND_MAX_SECONDS)
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, (int)size), 1);
    free(data);
    return chunk;
}

void sound_init()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == -1) {
        puts("Problem initializing SDL audio. Sound disabled.");
        sound_ready = 0;
        return;
    }
    // 128 sample frames keeps the delay between a hit and its sound short
    // on the handheld; the mixer keeps its default eight channels.
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128) == -1) {
        sound_ready = 0;
        return;
    }

    int all_loaded = 1;
    for (int id = 0; id < SOUND_COUNT; id++) {
        sound_chunks[id] = load_effect(sound_files[id]);
        if (!sound_chunks[id])
            all_loaded = 0;
    }
    sound_ready = (sound_ready && all_loaded) ? 1 : 0;

    if (sound_ready)
        set_volume();
    else
        puts("Problem loading WAVs from sound/ dir. Sound disabled.");
    sound_available = sound_on = sound_ready;
}

void set_volume()
{
    if (!sound_ready)
        return;
    Mix_Volume(-1, (int)volume);
}

void set_volume(float v)
{
    volume = v;
    set_volume();
}

int play_sound(int id)
{
    sound_play_requests[id]++;
    // A null chunk also covers a mixer that was never opened: sound_ready
    // starts at 1, so without this the mixer would be asked to play nothing.
    if (!sound_ready || !sound_chunks[id])
        return -1;
    return Mix_PlayChannelTimed(-1, sound_chunks[id], 0, -1);
}

int sound_loaded(int id)
{
    return sound_chunks[id] != nullptr;
}

void sound_shutdown()
{
    // The device goes first, so the mixing callback never sees a freed chunk.
    Mix_CloseAudio();
    for (int id = 0; id < SOUND_COUNT; id++) {
        if (sound_chunks[id])
            Mix_FreeChunk(sound_chunks[id]);
        sound_chunks[id] = nullptr;
    }
}
