// net_address.cpp -- "HOST" or "HOST:PORT" as the command lines and the
// network menu take it, read in one place.
#include "net.h"

#include <cstdio>
#include <cstring>

int net_split_address(const char* text, char* host, int host_size, int* port)
{
    snprintf(host, (size_t)host_size, "%s", text);
    char* colon = strrchr(host, ':');
    if (!colon)
        return 1;
    *colon = '\0';
    const char* digits = colon + 1;
    long v = 0;
    for (const char* c = digits; *c; c++) {
        if (*c < '0' || *c > '9' || v > 65535)
            return 0;
        v = v * 10 + (*c - '0');
    }
    if (!digits[0] || v < 1 || v > 65535 || !host[0])
        return 0;
    *port = (int)v;
    return 1;
}
