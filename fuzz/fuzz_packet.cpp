// fuzz_packet.cpp -- libFuzzer target: the network message decoder on
// arbitrary bytes. A message it accepts encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "session/net_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetMessage m;
    if (!net_decode(data, (int)(size > 100000 ? 100000 : size), &m))
        return 0;
    uint8_t again[NET_MESSAGE_BYTES];
    int n = net_encode(m, again);
    if (n != (int)size || memcmp(again, data, size) != 0)
        abort();
    return 0;
}
