// test_netplay.cpp -- network games and demos: the message decoder and
// the demo loader against bad input, and whole games of two and three
// simulator processes on 127.0.0.1, clean and through a lossy, reordering
// relay, with a desync, a killed machine and refused handshakes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "session/demo.h"
#include "session/net_packet.h"
#include "session/netplay.h"
#include "session/roster.h"
#include "platform/buttons.h"
#include "platform/version.h"
#include "render/looks_random.h"
#include "sim/sim.h"
#include "support/game_env.h"
#include "world/world.h"
#include "support/child_process.h"
#include "support/demo_header.h"
#include "support/net_procs.h"
#include "support/temp_dir.h"

namespace {

// --- The message decoder -----------------------------------------------------

NetMessage sample(int type)
{
    NetMessage m = {};
    m.type = type;
    switch (type) {
    case MSG_HELLO:
        m.hello.magic = NET_MAGIC;
        m.hello.protocol = NET_PROTOCOL;
        snprintf(m.hello.version, sizeof m.hello.version, "1.4");
        m.hello.data_hash = 0x0123456789abcdefULL;
        m.hello.local_players = 2;
        m.hello.rollback = 1;
        snprintf(m.hello.name, sizeof m.hello.name, "kims-box");
        break;
    case MSG_REFUSE:
        snprintf(m.reason, sizeof m.reason, "THE GAME IS FULL");
        break;
    case MSG_WELCOME:
        m.machine = 2;
        break;
    case MSG_LOBBY:
        m.lobby.machines = 2;
        m.lobby.count[0] = 1;
        m.lobby.count[1] = 2;
        snprintf(m.lobby.address[1], NET_ADDRESS_TEXT, "127.0.0.1:4000");
        snprintf(m.lobby.name[0], NET_NAME_TEXT, "gamebox");
        snprintf(m.lobby.name[1], NET_NAME_TEXT, "kims-box");
        m.lobby.rtt_ms[1] = 153;
        break;
    case MSG_PING:
    case MSG_PONG:
        m.token = 77;
        break;
    case MSG_START:
        m.start.seed = 5;
        m.start.delay = 3;
        m.start.window = 8;
        m.start.start_in_ms = 250;
        m.start.your_rtt_ms = 150;
        m.start.machines = 2;
        m.start.count[0] = 1;
        m.start.count[1] = 1;
        m.start.settings = NetSettings{9, 4, 2, 1, 2, {0, 1, 0, 0, 0}, 1};
        break;
    case MSG_CMD:
    case MSG_TICK:
        m.cmd = NetCmd{1, 1234, NET_PAD_MASK, 0x9};
        break;
    case MSG_DIGEST:
    case MSG_TICK_DIGEST:
        m.digest = NetDigest{1, 64, 12, 0xfeedULL};
        break;
    case MSG_BYE:
        m.bye = NetBye{1, BYE_DESYNC, 40};
        break;
    case MSG_GONE:
        m.gone = NetGone{2, 4000, 900};
        break;
    case MSG_CMDS:
    case MSG_TICKS:
        m.cmds.machine = 2;
        m.cmds.first_step = 90;
        m.cmds.count = NET_CMDS_MAX;
        for (int k = 0; k < NET_CMDS_MAX; k++) {
            m.cmds.pad[k] = (uint32_t)k << 8;
            m.cmds.slots[k] = NET_SLOTS_MASK >> k;
        }
        break;
    }
    return m;
}

TEST(NetPacket, EveryMessageComesBackAsItWent)
{
    for (int type = MSG_HELLO; type <= MSG_TICK_DIGEST; type++) {
        NetMessage m = sample(type);
        uint8_t bytes[NET_MESSAGE_BYTES];
        int n = net_encode(m, bytes);
        ASSERT_GT(n, 0) << type;
        NetMessage back;
        ASSERT_TRUE(net_decode(bytes, n, &back)) << type;
        uint8_t again[NET_MESSAGE_BYTES];
        ASSERT_EQ(net_encode(back, again), n) << type;
        EXPECT_EQ(memcmp(bytes, again, (size_t)n), 0) << type;
        // One byte short or one too many is refused.
        EXPECT_FALSE(net_decode(bytes, n - 1, &back)) << type;
        bytes[n] = 0;
        EXPECT_FALSE(net_decode(bytes, n + 1, &back)) << type;
    }
}

struct BadMessage {
    const char* name;
    int type;
    void (*spoil)(NetMessage&);
};

TEST(NetPacket, OutOfRangeFieldsAreRefused)
{
    // Encoded by hand so that the encoder's own checks do not stop them.
    const BadMessage cases[] = {
        {"cmd_machine", MSG_CMD, [](NetMessage& m) { m.cmd.machine = NET_MAX_MACHINES; }},
        {"cmd_pad_bits", MSG_CMD, [](NetMessage& m) { m.cmd.pad = 1u << 19; }},
        {"cmd_slot_bits", MSG_CMD, [](NetMessage& m) { m.cmd.slots = 1u << 20; }},
        {"digest_machine", MSG_DIGEST, [](NetMessage& m) { m.digest.machine = 9; }},
        {"bye_reason", MSG_BYE, [](NetMessage& m) { m.bye.reason = 7; }},
        {"welcome_host", MSG_WELCOME, [](NetMessage& m) { m.machine = 0; }},
        {"hello_no_players", MSG_HELLO, [](NetMessage& m) { m.hello.local_players = 0; }},
        {"hello_six_players", MSG_HELLO, [](NetMessage& m) { m.hello.local_players = 6; }},
        {"hello_rollback_2", MSG_HELLO, [](NetMessage& m) { m.hello.rollback = 2; }},
        {"tick_pad_bits", MSG_TICK, [](NetMessage& m) { m.cmd.pad = 1u << 19; }},
        {"ticks_machine", MSG_TICKS, [](NetMessage& m) { m.cmds.machine = NET_MAX_MACHINES; }},
        {"tick_digest_machine", MSG_TICK_DIGEST, [](NetMessage& m) { m.digest.machine = 9; }},
        {"gone_host", MSG_GONE, [](NetMessage& m) { m.gone.machine = 0; }},
        {"gone_machine", MSG_GONE, [](NetMessage& m) { m.gone.machine = NET_MAX_MACHINES; }},
        {"cmds_pad_bits", MSG_CMDS, [](NetMessage& m) { m.cmds.pad[NET_CMDS_MAX - 1] = 1u << 19; }},
        {"cmds_machine", MSG_CMDS, [](NetMessage& m) { m.cmds.machine = NET_MAX_MACHINES; }},
        {"cmds_past_the_last_step", MSG_CMDS, [](NetMessage& m) { m.cmds.first_step = 0xfffffff8u; }},
    };
    for (const BadMessage& c : cases) {
        NetMessage m = sample(c.type);
        c.spoil(m);
        uint8_t bytes[NET_MESSAGE_BYTES];
        int n = net_encode(m, bytes);
        ASSERT_GT(n, 0) << c.name;
        NetMessage back;
        EXPECT_FALSE(net_decode(bytes, n, &back)) << c.name;
    }
    // The start's settings, delay and players, patched into the bytes of a
    // sound one (two machines): offset and the byte put there.
    struct Patch {
        const char* name;
        int at;
        uint8_t value;
    };
    const Patch patches[] = {
        {"delay_0", 5, 0},          {"delay_9", 5, NET_MAX_DELAY + 1}, {"window_9", 6, NET_MAX_WINDOW + 1},
        {"six_players", 13, 5},     {"no_players", 12, 0},           {"level_100", 14, 100},
        {"start_above_max", 18, 10}, {"mode_2", 26, 2},              {"difficulty_5", 30, 5},
        {"scheme_2", 38, 2},        {"sound_2", 39, 2},              {"machines_6", 11, 6},
    };
    for (const Patch& c : patches) {
        NetMessage m = sample(MSG_START);
        uint8_t bytes[NET_MESSAGE_BYTES];
        int n = net_encode(m, bytes);
        ASSERT_EQ(n, 40);
        NetMessage back;
        ASSERT_TRUE(net_decode(bytes, n, &back));
        bytes[c.at] = c.value;
        EXPECT_FALSE(net_decode(bytes, n, &back)) << c.name;
    }
    // Text must be printable and end inside its field.
    NetMessage m = sample(MSG_REFUSE);
    uint8_t bytes[NET_MESSAGE_BYTES];
    int n = net_encode(m, bytes);
    NetMessage back;
    bytes[3] = 7;
    EXPECT_FALSE(net_decode(bytes, n, &back));
    bytes[3] = 'E';
    bytes[1 + NET_REASON_TEXT - 1] = 'X';  // past the text's end: one encoding only
    EXPECT_FALSE(net_decode(bytes, n, &back));
    memset(bytes + 1, 'A', NET_REASON_TEXT);
    EXPECT_FALSE(net_decode(bytes, n, &back));
    // A batch of no commands, or of more than the message holds.
    for (int count : {0, NET_CMDS_MAX + 1}) {
        NetMessage c = sample(MSG_CMDS);
        uint8_t b[NET_MESSAGE_BYTES];
        int len = net_encode(c, b);
        ASSERT_GT(len, 6);
        b[6] = (uint8_t)count;
        EXPECT_FALSE(net_decode(b, len, &back)) << count;
    }
    const uint8_t unknown[] = {0, 1, 2};
    EXPECT_FALSE(net_decode(unknown, 3, &back));
    EXPECT_FALSE(net_decode(unknown, 0, &back));
}

// --- The demo loader ----------------------------------------------------------

std::string write_demo(const std::string& path)
{
    DemoHeader h = sample_demo_header(3);
    char error[200];
    EXPECT_TRUE(demo_record_open(path.c_str(), h, error, sizeof error)) << error;
    unsigned char seen[ALL_BUTTONS] = {};
    for (int s = 0; s < 100; s++) {
        seen[BUTTON_RIGHT] = s > 20;
        seen[JOY_BUTTON_BASE + 9] = s % 7 == 0;
        demo_record_step(seen);
    }
    demo_record_close();
    return read_file(path);
}

int parse(const std::string& bytes, std::string* why)
{
    DemoHeader h;
    long steps = 0;
    char error[200] = "";
    int ok = demo_parse((const uint8_t*)bytes.data(), bytes.size(), &h, &steps, error, sizeof error);
    *why = error;
    return ok ? (int)steps : -1;
}

TEST(DemoFile, ASoundFileIsReadBackStepByStep)
{
    TempDir dir;
    std::string bytes = write_demo("good.demo");
    std::string why;
    EXPECT_EQ(parse(bytes, &why), 100) << why;
    DemoHeader h;
    char error[200];
    ASSERT_TRUE(demo_load("good.demo", &h, error, sizeof error)) << error;
    EXPECT_EQ(h.start.seed, 3u);
    EXPECT_EQ(h.start.settings.max_level, 5);
    unsigned char seen[ALL_BUTTONS];
    for (int s = 0; s < 100; s++) {
        ASSERT_TRUE(demo_next_step(seen));
        EXPECT_EQ(seen[BUTTON_RIGHT], s > 20 ? 1 : 0) << s;
        EXPECT_EQ(seen[JOY_BUTTON_BASE + 9], s % 7 == 0 ? 1 : 0) << s;
        EXPECT_EQ(seen[BUTTON_UP], 0);
    }
    EXPECT_FALSE(demo_next_step(seen));
}

// The two formats share one settings codec but keep their own orders:
// a demo file has the sound flag before the control schemes, the
// network's start after them. Files and machines of earlier builds read
// them so: the bytes must stay where they were.
TEST(Formats, TheSettingsKeepTheirPlaceInTheDemoFileAndOnTheWire)
{
    const NetSettings settings{9, 4, 2, 1, 2, {0, 1, 0, 1, 1}, 1};
    const uint8_t sound_first[] = {1, 0, 1, 0, 1, 1};
    const uint8_t schemes_first[] = {0, 1, 0, 1, 1, 1};
    auto same = [&](const NetSettings& b) {
        return b.max_level == settings.max_level && b.start_level == settings.start_level &&
               b.player_count == settings.player_count && b.game_mode == settings.game_mode &&
               b.difficulty == settings.difficulty && b.sound == settings.sound &&
               memcmp(b.control_scheme, settings.control_scheme, sizeof b.control_scheme) == 0;
    };
    // A demo's header: magic, format, version, flags, seed, five numbers.
    {
        TempDir dir;
        DemoHeader h = {};
        snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
        h.start.settings = settings;
        char error[200];
        ASSERT_TRUE(demo_record_open("order.demo", h, error, sizeof error)) << error;
        demo_record_close();
        std::string bytes = read_file("order.demo");
        const size_t at = 8 + 2 + NET_VERSION_TEXT + 1 + 4 + 5 * 4;
        ASSERT_GE(bytes.size(), at + sizeof sound_first);
        EXPECT_EQ(memcmp(bytes.data() + at, sound_first, sizeof sound_first), 0);
        DemoHeader back;
        long steps = 0;
        ASSERT_TRUE(demo_parse((const uint8_t*)bytes.data(), bytes.size(), &back, &steps, error, sizeof error))
            << error;
        EXPECT_TRUE(same(back.start.settings));
    }
    // The start message ends with the settings.
    {
        NetMessage m = sample(MSG_START);
        m.start.settings = settings;
        uint8_t bytes[NET_MESSAGE_BYTES];
        int n = net_encode(m, bytes);
        ASSERT_GT(n, (int)sizeof schemes_first);
        EXPECT_EQ(memcmp(bytes + n - sizeof schemes_first, schemes_first, sizeof schemes_first), 0);
        NetMessage back;
        ASSERT_TRUE(net_decode(bytes, n, &back));
        EXPECT_TRUE(same(back.start.settings));
    }
}

// HOST and HOST:PORT as the game's and the simulator's --join and the
// network menu read them: split at the last colon, the port whole and in
// range, a host before it.
TEST(NetAddress, HostAndPortAreSplitAtTheLastColonAndBadPortsRefused)
{
    const struct {
        const char* text;
        int ok;
        const char* host;
        int port;  // 7 when the text names none: left as it was
    } cases[] = {
        {"127.0.0.1", 1, "127.0.0.1", 7},
        {"127.0.0.1:25725", 1, "127.0.0.1", 25725},
        {"game.example:1", 1, "game.example", 1},
        {"::1:65535", 1, "::1", 65535},
        {"127.0.0.1:65536", 0, nullptr, 7},
        {"127.0.0.1:0", 0, nullptr, 7},
        {"127.0.0.1:", 0, nullptr, 7},
        {"127.0.0.1:12ab", 0, nullptr, 7},
        {"127.0.0.1:99999999999", 0, nullptr, 7},
        {":25725", 0, nullptr, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char host[64];
        int port = 7;
        EXPECT_EQ(net_split_address(c.text, host, sizeof host, &port), c.ok);
        EXPECT_EQ(port, c.port);
        if (c.ok) {
            EXPECT_STREQ(host, c.host);
        }
    }
}

TEST(DemoFile, DamagedCutShortForeignAndOtherVersionsAreRefusedWithTheReason)
{
    TempDir dir;
    const std::string good = write_demo("good.demo");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string flipped = good;
    flipped[DEMO_HEADER_BYTES + 2] ^= 0x40;
    std::string version = good;
    version[10] = '9';
    std::string keys = good;
    keys[DEMO_HEADER_BYTES - 4] = 0x7f;  // the last alternate key, far out of range
    std::string sum = good;
    sum[sum.size() - 1] ^= 1;
    const Case cases[] = {
        {"empty", "", "not a Tumbix demo"},
        {"foreign", "GIF89a........................", "not a Tumbix demo"},
        {"header_cut", good.substr(0, 100), "cut short in its header"},
        {"end_cut", good.substr(0, good.size() - 3), "cut short in its end"},
        {"other_version", version, "recorded by Tumbix"},
        {"key_out_of_range", keys, "out of range"},
        {"checksum", sum, "checksum"},
        {"record_damaged", flipped, "damaged"},
        {"trailing", good + "x", "after its end"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(parse(c.bytes, &why), -1) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

// Machines come to a network game from different pasts: a game played
// before, a different star field. The start must wipe all of it, since
// the digests compare the whole world and the ending's jets put looks
// numbers into the particle ring.
TEST_F(GameTest, EveryStartFromOneGameStartIsTheSameWhateverCameBefore)
{
    GameStart g;
    game_start_capture(&g, 1234);
    uint64_t digest[2];
    int looks[2];
    for (int past = 0; past < 2; past++) {
        if (past == 1) {
            world.objects[200].type = TYPE_BALL;  // beyond object_count
            world.objects[3].x = 77.0f;
            world.particles[3999].life = 9;
            world.level = 12;
            world_srand(99);
            looks_srand(5);
            looks_rand();
        }
        game_start_apply(g);
        digest[past] = world_state_digest();
        looks[past] = looks_rand();
    }
    EXPECT_EQ(digest[1], digest[0]);
    EXPECT_EQ(looks[1], looks[0]);
    EXPECT_EQ(world.game_state, STATE_MENU);
}

// --- Whole games over 127.0.0.1 ---------------------------------------------

std::vector<std::string> digest_lines(const std::string& text)
{
    std::vector<std::string> v;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        if (l.rfind("tick ", 0) == 0 || l.rfind("digest ", 0) == 0)
            v.push_back(l);
    return v;
}

long last_steps(const std::vector<std::string>& v)
{
    long steps = 0;
    for (const std::string& l : v)
        sscanf(l.c_str(), "tick %*d steps %ld", &steps);
    return steps;
}

std::string write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    return path;
}

// The host starts a cooperative game and steers; the guests steer, pause
// and skip (their shared buttons), so every kind of step is exchanged.
const char host_script[] =
    "10 -\n2 13\n40 -\n3 8\n30 -\n3 8\n30 -\n3 8\n"
    "400 6\n300 0 2\n200 4\n2 10\n300 2 4\n500 6 0\n400 -\n600 4 6\n";
const char guest_script[] =
    "600 -\n300 2\n2 11\n40 -\n2 13\n200 6 4\n300 0\n2 12\n500 2 0\n";
const char third_script[] = "900 -\n400 4\n300 6\n400 0 2\n";

struct NetRun {
    std::vector<std::vector<std::string>> digests;  // per machine
    std::vector<std::string> outs;
    std::vector<int> status;
    std::string demo;
};

NetRun net_game(TempDir& dir, int machines, long ticks, const std::vector<std::string>& guest_extra,
                const std::vector<std::string>& host_extra = {})
{
    std::string port;
    const char* scripts[] = {host_script, guest_script, third_script};
    NetRun run;
    run.demo = dir.path() + "/merged.demo";
    std::vector<Proc> procs;
    for (int k = 0; k < machines; k++) {
        std::string script = write_text(dir.path() + "/m" + std::to_string(k) + ".script", scripts[k]);
        std::vector<std::string> args = {"--seed", "11", "--ticks", std::to_string(ticks),
                                         "--digest-every", "50", "--script", script};
        if (k == 0) {
            // Lockstep in play too: every machine's digest at every tick is
            // the same (on rollback only the confirmed ticks are).
            args.insert(args.end(), {"--machines", std::to_string(machines), "--record-demo", run.demo,
                                     "--lockstep"});
            args.insert(args.end(), host_extra.begin(), host_extra.end());
            procs.push_back(start_host(dir.path(), args, "m0", &port));
            continue;
        } else {
            args.insert(args.end(), {"--join", "127.0.0.1:" + port});
            args.insert(args.end(), guest_extra.begin(), guest_extra.end());
        }
        procs.push_back(start_sim(dir.path(), args, "m" + std::to_string(k)));
    }
    for (const Proc& p : procs) {
        run.status.push_back(finish(p, 280000));
        run.outs.push_back(read_file(p.out_path) + read_file(p.err_path));
        run.digests.push_back(digest_lines(read_file(p.out_path)));
    }
    return run;
}

std::vector<std::string> replay(const std::string& demo, const std::string& dir)
{
    Proc p = start_sim(dir, {"--demo", demo, "--digest-every", "50"}, "replay");
    EXPECT_EQ(finish(p, 60000), 0) << read_file(p.err_path);
    std::vector<std::string> v = digest_lines(read_file(p.out_path));
    // The replay ends with the demo's last step, one poll into the next
    // tick: compare up to there.
    return v;
}

void expect_same_game(const NetRun& run, const std::string& dir)
{
    for (size_t k = 0; k < run.digests.size(); k++) {
        EXPECT_EQ(run.status[k], 0) << "machine " << k << "\n" << run.outs[k];
        EXPECT_EQ(run.digests[k], run.digests[0]) << "machine " << k << "\n" << run.outs[k];
    }
    std::vector<std::string> merged = replay(run.demo, dir);
    const std::vector<std::string>& host = run.digests[0];
    ASSERT_GE(merged.size(), host.size() - 1);
    // Every digest line of the game but the final "digest" line.
    for (size_t k = 0; k + 1 < host.size(); k++)
        EXPECT_EQ(merged[k], host[k]) << k;
}

TEST(NetGame, TwoAndThreeMachinesStayTheSameAsTheReplayOfTheirMergedButtons)
{
    for (int machines : {2, 3}) {
        TempDir dir;
        NetRun run = net_game(dir, machines, 10000, {});
        ASSERT_FALSE(run.digests[0].empty()) << run.outs[0];
        EXPECT_GE(last_steps(run.digests[0]), 10000) << run.outs[0];
        expect_same_game(run, dir.path());
    }
}

long tick_of(const std::string& out, const std::string& what)
{
    size_t at = out.find(what);
    if (at == std::string::npos)
        return -1;
    size_t in = out.find(" in tick ", at);
    return in == std::string::npos ? -1 : atol(out.c_str() + in + 9);
}

TEST(NetGame, LossAndReorderingDelayChangeNothing)
{
    // 20% of the datagrams lost each way, every one held 0 to 150 ms
    // (which reorders them), and both at once: the machines wait, the
    // game is the same. The link stays alive on the usual 2 s timeout
    // however long ENet's resends back off.
    const std::vector<std::string> troubles[] = {
        {"--loss", "20"}, {"--latency", "0:150"}, {"--loss", "20", "--latency", "0:150"}};
    for (const std::vector<std::string>& trouble : troubles) {
        SCOPED_TRACE(trouble.size() == 2 ? trouble[0] : "--loss --latency");
        TempDir dir;
        NetRun run = net_game(dir, 2, 150, trouble, {"--net-delay", "8"});
        EXPECT_GE(last_steps(run.digests[0]), 200) << run.outs[0];
        // No machine taken for gone in the game (the first to reach the
        // last tick leaves, which the other may see in its last ticks).
        for (const std::string& out : run.outs) {
            long left = tick_of(out, " LEFT");
            EXPECT_TRUE(left < 0 || left >= 140) << out;
        }
        expect_same_game(run, dir.path());
    }
}


// The line up to its table digest: the world digest after it counts the
// particles, which a late frame moves otherwise.
// The lines without the world's whole hash and the particle count: on the
// real clock a machine that falls behind skips frames, and a frame is what
// moves the particles, which are looks only.
std::vector<std::string> tables(const std::vector<std::string>& lines)
{
    std::vector<std::string> v;
    for (const std::string& l : lines) {
        if (l.rfind("tick ", 0) != 0)
            continue;
        std::string t = l.substr(0, l.find(" world "));
        const size_t at = t.find(" particles ");
        if (at != std::string::npos)
            t.erase(at, t.find(" scores ", at) - at);
        v.push_back(t);
    }
    return v;
}

TEST(NetGame, OnTheRealClockThroughASlowLinkTheMachinesStayTogether)
{
    // Ten seconds at the game's own pace over 150 ms round trips: the
    // fades and the held screens sleep without reading the network, the
    // crawl's frames are drawn or not as each machine keeps up, and the
    // game is the same on both and in the replay of its buttons.
    TempDir dir;
    NetRun run = net_game(dir, 2, 250, {"--real-time", "--latency", "75:85"},
                          {"--real-time", "--net-delay", "3"});
    for (size_t k = 0; k < run.outs.size(); k++) {
        EXPECT_EQ(run.status[k], 0) << run.outs[k];
        long left = tick_of(run.outs[k], " LEFT");
        EXPECT_TRUE(left < 0 || left >= 245) << run.outs[k];  // the other's end
        EXPECT_EQ(run.outs[k].find("DESYNC"), std::string::npos) << run.outs[k];
        EXPECT_EQ(tables(run.digests[k]), tables(run.digests[0])) << run.outs[k];
    }
    ASSERT_EQ(tables(run.digests[0]).size(), 5u) << run.outs[0];
    // Both tell the round trip the host measured, the relay's 150 ms and more.
    for (const std::string& out : run.outs) {
        size_t at = out.find("round trip ");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_GE(atoi(out.c_str() + at + 11), 150) << out;
    }
    std::vector<std::string> merged = tables(replay(run.demo, dir.path()));
    std::vector<std::string> host = tables(run.digests[0]);
    ASSERT_GE(merged.size(), host.size());
    for (size_t k = 0; k < host.size(); k++)
        EXPECT_EQ(merged[k], host[k]) << k;
}

// "confirmed N digest D" lines by tick.
std::map<long, std::string> confirmed_digests(const std::string& text)
{
    std::map<long, std::string> m;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) {
        long t = 0;
        char d[32];
        if (sscanf(l.c_str(), "confirmed %ld digest %31s", &t, d) == 2)
            m[t] = d;
    }
    return m;
}

// One number of the "rollback:" line, by the words before it.
long rollback_figure(const std::string& out, const std::string& before)
{
    size_t line = out.find("rollback: ");
    size_t at = line == std::string::npos ? line : out.find(before, line);
    return at == std::string::npos ? -1 : atol(out.c_str() + at + before.size());
}

TEST(NetGame, OnRollbackEveryConfirmedTickIsTheSameOnBothAndInEachDemosReplay)
{
    if (!NET_CAN_ROLLBACK)
        GTEST_SKIP() << "this build keeps lockstep in play (the handheld's)";
    // Twenty-four seconds of co-op at the game's pace over 150 ms round trips
    // with 5% of the guest's datagrams lost: the lobby chooses rollback,
    // each machine's own buttons steer it in the tick they are read, and
    // every tick both confirm has the same digest on both; the demo each
    // records replays natively to those digests (the guest's pause among
    // its steps: a tick held for certainty and run in lockstep).
    TempDir dir;
    std::string port;
    std::string hs = write_text(dir.path() + "/h.script", host_script);
    // The guest pauses early (button 11, ended by 13) and steers.
    std::string gs = write_text(dir.path() + "/g.script", "150 -\n200 2\n2 11\n40 -\n2 13\n200 6 4\n300 0\n2 12\n500 2 0\n");
    std::vector<std::string> common = {"--real-time", "--seed", "11", "--ticks", "600", "--confirmed-every", "1"};
    std::vector<std::string> a0 = common, a1 = common;
    a0.insert(a0.end(), {"--script", hs, "--machines", "2", "--record-demo", dir.path() + "/h.demo"});
    Proc host = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--script", gs, "--join", "127.0.0.1:" + port, "--latency", "75:85", "--loss", "5",
                         "--record-demo", dir.path() + "/g.demo"});
    Proc guest = start_sim(dir.path(), a1, "g");
    const Proc* procs[2] = {&host, &guest};
    std::string outs[2];
    std::map<long, std::string> conf[2];
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(finish(*procs[k], 120000), 0) << read_file(procs[k]->err_path);
        outs[k] = read_file(procs[k]->out_path);
        conf[k] = confirmed_digests(outs[k]);
        EXPECT_NE(outs[k].find("net started: rollback window 8"), std::string::npos) << outs[k];
        EXPECT_EQ(outs[k].find("DESYNC"), std::string::npos) << outs[k];
        const long own = rollback_figure(outs[k], "own buttons run at once in ");
        const long of = rollback_figure(outs[k], " of ");
        EXPECT_GT(own, 0) << outs[k];
        // Only a frame whose window is full, or whose tick waits for a
        // screen or the pause to be certain, runs its own buttons later.
        EXPECT_GE(own * 100, of * 95) << outs[k];
        EXPECT_LE(rollback_figure(outs[k], "largest window "), 8) << outs[k];
    }
    long both = 0;
    for (const auto& [tick, digest] : conf[0]) {
        auto other = conf[1].find(tick);
        if (other == conf[1].end())
            continue;
        both++;
        ASSERT_EQ(other->second, digest) << "tick " << tick;
    }
    EXPECT_GE(both, 450);
    for (int k = 0; k < 2; k++) {
        const char* name = k ? "/g.demo" : "/h.demo";
        Proc p = start_sim(dir.path(), {"--demo", dir.path() + name, "--confirmed-every", "1"},
                           std::string("replay") + std::to_string(k));
        ASSERT_EQ(finish(p, 60000), 0) << read_file(p.err_path);
        std::map<long, std::string> replayed = confirmed_digests(read_file(p.out_path));
        EXPECT_GE((long)replayed.size(), both - 20) << name;
        for (const auto& [tick, digest] : replayed) {
            auto game = conf[k].find(tick);
            ASSERT_NE(game, conf[k].end()) << name << " tick " << tick;
            ASSERT_EQ(game->second, digest) << name << " tick " << tick;
        }
    }
}

