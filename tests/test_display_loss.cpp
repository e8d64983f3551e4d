// test_display_loss.cpp -- the game binary on a private X server (Xvfb):
// the server killed under a running game ends it cleanly with its own
// exit status and one line on standard error, never with a crash; and a
// game started with its standard streams closed neither writes into its X
// connection nor hangs. Skipped where there is no Xvfb.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display_loss.h"
#include "support/child_process.h"
#include "session/demo.h"
#include "support/temp_dir.h"

namespace {

bool have_program(const char* name)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t colon = dirs.find(':', at);
        std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return false;
}

// A private X server: Xvfb picks a free display number itself and writes
// it down once it accepts connections.
class PrivateX {
public:
    PrivateX()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c;
        struct pollfd p = {ready[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty()) {
            kill_now();
            return;
        }
        number_ = number;
        display_ = ":" + number;
    }
    ~PrivateX() { kill_now(); }
    bool up() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }
    // Killed at once, as a crashed server would be; what it leaves in /tmp
    // for its display number is removed after it.
    void kill_now()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (!number_.empty()) {
            unlink(("/tmp/.X" + number_ + "-lock").c_str());
            unlink(("/tmp/.X11-unix/X" + number_).c_str());
        }
    }

private:
    pid_t pid_ = -1;
    std::string number_, display_;
};

// The game on display, in dir (font/ and sounds/ linked in), its standard
// output read through a pipe (or closed), standard error into a file.
struct GameOnX {
    pid_t pid = -1;  // negative: ended and reaped early, in early_status
    int early_status = -1;
    int out = -1;
    std::string err_path;

    GameOnX(const std::string& display, const TempDir& dir, bool streams_closed,
            const std::vector<const char*>& args = {})
    {
        err_path = dir.path() + "/stderr";
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return;
        const std::string game = own_program("tumbix");
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            if (streams_closed) {
                close(0);
                close(1);
                close(2);
            } else {
                dup2(pipe_fds[1], 1);
                int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(err_fd, 2);
                close(err_fd);
            }
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            if (chdir(dir.path().c_str()) != 0)
                _exit(122);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("SDL12COMPAT_WINDOW_SCALING", "1", 1);
            // A sanitizer build: X's libraries allocate a great deal, and
            // slow unwinding at every allocation would stretch start-up
            // to many seconds; their leaks at exit are not ours to judge.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            exec_own_program(game, args);
            _exit(121);
        }
        close(pipe_fds[1]);
        out = pipe_fds[0];
    }
    ~GameOnX()
    {
        if (out >= 0)
            close(out);
        if (pid > 0) {
            int status;
            wait_or_kill(pid, &status, 0);
        }
    }
    // Reads standard output until text appears (or it ends, or 20 s pass).
    std::string read_until(const char* text)
    {
        std::string seen;
        char buf[4096];
        for (int waited = 0; seen.find(text) == std::string::npos && waited < 20000; waited += 100) {
            struct pollfd p = {out, POLLIN, 0};
            if (poll(&p, 1, 100) == 0)
                continue;
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0)
                break;
            seen.append(buf, (size_t)n);
        }
        return seen;
    }
    // Waits until the game's window is on display (up to 60 s): the game
    // watches its display from then on. Without xwininfo, a fixed wait.
    void wait_for_window(const std::string& display)
    {
        if (!have_program("xwininfo")) {
            usleep(3000000);
            return;
        }
        const std::string cmd = "xwininfo -display " + display +
                                " -root -tree 2>/dev/null | grep -q '\"Tumbix\"'";
        for (int k = 0; k < 600; k++) {
            if (system(cmd.c_str()) == 0 || waitpid(pid, &early_status, WNOHANG) == pid) {
                if (early_status != -1)
                    pid = -pid;  // reaped already: finish() reports it
                return;
            }
            usleep(100000);
        }
    }
    int finish(int timeout_ms, bool* ended)
    {
        if (pid < 0) {
            *ended = true;
            return early_status;
        }
        int status = 0;
        *ended = wait_or_kill(pid, &status, timeout_ms);
        pid = -1;
        return status;
    }
};

class DisplayLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TUMBIX_CHILD_EMULATOR
        GTEST_SKIP() << "the emulated game has no X libraries of its architecture";
#endif
        if (!have_program("Xvfb"))
            GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(dir.link_from_origin("font"));
        ASSERT_TRUE(dir.link_from_origin("sounds"));
    }
    TempDir dir{false};
};

