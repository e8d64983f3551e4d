// byte_fields.h -- little-endian fields written to and read from a byte
// buffer, for the network messages and the demo files.
//
// The reader never reads past its end: a short buffer sets failed and
// every later read gives zero, so a decoder checks once at the end.
#pragma once

#include <cstdint>
#include <cstring>

struct ByteWriter {
    uint8_t* at;
    int size = 0;
    void u8(uint32_t v) { at[size++] = (uint8_t)v; }
    void u16(uint32_t v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void u64(uint64_t v)
    {
        u32((uint32_t)v);
        u32((uint32_t)(v >> 32));
    }
    void i32(int32_t v) { u32((uint32_t)v); }
    void text(const char* s, int field)
    {
        int n = (int)strnlen(s, (size_t)field - 1);
        memcpy(at + size, s, (size_t)n);
        memset(at + size + n, 0, (size_t)(field - n));
        size += field;
    }
};

struct ByteReader {
    const uint8_t* at;
    int size;
    int pos = 0;
    int failed = 0;
    int left() const { return size - pos; }
    uint32_t u8()
    {
        if (pos >= size) {
            failed = 1;
            return 0;
        }
        return at[pos++];
    }
    uint32_t u16()
    {
        uint32_t lo = u8();
        return lo | u8() << 8;
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | u16() << 16;
    }
    uint64_t u64()
    {
        uint64_t lo = u32();
        return lo | (uint64_t)u32() << 32;
    }
    int32_t i32() { return (int32_t)u32(); }
    // A NUL-terminated text of printable characters in a field of this
    // many bytes, NULs to the field's end (as the writer pads it, so a
    // text has one encoding); anything else fails.
    void text(char* out, int field)
    {
        if (left() < field) {
            failed = 1;
            pos = size;
            out[0] = '\0';
            return;
        }
        int end = -1;
        for (int k = 0; k < field; k++) {
            unsigned char c = at[pos + k];
            if (c == 0) {
                end = k;
                break;
            }
            if (c < 32 || c > 126)
                failed = 1;
        }
        if (end < 0) {
            failed = 1;
            end = field - 1;
        }
        for (int k = end + 1; k < field; k++)
            if (at[pos + k] != 0)
                failed = 1;
        memcpy(out, at + pos, (size_t)end);
        out[end] = '\0';
        pos += field;
    }
};
