// test_launcher.cpp -- tools/launch.sh (bin/tumbix): where it puts the game
// directory, what it changes there and what it leaves, run with a stand-in
// for the game that only notes where it was started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct Launch {
    int status = -1;
    std::string err;
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stand-in game writes its working directory and its arguments.
        game = tmp.path() + "/game";
        FILE* f = fopen(game.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "#!/bin/sh\npwd > '%s/started'\nprintf '%%s\\n' \"$@\" > '%s/args'\n", tmp.path().c_str(),
                tmp.path().c_str());
        fclose(f);
        ASSERT_EQ(chmod(game.c_str(), 0755), 0);
        home = tmp.path() + "/home";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        start_dir = tmp.path() + "/start";
        ASSERT_EQ(mkdir(start_dir.c_str(), 0700), 0);
        game_dir = home + "/.local/share/tumbix";
    }

    // env: assignments for env(1), e.g. "HOME=... XDG_DATA_HOME=...";
    // args: the launcher's arguments.
    Launch launch(const std::string& env, const std::vector<std::string>& args = {})
    {
        std::string quoted;
        for (const std::string& a : args) {
            quoted += " '";
            for (char c : a)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            quoted += "'";
        }
        const std::string err_path = tmp.path() + "/stderr";
        const std::string cmd = "cd '" + start_dir + "' && env -u XDG_DATA_HOME TUMBIX_GAME_BINARY='" +
                                game + "' TUMBIX_GAME_DATA='" + tmp.origin() + "' " + env + " sh '" +
                                TUMBIX_LAUNCHER + "'" + quoted + " 2>'" + err_path + "'";
        Launch r;
        int status = system(cmd.c_str());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = read_file(err_path);
        return r;
    }
    std::string started() { return read_file(tmp.path() + "/started"); }
    std::string args() { return read_file(tmp.path() + "/args"); }

    TempDir tmp{false};
    std::string game, home, start_dir, game_dir;
};