TEST(NetGame, OnRollbackAWrongInputIsADesyncAtItsTickOnBoth)
{
    if (!NET_CAN_ROLLBACK)
        GTEST_SKIP() << "this build keeps lockstep in play (the handheld's)";
    // The guest alone sees another button at tick 300 of play: the digest
    // of that confirmed tick differs, and both name it.
    TempDir dir;
    std::string port;
    std::string hs = write_text(dir.path() + "/h.script", host_script);
    std::string gs = write_text(dir.path() + "/g.script", guest_script);
    Proc host = start_host(dir.path(), {"--seed", "11", "--ticks", "3000", "--script", hs, "--machines", "2"}, "h",
                           &port);
    Proc guest = start_sim(dir.path(),
                           {"--seed", "11", "--ticks", "3000", "--script", gs, "--join", "127.0.0.1:" + port,
                            "--desync-at", "300"},
                           "g");
    for (const Proc* p : {&host, &guest}) {
        EXPECT_EQ(finish(*p, 120000), 0) << read_file(p->err_path);
        const std::string out = read_file(p->out_path);
        EXPECT_NE(out.find("net started: rollback window 8"), std::string::npos) << out;
        EXPECT_NE(out.find("net DESYNC AT TICK 300 in"), std::string::npos) << out;
    }
}

