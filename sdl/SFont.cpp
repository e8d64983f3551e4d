// SFont.cpp -- placeholder until the bitmap font lands.
#include "SFont.h"
BitmapFont *font_white_on_black, *font_black_on_white;
Uint32 GetPixel(SDL_Surface*, int, int) { return 0; }
BitmapFont* font_init(SDL_Surface* s) { if (!s) return nullptr; BitmapFont* f = new BitmapFont(); f->surface = s; return f; }
void font_free(BitmapFont* f) { SDL_FreeSurface(f->surface); delete f; }
void put_string(SDL_Surface*, BitmapFont*, int, int, const char*) {}
