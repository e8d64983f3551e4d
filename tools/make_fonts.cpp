// make_fonts.cpp -- builds the two bitmap-font images from an 8x8 console
// font in PSF format (version 1 or 2, already decompressed).
//
//   make-fonts FONT.psf OUTDIR
//
// writes OUTDIR/font_whiteonblack.bmp and OUTDIR/font_blackonwhite.bmp.
//
// Layout of an image: 942 x 9 pixels, 24 bits. Row 0 is the marker row:
// 95 magenta runs, 2 pixels wide, one every 10 pixels (x = 10k, 10k + 1),
// and the 8 pixels between two runs are the cell of one glyph, '!' to '~'
// in code order. Rows 1 to 8 hold the glyphs; everything else is the
// background colour, which is also the bottom-left pixel the font keys out.
//
// Why 2-pixel runs: the font cuts each cell from the middle of the run
// before it to the middle of the run after it and places the cut half a run
// to the left of the pen. With 2-pixel runs that half is exactly one pixel,
// so the glyph lands on the pen for every x, negative and zero included,
// and every character (the space too, which takes the '!' cell's gap)
// advances 8 pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "little_endian.h"

static const int first_char = 33;
static const int last_char = 126;
static const int glyph_count = last_char - first_char + 1;  // 94
static const int run_width = 2;
static const int cell_width = 8;
static const int pitch_x = run_width + cell_width;
static const int image_w = glyph_count * pitch_x + run_width;  // 942
static const int image_h = 9;

struct ConsoleFont {
    int count;       // glyphs in the file
    int width;       // pixels
    int height;      // rows
    int row_bytes;   // bytes per glyph row
    int glyph_bytes;
    std::vector<uint8_t> bitmaps;
    int by_code[128];  // glyph index of each ASCII code, -1 if unmapped
};

static std::vector<uint8_t> read_file(const char* path)
{
    std::vector<uint8_t> data;
    FILE* f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return data;
    }
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

static uint32_t le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void map_code(ConsoleFont* font, uint32_t code, int glyph)
{
    // The first glyph listed for a code wins.
    if (code < 128 && font->by_code[code] < 0)
        font->by_code[code] = glyph;
}

// PSF1: 4-byte header, 256 or 512 glyphs 8 pixels wide, then optionally a
// table of 16-bit code points per glyph, each list ended by 0xFFFF and
// combining sequences introduced by 0xFFFE.
static bool parse_psf1(const std::vector<uint8_t>& d, ConsoleFont* font)
{
    uint8_t mode = d[2];
    font->count = (mode & 0x01) ? 512 : 256;
    font->width = 8;
    font->height = d[3];
    font->row_bytes = 1;
    font->glyph_bytes = font->height;
    size_t start = 4;
    size_t size = (size_t)font->count * font->glyph_bytes;
    if (d.size() < start + size)
        return false;
    font->bitmaps.assign(d.begin() + start, d.begin() + start + size);

    if (mode & 0x06) {
        size_t p = start + size;
        for (int g = 0; g < font->count && p + 1 < d.size(); g++) {
            bool in_sequence = false;
            while (p + 1 < d.size()) {
                uint32_t u = d[p] | (d[p + 1] << 8);
                p += 2;
                if (u == 0xFFFF)
                    break;
                if (u == 0xFFFE)
                    in_sequence = true;
                else if (!in_sequence)
                    map_code(font, u, g);
            }
        }
    }
    return true;
}

// PSF2: 32-byte header with its own sizes, then optionally a table of
// UTF-8 code points per glyph, each list ended by 0xFF and combining
// sequences introduced by 0xFE.
static bool parse_psf2(const std::vector<uint8_t>& d, ConsoleFont* font)
{
    if (d.size() < 32)
        return false;
    uint32_t header = le32(&d[8]);
    uint32_t flags = le32(&d[12]);
    font->count = (int)le32(&d[16]);
    font->glyph_bytes = (int)le32(&d[20]);
    font->height = (int)le32(&d[24]);
    font->width = (int)le32(&d[28]);
    font->row_bytes = (font->width + 7) / 8;
    size_t size = (size_t)font->count * font->glyph_bytes;
    if (d.size() < header + size)
        return false;
    font->bitmaps.assign(d.begin() + header, d.begin() + header + size);

    if (flags & 1) {
        size_t p = header + size;
        for (int g = 0; g < font->count && p < d.size(); g++) {
            bool in_sequence = false;
            while (p < d.size()) {
                uint8_t b = d[p];
                if (b == 0xFF) {
                    p++;
                    break;
                }
                if (b == 0xFE) {
                    in_sequence = true;
                    p++;
                    continue;
                }
                uint32_t u;
                int extra;
                if (b < 0x80) { u = b; extra = 0; }
                else if ((b & 0xE0) == 0xC0) { u = b & 0x1F; extra = 1; }
                else if ((b & 0xF0) == 0xE0) { u = b & 0x0F; extra = 2; }
                else { u = b & 0x07; extra = 3; }
                p++;
                for (int k = 0; k < extra && p < d.size(); k++, p++)
                    u = (u << 6) | (d[p] & 0x3F);
                if (!in_sequence)
                    map_code(font, u, g);
            }
        }
    }
    return true;
}

