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
// Strangers cost the host little: a host keeps NET_MAX_LINKS slots, many
// more than its guests; a slot still in ENet's handshake and silent for
// HANDSHAKE_MS is freed untold (a forged CONNECT holds one a second), a
// dropped peer's ends DROP_MS later whether it answers or not, and no
// message over NET_MAX_MESSAGE is taken in, whole or in fragments: its
// sender is dropped before ENet keeps a byte of it. The lobby above gives
// a peer that is let in a few seconds to say who it is.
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

#include "net_find.h"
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
// A link not through ENet's handshake and silent this long is a stranger
// (or a forged CONNECT) and its slot is freed: an honest guest answers
// within a round trip and then sends heartbeats, which keep it.
constexpr uint32_t HANDSHAKE_MS = 1000;
// A link dropped on purpose (a refusal) ends this long after, answered or not.
constexpr uint32_t DROP_MS = 1000;
// What one peer may have waiting in ENet for the game to read.
constexpr size_t WAITING_BYTES = 256 * NET_MAX_MESSAGE;

// By peer index, every slot's bookkeeping; reset whole when a link opens.
struct Slot {
    int taken;            // not DISCONNECTED when last looked at
    int told;             // NET_EVENT_CONNECTED given for it
    int oversize;         // it sent a message longer than the protocol's
    uint32_t last_heard;  // the last datagram (or, before the handshake, any sign)
    uint32_t seen_bytes;  // ENet's count of its datagrams, to see it talk before the handshake
    uint32_t drop_at;     // net_drop's deadline, 0 for none
};
Slot slots[NET_MAX_LINKS];
uint32_t last_beat = 0;
int away = 0;         // this machine fell silent for the timeout
int was_away = 0;     // ... and its links ended for it (net_was_away)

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
    if (k >= 0 && k < NET_MAX_LINKS)
        slots[k].last_heard = now_ms();
}

void send_heartbeats()
{
    uint32_t now = now_ms();
    if ((uint32_t)(now - last_beat) < HEARTBEAT_MS)
        return;
    // Silent longer than the timeout (stopped, or not polling): every
    // peer has given this machine up by now, whatever it still hears.
    if (last_beat != 0 && (int32_t)(now - last_beat) > timeout_ms)
        away = 1;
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

// A query from a guest looking for games, which a host answers from its
// game port: 1 when the datagram was one (it goes no further).
int answer_search(ENetHost* h)
{
    uint8_t out[NET_FIND_ANSWER_BYTES];
    int n = 0;
    if (!net_find_answer_to(h->receivedData, (int)h->receivedDataLength, out, &n))
        return 0;
    char ip[64];
    if (enet_address_get_host_ip(&h->receivedAddress, ip, sizeof ip) == 0 &&
        net_send_allowed(ip, h->receivedAddress.port)) {
        ENetBuffer b = {out, (size_t)n};
        enet_socket_send(h->socket, &h->receivedAddress, &b, 1);
    }
    return 1;
}

// Every datagram before ENet reads it: a search for games is answered;
// one that carries (or announces in fragments) a message longer than the
// protocol's is thrown away whole, before ENet keeps anything for it, and
// its sender is marked for dropping.
int ENET_CALLBACK screen_datagram(ENetHost* h, ENetEvent*)
{
    if (is_host && answer_search(h))
        return 1;
    const enet_uint8* d = h->receivedData;
    size_t n = h->receivedDataLength;
    if (n < 2)
        return 0;
    enet_uint16 id = (enet_uint16)(d[0] << 8 | d[1]);
    if (id & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return 0;  // nothing here decompresses: ENet throws it away itself
    size_t at = (id & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= n) {
        size_t size = enet_protocol_command_size(d[at]);
        if (size == 0 || at + size > n)
            break;
        const ENetProtocol* c = reinterpret_cast<const ENetProtocol*>(d + at);
        size_t data = 0, total = 0;
        switch (d[at] & ENET_PROTOCOL_COMMAND_MASK) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            data = total = ENET_NET_TO_HOST_16(c->sendReliable.dataLength);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            data = total = ENET_NET_TO_HOST_16(c->sendUnreliable.dataLength);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            data = total = ENET_NET_TO_HOST_16(c->sendUnsequenced.dataLength);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            data = ENET_NET_TO_HOST_16(c->sendFragment.dataLength);
            total = ENET_NET_TO_HOST_32(c->sendFragment.totalLength);
            break;
        default:
            break;
        }
        if (total > (size_t)NET_MAX_MESSAGE) {
            for (size_t k = 0; k < h->peerCount && k < (size_t)NET_MAX_LINKS; k++) {
                const ENetPeer& p = h->peers[k];
                if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == h->receivedAddress.host &&
                    p.address.port == h->receivedAddress.port)
                    slots[is_host ? k : 0].oversize = 1;
            }
            return 1;
        }
        at += size + data;
    }
    return 0;
}

int same_address_elsewhere(int k)
{
    const ENetAddress& a = host->peers[k].address;
    for (size_t j = 0; j < host->peerCount; j++) {
        const ENetPeer& q = host->peers[j];
        if ((int)j != k && q.state != ENET_PEER_STATE_DISCONNECTED && q.address.host == a.host &&
            q.address.port == a.port)
            return 1;
    }
    return 0;
}

