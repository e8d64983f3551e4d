// test_vector_font.cpp -- the text plane's projection, the pen advance and
// measuring, and the strokes reaching the screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>

#include "render/framebuffer.h"
#include "support/game_env.h"
#include "support/stroke_recorder.h"
#include "text/vector_font.h"

namespace {

struct ProjectionCase {
    int px, py;
    int sx, sy;
};

class Projection : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, MapsPlanePointToPixel)
{
    const ProjectionCase& c = GetParam();
    ScreenPoint p = project_point(c.px, c.py);
    EXPECT_EQ(p.x, c.sx);
    EXPECT_EQ(p.y, c.sy);
}

INSTANTIATE_TEST_SUITE_P(
    Points, Projection,
    ::testing::Values(ProjectionCase{0, 0, 160, 143},       // the plane's origin
                      ProjectionCase{0, 599, 160, 248},     // the near edge, just below the screen
                      ProjectionCase{0, -1121, 160, 106},   // where a line fades out
                      ProjectionCase{-50, 400, 151, 190},   // x divides by d first, then by 2
                      ProjectionCase{-25, 300, 157, 173},
                      ProjectionCase{7, 0, 160, 143},       // 1540/1000 = 1, 1/2 = 0: truncation twice
                      ProjectionCase{-7, 0, 160, 143},      // truncation toward zero, not down
                      ProjectionCase{1000, 0, 270, 143},
                      ProjectionCase{-1000, 0, 50, 143}),
    [](const auto& info) { return "point_" + std::to_string(info.index); });

