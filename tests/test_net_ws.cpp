// test_net_ws.cpp -- a host's browser side, through net.h, from raw
// sockets on loopback: the files it serves and every request it refuses,
// the bounds of a request and of the connections, and WebSocket guests
// numbered as peers, their messages both ways, their departure, a frame
// too long and a guest fallen silent; and the lobby's line that tells
// where browsers join.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/buttons.h"
#include "platform/http_files.h"
#include "platform/net.h"
#include "platform/net_link.h"
#include "platform/platform_seams.h"
#include "render/framebuffer.h"
#include "session/net_lobby.h"
#include "session/netplay.h"
#include "support/render_helpers.h"
#include "support/temp_dir.h"

namespace {

// The build's four files, with bytes of their own to compare.
struct WebDir {
    TempDir dir{false};
    std::string wasm;
    WebDir()
    {
        for (int k = 0; k < 300000; k++)
            wasm.push_back((char)(k * 7 + k / 251));
        write("index.html", "<!doctype html><title>t</title>\n");
        write("tumbix.js", "var Module;\n");
        write("tumbix.wasm", wasm);
        write("tumbix.data", "data");
        write("sw.js", "self.onfetch = null;\n");
        mkdir((dir.path() + "/icons").c_str(), 0755);
        write("icons/tumbix-64.png", "\x89PNG icon");
    }
    void write(const std::string& name, const std::string& text) const
    {
        FILE* f = fopen((dir.path() + "/" + name).c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::string path() const { return dir.path(); }
};

// The host, on a free UDP port whose number is free on TCP too (else
// again); net_poll's events as they come.
struct Host {
    int port = 0;
    std::vector<NetEvent> events;
    explicit Host(const std::string& web, int timeout_ms = 2000)
    {
        net_set_web_dir(web.c_str());
        net_set_timeout_ms(timeout_ms);
        char error[128];
        for (int tries = 0; tries < 20 && !port; tries++) {
            if (net_open_host(0, error, sizeof error) && net_web_offered(nullptr, 0))
                port = net_web_port();
            else
                net_close(0);
        }
    }
    ~Host()
    {
        net_close(0);
        net_set_web_dir(nullptr);
    }
    void pump(int ms)
    {
        uint32_t until = net_now_ms() + (uint32_t)ms;
        do {
            NetEvent ev;
            while (net_poll(&ev, 1))
                events.push_back(ev);
        } while ((int32_t)(until - net_now_ms()) > 0);
    }
    // Pumps until an event of type for peer came (consumed), up to ms.
    bool wait_for(int type, int peer, int ms, NetEvent* out = nullptr)
    {
        uint32_t until = net_now_ms() + (uint32_t)ms;
        for (;;) {
            for (size_t k = 0; k < events.size(); k++)
                if (events[k].type == type && (peer < 0 || events[k].peer == peer)) {
                    if (out)
                        *out = events[k];
                    events.erase(events.begin() + (long)k);
                    return true;
                }
            if ((int32_t)(until - net_now_ms()) <= 0)
                return false;
            pump(5);
        }
    }
};

// The WebSocket side is left out of a build without libwebsockets (the
// armel cross build): there the host only says so.
#ifdef TUMBIX_WEBSOCKET
#define NEED_WEBSOCKET()
#else
#define NEED_WEBSOCKET() GTEST_SKIP() << "built without libwebsockets"
#endif

int connect_to(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

bool send_all(int fd, const std::string& bytes, Host& host)
{
    size_t sent = 0;
    uint32_t until = net_now_ms() + 5000;
    while (sent < bytes.size() && (int32_t)(until - net_now_ms()) > 0) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += (size_t)n;
        else if (n < 0 && errno != EAGAIN)
            return false;
        host.pump(1);
    }
    return sent == bytes.size();
}

// What comes back until the server closes or want bytes came, within ms;
// closed tells which.
std::string read_some(int fd, Host& host, size_t want, int ms, bool* closed = nullptr)
{
    std::string got;
    uint32_t until = net_now_ms() + (uint32_t)ms;
    if (closed)
        *closed = false;
    while (got.size() < want && (int32_t)(until - net_now_ms()) > 0) {
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            got.append(buf, (size_t)n);
            continue;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            if (closed)
                *closed = true;
            break;
        }
        host.pump(1);
    }
    return got;
}

// One request, the whole answer: status and body.
struct Answer {
    int status = 0;
    std::string head, body;
};

Answer get(Host& host, const std::string& target, const std::string& method = "GET")
{
    Answer a;
    int fd = connect_to(host.port);
    if (fd < 0)
        return a;
    send_all(fd, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", host);
    std::string all = read_some(fd, host, (size_t)-1, 3000);
    close(fd);
    size_t end = all.find("\r\n\r\n");
    if (end == std::string::npos)
        return a;
    a.head = all.substr(0, end);
    a.body = all.substr(end + 4);
    sscanf(all.c_str(), "HTTP/1.1 %d", &a.status);
    return a;
}

// --- A WebSocket client of our own, as small as the tests need ---------

std::string frame(const std::string& payload, int opcode = 2, uint64_t announce = (uint64_t)-1)
{
    uint64_t n = announce == (uint64_t)-1 ? payload.size() : announce;
    std::string f;
    f.push_back((char)(0x80 | opcode));
    if (n < 126) {
        f.push_back((char)(0x80 | n));
    } else if (n < 65536) {
        f.push_back((char)(0x80 | 126));
        f.push_back((char)(n >> 8));
        f.push_back((char)n);
    } else {
        f.push_back((char)(0x80 | 127));
        for (int k = 7; k >= 0; k--)
            f.push_back((char)(n >> (8 * k)));
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    f.append((const char*)mask, 4);
    for (size_t k = 0; k < payload.size(); k++)
        f.push_back((char)(payload[k] ^ mask[k % 4]));
    return f;
}

struct Socket {
    int fd = -1;
    int status = 0;  // of the upgrade
    std::string pending;
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
    bool open(Host& host, const std::string& path = "/tumbix")
    {
        fd = connect_to(host.port);
        if (fd < 0)
            return false;
        send_all(fd,
                 "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                 "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n\r\n", host);
        std::string head;
        uint32_t until = net_now_ms() + 3000;
        while (head.find("\r\n\r\n") == std::string::npos && (int32_t)(until - net_now_ms()) > 0) {
            bool closed = false;
            head += read_some(fd, host, 1, 20, &closed);
            if (closed)
                break;
        }
        sscanf(head.c_str(), "HTTP/1.1 %d", &status);
        size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos)
            pending = head.substr(end + 4);
        return status == 101;
    }
    // The next binary message from the host (heartbeats skipped unless
    // wanted), within ms; false when none came.
    bool next(Host& host, std::string* out, int ms, bool heartbeats = false)
    {
        uint32_t until = net_now_ms() + (uint32_t)ms;
        for (;;) {
            if (pending.size() >= 2) {
                size_t n = (unsigned char)pending[1] & 0x7f, at = 2;
                if (n == 126 && pending.size() >= 4) {
                    n = ((unsigned char)pending[2] << 8) | (unsigned char)pending[3];
                    at = 4;
                }
                if (pending.size() >= at + n) {
                    std::string payload = pending.substr(at, n);
                    int opcode = pending[0] & 0x0f;
                    pending.erase(0, at + n);
                    if (opcode == 2 && (heartbeats || n > 0)) {
                        *out = payload;
                        return true;
                    }
                    continue;
                }
            }
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                pending.append(buf, (size_t)n);
                continue;
            }
            if (n == 0 || (int32_t)(until - net_now_ms()) <= 0)
                return false;
            host.pump(1);
        }
    }
    bool closed_by_host(Host& host, int ms)
    {
        uint32_t until = net_now_ms() + (uint32_t)ms;
        while ((int32_t)(until - net_now_ms()) > 0) {
            bool closed = false;
            read_some(fd, host, (size_t)-1, 10, &closed);
            if (closed)
                return true;
        }
        return false;
    }
};

}  // namespace

TEST(WebHost, ServesTheBuildsFilesByNameAndRefusesEveryOtherPath)
{
    NEED_WEBSOCKET();
    WebDir web;
    Host host(web.path());
    ASSERT_GT(host.port, 0);
    EXPECT_EQ(host.port, net_host_port()) << "TCP and UDP on one port number";
    struct Case {
        const char* target;
        int status;
        const char* file;  // its bytes are the body
    };
    const Case cases[] = {
        {"/", 200, "index.html"},
        {"/index.html", 200, "index.html"},
        {"/index.html?join=127.0.0.1:9", 200, "index.html"},
        {"/tumbix.js", 200, "tumbix.js"},
        {"/tumbix.wasm", 200, "tumbix.wasm"},
        {"/tumbix.data", 200, "tumbix.data"},
        {"/sw.js", 200, "sw.js"},
        {"/icons/tumbix-64.png", 200, "icons/tumbix-64.png"},
        {"/icons/tumbix-128.png", 404, nullptr},  // a file of the table the build lacks
        {"/icons/", 404, nullptr},
        {"/icons", 404, nullptr},
        {"/../../etc/passwd", 404, nullptr},
        {"/%2e%2e/%2e%2e/etc/passwd", 404, nullptr},
        {"/..%2f..%2fetc%2fpasswd", 404, nullptr},
        {"/%252e%252e/etc/passwd", 404, nullptr},
        {"//etc/passwd", 404, nullptr},
        {"/etc/passwd", 404, nullptr},
        // lws decodes and tidies a path before we see it: these reach the
        // page, which is still a file of the build.
        {"/./index.html", 200, "index.html"},
        {"/%69ndex.html", 200, "index.html"},
        {"/index.html/", 404, nullptr},
        {"/INDEX.HTML", 404, nullptr},
        {"/tumbix-default.keys", 404, nullptr},
    };
    for (const Case& c : cases) {
        Answer a = get(host, c.target);
        // lws itself may refuse a path it cannot normalise (400, 403):
        // never served is what counts there.
        if (c.status == 404) {
            EXPECT_TRUE(a.status == 404 || a.status == 400 || a.status == 403) << c.target << ": " << a.status;
        } else {
            EXPECT_EQ(a.status, c.status) << c.target;
        }
        if (c.file) {
            std::string want = read_file(web.path() + "/" + c.file);
            EXPECT_EQ(a.body, want) << c.target;
        } else {
            EXPECT_EQ(a.body.find("root:"), std::string::npos) << c.target;
            EXPECT_LT(a.body.size(), 100u) << c.target << ": a plain error, not a page";
        }
    }
    EXPECT_NE(get(host, "/tumbix.wasm").head.find("application/wasm"), std::string::npos);
    EXPECT_EQ(get(host, "/index.html", "POST").status, 405);
    // The socket's path without an upgrade: the mark by which a page
    // knows a host served it.
    Answer mark = get(host, "/tumbix");
    EXPECT_EQ(mark.status, 200);
    EXPECT_EQ(mark.body, "tumbix host\n");
}

TEST(WebHost, ABuildWithAFileMissingALinkOrADirectoryIsNotOfferedAndSaysWhich)
{
    NEED_WEBSOCKET();
    struct Case {
        const char* name;
        const char* how;  // "missing", "link", "dir"
    };
    const Case cases[] = {{"tumbix.wasm", "missing"}, {"tumbix.js", "link"}, {"tumbix.data", "dir"}};
    for (const Case& c : cases) {
        WebDir web;
        std::string path = web.path() + "/" + c.name;
        unlink(path.c_str());
        if (strcmp(c.how, "link") == 0) {
            ASSERT_EQ(symlink("/etc/passwd", path.c_str()), 0);
        }
        if (strcmp(c.how, "dir") == 0) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }
        net_set_web_dir(web.path().c_str());
        char error[128], why[192];
        ASSERT_TRUE(net_open_host(0, error, sizeof error)) << error;
        EXPECT_FALSE(net_web_offered(why, sizeof why)) << c.how;
        EXPECT_NE(strstr(why, c.name), nullptr) << why;
        EXPECT_EQ(net_web_port(), 0);
        net_close(0);
        net_set_web_dir(nullptr);
    }
    // The icons' folder a link out of the build: its files are not served,
    // and the page still is.
    {
        WebDir web;
        TempDir elsewhere(false);
        std::string icons = web.path() + "/icons";
        remove_tree(icons);
        FILE* f = fopen((elsewhere.path() + "/tumbix-64.png").c_str(), "w");
        ASSERT_TRUE(f);
        fputs("secret", f);
        fclose(f);
        ASSERT_EQ(symlink(elsewhere.path().c_str(), icons.c_str()), 0);
        Host host(web.path());
        ASSERT_GT(host.port, 0);
        EXPECT_EQ(get(host, "/icons/tumbix-64.png").status, 404);
        EXPECT_EQ(get(host, "/").status, 200);
    }
    // No directory given at all: the host still hosts, and says so.
    char error[128], why[192];
    ASSERT_TRUE(net_open_host(0, error, sizeof error)) << error;
    EXPECT_FALSE(net_web_offered(why, sizeof why));
    EXPECT_NE(strstr(why, "--web"), nullptr) << why;
    net_close(0);
}

TEST(WebHost, AHugeRequestLineAndHundredsOfIdleConnectionsAreRefusedAndAPageStillLoads)
{
    NEED_WEBSOCKET();
    WebDir web;
    Host host(web.path());
    ASSERT_GT(host.port, 0);
    // A request line of 1 MB: cut off, never answered with a file.
    int fd = connect_to(host.port);
    ASSERT_GE(fd, 0);
    send_all(fd, "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", host);
    bool closed = false;
    std::string answer = read_some(fd, host, (size_t)-1, 3000, &closed);
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.find("200 OK"), std::string::npos);

