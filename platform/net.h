// net.h -- the network transport under network play: one host that up to
// four guests connect to, reliable ordered messages between them, and the
// events of the links.
//
// The game's lockstep knows only this interface; ENet lies under it
// (net_enet.cpp), and another transport (a browser's) can stand in its
// place. Nothing received is trusted here either: a message longer than
// NET_MAX_MESSAGE arrives as NET_MAX_MESSAGE + 1 bytes of which only the
// first NET_MAX_MESSAGE are kept, for the decoder to refuse.
#pragma once

#include <cstdint>

constexpr int NET_MAX_PEERS = 4;        // guests of one host
constexpr int NET_MAX_MESSAGE = 256;    // bytes of one message
constexpr int NET_DEFAULT_PORT = 25725;

enum NetEventType {
    NET_EVENT_NONE = 0,
    NET_EVENT_CONNECTED = 1,     // a guest came in (host), the host answered (guest)
    NET_EVENT_RECEIVED = 2,
    NET_EVENT_DISCONNECTED = 3,  // left, silent for the timeout, or refused
};

struct NetEvent {
    int type;
    int peer;  // the host's guest 0 .. NET_MAX_PEERS - 1; a guest's host is peer 0
    int size;
    uint8_t data[NET_MAX_MESSAGE];
};

// Trouble made on purpose, for tests and the benchmark: every datagram
// of a guest's link, both ways, is lost with loss_percent, else held back
// for a delay drawn from delay_min_ms .. delay_max_ms (which reorders
// them). Set before net_open_guest; all zeros is a clean link.
struct NetTrouble {
    int loss_percent;
    int delay_min_ms;
    int delay_max_ms;
    uint32_t seed;
};
void net_set_trouble(const NetTrouble& trouble);
// How long a silent link lasts before it is taken as dead (2000 ms): the
// transport sends heartbeats ten times a second over every link, so only
// a peer gone (or not polling) falls silent; before opening.
void net_set_timeout_ms(int ms);

// "HOST" or "HOST:PORT" (split at the last colon) into host, of host_size
// bytes; *port is set only when the text names one (1 .. 65535). 0 for a
// port that is not one or an empty host before the colon.
int net_split_address(const char* text, char* host, int host_size, int* port);

// 1 on success; else 0 and the reason in error. Port 0 takes any free
// port, which net_host_port() then tells.
int net_open_host(int port, char* error, int size);
int net_host_port();  // the UDP port a host listens on; 0 when not hosting
// Starts connecting; NET_EVENT_CONNECTED (or DISCONNECTED) follows.
int net_open_guest(const char* host, int port, char* error, int size);
// Disconnects every peer, waits up to linger_ms for them to answer, and
// closes. Safe to call when nothing is open.
void net_close(int linger_ms);
int net_is_open();

// Queues one reliable, ordered message and sends it at once. 0 when the
// peer is not connected or the message is too long.
int net_send(int peer, const void* data, int size);
// Sends the heartbeats that are due, and nothing else: for the waits in
// which the game reads no message (a fade, a screen held a second).
void net_keepalive();
// Sends one message once, without resends or order: it may be lost,
// repeated or overtaken. 0 when it could not go.
int net_send_unreliable(int peer, const void* data, int size);
// Waits up to wait_ms for the next event; 1 and ev filled, or 0. A link
// silent for the timeout comes out as NET_EVENT_DISCONNECTED.
int net_poll(NetEvent* ev, int wait_ms);
void net_drop(int peer);  // disconnects a peer at once, without waiting
// "a.b.c.d:port" of a connected peer, "" for none.
void net_peer_address(int peer, char* out, int size);

// A monotonic clock in milliseconds, the transport's own: it runs in
// real time even when the game's clock is virtual.
uint32_t net_now_ms();
void net_sleep_ms(int ms);
