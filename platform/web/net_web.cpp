// net_web.cpp -- the network transport of the browser build: a guest's
// link to a desktop host over a WebSocket (emscripten's WebSocket API on
// the browser's own). A tab has no UDP and cannot listen, so it only
// joins; the host serves it on TCP at the port number of its UDP game
// (platform/net_ws.cpp), and the framing is the host's: one binary
// message per message of net.h, an empty one a heartbeat.
//
// The socket's callbacks run from the browser's event loop, also while
// the game sleeps (ASYNCIFY returns to the browser then) and at full rate
// in a hidden tab, whose timers run about once a second. So the liveness
// of the link never waits for the game: every heartbeat of the host is
// answered from the callback at once, and a link silent for the timeout
// is dead.
//
// Trouble made on purpose (net_set_trouble) holds messages back both
// ways for the delay drawn, in order, as a slow TCP path would; a TCP
// path loses nothing, so loss_percent has no part here.
#include "../net.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <cstdio>
#include <cstring>

#include "../../world/random.h"

namespace {

constexpr int EVENT_RING = 512;
constexpr int HELD_RING = 1024;

enum { LINK_CLOSED, LINK_CONNECTING, LINK_OPEN, LINK_ENDED };

EMSCRIPTEN_WEBSOCKET_T sock = 0;
int state = LINK_CLOSED;
int timeout_ms = 2000;
uint32_t last_heard = 0;
uint32_t last_serviced = 0;  // the game's last look at the link
int was_away = 0;
char host_address[300];
NetTrouble trouble = {};
RandomState trouble_random;

NetEvent events[EVENT_RING];
int event_first = 0, event_count = 0;

// A message held back by the trouble, either way.
struct Held {
    uint32_t due;
    int to_host;
    int size;
    uint8_t data[NET_MAX_MESSAGE];
};
Held held[HELD_RING];
int held_first = 0, held_count = 0;
uint32_t last_due[2];
uint32_t bytes_sent = 0;

// A frame's header: 2 bytes up to 125 bytes of payload, 4 up to 65535;
// this side's frames are masked, 4 bytes more.
int frame_head(size_t payload, int masked) { return (payload < 126 ? 2 : 4) + (masked ? 4 : 0); }

uint32_t now_ms() { return (uint32_t)emscripten_get_now(); }

void push_event(int type, const uint8_t* data, int size)
{
    if (event_count == EVENT_RING)
        return;  // the game is not reading: what it misses is lost with the link
    NetEvent& ev = events[(event_first + event_count) % EVENT_RING];
    event_count++;
    ev.type = type;
    ev.peer = 0;
    ev.size = size;
    if (size > 0)
        memcpy(ev.data, data, (size_t)(size > NET_MAX_MESSAGE ? NET_MAX_MESSAGE : size));
}

void end_link()
{
    if (state == LINK_OPEN || state == LINK_CONNECTING) {
        push_event(NET_EVENT_DISCONNECTED, nullptr, 0);
        // The game had not looked for longer than the others wait: it was
        // this tab that fell silent (stopped, frozen), not the host.
        was_away = (int32_t)(now_ms() - last_serviced) > timeout_ms;
    }
    state = LINK_ENDED;
}

int troubled() { return trouble.delay_max_ms > 0; }

void deliver(int to_host, const uint8_t* data, int size)
{
    if (to_host) {
        if (state == LINK_OPEN && emscripten_websocket_send_binary(sock, (void*)data, (uint32_t)size) == 0)
            bytes_sent += (uint32_t)(size + frame_head((size_t)size, 1));
    } else if (size > 0) {
        push_event(NET_EVENT_RECEIVED, data, size);
    }
}

// Through the trouble: held back for its delay, never before an earlier
// message of the same way (a TCP path keeps the order).
void pass(int to_host, const uint8_t* data, int size)
{
    if (!troubled()) {
        deliver(to_host, data, size);
        return;
    }
    if (held_count == HELD_RING)
        return;
    int span = trouble.delay_max_ms - trouble.delay_min_ms;
    uint32_t delay = (uint32_t)(trouble.delay_min_ms + (span > 0 ? random_next(&trouble_random) % (span + 1) : 0));
    uint32_t due = now_ms() + delay;
    if ((int32_t)(last_due[to_host] - due) > 0)
        due = last_due[to_host];
    last_due[to_host] = due;
    Held& h = held[(held_first + held_count) % HELD_RING];
    held_count++;
    h.due = due;
    h.to_host = to_host;
    h.size = size;
    if (size > 0)
        memcpy(h.data, data, (size_t)size);
}

void release_held()
{
    // Both ways share one ring; a message not yet due holds back the rest
    // of the ring, which their own order allows (a delay of its way later
    // than the other's costs at most the difference).
    uint32_t now = now_ms();
    while (held_count > 0) {
        Held& h = held[held_first];
        if ((int32_t)(now - h.due) < 0)
            break;
        held_first = (held_first + 1) % HELD_RING;
        held_count--;
        deliver(h.to_host, h.data, h.size);
    }
}

EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void*)
{
    if (state != LINK_CONNECTING)
        return EM_TRUE;
    state = LINK_OPEN;
    last_heard = now_ms();
    was_away = 0;
    push_event(NET_EVENT_CONNECTED, nullptr, 0);
    return EM_TRUE;
}

EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void*)
{
    if (state != LINK_OPEN)
        return EM_TRUE;
    last_heard = now_ms();
    if (e->isText)
        return EM_TRUE;  // not ours
    int size = (int)e->numBytes;
    if (size == 0) {
        // The host's heartbeat: answered now, whatever the game is doing.
        static const uint8_t none = 0;
        pass(1, &none, 0);
        return EM_TRUE;
    }
    // Longer than any message: not the game's host, and dropped as such.
    if (size > NET_MAX_MESSAGE) {
        end_link();
        emscripten_websocket_close(sock, 1009, "too long");
        return EM_TRUE;
    }
    pass(0, e->data, size);
    return EM_TRUE;
}

EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent*, void*)
{
    end_link();
    return EM_TRUE;
}

EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void*)
{
    end_link();
    return EM_TRUE;
}

int fail(char* error, int size, const char* what)
{
    if (error && size > 0)
        snprintf(error, (size_t)size, "%s", what);
    return 0;
}

void check_silence()
{
    if (state == LINK_OPEN && (int32_t)(now_ms() - last_heard) > timeout_ms) {
        end_link();
        emscripten_websocket_close(sock, 1000, "silent");
    }
}

}  // namespace

void net_set_trouble(const NetTrouble& t)
{
    trouble = t;
    if (trouble.delay_min_ms < 0)
        trouble.delay_min_ms = 0;
    if (trouble.delay_max_ms < trouble.delay_min_ms)
        trouble.delay_max_ms = trouble.delay_min_ms;
}

void net_set_timeout_ms(int ms) { timeout_ms = ms < 200 ? 200 : ms; }

int net_open_host(int, char* error, int size)
{
    return fail(error, size, "a browser cannot host: host on a desktop and join it from here");
}

int net_open_guest(const char* host, int port, char* error, int size)
{
    if (sock)
        return fail(error, size, "the network is already open");
    if (!emscripten_websocket_is_supported())
        return fail(error, size, "this browser has no WebSocket");
    // A name or an address, nothing that could change what the URL says.
    for (const char* c = host; *c; c++)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
              *c == '.' || *c == '-' || *c == ':' || *c == '[' || *c == ']'))
            return fail(error, size, "not a host name or address");
    if (!host[0] || strlen(host) > 253)
        return fail(error, size, "not a host name or address");
    int v6 = strchr(host, ':') != nullptr && host[0] != '[';
    char url[320];
    snprintf(url, sizeof url, "ws://%s%s%s:%d/tumbix", v6 ? "[" : "", host, v6 ? "]" : "", port);
    snprintf(host_address, sizeof host_address, "%s:%d", host, port);
    EmscriptenWebSocketCreateAttributes attr;
    emscripten_websocket_init_create_attributes(&attr);
    attr.url = url;
    attr.protocols = nullptr;
    attr.createOnMainThread = EM_TRUE;
    event_first = event_count = 0;
    held_first = held_count = 0;
    bytes_sent = 0;
    last_due[0] = last_due[1] = now_ms();
    random_seed(&trouble_random, trouble.seed ? trouble.seed : 1);
    EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attr);
    if (s <= 0)
        return fail(error, size, "cannot open a WebSocket");
    sock = s;
    state = LINK_CONNECTING;
    last_serviced = now_ms();
    // While a network game is open the page keeps the game's sleeps at
    // full rate in a hidden tab (pre.js).
    EM_ASM({ Module.tumbixNetOpen = 1; });
    emscripten_websocket_set_onopen_callback(sock, nullptr, on_open);
    emscripten_websocket_set_onmessage_callback(sock, nullptr, on_message);
    emscripten_websocket_set_onclose_callback(sock, nullptr, on_close);
    emscripten_websocket_set_onerror_callback(sock, nullptr, on_error);
    return 1;
}

