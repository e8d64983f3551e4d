// test_netplay.cpp -- network games and demos: the message decoder and
// the demo loader against bad input, and whole games of two and three
// simulator processes on 127.0.0.1, clean and through a lossy, reordering
// relay, with a desync, a killed machine and refused handshakes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session/demo.h"
#include "session/net_packet.h"
#include "session/netplay.h"
#include "platform/buttons.h"
#include "platform/version.h"
#include "render/looks_random.h"
#include "sim/sim.h"
#include "support/game_env.h"
#include "world/world.h"
#include "support/child_process.h"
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
        break;
    case MSG_PING:
    case MSG_PONG:
        m.token = 77;
        break;
    case MSG_START:
        m.start.seed = 5;
        m.start.delay = 3;
        m.start.start_in_ms = 250;
        m.start.your_rtt_ms = 150;
        m.start.machines = 2;
        m.start.count[0] = 1;
        m.start.count[1] = 1;
        m.start.settings = NetSettings{9, 4, 2, 1, 2, {0, 1, 0, 0, 0}, 1};
        break;
    case MSG_CMD:
        m.cmd = NetCmd{1, 1234, NET_PAD_MASK, 0x9};
        break;
    case MSG_DIGEST:
        m.digest = NetDigest{1, 64, 12, 0xfeedULL};
        break;
    case MSG_BYE:
        m.bye = NetBye{1, BYE_DESYNC, 40};
        break;
    case MSG_CMDS:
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
    for (int type = MSG_HELLO; type <= MSG_CMDS; type++) {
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
        {"delay_0", 5, 0},          {"delay_9", 5, NET_MAX_DELAY + 1}, {"six_players", 12, 5},
        {"no_players", 11, 0},      {"level_100", 13, 100},          {"start_above_max", 17, 10},
        {"mode_2", 25, 2},          {"difficulty_5", 29, 5},         {"scheme_2", 37, 2},
        {"sound_2", 38, 2},         {"machines_6", 10, 6},
    };
    for (const Patch& c : patches) {
        NetMessage m = sample(MSG_START);
        uint8_t bytes[NET_MESSAGE_BYTES];
        int n = net_encode(m, bytes);
        ASSERT_EQ(n, 39);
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
    DemoHeader h = {};
    snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
    h.start.seed = 3;
    h.start.settings = NetSettings{5, 2, 1, 1, 2, {0, 0, 0, 0, 0}, 1};
    for (auto& row : h.start.keys)
        for (int32_t& b : row)
            b = BUTTON_UP;
    for (auto& row : h.start.alt_keys)
        for (int32_t& b : row)
            b = -1;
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

struct Proc {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
};

std::string sim_program() { return own_program("tumbix-sim"); }

Proc start_sim(const std::string& dir, const std::vector<std::string>& args, const std::string& name)
{
    Proc p;
    p.out_path = dir + "/" + name + ".out";
    p.err_path = dir + "/" + name + ".err";
    p.pid = fork();
    if (p.pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // Behind the emulator on a cross build.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        exec_own_program(sim_program(), argv);
        _exit(127);
    }
    return p;
}

// The port a host started with "--host 0" got, from its "net host" line;
// "" when none came within 20 s. Every host takes a free port of its own,
// so no run can reach another run's host.
std::string host_port(const Proc& host)
{
    const std::string mark = "net host: port ";
    for (int k = 0; k < 2000; k++) {
        std::string out = read_file(host.out_path);
        size_t at = out.find(mark);
        size_t end = at == std::string::npos ? at : out.find('\n', at);
        if (end != std::string::npos)
            return out.substr(at + mark.size(), end - at - mark.size());
        usleep(10000);
    }
    return "";
}

// A host started on a free port, and that port.
Proc start_host(const std::string& dir, std::vector<std::string> args, const std::string& name,
                std::string* port)
{
    args.insert(args.end(), {"--host", "0"});
    Proc p = start_sim(dir, args, name);
    *port = host_port(p);
    EXPECT_NE(*port, "") << read_file(p.out_path) << read_file(p.err_path);
    return p;
}

int finish(const Proc& p, int timeout_ms)
{
    int status = 0;
    if (!wait_or_kill(p.pid, &status, timeout_ms))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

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
            args.insert(args.end(), {"--machines", std::to_string(machines), "--record-demo", run.demo});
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
std::vector<std::string> tables(const std::vector<std::string>& lines)
{
    std::vector<std::string> v;
    for (const std::string& l : lines)
        if (l.rfind("tick ", 0) == 0)
            v.push_back(l.substr(0, l.find(" world ")));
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
    std::vector<std::string> merged = tables(replay(run.demo, dir.path()));
    std::vector<std::string> host = tables(run.digests[0]);
    ASSERT_GE(merged.size(), host.size());
    for (size_t k = 0; k < host.size(); k++)
        EXPECT_EQ(merged[k], host[k]) << k;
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

TEST(NetGame, AKilledMachineIsReportedWithinThreeSecondsAndTheOthersReturnToTheMenu)
{
    TempDir dir;
    std::string port;
    std::string s0 = write_text(dir.path() + "/h.script", host_script);
    std::string s1 = write_text(dir.path() + "/g.script", guest_script);
    // The guests run on the real clock's pace through a relay of 20 ms,
    // so the game is still going when the kill comes.
    std::vector<std::string> common = {"--seed", "4", "--ticks", "20000", "--digest-every", "1000"};
    std::vector<std::string> a0 = common, a1 = common, a2 = common;
    a0.insert(a0.end(), {"--script", s0, "--machines", "3"});
    Proc p0 = start_host(dir.path(), a0, "h", &port);
    a1.insert(a1.end(), {"--script", s1, "--join", "127.0.0.1:" + port, "--latency", "20:20"});
    a2.insert(a2.end(), {"--join", "127.0.0.1:" + port, "--latency", "20:20"});
    Proc p1 = start_sim(dir.path(), a1, "g1");
    Proc p2 = start_sim(dir.path(), a2, "g2");
    // Wait for the game to run, then kill the second guest (player 2 or 3,
    // whichever joined later).
    for (int k = 0; k < 500 && read_file(p0.out_path).find("net started") == std::string::npos; k++)
        usleep(10000);
    usleep(1500000);
    kill(p2.pid, SIGKILL);
    auto killed = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(p2.pid, &status, 0);
    bool seen[2] = {false, false};
    double after[2] = {0, 0};
    const Proc* left[2] = {&p0, &p1};
    while (!(seen[0] && seen[1])) {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
        for (int k = 0; k < 2; k++)
            if (!seen[k] && read_file(left[k]->out_path).find(" LEFT in tick") != std::string::npos) {
                seen[k] = true;
                after[k] = s;
            }
        if (s > 10)
            break;
        usleep(20000);
    }
    for (int k = 0; k < 2; k++) {
        EXPECT_TRUE(seen[k]) << read_file(left[k]->out_path);
        EXPECT_LT(after[k], 3.0) << "machine " << k;
    }
    // Both go on alone from the menu and end normally.
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(finish(*left[k], 120000), 0);
        std::string out = read_file(left[k]->out_path);
        size_t at = out.find(" LEFT in tick");
        at = out.find('\n', at);
        size_t next = out.find("tick ", at);
        ASSERT_NE(next, std::string::npos);
        // The next digest line after the report: back in state 1 (menu)
        // or already in a new local game started by the script.
        EXPECT_NE(out.find("state ", next), std::string::npos);
        std::string line = out.substr(next, out.find('\n', next) - next);
        EXPECT_NE(line.find(" state 1 "), std::string::npos) << line;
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
        EXPECT_NE(read_file(g.err_path).find("REFUSED: VERSION"), std::string::npos) << read_file(g.err_path);
        kill(h.pid, SIGTERM);
        finish(h, 10000);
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
        finish(h, 10000);
    }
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
