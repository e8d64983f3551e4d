// rgb565.h -- a 16-bit RGB565 pixel as 8-bit red, green and blue: each
// field's bits repeated into the low bits, so black stays 0 and full
// intensity becomes 255. The browser's page flip and the simulator's
// frame file both use it, so their pictures can be compared byte for byte.
#pragma once

#include <cstdint>

inline void rgb565_to_rgb888(uint16_t p, uint8_t* r, uint8_t* g, uint8_t* b)
{
    unsigned r5 = p >> 11, g6 = (p >> 5) & 63u, b5 = p & 31u;
    *r = (uint8_t)(r5 << 3 | r5 >> 2);
    *g = (uint8_t)(g6 << 2 | g6 >> 4);
    *b = (uint8_t)(b5 << 3 | b5 >> 2);
}
