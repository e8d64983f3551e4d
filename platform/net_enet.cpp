// net_enet.cpp -- the transport over ENet: channel 0 reliable and ordered,
// channel 1 the heartbeat that tells a live link from a dead one, channel
// 2 messages sent once (unsequenced), and on a guest an optional relay
// that loses, delays and reorders the link's datagrams for tests
// (net_relay.cpp).
//
// A link is dead when nothing at all came over it for the timeout. ENet's
// own timeout is not used for that: it counts from the oldest reliable
// message not yet acknowledged, and its resends back off by doubling, so
// a message lost three times in a row on a lossy, slow link is 2.5 s
// unacknowledged although the peer is there and talking. The heartbeats
// are unsequenced datagrams sent every HEARTBEAT_MS whatever the reliable
// channel is doing, so any silence longer than a few of them means the
// peer is gone; ENet's timeout stays only as a distant backstop.
//
#include "net.h"

// The browser build has no UDP: platform/web/net_web.cpp stands in there.
#ifndef __EMSCRIPTEN__

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "net_relay.h"

namespace {

ENetHost* host = nullptr;
ENetPeer* guest_link = nullptr;  // a guest's peer: its host
int is_host = 0;
int listen_port = 0;  // a host's UDP port, the one it got when asked for 0
int initialised = 0;
int timeout_ms = 2000;
NetTrouble trouble = {};

constexpr int CHANNEL_MESSAGES = 0;
constexpr int CHANNEL_HEARTBEAT = 1;
constexpr int CHANNEL_UNRELIABLE = 2;  // messages sent once, unordered
constexpr int CHANNELS = 3;
constexpr uint32_t HEARTBEAT_MS = 100;
// ENet's resend backoff may not end a link the heartbeats show alive.
constexpr uint32_t ENET_BACKSTOP_MS = 120000;
uint32_t last_heard[NET_MAX_PEERS];  // by peer index: the last datagram's time
uint32_t last_beat = 0;

uint32_t now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)((uint64_t)t.tv_sec * 1000u + (uint64_t)t.tv_nsec / 1000000u);
}

int fail(char* error, int size, const char* what)
{
    if (error && size > 0)
        snprintf(error, (size_t)size, "%s", what);
    return 0;
}

int init()
{
    if (!initialised) {
        if (enet_initialize() != 0)
            return 0;
        initialised = 1;
    }
    return 1;
}

int peer_index(ENetPeer* p)
{
    if (!host || !p)
        return -1;
    if (!is_host)
        return 0;
    long k = p - host->peers;
    return k >= 0 && k < (long)host->peerCount ? (int)k : -1;
}

ENetPeer* peer_at(int k)
{
    if (!host)
        return nullptr;
    if (!is_host)
        return k == 0 ? guest_link : nullptr;
    if (k < 0 || k >= (int)host->peerCount)
        return nullptr;
    return &host->peers[k];
}

void set_timeouts(ENetPeer* p)
{
    // No limit on resends, and a backstop far beyond the heartbeat's
    // timeout (see the top of the file).
    enet_peer_timeout(p, 1u << 16, ENET_BACKSTOP_MS, ENET_BACKSTOP_MS);
    enet_peer_ping_interval(p, 250);
    // Never throttle: the heartbeats are unreliable datagrams, which ENet
    // would otherwise drop on purpose when the round trip wanders.
    enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

void heard(int k)
{
    if (k >= 0 && k < NET_MAX_PEERS)
        last_heard[k] = now_ms();
}

void send_heartbeats()
{
    uint32_t now = now_ms();
    if ((uint32_t)(now - last_beat) < HEARTBEAT_MS)
        return;
    last_beat = now;
    static const uint8_t beat = 0;
    for (size_t k = 0; k < host->peerCount; k++) {
        ENetPeer* p = &host->peers[k];
        if (p->state != ENET_PEER_STATE_CONNECTED)
            continue;
        ENetPacket* packet = enet_packet_create(&beat, 1, ENET_PACKET_FLAG_UNSEQUENCED);
        if (packet && enet_peer_send(p, CHANNEL_HEARTBEAT, packet) != 0)
            enet_packet_destroy(packet);
    }
    enet_host_flush(host);
}

// A connected peer silent for the timeout: dropped, and its index, or -1.
int silent_peer()
{
    uint32_t now = now_ms();
    for (size_t k = 0; k < host->peerCount && k < (size_t)NET_MAX_PEERS; k++) {
        ENetPeer* p = &host->peers[k];
        if (p->state != ENET_PEER_STATE_CONNECTED)
            continue;
        if ((int32_t)(now - last_heard[k]) <= timeout_ms)
            continue;
        enet_peer_reset(p);
        return is_host ? (int)k : 0;
    }
    return -1;
}

}  // namespace

