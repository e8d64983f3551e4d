// net_relay.cpp -- trouble made on purpose under the ENet transport: a
// relay that loses, delays and reorders a guest's datagrams both ways
// (the kernel's netem is not to be had in a test).
//
// The relay runs on a thread of its own, so datagrams keep their delays
// while the game sleeps between ticks: it listens on 127.0.0.1 for the
// guest's ENet socket and forwards to the real host from a second socket,
// and back again.
#include "net_relay.h"

// The browser build has no UDP: nothing to relay there.
#ifndef __EMSCRIPTEN__

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "../world/random.h"

namespace {

constexpr int RELAY_SLOTS = 2048;
constexpr int RELAY_DATAGRAM = 1500;

struct Held {
    uint32_t due;
    int to_host;  // 1: guest to host, 0: back to the guest
    int size;
    uint8_t data[RELAY_DATAGRAM];
};

// Taken when the relay starts (only a test's guest has one), given back
// when it ends: a game without trouble holds none of its 3 MiB.
Held* held = nullptr;
int* held_used = nullptr;
int relay_near = -1;  // faces the guest's ENet socket
int relay_far = -1;   // faces the host
sockaddr_in relay_guest = {};
int relay_guest_known = 0;
sockaddr_in relay_host = {};
std::atomic<int> relay_stop{0};
std::thread relay_thread;
RandomState relay_random;
NetTrouble trouble = {};

void relay_hold(int to_host, const uint8_t* data, int size)
{
    if (size <= 0 || size > RELAY_DATAGRAM)
        return;
    if (random_next(&relay_random) % 100 < trouble.loss_percent)
        return;
    int span = trouble.delay_max_ms - trouble.delay_min_ms;
    int delay = trouble.delay_min_ms + (span > 0 ? random_next(&relay_random) % (span + 1) : 0);
    for (int k = 0; k < RELAY_SLOTS; k++) {
        if (held_used[k])
            continue;
        held[k].due = net_now_ms() + (uint32_t)delay;
        held[k].to_host = to_host;
        held[k].size = size;
        memcpy(held[k].data, data, (size_t)size);
        held_used[k] = 1;
        return;
    }
    // Full: the datagram is lost, as on a congested link.
}

void relay_send_due()
{
    uint32_t now = net_now_ms();
    for (int k = 0; k < RELAY_SLOTS; k++) {
        if (!held_used[k] || (int32_t)(now - held[k].due) < 0)
            continue;
        held_used[k] = 0;
        if (held[k].to_host)
            sendto(relay_far, held[k].data, (size_t)held[k].size, 0, (const sockaddr*)&relay_host,
                   sizeof relay_host);
        else if (relay_guest_known)
            sendto(relay_near, held[k].data, (size_t)held[k].size, 0, (const sockaddr*)&relay_guest,
                   sizeof relay_guest);
    }
}

void relay_run()
{
    static uint8_t buffer[RELAY_DATAGRAM];
    while (!relay_stop.load()) {
        pollfd fds[2] = {{relay_near, POLLIN, 0}, {relay_far, POLLIN, 0}};
        poll(fds, 2, 1);
        if (fds[0].revents & POLLIN) {
            sockaddr_in from = {};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(relay_near, buffer, sizeof buffer, 0, (sockaddr*)&from, &len);
            if (n > 0) {
                relay_guest = from;
                relay_guest_known = 1;
                relay_hold(1, buffer, (int)n);
            }
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n = recvfrom(relay_far, buffer, sizeof buffer, 0, nullptr, nullptr);
            if (n > 0)
                relay_hold(0, buffer, (int)n);
        }
        relay_send_due();
    }
}

}  // namespace

int net_relay_start(uint32_t host_address, uint16_t host_port, const NetTrouble& how)
{
    trouble = how;
    relay_near = socket(AF_INET, SOCK_DGRAM, 0);
    relay_far = socket(AF_INET, SOCK_DGRAM, 0);
    if (relay_near < 0 || relay_far < 0)
        return 0;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = 0;
    if (bind(relay_near, (const sockaddr*)&local, sizeof local) != 0)
        return 0;
    socklen_t len = sizeof local;
    getsockname(relay_near, (sockaddr*)&local, &len);
    relay_host = {};
    relay_host.sin_family = AF_INET;
    relay_host.sin_addr.s_addr = host_address;  // already in network order
    relay_host.sin_port = htons(host_port);
    held = new Held[RELAY_SLOTS];
    held_used = new int[RELAY_SLOTS]();
    relay_guest_known = 0;
    random_seed(&relay_random, trouble.seed ? trouble.seed : 1);
    relay_stop.store(0);
    relay_thread = std::thread(relay_run);
    return ntohs(local.sin_port);
}

void net_relay_end()
{
    if (relay_thread.joinable()) {
        relay_stop.store(1);
        relay_thread.join();
    }
    if (relay_near >= 0)
        close(relay_near);
    if (relay_far >= 0)
        close(relay_far);
    relay_near = relay_far = -1;
    delete[] held;
    delete[] held_used;
    held = nullptr;
    held_used = nullptr;
}

#endif  // __EMSCRIPTEN__