    // 300 connections that send nothing: most are closed at once, the rest
    // within the idle time, and the host answers a page afterwards.
    std::vector<int> idle;
    for (int k = 0; k < 300; k++) {
        int c = connect_to(host.port);
        if (c >= 0)
            idle.push_back(c);
        host.pump(0);
    }
    uint32_t started = net_now_ms();
    int open_left = (int)idle.size();
    while (open_left > 0 && (int32_t)(net_now_ms() - started) < 9000) {
        host.pump(20);
        open_left = 0;
        for (int c : idle) {
            char b;
            ssize_t n = recv(c, &b, 1, 0);
            if (n < 0 && errno == EAGAIN)
                open_left++;
        }
    }
    for (int c : idle)
        close(c);
    EXPECT_EQ(open_left, 0) << "idle connections still held after 9 s";
    EXPECT_EQ(get(host, "/").status, 200);
}

TEST(WebHost, WebSocketGuestsAreNumberedPeersWithMessagesBothWaysAndTheirDepartures)
{
    NEED_WEBSOCKET();
    WebDir web;
    Host host(web.path());
    ASSERT_GT(host.port, 0);
    Socket other;
    EXPECT_FALSE(other.open(host, "/elsewhere")) << "an upgrade at another path is refused";

    Socket a, b;
    ASSERT_TRUE(a.open(host));
    NetEvent ev;
    ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, 0, 2000));
    ASSERT_TRUE(b.open(host));
    ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, 1, 2000));
    char address[64];
    net_peer_address(1, address, sizeof address);
    EXPECT_EQ(strncmp(address, "127.0.0.1:", 10), 0) << address;

    // Guest to host: the same bytes, from the right peer; in two frames
    // of one message too.
    std::string hello = "\x05hello from b";
    send_all(b.fd, frame(hello), host);
    ASSERT_TRUE(host.wait_for(NET_EVENT_RECEIVED, 1, 2000, &ev));
    EXPECT_EQ(std::string((const char*)ev.data, (size_t)ev.size), hello);
    std::string first = frame("\x06pa", 2);
    first[0] = 0x02;  // not final
    std::string second = frame("rts", 0);
    send_all(a.fd, first + second, host);
    ASSERT_TRUE(host.wait_for(NET_EVENT_RECEIVED, 0, 2000, &ev));
    EXPECT_EQ(std::string((const char*)ev.data, (size_t)ev.size), "\x06parts");

    // Host to guest: in order, and heartbeats between.
    for (int k = 0; k < 50; k++) {
        uint8_t m[3] = {9, (uint8_t)k, 7};
        ASSERT_TRUE(net_send(0, m, 3));
    }
    for (int k = 0; k < 50; k++) {
        std::string got;
        ASSERT_TRUE(a.next(host, &got, 2000)) << k;
        EXPECT_EQ(got, std::string("\x09") + (char)k + "\x07");
    }
    std::string beat;
    ASSERT_TRUE(a.next(host, &beat, 1000, true));
    EXPECT_EQ(beat.size(), 0u) << "the heartbeat is an empty message";
    EXPECT_TRUE(net_send_unreliable(0, "x", 1)) << "over TCP the datagram is one lost";

    // a leaves; a newcomer takes its number, b keeps its own.
    close(a.fd);
    a.fd = -1;
    uint32_t closed_at = net_now_ms();
    ASSERT_TRUE(host.wait_for(NET_EVENT_DISCONNECTED, 0, 2000));
    EXPECT_LT((int)(net_now_ms() - closed_at), 500) << "a closed socket is seen at once, not by its silence";
    Socket c;
    ASSERT_TRUE(c.open(host));
    ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, 0, 2000));
    send_all(c.fd, frame("\x01" "c"), host);
    ASSERT_TRUE(host.wait_for(NET_EVENT_RECEIVED, 0, 2000, &ev));
    EXPECT_EQ(ev.size, 2);

    // The host tells b why and drops it: the reason arrives, then its
    // departure is told and its socket closed.
    ASSERT_TRUE(net_send(1, "\x07refused", 8));
    net_drop(1);
    EXPECT_TRUE(host.wait_for(NET_EVENT_DISCONNECTED, 1, 2000));
    std::string reason;
    EXPECT_TRUE(b.next(host, &reason, 2000));
    EXPECT_EQ(reason, "\x07refused");
    EXPECT_TRUE(b.closed_by_host(host, 2000));
}