void net_set_trouble(const NetTrouble& t)
{
    trouble = t;
    if (trouble.loss_percent < 0)
        trouble.loss_percent = 0;
    if (trouble.loss_percent > 100)
        trouble.loss_percent = 100;
    if (trouble.delay_min_ms < 0)
        trouble.delay_min_ms = 0;
    if (trouble.delay_max_ms < trouble.delay_min_ms)
        trouble.delay_max_ms = trouble.delay_min_ms;
}

void net_set_timeout_ms(int ms) { timeout_ms = ms < 200 ? 200 : ms; }

int net_open_host(int port, char* error, int size)
{
    if (host)
        return fail(error, size, "the network is already open");
    if (!init())
        return fail(error, size, "cannot start ENet");
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = (enet_uint16)port;
    host = enet_host_create(&address, NET_MAX_PEERS, CHANNELS, 0, 0);
    if (!host) {
        char why[96];
        snprintf(why, sizeof why, "cannot listen on UDP port %d (in use?)", port);
        return fail(error, size, why);
    }
    // Port 0 takes any free one: say which, for the guests to be told.
    ENetAddress bound;
    listen_port = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : port;
    is_host = 1;
    return 1;
}

int net_host_port() { return host && is_host ? listen_port : 0; }

int net_open_guest(const char* name, int port, char* error, int size)
{
    if (host)
        return fail(error, size, "the network is already open");
    if (!init())
        return fail(error, size, "cannot start ENet");
    ENetAddress address;
    if (enet_address_set_host(&address, name) != 0) {
        char why[128];
        snprintf(why, sizeof why, "unknown host %.80s", name);
        return fail(error, size, why);
    }
    address.port = (enet_uint16)port;
    host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!host)
        return fail(error, size, "cannot open a UDP socket");
    is_host = 0;
    ENetAddress target = address;
    if (trouble.loss_percent > 0 || trouble.delay_max_ms > 0) {
        int relay_port = net_relay_start(address.host, address.port, trouble);
        if (!relay_port) {
            net_close(0);
            return fail(error, size, "cannot start the trouble relay");
        }
        enet_address_set_host(&target, "127.0.0.1");
        target.port = (enet_uint16)relay_port;
    }
    guest_link = enet_host_connect(host, &target, CHANNELS, 0);
    if (!guest_link) {
        net_close(0);
        return fail(error, size, "cannot connect");
    }
    // The link's timeouts and throttle are set once it is connected.
    return 1;
}

int net_is_open() { return host != nullptr; }

