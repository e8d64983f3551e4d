// test_signals.cpp -- the game binary under signals: SIGTERM, SIGINT and
// SIGHUP end it through the clean "QUIT", also when its standard output
// is a pipe nobody reads any more (SIGPIPE must not kill it first).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/child_process.h"

namespace {

struct SignalCase {
    const char* name;
    int signal;
    bool reader_gone;  // the pipe's reader closes before the signal
};

// Starts the game on the dummy drivers with its standard output on a
// pipe, and reads that pipe until "Initializing SDL subsystems": flushed
// just before SDL starts and takes over SIGINT and SIGTERM. *pid is -1
// when the game could not be started.
void start_game_until_sdl(pid_t* pid, int* read_fd, std::string* seen)
{
    *pid = -1;
    const std::string game = own_program("tumbix");
    ASSERT_EQ(access(game.c_str(), X_OK), 0) << game;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        exec_own_program(game, {});
        _exit(121);
    }
    close(out[1]);
    char buf[4096];
    while (seen->find("Initializing SDL subsystems") == std::string::npos) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        seen->append(buf, (size_t)n);
    }
    *pid = child;
    *read_fd = out[0];
}

class GameUnderSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(GameUnderSignal, EndsThroughTheCleanQuit)
{
    const SignalCase& c = GetParam();
    pid_t pid;
    int out[2] = {-1, -1};
    std::string seen;
    char buf[4096];
    start_game_until_sdl(&pid, &out[0], &seen);
    ASSERT_GE(pid, 0);
    // Give SDL a moment past taking over the signals.
    usleep(800000);
    if (c.reader_gone)
        close(out[0]);
    ASSERT_EQ(kill(pid, c.signal), 0);

    int status = 0;
    if (!wait_or_kill(pid, &status, 10000))
        FAIL() << "still running 10 s after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (!c.reader_gone) {
        for (;;) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            seen.append(buf, (size_t)n);
        }
        close(out[0]);
        EXPECT_NE(seen.find("Have a nice LINUX!"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameUnderSignal,
    ::testing::Values(SignalCase{"TermReaderGone", SIGTERM, true},
                      SignalCase{"IntReaderGone", SIGINT, true},
                      SignalCase{"HupReaderGone", SIGHUP, true},
                      SignalCase{"Hup", SIGHUP, false},
                      SignalCase{"Term", SIGTERM, false}),
    [](const ::testing::TestParamInfo<SignalCase>& i) { return i.param.name; });

}  // namespace

namespace {

// Started with its standard streams closed, the game must hold /dev/null
// there, not whatever it opens first, and still end on SIGTERM.
TEST(GameWithClosedStreams, HoldsDevNullAndEndsOnSigterm)
{
#ifdef TUMBIX_CHILD_EMULATOR
    GTEST_SKIP() << "the emulator's own files take the closed descriptors before the game runs";
#endif
    const std::string game = own_program("tumbix");
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(0);
        close(1);
        close(2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        exec_own_program(game, {});
        _exit(121);
    }
    usleep(1500000);
    for (int fd = 0; fd <= 2; fd++) {
        char link[64], target[PATH_MAX] = "";
        snprintf(link, sizeof link, "/proc/%d/fd/%d", (int)pid, fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0)
            target[n] = '\0';
        EXPECT_STREQ(target, "/dev/null") << "descriptor " << fd;
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    if (!wait_or_kill(pid, &status, 10000))
        FAIL() << "still running 10 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// SIGTERM as the intro begins: its opening fade used to run its whole
// second before the signal was looked at.
TEST(GameUnderSignalInTheIntro, EndsWithinAFractionOfASecond)
{
#ifdef TUMBIX_CHILD_EMULATOR
    GTEST_SKIP() << "no timing under an emulator";
#endif
    pid_t pid;
    int out[2] = {-1, -1};
    std::string seen;
    start_game_until_sdl(&pid, &out[0], &seen);
    ASSERT_GE(pid, 0);
    usleep(100000);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    EXPECT_TRUE(wait_or_kill(pid, &status, 900)) << "still running 0.9 s after SIGTERM";
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
