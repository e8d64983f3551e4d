// test_bitmap_font.cpp -- the bitmap font on fixture images built in
// memory: the marker scan, glyph placement and advance, the space rule,
// the right edge, and images that are broken or hostile.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>

#include "render/framebuffer.h"
#include "sdl/SFont.h"
#include "support/game_env.h"
#include "support/render_helpers.h"

namespace {

const unsigned background = 0x2222, key = 0x0777, plain = 0x0001;

unsigned glyph_value(int column) { return 0x1000u + (unsigned)column; }

// A font image from its marker row: 'M' is magenta, anything else a plain
// pixel. Below it every column holds its own value, except column 0 (the
// colour key, as the bottom-left pixel must be).
SDL_Surface* font_image(const char* row, int h)
{
    int w = (int)strlen(row);
    SDL_Surface* s = make_surface(w, h, plain);
    Uint32 magenta = SDL_MapRGB(s->format, 255, 0, 255);
    for (int x = 0; x < w; x++) {
        write_pixel(s, x, 0, row[x] == 'M' ? magenta : plain);
        for (int y = 1; y < h; y++)
            write_pixel(s, x, y, x == 0 ? key : glyph_value(x));
    }
    return s;
}

class FontFixture : public RenderTest {
protected:
    BitmapFont* font = nullptr;
    SDL_Surface* dst = nullptr;
    void SetUp() override
    {
        RenderTest::SetUp();
        dst = make_surface(320, 240, background);
    }
    void TearDown() override
    {
        if (font)
            font_free(font);
        SDL_FreeSurface(dst);
        RenderTest::TearDown();
    }
    void load(const char* row, int h = 5) { font = font_init(font_image(row, h)); }
    // Where the '!' glyph (source columns 1..10) was blitted with its left
    // edge at x, on glyph rows y .. y + 3.
    bool exclamation_at(int x, int y)
    {
        for (int k = 0; k < 10; k++)
            for (int r = 0; r < 4; r++) {
                int dx = x + k;
                if (dx < 0 || dx >= dst->w)
                    continue;
                if (read_pixel(dst, dx, y + r) != glyph_value(1 + k))
                    return false;
            }
        return true;
    }
};

// Runs at 0-2 and 10-11: '!' lies between them.
const char* small_row = "MMM.......MM........";

TEST_F(FontFixture, ScanKeepsRunBoundaries)
{
    load(small_row);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->char_pos[0], 0);
    EXPECT_EQ(font->char_pos[1], 3);
    EXPECT_EQ(font->char_pos[2], 10);
    EXPECT_EQ(font->char_pos[3], 12);
    EXPECT_EQ(font->filled, 4);
    EXPECT_EQ(font->max_pos, 19);
    // The bottom-left pixel became the colour key, without RLE.
    EXPECT_TRUE(font->surface->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(font->surface->format->colorkey, key);
}

TEST_F(FontFixture, RunTouchingTheRightEdgeEndsAtTheWidth)
{
    load("MM......MM");
    EXPECT_EQ(font->char_pos[2], 8);
    EXPECT_EQ(font->char_pos[3], 10);
    EXPECT_EQ(font->max_pos, 10);
}

struct PlaceCase {
    const char* text;
    int pen;
    int glyph_x;  // where '!' lands; the columns before it stay untouched
};

TEST_F(FontFixture, GlyphPlacementAndAdvance)
{
    const PlaceCase cases[] = {
        {"!", 100, 98},      // half the marker run drawn left of the pen
        {"!", 0, -1},        // clipped by the left edge
        {" !", 100, 105},    // the space advances like '!' (7)
        {"\x01!", 100, 105}, // control codes likewise
        {"\x80!", 100, 105}, // glyph index beyond max_pos
        {"\"!", 100, 105},   // within max_pos but no cell scanned for it
        {"\xff!", 100, 105},
    };
    load(small_row);
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' at " << c.pen);
        fill_surface(dst, background);
        put_string(dst, font, c.pen, 10, c.text);
        EXPECT_TRUE(exclamation_at(c.glyph_x, 11 - 1));
        for (int x = c.pen > 0 ? c.pen - 3 : 0; x < c.glyph_x; x++)
            EXPECT_EQ(read_pixel(dst, x, 10), background) << x;
        EXPECT_EQ(read_pixel(dst, c.glyph_x + 10, 10), background);
        EXPECT_EQ(read_pixel(dst, c.glyph_x + 3, 14), background);  // row 0 is never drawn
        EXPECT_EQ(count_not(dst, background), 4 * 10 - (c.glyph_x < 0 ? 4 : 0));
    }
}

TEST_F(FontFixture, SecondCharacterFollowsAtTheAdvance)
{
    load(small_row);
    put_string(dst, font, 100, 10, "!!");
    EXPECT_TRUE(exclamation_at(105, 10));
    // The second glyph covers the end of the first.
    EXPECT_EQ(read_pixel(dst, 104, 10), glyph_value(7));
}

TEST_F(FontFixture, KeyColouredGlyphPixelsAreTransparent)
{
    load(small_row);
    write_pixel(font->surface, 4, 2, key);
    put_string(dst, font, 100, 10, "!");
    EXPECT_EQ(read_pixel(dst, 98 + 3, 11), background);
    EXPECT_EQ(read_pixel(dst, 98 + 4, 11), glyph_value(5));
}

