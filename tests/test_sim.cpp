// test_sim.cpp -- the headless simulator: golden replays, same and different
// seeds, drawing that must not move the world, the invariant check, the
// script format, the random stream's manners, and the command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/menu.h"
#include "platform/buttons.h"
#include "session/demo.h"
#include "sim/sim.h"
#include "support/child_process.h"
#include "support/game_env.h"
#include "world/world.h"

#ifndef TUMBIX_GOLDEN_DIR
// A relative path, so it holds only when the tests start in the directory above "tests". A
// definition given by the build takes precedence.
#define TUMBIX_GOLDEN_DIR "tests/golden"
#endif

namespace {

// What one finished run left behind. run_sim fills it: out comes through popen's pipe, err from a
// temporary file read once the program has ended.
struct SimRun {
    int status;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, with no error. The golden test relies on
// this: it treats an empty digest list as missing or empty.
std::string read_file(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The path is made absolute because run_sim changes directory before it starts the program. The
// relative fallback works only for runs in the current directory.
std::string sim_path()
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return "./tumbix-sim";
    return std::string(cwd) + "/tumbix-sim";
}

// Runs tumbix-sim with the given arguments (redirections allowed), from
// directory dir, with env's assignments added to its environment.
SimRun run_sim(const std::string& args, const std::string& dir = ".", const std::string& env = "")
{
    // Standard error goes to a file rather than a second pipe: with one pipe to drain, the child
    // cannot block on a full error pipe while the loop below waits for its output.
    char err_name[] = "/tmp/tumbix-sim-err-XXXXXX";
    int fd = mkstemp(err_name);
    close(fd);
    // args goes to the shell unquoted, so the shell splits it into words and obeys its
    // redirections. With args "--ticks 5" and env "TMPDIR=/x" the line reads: cd '.' && env
    // TMPDIR=/x PROGRAM --ticks 5 2>ERRFILE. A ">/dev/full" inside args takes standard output away
    // from popen's pipe, and r.out then stays empty.
    std::string cmd = "cd '" + dir + "' && " + (env.empty() ? "" : "env " + env + " ") +
                      child_command(sim_path()) + " " + args + " 2>" + err_name;
    SimRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    // The pipe is read to its end before pclose, which waits for the command. Closing earlier
    // could end a program that is still writing with SIGPIPE.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    // This is the status of popen's shell, which passes on that of the last command it ran. If the
    // cd fails, the simulator never starts and the status is the cd's own, not 0.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = read_file(err_name);
    unlink(err_name);
    return r;
}

// The final line break adds no empty element: "a\nb\n" gives two lines, and an empty text gives
// none. Empty lines in between are kept, so positions match the line numbers of the output.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        v.push_back(line);
    return v;
}

// The "table <hex>" field of every digest line.
std::vector<std::string> table_digests(const std::string& text)
{
    std::vector<std::string> v;
    for (const std::string& l : lines(text)) {
        // Lines without the field, such as the closing "digest" line, are passed over. For "tick
        // 50 steps ..." the search from position 5 finds the space after the number, so "tick 50"
        // is kept in front of the field and digests of different ticks can never compare equal.
        size_t at = l.find(" table ");
        if (at != std::string::npos)
            v.push_back(l.substr(0, l.find(' ', 5)) + l.substr(at, 24));
    }
    return v;
}

// Writes the bytes as they are, NULs included, since it goes by the string's size. The caller owns
// the file and must unlink it. A short write marks the test as failed but still returns the path.
std::string write_temp(const std::string& text)
{
    char name[] = "/tmp/tumbix-script-XXXXXX";
    int fd = mkstemp(name);
    if (write(fd, text.data(), text.size()) != (ssize_t)text.size())
        ADD_FAILURE() << "short write";
    close(fd);
    return name;
}

// ---------------------------------------------------------------------------
// Golden replays: tests/golden/NAME.args holds the options of a recorded
// run (from inside tests/golden, so scripts are named bare), NAME.digests
// its output.

TEST(SimReplay, EveryGoldenRunReplaysItsDigests)
{
    DIR* d = opendir(TUMBIX_GOLDEN_DIR);
    ASSERT_NE(d, nullptr) << TUMBIX_GOLDEN_DIR;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // The size test keeps out a file named just ".args", which would give an empty run name.
        // "coop.args" has 9 characters: the last 5 match and "coop" is kept.
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".args") == 0)
            names.push_back(n.substr(0, n.size() - 5));
    }
    closedir(d);
    // Without this, an empty directory would pass with nothing replayed.
    ASSERT_FALSE(names.empty()) << "no golden runs in " << TUMBIX_GOLDEN_DIR;

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string base = std::string(TUMBIX_GOLDEN_DIR) + "/" + name;
        std::string args = read_file(base + ".args");
        // The options are pasted into the middle of a shell line. A line break left at their end
        // would finish the command there and cut off the redirection of standard error that
        // run_sim puts behind them.
        while (!args.empty() && (args.back() == '\n' || args.back() == ' '))
            args.pop_back();
        std::vector<std::string> want = lines(read_file(base + ".digests"));
        ASSERT_FALSE(want.empty()) << base << ".digests is missing or empty";
        SimRun r = run_sim(args, TUMBIX_GOLDEN_DIR);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> got = lines(r.out);
        // The shared length is compared first, so that a failure names the first line where the
        // runs part. An output that is merely cut short or too long passes this loop and is caught
        // by the size check after it.
        for (size_t i = 0; i < want.size() && i < got.size(); i++)
            ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1
                                       << "; if the change is meant, re-record with "
                                          "tools/record_golden.sh";
        EXPECT_EQ(got.size(), want.size());
    }
}

