// test_startup.cpp -- start-up's progress lines and its fatal failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "support/child_process.h"
#include "support/game_env.h"
#include "support/temp_dir.h"
#include "world/world.h"
#include "sound/sound.h"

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
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(world.player_count, 1);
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

// The fatal line alone did not say what was wrong with the font: the
// cause follows on standard error, naming the file.
TEST(Startup, SaysWhyAFontCouldNotBeLoaded)
{
    struct Case {
        const char* name;
        void (*prepare)(const TempDir& dir);
        int open_files;  // a descriptor limit for the game, 0: none
        const char* cause;
    };
    const Case cases[] = {
        {"missing", [](const TempDir&) {}, 0, "No such file or directory"},
        {"directory",
         [](const TempDir& dir) { mkdir((dir.path() + "/font/font_blackonwhite.bmp").c_str(), 0700); },
         0, "Is a directory"},
        {"empty",
         [](const TempDir& dir) {
             FILE* f = fopen((dir.path() + "/font/font_blackonwhite.bmp").c_str(), "w");
             fclose(f);
         },
         0, "not a font image of a size a font can have"},
        {"no_descriptors_left",
         [](const TempDir& dir) {
             copy_file(dir.origin() + "/font/font_blackonwhite.bmp",
                       dir.path() + "/font/font_blackonwhite.bmp");
         },
         5, "Too many open files"},
    };
    const std::string game = own_program("tumbix");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef TUMBIX_CHILD_EMULATOR
        if (c.open_files)
            continue;  // the emulator itself needs more descriptors
#endif
        TempDir dir(false);
        ASSERT_EQ(mkdir((dir.path() + "/font").c_str(), 0700), 0);
        c.prepare(dir);
        const std::string log = dir.path() + "/log";
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            for (int k = 3; k < 1024; k++)
                close(k);
            if (chdir(dir.path().c_str()) != 0)
                _exit(122);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (c.open_files) {
                struct rlimit lim = {(rlim_t)c.open_files, (rlim_t)c.open_files};
                setrlimit(RLIMIT_NOFILE, &lim);
            }
            exec_own_program(game, {});
            _exit(121);
        }
        int status = 0;
        ASSERT_TRUE(wait_or_kill(pid, &status, 20000));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 255);
        const std::string out = read_file(log);
        EXPECT_NE(out.find("Error loading font_blackonwhite.bmp\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("error: font/font_blackonwhite.bmp: ") + c.cause + "\n"),
                  std::string::npos)
            << out;
    }
}

// A directory holding the fonts but no sounds: the game still starts,
// silently, and its shutdown leaves the mixer alone.
TEST(Startup, RunsSilentlyWithoutTheSoundFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    ASSERT_TRUE(dir.link_from_origin("font"));

    testing::internal::CaptureStdout();
    game_env_up();
    EXPECT_EQ(sound_available, 0);
    EXPECT_EQ(sound_on, 0);
    EXPECT_EQ(world.game_state, STATE_MENU);
    game_env_down();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Problem loading WAVs from sound/ dir. Sound disabled."), std::string::npos);
    EXPECT_NE(out.find("Have a nice LINUX!"), std::string::npos);
}

// A missing font after sound has started, in many games at once: the exit
// must race nothing (no crash from the mixing thread during the library
// destructors) and the line must never be lost in a buffer.
TEST(Startup, AFatalErrorUnderLoadAlwaysExits255WithItsLine)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    ASSERT_TRUE(dir.link_from_origin("sounds"));
    const std::string game = own_program("tumbix");
    ASSERT_EQ(access(game.c_str(), X_OK), 0) << game;

    const int parallel = 16, rounds = 4;
    for (int round = 0; round < rounds; round++) {
        std::vector<pid_t> pids;
        std::vector<std::string> outputs;
        for (int k = 0; k < parallel; k++) {
            std::string out = dir.path() + "/out" + std::to_string(k);
            outputs.push_back(out);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0)
                    _exit(120);
                dup2(fd, 1);
                exec_own_program(game, {});
                _exit(121);
            }
            pids.push_back(pid);
        }
        for (int k = 0; k < parallel; k++) {
            int status = 0;
            ASSERT_EQ(waitpid(pids[k], &status, 0), pids[k]);
            SCOPED_TRACE("round " + std::to_string(round) + " run " + std::to_string(k));
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 255);
            }
            EXPECT_NE(read_file(outputs[k]).find("Error loading font_blackonwhite.bmp\n"),
                      std::string::npos);
        }
    }
}

