// test_glyphs.cpp -- the strokes of the vector font's characters, caught in
// plane coordinates through the recording seam.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/stroke_recorder.h"
#include "text/vector_font.h"

namespace {

// Checks the strokes that draw_vector_text emits for single characters, without looking at pixels.
// glyph() draws one character at a fixed pen with a StrokeRecorder in place and returns the
// strokes sorted. The tests build the expected strokes with helpers that take offsets from that
// pen, and sort them too, so the drawing order does not matter. The last two tests check only the
// extent of the strokes, over whole ranges of characters.
constexpr int S = 25;
constexpr int PX = 40, PY = 100;  // pen of every glyph below

// Signs for the sx and sy of quarter(), with y growing downwards. LEFT equals UP and RIGHT equals
// DOWN, so only the argument position tells the axes apart: sx first, then sy.
enum { UP = -1, DOWN = 1, LEFT = -1, RIGHT = 1 };

std::vector<Stroke> glyph(char c, int s = S)
{
    StrokeRecorder rec;
    char text[2] = {c, 0};
    draw_vector_text(PX, PY, s, text);
    return rec.take_sorted();
}

// Quarter arcs of radius S centred on the pen offset (cx, cy).
void quarter(std::vector<Stroke>& v, int cx, int cy, int sx, int sy)
{
    // The radius is S whatever size glyph() was given, so these arcs match only glyphs drawn at
    // the default size.
    add_quarter(v, PX + cx, PY + cy, S, sx, sy);
}
void circle(std::vector<Stroke>& v, int cx, int cy)
{
    quarter(v, cx, cy, LEFT, UP);
    quarter(v, cx, cy, RIGHT, UP);
    quarter(v, cx, cy, LEFT, DOWN);
    quarter(v, cx, cy, RIGHT, DOWN);
}
Stroke pseg(int x1, int y1, int x2, int y2) { return seg(PX + x1, PY + y1, PX + x2, PY + y2); }

TEST(Glyphs, SmallOIsTheClassCircleAlone)
{
    std::vector<Stroke> want;
    circle(want, S, 3 * S);
    EXPECT_EQ(glyph('o'), sorted(want));
}

TEST(Glyphs, ZeroAndCapitalOAreTheSameTallOval)
{
    std::vector<Stroke> want;
    quarter(want, S, 3 * S, LEFT, DOWN);
    quarter(want, S, 3 * S, RIGHT, DOWN);
    quarter(want, S, S, LEFT, UP);
    quarter(want, S, S, RIGHT, UP);
    // The straight sides join the arc ends: the upper arcs stop at y = S and the lower ones start
    // at 3 * S, giving x = 40 and x = 90 from y = 125 to 175.
    want.push_back(pseg(0, S, 0, 3 * S));
    want.push_back(pseg(2 * S, S, 2 * S, 3 * S));
    EXPECT_EQ(glyph('0'), sorted(want));
    EXPECT_EQ(glyph('O'), sorted(want));
}

TEST(Glyphs, EightIsTwoCircles)
{
    std::vector<Stroke> want;
    circle(want, S, 3 * S);
    circle(want, S, S);
    EXPECT_EQ(glyph('8'), sorted(want));
}

TEST(Glyphs, CapitalSIsSixQuarterArcs)
{
    std::vector<Stroke> want;
    // Two stacked circles, each short of one quarter: the lower lacks its upper left, the upper
    // its lower right. They meet at (S, 2 * S).
    quarter(want, S, 3 * S, RIGHT, UP);
    quarter(want, S, 3 * S, LEFT, DOWN);
    quarter(want, S, 3 * S, RIGHT, DOWN);
    quarter(want, S, S, LEFT, UP);
    quarter(want, S, S, LEFT, DOWN);
    quarter(want, S, S, RIGHT, UP);
    EXPECT_EQ(glyph('S'), sorted(want));
}

TEST(Glyphs, CapitalMIsThreeWideAndPullsThePenBack)
{
    // Integer division gives 12, so the middle point of the M lies at x = 25 + 12 = 37 from the
    // pen.
    const int h = S / 2;
    std::vector<Stroke> want = {pseg(0, 0, 0, 4 * S), pseg(0, 0, S + h, 2 * S),
                                pseg(S + h, 2 * S, 3 * S, 0), pseg(3 * S, 0, 3 * S, 4 * S)};
    EXPECT_EQ(glyph('M'), sorted(want));
    StrokeRecorder rec;
    // Drawn from x = 0, so the result can be compared directly with the measured width: both are
    // 100, one S more than the strokes span.
    EXPECT_EQ(draw_vector_text(0, 0, S, "M"), 4 * S);
    EXPECT_EQ(measure_vector_text(S, "M"), 4 * S);
}

TEST(Glyphs, ApostropheAndCommaLeanByOneUnit)
{
    EXPECT_EQ(glyph('\''), sorted({pseg(0, 0, -1, S)}));
    EXPECT_EQ(glyph(','), sorted({pseg(-1, 5 * S, 0, 4 * S)}));
    // The lean does not scale: at size 3 the foot is still one unit left, at (39, 103).
    EXPECT_EQ(glyph('\'', 3), sorted({seg(PX, PY, PX - 1, PY + 3)}));
}

TEST(Glyphs, PlusHasItsStrokesAndTheBar)
{
    std::vector<Stroke> want = {pseg(0, 2 * S, S, 2 * S), pseg(2 * S, 0, 2 * S, 4 * S),
                                pseg(0, 4 * S, 2 * S, 4 * S)};
    EXPECT_EQ(glyph('+'), sorted(want));
}

TEST(Glyphs, CrossbarOfAIsSymmetricForOddSize)
{
    std::vector<Stroke> a = glyph('A');
    // The literals hold for S = 25 only: 25 / 2 = 12 in from the left, and 50 - 12 = 38 on the
    // right.
    EXPECT_NE(std::find(a.begin(), a.end(), pseg(12, 50, 38, 50)), a.end());
}

TEST(Glyphs, DotsOfFullStopIAndQuestionMark)
{
    EXPECT_EQ(glyph('.'), sorted({dot(PX, PY + 4 * S)}));
    EXPECT_EQ(glyph('i'), sorted({dot(PX, PY + S), pseg(0, 2 * S, 0, 4 * S)}));
    std::vector<Stroke> q = glyph('?');
    EXPECT_EQ(std::count_if(q.begin(), q.end(), [](const Stroke& k) { return k.kind == 1; }), 1);
    EXPECT_NE(std::find(q.begin(), q.end(), dot(PX + S, PY + 4 * S)), q.end());
}

// Every printable character: those with a glyph keep inside their cell
// (the leaning apostrophe and comma one unit left of it), the others draw
// nothing but the bar, and the space draws nothing at all.
TEST(Glyphs, EveryPrintableCharacterStaysInItsCell)
{
    const char* no_glyph = "!\"#$&*:;<=>@[]\\^_`{}|~";
    for (int c = 32; c < 127; c++) {
        std::vector<Stroke> g = glyph((char)c);
        SCOPED_TRACE(std::string(1, (char)c));
        // The space needs its own branch: it is not in no_glyph, and the last branch demands
        // strokes.
        if (c == ' ') {
            EXPECT_TRUE(g.empty());
        } else if (strchr(no_glyph, c)) {
            EXPECT_EQ(g, sorted({pseg(0, 4 * S, 2 * S, 4 * S)}));
        } else {
            // Without this an empty glyph would pass, as the loop below would check nothing.
            ASSERT_FALSE(g.empty());
            int width = strchr("mwMW", c) ? 4 * S : 2 * S;
            for (const Stroke& k : g) {
                for (int x : {k.x1, k.x2}) {
                    EXPECT_GE(x, PX - 1);
                    EXPECT_LE(x, PX + width);
                }
                for (int y : {k.y1, k.y2}) {
                    EXPECT_GE(y, PY);
                    EXPECT_LE(y, PY + 6 * S);
                }
            }
        }
    }
}

// Descenders reach 6s, capitals stay within 4s.
TEST(Glyphs, DescendersAndCapitalHeights)
{
    auto deepest = [](char c) {
        // Starting from 0 means a character without strokes yields 0 and fails the comparisons
        // below.
        int d = 0;
        for (const Stroke& k : glyph(c))
            d = std::max(d, std::max(k.y1, k.y2) - PY);
        return d;
    };
    for (char c : std::string("gjy"))
        EXPECT_EQ(deepest(c), 6 * S) << c;
    for (char c : std::string("pq"))
        EXPECT_EQ(deepest(c), 6 * S) << c;
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        EXPECT_EQ(deepest(c), 4 * S) << c;
}

}  // namespace
