// net_link.h -- the transports under net.h, each numbering its own links:
// ENet's UDP (net_enet.cpp: a host's guests and a guest's host) and, on a
// host, the WebSocket guests of browsers (net_ws.cpp). net.cpp puts them
// behind the one numbering of peers the game sees. Only net.cpp calls
// these.
#pragma once

#include "net.h"

// --- ENet (the same contracts as the net_ functions of net.h) ------------
void udp_set_timeout_ms(int ms);
int udp_open_host(int port, char* error, int size);
int udp_open_guest(const char* host, int port, char* error, int size);
void udp_close(int linger_ms);
int udp_is_open();
int udp_send(int link, const void* data, int size);
void udp_keepalive();
int udp_send_unreliable(int link, const void* data, int size);
int udp_poll(NetEvent* ev, int wait_ms);
void udp_drop(int link);
void udp_peer_address(int link, char* out, int size);
uint32_t udp_bytes_sent();

// --- WebSocket guests of a host ----------------------------------------
// More than a game's guests, so that the lobby can tell one more that the
// game is full; few, as each keeps a queue of messages.
constexpr int WS_MAX_LINKS = 8;
constexpr const char* WS_PATH = "/tumbix";  // where a page opens its socket

// 1 when this build has the WebSocket side at all.
int ws_built();
// Listens on TCP port (on every address), serving the browser build in
// dir over HTTP and taking WebSocket guests at WS_PATH; 1, or 0 and why.
int ws_open(int port, const char* dir, char* why, int size);
// Sends what waits for up to linger_ms, then closes every socket.
void ws_close(int linger_ms);
int ws_is_open();
int ws_port();  // the TCP port listened on, 0 when closed
void ws_set_timeout_ms(int ms);
// Services the sockets without ever waiting; then the next event, 1 and
// ev filled (ev->peer the link 0 .. WS_MAX_LINKS - 1), or 0.
int ws_poll(NetEvent* ev);
int ws_send(int link, const void* data, int size);
void ws_keepalive();
void ws_drop(int link);  // its DISCONNECTED follows
void ws_peer_address(int link, char* out, int size);
uint32_t ws_bytes_sent();  // since ws_open, frame headers included
