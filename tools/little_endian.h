// little_endian.h -- the 16- and 32-bit little-endian fields of the BMP
// and WAV files the data generators write.
#pragma once

#include <cstdint>
#include <cstdio>

inline void put16(FILE* f, uint16_t v)
{
    fputc(v & 0xFF, f);
    fputc(v >> 8, f);
}

inline void put32(FILE* f, uint32_t v)
{
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}
