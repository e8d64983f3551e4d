// mixer.cpp -- the SDL_mixer calls the game makes, on SDL2's audio device
// in the browser: effects converted once to the device's format, eight
// channels mixed in the callback at the channels' volumes.
#define TUMBIX_SDL12_IMPL
#include "sdl12/SDL_mixer.h"

#include <cstdlib>
#include <cstring>

#include <emscripten.h>

namespace {

constexpr int CHANNELS = 8;

// A channel is free when chunk is null. pos is the byte offset of the next sample data to mix, and
// volume outlasts the chunk, so it applies to later sounds too.
struct Channel {
    Mix_Chunk* chunk;
    Uint32 pos;
    int volume;
};

SDL_AudioDeviceID device = 0;
// The format the device really opened with. Loaded chunks are converted to it, which lets the
// callback mix their bytes directly.
SDL_AudioSpec device_format;
Channel channels[CHANNELS];
// Running total that is not reset when the device is closed or reopened.
long frames_heard = 0;

// SDL's audio callback: it must fill all len bytes. SDL holds the device lock while it runs, so
// code that changes a channel's chunk takes the same lock.
void mix(void*, Uint8* stream, int len)
{
    // SDL_MixAudioFormat adds to what is already there, so the buffer has to start out silent.
    memset(stream, device_format.silence, (size_t)len);
    for (Channel& c : channels) {
        if (!c.chunk)
            continue;
        Uint32 left = c.chunk->alen - c.pos;
        // Near its end a chunk gives only what remains: with 300 bytes left and 4096 wanted, 300
        // are mixed and the channel becomes free below.
        Uint32 n = left < (Uint32)len ? left : (Uint32)len;
        // The two volumes multiply, so half on the channel and half on the chunk give a quarter of
        // full volume.
        int v = c.volume * c.chunk->volume / MIX_MAX_VOLUME;
        SDL_MixAudioFormat(stream, c.chunk->abuf + c.pos, device_format.format, n, v);
        c.pos += n;
        if (c.pos >= c.chunk->alen)
            c.chunk = nullptr;
    }
    // Anything but silence counts as heard.
    int frame = (int)(SDL_AUDIO_BITSIZE(device_format.format) / 8) * device_format.channels;
    for (int f = 0; frame > 0 && f + frame <= len; f += frame)
        for (int b = 0; b < frame; b++)
            if (stream[f + b] != device_format.silence) {
                // Counted once per frame, not per byte: in 16-bit stereo a frame is 4 bytes, and
                // one differing byte is enough.
                frames_heard++;
                break;
            }
}

}  // namespace

int Mix_OpenAudio(int frequency, Uint16 format, int chans, int chunksize)
{
    // Opening again succeeds without looking at the new arguments.
    if (device)
        return 0;
    SDL_AudioSpec want = {};
    want.freq = frequency;
    want.format = format;
    want.channels = (Uint8)chans;
    // A browser's audio node wants a power of two between 256 and 16384
    // frames; the desktop's 128 would be refused.
    want.samples = (Uint16)(chunksize < 1024 ? 1024 : chunksize);
    want.callback = mix;
    // Only the frequency may differ from the request; device_format receives the result.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &device_format, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device)
        return -1;
    for (Channel& c : channels)
        c = Channel{nullptr, 0, MIX_MAX_VOLUME};
    // SDL opens devices paused, so the channels are reset before the callback can start.
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

void Mix_CloseAudio()
{
    if (!device)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

// Needs an open device, since its format decides the conversion. The caller owns the returned
// chunk and gives it back through Mix_FreeChunk.
Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc)
{
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!device || !SDL_LoadWAV_RW(src, freesrc, &wav, &buf, &len))
        return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, device_format.format, device_format.channels,
                          device_format.freq) < 0) {
        SDL_FreeWAV(buf);
        return nullptr;
    }
    cvt.len = (int)len;
    // The conversion works in place and may grow the data, so the buffer is len_mult times the
    // source: 1000 bytes with a len_mult of 4 need 4000.
    cvt.buf = (Uint8*)malloc((size_t)len * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1));
    if (!cvt.buf) {
        SDL_FreeWAV(buf);
        return nullptr;
    }
    memcpy(cvt.buf, buf, len);
    SDL_FreeWAV(buf);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        free(cvt.buf);
        return nullptr;
    }
    Mix_Chunk* chunk = (Mix_Chunk*)malloc(sizeof(Mix_Chunk));
    if (!chunk) {
        free(cvt.buf);
        return nullptr;
    }
    chunk->allocated = 1;
    chunk->abuf = cvt.buf;
    // len_cvt is the size after conversion and is only meaningful when one took place.
    chunk->alen = cvt.needed ? (Uint32)cvt.len_cvt : len;
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
}

void Mix_FreeChunk(Mix_Chunk* chunk)
{
    if (!chunk)
        return;
    if (device)
        SDL_LockAudioDevice(device);
    // Every channel playing the chunk must let go under the lock before the memory is freed, or
    // the callback would read freed samples.
    for (Channel& c : channels)
        if (c.chunk == chunk)
            c.chunk = nullptr;
    if (device)
        SDL_UnlockAudioDevice(device);
    free(chunk->abuf);
    free(chunk);
}

// The first free channel; -1 when all eight are busy, as SDL_mixer does.
int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int, int)
{
    if (!device || !chunk)
        return -1;
    SDL_LockAudioDevice(device);
    int used = -1;
    for (int k = 0; k < CHANNELS; k++) {
        // A negative channel takes the lowest free one; a specific channel is restarted even if it
        // is busy. A number of 8 or more matches nothing and gives -1.
        if ((channel < 0 && !channels[k].chunk) || channel == k) {
            channels[k].chunk = chunk;
            channels[k].pos = 0;
            used = k;
            break;
        }
    }
    SDL_UnlockAudioDevice(device);
    return used;
}

// Returns the earlier volume; a negative volume only asks. A negative channel sets all eight and
// reports channel 0's.
int Mix_Volume(int channel, int volume)
{
    if (volume > MIX_MAX_VOLUME)
        volume = MIX_MAX_VOLUME;
    int old = channels[channel < 0 ? 0 : channel % CHANNELS].volume;
    if (volume >= 0) {
        for (int k = 0; k < CHANNELS; k++)
            if (channel < 0 || channel == k)
                channels[k].volume = volume;
    }
    return old;
}

long mixer_frames_heard() { return frames_heard; }

// C linkage and EMSCRIPTEN_KEEPALIVE keep this function exported under a plain name, so JavaScript
// can call it.
extern "C" EMSCRIPTEN_KEEPALIVE long tumbix_web_frames_heard() { return frames_heard; }
