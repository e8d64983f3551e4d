// render_helpers.h -- a screen without the game's data files: dummy video,
// the palette, the sprites, the backdrops and two colour-coded fixture
// fonts built in memory, so that drawn text can be read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct SDL_Surface;

// Video up (dummy driver, 320x240x16), palette, backdrops, fixture fonts,
// sprites, star field and arena backdrop; a clean world; virtual time.
void render_env_up();
void render_env_down();

// The fixture fonts: one 8-pixel cell per printable character (advance 8,
// the space too), every glyph a solid block 8 x 8 whose pixel value names
// the character. The shadow font uses other values, so text and shadow
// can be told apart.
unsigned fixture_glyph_value(int c, int shadow);
SDL_Surface* make_fixture_font_surface(int shadow);

// Reads n character cells of fixture-font text whose pen starts at (x, y):
// the character whose glyph covers each cell, or ' ' where none does.
std::string read_text(SDL_Surface* s, int x, int y, int n, int shadow = 0);

// A surface in the screen's format, w x h, filled with value.
SDL_Surface* make_surface(int w, int h, unsigned value);
void write_pixel(SDL_Surface* s, int x, int y, unsigned value);
void fill_surface(SDL_Surface* s, unsigned value);

// Pixels of s that differ from value.
int count_not(SDL_Surface* s, unsigned value);

// Pixels that differ between two surfaces of one size, over a's area.
int differing_pixels(SDL_Surface* a, SDL_Surface* b);

// True when every non-transparent pixel of sprite shows on dst with its
// top-left corner at (x, y) (parts outside dst are skipped).
bool sprite_shown_at(SDL_Surface* dst, SDL_Surface* sprite, int x, int y);

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { render_env_up(); }
    void TearDown() override { render_env_down(); }
};