void net_close(int linger_ms)
{
    if (!sock)
        return;
    // What waits behind the trouble (a goodbye) goes first.
    uint32_t until = now_ms() + (uint32_t)(linger_ms > 0 ? linger_ms : 0);
    while (held_count > 0 && state == LINK_OPEN && (int32_t)(until - now_ms()) > 0) {
        release_held();
        emscripten_sleep(5);
    }
    // The browser sends what was given to the socket before it closes.
    emscripten_websocket_close(sock, 1000, "bye");
    emscripten_websocket_delete(sock);
    EM_ASM({ Module.tumbixNetOpen = 0; });
    sock = 0;
    state = LINK_CLOSED;
    event_first = event_count = 0;
    held_first = held_count = 0;
}

int net_is_open() { return sock != 0; }

int net_send(int peer, const void* data, int size)
{
    if (peer != 0 || state != LINK_OPEN || size <= 0 || size > NET_MAX_MESSAGE)
        return 0;
    pass(1, (const uint8_t*)data, size);
    return 1;
}

void net_keepalive()
{
    last_serviced = now_ms();
    release_held();
    check_silence();
}

// A WebSocket is TCP: the reliable copy of everything arrives, so the
// datagram standing in for a lost one is a datagram lost.
int net_send_unreliable(int peer, const void*, int size)
{
    return peer == 0 && state == LINK_OPEN && size > 0 && size <= NET_MAX_MESSAGE;
}

int net_poll(NetEvent* ev, int wait_ms)
{
    ev->type = NET_EVENT_NONE;
    ev->peer = -1;
    ev->size = 0;
    if (!sock)
        return 0;
    uint32_t until = now_ms() + (uint32_t)(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        last_serviced = now_ms();
        release_held();
        if (event_count == 0)
            check_silence();
        if (event_count > 0) {
            *ev = events[event_first];
            event_first = (event_first + 1) % EVENT_RING;
            event_count--;
            return 1;
        }
        if ((int32_t)(until - now_ms()) <= 0)
            return 0;
        emscripten_sleep(1);
    }
}

void net_drop(int peer)
{
    if (peer != 0 || !sock || state != LINK_OPEN)
        return;
    end_link();
    emscripten_websocket_close(sock, 1000, "dropped");
}

int net_was_away() { return was_away; }

void net_peer_address(int peer, char* out, int size)
{
    if (size <= 0)
        return;
    out[0] = '\0';
    if (peer == 0 && state == LINK_OPEN)
        snprintf(out, (size_t)size, "%s", host_address);
}

uint32_t net_now_ms() { return now_ms(); }

void net_sleep_ms(int ms)
{
    if (ms > 0)
        emscripten_sleep((unsigned)ms);
}

void net_set_web_dir(const char*) {}

int net_web_offered(char* why, int size)
{
    return fail(why, size, "a browser cannot host");
}

int net_web_port() { return 0; }

int net_web_link(char* out, int size)
{
    if (size > 0)
        out[0] = '\0';
    return 0;
}

uint32_t net_bytes_sent() { return sock ? bytes_sent : 0; }