TEST(SimReplay, SameSeedSameDigestsOtherSeedOthers)
{
    // 1500 ticks with a digest every 100 give the 15 digest lines counted below.
    const char* common = " --ticks 1500 --digest-every 100 --mode dm --players 3";
    SimRun a = run_sim(std::string("--seed 11") + common);
    SimRun b = run_sim(std::string("--seed 11") + common);
    SimRun c = run_sim(std::string("--seed 12") + common);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(a.out, b.out);
    ASSERT_EQ(lines(a.out).size(), 16u);  // 15 digest lines and the final one
    EXPECT_NE(lines(a.out).back(), lines(c.out).back());
    // rfind with position 0 can match only at the very start, so this reads "begins with". The
    // tests below use the same idiom.
    EXPECT_EQ(lines(a.out).back().rfind("digest ", 0), 0u);
}

TEST(SimReplay, MenuRunIsReproducible)
{
    // A digest every 250 ticks gives twelve points of comparison, so a difference shows roughly
    // when it arose and not just that the ends differ.
    SimRun a = run_sim("--seed 4 --ticks 3000 --digest-every 250");
    SimRun b = run_sim("--seed 4 --ticks 3000 --digest-every 250");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
}

// Drawing only reads the world: the object table and the state must come
// out the same whichever frames are drawn. (The particle ring differs by
// design: drawn particles that leave the screen end, skipped ones do not.)
TEST(SimReplay, DrawingDoesNotMoveTheWorld)
{
    const char* common = " --seed 9 --ticks 2500 --digest-every 50 --mode coop --players 4 --level 31";
    // The three runs differ in nothing but the drawing option, so a difference in their table
    // digests can come only from drawing.
    SimRun every = run_sim(std::string("--draw-every 1") + common);
    SimRun none = run_sim(std::string("--draw-every 0") + common);
    SimRun some = run_sim(std::string("--draw-every 3") + common);
    ASSERT_EQ(every.status, 0) << every.err;
    std::vector<std::string> want = table_digests(every.out);
    // 2500 ticks at one digest per 50 make 50. The count matters: if table_digests found no field
    // at all, the comparisons below would set empty lists against each other and pass.
    ASSERT_EQ(want.size(), 50u);
    EXPECT_EQ(table_digests(none.out), want);
    EXPECT_EQ(table_digests(some.out), want);
}

// ---------------------------------------------------------------------------
// The command line

struct BadOption {
    const char* name;
    const char* args;
    const char* message;  // part of what stderr must say
};

// GoogleTest finds this through the type's own namespace and prints the case's name. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const BadOption& b, std::ostream* os) { *os << b.name; }

class SimBadOptions : public ::testing::TestWithParam<BadOption> {};

TEST_P(SimBadOptions, AreRefusedWithAMessage)
{
    const BadOption& b = GetParam();
    SimRun r = run_sim(b.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    // No digest on standard output means that the run was refused before it reported anything, not
    // merely flagged at its end.
    EXPECT_EQ(r.out.find("digest"), std::string::npos);
}

// The number cases sit just outside their range where it has a stated end: 0 and 6 for 1 to 5
// players, 100 for levels 0 to 99. "--players=6" also covers the form that joins option and value
// with an equals sign. The names become parts of test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimBadOptions,
    ::testing::Values(
        BadOption{"unknown", "--fast", "unknown option: --fast"},
        BadOption{"missing_value", "--ticks", "missing value for: --ticks"},
        BadOption{"ticks_word", "--ticks many", "--ticks wants"},
        BadOption{"ticks_negative", "--ticks -5", "--ticks wants"},
        BadOption{"seed_negative", "--seed -1", "--seed wants"},
        BadOption{"mode", "--mode solo", "--mode is coop or dm, not: solo"},
        BadOption{"players_zero", "--players 0", "--players runs from 1 to 5"},
        BadOption{"players_six", "--players=6", "--players runs from 1 to 5"},
        BadOption{"difficulty", "--difficulty 5", "--difficulty runs from 0"},
        BadOption{"level", "--level 100", "--level runs from 0 to 99"},
        BadOption{"digest_every", "--digest-every x", "--digest-every wants"},
        BadOption{"no_script", "--script /nonexistent/buttons.txt",
                  "cannot read script /nonexistent/buttons.txt"},
        BadOption{"no_keys", "--keys /nonexistent/tumbix.keys",
                  "cannot read key file /nonexistent/tumbix.keys"}),
    [](const ::testing::TestParamInfo<BadOption>& i) { return std::string(i.param.name); });

