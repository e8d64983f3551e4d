// window.cpp -- the desktop window: whole-number nearest-neighbour scaling,
// the fullscreen toggle on F11 and Alt+Return, the icon, input focus.
#include "window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const int picture_w = 320, picture_h = 240;

static int focus_lost = 0;
// Return and keypad Enter pressed with Alt, until they are let go.
static int return_hidden = 0, enter_hidden = 0;

int window_scale_for(int w, int h)
{
    int sx = w / picture_w, sy = h / picture_h;
    int s = sx < sy ? sx : sy;
    return s < 1 ? 1 : s;
}

void window_choose_scaling()
{
    // Either variable set by the player means the player decides.
    if (getenv("SDL12COMPAT_WINDOW_SCALING") || getenv("SDL12COMPAT_SCALE_METHOD"))
        return;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    int scale = 1;
    if (info && info->current_w > 0 && info->current_h > 0)
        scale = window_scale_for(info->current_w, info->current_h);
    char text[16];
    snprintf(text, sizeof text, "%d", scale);
    setenv("SDL12COMPAT_WINDOW_SCALING", text, 1);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 1);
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
    if (surface)
        SDL_WM_ToggleFullScreen(surface);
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
