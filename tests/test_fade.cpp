// test_fade.cpp -- the page flip's fade flag and the clock-paced fade to
// black, in virtual time.
#include <gtest/gtest.h>

#include <SDL.h>

#include "render/fade.h"
#include "render/frame.h"
#include "shell/compose.h"
#include "render/framebuffer.h"
#include "platform/tick_clock.h"
#include "support/game_env.h"
#include "support/render_helpers.h"
#include "world/world.h"
#include "platform/platform_seams.h"

namespace {

class Fade : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        world.game_state = STATE_PLAYING;
        white = SDL_MapRGB(screen->format, 255, 255, 255);
        SDL_FillRect(screen, nullptr, white);
    }
    unsigned white = 0;
    // The brightest red, green or blue level left at a pixel (0..255).
    int brightness(SDL_Surface* s, int x, int y)
    {
        Uint8 r, g, b;
        SDL_GetRGB(read_pixel(s, x, y), s->format, &r, &g, &b);
        return r > g ? (r > b ? r : b) : (g > b ? g : b);
    }
};

TEST_F(Fade, FadesTheScreenToNearlyBlackInOneSecond)
{
    fade(screen, screen, 1);
    // About one second of 10 ms steps; the step reaching black is not drawn.
    EXPECT_GE(clock_fake_slept(), 990000);
    EXPECT_LE(clock_fake_slept(), 1010000);
    EXPECT_LT(brightness(screen, 100, 100), 16);
}

TEST_F(Fade, ZeroSecondsDrawsOneUnfadedFrame)
{
    SDL_Surface* source = make_surface(320, 240, SDL_MapRGB(screen->format, 0, 255, 0));
    fade(screen, source, 0);
    EXPECT_EQ(clock_fake_slept(), 0);
    EXPECT_EQ(count_not(screen, read_pixel(source, 0, 0)), 0);  // alpha 0: the source as is
    SDL_FreeSurface(source);
}

TEST_F(Fade, AnotherSourceIsShownAndLeftUnchanged)
{
    unsigned green = SDL_MapRGB(screen->format, 0, 255, 0);
    SDL_Surface* source = make_surface(320, 240, green);
    fade(screen, source, 1);
    EXPECT_EQ(count_not(source, green), 0);
    Uint8 r, g, b;
    SDL_GetRGB(read_pixel(screen, 10, 10), screen->format, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_GT(g, 0);  // a darkened green, not the white that was there
    EXPECT_LT(g, 16);
    SDL_FreeSurface(source);
}

TEST_F(Fade, FadeOutOnceFadesOnlyOnceUntilAFrameIsShown)
{
    fade_out_once();
    int64_t first = clock_fake_slept();
    EXPECT_GT(first, 900000);
    EXPECT_EQ(screen_faded, 1);

    SDL_FillRect(screen, nullptr, white);
    fade_out_once();  // already black: no second fade
    EXPECT_EQ(clock_fake_slept(), first);
    EXPECT_EQ(count_not(screen, white), 0);

    draw_frame(1);  // a flipped frame re-arms the fade
    EXPECT_EQ(screen_faded, 0);
    fade_out_once();
    EXPECT_GT(clock_fake_slept(), first + 900000);

    clear_screen_faded();
    EXPECT_EQ(screen_faded, 0);
    fade_out_once();
    EXPECT_GT(clock_fake_slept(), first + 1800000);
}

TEST_F(Fade, SkippedFrameDoesNotReArm)
{
    fade_out_once();
    draw_frame(0);
    EXPECT_EQ(screen_faded, 1);
}

TEST(FadeHeadless, WithoutAScreenOnlyTheFlagIsSet)
{
    reset_test_world(1);
    screen = nullptr;
    screen_faded = 0;
    fade_out_once();
    EXPECT_EQ(screen_faded, 1);
    EXPECT_EQ(clock_fake_slept(), 0);
    flip_screen();  // nothing to show, and no exit
}

}  // namespace
