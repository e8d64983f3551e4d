// fatal.cpp -- ending the process on a fatal error without racing SDL's audio thread.
#include "fatal.h"

#include "display_loss.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static void (*fatal_hook)(const char* message) = nullptr;
static void (*last_words)() = nullptr;

void fatal_set_last_words(void (*hook)())
{
    last_words = hook;
}

void fatal_set_hook(void (*hook)(const char* message))
{
    fatal_hook = hook;
}

void fatal_error(const char* message)
{
    // A display that went away can show first as a failed flip.
    display_loss_check();
    // The line first and flushed: whatever happens next, it is out. It
    // belongs on standard error, where a player who started the game from a
    // terminal or a desktop's log looks; standard output keeps its copy for
    // the game's own log, unless both are the same file.
    struct stat out, err;
    int same = fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
    if (!same || fatal_hook) {
        puts(message);
        fflush(stdout);
    }
    // What must be put in place on every ending (a demo being recorded);
    // once only, should it fail fatally itself.
    if (last_words) {
        void (*once)() = last_words;
        last_words = nullptr;
        once();
    }
    if (fatal_hook)
        fatal_hook(message);
    else
        fprintf(stderr, "tumbix: %s\n", message);
    fflush(stderr);
    // exit() runs the libraries' destructors; the mixing callback must not
    // still be running then. Closing an audio device that was never opened
    // does nothing.
    if (SDL_WasInit(SDL_INIT_AUDIO))
        Mix_CloseAudio();
    SDL_Quit();
    exit(255);
}
