// net_guard.cpp -- the send guard every test program runs under.
#include "net_guard.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/platform_seams.h"

int loopback_address(const char* ip)
{
    in_addr a4;
    if (inet_pton(AF_INET, ip, &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6;
    if (inet_pton(AF_INET6, ip, &a6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&a6) ||
               (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
    return 0;
}

int loopback_guard(const char* ip, int port)
{
    if (loopback_address(ip))
        return 1;
    ADD_FAILURE() << "a test was about to send a datagram to " << ip << " port " << port
                  << "; tests send to loopback only";
    return 0;
}

namespace {
// Before main, so no test runs without it.
const int guard_set = (net_set_send_guard(loopback_guard), 1);
}  // namespace
