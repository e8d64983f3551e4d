// net.h -- the network transport under network play: one host that up to
// four guests connect to, reliable ordered messages between them, and the
// events of the links.
//
// The game's lockstep knows only this interface; ENet lies under it
// (net_enet.cpp), and another transport (a browser's) can stand in its
// place. Nothing received is trusted here either: a peer that sends a
// message longer than NET_MAX_MESSAGE is dropped (NET_EVENT_DISCONNECTED).
#pragma once

#include <cstdint>

constexpr int NET_MAX_PEERS = 4;        // guests of one host
// Links a host keeps at once, beyond its guests: a stranger connecting
// (or pretending to) takes one for a second or two, so that the guests
// still find a free one, and a sixth machine can still be told the game
// is full. Peer numbers run 0 .. NET_MAX_LINKS - 1.
constexpr int NET_MAX_LINKS = 32;
// Bytes of one message. The transport takes none longer: a peer that
// sends one (or announces one in fragments) is dropped at once, before
// anything is kept for it.
constexpr int NET_MAX_MESSAGE = 256;
constexpr int NET_DEFAULT_PORT = 25725;

enum NetEventType {
    NET_EVENT_NONE = 0,
    NET_EVENT_CONNECTED = 1,     // a guest came in (host), the host answered (guest)
    NET_EVENT_RECEIVED = 2,
    NET_EVENT_DISCONNECTED = 3,  // left, silent for the timeout, or refused
};

struct NetEvent {
    int type;
    int peer;  // the host's link 0 .. NET_MAX_LINKS - 1; a guest's host is peer 0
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
// silent for the timeout comes out as NET_EVENT_DISCONNECTED. A host
// ends by itself, untold, a stranger's link that is not through ENet's
// handshake within a second of silence.
int net_poll(NetEvent* ev, int wait_ms);
// Disconnects a peer: what was sent to it goes first, but its link ends
// within a second however it answers (NET_EVENT_DISCONNECTED then).
void net_drop(int peer);
// 1 when the links last ended because this machine itself fell silent
// for the timeout (stopped, frozen, not polling): the others have given
// it up, and the fault is here. Cleared when a link opens.
int net_was_away();
// "a.b.c.d:port" of a connected peer, "" for none.
void net_peer_address(int peer, char* out, int size);

// A monotonic clock in milliseconds, the transport's own: it runs in
// real time even when the game's clock is virtual.
uint32_t net_now_ms();
// Bytes this machine has sent since the network opened, the transport's
// own headers, resends and heartbeats included; 0 when closed.
uint32_t net_bytes_sent();
void net_sleep_ms(int ms);
