// net.cpp -- the transport the game sees (net.h): ENet's links and, on a
// host, the WebSocket guests of browsers, under one numbering of peers.
// A guest's peer takes the lowest number free when it comes in, whichever
// transport brought it, and keeps it until its departure has been told;
// so the lobby, the lockstep and its relay between guests know nothing of
// transports (the lobby tells a sixth machine the game is full, as ever).
// A link that finds every one of the NET_MAX_LINKS numbers taken is
// turned away by the transport that brought it.
#include "net.h"

#ifndef __EMSCRIPTEN__

#include <cstdio>
#include <cstring>

#include "net_link.h"
#include "net_local.h"

namespace {

enum { VIA_NONE = 0, VIA_UDP, VIA_WS };

struct Peer {
    int via;
    int link;  // the transport's own number
};

Peer peers[NET_MAX_LINKS];
int hosting = 0;
char web_dir[4096];
char web_why[192] = "no network game is hosted";

int find(int via, int link)
{
    for (int k = 0; k < NET_MAX_LINKS; k++)
        if (peers[k].via == via && peers[k].link == link)
            return k;
    return -1;
}

const Peer* at(int peer) { return peer >= 0 && peer < NET_MAX_LINKS && peers[peer].via ? &peers[peer] : nullptr; }

void drop_link(int via, int link)
{
    if (via == VIA_UDP)
        udp_drop(link);
    else
        ws_drop(link);
}

// One transport's event in the game's numbering: 1 and ev rewritten, or
// 0 when it is none of the game's business (a guest turned away, or the
// end of one that never had a number).
int renumber(int via, NetEvent* ev)
{
    int k = find(via, ev->peer);
    switch (ev->type) {
    case NET_EVENT_CONNECTED:
        if (k < 0)
            k = find(VIA_NONE, 0);
        if (k < 0) {
            drop_link(via, ev->peer);
            return 0;
        }
        peers[k].via = via;
        peers[k].link = ev->peer;
        ev->peer = k;
        return 1;
    case NET_EVENT_DISCONNECTED:
        if (k < 0)
            return 0;
        peers[k].via = VIA_NONE;
        peers[k].link = 0;
        ev->peer = k;
        return 1;
    case NET_EVENT_RECEIVED:
        if (k < 0)
            return 0;
        ev->peer = k;
        return 1;
    default:
        return 0;
    }
}

}  // namespace

void net_set_web_dir(const char* dir)
{
    snprintf(web_dir, sizeof web_dir, "%s", dir && strlen(dir) < sizeof web_dir ? dir : "");
}

int net_web_offered(char* why, int size)
{
    if (ws_is_open())
        return 1;
    if (why && size > 0)
        snprintf(why, (size_t)size, "%s", web_why);
    return 0;
}

int net_web_port() { return ws_port(); }

int net_web_link(char* out, int size)
{
    if (size > 0)
        out[0] = '\0';
    if (!ws_is_open() || size <= 0)
        return 0;
    // The machine's first address, IPv4 before IPv6, as the lobby lists them.
    char own[1][NET_IP_TEXT];
    const char* address = net_own_addresses(own, 1) ? own[0] : "127.0.0.1";
    int v6 = strchr(address, ':') != nullptr;
    snprintf(out, (size_t)size, v6 ? "http://[%s]:%d/" : "http://%s:%d/", address, ws_port());
    return 1;
}

uint32_t net_bytes_sent() { return udp_bytes_sent() + ws_bytes_sent(); }

void net_set_timeout_ms(int ms)
{
    udp_set_timeout_ms(ms);
    ws_set_timeout_ms(ms);
}

int net_open_host(int port, char* error, int size)
{
    if (!udp_open_host(port, error, size))
        return 0;
    hosting = 1;
    for (Peer& p : peers)
        p = {};
    if (!web_dir[0])
        snprintf(web_why, sizeof web_why, "%s",
                 ws_built() ? "no browser build to serve (none installed, no --web DIR)"
                            : "this build has no WebSocket server (built without libwebsockets)");
    else
        ws_open(net_host_port(), web_dir, web_why, sizeof web_why);  // the number ENet got
    return 1;
}

int net_open_guest(const char* host, int port, char* error, int size)
{
    hosting = 0;
    return udp_open_guest(host, port, error, size);
}

void net_close(int linger_ms)
{
    ws_close(linger_ms);
    udp_close(linger_ms);
    for (Peer& p : peers)
        p = {};
    hosting = 0;
    snprintf(web_why, sizeof web_why, "no network game is hosted");
}

int net_is_open() { return udp_is_open(); }

int net_send(int peer, const void* data, int size)
{
    if (!hosting)
        return udp_send(peer, data, size);
    const Peer* p = at(peer);
    if (!p)
        return 0;
    return p->via == VIA_UDP ? udp_send(p->link, data, size) : ws_send(p->link, data, size);
}

void net_keepalive()
{
    udp_keepalive();
    ws_keepalive();
}

int net_send_unreliable(int peer, const void* data, int size)
{
    if (!hosting)
        return udp_send_unreliable(peer, data, size);
    const Peer* p = at(peer);
    if (!p)
        return 0;
    // A WebSocket is TCP: the reliable copy of everything arrives, so the
    // datagram that would stand in for a lost one is a datagram lost.
    return p->via == VIA_UDP ? udp_send_unreliable(p->link, data, size) : size > 0 && size <= NET_MAX_MESSAGE;
}

int net_poll(NetEvent* ev, int wait_ms)
{
    if (!hosting)
        return udp_poll(ev, wait_ms);
    uint32_t until = net_now_ms() + (uint32_t)(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        while (ws_is_open() && ws_poll(ev))
            if (renumber(VIA_WS, ev))
                return 1;
        int32_t left = (int32_t)(until - net_now_ms());
        // With browsers to serve, ENet waits in short slices between them.
        int slice = left < 0 ? 0 : ws_is_open() && left > 2 ? 2 : (int)left;
        while (udp_poll(ev, slice)) {
            if (renumber(VIA_UDP, ev))
                return 1;
            slice = 0;
        }
        if (left <= 0) {
            ev->type = NET_EVENT_NONE;
            ev->peer = -1;
            ev->size = 0;
            return 0;
        }
    }
}

void net_drop(int peer)
{
    if (!hosting) {
        udp_drop(peer);
        return;
    }
    if (const Peer* p = at(peer))
        drop_link(p->via, p->link);
}

void net_peer_address(int peer, char* out, int size)
{
    if (!hosting) {
        udp_peer_address(peer, out, size);
        return;
    }
    if (size > 0)
        out[0] = '\0';
    const Peer* p = at(peer);
    if (p && p->via == VIA_UDP)
        udp_peer_address(p->link, out, size);
    else if (p)
        ws_peer_address(p->link, out, size);
}

#endif  // __EMSCRIPTEN__
