// fuzz_demo.cpp -- libFuzzer target: the demo file checker on arbitrary
// contents. A file it accepts has settings and keys in range, and one
// whose recording never ended is played only up to a point inside it.
#include <cstdint>
#include <cstdlib>

#include "session/demo.h"
#include "platform/buttons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DemoHeader h;
    long steps = 0;
    char error[200];
    if (!demo_parse(data, size, &h, &steps, error, sizeof error))
        return 0;
    if (steps < 0 || h.start.settings.player_count < 1 || h.start.settings.player_count > 5)
        abort();
    if (h.cut_short && (h.cut_at_byte < DEMO_HEADER_BYTES || (size_t)h.cut_at_byte > size))
        abort();
    for (auto& row : h.start.keys)
        for (int32_t b : row)
            if (b < -1 || b >= ALL_BUTTONS)
                abort();
    return 0;
}
