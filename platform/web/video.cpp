// video.cpp -- the 1.2 video calls on SDL2 in the browser: the 320 x 240
// RGB565 screen surface the game draws into, a window for SDL2's keyboard
// and focus events, and the page flip, which converts the picture to
// 32-bit RGBA once and puts it on the page's canvas. The canvas's size on
// the page (whole-number scaling, sharp pixels) is the page's business.
#define TUMBIX_SDL12_IMPL
#include <SDL.h>

#include <emscripten.h>

#include "../rgb565.h"
#include "web.h"

static SDL_Window* window = nullptr;
static SDL_Surface* screen_surface = nullptr;
static Uint8 rgba[320 * 240 * 4];

SDL_Surface* sdl12_SetVideoMode(int w, int h, int bpp, Uint32)
{
    if (bpp != 16 || w * h * 4 > (int)sizeof rgba) {
        SDL_SetError("only a 16-bit picture of at most 320 x 240 is shown");
        return nullptr;
    }
    if (!window)
        window = SDL_CreateWindow("Tumbix", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    if (!window)
        return nullptr;
    if (screen_surface)
        SDL_FreeSurface(screen_surface);
    screen_surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
    EM_ASM({ if (Module.tumbixVideoMode) Module.tumbixVideoMode($0, $1); }, w, h);
    return screen_surface;
}

char* sdl12_VideoDriverName(char* name, int size)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || size <= 0)
        return nullptr;
    SDL_strlcpy(name, driver, (size_t)size);
    return name;
}

SDL_Surface* sdl12_GetVideoSurface() { return screen_surface; }

const SDL12_VideoInfo* sdl12_GetVideoInfo()
{
    static SDL12_VideoInfo info = {320, 240};
    return &info;
}

int sdl12_Flip(SDL_Surface* s)
{
    if (!s || s != screen_surface)
        return -1;
    double start = emscripten_get_now();
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    Uint8* out = rgba;
    for (int y = 0; y < s->h; y++) {
        const Uint16* row = (const Uint16*)((const Uint8*)s->pixels + y * s->pitch);
        for (int x = 0; x < s->w; x++, out += 4) {
            rgb565_to_rgb888(row[x], &out[0], &out[1], &out[2]);
            out[3] = 255;
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    EM_ASM({
        var canvas = Module.canvas;
        if (!canvas) return;
        if (!Module.tumbixContext) Module.tumbixContext = canvas.getContext('2d');
        if (!Module.tumbixFirstFrame) Module.tumbixFirstFrame = performance.now();
        // One ImageData over the picture's bytes, made again only when
        // the wasm memory grows (its buffer is then a new one).
        var image = Module.tumbixImage;
        if (!image || image.data.buffer !== HEAPU8.buffer || image.width !== $1) {
            image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2);
            Module.tumbixImage = image;
        }
        Module.tumbixContext.putImageData(image, 0, 0);
    }, rgba, s->w, s->h);
    web_frame_note_flip(emscripten_get_now() - start);
    return 0;
}

void sdl12_UpdateRect(SDL_Surface* s, Sint32, Sint32, Uint32, Uint32) { sdl12_Flip(s); }

SDL_Surface* sdl12_DisplayFormat(SDL_Surface* s)
{
    return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB565, 0);
}

// 1.2's per-surface alpha: blended at the given opacity while SDL_SRCALPHA
// is set, copied as it is otherwise.
int sdl12_SetAlpha(SDL_Surface* s, Uint32 flags, Uint8 alpha)
{
    if (flags & SDL_SRCALPHA) {
        if (!s->format->Amask)
            SDL_SetSurfaceAlphaMod(s, alpha);
        return SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    }
    SDL_SetSurfaceAlphaMod(s, 255);
    return SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
}

void sdl12_WM_SetCaption(const char* title, const char*)
{
    if (window)
        SDL_SetWindowTitle(window, title);
}

// The page has its own icon.
void sdl12_WM_SetIcon(SDL_Surface*, Uint8*) {}

// Browsers allow fullscreen only from a click or key handler: the page
// toggles it there, for its button and for the game's F11 and Alt+Return,
// before the game sees the key. Asking again here would undo it; and as
// no page may start in fullscreen, the game is told nothing changed, so
// its preferences never ask for fullscreen at the next visit.
int sdl12_WM_ToggleFullScreen(SDL_Surface*)
{
    return 0;
}

// The game ends ("QUIT"): SDL2 lets go of the page's key, focus and
// gamepad handlers and of its audio, and the page is told, so it can start
// the game again in a fresh instance (the canvas still shows the last
// picture meanwhile).
void sdl12_Quit()
{
    if (screen_surface)
        SDL_FreeSurface(screen_surface);
    screen_surface = nullptr;
    window = nullptr;
    // SDL2 empties the canvas as it lets go of it: the picture is kept.
    EM_ASM({
        var c = Module.canvas;
        Module.tumbixLastPicture = c && c.width && c.height ?
            c.getContext('2d').getImageData(0, 0, c.width, c.height) : null;
    });
    SDL_Quit();
    EM_ASM({
        var c = Module.canvas;
        var p = Module.tumbixLastPicture;
        if (c && p) {
            c.width = p.width;
            c.height = p.height;
            c.getContext('2d').putImageData(p, 0, 0);
        }
        if (Module.tumbixEnded) Module.tumbixEnded();
    });
}
