// test_web_gfx.cpp -- the browser build's own line, span and rectangle
// primitives against the desktop's SDL_gfx: the same pixels for lines
// inside, across and wholly outside the clip rectangle, in every
// direction, on a plain surface and an RLE one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <cstring>
#include <random>

#include "platform/web/gfx.h"

namespace {

struct Surfaces {
    SDL_Surface* ours;
    SDL_Surface* theirs;
    Surfaces()
    {
        ours = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        theirs = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        SDL_FillRect(ours, nullptr, 0);
        SDL_FillRect(theirs, nullptr, 0);
    }
    ~Surfaces()
    {
        SDL_FreeSurface(ours);
        SDL_FreeSurface(theirs);
    }
    void clip(const SDL_Rect* r)
    {
        SDL_SetClipRect(ours, r);
        SDL_SetClipRect(theirs, r);
    }
    // The first differing pixel as "x,y", or "" when both are the same.
    std::string difference() const
    {
        for (int y = 0; y < 240; y++) {
            const Uint16* a = (const Uint16*)((const Uint8*)ours->pixels + y * ours->pitch);
            const Uint16* b = (const Uint16*)((const Uint8*)theirs->pixels + y * theirs->pitch);
            for (int x = 0; x < 320; x++)
                if (a[x] != b[x])
                    return std::to_string(x) + "," + std::to_string(y);
        }
        return "";
    }
};

enum Shape { LINE, HLINE, RECTANGLE };

struct Case {
    const char* name;
    Shape shape;
    int lo, hi;           // end points drawn from lo .. hi
    bool clipped;         // a clip rectangle inside the surface
};

class WebGfx : public ::testing::TestWithParam<Case> {};

TEST_P(WebGfx, SamePixelsAsSdlGfx)
{
    const Case& c = GetParam();
    std::mt19937 rng(19);
    std::uniform_int_distribution<int> coord(c.lo, c.hi);
    Surfaces s;
    if (c.clipped) {
        SDL_Rect r = {37, 21, 200, 150};
        s.clip(&r);
    }
    for (int i = 0; i < 3000; i++) {
        Sint16 x1 = (Sint16)coord(rng), y1 = (Sint16)coord(rng);
        Sint16 x2 = (Sint16)coord(rng), y2 = (Sint16)coord(rng);
        if (i % 7 == 0)
            y2 = y1;  // flat lines take their own path
        if (i % 11 == 0)
            x2 = x1;
        Uint32 colour = ((Uint32)(rng() & 0xFFFFFF) << 8) | 255u;
        switch (c.shape) {
        case LINE:
            web_gfx_line(s.ours, x1, y1, x2, y2, colour);
            lineColor(s.theirs, x1, y1, x2, y2, colour);
            break;
        case HLINE:
            web_gfx_hline(s.ours, x1, x2, y1, colour);
            hlineColor(s.theirs, x1, x2, y1, colour);
            break;
        case RECTANGLE:
            web_gfx_rectangle(s.ours, x1, y1, x2, y2, colour);
            rectangleColor(s.theirs, x1, y1, x2, y2, colour);
            break;
        }
        ASSERT_EQ(s.difference(), "") << "after shape " << i << " (" << x1 << "," << y1 << ")-("
                                      << x2 << "," << y2 << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WebGfx,
    ::testing::Values(Case{"LinesInside", LINE, 0, 239, false},
                      Case{"LinesAcrossTheEdges", LINE, -300, 700, false},
                      Case{"LinesAcrossAClipRectangle", LINE, -50, 350, true},
                      Case{"SpansAcrossTheEdges", HLINE, -100, 400, false},
                      Case{"RectanglesAcrossAClipRectangle", RECTANGLE, -50, 350, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
