// font_file.h -- reading a font image file safely: a regular file only,
// opened without blocking, its BMP header checked before any pixel memory
// is allocated, and a marker row the font scan can use.
#pragma once

#include <SDL.h>

// Largest font image accepted; the game's fonts are under a thousand
// pixels wide and 9 rows high.
constexpr int FONT_FILE_MAX_WIDTH = 8192;
constexpr int FONT_FILE_MAX_HEIGHT = 128;
constexpr long FONT_FILE_MAX_BYTES = 16L << 20;

// 1 when the size claimed by the BMP header in data[0 .. size) is one a
// font can have and the file is big enough to hold that many pixels.
int font_file_header_sane(const unsigned char* data, long size);

// 1 when row 0 of the image holds at least the two magenta marker runs
// that frame the first glyph.
int font_file_marker_row_usable(SDL_Surface* image);

// Loads the font image at path as a surface, or null when the file is
// missing, not a regular file, too big, has an insane header, does not
// decode, or has no usable marker row.
SDL_Surface* font_file_load(const char* path);

// Why the last font_file_load failed, naming the file ("" after success).
const char* font_file_last_error();
