// test_sprites.cpp -- the sprites computed at start-up: shaded balls, dim
// balls, hole discs and the apple, read back pixel by pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <unistd.h>
#include <set>
#include <vector>

#include "render/framebuffer.h"
#include "support/game_env.h"
#include "support/render_helpers.h"
#include "world/world.h"

// The surface flags do not show whether a key was asked for with run-length
// acceleration, so the calls are watched on their way to SDL.
namespace {
std::map<SDL_Surface*, Uint32> last_key_flags;
}

extern "C" int SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key)
{
    using SetColorKey = int (*)(SDL_Surface*, Uint32, Uint32);
    static SetColorKey real = (SetColorKey)dlsym(RTLD_NEXT, "SDL_SetColorKey");
    last_key_flags[surface] = flag;
    return real(surface, flag, key);
}

namespace {

Uint32 key_flags_of(SDL_Surface* s)
{
    auto it = last_key_flags.find(s);
    return it == last_key_flags.end() ? 0xFFFFFFFFu : it->second;
}

using Sprites = RenderTest;

// Shades of the radius-8 ball; -1 is transparent.
const int ball8[8][8] = {
    {-1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, 0, 0, 3, -1, -1},
    {-1, -1, 1, 0, 1, 4, 8, -1},
    {-1, 7, 4, 3, 4, 7, 11, 17},
    {-1, 11, 8, 8, 8, 11, 16, 22},
    {-1, 17, 15, 14, 15, 17, 22, 28},
    {-1, -1, 23, 22, 23, 25, 30, -1},
    {-1, -1, -1, 31, 31, 31, -1, -1},
};

TEST_F(Sprites, BallShadesMatchPixelForPixel)
{
    ASSERT_EQ(type_sprites[TYPE_BALL]->w, 8);
    ASSERT_EQ(type_sprites[TYPE_BALL]->h, 8);
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
            unsigned want = ball8[j][i] < 0 ? 0 : pixel_palette[64 + ball8[j][i]];
            EXPECT_EQ(read_pixel(type_sprites[TYPE_BALL], i, j), want) << "row " << j << " col " << i;
        }
}

// Balls of one size share their shading, whatever their ramp or dimming,
// and are made in the order below: each must still be its own ramp's ball,
// pixel for pixel, whichever size was made just before it.
TEST_F(Sprites, EveryShadedBallIsItsOwnRampsBall)
{
    struct Case {
        const char* name;
        SDL_Surface* sprite;
        int radius, base, dim;
    };
    std::vector<Case> cases = {
        {"ball", type_sprites[TYPE_BALL], type_radius(TYPE_BALL), RAMP_RED, 0},
        {"big ball", type_sprites[TYPE_BBALL], type_radius(TYPE_BBALL), RAMP_GREEN, 0},
        {"inspector", type_sprites[TYPE_INSPECTOR], type_radius(TYPE_INSPECTOR), RAMP_BLUE, 0},
        {"lunatic", type_sprites[TYPE_LUNATIC], type_radius(TYPE_LUNATIC), RAMP_GREY_UP, 1},
        {"letter A", bonus_sprites[0], 8, RAMP_GREEN, 0},
        {"letter G", bonus_sprites[3], 8, RAMP_YELLOW_UP, 1},
        {"letter S", bonus_sprites[4], 8, 91, 1},
    };
    for (int k = 0; k < MAX_PLAYERS; k++) {
        cases.push_back({"eye", eye_sprites[k], 6, 32 * (k + 1), 0});
        cases.push_back({"player", player_sprites[k], PLAYER_RADIUS, player_colours[k], 0});
    }
    for (const Case& t : cases) {
        int c = t.radius / arena_scale;
        ASSERT_NE(t.sprite, nullptr) << t.name;
        ASSERT_EQ(t.sprite->w, 2 * c) << t.name;
        int wrong = 0;
        for (int j = 0; j < 2 * c; j++)
            for (int i = 0; i < 2 * c; i++)
                wrong += read_pixel(t.sprite, i, j) != pixel_palette[ball_entry(c, t.base, t.dim, i, j)];
        EXPECT_EQ(wrong, 0) << t.name << " base " << t.base;
    }
}

int opaque(SDL_Surface* s)
{
    return count_not(s, 0);
}