// Gives up slot k: ENet forgets it at once. The game is told when it knew it.
int end_slot(int k, NetEvent* out)
{
    ENetPeer* p = is_host ? &host->peers[k] : guest_link;
    int told = slots[k].told;
    // A peer let in hears that it is let go; a stranger gets no answer.
    if (p && told)
        enet_peer_disconnect_now(p, 0);
    else if (p)
        enet_peer_reset(p);
    slots[k] = {};
    if (!told)
        return 0;
    out->peer = k;
    out->type = NET_EVENT_DISCONNECTED;
    return 1;
}

// The links to end now, looked at once everything that had come is read:
// this machine away, a peer silent for the timeout, one that sent too
// much, one dropped whose time is up, a stranger stuck in the handshake.
// 1 and out filled when the game must hear of one.
int reap(NetEvent* out)
{
    uint32_t now = now_ms();
    size_t count = is_host ? host->peerCount : 1;
    for (size_t k = 0; k < count && k < (size_t)NET_MAX_LINKS; k++) {
        ENetPeer* p = is_host ? &host->peers[k] : guest_link;
        Slot& s = slots[k];
        if (!p || p->state == ENET_PEER_STATE_DISCONNECTED) {
            s = {};
            continue;
        }
        if (!s.taken) {
            s.taken = 1;
            s.last_heard = now;
            s.seen_bytes = p->incomingDataTotal;
            // One address, one slot: more CONNECTs from one socket take no more.
            if (is_host && p->state != ENET_PEER_STATE_CONNECTED && same_address_elsewhere((int)k)) {
                end_slot((int)k, out);
                continue;
            }
        }
        if (away && s.told) {
            was_away = 1;
            return end_slot((int)k, out) || reap(out);
        }
        if (s.oversize || (s.drop_at && (int32_t)(now - s.drop_at) >= 0))
            return end_slot((int)k, out) || reap(out);
        if (p->state == ENET_PEER_STATE_CONNECTED || p->state == ENET_PEER_STATE_DISCONNECT_LATER) {
            if (s.told && (int32_t)(now - s.last_heard) > timeout_ms)
                return end_slot((int)k, out) || reap(out);
            continue;
        }
        if (!s.told && is_host) {
            // Before the handshake ends, any datagram on the slot is a sign of life.
            if (p->incomingDataTotal != s.seen_bytes) {
                s.seen_bytes = p->incomingDataTotal;
                s.last_heard = now;
            } else if ((uint32_t)(now - s.last_heard) > HANDSHAKE_MS) {
                end_slot((int)k, out);
            }
        }
    }
    away = 0;
    return 0;
}

void limit(ENetHost* h)
{
    h->maximumPacketSize = NET_MAX_MESSAGE;
    h->maximumWaitingData = WAITING_BYTES;
    h->intercept = screen_datagram;
}

void reset_slots()
{
    for (Slot& s : slots)
        s = {};
    last_beat = 0;
    away = 0;
    was_away = 0;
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
    host = enet_host_create(&address, NET_MAX_LINKS, CHANNELS, 0, 0);
    if (!host) {
        char why[96];
        snprintf(why, sizeof why, "cannot listen on UDP port %d (in use?)", port);
        return fail(error, size, why);
    }
    limit(host);
    reset_slots();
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
    char ip[64];
    if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0 || !net_send_allowed(ip, port))
        return fail(error, size, "that address is not allowed here");
    host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!host)
        return fail(error, size, "cannot open a UDP socket");
    limit(host);
    reset_slots();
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
    // A host gone answers no search.
    net_find_set_answer(nullptr);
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
        if (r == 0)
            // Everything that had come is read: only now is a silence real.
            return reap(out);
        int k = peer_index(ev.peer);
        out->peer = k;
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            set_timeouts(ev.peer);
            heard(k);
            slots[k].taken = 1;
            slots[k].told = 1;
            out->type = NET_EVENT_CONNECTED;
            return 1;
        case ENET_EVENT_TYPE_DISCONNECT: {
            int told = k >= 0 && slots[k].told;
            // Let go while this machine was away: the fault is here.
            if (told && away)
                was_away = 1;
            if (k >= 0)
                slots[k] = {};
            if (!told)
                continue;  // a stranger ENet had not yet let in
            out->type = NET_EVENT_DISCONNECTED;
            return 1;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            heard(k);
            size_t n = ev.packet->dataLength;
            if (ev.channelID == CHANNEL_HEARTBEAT || n > (size_t)NET_MAX_MESSAGE || k < 0 || !slots[k].told) {
                // A heartbeat: the link lives, nothing for the game. (A
                // message too long never gets past screen_datagram.)
                enet_packet_destroy(ev.packet);
                continue;
            }
            memcpy(out->data, ev.packet->data, n);
            out->size = (int)n;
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
    if (!p || p->state == ENET_PEER_STATE_DISCONNECTED)
        return;
    enet_peer_disconnect_later(p, 0);
    // A peer that never answers is given up all the same.
    Slot& s = slots[is_host ? peer : 0];
    if (!s.drop_at)
        s.drop_at = (now_ms() + DROP_MS) | 1u;
}

int net_was_away() { return was_away; }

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

uint32_t net_bytes_sent() { return host ? host->totalSentData : 0; }

void net_sleep_ms(int ms)
{
    if (ms > 0)
        usleep((useconds_t)ms * 1000u);
}

#else

int net_host_port() { return 0; }  // net_web.cpp hosts nothing
uint32_t net_bytes_sent() { return 0; }

#endif  // __EMSCRIPTEN__