// The game as a player starts it, with its outputs and exit status: no
// display anywhere (and no driver asked for) stops at once instead of
// running for ever unseen; an unknown argument prints the usage on
// standard error and starts nothing, and so does a malformed one.
TEST(Startup, NoDisplayOrAnUnknownOptionEndsAtOnceWithItsStatus)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    ASSERT_TRUE(dir.link_from_origin("font"));
    ASSERT_TRUE(dir.link_from_origin("sounds"));
    const std::string game = own_program("tumbix");
    struct Case {
        const char* name;
        std::vector<const char*> args;
        int no_display;  // DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER unset
        int status;
        const char* out_has;  // on standard output, or null
        const char* err_has;  // on standard error, or null
    };
    const Case cases[] = {
        // On standard error on a line of its own (it was only on standard
        // output, run on after "Initializing SDL subsystems").
        {"no_display", {}, 1, 255, "\nNo display to show the game on: DISPLAY (or WAYLAND_DISPLAY) is not set",
         "tumbix: No display to show the game on: DISPLAY (or WAYLAND_DISPLAY) is not set, and SDL_VIDEODRIVER "
         "chooses no driver\n"},
        {"unknown_option", {"--fullscreen"}, 0, 2, nullptr, "unknown option --fullscreen\nUsage: tumbix"},
        {"stray_argument", {"level5"}, 0, 2, nullptr, "Usage: tumbix [--help] [--version] [--intro]"},
        // Network and demo options that cannot be meant as written.
        {"port_out_of_range", {"--host", "65536"}, 0, 2, nullptr, "--host wants a port 1 to 65535 (0: any free one), not: 65536"},
        {"host_and_join", {"--host", "--join", "127.0.0.1"}, 0, 2, nullptr, "--host and --join exclude each other"},
        {"value_missing", {"--record"}, 0, 2, nullptr, "missing value for: --record"},
        {"six_local_players", {"--local-players", "6"}, 0, 2, nullptr, "--local-players runs from 1 to 5"},
        {"six_machines", {"--host", "--machines", "6"}, 0, 2, nullptr, "--machines runs from 2 to 5, not: 6"},
        {"machines_without_host", {"--machines", "2"}, 0, 2, nullptr, "--machines is for the host (--host)"},
        {"find_a_name", {"--find", "example.org"}, 0, 2, nullptr, "--find wants lan, an IPv4 address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.path() + "/out", err = dir.path() + "/err";
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0)
                _exit(120);
            dup2(o, 1);
            dup2(e, 2);
            if (c.no_display) {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                unsetenv("SDL_VIDEODRIVER");
            }
            exec_own_program(game, c.args);
            _exit(121);
        }
        int status = 0;
        ASSERT_TRUE(wait_or_kill(pid, &status, 20000)) << "still running after 20 s";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string got_out = read_file(out), got_err = read_file(err);
        if (c.out_has) {
            EXPECT_NE(got_out.find(c.out_has), std::string::npos) << got_out;
        }
        if (c.err_has) {
            size_t at = got_err.find(c.err_has);
            EXPECT_NE(at, std::string::npos) << got_err;
            if (c.status != 2 && at != std::string::npos) {
                EXPECT_TRUE(at == 0 || got_err[at - 1] == '\n') << "not a line of its own:\n" << got_err;
            }
        }
        if (c.status == 2) {
            EXPECT_EQ(got_out, "") << "an unknown option started the game";
        }
    }
}

}  // namespace