struct BadScript {
    const char* name;
    // A std::string and not a char pointer, because some cases contain NUL bytes, which would end
    // a C string early.
    std::string text;
    const char* message;
};

void PrintTo(const BadScript& b, std::ostream* os) { *os << b.name; }

class SimBadScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(SimBadScripts, NameTheLineAndTheFault)
{
    const BadScript& b = GetParam();
    std::string path = write_temp(b.text);
    SimRun r = run_sim("--script " + path);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
}

// In "nine_desktop_buttons" the numbers 19 to 26 make eight, 0 lies below 19 and does not count,
// and 27 is the ninth. "line_of_1024" is the "1" plus 1023 spaces. The "utf16" literal is cut into
// pieces on purpose: joined up, "\xfe5" would be read as one hex escape and "\01" and "\03" as
// octal ones. Its length, 12, is given because the text contains NULs.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimBadScripts,
    ::testing::Values(
        BadScript{"button_816", "10 13\n5 815\n5 816\n", "line 3: button numbers run from 0 to 815, found 816"},
        BadScript{"nine_desktop_buttons", "1 19 20 21 22 23 24 25 26 0 27\n",
                  "line 1: at most 8 buttons from 19 up in a line, found 27"},
        BadScript{"count_zero", "# start\n0 13\n", "line 2: the step count runs from 1 to 1000000000"},
        BadScript{"count_over_a_billion", "1000000001 13\n",
                  "line 1: the step count runs from 1 to 1000000000, found 1000000001"},
        // "5 13" in UTF-16 once ran as five steps of no button.
        BadScript{"utf16", std::string("\xff\xfe" "5\0 \0" "1\0" "3\0\n\0", 12),
                  "line 1: not text: a byte 0x00"},
        BadScript{"nuls", std::string(64, '\0'), "line 1: not text: a byte 0x00"},
        BadScript{"control_byte", "1 -\n2 13\x01\n", "line 2: not text: a byte 0x01"},
        BadScript{"line_of_1024", "1 -\n1" + std::string(1023, ' ') + "\n", "line 2: line too long"},
        BadScript{"word", "5 up\n", "line 1: expected a button number, found up"},
        BadScript{"no_count", "\n\nabc 1\n", "line 3: expected a step count, found abc"}),
    [](const ::testing::TestParamInfo<BadScript>& i) { return std::string(i.param.name); });

// The longest line, 1023 bytes, is read whether a line break ends it or
// the file does.
TEST(SimScriptFile, ALineOf1023BytesIsRead)
{
    // "3 13" has 4 characters, and 1019 spaces bring it to 1023, one less than the line refused in
    // "line_of_1024".
    const std::string line = "3 13" + std::string(1019, ' ');
    ASSERT_EQ(line.size(), 1023u);
    // The second text puts a short line in front and leaves the long one without a line break, so
    // there the end of the file closes it.
    for (const std::string& text : {line + "\n", "1 -\n" + line}) {
        std::string path = write_temp(text);
        SimRun r = run_sim("--ticks 5 --script " + path);
        unlink(path.c_str());
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// Sources that never end: /dev/zero is refused at its first byte, an
// endless stream of empty lines once the script could be no longer.
TEST(SimScriptFile, EndlessSourcesAreRefused)
{
    SimRun r = run_sim("--script /dev/zero");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/dev/zero: line 1: not text: a byte 0x00"), std::string::npos) << r.err;

    // run_sim has no place for a command in front of the program, so the pipeline is built here.
    // The shell reports the status of the pipeline's last command, the simulator. When that exits,
    // "yes" is ended by SIGPIPE on its next write. The error text joins standard output so that
    // one loop reads both.
    std::string cmd = "yes '' | " + child_command(sim_path()) + " --script /dev/stdin 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << out;
    EXPECT_NE(out.find("longer than 16777216 bytes"), std::string::npos) << out;
}

// Any key file the game reads, the simulator passes on: up to 8192 bytes.
TEST(SimKeyFile, TakesAsLongAFileAsTheGame)
{
    const std::string head = "tumbix keys 1\nplayer 1 0 4 2 6\n";
    // The 2 taken off are the "#" and the line break around the padding: head, "#", the x's and
    // "\n" add up to exactly 8192 bytes. The padding is a comment line, so only the length is put
    // to the test.
    std::string text = head + "#" + std::string(8192 - head.size() - 2, 'x') + "\n";
    ASSERT_EQ(text.size(), 8192u);
    std::string path = write_temp(text);
    SimRun r = run_sim("--ticks 5 --keys " + path);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 0) << r.err;

    // One more line break makes 8193 bytes, the shortest file that must be refused.
    path = write_temp(text + "\n");
    r = run_sim("--ticks 5 --keys " + path);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("longer than 8192 bytes"), std::string::npos) << r.err;
}

