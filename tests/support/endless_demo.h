// endless_demo.h -- a demo of 2^31 - 1 steps with nothing pressed (234
// bytes, 2.7 years of play at 25 steps a second), for tests of what ends
// a replay.
#pragma once

#include <cstdint>
#include <string>

#include "session/demo.h"

// header: the first DEMO_HEADER_BYTES of a real recording (or more).
inline std::string endless_demo(const std::string& header)
{
    std::string bytes = header.substr(0, DEMO_HEADER_BYTES);
    auto u32 = [&bytes](uint32_t v) {
        for (int k = 0; k < 4; k++)
            bytes += (char)(v >> (8 * k));
    };
    u32(0x7fffffff);  // one run, as long as a run can be
    bytes += '\0';    // no button down
    u32(0);           // the end
    u32(0x7fffffff);
    uint32_t sum = 2166136261u;  // FNV-1a of everything before it
    for (unsigned char c : bytes) {
        sum ^= c;
        sum *= 16777619u;
    }
    u32(sum);
    return bytes;
}
