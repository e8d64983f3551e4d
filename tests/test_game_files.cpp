// test_game_files.cpp -- the game binary with a demo or a port it cannot
// use: told at once on standard error (and the screen), never a hang; and
// a recording killed on the way, which leaves the old demo and a new one
// that replays to its last whole step.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "session/demo.h"
#include "support/child_process.h"
#include "support/endless_demo.h"
#include "support/temp_dir.h"

namespace {

struct GameRun {
    int status = -1;  // the exit status; -1: did not end, or by a signal
    double seconds = 0;
    std::string out, err;
};

// One of the game's programs started in a child: its output and errors to
// the files named (created or emptied), in dir unless that is empty, on
// the dummy video and audio drivers.
pid_t start_program(const std::string& program, const std::vector<const char*>& args, const std::string& dir,
                    const std::string& out = "/dev/null", const std::string& err = "/dev/null")
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(122);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        exec_own_program(own_program(program), args);
        _exit(121);
    }
    return pid;
}

// The game in dir with args. until: text on standard error after which it
// is sent SIGTERM (null: it must end by itself); timeout_ms for either.
GameRun run_game(const std::string& dir, const std::vector<std::string>& args, const char* until,
                 int timeout_ms = 20000)
{
    const std::string out = dir + "/stdout", err = dir + "/stderr";
    const auto began = std::chrono::steady_clock::now();
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    pid_t pid = start_program("tumbix", argv, dir, out, err);
    GameRun r;
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (until && read_file(err).find(until) != std::string::npos) {
            kill(pid, SIGTERM);
            until = nullptr;
        }
        usleep(20000);
    }
    if (!ended)
        ended = wait_or_kill(pid, &status, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (ended && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

class GameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.link_from_origin("font"));
        ASSERT_TRUE(dir.link_from_origin("sounds"));
        // The desktop's directory with the intro seen: a recording starts at once.
        FILE* f = fopen((dir.path() + "/tumbix.prefs").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("tumbix prefs 1\nintro-seen 1\n", f);
        fclose(f);
        ASSERT_EQ(mkfifo((dir.path() + "/fifo.tdm").c_str(), 0600), 0);
        ASSERT_EQ(mkdir((dir.path() + "/dir.tdm").c_str(), 0700), 0);
    }
    TempDir dir{false};
};

// A demo to record or play that cannot be used: said at once on standard
// error naming the file (a FIFO hung the game in open; a recording into a
// missing directory was told on standard output only, and the game played
// on unrecorded); a demo that cannot be played ends the game with status 1.
TEST_F(GameFiles, ADemoThatCannotBeUsedIsToldAtOnce)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;        // when the game ends by itself; 0: it plays on (ended by SIGTERM)
        const char* says;  // a line on standard error
    };
    const Case cases[] = {
        {"record_fifo", {"--record", "fifo.tdm"}, 0, "error: fifo.tdm: not a regular file\n"},
        {"record_directory", {"--record", "dir.tdm"}, 0, "error: dir.tdm: Is a directory\n"},
        {"record_missing_directory", {"--record", "gone/r.tdm"}, 0, "error: gone/r.tdm: No such file or directory\n"},
        {"play_fifo", {"--playdemo", "fifo.tdm"}, 1, "error: demo fifo.tdm: cannot open fifo.tdm: not a regular file\n"},
        {"play_directory", {"--playdemo", "dir.tdm"}, 1, "error: demo dir.tdm: cannot open dir.tdm: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun r = run_game(dir.path(), c.args, c.status == 0 ? c.says : nullptr);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const size_t at = r.err.find(c.says);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_TRUE(at == 0 || at == std::string::npos || r.err[at - 1] == '\n') << r.err;
        EXPECT_LT(r.seconds, 15.0);
    }
}

// A port another program holds: the game goes on locally, and says why on
// standard error, not only on standard output.
TEST_F(GameFiles, APortInUseIsToldOnStandardError)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0);
    ASSERT_EQ(getsockname(s, (sockaddr*)&a, &len), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));
    const std::string says = "error: network: cannot listen on UDP port " + port + " (in use?)\n";
    GameRun r = run_game(dir.path(), {"--host", port}, says.c_str());
    close(s);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