void net_close(int linger_ms)
{
    if (!host) {
        net_relay_end();
        return;
    }
    int waiting = 0;
    for (size_t k = 0; k < host->peerCount; k++) {
        ENetPeer* p = &host->peers[k];
        if (p->state == ENET_PEER_STATE_CONNECTED) {
            enet_peer_disconnect_later(p, 0);
            waiting++;
        }
    }
    uint32_t until = now_ms() + (uint32_t)(linger_ms > 0 ? linger_ms : 0);
    ENetEvent ev;
    while (waiting > 0 && (int32_t)(until - now_ms()) > 0) {
        int r = enet_host_service(host, &ev, 5);
        if (r < 0)
            break;
        if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(ev.packet);
        if (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT)
            waiting--;
    }
    for (size_t k = 0; k < host->peerCount; k++)
        if (host->peers[k].state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_reset(&host->peers[k]);
    enet_host_destroy(host);
    host = nullptr;
    guest_link = nullptr;
    net_relay_end();
}

int net_send(int peer, const void* data, int size)
{
    ENetPeer* p = peer_at(peer);
    if (!p || p->state != ENET_PEER_STATE_CONNECTED || size <= 0 || size > NET_MAX_MESSAGE)
        return 0;
    ENetPacket* packet = enet_packet_create(data, (size_t)size, ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return 0;
    if (enet_peer_send(p, CHANNEL_MESSAGES, packet) != 0) {
        enet_packet_destroy(packet);
        return 0;
    }
    enet_host_flush(host);
    return 1;
}

void net_keepalive()
{
    if (host)
        send_heartbeats();
}

int net_send_unreliable(int peer, const void* data, int size)
{
    ENetPeer* p = peer_at(peer);
    if (!p || p->state != ENET_PEER_STATE_CONNECTED || size <= 0 || size > NET_MAX_MESSAGE)
        return 0;
    ENetPacket* packet = enet_packet_create(data, (size_t)size, ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet)
        return 0;
    if (enet_peer_send(p, CHANNEL_UNRELIABLE, packet) != 0) {
        enet_packet_destroy(packet);
        return 0;
    }
    enet_host_flush(host);
    return 1;
}

int net_poll(NetEvent* out, int wait_ms)
{
    out->type = NET_EVENT_NONE;
    out->peer = -1;
    out->size = 0;
    if (!host)
        return 0;
    send_heartbeats();
    uint32_t until = now_ms() + (uint32_t)(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        int32_t left = (int32_t)(until - now_ms());
        ENetEvent ev;
        int r = enet_host_service(host, &ev, (enet_uint32)(left > 0 ? left : 0));
        if (r < 0)
            return 0;
        if (r == 0) {
            // Everything that had come is read: only now is a silence real.
            int k = silent_peer();
            if (k < 0)
                return 0;
            out->peer = k;
            out->type = NET_EVENT_DISCONNECTED;
            return 1;
        }
        int k = peer_index(ev.peer);
        out->peer = k;
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            set_timeouts(ev.peer);
            heard(k);
            out->type = NET_EVENT_CONNECTED;
            return 1;
        case ENET_EVENT_TYPE_DISCONNECT:
            out->type = NET_EVENT_DISCONNECTED;
            return 1;
        case ENET_EVENT_TYPE_RECEIVE: {
            heard(k);
            if (ev.channelID == CHANNEL_HEARTBEAT) {
                enet_packet_destroy(ev.packet);
                continue;  // a heartbeat: the link lives, nothing for the game
            }
            size_t n = ev.packet->dataLength;
            size_t kept = n > (size_t)NET_MAX_MESSAGE ? (size_t)NET_MAX_MESSAGE : n;
            memcpy(out->data, ev.packet->data, kept);
            out->size = n > (size_t)NET_MAX_MESSAGE ? NET_MAX_MESSAGE + 1 : (int)n;
            enet_packet_destroy(ev.packet);
            out->type = NET_EVENT_RECEIVED;
            return 1;
        }
        default:
            continue;
        }
    }
}

void net_drop(int peer)
{
    ENetPeer* p = peer_at(peer);
    if (p && p->state != ENET_PEER_STATE_DISCONNECTED)
        enet_peer_disconnect_later(p, 0);
}

void net_peer_address(int peer, char* out, int size)
{
    if (size <= 0)
        return;
    out[0] = '\0';
    ENetPeer* p = peer_at(peer);
    if (!p || p->state == ENET_PEER_STATE_DISCONNECTED)
        return;
    char ip[64];
    if (enet_address_get_host_ip(&p->address, ip, sizeof ip) != 0)
        snprintf(ip, sizeof ip, "?");
    snprintf(out, (size_t)size, "%s:%u", ip, (unsigned)p->address.port);
}

uint32_t net_now_ms() { return now_ms(); }

void net_sleep_ms(int ms)
{
    if (ms > 0)
        usleep((useconds_t)ms * 1000u);
}

#else

int net_host_port() { return 0; }  // net_web.cpp hosts nothing

#endif  // __EMSCRIPTEN__