// Set of pixel values of palette entries lo..hi.
std::set<unsigned> entries(int lo, int hi)
{
    std::set<unsigned> v;
    for (int i = lo; i <= hi; i++)
        v.insert(pixel_palette[i]);
    return v;
}

bool only_uses(SDL_Surface* s, const std::set<unsigned>& allowed)
{
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            unsigned v = read_pixel(s, x, y);
            if (v && !allowed.count(v))
                return false;
        }
    return true;
}

TEST_F(Sprites, SizesDiscsAndShadingRanges)
{
    struct Case {
        const char* name;
        SDL_Surface* sprite;
        int size, pixels, lo, hi;
        int rle;  // run-length accelerated key: dim balls, holes, apple
    } cases[] = {
        {"eye 0", eye_sprites[0], 6, 21, 32, 63, 0},
        {"eye 4", eye_sprites[4], 6, 21, 160, 191, 0},
        {"player 0", player_sprites[0], 14, 137, 96, 127, 0},
        {"player 1", player_sprites[1], 14, 137, 160, 191, 0},
        {"player 2", player_sprites[2], 14, 137, 64, 95, 0},
        {"player 4", player_sprites[4], 14, 137, 128, 159, 0},
        {"ball", type_sprites[TYPE_BALL], 8, 37, 64, 95, 0},
        {"big ball", type_sprites[TYPE_BBALL], 16, 177, 128, 159, 0},
        {"inspector", type_sprites[TYPE_INSPECTOR], 14, 137, 160, 191, 0},
        {"lunatic", type_sprites[TYPE_LUNATIC], 6, 21, 208, 223, 1},
        {"bonus A", bonus_sprites[0], 8, 37, 128, 159, 0},
        {"bonus M", bonus_sprites[1], 8, 37, 160, 191, 0},
        {"bonus T", bonus_sprites[2], 8, 37, 208, 223, 1},
        {"bonus G", bonus_sprites[3], 8, 37, 16, 31, 1},
        {"bonus S", bonus_sprites[4], 8, 37, 107, 122, 1},
        {"black hole", type_sprites[TYPE_BLACK_HOLE], 12, 25, 65, 86, 1},
        {"magnetic hole", type_sprites[TYPE_MAGNETIC_HOLE], 12, 25, 129, 150, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_EQ(c.sprite->w, c.size);
        EXPECT_EQ(c.sprite->h, c.size);
        EXPECT_EQ(c.sprite->format->BitsPerPixel, 16);
        EXPECT_TRUE(c.sprite->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(c.sprite->format->colorkey, 0u);
        EXPECT_EQ(key_flags_of(c.sprite), c.rle ? (Uint32)(SDL_SRCCOLORKEY | SDL_RLEACCEL)
                                                 : (Uint32)SDL_SRCCOLORKEY);
        EXPECT_EQ(opaque(c.sprite), c.pixels);
        EXPECT_TRUE(only_uses(c.sprite, entries(c.lo, c.hi)));
        // The first row and column lie outside every disc.
        for (int k = 0; k < c.size; k++) {
            EXPECT_EQ(read_pixel(c.sprite, k, 0), 0u);
            EXPECT_EQ(read_pixel(c.sprite, 0, k), 0u);
        }
    }
}

TEST_F(Sprites, SmallBallIsBrightestAtItsHighlight)
{
    // Radius 6: highlight at column 2 of row 1 with shade 1; no shade 0
    // (told apart on the red ramp, whose first entries differ in 16 bits).
    SDL_Surface* red = create_ball_bitmap(6, 64);
    EXPECT_EQ(read_pixel(red, 2, 1), pixel_palette[65]);
    EXPECT_EQ(opaque(red), 21);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_NE(read_pixel(red, x, y), pixel_palette[64]);
    SDL_FreeSurface(red);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(read_pixel(eye_sprites[k], 2, 1), pixel_palette[32 * (k + 1) + 1]) << k;
    SDL_Surface* s = eye_sprites[0];
    // Base 32 rises from dark: the rim of the first player's eye is brighter
    // blue than its middle.
    EXPECT_GT(gfx_palette[32 + 1] >> 8 & 255, 0u);
    unsigned rim = read_pixel(s, 3, 5), middle = read_pixel(s, 2, 1);
    EXPECT_NE(rim, middle);
    EXPECT_TRUE(entries(40, 63).count(rim));
}

TEST_F(Sprites, HoleDiscsRunFromCentreToRim)
{
    EXPECT_EQ(read_pixel(type_sprites[TYPE_BLACK_HOLE], 6, 6), pixel_palette[65]);
    EXPECT_EQ(read_pixel(type_sprites[TYPE_MAGNETIC_HOLE], 6, 6), pixel_palette[129]);
    // d2 = 8 is the rim: 24 * 8 / 9 = 21.
    EXPECT_EQ(read_pixel(type_sprites[TYPE_BLACK_HOLE], 8, 8), pixel_palette[86]);
    EXPECT_EQ(read_pixel(type_sprites[TYPE_MAGNETIC_HOLE], 4, 8), pixel_palette[150]);
    EXPECT_EQ(read_pixel(type_sprites[TYPE_BLACK_HOLE], 9, 6), 0u);  // d2 = 9 is outside
}

TEST_F(Sprites, AppleLeavesItsTopAndBottomRowsTransparent)
{
    ASSERT_EQ(type_sprites[TYPE_APPLEPOLISHER]->w, 32);
    ASSERT_EQ(type_sprites[TYPE_APPLEPOLISHER]->h, 32);
    for (int x = 0; x < 32; x++)
        for (int y : {0, 1, 2, 30, 31})
            EXPECT_EQ(read_pixel(type_sprites[TYPE_APPLEPOLISHER], x, y), 0u) << x << "," << y;
    int top = 0, bottom = 0;
    for (int x = 0; x < 32; x++) {
        top += read_pixel(type_sprites[TYPE_APPLEPOLISHER], x, 3) != 0;
        bottom += read_pixel(type_sprites[TYPE_APPLEPOLISHER], x, 29) != 0;
    }
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
    // The middle column reaches only 13 rows up and down: the notch.
    EXPECT_EQ(read_pixel(type_sprites[TYPE_APPLEPOLISHER], 16, 3), 0u);
    EXPECT_NE(read_pixel(type_sprites[TYPE_APPLEPOLISHER], 16, 4), 0u);
    // Never the three brightest reds.
    EXPECT_TRUE(only_uses(type_sprites[TYPE_APPLEPOLISHER], entries(67, 95)));
    EXPECT_EQ(key_flags_of(type_sprites[TYPE_APPLEPOLISHER]), (Uint32)(SDL_SRCCOLORKEY | SDL_RLEACCEL));
    EXPECT_EQ(read_pixel(type_sprites[TYPE_APPLEPOLISHER], 12, 4), pixel_palette[67]);
}

TEST_F(Sprites, FreeSpritesReleasesAndClearsEveryPointer)
{
    free_sprites();
    for (SDL_Surface* s : type_sprites)
        EXPECT_EQ(s, nullptr);
    for (int k = 0; k < MAX_PLAYERS; k++) {
        EXPECT_EQ(eye_sprites[k], nullptr);
        EXPECT_EQ(player_sprites[k], nullptr);
    }
    for (SDL_Surface* s : bonus_sprites)
        EXPECT_EQ(s, nullptr);
    free_sprites();  // a second call is harmless
}

// Failures to create a surface: the screen's format is replaced by one no
// surface can be made in. The message goes to stdout; the death test reads
// stderr, so stdout is pointed there first.
SDL_Surface* impossible_screen()
{
    static SDL_PixelFormat format;
    static SDL_Surface fake;
    format = *screen->format;
    format.BitsPerPixel = 13;
    fake = *screen;
    fake.format = &format;
    return &fake;
}

using SpritesDeathTest = RenderTest;

TEST_F(SpritesDeathTest, BallFailureExits)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            create_ball_bitmap(-8, 64);  // a negative size cannot be made
        },
        ::testing::ExitedWithCode(255), "create_bitmap error: no surface for a sprite");
}

TEST_F(SpritesDeathTest, NoSurfaceForTheTypeSpritesExits)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            screen = impossible_screen();
            create_bitmap();
        },
        ::testing::ExitedWithCode(255), "create_bitmap error: no surface for a sprite");
}

}  // namespace