TEST(NetGame, PastHalfTheWindowOrAskedForADelayPlayFallsBackToLockstep)
{
    // Rollback while the delay lockstep would need is at most half the
    // window (4 ticks); a 420 ms round trip needs 6, and --net-delay or
    // --lockstep asks for lockstep outright. Both machines say which.
    struct Case {
        const char* name;
        std::vector<std::string> host, guest;
        const char* said;
    };
    const Case cases[] = {
        {"slow_link", {}, {"--latency", "210:210"}, "net started: input delay 6"},
        {"delay_asked", {"--net-delay", "2"}, {}, "net started: input delay 2"},
        {"lockstep_asked", {"--lockstep"}, {}, "net started: input delay 1"},
        // The handheld's build never offers rollback, however fast the link.
        {"fast_link", {}, {"--latency", "60:60"},
         NET_CAN_ROLLBACK ? "net started: rollback window 8" : "net started: input delay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string port;
        std::vector<std::string> a0 = {"--seed", "3", "--ticks", "100", "--machines", "2"};
        a0.insert(a0.end(), c.host.begin(), c.host.end());
        Proc host = start_host(dir.path(), a0, "h", &port);
        std::vector<std::string> a1 = {"--seed", "3", "--ticks", "100", "--join", "127.0.0.1:" + port};
        a1.insert(a1.end(), c.guest.begin(), c.guest.end());
        Proc guest = start_sim(dir.path(), a1, "g");
        for (const Proc* p : {&host, &guest}) {
            EXPECT_EQ(finish(*p, 60000), 0) << read_file(p->err_path);
            const std::string out = read_file(p->out_path);
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
        }
    }
}

TEST(NetGame, AWrongInputOnOneMachineIsADesyncOnAllWithinASecond)
{
    TempDir dir;
    // Step 700 is in play: a player's button flipped on the first guest
    // only. Each machine names the tick of the first digest that differed
    // and says so within 25 ticks (a second of play) of it.
    NetRun run = net_game(dir, 3, 1500, {"--desync-at", "700"});
    long first = -1;
    for (size_t k = 0; k < run.outs.size(); k++) {
        const std::string& out = run.outs[k];
        size_t at = out.find("net DESYNC AT TICK ");
        ASSERT_NE(at, std::string::npos) << "machine " << k << "\n" << out;
        long named = atol(out.c_str() + at + 19);
        long said = tick_of(out, "net DESYNC AT TICK");
        // A machine told by another may still be up to the input delay
        // behind the tick that other machine named.
        EXPECT_GE(said, named - NET_MAX_DELAY);
        EXPECT_LE(said - named, 25) << out;
        EXPECT_LE(named, 700 + 2 * NET_DIGEST_EVERY) << out;
        if (first < 0)
            first = named;
        EXPECT_EQ(named, first) << out;
        EXPECT_EQ(run.status[k], 0);
    }
}

// The machines left behind by a guest: each said who left and in which
// tick, played on in step to its own end, and the host's demo of the
// whole game replays to the same digests.
void expect_played_on(const std::vector<const Proc*>& stayed, const std::string& demo, const std::string& who,
                      const std::string& dir)
{
    std::vector<std::vector<std::string>> digests;
    for (const Proc* p : stayed) {
        EXPECT_EQ(finish(*p, 120000), 0) << read_file(p->err_path);
        const std::string out = read_file(p->out_path);
        EXPECT_NE(out.find("net " + who + " in tick"), std::string::npos) << out;
        EXPECT_EQ(out.find("DESYNC"), std::string::npos) << out;
        digests.push_back(digest_lines(out));
    }
    ASSERT_FALSE(digests[0].empty());
    for (size_t k = 1; k < digests.size(); k++)
        EXPECT_EQ(digests[k], digests[0]) << "machine " << k;
    std::vector<std::string> merged = replay(demo, dir);
    ASSERT_GE(merged.size(), digests[0].size() - 1);
    for (size_t k = 0; k + 1 < digests[0].size(); k++)
        EXPECT_EQ(merged[k], digests[0][k]) << k;
}

TEST(NetGame, AKilledGuestIsReportedWithinThreeSecondsAndTheOthersPlayOnInStep)
{
    TempDir dir;
    std::string port;
    std::string s0 = write_text(dir.path() + "/h.script", host_script);
    std::string s1 = write_text(dir.path() + "/g.script", guest_script);
    const std::string demo = dir.path() + "/left.demo";
    // The guests go through a relay of 20 ms, so the game runs at the
    // network's pace and is still going when the kill comes.
    std::vector<std::string> common = {"--seed", "4", "--ticks", "500", "--digest-every", "50"};
    std::vector<std::string> a0 = common, a1 = common, a2 = common;
    // Lockstep in play too: every machine's digest at every tick compared.
    a0.insert(a0.end(), {"--script", s0, "--machines", "3", "--record-demo", demo, "--lockstep"});
    Proc p0 = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--script", s1, "--join", "127.0.0.1:" + port, "--latency", "20:20", "--name", "kim"});
    a2.insert(a2.end(), {"--join", "127.0.0.1:" + port, "--latency", "20:20", "--name", "lee", "--ticks", "100000"});
    Proc p1 = start_sim(dir.path(), a1, "g1");
    Proc p2 = start_sim(dir.path(), a2, "g2");
    for (int k = 0; k < 500 && read_file(p0.out_path).find("net started") == std::string::npos; k++)
        usleep(10000);
    usleep(1500000);
    kill(p2.pid, SIGKILL);
    auto killed = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(p2.pid, &status, 0);
    // Player 2 or 3, whichever joined later.
    std::string who;
    for (int k = 0; k < 500 && who.empty(); k++) {
        const std::string out = read_file(p0.out_path);
        for (const char* w : {"PLAYER 2 LEFT (lee)", "PLAYER 3 LEFT (lee)"})
            if (out.find(w) != std::string::npos)
                who = w;
        usleep(20000);
    }
    double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    ASSERT_FALSE(who.empty()) << read_file(p0.out_path);
    EXPECT_LT(after, 3.0);
    expect_played_on({&p0, &p1}, demo, who, dir.path());
    // Played on to the end: the last digest line is tick 500's.
    EXPECT_NE(read_file(p0.out_path).find("tick 500 "), std::string::npos) << read_file(p0.out_path);
}

TEST(NetGame, OnRollbackAKilledGuestsPlayersStandStillAndTheOthersStayTheSame)
{
    if (!NET_CAN_ROLLBACK)
        GTEST_SKIP() << "this build keeps lockstep in play (the handheld's)";
    // The same on rollback: the host names the tick the killed guest's
    // players stand still from, the others play on, every tick both of
    // them confirm has the same digest, and the host's demo replays to it.
    TempDir dir;
    std::string port;
    std::string s0 = write_text(dir.path() + "/h.script", host_script);
    std::string s1 = write_text(dir.path() + "/g.script", guest_script);
    const std::string demo = dir.path() + "/left.demo";
    std::vector<std::string> common = {"--real-time", "--seed", "4", "--ticks", "400", "--confirmed-every", "1"};
    std::vector<std::string> a0 = common, a1 = common, a2 = common;
    a0.insert(a0.end(), {"--script", s0, "--machines", "3", "--record-demo", demo});
    Proc p0 = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--script", s1, "--join", "127.0.0.1:" + port, "--latency", "20:30", "--name", "kim"});
    a2.insert(a2.end(), {"--join", "127.0.0.1:" + port, "--latency", "20:30", "--name", "lee"});
    Proc p1 = start_sim(dir.path(), a1, "g1");
    Proc p2 = start_sim(dir.path(), a2, "g2");
    for (int k = 0; k < 500 && read_file(p0.out_path).find("net started") == std::string::npos; k++)
        usleep(10000);
    usleep(6000000);  // past the level-start screen, into play
    kill(p2.pid, SIGKILL);
    int status = 0;
    waitpid(p2.pid, &status, 0);
    std::map<long, std::string> conf[2];
    const Proc* procs[2] = {&p0, &p1};
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(finish(*procs[k], 120000), 0) << read_file(procs[k]->err_path);
        const std::string out = read_file(procs[k]->out_path);
        EXPECT_NE(out.find("net started: rollback window 8"), std::string::npos) << out;
        EXPECT_NE(out.find(" LEFT (lee)"), std::string::npos) << out;
        EXPECT_EQ(out.find("DESYNC"), std::string::npos) << out;
        conf[k] = confirmed_digests(out);
    }
    long both = 0;
    for (const auto& [tick, digest] : conf[0]) {
        auto other = conf[1].find(tick);
        if (other == conf[1].end())
            continue;
        both++;
        ASSERT_EQ(other->second, digest) << "tick " << tick;
    }
    EXPECT_GE(both, 250);
    Proc r = start_sim(dir.path(), {"--demo", demo, "--confirmed-every", "1"}, "replay");
    ASSERT_EQ(finish(r, 60000), 0) << read_file(r.err_path);
    std::map<long, std::string> replayed = confirmed_digests(read_file(r.out_path));
    EXPECT_GE((long)replayed.size(), both - 20);
    for (const auto& [tick, digest] : replayed) {
        auto game = conf[0].find(tick);
        ASSERT_NE(game, conf[0].end()) << "tick " << tick;
        ASSERT_EQ(game->second, digest) << "tick " << tick;
    }
}

