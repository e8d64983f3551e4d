// SFont.h -- the bitmap font: glyph cells cut from an image whose top row
// carries magenta marker runs.
#pragma once

#include <SDL.h>

struct BitmapFont {
    SDL_Surface* surface;
    int char_pos[512];  // marker-run boundaries: start, end, start, end, ...
    int max_pos;
    int filled;         // how many char_pos entries the marker scan set
};

extern BitmapFont* font_white_on_black;
extern BitmapFont* font_black_on_white;

Uint32 GetPixel(SDL_Surface* surface, int x, int y);
BitmapFont* font_init(SDL_Surface* surface);
void font_free(BitmapFont* font);
void put_string(SDL_Surface* dst, BitmapFont* font, int x, int y, const char* text);
// How far put_string moves the pen over the whole of text.
int text_advance(const BitmapFont* font, const char* text);
