// test_sprite_blit.cpp -- the sprites' own blit against SDL's keyed blit:
// every sprite, at every kind of place and under every clip the game
// uses, must leave exactly the screen SDL would.
#include <gtest/gtest.h>

#include <SDL.h>
#include <vector>

#include "render/framebuffer.h"
#include "render/sprite_blit.h"
#include "support/game_env.h"
#include "support/render_helpers.h"
#include "world/world.h"

namespace {

using SpriteBlit = RenderTest;

std::vector<SDL_Surface*> every_sprite()
{
    std::vector<SDL_Surface*> all;
    for (SDL_Surface* s : type_sprites)
        if (s)
            all.push_back(s);
    for (int k = 0; k < MAX_PLAYERS; k++) {
        all.push_back(eye_sprites[k]);
        all.push_back(player_sprites[k]);
    }
    for (SDL_Surface* s : bonus_sprites)
        all.push_back(s);
    return all;
}

// A screen whose every pixel differs from its neighbours, so a pixel
// written where SDL writes none, or left where SDL writes one, shows.
void pattern(SDL_Surface* s)
{
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            write_pixel(s, x, y, (unsigned)(x * 7 + y * 311 + 1) & 0xFFFF);
}

TEST_F(SpriteBlit, EverySpriteLeavesTheScreenSDLWouldUnderEveryClip)
{
    struct Place {
        const char* name;
        int x, y;
    };
    const Place places[] = {
        {"inside", 100, 80},
        {"over the left edge", -5, 80},
        {"over the top edge", 100, -7},
        {"over the right edge", 315, 80},
        {"into the status strip", 150, 235},
        {"past the bottom", 150, 258},
        {"the top-left corner", -3, -3},
        {"wholly left", -40, 80},
        {"wholly right", 330, 80},
        {"beyond 16 bits", 65536 + 100, 65536 + 80},
        {"just below -32768", -32769 - 10, 80},
    };
    struct Clip {
        const char* name;
        int set;  // 0 none, 1 the whole screen with its strip, 2 a window
    };
    const Clip clips[] = {{"no clip", 0}, {"the whole screen", 1}, {"a small window", 2}};

    SDL_Surface* want = make_surface(screen->w, screen->h, 0);
    ASSERT_NE(want, nullptr);
    for (const Clip& c : clips) {
        SDL_Rect window = {90, 70, 25, 20};
        if (c.set == 0)
            SDL_SetClipRect(screen, nullptr);
        else if (c.set == 1)
            clip_whole_screen();
        else
            SDL_SetClipRect(screen, &window);
        SDL_SetClipRect(want, &screen->clip_rect);
        for (SDL_Surface* s : every_sprite())
            for (const Place& p : places) {
                pattern(screen);
                pattern(want);
                blit_sprite(s, p.x, p.y);
                SDL_Rect d = {(Sint16)p.x, (Sint16)p.y, 0, 0};
                SDL_BlitSurface(s, nullptr, want, &d);
                ASSERT_EQ(differing_pixels(screen, want), 0)
                    << c.name << ", a " << s->w << " x " << s->h << " sprite " << p.name;
            }
    }
    SDL_SetClipRect(screen, nullptr);
    SDL_FreeSurface(want);
}

// A sprite the table has not taken (made after start-up) and a sprite drawn
// into a screen of another format still draw, through SDL.
TEST_F(SpriteBlit, SpritesTheTableDoesNotHoldStillDraw)
{
    SDL_Surface* late = create_ball_bitmap(PLAYER_RADIUS, RAMP_BLUE);
    ASSERT_NE(late, nullptr);
    fill_surface(screen, 0);
    blit_sprite(late, 10, 10);
    EXPECT_TRUE(sprite_shown_at(screen, late, 10, 10));
    EXPECT_GT(count_not(screen, 0), 100);
    SDL_FreeSurface(late);

    SDL_Surface* saved = screen;
    SDL_Surface* wide = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(wide, nullptr);
    SDL_FillRect(wide, nullptr, 0);
    screen = wide;
    blit_sprite(type_sprites[TYPE_BBALL], 20, 20);
    screen = saved;
    int written = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            written += ((Uint32*)((Uint8*)wide->pixels + y * wide->pitch))[x] != 0;
    EXPECT_GT(written, 100);
    SDL_FreeSurface(wide);
}

// Sprites the table cannot hold (too wide, or more pixels than are left)
// are drawn by SDL whole: nothing is cut short.
TEST_F(SpriteBlit, ASpriteTooBigForTheTableIsDrawnWhole)
{
    const int sizes[][2] = {{65, 10}, {64, 200}};
    for (const auto& size : sizes) {
        SDL_Surface* big = SDL_CreateRGBSurface(SDL_SWSURFACE, size[0], size[1], 16, screen->format->Rmask,
                                                screen->format->Gmask, screen->format->Bmask, 0);
        ASSERT_NE(big, nullptr);
        SDL_FillRect(big, nullptr, 0x1234);
        EXPECT_TRUE(sprite_runs_add(big));
        EXPECT_FALSE(sprite_runs_add(big)) << "handed over twice";
        fill_surface(screen, 0);
        blit_sprite(big, 0, 0);
        EXPECT_EQ(count_not(screen, 0), size[0] * size[1]) << size[0] << " x " << size[1];
        EXPECT_EQ(count_not(screen, 0x1234), 320 * 240 - size[0] * size[1]);
        sprite_runs_clear();  // before its surface goes, as free_sprites does
        SDL_FreeSurface(big);
    }
}

}  // namespace
