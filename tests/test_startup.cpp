// test_startup.cpp -- start-up's progress lines and its fatal failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shell/startup.h"
#include "support/game_env.h"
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
    char dir[] = "/tmp/tumbix-empty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    EXPECT_EXIT(
        {
            // Standard output goes to standard error, where the death test
            // can see it.
            dup2(2, 1);
            game_env_up();
        },
        testing::ExitedWithCode(255), "Error loading font_blackonwhite.bmp");
    rmdir(dir);
}

}  // namespace
