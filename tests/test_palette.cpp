// test_palette.cpp -- the logical palette in its two forms, and the two
// backdrops drawn from it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <set>

#include "render/backgrounds.h"
#include "render/framebuffer.h"
#include "render/looks_random.h"
#include "support/game_env.h"
#include "support/render_helpers.h"
#include "world/world.h"

namespace {

// Red goes in the top byte and an opaque alpha in the lowest: packed(12, 12, 8) is 0x0C0C08FF. Red
// is cast before its shift because a value of 128 or more would not fit a signed int there.
uint32_t packed(int r, int g, int b) { return (uint32_t)r << 24 | g << 16 | b << 8 | 255u; }

TEST(ColourLevel, ConvertsTheSixtyFourLevelScale)
{
    // The rows fit 4 * level + 4, held between 8 and 253: level 31 gives 128, level 0 would give 4
    // but is raised to 8, and level 64 would give 260 but is cut to 253.
    struct { int level, byte; } cases[] = {
        {-5, 8}, {0, 8}, {1, 8}, {2, 12}, {31, 128}, {62, 252}, {64, 253}, {1000, 253},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colour_level_to_byte(c.level), c.byte) << "level " << c.level;
}

using Palette = RenderTest;

// The colours are bytes after conversion, not levels, which is why the darkest listed ones are 8
// and not 0.
struct Entry { int index, r, g, b; };

// Entries whose converted colours are known, across every ramp.
const Entry listed[] = {
    {1, 12, 12, 8},     {31, 252, 252, 8},   {32, 8, 8, 8},      {41, 8, 8, 76},
    {48, 8, 8, 132},    {63, 8, 8, 252},     {64, 252, 180, 180}, {65, 244, 156, 156},
    {66, 236, 132, 132}, {70, 204, 28, 28},  {84, 92, 8, 8},     {95, 8, 8, 8},
    {96, 252, 252, 228}, {103, 196, 196, 8}, {107, 164, 164, 8}, {127, 8, 8, 8},
    {128, 228, 252, 228}, {150, 8, 76, 8},   {159, 8, 8, 8},     {160, 116, 116, 252},
    {191, 8, 8, 8},     {192, 8, 8, 8},      {208, 132, 132, 132}, {223, 252, 252, 252},
    {255, 253, 253, 253},
};

TEST_F(Palette, ListedEntriesInBothTables)
{
    for (const Entry& e : listed) {
        EXPECT_EQ(gfx_palette[e.index], packed(e.r, e.g, e.b)) << "entry " << e.index;
        // The expected value goes through SDL_MapRGB with the screen's own format, so the check
        // holds whatever the pixel layout or its rounding.
        EXPECT_EQ(pixel_palette[e.index],
                  SDL_MapRGB(screen->format, (Uint8)e.r, (Uint8)e.g, (Uint8)e.b))
            << "entry " << e.index;
    }
}

TEST_F(Palette, EntryZeroIsTheTrueColourKey)
{
    EXPECT_EQ(pixel_palette[0], 0);
    // Ramp entries such as 32 are also nearly black, at 8, 8, 8. Their pixel value has to differ
    // from the key 0, or dark drawn pixels would turn transparent.
    EXPECT_NE(pixel_palette[0], SDL_MapRGB(screen->format, 8, 8, 8));
    EXPECT_EQ(gfx_palette[0], 0x000000FFu);  // opaque black
}

TEST_F(Palette, UnusedEntriesStayZero)
{
    for (int i = 224; i <= 254; i++) {
        EXPECT_EQ(pixel_palette[i], 0) << i;
        // A full zero here has alpha 0 too, unlike entry 0, which is opaque.
        EXPECT_EQ(gfx_palette[i], 0u) << i;
    }
}

TEST_F(Palette, EveryWrittenEntryHasTheSameColourInBothTables)
{
    for (int i = 1; i < 256; i++) {
        // The unused range is skipped because its alpha is 0; entry 0 is left out because its
        // pixel value is the colour key and not a mapped colour.
        if (i >= 224 && i < 255)
            continue;
        uint32_t g = gfx_palette[i];
        EXPECT_EQ(g & 255u, 255u) << i;
        EXPECT_EQ(pixel_palette[i],
                  SDL_MapRGB(screen->format, (Uint8)(g >> 24), (Uint8)(g >> 16), (Uint8)(g >> 8)))
            << i;
    }
}

TEST_F(Palette, RedRampIsTintedOnlyInItsFirstSevenEntries)
{
    // Entries 64 to 70 carry equal green and blue above the floor of 8, as entry 70 does with 204,
    // 28, 28. From 71 on both sit at that floor, leaving pure red.
    for (int i = 64; i < 96; i++) {
        int g = (gfx_palette[i] >> 16) & 255, b = (gfx_palette[i] >> 8) & 255;
        EXPECT_EQ(g, b) << i;
        if (i < 71)
            EXPECT_GT(g, 8) << i;
        else
            EXPECT_EQ(g, 8) << i;
    }
}

TEST_F(Palette, OffsetAndScaleTransformEveryLevel)
{
    build_palette(0, 0.5f);  // levels halved: 62 -> 31, 64 -> 32
    EXPECT_EQ(gfx_palette[31], packed(128, 128, 8));
    EXPECT_EQ(gfx_palette[255], packed(132, 132, 132));
    EXPECT_EQ(gfx_palette[0], 0x000000FFu);
    // Level 0 becomes 10, which converts to 44. Entry 63 has blue at level 62, which becomes 72
    // and is cut to 253.
    build_palette(10, 1.0f);  // every level raised by 10, 0 included
    EXPECT_EQ(gfx_palette[32], packed(44, 44, 44));
    EXPECT_EQ(gfx_palette[63], packed(44, 44, 253));
}

// ---------------------------------------------------------------------------
// Backdrops

using Backdrops = RenderTest;

TEST_F(Backdrops, StarsUseTheGreyRampAndReachTheStatusStrip)
{
    // The surface holds mapped pixels and not palette indexes, so membership of the ramp is tested
    // by pixel value.
    std::set<unsigned> grey;
    for (int i = 192; i < 224; i++)
        grey.insert(pixel_palette[i]);
    int stars = 0, strip_stars = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            unsigned v = read_pixel(starfield_background, x, y);
            // Zero is bare background. Even the darkest star, entry 192 at 8, 8, 8, has a nonzero
            // pixel value and is counted.
            if (v == 0)
                continue;
            EXPECT_TRUE(grey.count(v)) << x << "," << y;
            stars++;
            strip_stars += y >= 220;
        }
    EXPECT_LE(stars, 175);
    EXPECT_GT(stars, 165);  // a few may land on one pixel
    EXPECT_GT(strip_stars, 0);
}

TEST_F(Backdrops, StarFieldFollowsTheLooksStream)
{
    looks_srand(77);
    draw_starfield();
    // Seeding again replays the same stream. The draws below must keep the order x, y, shade,
    // three for each of the 175 stars; one draw more or less would shift all that follow.
    looks_srand(77);
    int x = 0, y = 0, c = 0;
    for (int n = 0; n < 175; n++) {
        x = looks_rand() % 320;
        y = looks_rand() % 240;
        c = looks_rand() % 32;
    }
    // The last star drawn is never covered by a later one.
    EXPECT_EQ(read_pixel(starfield_background, x, y), pixel_palette[192 + c]);
}

TEST_F(Backdrops, ArenaIsDarkBlueWithOneSeparatorRow)
{
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x += 7) {
            unsigned want = y == 220 ? pixel_palette[48] : pixel_palette[41];
            // An assertion that stops the test, so a wrong backdrop does not print thousands of
            // failures.
            ASSERT_EQ(read_pixel(arena_background, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(read_pixel(arena_background, 0, 220), pixel_palette[48]);
    // Steps of 7 end at column 315, so the right edge of the separator needs its own check.
    EXPECT_EQ(read_pixel(arena_background, 319, 220), pixel_palette[48]);
}

}  // namespace