// A report or a record that cannot be written is an error with its own
// status, on every way out of a run ("QUIT" included), never a quiet 0.
TEST(SimCommandLine, FailedWritesAreErrors)
{
    std::string quit = write_temp("20 -\n3 9\n");
    struct Case {
        const char* name;
        std::string args;
        const char* message;
    } cases[] = {
        {"record", "--ticks 10 --record /dev/full", "cannot write the record /dev/full"},
        {"report", "--ticks 10 >/dev/full", "cannot write the report on standard output"},
        {"report_after_quit", "--ticks 100 --script " + quit + " >/dev/full",
         "cannot write the report on standard output"},
        {"record_after_quit", "--ticks 100 --script " + quit + " --record /dev/full",
         "cannot write the record /dev/full"},
        {"help", "--help >/dev/full", "cannot write the help"},
        // A demo has the same care: it ended 0 and silent, unreadable.
        {"demo_device", "--ticks 10 --record-demo /dev/full", "cannot write /dev/full: not a regular file"},
        {"demo_directory", "--ticks 10 --record-demo /tmp", "cannot write /tmp: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun r = run_sim(c.args);
        EXPECT_EQ(r.status, 5);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    unlink(quit.c_str());
}

// No scratch directory: the path is named, the game shut down before the
// exit (its audio thread once outlived the exit: a crash in one run of
// six), status 4 every time.
TEST(SimCommandLine, NoScratchDirectoryEndsCleanlyEveryTime)
{
#ifdef TUMBIX_CHILD_EMULATOR
    const int runs = 4;  // every start-up is slow under the emulator
#else
    // With a crash in one run of six, 24 good runs in a row would happen by luck with a chance of
    // (5/6)^24, about 1.3 percent. The 4 runs under the emulator leave about 48 percent, so they
    // are a much weaker check.
    const int runs = 24;
#endif
    for (int k = 0; k < runs; k++) {
        // The assignment reaches only the child, through "env"; the test's own temporary files
        // still go to /tmp.
        SimRun r = run_sim("--ticks 5 --mode coop", ".", "TMPDIR=/nonexistent/tmp");
        ASSERT_EQ(r.status, 4) << "run " << k << ": " << r.err;
        // The message must be the first thing on standard error, so chatter printed ahead of it
        // fails the test too.
        EXPECT_EQ(r.err.rfind("tumbix-sim: cannot make a scratch directory "
                              "/nonexistent/tmp/tumbix-sim-XXXXXX: No such file or directory\n",
                              0),
                  0u)
            << r.err;
    }
}

// A demo on a disk that fills up while it is recorded (a file size limit
// stands in for the full disk): status 5 with the reason, and the file
// that was there before is left whole.
TEST(SimCommandLine, ADemoOnAFullDiskIsAFailedWrite)
{
    char dir[] = "/tmp/tumbix-sim-full-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string demo = std::string(dir) + "/full.demo", err = std::string(dir) + "/err";
    {
        std::ofstream(demo) << "the old demo";
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(e, 2);
        struct rlimit limit = {2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        exec_own_program(sim_path(), {"--ticks", "3000", "--record-demo", demo.c_str()});
        _exit(127);
    }
    int status = 0;
    ASSERT_TRUE(wait_or_kill(pid, &status, 60000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), SIM_STATUS_WRITE);
    const std::string said = read_file(err);
    EXPECT_NE(said.find("cannot write the demo to " + demo + ": File too large"), std::string::npos) << said;
    EXPECT_EQ(read_file(demo), "the old demo");
    // What was recorded until the disk was full stays beside it, cut back
    // to its last whole record, and replays to there.
    std::string kept;
    DIR* d = opendir(dir);
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).rfind(".full.demo.tumbix-tmp-", 0) == 0)
            kept = std::string(dir) + "/" + e->d_name;
    if (d)
        closedir(d);
    ASSERT_NE(kept, "") << said;
    EXPECT_NE(said.find(kept), std::string::npos) << "the message does not say where it is: " << said;
    const std::string bytes = read_file(kept);
    DemoHeader h;
    long steps = 0;
    char error[200] = "";
    EXPECT_EQ(demo_parse((const uint8_t*)bytes.data(), bytes.size(), &h, &steps, error, sizeof error), 1)
        << error;
    EXPECT_EQ(h.cut_short, 1);
    EXPECT_GT(steps, 0);
    std::string cmd = std::string("rm -rf '") + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
}

// A FIFO named as the demo to replay hung the run in its open: refused at
// once, as a directory is, with the reason.
TEST(SimCommandLine, ADemoThatIsNoFileIsRefusedAtOnce)
{
    char dir[] = "/tmp/tumbix-sim-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/demo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {{fifo, "not a regular file"}, {dir, "Is a directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SimRun r = run_sim("--demo '" + c.path + "'");
        EXPECT_EQ(r.status, SIM_STATUS_NO_STREAM);
        EXPECT_NE(r.err.find("cannot open " + c.path + ": " + c.says), std::string::npos) << r.err;
    }
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST(SimCommandLine, HelpNamesEveryOption)
{
    SimRun r = run_sim("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* o : {"--seed", "--ticks", "--script", "--mode", "--players", "--difficulty",
                          "--level", "--digest-every", "--draw-every", "--intro", "--record"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
    // The highest button it names is the one the script reader takes (it
    // said 559 after the buttons by place were added).
    const std::string last = std::to_string(ALL_BUTTONS - 1);
    EXPECT_NE(r.out.find("buttons 0 to " + last + " "), std::string::npos) << r.out;
    char error[256] = "";
    EXPECT_EQ(sim_parse_script(("1 " + last + "\n").c_str(), error, sizeof error), 1) << error;
    EXPECT_EQ(sim_parse_script(("1 " + std::to_string(ALL_BUTTONS) + "\n").c_str(), error, sizeof error), 0);
    EXPECT_NE(std::string(error).find("0 to " + last), std::string::npos) << error;
}

TEST(SimCommandLine, LastLineIsTheDigestAndGameChatterStaysOut)
{
    SimRun r = run_sim("--ticks 30");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> l = lines(r.out);
    // No --digest-every is given, so one tick line and the final digest are the whole output.
    // Anything the game prints to standard output would raise the count.
    ASSERT_EQ(l.size(), 2u) << r.out;
    EXPECT_EQ(l[0].rfind("tick 30 steps 30 state 1 mode coop players 1", 0), 0u) << l[0];
    // The final digest is 16 characters long after its label, with nothing behind it.
    EXPECT_EQ(l[1].size(), strlen("digest ") + 16);
    EXPECT_EQ(l[1].rfind("digest ", 0), 0u);
}

// Escape in the main menu is "QUIT": the game shuts down and exits 0; the
// run still ends with its report.
TEST(SimCommandLine, QuitFromTheMenuEndsTheRunCleanly)
{
    // The 20 empty steps cover ticks 1 to 20, so button 9 is first down in tick 21, the number the
    // report must name.
    std::string path = write_temp("20 -\n3 9\n");
    SimRun r = run_sim("--ticks 500 --script " + path);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> l = lines(r.out);
    // The "quit" line comes in front of the usual two, the tick line and the digest. The middle
    // one is not looked at here.
    ASSERT_EQ(l.size(), 3u) << r.out;
    EXPECT_EQ(l[0], "quit in tick 21");
    EXPECT_EQ(l[2].rfind("digest ", 0), 0u);
}

// A pause that no button ends is reported, not waited on for ever.
TEST(SimCommandLine, APauseThatNeverEndsIsReportedStuck)
{
    // Five empty steps, then button 11 for one step: the pause begins in tick 6. After that the
    // script has no more lines and each button stays up, so nothing can end the pause and the run
    // must give up with status 3.
    std::string path = write_temp("5 -\n1 11\n");
    SimRun r = run_sim("--ticks 100 --script " + path);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("stuck in tick 6"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the script has ended"), std::string::npos) << r.err;
}

// A recorded run played back as a script is the same run.
TEST(SimCommandLine, RecordedButtonsReplayAsAScript)
{
    char name[] = "/tmp/tumbix-record-XXXXXX";
    // mkstemp creates the file to reserve the name; only the name is used, and the first run
    // writes its record there.
    close(mkstemp(name));
    SimRun a = run_sim(std::string("--seed 21 --ticks 2000 --digest-every 200 --record ") + name);
    // The seed is the same as in the recorded run, so the source of the buttons is the one
    // difference between the two.
    SimRun b = run_sim(std::string("--seed 21 --ticks 2000 --digest-every 200 --script ") + name);
    // The file is removed ahead of the assertions, because a failed ASSERT leaves the test at once
    // and would leave the file behind.
    unlink(name);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
}

// Buttons from 19 up are recorded and replayed like the pad's, and the key
// file given decides what they do.
TEST(SimCommandLine, DesktopButtonsRecordAndReplayAndTheKeyFileSteers)
{
    char name[] = "/tmp/tumbix-record-XXXXXX";
    close(mkstemp(name));
    // The lines cover 80+2+1+40+30+20 = 173 steps; for the rest of the 300 ticks each button is
    // up. Buttons 138 and 116 are given in falling order on purpose, see the check of the record
    // below.
    std::string script = write_temp("80 -\n2 13\n1 -\n40 119\n30 2 138 116\n20 404\n");
    const std::string keys = std::string(" --keys ") + TUMBIX_GOLDEN_DIR + "/coop_two.keys";
    const std::string common = " --seed 8 --ticks 300 --digest-every 10 --mode coop --players 2 ";
    SimRun a = run_sim(common + keys + " --script " + script + " --record " + name);
    SimRun b = run_sim(common + keys + " --script " + name);
    // Same script and seed as the first run but without the key file, so its final digest must
    // differ. If it did not, the key file would have had no effect on the run.
    SimRun c = run_sim(common + " --script " + script);  // no key file: today's table
    std::string recorded = read_file(name);
    unlink(name);
    unlink(script.c_str());
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(c.status, 0) << c.err;
    // The record gathers equal steps into one line with their count and lists the buttons in
    // rising order, so "30 2 138 116" comes back as "30 2 116 138".
    EXPECT_NE(recorded.find("\n40 119\n30 2 116 138\n20 404\n"), std::string::npos) << recorded;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(lines(a.out).back(), lines(c.out).back());
}

// ---------------------------------------------------------------------------
// The engine in process: invariants, script steps, the random stream.

struct Breakage {
    const char* name;
    // A plain function pointer is enough: the lambdas capture nothing and change the global world
    // directly.
    void (*apply)();
    const char* message;
};

void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

// The smallest world that fits the cases: players in slots 0 and 1, in step with player_count 2,
// and balls in slots 2 and 3. Each case then breaks one rule. A change to these counts would also
// change the slot numbers in the expected messages.
void playing_world()
{
    reset_test_world(1);
    world.game_state = STATE_PLAYING;
    world.player_count = 2;
    world.object_count = 4;
    for (int i = 0; i < 4; i++) {
        world.objects[i].type = i < 2 ? TYPE_PLAYER : TYPE_BALL;
        world.objects[i].live = 1;
        world.objects[i].link = -1;
        world.objects[i].x = 100.0f + 50 * i;
        world.objects[i].y = 100.0f;
    }
}

class SimInvariants : public ::testing::TestWithParam<Breakage> {};

TEST_P(SimInvariants, CatchABrokenWorld)
{
    playing_world();
    char why[256];
    // The intact world must pass first. Otherwise a fault in the set-up could be what the second
    // check reports, and the case would prove nothing.
    ASSERT_EQ(world_check(why, sizeof why), 1) << why;
    GetParam().apply();
    EXPECT_EQ(world_check(why, sizeof why), 0);
    EXPECT_NE(strstr(why, GetParam().message), nullptr) << why;
}

// The messages fix numbers as well as words. A ball is type 2 and a creator type 4; particle_next
// equal to MAX_PARTICLES, 4000, is one past the last index; object_count 1 falls below the two
// players. Link 255 points far above the four slots in use.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimInvariants,
    ::testing::Values(
        Breakage{"count_high", [] { world.object_count = 256; }, "object_count is 256"},
        Breakage{"count_negative", [] { world.object_count = -1; }, "object_count is -1"},
        Breakage{"nan_x", [] { world.objects[2].x = NAN; }, "slot 2 (type 2)"},
        Breakage{"inf_vy", [] { world.objects[0].vy = INFINITY; }, "not a finite number"},
        Breakage{"type_11", [] { world.objects[3].type = 11; }, "slot 3 has type code 11"},
        Breakage{"type_0_live", [] { world.objects[3].type = 0; }, "slot 3 has type 0 with live 1"},
        Breakage{"creator_of_creator",
                 [] { world.objects[2].type = TYPE_CREATOR; world.objects[2].create_type = TYPE_CREATOR; },
                 "creator in slot 2 hatches into type 4"},
        Breakage{"ball_in_player_slot", [] { world.objects[1].type = TYPE_BALL; },
                 "player slot 1 holds type 2"},
        Breakage{"player_above_slots", [] { world.objects[3].type = TYPE_PLAYER; },
                 "slot 3 above the 2 player slots"},
        Breakage{"too_few_slots", [] { world.object_count = 1; }, "below player_count"},
        Breakage{"particle_ring", [] { world.particle_next = MAX_PARTICLES; }, "particle_next is 4000"},
        Breakage{"level_100", [] { world.level = 100; }, "level is 100"},
        Breakage{"link", [] { world.objects[2].link = 255; }, "slot 2 is linked to slot 255"}),
    [](const ::testing::TestParamInfo<Breakage>& i) { return std::string(i.param.name); });

TEST(SimInvariantsAccept, NeverUsedSlotsAndPlayersBeingReborn)
{
    playing_world();
    world.object_count = 8;  // slots 4..7 were never used: all zeros
    // A player slot may hold a creator that will hatch into a player, whereas a ball in the same
    // slot is refused above.
    world.objects[1].type = TYPE_CREATOR;
    world.objects[1].create_type = TYPE_PLAYER;
    world.objects[1].live = 0;
    world.objects[3].live = 0;  // a ball that has gone
    char why[256];
    EXPECT_EQ(world_check(why, sizeof why), 1) << why;
    // Behind the menu, players of an earlier game may fill any slot.
    world.game_state = STATE_MENU;
    // With one player, a player object in slot 1 lies above the player slots. During play that is
    // an error, as "player_above_slots" shows; with the state set to the menu it must pass.
    world.player_count = 1;
    world.objects[1].type = TYPE_PLAYER;
    world.objects[1].live = 3;
    EXPECT_EQ(world_check(why, sizeof why), 1) << why;
}

TEST(SimScript, StepsFollowTheLinesThenEveryButtonIsUp)
{
    char error[256] = "";
    // The text also covers what the format tolerates: comments on their own line and after the
    // buttons, an empty line, and a comma between numbers.
    ASSERT_EQ(sim_parse_script("# two steps of activate\n2 13\n1 -\n\n1 0, 6 # up-right\n",
                               error, sizeof error),
              1)
        << error;
    sim_use_script();
    std::vector<uint32_t> got;
    for (int i = 0; i < 6; i++)
        got.push_back(sim_next_buttons());
    // Bit n of a step's word is button n. "2 13" gives two words, "1 -" an empty one and "1 0, 6"
    // the bits 0 and 6; the last two calls lie past the end of the script.
    std::vector<uint32_t> want = {1u << 13, 1u << 13, 0, 1u | 1u << 6, 0, 0};
    EXPECT_EQ(got, want);
    // The count is of steps asked for, not of steps in the script: 4 from the lines and 2 past the
    // end.
    EXPECT_EQ(sim_stream_steps(), 6);
}

TEST(SimScript, ButtonsFrom19UpComeWithTheirStepInRisingOrder)
{
    char error[256] = "";
    // Button 6 is below 19 and belongs in the step's word; 559, 138 and 19 do not fit there and
    // come as a list, sorted and with the repeated 138 kept once.
    ASSERT_EQ(sim_parse_script("2 559 6 138 138 19\n1 -\n1 400\n", error, sizeof error), 1) << error;
    sim_use_script();
    std::vector<std::pair<uint32_t, std::vector<int>>> got;
    for (int i = 0; i < 5; i++) {
        uint32_t b = sim_next_buttons();
        int extra[SIM_MAX_EXTRA_BUTTONS];
        // This call describes the step that sim_next_buttons has just handed out, so it must
        // follow that call and come before the next one.
        int n = sim_step_extra_buttons(extra, SIM_MAX_EXTRA_BUTTONS);
        got.push_back({b, std::vector<int>(extra, extra + n)});
    }
    const std::vector<int> three = {19, 138, 559};
    EXPECT_EQ(got[0], std::make_pair(1u << 6, three));
    EXPECT_EQ(got[1], std::make_pair(1u << 6, three));
    EXPECT_EQ(got[2], std::make_pair(0u, std::vector<int>{}));
    EXPECT_EQ(got[3], std::make_pair(0u, std::vector<int>{400}));
    EXPECT_EQ(got[4], std::make_pair(0u, std::vector<int>{}));  // past the end
}

TEST(SimRandomStream, NeverTouchesTheGamesRandomNumbers)
{
    reset_test_world(1);
    // The first number after seed 77 is noted, then the same seed is set again. sim_use_random
    // comes after that, so a draw from the game's generator while the stream is being set up would
    // be noticed as well.
    world_srand(77);
    int expected = world_rand();
    world_srand(77);
    sim_use_random(5);
    for (int i = 0; i < 1000; i++)
        sim_next_buttons();
    EXPECT_EQ(world_rand(), expected);
}

TEST(SimRandomStream, SameSeedSameButtons)
{
    reset_test_world(1);
    // The stream looks at the state of the game, as the menu test below shows, so one state is
    // held fixed for the three sequences.
    world.game_state = STATE_PLAYING;
    std::vector<uint32_t> a, b, c;
    sim_use_random(3);
    for (int i = 0; i < 500; i++)
        a.push_back(sim_next_buttons());
    // Choosing the same seed again must start the stream over, not carry on from where it stood.
    sim_use_random(3);
    for (int i = 0; i < 500; i++)
        b.push_back(sim_next_buttons());
    sim_use_random(4);
    for (int i = 0; i < 500; i++)
        c.push_back(sim_next_buttons());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// In the main menu random buttons must not quit: no back button, and no
// step down onto "QUIT" nor activation on it. Elsewhere they all occur.
TEST(SimRandomStream, NeverQuitsFromTheMainMenu)
{
    reset_test_world(1);
    sim_use_random(8);
    world.game_state = STATE_MENU;
    // The items must exist before menu_quit_item can find "QUIT" among them.
    build_main_menu();
    const int quit = menu_quit_item();
    // At least one item must stand above "QUIT", since quit - 1 is used below as the last
    // selection from which a step down would reach it.
    ASSERT_GE(quit, 1);
    uint32_t seen_main = 0;
    for (int sel = 0; sel < menu_item_count; sel++) {
        menu_selected = sel;
        for (int i = 0; i < 200000; i++) {
            uint32_t b = sim_next_buttons();
            seen_main |= b;
            ASSERT_EQ(b & (1u << 9), 0u);
            // Button 4 steps down and button 13 activates. If "QUIT" were item 3, down would be
            // barred from selection 2 on, but activation only from 3 on, as item 2 itself may be
            // activated.
            if (sel >= quit - 1) {
                ASSERT_EQ(b & (1u << 4), 0u) << "selection " << sel;
            }
            if (sel >= quit) {
                ASSERT_EQ(b & (1u << 13), 0u) << "selection " << sel;
            }
        }
    }
    // The bans above would also hold for a stream that never pressed anything, so the allowed
    // buttons must have turned up somewhere in the menu.
    EXPECT_NE(seen_main & (1u << 13), 0u);
    EXPECT_NE(seen_main & (1u << 11), 0u);
    EXPECT_NE(seen_main & (1u << 4), 0u);

    // The guard follows the menu, not fixed item numbers: with an item
    // added above it, "QUIT" moves down and is still never reached.
    menu_items[menu_item_count] = menu_items[menu_item_count - 1];
    // The last item has been copied one place down before its old place is overwritten here, and
    // the count is raised last. The other order would lose the item.
    menu_items[menu_item_count - 1] = MenuItem{"EXTRA", build_main_menu};
    menu_item_count++;
    ASSERT_EQ(menu_quit_item(), quit + 1);
    // Selection quit is now "EXTRA": down is barred there, but activation is allowed. Selection
    // quit + 1 is "QUIT" and bars both.
    for (int sel : {quit, quit + 1}) {
        menu_selected = sel;
        for (int i = 0; i < 100000; i++) {
            uint32_t b = sim_next_buttons();
            ASSERT_EQ(b & (1u << 4), 0u) << "selection " << sel;
            if (sel == quit + 1) {
                ASSERT_EQ(b & (1u << 13), 0u);
            }
        }
    }
    // The menu is global and outlives this test, so the extra item is taken out again.
    build_main_menu();

    world.game_state = STATE_PLAYING;
    uint32_t seen_play = 0;
    for (int i = 0; i < 400000; i++)
        seen_play |= sim_next_buttons();
    // 0x7ffff has the bits 0 to 18 set. The seed is fixed, so whether the 400000 steps meet each
    // button does not vary from one test run to the next.
    EXPECT_EQ(seen_play, 0x7ffffu) << std::hex << seen_play;  // all 19 buttons
}

}  // namespace

namespace {

// A run too long to finish, stopped by a signal: it ends at once with
// 128 + the signal, says so, and leaves no scratch directory behind.
TEST(SimCommandLine, SigtermAndSigintEndARunAtOnce)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        char tmp[] = "/tmp/tumbix-sim-tmp-XXXXXX";
        // The child gets a temporary directory of its own, so that whatever it leaves behind can
        // be told from other programs' files.
        ASSERT_NE(mkdtemp(tmp), nullptr);
        // The error file lies outside that directory, which has to be empty at the end.
        char err_name[] = "/tmp/tumbix-sim-err-XXXXXX";
        int err_fd = mkstemp(err_name);
        ASSERT_GE(err_fd, 0);
        const std::string sim = sim_path();
        // Started directly and not through run_sim: the test needs the process number to signal
        // the simulator while it is running.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TMPDIR", tmp, 1);
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            dup2(err_fd, 2);
            exec_own_program(sim, {"--ticks", "100000000", "--mode", "coop"});
            // Reached only when the program could not be started. _exit skips the exit handlers
            // and buffered output that the child inherited from the test process, and 121 is none
            // of the statuses the test expects.
            _exit(121);
        }
        close(err_fd);
        // The simulator needs time to start and take over the signals. A signal that came earlier
        // would end it by default, and the WIFEXITED check would fail.
        usleep(1500000);
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        if (!wait_or_kill(pid, &status, 5000)) {
            ADD_FAILURE() << "still running 5 s after the signal";
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            // SIGTERM is 15 and SIGINT is 2, so the statuses are 143 and 130, the two that the
            // help must list.
            EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
            std::string err = read_file(err_name);
            EXPECT_NE(err.find(sig == SIGTERM ? "tumbix-sim: stopped by SIGTERM in tick "
                                              : "tumbix-sim: stopped by SIGINT in tick "),
                      std::string::npos) << err;
        }
        unlink(err_name);
        // rmdir removes only an empty directory, so its success is the proof that the scratch
        // directory inside is gone.
        EXPECT_EQ(rmdir(tmp), 0) << "the scratch directory was left in " << tmp;
    }
}

