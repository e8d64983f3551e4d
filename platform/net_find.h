// net_find.h -- finding the games hosted nearby: a guest sends a small
// query datagram, and every host whose lobby is up answers it from its game
// port with its name, its players and that port.
//
// Where the query goes is a setting: the player's game asks the local
// network (its broadcast addresses), while the simulator, the tests and
// the tools keep the default, 127.0.0.1, so nothing they do ever leaves the
// machine. Every datagram sent here, and every link the transport opens,
// is first shown to the send guard (platform_seams.h), which the tests use
// to fail any test about to send anywhere but loopback.
#pragma once

#include <cstdint>

#include "net_local.h"

constexpr int NET_NAME_TEXT = 16;      // a machine's name, with its NUL
constexpr int NET_FIND_VERSION_TEXT = 16;
constexpr int NET_FIND_MAX = 8;        // games listed at once
constexpr int NET_FIND_QUERY_BYTES = 10;
constexpr int NET_FIND_ANSWER_BYTES = 48;
// A game not heard from for this long is taken off the list.
constexpr uint32_t NET_FIND_FORGET_MS = 3500;
extern const char NET_FIND_LAN[];      // "lan": the local network's broadcast

struct NetFindAnswer {
    char name[NET_NAME_TEXT];          // the host machine's name
    char version[NET_FIND_VERSION_TEXT];
    uint16_t port;                     // its game port
    uint8_t players;                   // players in the lobby so far
    uint8_t machines;                  // machines in it, the host's included
    uint8_t open;                      // 1: another machine may join
};

struct NetGameFound {
    char address[NET_IP_TEXT];         // where the answer came from
    NetFindAnswer game;
    uint32_t heard_ms;                 // net_now_ms() of its last answer
};

// The datagrams themselves, apart from the sockets.
int net_find_encode_query(uint8_t* out);  // NET_FIND_QUERY_BYTES
int net_find_is_query(const uint8_t* data, int size);
int net_find_encode_answer(const NetFindAnswer& a, uint8_t* out);  // NET_FIND_ANSWER_BYTES, 0 if out of range
// 1 and a filled when data is one well-formed answer, else 0.
int net_find_decode_answer(const uint8_t* data, int size, NetFindAnswer* a);

// The host: what it answers with (a copy is kept); null: it stays silent,
// as once its game has started.
void net_find_set_answer(const NetFindAnswer* answer);
// For the transport, with a datagram that came to the game port: 1 when
// it was a query to answer, with the answer in out (NET_FIND_ANSWER_BYTES).
int net_find_answer_to(const uint8_t* data, int size, uint8_t* out, int* out_size);

// The guest's search. The destination is NET_FIND_LAN or a numeric IPv4
// address with an optional ":PORT" (the default port otherwise); 0 when
// it is neither, and the setting stays.
int net_find_set_destination(const char* where);
const char* net_find_destination();
int net_find_start(char* error, int size);  // opens the search's socket
// Sends the query to the destination (on the local network to every
// broadcast address of the machine's interfaces, and to itself).
void net_find_ask();
// Reads the answers that came and returns the games heard from within
// NET_FIND_FORGET_MS, in the order first heard, up to max.
int net_find_poll(NetGameFound* games, int max);
void net_find_stop();

// For the transport: 1 when a datagram may go to ip (numeric) and port;
// asks the send guard when one is set.
int net_send_allowed(const char* ip, int port);