TEST_F(FontFixture, StopsBeyondTheRightEdge)
{
    load(small_row);
    put_string(dst, font, 321, 10, "!!!");
    EXPECT_EQ(count_not(dst, background), 0);
    // At the edge itself the pen still draws; the blit clips.
    put_string(dst, font, 320, 10, "!");
    EXPECT_EQ(read_pixel(dst, 318, 10), glyph_value(1));
    EXPECT_EQ(read_pixel(dst, 319, 10), glyph_value(2));
    EXPECT_EQ(count_not(dst, background), 2 * 4);
}

TEST_F(FontFixture, NothingToDraw)
{
    load(small_row);
    put_string(dst, font, 10, 10, nullptr);
    put_string(dst, font, 10, 10, "");
    put_string(dst, nullptr, 10, 10, "!");
    put_string(nullptr, font, 10, 10, "!");
    EXPECT_EQ(count_not(dst, background), 0);
    EXPECT_EQ(font_init(nullptr), nullptr);
}

TEST_F(FontFixture, MoreThan256RunsStopAtTheTableEnd)
{
    char row[601];
    for (int x = 0; x < 600; x++)
        row[x] = x % 2 ? '.' : 'M';
    row[600] = 0;
    load(row);
    EXPECT_EQ(font->filled, 512);
    EXPECT_EQ(font->char_pos[510], 510);
    EXPECT_EQ(font->char_pos[511], 511);
    EXPECT_EQ(font->max_pos, 599);
    char all[256];
    for (int c = 1; c < 256; c++)
        all[c - 1] = (char)c;
    all[255] = 0;
    put_string(dst, font, 0, 0, all);  // every code has a cell or advances
    EXPECT_GT(count_not(dst, background), 0);
}

TEST_F(FontFixture, DegenerateImages)
{
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {{"zero width", 0, 5}, {"height one", 20, 1}, {"no markers", 20, 5},
                 {"one run", 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s;
        if (!strcmp(c.name, "height one"))
            s = font_image(small_row, 1);
        else if (!strcmp(c.name, "one run"))
            s = font_image("MM..", 5);
        else
            s = make_surface(c.w, c.h, plain);
        ASSERT_NE(s, nullptr);
        BitmapFont* f = font_init(s);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->max_pos, c.w - 1);
        fill_surface(dst, background);
        put_string(dst, f, 10, 10, "!\"# ~\xff");
        EXPECT_EQ(count_not(dst, background), 0);
        font_free(f);
    }
}

// ---------------------------------------------------------------------------
// GetPixel

TEST(GetPixel, ReadsEveryPixelSize)
{
    struct Case {
        int bpp;
        Uint32 r, g, b;
    } cases[] = {{8, 0, 0, 0}, {16, 0xF800, 0x07E0, 0x001F}, {24, 0xFF0000, 0xFF00, 0xFF},
                 {32, 0xFF0000, 0xFF00, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        SDL_Surface* s = SDL_CreateRGBSurface(0, 4, 3, c.bpp, c.r, c.g, c.b, 0);
        ASSERT_NE(s, nullptr);
        Uint8* p = (Uint8*)s->pixels + 2 * s->pitch + 3 * s->format->BytesPerPixel;
        Uint32 want;
        switch (c.bpp) {
        case 8: *p = 0xA5; want = 0xA5; break;
        case 16: *(Uint16*)p = 0xBEEF; want = 0xBEEF; break;
        case 24:
            p[s->format->Rshift / 8] = 0x12;
            p[s->format->Gshift / 8] = 0x34;
            p[s->format->Bshift / 8] = 0x56;
            want = SDL_MapRGB(s->format, 0x12, 0x34, 0x56);
            break;
        default: *(Uint32*)p = 0x00ABCDEF; want = 0x00ABCDEF; break;
        }
        EXPECT_EQ(GetPixel(s, 3, 2), want);
        SDL_FreeSurface(s);
    }
}

TEST(GetPixelDeathTest, StopsOutsideTheRow)
{
    SDL_Surface* s = SDL_CreateRGBSurface(0, 4, 3, 16, 0xF800, 0x07E0, 0x001F, 0);
    EXPECT_DEATH(GetPixel(s, -1, 0), "X>=0");
    EXPECT_DEATH(GetPixel(s, 4, 0), "X<Surface->w");
    SDL_FreeSurface(s);
}

// ---------------------------------------------------------------------------
// The game's own images, as start-up loads them.

using GameFonts = GameTest;

TEST_F(GameFonts, HoldEveryPrintableCharacter)
{
    for (BitmapFont* f : {font_white_on_black, font_black_on_white}) {
        ASSERT_NE(f, nullptr);
        int ofs = 2 * '~' - 65;
        EXPECT_GT(f->filled, ofs + 2);
        EXPECT_LE(ofs, f->max_pos);
        int space = f->char_pos[2] - f->char_pos[1];
        EXPECT_GT(space, 0);
    }
    SDL_FillRect(screen, nullptr, 0);
    put_string(screen, font_white_on_black, 10, 10, "A");
    EXPECT_GT(count_not(screen, 0), 0);
}

}  // namespace
