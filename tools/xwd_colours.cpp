// xwd_colours.cpp -- reads a screenshot in X's xwd format (xwd -root) and
// tells, for a rectangle of it, how many colours it holds and how many of
// its scale x scale blocks are not of one colour. A picture shown sharp at
// a whole scale holds few colours, and every block from its corner on is
// one colour; a smoothed one holds hundreds, and its blocks are mixed.
//
//   xwd-colours FILE X Y W H [SCALE]
//   -> "colours N mixed M blocks B first RRGGBB" (first: the corner pixel)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

static uint32_t be32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: xwd-colours FILE X Y W H [SCALE]\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + got);
    fclose(f);
    if (data.size() < 100) {
        fprintf(stderr, "%s: too short for an xwd file\n", argv[1]);
        return 1;
    }
    // The header: 25 big-endian 32-bit fields, then the window name.
    const unsigned char* h = data.data();
    uint32_t header_size = be32(h), version = be32(h + 4), format = be32(h + 8);
    uint32_t width = be32(h + 16), height = be32(h + 20), byte_order = be32(h + 28);
    uint32_t bits_per_pixel = be32(h + 44), bytes_per_line = be32(h + 48), ncolors = be32(h + 76);
    if (version != 7 || format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24)) {
        fprintf(stderr, "%s: only 24- and 32-bit ZPixmap xwd files are read\n", argv[1]);
        return 1;
    }
    size_t pixels_at = (size_t)header_size + (size_t)ncolors * 12;
    if (pixels_at + (size_t)bytes_per_line * height > data.size()) {
        fprintf(stderr, "%s: truncated\n", argv[1]);
        return 1;
    }
    const int bytes = (int)bits_per_pixel / 8;
    auto pixel = [&](uint32_t x, uint32_t y) {
        const unsigned char* p = data.data() + pixels_at + (size_t)y * bytes_per_line + (size_t)x * bytes;
        uint32_t v = 0;
        for (int k = 0; k < bytes; k++)
            v |= (uint32_t)p[byte_order == 0 ? k : bytes - 1 - k] << (8 * k);
        return v & 0xFFFFFFu;
    };

    long x0 = atol(argv[2]), y0 = atol(argv[3]), w = atol(argv[4]), rh = atol(argv[5]);
    long scale = argc == 7 ? atol(argv[6]) : 1;
    if (x0 < 0 || y0 < 0 || w <= 0 || rh <= 0 || scale <= 0 || x0 + w > (long)width || y0 + rh > (long)height) {
        fprintf(stderr, "the rectangle %ld,%ld %ldx%ld is not inside the %ux%u picture\n", x0, y0, w, rh, width,
                height);
        return 1;
    }
    std::set<uint32_t> colours;
    long mixed = 0, blocks = 0;
    for (long by = 0; by + scale <= rh; by += scale)
        for (long bx = 0; bx + scale <= w; bx += scale) {
            blocks++;
            uint32_t first = pixel((uint32_t)(x0 + bx), (uint32_t)(y0 + by));
            int same = 1;
            for (long y = 0; y < scale; y++)
                for (long x = 0; x < scale; x++) {
                    uint32_t v = pixel((uint32_t)(x0 + bx + x), (uint32_t)(y0 + by + y));
                    colours.insert(v);
                    same = same && v == first;
                }
            mixed += !same;
        }
    printf("colours %zu mixed %ld blocks %ld first %06x\n", colours.size(), mixed, blocks,
           (unsigned)pixel((uint32_t)x0, (uint32_t)y0));
    return 0;
}
