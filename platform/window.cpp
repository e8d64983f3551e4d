// window.cpp -- the desktop window: whole-number nearest-neighbour scaling
// that fits the work area, the fullscreen toggle on F11 and Alt+Return,
// the icon, input focus, and the refusal of a display nobody can see.
#include "window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "x11_probe.h"

static const int picture_w = 320, picture_h = 240;

// Room left in the work area for the title bar the window manager adds.
static const int title_bar_allowance = 40;

static int focus_lost = 0;
static int fullscreen_on = 0;
// Return and keypad Enter pressed with Alt, until they are let go.
static int return_hidden = 0, enter_hidden = 0;

int window_scale_for(int w, int h)
{
    int sx = w / picture_w, sy = h / picture_h;
    int s = sx < sy ? sx : sy;
    return s < 1 ? 1 : s;
}

void window_usable_area(int screen_w, int screen_h, int work_w, int work_h, int* w, int* h)
{
    if (work_w > 0 && work_h > 0) {
        // The work area still holds the window's own title bar.
        *w = work_w;
        *h = work_h - title_bar_allowance;
    } else {
        // Nothing said where the panels are: leave a tenth of the height.
        *w = screen_w;
        *h = screen_h - screen_h / 10;
    }
}

void window_choose_scaling_for(int w, int h)
{
    // Whatever the player set stays; only what is unset is chosen here.
    if (!getenv("SDL12COMPAT_SCALE_METHOD"))
        setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 1);
    if (!getenv("SDL12COMPAT_WINDOW_SCALING")) {
        char text[16];
        snprintf(text, sizeof text, "%d", window_scale_for(w, h));
        setenv("SDL12COMPAT_WINDOW_SCALING", text, 1);
    }
}

void window_choose_scaling()
{
    int w = 0, h = 0;
    if (!getenv("SDL12COMPAT_WINDOW_SCALING")) {
        int screen_w = 0, screen_h = 0, work_w = 0, work_h = 0;
        if (!x11_desktop_area(&screen_w, &screen_h, &work_w, &work_h)) {
            // No X server to ask: SDL's own idea of the desktop, from a
            // video subsystem brought up and down again for the question.
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                const SDL_VideoInfo* info = SDL_GetVideoInfo();
                if (info) {
                    screen_w = info->current_w;
                    screen_h = info->current_h;
                }
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            }
        }
        window_usable_area(screen_w, screen_h, work_w, work_h, &w, &h);
    }
    window_choose_scaling_for(w, h);
}

int window_no_real_display()
{
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return 0;  // whoever chose a driver knows what they get
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name))
        return 0;
    return strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0;
}

// sdl12-compat draws the picture through an SDL 2 renderer scaled to the
// window. In fullscreen that scale would be the screen's (4.5 times on
// 1080 rows); asked for whole numbers, the renderer centres the picture
// at the largest whole scale with black borders. The classic SDL 1.2 has
// neither entry point, and there nothing is done.
void window_make_sharp()
{
    typedef void* (*GetWindowFn)();
    typedef void* (*GetRendererFn)(void*);
    typedef int (*SetIntegerScaleFn)(void*, int);
    GetWindowFn get_window = (GetWindowFn)dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow");
    if (!get_window)
        return;
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!sdl2)
        return;
    GetRendererFn get_renderer = (GetRendererFn)dlsym(sdl2, "SDL_GetRenderer");
    SetIntegerScaleFn set_integer_scale = (SetIntegerScaleFn)dlsym(sdl2, "SDL_RenderSetIntegerScale");
    void* window = get_window();
    void* renderer = window && get_renderer ? get_renderer(window) : nullptr;
    if (renderer && set_integer_scale)
        set_integer_scale(renderer, 1);
    dlclose(sdl2);
}

void window_set_icon(const unsigned char* rgba, int size)
{
    // SDL copies the icon; the surface only borrows the caller's pixels.
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(
        const_cast<unsigned char*>(rgba), size, size, 32, size * 4,
        SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0xFF000000u : 0x000000FFu,
        SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0x00FF0000u : 0x0000FF00u,
        SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0x0000FF00u : 0x00FF0000u,
        SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0x000000FFu : 0xFF000000u);
    if (!icon)
        return;  // a window without an icon still plays
    // The mask, one bit per pixel from the most significant bit on, keeps
    // the corners transparent where the window system ignores alpha.
    static Uint8 mask[256 * 256 / 8];
    const int row = (size + 7) / 8;
    if (row * size <= (int)sizeof mask) {
        memset(mask, 0, sizeof mask);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                if (rgba[4 * (y * size + x) + 3])
                    mask[y * row + x / 8] |= (Uint8)(0x80 >> (x % 8));
        SDL_WM_SetIcon(icon, mask);
    } else {
        SDL_WM_SetIcon(icon, nullptr);
    }
    SDL_FreeSurface(icon);
}

static void toggle_fullscreen()
{
    SDL_Surface* surface = SDL_GetVideoSurface();
    if (surface && SDL_WM_ToggleFullScreen(surface)) {
        fullscreen_on = !fullscreen_on;
        window_make_sharp();
    }
}

int window_is_fullscreen() { return fullscreen_on; }

void window_set_fullscreen(int on)
{
    if ((on != 0) != (fullscreen_on != 0))
        toggle_fullscreen();
}

void window_event(const SDL_Event& ev)
{
    switch (ev.type) {
    case SDL_KEYDOWN: {
        SDLKey key = ev.key.keysym.sym;
        int alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
        if (key == SDLK_F11) {
            toggle_fullscreen();
        } else if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
            (key == SDLK_RETURN ? return_hidden : enter_hidden) = 1;
            toggle_fullscreen();
        }
        break;
    }
    case SDL_KEYUP:
        if (ev.key.keysym.sym == SDLK_RETURN)
            return_hidden = 0;
        if (ev.key.keysym.sym == SDLK_KP_ENTER)
            enter_hidden = 0;
        break;
    case SDL_ACTIVEEVENT:
        if (ev.active.state & SDL_APPINPUTFOCUS)
            focus_lost = ev.active.gain ? 0 : 1;
        break;
    default:
        break;
    }
}

const unsigned char* window_keys(const unsigned char* keys)
{
    // F11 belongs to the window: it is never a button, so CHANGE KEYS
    // cannot take it for a player.
    if (!return_hidden && !enter_hidden && !keys[SDLK_F11])
        return keys;
    static unsigned char filtered[SDLK_LAST];
    memcpy(filtered, keys, sizeof filtered);
    filtered[SDLK_F11] = 0;
    if (return_hidden)
        filtered[SDLK_RETURN] = 0;
    if (enter_hidden)
        filtered[SDLK_KP_ENTER] = 0;
    return filtered;
}

int window_take_focus_loss()
{
    int lost = focus_lost;
    focus_lost = 0;
    return lost;
}
