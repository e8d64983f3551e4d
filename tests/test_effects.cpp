// test_effects.cpp -- the creature drawn by pixel, the sprite ring and the
// exhaust jet, compared with the sprites blitted by hand.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "render/effects.h"
#include "render/looks_random.h"
#include "render/framebuffer.h"
#include "support/game_env.h"
#include "world/world.h"

namespace {

class Effects : public GameTest {
protected:
    SDL_Surface* want = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        SDL_FillRect(screen, nullptr, 0);
        want = SDL_CreateRGBSurface(0, 320, 240, 16, screen->format->Rmask,
                                    screen->format->Gmask, screen->format->Bmask, 0);
        SDL_FillRect(want, nullptr, 0);
    }
    void TearDown() override
    {
        SDL_FreeSurface(want);
        GameTest::TearDown();
    }
    void expect_blit(SDL_Surface* sprite, int x, int y)
    {
        SDL_Rect r = {(Sint16)x, (Sint16)y, 0, 0};
        SDL_BlitSurface(sprite, nullptr, want, &r);
    }
    int differing_pixels()
    {
        int n = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                n += read_pixel(screen, x, y) != read_pixel(want, x, y);
        return n;
    }
    int lit_pixels()
    {
        int n = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                n += read_pixel(screen, x, y) != 0;
        return n;
    }
};

TEST_F(Effects, CreatureLooksDownWithEyesEitherSide)
{
    draw_creature(100, 80, 0.0f, 0, 10);
    // Body centred on the pixel; eyes at (2x +- 5 - 6) / 2, (2y + 8.66 - 6) / 2.
    expect_blit(player_sprites[0], 93, 73);
    expect_blit(eye_sprites[0], 94, 81);
    expect_blit(eye_sprites[0], 99, 81);
    EXPECT_GT(lit_pixels(), 0);
    EXPECT_EQ(differing_pixels(), 0);
}

TEST_F(Effects, CreatureLooksUpWithWideEyes)
{
    // Heading up, eye distance 20, player 3's colours.
    draw_creature(200, 150, (float)M_PI, 3, 20);
    // theta = pi -+ pi/6 with pi in single precision: 2x + 10 - 6 falls
    // just short of 404, so x = 403 / 2 and 383 / 2; y = trunc(276.68) / 2.
    expect_blit(player_sprites[3], 193, 143);
    expect_blit(eye_sprites[3], 201, 138);
    expect_blit(eye_sprites[3], 191, 138);
    EXPECT_EQ(differing_pixels(), 0);
}

struct RingCase {
    int kind, start, radius;
    std::vector<std::pair<int, int>> corners;
};

class Ring : public Effects, public ::testing::WithParamInterface<RingCase> {};

TEST_P(Ring, SixSpritesOnTheCircle)
{
    const RingCase& c = GetParam();
    SDL_Surface* sprite = c.kind == 0 ? type_sprites[TYPE_BALL] : c.kind == 1 ? bonus_sprites[0] : bonus_sprites[1];
    draw_sprite_ring(c.kind, c.start, c.radius);
    for (auto [x, y] : c.corners)
        expect_blit(sprite, x, y);
    EXPECT_GT(lit_pixels(), 0);
    EXPECT_EQ(differing_pixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Ring,
    ::testing::Values(
        // Red balls, first one straight below the centre.
        RingCase{0, 0, 50, {{156, 156}, {199, 131}, {199, 81}, {156, 56}, {112, 80}, {112, 131}}},
        // Green 'A' bonus balls, turned by 30 degrees.
        RingCase{1, 30, 90, {{201, 183}, {246, 106}, {201, 28}, {111, 28}, {66, 105}, {110, 183}}},
        // Any other kind is the blue 'M'.
        RingCase{2, 0, 50, {{156, 156}, {199, 131}, {199, 81}, {156, 56}, {112, 80}, {112, 131}}},
        RingCase{7, 0, 50, {{156, 156}, {199, 131}, {199, 81}, {156, 56}, {112, 80}, {112, 131}}},
        // Radius 0 stacks all six on the centre.
        RingCase{0, 0, 0, {{156, 106}}}));

TEST_F(Effects, RingSpritesDiffer)
{
    // The three kinds really are three different pictures.
    draw_sprite_ring(0, 0, 0);
    unsigned red = read_pixel(screen, 160, 110);
    draw_sprite_ring(1, 0, 0);
    unsigned green = read_pixel(screen, 160, 110);
    draw_sprite_ring(2, 0, 0);
    unsigned blue = read_pixel(screen, 160, 110);
    EXPECT_NE(red, green);
    EXPECT_NE(green, blue);
    EXPECT_NE(red, blue);
}

// ---------------------------------------------------------------------------
// Exhaust, in the world's particle ring (no screen needed).

class Exhaust : public WorldTest {};

struct ExhaustCase {
    const char* name;
    float angle;
    int sx, sy;  // sign the velocity must have along x and y (0: either)
};

class ExhaustDirection : public Exhaust, public ::testing::WithParamInterface<ExhaustCase> {};

TEST_P(ExhaustDirection, BlowsAwayFromTheHeading)
{
    const ExhaustCase& c = GetParam();
    int along = 0;
    for (int n = 0; n < 300; n++) {
        int slot = world.particle_next;
        emit_exhaust(300.0f, 200.0f, c.angle);
        const Particle& p = world.particles[slot];
        ASSERT_EQ(world.particle_next, slot + 1);  // one particle per call
        EXPECT_EQ(p.life, 30);
        EXPECT_GE(p.colour, RAMP_YELLOW);
        EXPECT_LT(p.colour, RAMP_YELLOW + 16);
        // Arena units x 256, halved into pixels x 256.
        EXPECT_EQ(p.x, 300 * 256 / 2);
        EXPECT_EQ(p.y, 200 * 256 / 2);
        // Straight back within +-22 degrees, each axis with its own random
        // length: at most 0.8 * 511 / 2 along the jet, 0.8 sin 22 * 511 / 2
        // across it.
        int along_v = c.sy ? p.vy : p.vx;
        int across_v = c.sy ? p.vx : p.vy;
        int sign = c.sy ? c.sy : c.sx;
        EXPECT_GE(along_v * sign, 0);
        EXPECT_LE(std::abs(along_v), 205);
        EXPECT_LE(std::abs(across_v), 77);
        along += along_v != 0;
    }
    EXPECT_GT(along, 250);
}

INSTANTIATE_TEST_SUITE_P(
    Headings, ExhaustDirection,
    ::testing::Values(ExhaustCase{"heading_up", (float)M_PI, 0, 1},
                      ExhaustCase{"heading_down", 0.0f, 0, -1},
                      ExhaustCase{"heading_right", (float)(M_PI / 2), -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The jets are only looked at: they draw four numbers of the looks
// stream per particle and leave the world's stream alone.
TEST_F(Exhaust, DrawsFourLooksNumbersPerParticleAndNoneOfTheWorlds)
{
    world_srand(77);
    looks_srand(77);
    emit_exhaust(10.0f, 10.0f, 1.0f);
    int world_after = world_rand();
    int looks_after = looks_rand();
    world_srand(77);
    EXPECT_EQ(world_after, world_rand());
    looks_srand(77);
    for (int i = 0; i < 4; i++)
        looks_rand();
    EXPECT_EQ(looks_after, looks_rand());
}

}  // namespace
