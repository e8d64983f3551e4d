// net_web.cpp -- the network transport of the browser build: none yet. A
// tab has no UDP, so ENet cannot come here; a WebSocket or WebRTC
// transport can take this file's place behind the same interface. Until
// then every attempt to host or join says so, and nothing else changes.
#include "../net.h"

#include <cstdio>
#include <ctime>

namespace {

int fail(char* error, int size)
{
    if (error && size > 0)
        snprintf(error, (size_t)size, "network play is not available in the browser");
    return 0;
}

}  // namespace

void net_set_trouble(const NetTrouble&) {}
void net_set_timeout_ms(int) {}
int net_open_host(int, char* error, int size) { return fail(error, size); }
int net_open_guest(const char*, int, char* error, int size) { return fail(error, size); }
void net_close(int) {}
int net_is_open() { return 0; }
int net_send(int, const void*, int) { return 0; }
void net_keepalive() {}
int net_send_unreliable(int, const void*, int) { return 0; }
int net_poll(NetEvent* ev, int)
{
    ev->type = NET_EVENT_NONE;
    ev->peer = -1;
    ev->size = 0;
    return 0;
}
void net_drop(int) {}
int net_was_away() { return 0; }
void net_peer_address(int, char* out, int size)
{
    if (size > 0)
        out[0] = '\0';
}
uint32_t net_now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)((uint64_t)t.tv_sec * 1000u + (uint64_t)t.tv_nsec / 1000000u);
}
void net_sleep_ms(int) {}