TEST(WebHost, AFrameAnnouncingSixtyFourMegabytesEndsItsLinkAtOnceAndTheOthersGoOn)
{
    NEED_WEBSOCKET();
    WebDir web;
    Host host(web.path());
    ASSERT_GT(host.port, 0);
    Socket bad, good;
    ASSERT_TRUE(bad.open(host));
    ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, 0, 2000));
    ASSERT_TRUE(good.open(host));
    ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, 1, 2000));
    // The header of a 64 MB frame and its first bytes only.
    uint32_t sent_at = net_now_ms();
    send_all(bad.fd, frame(std::string(1000, 'x'), 2, 64ull << 20).substr(0, 1014), host);
    EXPECT_TRUE(host.wait_for(NET_EVENT_DISCONNECTED, 0, 2000));
    EXPECT_TRUE(bad.closed_by_host(host, 2000));
    EXPECT_LT((int)(net_now_ms() - sent_at), 1000);
    // A message just over the longest is refused too; the good guest talks on.
    Socket longer;
    ASSERT_TRUE(longer.open(host));
    ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, 0, 2000));
    send_all(longer.fd, frame(std::string(NET_MAX_MESSAGE + 1, 'y')), host);
    EXPECT_TRUE(host.wait_for(NET_EVENT_DISCONNECTED, 0, 2000));
    NetEvent ev;
    send_all(good.fd, frame(std::string(NET_MAX_MESSAGE, 'z')), host);
    ASSERT_TRUE(host.wait_for(NET_EVENT_RECEIVED, 1, 2000, &ev));
    EXPECT_EQ(ev.size, NET_MAX_MESSAGE);
}