// The temporaries beside path's file, by name.
std::vector<std::string> temporaries(const std::string& dir, const std::string& name)
{
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).rfind("." + name + ".tumbix-tmp-", 0) == 0)
            found.push_back(dir + "/" + e->d_name);
    if (d)
        closedir(d);
    return found;
}

long whole_steps(const std::string& bytes, int* cut)
{
    DemoHeader h;
    long steps = -1;
    char error[200];
    if (!demo_parse((const uint8_t*)bytes.data(), bytes.size(), &h, &steps, error, sizeof error))
        return -1;
    *cut = h.cut_short;
    return steps;
}

// kill -9 while recording: the old demo was truncated as the recording
// began and the new one was cut in a step, so both were lost. Now the old
// file is whole, and the recording so far lies beside it, whole steps to
// within a second of the kill, and replays to there saying where it stops.
TEST_F(GameFiles, ARecordingKilledOnTheWayLeavesBothDemos)
{
    const std::string target = dir.path() + "/r.tdm";
    {
        FILE* f = fopen(target.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("the old demo", f);
        fclose(f);
    }
    pid_t pid = start_program("tumbix", {"--record", "r.tdm"}, dir.path());
    // Killed once two seconds of steps are on disk.
    std::string temp;
    long steps = 0;
    int cut = 0;
    for (int waited = 0; waited < 30000 && steps < 2 * DEMO_FLUSH_STEPS; waited += 20) {
        std::vector<std::string> t = temporaries(dir.path(), "r.tdm");
        if (t.size() == 1) {
            temp = t[0];
            steps = whole_steps(read_file(temp), &cut);
        }
        usleep(20000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GE(steps, 2 * DEMO_FLUSH_STEPS) << "the recording never reached the disk";
    EXPECT_EQ(read_file(target), "the old demo");
    const std::string left = read_file(temp);
    steps = whole_steps(left, &cut);
    EXPECT_GE(steps, 2 * DEMO_FLUSH_STEPS);
    EXPECT_EQ(cut, 1);

    // The simulator replays it to there, and says so.
    const std::string err = dir.path() + "/sim.err";
    pid = start_program("tumbix-sim", {"--demo", temp.c_str(), "--verbose"}, "", "/dev/null", err);
    ASSERT_TRUE(wait_or_kill(pid, &status, 60000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(err);
    EXPECT_NE(read_file(err).find("is cut short: it plays to step " + std::to_string(steps)), std::string::npos)
        << read_file(err);
}

// Closing the window (SIGTERM, which SDL turns into the same request)
// ends a replay that would play for years.
TEST_F(GameFiles, AReplayEndsWhenTheWindowCloses)
{
    const std::string script = dir.path() + "/one.script", demo = dir.path() + "/one.tdm";
    {
        FILE* f = fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("1 -\n", f);
        fclose(f);
    }
    pid_t pid = start_program("tumbix-sim", {"--script", script.c_str(), "--ticks", "1", "--record-demo", demo.c_str()},
                              "");
    int status = 0;
    ASSERT_TRUE(wait_or_kill(pid, &status, 30000));
    // Its one record made 2^31 - 1 steps long.
    const std::string bytes = endless_demo(read_file(demo));
    {
        FILE* f = fopen(demo.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    GameRun r = run_game(dir.path(), {"--playdemo", "one.tdm"}, nullptr, 1500);
    EXPECT_EQ(r.status, -1) << "the demo did not play: " << r.out << r.err;
    // Again, closed once it plays.
    pid = start_program("tumbix", {"--playdemo", "one.tdm"}, dir.path());
    usleep(1000000);
    kill(pid, SIGTERM);
    ASSERT_TRUE(wait_or_kill(pid, &status, 5000)) << "the replay did not end within 5 s of the close";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
