// render_helpers.cpp -- see render_helpers.h.
#include "render_helpers.h"

#include <SDL.h>
#include <cstdlib>

#include "game_env.h"
#include "render/backgrounds.h"
#include "render/fade.h"
#include "render/framebuffer.h"
#include "render/label_cache.h"
#include "sdl/SFont.h"
#include "platform/tick_clock.h"
#include "world/world.h"

// Builds a screen and fonts in memory and reads drawn pixels back. Each fixture glyph is a solid
// block whose colour encodes its character, so read_text can turn pixels into text again by trying
// each code. The surfaces take their format from the global screen, so the video mode must be set
// before one is made.
static const int first_char = 33, last_char = 126;
static const int cell = 10;  // 2 marker pixels + 8 glyph pixels

// 'A' (0x41) gives 0x4141, or 0x8041 as shadow. Plain values end at 0x7E7E, so the top bit keeps
// the two fonts apart, and no glyph equals either font's key, 0 or 0xFFFF.
unsigned fixture_glyph_value(int c, int shadow)
{
    return shadow ? (0x8000u | (unsigned)c) : (unsigned)c * 0x0101u;
}

SDL_Surface* make_surface(int w, int h, unsigned value)
{
    const SDL_PixelFormat* f = screen->format;
    SDL_Surface* s =
        SDL_CreateRGBSurface(0, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    fill_surface(s, value);
    return s;
}

void write_pixel(SDL_Surface* s, int x, int y, unsigned value)
{
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    ((Uint16*)((Uint8*)s->pixels + y * s->pitch))[x] = (Uint16)value;
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

void fill_surface(SDL_Surface* s, unsigned value)
{
    SDL_FillRect(s, nullptr, value);
}

SDL_Surface* make_fixture_font_surface(int shadow)
{
    const int glyphs = last_char - first_char + 1;
    const int w = glyphs * cell + 2, h = 9;
    // The glyph blocks start at column 2, so the bottom-left pixel keeps this value, which the
    // font takes as its colour key.
    const unsigned key = shadow ? 0xFFFFu : 0u;
    SDL_Surface* s = make_surface(w, h, key);
    Uint32 magenta = SDL_MapRGB(s->format, 255, 0, 255);
    // One marker run more than there are glyphs, 95 for 94, so that '~' is closed on its right as
    // well.
    for (int run = 0; run <= glyphs; run++) {
        write_pixel(s, run * cell, 0, magenta);
        write_pixel(s, run * cell + 1, 0, magenta);
    }
    for (int c = first_char; c <= last_char; c++) {
        SDL_Rect r;
        r.x = (Sint16)((c - first_char) * cell + 2);
        r.y = 1;
        r.w = cell - 2;
        r.h = h - 1;
        SDL_FillRect(s, &r, fixture_glyph_value(c, shadow));
    }
    return s;
}

std::string read_text(SDL_Surface* s, int x, int y, int n, int shadow)
{
    std::string out;
    for (int k = 0; k < n; k++) {
        // Samples near the middle of each 8-pixel cell: with x = 10 the second character is read
        // at column 22.
        unsigned v = read_pixel(s, x + 8 * k + 4, y + 4);
        char ch = ' ';
        for (int c = first_char; c <= last_char; c++)
            if (fixture_glyph_value(c, shadow) == v)
                ch = (char)c;
        out += ch;
    }
    return out;
}

int count_not(SDL_Surface* s, unsigned value)
{
    int n = 0;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            n += read_pixel(s, x, y) != value;
    return n;
}

int differing_pixels(SDL_Surface* a, SDL_Surface* b)
{
    int n = 0;
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            n += read_pixel(a, x, y) != read_pixel(b, x, y);
    return n;
}

bool sprite_shown_at(SDL_Surface* dst, SDL_Surface* sprite, int x, int y)
{
    for (int j = 0; j < sprite->h; j++)
        for (int i = 0; i < sprite->w; i++) {
            unsigned v = read_pixel(sprite, i, j);
            int dx = x + i, dy = y + j;
            // Pixel value 0 counts as transparent. A sprite lying wholly outside dst therefore
            // passes.
            if (v == 0 || dx < 0 || dy < 0 || dx >= dst->w || dy >= dst->h)
                continue;
            if (read_pixel(dst, dx, dy) != v)
                return false;
        }
    return true;
}

void render_env_up()
{
    // The final 0 leaves a driver already set in the environment in place.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    reset_test_world(1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    ASSERT_NE(screen, nullptr);
    build_palette(0, 1.0f);
    create_backdrops();
    font_white_on_black = font_init(make_fixture_font_surface(0));
    font_black_on_white = font_init(make_fixture_font_surface(1));
    create_bitmap();
    label_cache_build();
    draw_starfield();
    draw_arena_background();
    screen_faded = 0;
    // Seeds again last, so numbers drawn during the set-up cannot shift what a test gets.
    world_srand(1);
}

void render_env_down()
{
    free_sprites();
    label_cache_free();
    font_free(font_white_on_black);
    font_free(font_black_on_white);
    font_white_on_black = font_black_on_white = nullptr;
    free_backdrops();
    SDL_Quit();
    // SDL_Quit frees the display surface itself, so the pointer is only cleared here.
    screen = nullptr;
}