TEST(WebHost, AGuestThatStopsAnsweringIsGoneAfterTheTimeoutAndOneTooManyIsTurnedAway)
{
    NEED_WEBSOCKET();
    WebDir web;
    Host host(web.path(), 400);
    ASSERT_GT(host.port, 0);
    Socket s[WS_MAX_LINKS + 1];
    for (int k = 0; k < WS_MAX_LINKS; k++) {
        ASSERT_TRUE(s[k].open(host)) << k;
        ASSERT_TRUE(host.wait_for(NET_EVENT_CONNECTED, k, 2000)) << k;
    }
    // Guests answer every heartbeat, as the page does, while they are
    // meant to live.
    int answering = WS_MAX_LINKS;
    uint32_t last_word[WS_MAX_LINKS] = {};
    auto answer = [&]() {
        std::string beat;
        for (int k = 0; k < answering; k++)
            while (s[k].next(host, &beat, 0, true)) {
                send_all(s[k].fd, frame(""), host);
                last_word[k] = net_now_ms();
            }
        host.pump(10);
    };
    // The WebSocket links are full: one more is refused at its upgrade
    // and never becomes a peer.
    EXPECT_FALSE(s[WS_MAX_LINKS].open(host));
    for (uint32_t t0 = net_now_ms(); (int32_t)(net_now_ms() - t0) < 600;)
        answer();
    for (const NetEvent& e : host.events)
        EXPECT_NE(e.type, NET_EVENT_CONNECTED) << "one too many became peer " << e.peer;
    for (const NetEvent& e : host.events)
        EXPECT_NE(e.type, NET_EVENT_DISCONNECTED) << "peer " << e.peer << " answered and was dropped";
    host.events.clear();
    // The last falls silent: dead once 400 ms pass without a word.
    answering = WS_MAX_LINKS - 1;
    uint32_t started = net_now_ms();
    bool gone = false;
    while (!gone && (int32_t)(net_now_ms() - started) < 3000) {
        answer();
        for (const NetEvent& e : host.events)
            gone |= e.type == NET_EVENT_DISCONNECTED;
    }
    int silent_ms = (int)(net_now_ms() - last_word[WS_MAX_LINKS - 1]);
    ASSERT_TRUE(gone);
    for (const NetEvent& e : host.events) {
        if (e.type == NET_EVENT_DISCONNECTED) {
            EXPECT_EQ(e.peer, WS_MAX_LINKS - 1);
        }
    }
    EXPECT_GE(silent_ms, 400);
    EXPECT_LT(silent_ms, 1500);
}

