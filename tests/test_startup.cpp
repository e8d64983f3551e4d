// test_startup.cpp -- start-up's progress lines and its fatal failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shell/startup.h"
#include "support/game_env.h"
#include "support/temp_dir.h"
#include "world/world.h"

namespace {

TEST(Startup, PrintsItsStagesInOrder)
{
    testing::internal::CaptureStdout();
    game_env_up();
    std::string out = testing::internal::GetCapturedStdout();
    game_env_down();
    const char* stages[] = {
        "T U M B I X",
        "DUZIV4ER 1.12.45b professional",
        "Initializing SDL subsystems",
        "Initializing SDL sound...",
        "Initializing joystick driver",
        "Setting 256-color palette for 16-bit surfaces",
        "Initializing video memory",
        "Initializing graphics font",
        "creating bitmaps...",
    };
    size_t at = 0;
    for (const char* s : stages) {
        size_t found = out.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << out;
        at = found;
    }
    EXPECT_EQ(game_state, STATE_MENU);
    EXPECT_EQ(player_count, 1);
}

TEST(Startup, NamesTheMissingFontOnStandardOutput)
{
    TempDir empty;
    ASSERT_TRUE(empty.entered());
    EXPECT_EXIT(
        {
            // Standard output goes to standard error, where the death test
            // can see it.
            dup2(2, 1);
            game_env_up();
        },
        testing::ExitedWithCode(255), "Error loading font_blackonwhite.bmp");
}

}  // namespace

namespace {

// A directory holding the fonts but no sounds: the game still starts,
// silently, and its shutdown leaves the mixer alone.
TEST(Startup, RunsSilentlyWithoutTheSoundFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    std::string fonts = dir.origin() + "/font";
    ASSERT_EQ(symlink(fonts.c_str(), "font"), 0);

    testing::internal::CaptureStdout();
    game_env_up();
    EXPECT_EQ(sound_available, 0);
    EXPECT_EQ(sound_on, 0);
    EXPECT_EQ(game_state, STATE_MENU);
    game_env_down();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Problem loading WAVs from sound/ dir. Sound disabled."), std::string::npos);
    EXPECT_NE(out.find("Have a nice LINUX!"), std::string::npos);
}

}  // namespace
