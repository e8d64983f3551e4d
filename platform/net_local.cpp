// net_local.cpp -- the machine's addresses (getifaddrs) and host name.
#include "net_local.h"

#ifndef __EMSCRIPTEN__

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The prefix is ten bits long, so the second byte counts only by its top two: fe80 to febf match,
// while fec0 gives 0xc0 and does not.
int link_local(const in6_addr& a) { return a.s6_addr[0] == 0xfe && (a.s6_addr[1] & 0xc0) == 0x80; }

// The address of one interface entry in text, or 0 when it is one the
// list leaves out (or of another family than wanted).
int usable(const ifaddrs* i, int family, char* out)
{
    // An interface may have no address at all, so the null test must come before the family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != family || !(i->ifa_flags & IFF_UP) ||
        (i->ifa_flags & IFF_LOOPBACK))
        return 0;
    if (family == AF_INET) {
        const in_addr& a = ((const sockaddr_in*)i->ifa_addr)->sin_addr;
        if ((ntohl(a.s_addr) >> 24) == 127)
            return 0;
        return inet_ntop(AF_INET, &a, out, NET_IP_TEXT) != nullptr;
    }
    const in6_addr& a = ((const sockaddr_in6*)i->ifa_addr)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a) || link_local(a))
        return 0;
    return inet_ntop(AF_INET6, &a, out, NET_IP_TEXT) != nullptr;
}

}  // namespace

int net_own_addresses(char out[][NET_IP_TEXT], int max)
{
    ifaddrs* list = nullptr;
    // max is tested first, so returning here leaves no list to free.
    if (max <= 0 || getifaddrs(&list) != 0)
        return 0;
    int n = 0;
    static const int families[] = {AF_INET, AF_INET6};
    // Both passes share n, so IPv6 gets only the room IPv4 left.
    for (int family : families) {
        for (const ifaddrs* i = list; i && n < max; i = i->ifa_next) {
            char text[NET_IP_TEXT];
            if (!usable(i, family, text))
                continue;
            // Two interfaces can carry the same address; comparing the texts keeps the first.
            int seen = 0;
            for (int k = 0; k < n && !seen; k++)
                seen = strcmp(out[k], text) == 0;
            if (!seen)
                snprintf(out[n++], NET_IP_TEXT, "%s", text);
        }
    }
    freeifaddrs(list);
    return n;
}

void net_machine_name(char* out, int size)
{
    if (size <= 0)
        return;
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    // POSIX leaves open whether a name cut to fit gets its NUL, and strchr needs one.
    name[sizeof name - 1] = '\0';
    char* dot = strchr(name, '.');
    if (dot)
        *dot = '\0';
    snprintf(out, (size_t)size, "%s", name);
}

#else

#include <cstdio>

int net_own_addresses(char[][NET_IP_TEXT], int) { return 0; }

void net_machine_name(char* out, int size)
{
    if (size > 0)
        out[0] = '\0';
}

#endif
