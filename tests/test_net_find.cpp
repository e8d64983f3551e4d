// test_net_find.cpp -- where a host can be reached and how guests find it:
// the machine's own addresses, the discovery datagrams, a host answering
// from its game port, and the guard that keeps every test on loopback.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/net_find.h"
#include "platform/net_local.h"
#include "platform/platform_seams.h"
#include "support/net_guard.h"

namespace {

// The set drops the order and swallows repeats, so comparing its size with n catches an address
// listed twice: three entries with one repeated leave a size of 2. EXPECT rather than ASSERT,
// because the function has to return a value.
std::set<std::string> own_addresses()
{
    char list[NET_MAX_OWN_ADDRESSES][NET_IP_TEXT];
    int n = net_own_addresses(list, NET_MAX_OWN_ADDRESSES);
    std::set<std::string> s;
    for (int k = 0; k < n; k++)
        s.insert(list[k]);
    EXPECT_EQ((int)s.size(), n) << "an address listed twice";
    return s;
}

TEST(OwnAddresses, AreTheInterfacesAddressesThatHostnameListsWithoutLoopback)
{
    std::set<std::string> ours = own_addresses();
    for (const std::string& a : ours) {
        EXPECT_FALSE(loopback_address(a.c_str())) << a;
        EXPECT_NE(a.rfind("fe80:", 0), 0u) << a << ": link-local";
    }
    // hostname -I lists every address but loopback and IPv6 link-local.
    FILE* p = popen("hostname -I 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    char text[1024] = "";
    // One byte is held back from the read, so the terminator written at text[got] stays inside the
    // array even when the output fills it.
    size_t got = fread(text, 1, sizeof text - 1, p);
    // popen succeeds even when the shell cannot run the command, so the exit status is what tells.
    // It is known once pclose has waited, after the output has been read.
    int status = pclose(p);
    text[got] = '\0';
    if (status != 0)
        GTEST_SKIP() << "no hostname -I here";
    std::set<std::string> theirs;
    char* save = nullptr;
    for (char* w = strtok_r(text, " \n", &save); w; w = strtok_r(nullptr, " \n", &save))
        theirs.insert(w);
    EXPECT_EQ(ours, theirs);
    // IPv4 first: a guest on the local network types that one.
    char list[NET_MAX_OWN_ADDRESSES][NET_IP_TEXT];
    // Fetched afresh because the set above sorted the addresses and lost the order being checked
    // here.
    int n = net_own_addresses(list, NET_MAX_OWN_ADDRESSES);
    int seen_v6 = 0;
    for (int k = 0; k < n; k++) {
        int v6 = strchr(list[k], ':') != nullptr;
        EXPECT_FALSE(seen_v6 && !v6) << list[k] << " after an IPv6 address";
        seen_v6 |= v6;
    }
    // With no room for an entry the count is 0.
    EXPECT_EQ(net_own_addresses(list, 0), 0);
}

TEST(MachineName, IsTheHostNameUpToItsFirstDot)
{
    // Zero filled and offered one byte short, so the name is terminated even if gethostname cuts
    // it off.
    char host[256] = "";
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string want(host);
    // Without a dot find gives npos, and substr then keeps the whole name.
    want = want.substr(0, want.find('.'));
    char name[NET_NAME_TEXT];
    net_machine_name(name, sizeof name);
    EXPECT_EQ(std::string(name), want.substr(0, NET_NAME_TEXT - 1));
    // Room for two characters and the terminator: a host called gamebox.lan gives "ga".
    char tiny[3];
    net_machine_name(tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny), want.substr(0, 2));
}

// A valid answer that the tests below start from, changing one field or byte at a time so that a
// refusal has one cause.
NetFindAnswer sample_answer()
{
    NetFindAnswer a = {};
    snprintf(a.name, sizeof a.name, "gamebox");
    snprintf(a.version, sizeof a.version, "1.4");
    a.port = 25725;
    a.players = 3;
    a.machines = 2;
    a.open = 1;
    return a;
}

TEST(FindDatagrams, AnAnswerComesBackAsItWentAndAnythingMalformedIsRefused)
{
    uint8_t bytes[NET_FIND_ANSWER_BYTES];
    ASSERT_EQ(net_find_encode_answer(sample_answer(), bytes), NET_FIND_ANSWER_BYTES);
    NetFindAnswer back;
    ASSERT_TRUE(net_find_decode_answer(bytes, NET_FIND_ANSWER_BYTES, &back));
    EXPECT_STREQ(back.name, "gamebox");
    EXPECT_STREQ(back.version, "1.4");
    EXPECT_EQ(back.port, 25725);
    EXPECT_EQ(back.players, 3);
    EXPECT_EQ(back.machines, 2);
    EXPECT_EQ(back.open, 1);

    struct Case {
        const char* name;
        int at;       // the byte changed, -1: none
        uint8_t to;
        int size;
    };
    // Offsets into the encoded answer: port at 10 and 11, players 12, machines 13, open 14, a
    // reserved byte 15, then name up to 31 and version up to 47. "gamebox" ends well before byte
    // 30, so an 'x' there lies beyond its terminator.
    const Case cases[] = {
        {"short", -1, 0, NET_FIND_ANSWER_BYTES - 1},
        {"long", -1, 0, NET_FIND_ANSWER_BYTES + 1},
        {"magic", 3, 'Q', NET_FIND_ANSWER_BYTES},
        {"protocol", 8, 9, NET_FIND_ANSWER_BYTES},
        {"port_zero", 10, 0, NET_FIND_ANSWER_BYTES},  // with byte 11 zero: 25725 is 0x647d
        {"six_machines", 13, 6, NET_FIND_ANSWER_BYTES},
        {"six_players", 12, 6, NET_FIND_ANSWER_BYTES},
        {"open_two", 14, 2, NET_FIND_ANSWER_BYTES},
        {"reserved", 15, 1, NET_FIND_ANSWER_BYTES},
        {"control_in_name", 17, '\n', NET_FIND_ANSWER_BYTES},
        {"name_unterminated", 31, 'x', NET_FIND_ANSWER_BYTES},
        {"junk_after_name", 30, 'x', NET_FIND_ANSWER_BYTES},
        {"version_unterminated", 47, 'x', NET_FIND_ANSWER_BYTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte longer than an answer, so the "long" case still points at memory that exists.
        uint8_t b[NET_FIND_ANSWER_BYTES + 1] = {};
        memcpy(b, bytes, sizeof bytes);
        // Clearing one byte of 0x647d would leave 125 or 25600, depending on byte order, and both
        // are usable ports. Zero needs both bytes cleared.
        if (c.at == 10)
            b[11] = 0;
        if (c.at >= 0)
            b[c.at] = c.to;
        EXPECT_FALSE(net_find_decode_answer(b, c.size, &back));
    }
    NetFindAnswer bad = sample_answer();
    bad.machines = 0;
    EXPECT_EQ(net_find_encode_answer(bad, bytes), 0);

    // A query is exactly a query; an answer is not one.
    uint8_t q[NET_FIND_QUERY_BYTES];
    ASSERT_EQ(net_find_encode_query(q), NET_FIND_QUERY_BYTES);
    EXPECT_TRUE(net_find_is_query(q, NET_FIND_QUERY_BYTES));
    EXPECT_FALSE(net_find_is_query(q, NET_FIND_QUERY_BYTES - 1));
    // The length is right for a query here, so the contents have to give the answer away.
    EXPECT_FALSE(net_find_is_query(bytes, NET_FIND_QUERY_BYTES));
}

TEST(FindDestination, IsTheLocalNetworkOrOneNumericIPv4Address)
{
    struct Case {
        const char* where;
        int taken;
    };
    const Case cases[] = {
        {"lan", 1}, {"127.0.0.1", 1}, {"127.0.0.1:30000", 1}, {"127.0.0.2:1", 1},
        {"localhost", 0}, {"127.0.0.1:", 0}, {"127.0.0.1:0", 0}, {"127.0.0.1:65536", 0},
        {"127.0.0.1:12x", 0}, {"", 0}, {":25725", 0}, {"1.2.3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Set before each case so that a refused string can be seen to leave the earlier
        // destination in place. 65536 is refused as one past the highest port.
        ASSERT_TRUE(net_find_set_destination("127.0.0.1"));
        EXPECT_EQ(net_find_set_destination(c.where), c.taken);
        EXPECT_STREQ(net_find_destination(), c.taken ? c.where : "127.0.0.1");
    }
    ASSERT_TRUE(net_find_set_destination("127.0.0.1"));
}

// The guard under test, wrapped so that nothing it lets pass is sent.
std::vector<std::string> asked;
// The guard is called for the test failure it raises; its result is dropped, and returning 0
// refuses the send.
int loopback_guard_then_refuse(const char* ip, int port)
{
    asked.push_back(std::string(ip) + ":" + std::to_string(port));
    loopback_guard(ip, port);
    return 0;
}
// Records without raising a failure, so a test can look at broadcast addresses being asked for.
int record_and_refuse(const char* ip, int port)
{
    asked.push_back(std::string(ip) + ":" + std::to_string(port));
    return 0;
}

// The send guard, destination and search outlive a test. TearDown runs even after a failed ASSERT,
// so the next test starts with the loopback guard, a loopback destination, no search and an empty
// record.
class GuardTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        net_set_send_guard(loopback_guard);
        net_find_set_destination("127.0.0.1");
        net_find_stop();
        asked.clear();
    }
};

TEST_F(GuardTest, ATestAboutToSendAnywhereButLoopbackFails)
{
    const char* outside[] = {"203.0.113.9", "255.255.255.255", "10.0.0.1", "::ffff:10.0.0.1", "2001:db8::1"};
    for (const char* ip : outside)
        EXPECT_NONFATAL_FAILURE(loopback_guard(ip, 25725), "tests send to loopback only");
    for (const char* ip : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(loopback_address(ip)) << ip;

    // The search and the transport both ask it before anything goes out.
    net_set_send_guard(loopback_guard_then_refuse);
    char error[128];
    ASSERT_TRUE(net_find_start(error, sizeof error)) << error;
    ASSERT_TRUE(net_find_set_destination("203.0.113.9:4000"));
    EXPECT_NONFATAL_FAILURE(net_find_ask(), "203.0.113.9 port 4000");
    // The macro wants exactly one failure. If the guest did open, the inner EXPECT_FALSE would add
    // a second and fail the test too.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(net_open_guest("203.0.113.9", 4000, error, sizeof error)),
                            "203.0.113.9 port 4000");
    EXPECT_FALSE(net_is_open());
    // One entry from the search and one from the transport: each asked once.
    EXPECT_EQ(asked, (std::vector<std::string>{"203.0.113.9:4000", "203.0.113.9:4000"}));
}

TEST_F(GuardTest, TheLocalNetworkSearchAsksItselfAndEveryBroadcastAddress)
{
    net_set_send_guard(record_and_refuse);
    char error[128];
    ASSERT_TRUE(net_find_start(error, sizeof error)) << error;
    ASSERT_TRUE(net_find_set_destination(NET_FIND_LAN));
    net_find_ask();
    // The two fixed ends, loopback and the general broadcast address; broadcast addresses of the
    // interfaces come between them, if there are any.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.front(), "127.0.0.1:25725");
    EXPECT_EQ(asked.back(), "255.255.255.255:25725");
    std::set<std::string> unique(asked.begin(), asked.end());
    EXPECT_EQ(unique.size(), asked.size());
}

// Services the host's socket until the search has heard of want games,
// for up to tries passes of 5 ms (loopback answers in well under one).
int search_until(int want, NetGameFound* games, int tries = 200)
{
    int n = 0;
    for (int k = 0; k < tries && n < want; k++) {
        // Asks on passes 0, 20, 40 and so on, roughly every 100 ms when polls wait their full
        // time, so one lost datagram does not decide the result.
        if (k % 20 == 0)
            net_find_ask();
        NetEvent ev;
        // Host and search share this thread: the host answers from inside net_poll, so without
        // this call the search would hear nothing. The event itself is not needed.
        net_poll(&ev, 5);
        n = net_find_poll(games, NET_FIND_MAX);
    }
    return n;
}

TEST_F(GuardTest, AHostAnswersFromItsGamePortWhileItsLobbyIsUp)
{
    char error[128];
    // Port 0 lets the system pick a free one, so the real number is read back before it goes into
    // the answer and the destination.
    ASSERT_TRUE(net_open_host(0, error, sizeof error)) << error;
    const int port = net_host_port();
    NetFindAnswer a = sample_answer();
    a.port = (uint16_t)port;
    net_find_set_answer(&a);
    ASSERT_TRUE(net_find_set_destination(("127.0.0.1:" + std::to_string(port)).c_str()));
    ASSERT_TRUE(net_find_start(error, sizeof error)) << error;

    NetGameFound games[NET_FIND_MAX];
    ASSERT_EQ(search_until(1, games), 1);
    EXPECT_STREQ(games[0].address, "127.0.0.1");
    EXPECT_STREQ(games[0].game.name, "gamebox");
    EXPECT_EQ(games[0].game.port, port);
    EXPECT_EQ(games[0].game.players, 3);
    // Asked again, it is still one game.
    EXPECT_EQ(search_until(2, games, 40), 1);

    // Once its game has started the host is silent.
    net_find_set_answer(nullptr);
    // Stopped and started again so that the game heard earlier is not counted as an answer now.
    net_find_stop();
    ASSERT_TRUE(net_find_start(error, sizeof error));
    // Nothing ends this wait early, so it runs all 40 passes and asks twice, on passes 0 and 20.
    EXPECT_EQ(search_until(1, games, 40), 0);
    net_close(0);
    net_find_stop();
}

}  // namespace
