// test_net_together.cpp -- network games started from scripts, as at a
// LAN party: the game itself hosting with --machines, guests of either
// program, the start line both print and the round trip it reports.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/net_find.h"
#include "support/child_process.h"
#include "support/net_procs.h"
#include "support/temp_dir.h"

namespace {

// A directory the game can run in: its fonts and sounds, nothing else.
void game_dir(const TempDir& dir)
{
    ASSERT_TRUE(dir.link_from_origin("font"));
    ASSERT_TRUE(dir.link_from_origin("sounds"));
}

struct Started {
    NetStarted line;
    std::string out;
};

// Waits for the start line of p, then ends it as a closed window does.
Started started(const Proc& p, bool stop)
{
    Started s;
    wait_for_text(p.out_path, "net started", 30000);
    s.out = read_file(p.out_path) + read_file(p.err_path);
    EXPECT_TRUE(net_started(s.out, &s.line)) << s.out;
    if (stop)
        kill(p.pid, SIGTERM);
    return s;
}

TEST(NetTogether, TheGameHostsFromTheCommandLineAndMeasuresTheNetworkNotItsFrames)
{
    TempDir dir(false);
    game_dir(dir);
    const std::string game = own_program("tumbix");
    struct Case {
        const char* name;
        bool guest_is_game;               // else the simulator
        std::vector<std::string> guest;   // more of the guest's options
        int delay;
        int rtt_min, rtt_max;
    };
    // Loopback answers in well under a millisecond; the relay adds 75 ms
    // each way.
    const Case cases[] = {
        {"two_games_on_loopback", true, {}, 1, 0, 4},
        {"a_simulator_through_150_ms", false, {"--latency", "75:75", "--ticks", "50"}, 3, 150, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On any free port, which it says as the simulator does.
        Proc host = start_sim(dir.path(), {"--host", "0", "--machines", "2"}, std::string(c.name) + ".host", game);
        const std::string port = host_port(host);
        ASSERT_NE(port, "") << read_file(host.out_path);
        std::vector<std::string> ga = {"--join", "127.0.0.1:" + port};
        ga.insert(ga.end(), c.guest.begin(), c.guest.end());
        Proc guest = start_sim(dir.path(), ga, std::string(c.name) + ".guest", c.guest_is_game ? game : sim_program());
        Started h = started(host, false);
        Started g = started(guest, c.guest_is_game);
        kill(host.pid, SIGTERM);
        EXPECT_EQ(finish(host, 20000), 0) << h.out;
        EXPECT_EQ(finish(guest, 20000), 0) << g.out;
        EXPECT_EQ(h.line.delay, c.delay) << h.out;
        EXPECT_EQ(g.line.delay, c.delay) << g.out;
        EXPECT_GE(h.line.rtt_ms, c.rtt_min) << h.out;
        EXPECT_LE(h.line.rtt_ms, c.rtt_max) << h.out;
        // The guest reports the round trip the host measured to it.
        EXPECT_EQ(g.line.rtt_ms, h.line.rtt_ms) << g.out;
    }
}

}  // namespace

namespace {

// The host's lobby answers a search from this test (on loopback) with
// its name and who is in; every machine's lobby names every machine.
TEST(NetTogether, AHostIsFoundByItsNameAndEveryLobbyNamesEveryMachine)
{
    TempDir dir(false);
    std::string port;
    Proc host = start_host(dir.path(), {"--machines", "3", "--name", "gamebox", "--ticks", "40", "--real-time"},
                           "host", &port);
    ASSERT_TRUE(net_find_set_destination(("127.0.0.1:" + port).c_str()));
    char error[128];
    ASSERT_TRUE(net_find_start(error, sizeof error)) << error;
    auto search = [](int players) {
        NetGameFound games[NET_FIND_MAX];
        // Up to 10 s: a simulator on the real clock takes a while to start.
        for (int k = 0; k < 5000; k++) {
            if (k % 50 == 0)
                net_find_ask();
            int n = net_find_poll(games, NET_FIND_MAX);
            if (n == 1 && games[0].game.players == players)
                return games[0];
            usleep(2000);
        }
        return NetGameFound{};
    };
    NetGameFound alone = search(1);
    EXPECT_STREQ(alone.address, "127.0.0.1");
    EXPECT_STREQ(alone.game.name, "gamebox");
    EXPECT_EQ(std::to_string(alone.game.port), port);
    EXPECT_EQ(alone.game.machines, 1);
    EXPECT_EQ(alone.game.open, 1);

    Proc kim = start_sim(dir.path(), {"--join", "127.0.0.1:" + port, "--name", "kims-box", "--local-players", "2",
                                      "--ticks", "20"},
                         "kim");
    NetGameFound three = search(3);
    EXPECT_EQ(three.game.machines, 2);
    Proc lee = start_sim(dir.path(), {"--join", "127.0.0.1:" + port, "--name", "lee", "--ticks", "20"}, "lee");
    // Its game under way (a second and a half on the real clock), the
    // host is found no more.
    ASSERT_TRUE(wait_for_text(host.out_path, "net started", 20000)) << read_file(host.err_path);
    net_find_stop();
    ASSERT_TRUE(net_find_start(error, sizeof error));
    net_find_ask();
    usleep(100000);
    NetGameFound games[NET_FIND_MAX];
    EXPECT_EQ(net_find_poll(games, NET_FIND_MAX), 0);
    EXPECT_EQ(waitpid(host.pid, nullptr, WNOHANG), 0) << "the host had ended already";
    for (const Proc* p : {&host, &kim, &lee}) {
        EXPECT_EQ(finish(*p, 30000), 0) << read_file(p->err_path);
        const std::string out = read_file(p->out_path);
        EXPECT_NE(out.find("net player 1 gamebox     HOST\n"), std::string::npos) << out;
        EXPECT_NE(out.find("net player 2 kims-box    127.0.0.1       "), std::string::npos) << out;
        EXPECT_NE(out.find("net player 3 kims-box    127.0.0.1       "), std::string::npos) << out;
        EXPECT_NE(out.find("net player 4 lee         127.0.0.1       "), std::string::npos) << out;
    }
    net_find_stop();
    net_find_set_destination("127.0.0.1");
}

}  // namespace