TEST_F(Launcher, MakesTheGameDirectoryAndStartsThere)
{
    Launch r = launch("HOME='" + home + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(started(), game_dir + "\n");
    struct stat st;
    EXPECT_EQ(lstat((game_dir + "/font").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(game_dir + "/tumbix.keys"), read_file(tmp.origin() + "/tumbix-default.keys"));
}

// Links that are right already are not made again (in a directory the
// player cannot write, ln failed and the launcher stopped).
TEST_F(Launcher, RightLinksAreLeftAsTheyAre)
{
    ASSERT_EQ(launch("HOME='" + home + "'").status, 0);
    struct stat before, after;
    ASSERT_EQ(lstat((game_dir + "/font").c_str(), &before), 0);
    ASSERT_EQ(unlink((tmp.path() + "/started").c_str()), 0);
    Launch r = launch("HOME='" + home + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(started(), game_dir + "\n");
    ASSERT_EQ(lstat((game_dir + "/font").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the link was made again";
    EXPECT_EQ(r.err, "");
}

// A tumbix.keys link that leads nowhere is the player's: it stays, and the
// game starts.
TEST_F(Launcher, ADanglingKeyFileLinkStays)
{
    ASSERT_EQ(system(("mkdir -p '" + game_dir + "'").c_str()), 0);
    const std::string nowhere = tmp.path() + "/not-yet/keys";
    ASSERT_EQ(symlink(nowhere.c_str(), (game_dir + "/tumbix.keys").c_str()), 0);
    Launch r = launch("HOME='" + home + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(started(), game_dir + "\n");
    char target[4096] = "";
    ssize_t n = readlink((game_dir + "/tumbix.keys").c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    target[n] = '\0';
    EXPECT_EQ(std::string(target), nowhere);
}

// Only absolute paths count: a relative XDG_DATA_HOME is ignored, and
// without an absolute HOME there is no game directory (not one under the
// directory the launcher was started from, nor /.local/share/tumbix).
TEST_F(Launcher, OnlyAbsoluteDirectoriesCount)
{
    Launch r = launch("HOME='" + home + "' XDG_DATA_HOME=relative/data");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(started(), game_dir + "\n");
    EXPECT_NE(access((start_dir + "/relative").c_str(), F_OK), 0);

    const std::string absolute = tmp.path() + "/data";
    r = launch("HOME= XDG_DATA_HOME='" + absolute + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(started(), absolute + "/tumbix\n");

    for (const char* env : {"HOME=", "HOME=relative", "HOME= XDG_DATA_HOME=relative"}) {
        SCOPED_TRACE(env);
        unlink((tmp.path() + "/started").c_str());
        r = launch(env);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "tumbix: no game directory: HOME is not an absolute path (set HOME or "
                  "XDG_DATA_HOME)\n");
        EXPECT_EQ(started(), "") << "the game started";
        EXPECT_NE(access((start_dir + "/relative").c_str(), F_OK), 0);
    }
}

// Every argument list but --help, --version and a mistake is a game: it
// runs in the game directory (it ran in the caller's, without its font, for
// anything but --intro), with a demo named relative to the caller made
// absolute against the caller's directory. The rest passes as it is.
TEST_F(Launcher, EveryGameRunsInTheGameDirectoryWithItsFilesFound)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int in_game_dir;                // else in the caller's directory
        std::vector<std::string> want;  // the game's arguments; "@/" the caller's directory
    };
    const Case cases[] = {
        {"nothing", {}, 1, {""}},
        {"intro", {"--intro"}, 1, {"--intro"}},
        {"host", {"--host"}, 1, {"--host"}},
        {"host_port", {"--host", "4000", "--intro"}, 1, {"--host", "4000", "--intro"}},
        {"join", {"--local-players", "2", "--join", "127.0.0.1"}, 1, {"--local-players", "2", "--join", "127.0.0.1"}},
        {"record", {"--record", "r.tdm"}, 1, {"--record", "@/r.tdm"}},
        {"record_below", {"--record", "demos/a b.tdm"}, 1, {"--record", "@/demos/a b.tdm"}},
        {"record_absolute", {"--record", "/tmp/x.tdm"}, 1, {"--record", "/tmp/x.tdm"}},
        {"playdemo", {"--playdemo", "../r.tdm"}, 1, {"--playdemo", "@/../r.tdm"}},
        // The value of --join is a host, not a file, whatever it looks like.
        {"join_value_like_option", {"--join", "--record", "--intro"}, 1, {"--join", "--record", "--intro"}},
        {"file_named_like_option", {"--record", "--help"}, 1, {"--record", "@/--help"}},
        {"host_then_record", {"--host", "--record", "n.tdm"}, 1, {"--host", "--record", "@/n.tdm"}},
        {"help", {"--help"}, 0, {"--help"}},
        {"version_after_options", {"--intro", "--record", "r.tdm", "--version"}, 0,
         {"--intro", "--record", "r.tdm", "--version"}},
        {"unknown", {"--fullscreen"}, 0, {"--fullscreen"}},
        {"value_missing", {"--playdemo"}, 0, {"--playdemo"}},
        {"stray", {"r.tdm"}, 0, {"r.tdm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((tmp.path() + "/started").c_str());
        Launch r = launch("HOME='" + home + "'", c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(started(), (c.in_game_dir ? game_dir : start_dir) + "\n");
        std::string want;
        for (const std::string& a : c.want)
            want += (a.compare(0, 2, "@/") == 0 ? start_dir + a.substr(1) : a) + "\n";
        EXPECT_EQ(args(), want);
    }
    // Only a game made the game directory.
    remove_tree(home + "/.local");
    ASSERT_EQ(launch("HOME='" + home + "'", {"--help"}).status, 0);
    EXPECT_NE(access(game_dir.c_str(), F_OK), 0) << "--help made the game directory";
}

}  // namespace
