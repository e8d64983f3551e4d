// label_cache.h -- the help labels drawn once into colour-keyed surfaces, so
// a frame blits each label whole instead of two glyphs per character.
#pragma once

// Start-up, once the screen and both fonts exist: one surface per label the
// frame draws. Drawing a cached label gives exactly the pixels of its two
// put_string calls (shadow, then text); a label that cannot be cached so
// is left out and drawn glyph by glyph.
void label_cache_build();
void label_cache_free();  // shutdown, or before the fonts or the screen go

// Draws text as a label with its pen at (x, y) on the screen, shadow
// included, and returns 1; returns 0 (nothing drawn) when text has no
// cached surface or this position would draw it differently.
int label_cache_draw(const char* text, int x, int y);

// The texts the cache is built for, in its order (for the tests).
int label_cache_count();
const char* label_cache_text(int i);