TEST(NetGame, AGuestLeavingStopsOnlyItsOwnPlayersAndOnlyTheHostsLeavingEndsTheGame)
{
    TempDir dir;
    std::string port;
    std::string s0 = write_text(dir.path() + "/h.script", host_script);
    std::string s1 = write_text(dir.path() + "/g.script", guest_script);
    std::string s2 = write_text(dir.path() + "/t.script", third_script);
    const std::string demo = dir.path() + "/left.demo";
    // The third machine leaves at its tick 1200, in play; the others go
    // on to 3000 ticks, then the host leaves and the guest is told.
    std::vector<std::string> common = {"--seed", "9", "--digest-every", "50"};
    std::vector<std::string> a0 = common, a1 = common, a2 = common;
    // Lockstep in play too: every machine's digest at every tick compared.
    a0.insert(a0.end(), {"--script", s0, "--machines", "3", "--record-demo", demo, "--ticks", "3000", "--lockstep"});
    Proc p0 = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--script", s1, "--join", "127.0.0.1:" + port, "--ticks", "100000"});
    Proc p1 = start_sim(dir.path(), a1, "g1");
    a2.insert(a2.end(), {"--script", s2, "--join", "127.0.0.1:" + port, "--name", "third", "--ticks", "1200"});
    Proc p2 = start_sim(dir.path(), a2, "g2");
    EXPECT_EQ(finish(p2, 120000), 0) << read_file(p2.err_path);
    EXPECT_EQ(finish(p0, 120000), 0) << read_file(p0.err_path);
    EXPECT_EQ(finish(p1, 120000), 0) << read_file(p1.err_path);
    const std::string host = read_file(p0.out_path), guest = read_file(p1.out_path);
    for (const std::string* out : {&host, &guest}) {
        // Told while it went; a machine may be up to the input delay
        // behind the one that left.
        long left = tick_of(*out, " LEFT (third)");
        EXPECT_GE(left, 1200 - NET_MAX_DELAY) << *out;
        EXPECT_LE(left, 1210) << *out;
    }
    // The host's end, and only that, ends the guest's network game.
    EXPECT_NE(guest.find("net THE HOST LEFT"), std::string::npos) << guest;
    // Back at its menu the guest has its own settings again: its one
    // player, not the game's three.
    std::vector<std::string> after = digest_lines(guest.substr(guest.find("net THE HOST LEFT")));
    ASSERT_GE(after.size(), 2u) << guest;
    EXPECT_NE(after[after.size() - 2].find(" players 1 "), std::string::npos) << after[after.size() - 2];
    std::vector<std::string> h = digest_lines(host), g = digest_lines(guest);
    ASSERT_GE(h.size(), 60u);
    ASSERT_GE(g.size(), 60u);
    for (size_t k = 0; k < 60; k++)
        EXPECT_EQ(g[k], h[k]) << k;
    std::vector<std::string> merged = replay(demo, dir.path());
    ASSERT_GE(merged.size(), h.size() - 1);
    for (size_t k = 0; k + 1 < h.size(); k++)
        EXPECT_EQ(merged[k], h[k]) << k;
}

