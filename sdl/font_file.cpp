// font_file.cpp -- checks a font image file before and after decoding it (see font_file.h).
#include "font_file.h"

#include <cerrno>
#include <cstdio>

#include <cstdint>
#include <cstdlib>

#include "../platform/data_file.h"

// Takes a font image from path to surface in stages, where a failure at any stage ends in null.
// The whole file is read into memory under a byte cap, its header sizes are judged, SDL decodes
// the same bytes, and the top row is scanned for marker runs. The reason for a failure is kept in
// one static buffer that each load clears first, so it must be read before the next load.
static uint32_t le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    // Runs from the last byte down so that the first ends up lowest: bytes 00 20 give 0x20, then
    // 0x2000, which is 8192.
    for (int k = bytes - 1; k >= 0; k--)
        v = v << 8 | p[k];
    return v;
}

int font_file_header_sane(const unsigned char* data, long size)
{
    // 26 bytes are the 14-byte file header plus the 12-byte info header, the least that the field
    // reads below need.
    if (!data || size < 26 || data[0] != 'B' || data[1] != 'M')
        return 0;
    long width, height;
    uint32_t info_size = le(data + 14, 4);
    if (info_size == 12) {  // the old OS/2 header: 16-bit sizes
        width = (long)le(data + 18, 2);
        height = (long)le(data + 20, 2);
    } else {
        if (size < 30)
            return 0;
        // The cast through int32_t keeps the sign where long is 64 bits wide; without it a
        // top-down height would look like a huge positive one.
        width = (long)(int32_t)le(data + 18, 4);
        height = (long)(int32_t)le(data + 22, 4);
        if (height < 0)  // stored top-down
            height = -height;
    }
    // These limits also keep the product below small, at most 8192 * 128 = 1048576. An image of
    // 1000 by 9 then needs at least 1125 bytes.
    if (width < 1 || width > FONT_FILE_MAX_WIDTH || height < 1 || height > FONT_FILE_MAX_HEIGHT)
        return 0;
    // Even a 1-bit image needs a byte for every 8 pixels: a header that
    // claims more is lying about the size.
    return width * height <= size * 8;
}

int font_file_marker_row_usable(SDL_Surface* image)
{
    if (!image || !image->pixels || image->w < 1 || image->h < 1)
        return 0;
    int runs = 0, in_run = 0;
    if (SDL_MUSTLOCK(image))
        SDL_LockSurface(image);
    const SDL_PixelFormat* f = image->format;
    const Uint8* row = (const Uint8*)image->pixels;
    for (int x = 0; x < image->w; x++) {
        const Uint8* p = row + x * f->BytesPerPixel;
        Uint32 v = 0;
        switch (f->BytesPerPixel) {
        case 1: v = *p; break;
        case 2: v = *(const Uint16*)p; break;
        case 3: v = (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16; break;
        default: v = *(const Uint32*)p; break;
        }
        Uint8 r, g, b;
        // Goes through the format, so a palette index is compared by its colour and not by its
        // number.
        SDL_GetRGB(v, image->format, &r, &g, &b);
        int magenta = r == 255 && g == 0 && b == 255;
        if (magenta && !in_run)
            runs++;
        in_run = magenta;
    }
    if (SDL_MUSTLOCK(image))
        SDL_UnlockSurface(image);
    return runs >= 2;
}

static char load_error[320];

const char* font_file_last_error()
{
    return load_error;
}

SDL_Surface* font_file_load(const char* path)
{
    load_error[0] = '\0';
    long size = 0;
    unsigned char* data = read_regular_file(path, FONT_FILE_MAX_BYTES, &size);
    if (!data) {
        snprintf(load_error, sizeof load_error, "%s: %s", path,
                 errno == EFBIG ? "longer than a font image can be" : file_error_text(errno));
        return nullptr;
    }
    // The header first: SDL would allocate (and clear) whatever size it
    // claims before finding the file too short.
    SDL_Surface* image = nullptr;
    if (!font_file_header_sane(data, size)) {
        snprintf(load_error, sizeof load_error, "%s: not a font image of a size a font can have",
                 path);
    } else {
        // The stream reads straight from data without copying it, so data may be freed only after
        // decoding; the final 1 makes SDL close the stream itself, on failure too.
        image = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, (int)size), 1);
        if (!image)
            snprintf(load_error, sizeof load_error, "%s: not a BMP image SDL can read (%s)", path,
                     SDL_GetError());
    }
    free(data);
    if (image && !font_file_marker_row_usable(image)) {
        SDL_FreeSurface(image);
        image = nullptr;
        snprintf(load_error, sizeof load_error, "%s: no marker row", path);
    }
    return image;
}