// The screen lines of a text, through the recording seam and the projection.
struct ScreenLine {
    int x1, y1, x2, y2;
    bool operator==(const ScreenLine& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

std::vector<ScreenLine> screen_lines(int x, int y, int s, const char* text)
{
    StrokeRecorder rec;
    draw_vector_text(x, y, s, text);
    std::vector<ScreenLine> out;
    for (const Stroke& k : rec.take()) {
        ScreenPoint a = project_point(k.x1, k.y1);
        ScreenPoint b = project_point(k.x2, k.y2);
        out.push_back(ScreenLine{a.x, a.y, b.x, b.y});
    }
    return out;
}

TEST(VectorText, CapitalAProjectsToThreeScreenLines)
{
    std::vector<ScreenLine> want = {{151, 190, 157, 173}, {157, 173, 160, 190}, {154, 181, 158, 181}};
    EXPECT_EQ(screen_lines(-50, 300, 25, "A"), want);
}

struct AdvanceCase {
    const char* text;
    int x, size;
    int drawn;     // draw_vector_text's result
    int measured;  // measure_vector_text's result
};

class Advance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(Advance, DrawnAndMeasured)
{
    const AdvanceCase& c = GetParam();
    StrokeRecorder rec;  // nothing reaches a screen
    EXPECT_EQ(draw_vector_text(c.x, 0, c.size, c.text), c.drawn);
    EXPECT_EQ(measure_vector_text(c.size, c.text), c.measured);
    EXPECT_EQ(vector_text_measuring, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Advance,
    ::testing::Values(
        AdvanceCase{"A", 0, 25, 75, 50},
        // 'i' is pulled back by s - 1 when drawn, never when measured.
        AdvanceCase{"virus", 0, 25, 326, 325},
        AdvanceCase{"", 0, 25, 0, -25},
        AdvanceCase{"lt(),'- ", 0, 10, 8 * 20, 8 * 20 - 10},  // the narrow class
        AdvanceCase{"mwMW", 0, 10, 50 + 50 + 40 + 50, 4 * 50 - 10},
        AdvanceCase{"..", 0, 25, 52, 75},
        AdvanceCase{"#~!", 0, 25, 225, 200},  // no glyph: as wide as a letter
        AdvanceCase{"+", 0, 25, 75, 50},
        AdvanceCase{"\xe9\x7f", 0, 25, 150, 125},  // bytes from 127 up
        // Tab stops are multiples of 64 of the absolute x.
        AdvanceCase{"\t", 100, 25, 153 - 100, 64},
        AdvanceCase{"\t", -100, 25, 25 - -100, 64},
        AdvanceCase{"\t", 0, 25, 89, 64},
        // Size 0: one unit of gap, two for '.' and 'i' when drawn.
        AdvanceCase{"AMm", 0, 0, 3, 3},
        AdvanceCase{"i.", 0, 0, 4, 2}),
    [](const auto& info) { return "text_" + std::to_string(info.index); });

TEST(VectorText, SizeZeroCollapsesOntoThePen)
{
    StrokeRecorder rec;
    draw_vector_text(7, 9, 0, "AoS8%");
    std::vector<Stroke> strokes = rec.take();
    ASSERT_FALSE(strokes.empty());
    int pen = 7;
    for (const Stroke& k : strokes) {
        // Every stroke of one character sits on that character's pen.
        EXPECT_EQ(k.x1, k.x2);
        EXPECT_EQ(k.y1, 9);
        EXPECT_EQ(k.y2, 9);
        EXPECT_GE(k.x1, pen);
        EXPECT_LE(k.x1, pen + 4);
    }
    // Only the one-unit leans remain.
    draw_vector_text(3, 4, 0, "',");
    std::vector<Stroke> want = {seg(3, 4, 2, 4), seg(3, 4, 4, 4)};
    EXPECT_EQ(rec.take(), want);
}

TEST(VectorText, MeasuringDrawsNothing)
{
    StrokeRecorder rec;
    measure_vector_text(25, "The DARK APPLEPOLISHER #1 + more.");
    EXPECT_TRUE(rec.take().empty());
}

TEST(VectorText, BarMarksCharactersWithoutGlyph)
{
    StrokeRecorder rec;
    draw_vector_text(100, 50, 10, "a#");
    std::vector<Stroke> s = rec.take();
    ASSERT_FALSE(s.empty());
    // 'a' advances 30 from 100; the bar of '#' spans its cell on the baseline.
    EXPECT_EQ(s.back(), seg(130, 90, 150, 90));
}

// ---------------------------------------------------------------------------
// On the screen

class VectorScreen : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        SDL_FillRect(screen, nullptr, 0);
    }
};

TEST_F(VectorScreen, EmptyTextSetsWholeScreenClip)
{
    SDL_Rect small = {10, 10, 5, 5};
    SDL_SetClipRect(screen, &small);
    EXPECT_EQ(draw_vector_text(0, 0, 25, ""), 0);
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    EXPECT_EQ(clip.x, 0);
    EXPECT_EQ(clip.y, 0);
    EXPECT_EQ(clip.w, 320);
    EXPECT_EQ(clip.h, 240);
}

TEST_F(VectorScreen, CapitalALandsOnItsPixels)
{
    vector_text_colour = 255;
    unsigned white = pixel_palette[255];
    ASSERT_NE(white, 0u);
    draw_vector_text(-50, 300, 25, "A");
    // Ends of both legs, the apex and the crossbar.
    EXPECT_EQ(read_pixel(screen, 151, 190), white);
    EXPECT_EQ(read_pixel(screen, 160, 190), white);
    EXPECT_EQ(read_pixel(screen, 157, 173), white);
    for (int x = 154; x <= 158; x++)
        EXPECT_EQ(read_pixel(screen, x, 181), white) << x;
    // Inside the letter and beside it nothing is drawn.
    EXPECT_EQ(read_pixel(screen, 157, 186), 0u);
    EXPECT_EQ(read_pixel(screen, 150, 181), 0u);
    EXPECT_EQ(read_pixel(screen, 162, 181), 0u);
}

TEST_F(VectorScreen, DotIsOnePixelInDotColour)
{
    vector_text_colour = 100;
    unsigned colour = pixel_palette[100];
    ASSERT_NE(colour, 0u);
    draw_vector_text(0, -100, 25, ".");  // dot at (0, 0): pixel (160, 143)
    EXPECT_EQ(read_pixel(screen, 160, 143), colour);
    int lit = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            lit += read_pixel(screen, x, y) != 0;
    EXPECT_EQ(lit, 1);
}

TEST_F(VectorScreen, OffScreenStrokesAreClipped)
{
    vector_text_colour = 255;
    // Far off to the side and near the viewer: nothing to see, no crash.
    draw_vector_text(30000, 599, 25, "WWWW");
    draw_vector_text(-30000, 599, 25, "WWWW");
    int lit = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            lit += read_pixel(screen, x, y) != 0;
    EXPECT_EQ(lit, 0);
}

}  // namespace