// The steps the world has run by the first digest line, from "tick N steps S".
long first_steps(const std::string& out)
{
    long steps = -1;
    size_t at = out.find("\ntick ");
    if (at != std::string::npos)
        sscanf(out.c_str() + at + 1, "tick %*d steps %ld", &steps);
    return steps;
}

TEST(NetGame, EveryMachinesSkipButtonsSkipAStory)
{
    // The host starts a game and then touches nothing; the story before
    // the first level runs some 3000 steps unless someone skips it.
    struct Case {
        const char* name;
        const char* button;  // the guest's, pressed now and then; null: none
        bool skipped;
    };
    const Case cases[] = {{"guest_return", "13", true}, {"guest_escape", "9", true}, {"guest_idle", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string hs = write_text(dir.path() + "/h.script", "10 -\n2 13\n400 -\n");
        std::string b = c.button ? c.button : "-";
        std::string gs = write_text(dir.path() + "/g.script", "60 -\n3 " + b + "\n30 -\n3 " + b + "\n30 -\n3 " + b +
                                                                  "\n30 -\n3 " + b + "\n300 -\n");
        std::string port;
        std::vector<std::string> common = {"--seed", "3", "--ticks", "60", "--digest-every", "25"};
        std::vector<std::string> ha = common, ga = common;
        // Lockstep in play too: every machine's digest at every tick compared.
        ha.insert(ha.end(), {"--script", hs, "--machines", "2", "--lockstep"});
        Proc h = start_host(dir.path(), ha, "h", &port);
        ga.insert(ga.end(), {"--script", gs, "--join", "127.0.0.1:" + port});
        Proc g = start_sim(dir.path(), ga, "g");
        EXPECT_EQ(finish(g, 60000), 0) << read_file(g.err_path);
        EXPECT_EQ(finish(h, 60000), 0) << read_file(h.err_path);
        long steps = first_steps(read_file(h.out_path));
        ASSERT_GT(steps, 0) << read_file(h.out_path);
        if (c.skipped) {
            EXPECT_LT(steps, 1000) << read_file(h.out_path);
        } else {
            EXPECT_GT(steps, 2000) << read_file(h.out_path);
        }
        EXPECT_EQ(digest_lines(read_file(g.out_path)), digest_lines(read_file(h.out_path)));
    }
}

TEST(NetGame, OtherVersionsAndOtherDataAreRefusedAtTheHandshake)
{
    TempDir dir;
    // Another version.
    {
        std::string port;
        Proc h = start_host(dir.path(), {"--machines", "2", "--ticks", "10"}, "vh", &port);
        Proc g = start_sim(dir.path(), {"--join", "127.0.0.1:" + port, "--claim-version", "0.9"}, "vg");
        EXPECT_EQ(finish(g, 20000), SIM_STATUS_NO_STREAM);
        // Said from the guest's side: its own version here, the host's there.
        EXPECT_NE(read_file(g.err_path).find(std::string("REFUSED: VERSION 0.9 HERE, ") + TUMBIX_VERSION + " THERE"),
                  std::string::npos)
            << read_file(g.err_path);
        kill(h.pid, SIGTERM);
        EXPECT_EQ(finish(h, 2000), 128 + SIGTERM);
    }
    // Other data files: a copy of the data with one sound changed.
    {
        TempDir data(false);
        std::string origin = dir.origin();
        ASSERT_EQ(system(("cp -r '" + origin + "/font' '" + origin + "/sounds' '" + data.path() + "/'").c_str()), 0);
        std::string wav = data.path() + "/sounds/end.wav";
        std::string bytes = read_file(wav);
        ASSERT_GT(bytes.size(), 100u);
        bytes[bytes.size() - 1] ^= 1;
        std::ofstream(wav, std::ios::binary) << bytes;
        std::string port;
        Proc h = start_host(dir.path(), {"--machines", "2", "--ticks", "10"}, "dh", &port);
        Proc g = start_sim(data.path(), {"--join", "127.0.0.1:" + port}, "dg");
        EXPECT_EQ(finish(g, 20000), SIM_STATUS_NO_STREAM);
        EXPECT_NE(read_file(g.err_path).find("DIFFERENT DATA FILES"), std::string::npos) << read_file(g.err_path);
        kill(h.pid, SIGTERM);
        EXPECT_EQ(finish(h, 2000), 128 + SIGTERM);
    }
}

// --- When a host, or a guest, goes away ---------------------------------------

// How long after `from` machine p's report says `what`, in seconds; -1
// when it did not say it within limit_s.
double said_within(const Proc& p, const std::string& what, std::chrono::steady_clock::time_point from,
                   double limit_s)
{
    for (;;) {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        if (read_file(p.out_path).find(what) != std::string::npos)
            return s;
        if (s > limit_s)
            return -1;
        usleep(20000);
    }
}

// Waits until a host's report says its game runs.
void wait_started(const Proc& p)
{
    for (int k = 0; k < 1000 && read_file(p.out_path).find("net started") == std::string::npos; k++)
        usleep(10000);
}

TEST(NetGame, AKilledHostIsNamedByEveryGuestWithinThreeSeconds)
{
    // Three machines, the guests at the game's pace behind 20 ms relays:
    // the host killed, each guest has lost every machine it reached
    // through the host, the other guest's steps included. It names the
    // host, not the other guest, and goes on alone from the menu.
    TempDir dir;
    std::string port;
    std::string s0 = write_text(dir.path() + "/h.script", host_script);
    std::vector<std::string> common = {"--seed", "4", "--ticks", "20000", "--digest-every", "1000"};
    std::vector<std::string> a0 = common, a1 = common;
    a0.insert(a0.end(), {"--script", s0, "--machines", "3"});
    Proc host = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--join", "127.0.0.1:" + port, "--latency", "20:20", "--real-time"});
    Proc guests[2] = {start_sim(dir.path(), a1, "g1"), start_sim(dir.path(), a1, "g2")};
    wait_started(host);
    usleep(1500000);
    kill(host.pid, SIGKILL);
    auto killed = std::chrono::steady_clock::now();
    finish(host, 5000);
    for (const Proc& g : guests) {
        double after = said_within(g, "net THE HOST LEFT in tick", killed, 6);
        EXPECT_GE(after, 0) << read_file(g.out_path);
        EXPECT_LT(after, 3.0) << read_file(g.out_path);
        EXPECT_EQ(read_file(g.out_path).find("PLAYER"), std::string::npos) << read_file(g.out_path);
    }
    for (const Proc& g : guests) {
        kill(g.pid, SIGTERM);
        EXPECT_EQ(finish(g, 5000), 128 + SIGTERM);
    }
}

TEST(NetGame, AGuestStoppedLongerThanTheTimeoutSaysItWasAwayAndTheHostNamesIt)
{
    TempDir dir;
    std::string port;
    std::string s0 = write_text(dir.path() + "/h.script", host_script);
    std::vector<std::string> common = {"--seed", "4", "--ticks", "20000", "--digest-every", "1000",
                                       "--net-timeout", "500"};
    std::vector<std::string> a0 = common, a1 = common;
    a0.insert(a0.end(), {"--script", s0, "--machines", "2"});
    Proc host = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--join", "127.0.0.1:" + port, "--real-time"});
    Proc guest = start_sim(dir.path(), a1, "g");
    wait_started(host);
    usleep(800000);
    kill(guest.pid, SIGSTOP);
    usleep(1500000);
    kill(guest.pid, SIGCONT);
    auto resumed = std::chrono::steady_clock::now();
    double after = said_within(guest, "net THIS MACHINE WAS AWAY TOO LONG in tick", resumed, 3);
    EXPECT_GE(after, 0) << read_file(guest.out_path);
    EXPECT_LT(after, 1.0);
    EXPECT_EQ(read_file(guest.out_path).find("LEFT"), std::string::npos) << read_file(guest.out_path);
    EXPECT_NE(read_file(host.out_path).find("net PLAYER 2 LEFT ("), std::string::npos)
        << read_file(host.out_path);
    EXPECT_EQ(finish(host, 60000), 0);
    kill(guest.pid, SIGTERM);
    finish(guest, 5000);
}

// --- Peers of this test's own at the host's door --------------------------------

// The hello of a machine of this build, with the data files beside the tests.
NetMessage hello_from(const char* version)
{
    static uint64_t hash = 0;
    if (!hash) {
        char here[4096];
        // The data's hash is read where the data is (the build directory).
        if (getcwd(here, sizeof here) && chdir(own_program("").c_str()) == 0) {
            hash = netplay_data_hash();
            EXPECT_EQ(chdir(here), 0);
        }
    }
    NetMessage m = {};
    m.type = MSG_HELLO;
    m.hello.magic = NET_MAGIC;
    m.hello.protocol = NET_PROTOCOL;
    snprintf(m.hello.version, sizeof m.hello.version, "%s", version);
    m.hello.data_hash = hash;
    m.hello.local_players = 1;
    return m;
}

// A peer on an ENet host of its own, driven by the test step by step.
struct Stranger {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool ended = false;
    std::string refusal;
    std::vector<NetMessage> got;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
};

Stranger knock(int port)
{
    Stranger s;
    s.host = enet_host_create(nullptr, 1, 3, 0, 0);
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = (enet_uint16)port;
    if (s.host)
        s.peer = enet_host_connect(s.host, &a, 3, 0);
    EXPECT_NE(s.peer, nullptr);
    return s;
}

void send_message(Stranger& s, const NetMessage& m)
{
    uint8_t bytes[NET_MESSAGE_BYTES];
    int n = net_encode(m, bytes);
    ENetPacket* p = enet_packet_create(bytes, (size_t)n, ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(s.peer, 0, p) != 0)
        enet_packet_destroy(p);
    enet_host_flush(s.host);
}

void heartbeat(Stranger& s)
{
    static const uint8_t beat = 0;
    ENetPacket* p = enet_packet_create(&beat, 1, ENET_PACKET_FLAG_UNSEQUENCED);
    if (enet_peer_send(s.peer, 1, p) != 0)
        enet_packet_destroy(p);
    enet_host_flush(s.host);
}

void serve(Stranger& s)
{
    ENetEvent ev;
    while (s.host && enet_host_service(s.host, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT)
            s.connected = true;
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT)
            s.ended = true;
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            NetMessage m;
            if (net_decode(ev.packet->data, (int)ev.packet->dataLength, &m)) {
                s.got.push_back(m);
                if (m.type == MSG_REFUSE)
                    s.refusal = m.reason;
            }
            enet_packet_destroy(ev.packet);
        }
    }
}

