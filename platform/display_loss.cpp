// display_loss.cpp -- an X I/O error handler that leaves without running any library teardown.
#include "display_loss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

// Xlib's own types, kept opaque: SDL loads libX11 itself when it needs
// it, and the game neither links nor includes it.
struct XDisplay;
typedef int (*IOErrorHandler)(XDisplay*);
typedef IOErrorHandler (*SetIOErrorHandler)(IOErrorHandler);
typedef int (*Sync)(XDisplay*, int discard);

// The start of SDL 1.2's SDL_SysWMinfo for X11, whose header would bring
// in Xlib's: the version, the window system, then the display.
struct WindowInfo {
    SDL_version version;
    int subsystem;  // 0: X11
    XDisplay* display;
    unsigned long window;
    void (*lock_func)();
    void (*unlock_func)();
    unsigned long fswindow, wmwindow;
    XDisplay* gfxdisplay;
};
typedef int (*GetWindowInfo)(WindowInfo*);

XDisplay* display = nullptr;
Sync sync_display = nullptr;
void (*last_words)() = nullptr;

// Xlib calls this once the connection is broken and ends the process
// itself if it returns. Its default handler calls exit(), whose library
// destructors then race SDL's still mixing audio thread; nothing may talk
// to the display any more either, so no SDL_Quit.
int on_display_lost(XDisplay*)
{
    if (SDL_WasInit(SDL_INIT_AUDIO))
        Mix_CloseAudio();
    // What must not be lost with the window (a demo being recorded); it
    // touches files only, never the display.
    if (last_words) {
        void (*once)() = last_words;
        last_words = nullptr;
        once();
    }
    static const char line[] = "tumbix: lost the connection to the display; the game ends\n";
    ssize_t ignored = write(2, line, sizeof line - 1);
    (void)ignored;
    _exit(DISPLAY_LOST_STATUS);
}

}  // namespace

void display_loss_set_last_words(void (*hook)())
{
    last_words = hook;
}

void display_loss_watch()
{
    // Only the copy SDL has loaded already is of any use: no libX11 in the
    // process, no X display to lose.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11)
        return;
    SetIOErrorHandler set = (SetIOErrorHandler)dlsym(x11, "XSetIOErrorHandler");
    if (set)
        set(on_display_lost);
    // The display itself, for display_loss_check.
    sync_display = (Sync)dlsym(x11, "XSync");
    GetWindowInfo get_info = (GetWindowInfo)dlsym(RTLD_DEFAULT, "SDL_GetWMInfo");
    WindowInfo info = {};
    SDL_VERSION(&info.version);
    if (get_info && get_info(&info) > 0 && info.subsystem == 0)
        display = info.display;
    // SDL keeps libX11 loaded as long as the display is open.
    dlclose(x11);
}

void display_loss_check()
{
    // A round trip to the server: on a broken connection Xlib calls the
    // handler above, which ends the game.
    if (display && sync_display)
        sync_display(display, 0);
}