// Without its data the simulator cannot start the game: the game's error
// line reaches standard error even without --verbose, with status 255.
TEST(SimCommandLine, MissingDataFilesAreNamedOnStandardError)
{
    char dir[] = "/tmp/tumbix-sim-nodata-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // A copy of the binary away from the build directory finds no data
    // beside itself either.
    std::string copy = std::string(dir) + "/tumbix-sim";
    std::string cmd = "cp '" + sim_path() + "' '" + copy + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string err_name = std::string(dir) + "/err";
    // The copy is started by its relative path after the cd, so neither the working directory nor
    // the program's own directory holds the data files.
    cmd = "cd '" + std::string(dir) + "' && " + child_command("./tumbix-sim") +
          " --ticks 10 >/dev/null 2>err";
    int st = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 255);
    EXPECT_NE(read_file(err_name).find("tumbix-sim: Error loading font_blackonwhite.bmp"),
              std::string::npos) << read_file(err_name);
    // Both files must go first, as rmdir refuses a directory that is not empty.
    unlink(err_name.c_str());
    unlink(copy.c_str());
    rmdir(dir);
}

TEST(SimCommandLine, HelpDocumentsEveryExitStatus)
{
    SimRun r = run_sim("--help");
    ASSERT_EQ(r.status, 0);
    // The spaces around the numbers keep a single digit from being found inside a longer one, such
    // as the 1 in 130. 143 is looked for without them, so its place in the text is left open.
    for (const char* status : {"  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  5 ", "  130 ", "143", "  255 "})
        EXPECT_NE(r.out.find(status), std::string::npos) << status;
}

}  // namespace