static bool load_console_font(const char* path, ConsoleFont* font)
{
    for (int c = 0; c < 128; c++)
        font->by_code[c] = -1;
    std::vector<uint8_t> d = read_file(path);
    bool ok = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04)
        ok = parse_psf1(d, font);
    else if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86)
        ok = parse_psf2(d, font);
    else
        fprintf(stderr, "%s: not a PSF font\n", path);
    if (!ok)
        return false;
    // A font without a code table is laid out in code order.
    for (int c = 0; c < 128; c++)
        if (font->by_code[c] < 0 && c < font->count)
            font->by_code[c] = c;
    return true;
}

static bool glyph_pixel(const ConsoleFont* font, int glyph, int x, int y)
{
    if (x >= font->width || y >= font->height)
        return false;
    const uint8_t* row = &font->bitmaps[(size_t)glyph * font->glyph_bytes + (size_t)y * font->row_bytes];
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

struct Rgb {
    uint8_t r, g, b;
};

// An uncompressed bottom-up 24-bit Windows bitmap.
static bool write_bmp(const std::string& path, const std::vector<Rgb>& pixels, int w, int h)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        return false;
    }
    int row_size = (w * 3 + 3) & ~3;
    uint32_t data_size = (uint32_t)row_size * h;
    fputc('B', f);
    fputc('M', f);
    put32(f, 14 + 40 + data_size);
    put32(f, 0);
    put32(f, 14 + 40);
    put32(f, 40);       // BITMAPINFOHEADER
    put32(f, (uint32_t)w);
    put32(f, (uint32_t)h);
    put16(f, 1);        // planes
    put16(f, 24);       // bits per pixel
    put32(f, 0);        // no compression
    put32(f, data_size);
    put32(f, 2835);     // 72 dpi
    put32(f, 2835);
    put32(f, 0);
    put32(f, 0);
    for (int y = h - 1; y >= 0; y--) {
        int x;
        for (x = 0; x < w; x++) {
            const Rgb& p = pixels[(size_t)y * w + x];
            fputc(p.b, f);
            fputc(p.g, f);
            fputc(p.r, f);
        }
        for (x = w * 3; x < row_size; x++)
            fputc(0, f);
    }
    bool ok = !ferror(f);
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "%s: write failed\n", path.c_str());
    return ok;
}

static bool write_font(const ConsoleFont* font, const std::string& path, Rgb ink, Rgb paper)
{
    const Rgb marker = {255, 0, 255};
    std::vector<Rgb> pixels((size_t)image_w * image_h, paper);

    for (int k = 0; k <= glyph_count; k++)
        for (int x = 0; x < run_width; x++)
            pixels[(size_t)k * pitch_x + x] = marker;

    // Console glyphs are centred in the cell if they are narrower or
    // shorter; larger ones are cut to the cell.
    int ox = font->width < cell_width ? (cell_width - font->width) / 2 : 0;
    int oy = font->height < image_h - 1 ? (image_h - 1 - font->height) / 2 : 0;
    for (int c = first_char; c <= last_char; c++) {
        int glyph = font->by_code[c];
        if (glyph < 0)
            continue;
        int left = (c - first_char) * pitch_x + run_width;
        for (int y = 0; y < image_h - 1; y++)
            for (int x = 0; x < cell_width; x++)
                if (x >= ox && y >= oy && glyph_pixel(font, glyph, x - ox, y - oy))
                    pixels[(size_t)(y + 1) * image_w + left + x] = ink;
    }
    return write_bmp(path, pixels, image_w, image_h);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FONT.psf OUTDIR\n", argv[0]);
        return 2;
    }
    ConsoleFont font;
    if (!load_console_font(argv[1], &font))
        return 1;
    if (font.width != 8 || font.height != 8)
        fprintf(stderr, "%s: %dx%d glyphs, 8x8 expected; fitting them to the cell\n",
                argv[1], font.width, font.height);
    for (int c = first_char; c <= last_char; c++)
        if (font.by_code[c] < 0)
            fprintf(stderr, "%s: no glyph for '%c'\n", argv[1], c);

    const Rgb white = {255, 255, 255};
    const Rgb black = {0, 0, 0};
    std::string dir = argv[2];
    bool ok = write_font(&font, dir + "/font_whiteonblack.bmp", white, black);
    ok = write_font(&font, dir + "/font_blackonwhite.bmp", black, white) && ok;
    if (!ok)
        return 1;
    printf("wrote %s/font_whiteonblack.bmp and %s/font_blackonwhite.bmp (%dx%d)\n",
           dir.c_str(), dir.c_str(), image_w, image_h);
    return 0;
}