// --- The lobby's line for browsers -----------------------------------------

namespace {

std::string lobby_rows[2];
int lobby_polls = 0;
int lobby_port = 0;

std::string trimmed(std::string s)
{
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The lobby's second poll comes after its first picture: read the two
// rows under the players, then leave.
void read_lobby_then_leave()
{
    if (++lobby_polls == 2) {
        lobby_rows[0] = trimmed(read_text(screen, 0, 195, 40));
        lobby_rows[1] = trimmed(read_text(screen, 0, 207, 40));
        lobby_port = net_host_port();
        pad_force(BUTTON_BACK, 1);
    }
}

class WebLobbyTest : public RenderTest {};

}  // namespace

TEST_F(WebLobbyTest, TheHostsLobbyShowsWhereBrowsersJoinOrWhyTheyCannot)
{
    NEED_WEBSOCKET();
    WebDir web;
    for (int offered : {1, 0}) {
        net_set_web_dir(offered ? web.path().c_str() : nullptr);
        NetOptions o;
        o.host = 1;
        o.port = 0;
        char error[128];
        ASSERT_TRUE(netplay_open(o, error, sizeof error)) << error;
        lobby_polls = 0;
        pad_set_update_hook(read_lobby_then_leave);
        EXPECT_FALSE(net_lobby_screen());
        pad_set_update_hook(nullptr);
        pad_force(BUTTON_BACK, 0);
        if (offered) {
            EXPECT_EQ(lobby_rows[0], "BROWSERS JOIN AT");
            const std::string tail = ":" + std::to_string(lobby_port) + "/";
            EXPECT_EQ(lobby_rows[1].rfind("http://", 0), 0u) << lobby_rows[1];
            EXPECT_NE(lobby_rows[1].find(tail), std::string::npos) << lobby_rows[1] << " wants " << tail;
        } else {
            EXPECT_EQ(lobby_rows[0], "NO BROWSER LINK:");
            EXPECT_EQ(lobby_rows[1].rfind("no browser build to serve", 0), 0u) << lobby_rows[1];
        }
        netplay_leave();
    }
    net_set_web_dir(nullptr);
}

TEST(WebHost, ABuildWithoutLibwebsocketsHostsAndSaysWhyBrowsersCannotJoin)
{
#ifdef TUMBIX_WEBSOCKET
    GTEST_SKIP() << "this build has the WebSocket side";
#else
    WebDir web;
    net_set_web_dir(web.path().c_str());
    char error[128], why[192];
    ASSERT_TRUE(net_open_host(0, error, sizeof error)) << error;
    EXPECT_FALSE(net_web_offered(why, sizeof why));
    EXPECT_NE(strstr(why, "without libwebsockets"), nullptr) << why;
    net_close(0);
    net_set_web_dir(nullptr);
#endif
}
