// test_png_writer.cpp -- the icon tool's PNG files: chunk layout, CRCs
// against known values, and the stored deflate blocks giving back every
// pixel, for an image small enough for one block and one needing several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/png_writer.h"

namespace {

// Reads a number stored high byte first, as PNG does: 0, 0, 0, 1 gives 1. The caller must make
// sure four bytes remain at that offset, since the indexing is unchecked.
uint32_t be32(const std::vector<unsigned char>& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

struct Chunk {
    std::string type;
    std::vector<unsigned char> data;
    // The CRC as stored in the file; nothing is verified while the chunks are split.
    uint32_t crc;
};

std::vector<Chunk> chunks_of(const std::vector<unsigned char>& png)
{
    std::vector<Chunk> out;
    // Chunks begin after the 8-byte signature.
    size_t at = 8;
    // Length, type and CRC take 4 bytes each, so 12 is the size of a chunk with no data. The
    // length field counts the data alone, hence the 12 + n step below.
    while (at + 12 <= png.size()) {
        uint32_t n = be32(png, at);
        Chunk c;
        c.type.assign(png.begin() + (long)at + 4, png.begin() + (long)at + 8);
        c.data.assign(png.begin() + (long)at + 8, png.begin() + (long)(at + 8 + n));
        c.crc = be32(png, at + 8 + n);
        out.push_back(c);
        at += 12 + n;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    return out;
}

TEST(PngWriter, KnownCrcsAndLayout)
{
    // The CRC of "123456789" is the standard check value of CRC-32.
    const unsigned char check[] = "123456789";
    // The length 9 leaves out the string's closing zero.
    EXPECT_EQ(png::crc32(check, 9), 0xCBF43926u);

    const unsigned char pixel[4] = {1, 2, 3, 4};
    std::vector<unsigned char> png_bytes = png::encode_rgba(1, 1, pixel);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png_bytes.size(), 8u);
    EXPECT_TRUE(std::equal(signature, signature + 8, png_bytes.begin()));
    std::vector<Chunk> c = chunks_of(png_bytes);
    // Has to stop the test on failure, because the lines below index all three chunks.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].type, "IHDR");
    EXPECT_EQ(c[1].type, "IDAT");
    EXPECT_EQ(c[2].type, "IEND");
    EXPECT_EQ(c[2].crc, 0xAE426082u);  // every IEND carries this CRC
    // Width 1 and height 1 as 4-byte numbers, then 8 bits a channel, colour type 6 for RGBA, and
    // zeros for compression, filter and interlace.
    EXPECT_EQ(c[0].data, (std::vector<unsigned char>{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
}

TEST(PngWriter, StoredBlocksGiveBackEveryPixel)
{
    for (int side : {3, 200}) {  // 200 x 200 needs several 64 KiB blocks
        std::vector<unsigned char> rgba((size_t)side * side * 4);
        for (size_t i = 0; i < rgba.size(); i++)
            rgba[i] = (unsigned char)(i * 7 + i / 13);
        std::vector<Chunk> c = chunks_of(png::encode_rgba(side, side, rgba.data()));
        ASSERT_EQ(c.size(), 3u);
        for (const Chunk& k : c) {
            // A PNG chunk's CRC covers its type and data but not its length, so the two are joined
            // first.
            std::vector<unsigned char> typed(k.type.begin(), k.type.end());
            typed.insert(typed.end(), k.data.begin(), k.data.end());
            EXPECT_EQ(png::crc32(typed.data(), typed.size()), k.crc) << k.type;
        }

        const std::vector<unsigned char>& z = c[1].data;
        ASSERT_GE(z.size(), 6u);
        EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0) << "zlib header check bits";
        std::vector<unsigned char> raw;
        size_t at = 2;
        int blocks = 0;
        for (bool last = false; !last;) {
            // Keeps the header reads in bounds, and ends the loop if no block is ever marked as
            // the last.
            ASSERT_LT(at + 5, z.size());
            last = z[at] & 1;
            EXPECT_EQ(z[at] >> 1, 0) << "a stored block";
            // Deflate stores these lengths low byte first, unlike PNG's own numbers. The second is
            // the first with its bits inverted, as a check.
            unsigned len = z[at + 1] | z[at + 2] << 8, nlen = z[at + 3] | z[at + 4] << 8;
            EXPECT_EQ(len ^ 0xFFFFu, nlen);
            raw.insert(raw.end(), z.begin() + (long)at + 5, z.begin() + (long)(at + 5 + len));
            at += 5 + len;
            blocks++;
        }
        EXPECT_EQ(at + 4, z.size()) << "the Adler sum ends the stream";
        // A block's 16-bit length allows at most 65535 bytes. Side 200 gives 200 * 801 = 160200
        // bytes, which needs three blocks; side 3 gives 39 bytes, which fit in one.
        EXPECT_EQ(blocks, side == 3 ? 1 : 3);

        // Each row: filter byte 0, then the row's pixels as given.
        ASSERT_EQ(raw.size(), (size_t)side * (1 + 4 * side));
        for (int y = 0; y < side; y++) {
            const unsigned char* row = &raw[(size_t)y * (1 + 4 * side)];
            EXPECT_EQ(row[0], 0);
            EXPECT_TRUE(std::equal(row + 1, row + 1 + 4 * side, &rgba[(size_t)y * 4 * side]))
                << "row " << y << " of " << side;
        }
    }
}

}  // namespace