void vanish(Stranger& s)
{
    if (s.host)
        enet_host_destroy(s.host);  // no goodbye: its peer just stops
    s.host = nullptr;
    s.peer = nullptr;
}

// An ENet CONNECT made by hand, from a socket that never answers the
// host's reply: a handshake begun and never finished.
void forge_connect(int sock, int port, uint32_t id)
{
    uint8_t d[sizeof(ENetProtocolHeader) + sizeof(ENetProtocolConnect)] = {};
    ENetProtocolHeader h;
    h.peerID = ENET_HOST_TO_NET_16(ENET_PROTOCOL_MAXIMUM_PEER_ID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    h.sentTime = ENET_HOST_TO_NET_16(1);
    ENetProtocolConnect c = {};
    c.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    c.outgoingPeerID = 0;
    c.incomingSessionID = c.outgoingSessionID = 0xFF;
    c.mtu = ENET_HOST_TO_NET_32(1392);
    c.windowSize = ENET_HOST_TO_NET_32(32768);
    c.channelCount = ENET_HOST_TO_NET_32(3);
    c.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
    c.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
    c.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
    c.connectID = id;
    memcpy(d, &h, sizeof h);
    memcpy(d + sizeof h, &c, sizeof c);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(sock, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

int loopback_udp_socket(int* port = nullptr)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    if (port)
        *port = ntohs(a.sin_port);
    return fd;
}

double since_s(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The attacks on a host's lobby, each gone on with every 10 ms.
enum Attack { HELLO_AND_VANISH, FORGED_CONNECTS, HEARTBEATS_NO_HELLO };

struct Siege {
    Attack kind = HELLO_AND_VANISH;
    int port = 0;
    std::vector<Stranger> strangers;
    std::vector<int> sockets;
    std::vector<double> refused_after;  // HEARTBEATS_NO_HELLO: when each was refused
    long rounds = 0;
};

void siege_round(Siege& s)
{
    s.rounds++;
    switch (s.kind) {
    case HELLO_AND_VANISH:
        // A new one every 100 ms, far more than the host's slots in all:
        // each says a wrong version and is gone without a word.
        if (s.rounds % 10 == 1)
            s.strangers.push_back(knock(s.port));
        for (Stranger& x : s.strangers) {
            serve(x);
            if (x.host && x.connected) {
                send_message(x, hello_from("0.0-x"));
                vanish(x);
            }
        }
        break;
    case FORGED_CONNECTS:
        // Eight sockets, a CONNECT from each every 100 ms (80 a second;
        // the host's own slots are 32).
        if (s.sockets.empty())
            for (int k = 0; k < 8; k++)
                s.sockets.push_back(loopback_udp_socket());
        if (s.rounds % 10 == 1)
            for (size_t k = 0; k < s.sockets.size(); k++)
                forge_connect(s.sockets[k], s.port, (uint32_t)(s.rounds * 131 + k));
        break;
    case HEARTBEATS_NO_HELLO:
        // Four in at once, alive and silent: never a hello.
        if (s.strangers.empty())
            for (int k = 0; k < 4; k++)
                s.strangers.push_back(knock(s.port));
        s.refused_after.resize(s.strangers.size(), -1);
        for (size_t k = 0; k < s.strangers.size(); k++) {
            Stranger& x = s.strangers[k];
            serve(x);
            if (x.connected && !x.ended && s.rounds % 10 == 0)
                heartbeat(x);
            if (!x.refusal.empty() && s.refused_after[k] < 0)
                s.refused_after[k] = since_s(x.since);
        }
        break;
    }
}

void end_siege(Siege& s)
{
    for (Stranger& x : s.strangers)
        vanish(x);
    for (int fd : s.sockets)
        close(fd);
}

TEST(NetLobby, AnHonestGuestJoinsWithinThreeSecondsWhileStrangersBesiegeTheHost)
{
    struct Case {
        const char* name;
        Attack kind;
        std::vector<std::string> run;  // of the host (the guest keeps its pace)
    } cases[] = {
        {"wrong versions that vanish", HELLO_AND_VANISH, {"--ticks", "20"}},
        {"forged CONNECTs never finished", FORGED_CONNECTS, {"--ticks", "20"}},
        // The game runs on long enough for the strangers' seats to be taken back.
        {"heartbeats and never a hello", HEARTBEATS_NO_HELLO, {"--ticks", "200", "--real-time"}},
    };
    ASSERT_EQ(enet_initialize(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string port;
        std::vector<std::string> host_args = c.run;
        host_args.insert(host_args.end(), {"--machines", "2"});
        Proc host = start_host(dir.path(), host_args, "h", &port);
        Siege siege;
        siege.kind = c.kind;
        siege.port = atoi(port.c_str());
        // The siege has a second and a half to fill the host's slots.
        for (int k = 0; k < 150; k++) {
            siege_round(siege);
            usleep(10000);
        }
        // Not on the real clock: its own start-up would count as waiting.
        std::vector<std::string> guest_args = {"--ticks", c.run[1], "--join", "127.0.0.1:" + port};
        Proc guest = start_sim(dir.path(), guest_args, "g");
        auto asked = std::chrono::steady_clock::now();
        double joined = -1;
        while (since_s(asked) < 6) {
            siege_round(siege);
            if (read_file(guest.out_path).find("net started") != std::string::npos) {
                joined = since_s(asked);
                break;
            }
            usleep(10000);
        }
        EXPECT_GE(joined, 0) << read_file(guest.err_path);
        EXPECT_LT(joined, 3.0);
        if (c.kind == HEARTBEATS_NO_HELLO) {
            // Their seats are taken back after a few seconds.
            while (since_s(asked) < 8) {
                siege_round(siege);
                usleep(10000);
            }
            for (size_t k = 0; k < siege.strangers.size(); k++) {
                EXPECT_EQ(siege.strangers[k].refusal, "NO HELLO IN TIME") << k;
                EXPECT_GT(siege.refused_after[k], 4.5) << k;
                EXPECT_LT(siege.refused_after[k], 6.5) << k;
            }
        }
        end_siege(siege);
        EXPECT_EQ(finish(guest, 20000), 0) << read_file(guest.err_path);
        EXPECT_EQ(finish(host, 20000), 0) << read_file(host.err_path);
    }
}

TEST(NetLobby, ASixthMachineHearsAtOnceThatTheGameIsFull)
{
    ASSERT_EQ(enet_initialize(), 0);
    TempDir dir;
    std::string port;
    // Five machines wanted: the host and four guests of this test's own,
    // which never answer the host's pings, so the game never starts.
    Proc host = start_host(dir.path(), {"--machines", "5", "--ticks", "20"}, "h", &port);
    std::vector<Stranger> guests;
    for (int k = 0; k < 4; k++)
        guests.push_back(knock(atoi(port.c_str())));
    // Each says hello until welcomed, and keeps its link alive.
    auto serve_all = [&]() {
        int welcomed = 0;
        for (Stranger& g : guests) {
            serve(g);
            bool in = false;
            for (const NetMessage& m : g.got)
                in = in || m.type == MSG_WELCOME;
            if (g.connected && !in)
                send_message(g, hello_from(TUMBIX_VERSION));
            if (g.connected)
                heartbeat(g);
            welcomed += in;
        }
        return welcomed;
    };
    auto began = std::chrono::steady_clock::now();
    while (serve_all() < 4 && since_s(began) < 5)
        usleep(50000);
    ASSERT_EQ(serve_all(), 4);
    Proc sixth = start_sim(dir.path(), {"--join", "127.0.0.1:" + port}, "g");
    auto asked = std::chrono::steady_clock::now();
    int status = -1;
    while (since_s(asked) < 12 && status < 0) {
        serve_all();
        usleep(20000);
        int st = 0;
        if (waitpid(sixth.pid, &st, WNOHANG) == sixth.pid)
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
    }
    EXPECT_LT(since_s(asked), 1.5);
    EXPECT_EQ(status, SIM_STATUS_NO_STREAM);
    EXPECT_NE(read_file(sixth.err_path).find("REFUSED: THE GAME IS FULL"), std::string::npos)
        << read_file(sixth.err_path);
    for (Stranger& g : guests)
        vanish(g);
    kill(host.pid, SIGTERM);
    EXPECT_EQ(finish(host, 3000), 128 + SIGTERM);
}

TEST(NetTransport, APeerSendingMoreThanAMessageIsDroppedBeforeAnythingIsKeptForIt)
{
    // This process hosts; a peer of its own sends one message too long,
    // whole in one datagram or 8 MB in fragments.
    ASSERT_EQ(enet_initialize(), 0);
    for (size_t size : {(size_t)NET_MAX_MESSAGE + 44, (size_t)8 << 20}) {
        SCOPED_TRACE(size);
        char error[128];
        ASSERT_TRUE(net_open_host(0, error, sizeof error)) << error;
        Stranger s = knock(net_host_port());
        NetEvent ev;
        int peer = -1;
        for (int k = 0; k < 300 && (peer < 0 || !s.connected); k++) {
            serve(s);
            if (net_poll(&ev, 5) && ev.type == NET_EVENT_CONNECTED)
                peer = ev.peer;
        }
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(s.connected);
        std::vector<uint8_t> big(size, 0x5a);
        ENetPacket* p = enet_packet_create(big.data(), size, ENET_PACKET_FLAG_RELIABLE);
        ASSERT_EQ(enet_peer_send(s.peer, 0, p), 0);
        size_t before = mallinfo2().uordblks;
        size_t most = before;
        int dropped = 0, received = 0;
        for (int k = 0; k < 400 && !dropped; k++) {
            serve(s);
            while (net_poll(&ev, 2)) {
                dropped |= ev.type == NET_EVENT_DISCONNECTED && ev.peer == peer;
                received += ev.type == NET_EVENT_RECEIVED;
            }
            size_t now = mallinfo2().uordblks;
            most = now > most ? now : most;
        }
        EXPECT_TRUE(dropped);
        EXPECT_EQ(received, 0);
        EXPECT_LT(most - before, (size_t)1 << 20);
        vanish(s);
        net_close(0);
    }
}

// A guest of this test's own through the game's transport: it says hello,
// answers the pings and then sends its steps only when told.
struct TestGuest {
    int delay = 0;
    bool started = false;
    uint32_t next_step = 0;
};

void serve_guest(TestGuest& g)
{
    NetEvent ev;
    while (net_poll(&ev, 1)) {
        if (ev.type == NET_EVENT_CONNECTED) {
            NetMessage h = hello_from(TUMBIX_VERSION);
            uint8_t b[NET_MESSAGE_BYTES];
            net_send(0, b, net_encode(h, b));
        }
        NetMessage m;
        if (ev.type != NET_EVENT_RECEIVED || !net_decode(ev.data, ev.size, &m))
            continue;
        if (m.type == MSG_PING) {
            m.type = MSG_PONG;
            uint8_t b[NET_MESSAGE_BYTES];
            net_send(0, b, net_encode(m, b));
        }
        if (m.type == MSG_START) {
            g.started = true;
            g.delay = m.start.delay;
            g.next_step = (uint32_t)g.delay;
        }
    }
}

void send_step(TestGuest& g)
{
    NetMessage m = {};
    m.type = MSG_CMD;
    m.cmd.machine = 1;
    m.cmd.step = g.next_step++;
    uint8_t b[NET_MESSAGE_BYTES];
    net_send(0, b, net_encode(m, b));
}

TEST(NetGame, AGuestThatTricklesItsStepsIsLetGoAndAStopSignalActsWhileTheHostWaits)
{
    struct Case {
        const char* name;
        int trickle_ms;  // a step every so often; 0: none, and a SIGTERM
    } cases[] = {{"a step every 400 ms", 400}, {"no step, then SIGTERM", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string port;
        // A 400 ms timeout: the game must not wait for anyone 2 s in all
        // for less than a second of play.
        Proc host = start_host(dir.path(), {"--machines", "2", "--ticks", "100000", "--net-timeout", "400"},
                               "h", &port);
        char error[128];
        ASSERT_TRUE(net_open_guest("127.0.0.1", atoi(port.c_str()), error, sizeof error)) << error;
        net_set_timeout_ms(400);
        TestGuest g;
        for (int k = 0; k < 3000 && !g.started; k++)
            serve_guest(g);
        ASSERT_TRUE(g.started);
        auto began = std::chrono::steady_clock::now();
        auto last = began;
        bool signalled = false;
        double ended = -1;
        while (since_s(began) < 8 && ended < 0) {
            serve_guest(g);
            if (c.trickle_ms && since_s(last) * 1000 >= c.trickle_ms) {
                send_step(g);
                last = std::chrono::steady_clock::now();
            }
            if (!c.trickle_ms && !signalled && since_s(began) > 1) {
                kill(host.pid, SIGTERM);
                signalled = true;
                began = std::chrono::steady_clock::now();
            }
            if (c.trickle_ms && read_file(host.out_path).find("net PLAYER 2 IS TOO SLOW") != std::string::npos)
                ended = since_s(began);
            int st = 0;
            if (!c.trickle_ms && signalled && waitpid(host.pid, &st, WNOHANG) == host.pid) {
                ended = since_s(began);
                EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGTERM) << st;
                host.pid = -1;
            }
        }
        net_close(0);
        EXPECT_GE(ended, 0) << read_file(host.out_path);
        // Too slow once 2 s are waited in all (and let go: the host plays
        // on), or at once on the signal.
        EXPECT_LT(ended, c.trickle_ms ? 3.5 : 1.0) << read_file(host.out_path);
        if (host.pid > 0) {
            kill(host.pid, SIGTERM);
            finish(host, 5000);
        }
    }
}

TEST(NetLobby, AStopSignalEndsASimulatorWaitingInALobbyAtOnce)
{
    // Hosting with no one coming, and joining where no one answers.
    int quiet_port = 0;
    int quiet = loopback_udp_socket(&quiet_port);
    struct Case {
        const char* name;
        bool hosting;
        int signal;
    } cases[] = {{"host, SIGTERM", true, SIGTERM},
                 {"host, SIGINT", true, SIGINT},
                 {"guest, SIGTERM", false, SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string port;
        Proc p = c.hosting ? start_host(dir.path(), {"--machines", "2"}, "h", &port)
                           : start_sim(dir.path(), {"--join", "127.0.0.1:" + std::to_string(quiet_port)}, "g");
        usleep(700000);
        kill(p.pid, c.signal);
        auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(finish(p, 5000), 128 + c.signal) << read_file(p.err_path);
        EXPECT_LT(since_s(sent), 1.0);
    }
    close(quiet);
}

// --- A demo recorded by the game itself --------------------------------------

TEST(GameDemo, RecordedByTheRealGameItReplaysToTheSameDigestsInTheSimulator)
{
    TempDir dir;
    // A short game recorded by the simulator, replayed by the real game in
    // real time, which records it again as it plays; both files replay to
    // the same digests.
    std::string script = write_text(dir.path() + "/short.script",
                                    "10 -\n2 13\n40 -\n3 8\n20 -\n3 8\n20 -\n3 8\n20 -\n3 8\n60 6\n40 0 2\n");
    std::string a = dir.path() + "/a.demo", b = dir.path() + "/b.demo";
    Proc rec = start_sim(dir.origin(), {"--script", script, "--ticks", "120", "--record-demo", a}, "rec");
    ASSERT_EQ(finish(rec, 30000), 0);
    pid_t game = fork();
    if (game == 0) {
        if (chdir(dir.origin().c_str()) != 0)
            _exit(126);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL12COMPAT_WINDOW_SCALING", "1", 1);
        exec_own_program(own_program("tumbix"), {"--playdemo", a.c_str(), "--record", b.c_str()});
        _exit(127);
    }
    int status = 0;
    ASSERT_TRUE(wait_or_kill(game, &status, 60000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> ra = replay(a, dir.path());
    std::vector<std::string> rb = replay(b, dir.path());
    ASSERT_FALSE(ra.empty());
    EXPECT_EQ(ra, rb);

    // A damaged demo gets its message and nothing else happens.
    std::string bytes = read_file(b);
    bytes.resize(bytes.size() - 5);
    std::ofstream(dir.path() + "/cut.demo", std::ios::binary) << bytes;
    Proc cut = start_sim(dir.path(), {"--demo", dir.path() + "/cut.demo"}, "cut");
    EXPECT_EQ(finish(cut, 20000), SIM_STATUS_NO_STREAM);
    EXPECT_NE(read_file(cut.err_path).find("cut short"), std::string::npos) << read_file(cut.err_path);
}

}  // namespace
