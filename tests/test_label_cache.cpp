// test_label_cache.cpp -- a cached help label puts exactly the pixels of its
// two glyph-by-glyph strings (shadow, then text) on any background, with
// the game's own fonts and the fixture fonts, at every position a label
// can take, inside a clip rectangle or across it; where it cannot, it
// draws nothing and says so.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "render/framebuffer.h"
#include "render/label_cache.h"
#include "sdl/SFont.h"
#include "world/world_state.h"
#include "support/game_env.h"
#include "support/render_helpers.h"

namespace {

// Random pixels everywhere, so a pixel written or kept wrongly shows.
void fill_noise(SDL_Surface* s, unsigned seed)
{
    world_srand(seed);
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            write_pixel(s, x, y, (unsigned)world_rand() & 0xffff);
}

// Every label at pens over the whole screen, the right edge included.
// Returns how many were drawn from the cache.
int compare_everywhere()
{
    SDL_Surface* expected = make_surface(screen->w, screen->h, 0);
    int cached = 0;
    for (int i = 0; i < label_cache_count(); i++) {
        const char* text = label_cache_text(i);
        const int n = (int)strlen(text);
        const int xs[] = {1, 2, 77, 160 - 4 * n, 319 - 8 * n, 320 - 8 * n, 316, 319};
        const int ys[] = {1, 3, 100, 200, 210};
        for (int x : xs)
            for (int y : ys) {
                SCOPED_TRACE(testing::Message() << "\"" << text << "\" at " << x << "," << y);
                unsigned seed = (unsigned)(x * 1000 + y);
                fill_noise(screen, seed);
                put_string(screen, font_black_on_white, x + 1, y + 1, text);
                put_string(screen, font_white_on_black, x, y, text);
                SDL_BlitSurface(screen, nullptr, expected, nullptr);

                fill_noise(screen, seed);
                if (label_cache_draw(text, x, y)) {
                    cached++;
                    EXPECT_EQ(differing_pixels(screen, expected), 0);
                } else {
                    fill_noise(expected, seed);
                    EXPECT_EQ(differing_pixels(screen, expected), 0) << "drew, yet said not";
                }
            }
    }
    SDL_FreeSurface(expected);
    return cached;
}

TEST(LabelCache, FixtureFontsGiveTheGlyphPixels)
{
    render_env_up();
    int cached = compare_everywhere();
    // Only pens past the right edge fall back to the glyphs.
    EXPECT_GE(cached, 15 * 5 * 5);
    render_env_down();
}

TEST(LabelCache, GameFontsGiveTheGlyphPixels)
{
    game_env_up();
    int cached = compare_everywhere();
    EXPECT_GE(cached, 15 * 5 * 5);
    game_env_down();
}

// A label across the clip rectangle's edge is cut where the glyphs are.
TEST(LabelCache, AClipRectangleCutsItAsItCutsTheGlyphs)
{
    render_env_up();
    SDL_Rect clip = {40, 20, 200, 150};
    SDL_SetClipRect(screen, &clip);
    compare_everywhere();
    SDL_SetClipRect(screen, nullptr);
    render_env_down();
}

TEST(LabelCache, UnknownTextsAndMissingFontsAreLeftToTheGlyphs)
{
    render_env_up();
    fill_noise(screen, 5);
    EXPECT_EQ(label_cache_draw("Not a label", 10, 10), 0);
    EXPECT_EQ(label_cache_draw("Tumbi", 10, 10), 0);
    EXPECT_EQ(label_cache_draw("", 10, 10), 0);
    label_cache_free();
    EXPECT_EQ(label_cache_draw("Tumbix", 10, 10), 0);
    SDL_Surface* before = make_surface(screen->w, screen->h, 0);
    fill_noise(before, 5);
    EXPECT_EQ(differing_pixels(screen, before), 0);
    SDL_FreeSurface(before);
    render_env_down();
}

}  // namespace