// Xlib's default handler called exit(), and the libraries' teardown raced
// the mixing thread: a crash in a third of the runs. Several rounds, so a
// race shows.
TEST_F(DisplayLoss, ServerKilledUnderTheGameEndsItCleanly)
{
    int retries = 0;
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        PrivateX x;
        ASSERT_TRUE(x.up()) << "Xvfb did not start";
        GameOnX g(x.display(), dir, false);
        ASSERT_GT(g.pid, 0);
        std::string seen = g.read_until("Initializing SDL subsystems");
        ASSERT_NE(seen.find("Initializing SDL subsystems"), std::string::npos) << seen;
        g.wait_for_window(x.display());
        if (g.pid < 0) {
            // The game never had its display (a sanitizer build's X start
            // sometimes fails): not what this test is about, so again.
            seen += g.read_until("the end of the output, which has no such line");
            ASSERT_LT(++retries, 4) << "the game kept failing to open its display: " << seen;
            round--;
            continue;
        }
        usleep(round % 2 ? 200000 : 900000);  // into the intro
        x.kill_now();
        bool ended = false;
        int status = g.finish(20000, &ended);
        ASSERT_TRUE(ended) << "still running 20 s after its display went";
        seen += g.read_until("the end of the output, which has no such line");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), DISPLAY_LOST_STATUS) << seen;
        EXPECT_EQ(read_file(g.err_path),
                  "tumbix: lost the connection to the display; the game ends\n");
    }
}

// With its standard streams closed the game's X connection took the place
// of standard output; the first flush wrote into it and the game hung in
// XSync, deaf to SIGTERM.
TEST_F(DisplayLoss, ClosedStandardStreamsAreNotTheDisplay)
{
    // A game that never had its display (see above) is started again.
    for (int attempt = 0; attempt < 4; attempt++) {
        PrivateX x;
        ASSERT_TRUE(x.up()) << "Xvfb did not start";
        GameOnX g(x.display(), dir, true);
        ASSERT_GT(g.pid, 0);
        g.wait_for_window(x.display());
        if (g.pid < 0)
            continue;
        usleep(500000);
        for (int fd = 0; fd <= 2; fd++) {
            char link[64], target[PATH_MAX] = "";
            snprintf(link, sizeof link, "/proc/%d/fd/%d", (int)g.pid, fd);
            ssize_t n = readlink(link, target, sizeof target - 1);
            if (n > 0)
                target[n] = '\0';
            EXPECT_STREQ(target, "/dev/null") << "descriptor " << fd;
        }
        ASSERT_EQ(kill(g.pid, SIGTERM), 0);
        bool ended = false;
        int status = g.finish(20000, &ended);
        ASSERT_TRUE(ended) << "still running 20 s after SIGTERM";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return;
    }
    FAIL() << "the game kept failing to open its display";
}

// The display lost while a demo is recorded: the demo was left empty.
// Now it is put in place, whole, before the game ends with its status.
TEST_F(DisplayLoss, ADemoBeingRecordedIsPutInPlaceWhenTheDisplayGoes)
{
    const std::string demo = dir.path() + "/lost.tdm";
    {
        FILE* f = fopen((dir.path() + "/tumbix.prefs").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("tumbix prefs 1\nintro-seen 1\n", f);  // recording from the start
        fclose(f);
    }
    for (int attempt = 0; attempt < 4; attempt++) {
        PrivateX x;
        ASSERT_TRUE(x.up()) << "Xvfb did not start";
        GameOnX g(x.display(), dir, false, {"--record", demo.c_str()});
        ASSERT_GT(g.pid, 0);
        std::string seen = g.read_until("demo: recording into");
        g.wait_for_window(x.display());
        if (g.pid < 0)
            continue;  // never had its display (see above)
        usleep(1500000);  // some steps recorded
        x.kill_now();
        bool ended = false;
        int status = g.finish(20000, &ended);
        ASSERT_TRUE(ended) << "still running 20 s after its display went";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), DISPLAY_LOST_STATUS);
        const std::string bytes = read_file(demo);
        DemoHeader h;
        long steps = 0;
        char error[200] = "";
        ASSERT_EQ(demo_parse((const uint8_t*)bytes.data(), bytes.size(), &h, &steps, error, sizeof error), 1)
            << error << " (" << bytes.size() << " bytes)";
        EXPECT_EQ(h.cut_short, 0) << "the demo was not finished";
        EXPECT_GT(steps, 10);
        return;
    }
    FAIL() << "the game kept failing to open its display";
}

}  // namespace
