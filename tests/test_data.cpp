// test_data.cpp -- the shipped data files: the two font images and the
// seven sound effects, read back as start-up and the mixer read them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdl/SFont.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

// Checks the shipped font images and sound effects through paths relative to the working
// directory, so the tests must run where font/ and sounds/ lie. The font tests load both images
// once and read them pixel by pixel; where they need a font record, font_from() builds one on a
// fresh copy, and glyph() uses its column table to cut cells out of the shared image. The sound
// tests parse each file with read_wav() into left and right samples and measure length, level,
// pitch and energy. The last test compares the files byte for byte with fresh output of the
// generator.
const char* const white_path = "font/font_whiteonblack.bmp";
const char* const black_path = "font/font_blackonwhite.bmp";

struct Rgb {
    int r, g, b;
    // The gtest equality checks need this operator.
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

const Rgb magenta = {255, 0, 255};
const Rgb white = {255, 255, 255};
const Rgb black = {0, 0, 0};

// GetPixel yields the raw pixel value, which depends on the surface's format. Decoding it with
// SDL_GetRGB lets images of different depths, palettes included, be compared by colour.
Rgb rgb_at(SDL_Surface* s, int x, int y)
{
    SDL_LockSurface(s);
    Uint32 v = GetPixel(s, x, y);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

// Both images loaded once, as plain surfaces straight from the files.
class FontImages : public ::testing::Test {
protected:
    // Owned by the suite and shared by its tests, so these must not be passed to font_init, which
    // would take them over and set a colour key on them.
    static SDL_Surface* on_black;  // white glyphs
    static SDL_Surface* on_white;  // black glyphs

    static void SetUpTestSuite()
    {
        // Must precede SDL_Init, which reads the variable. The dummy driver needs no display, and
        // the final 0 keeps a value already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        on_black = SDL_LoadBMP(white_path);
        on_white = SDL_LoadBMP(black_path);
    }
    static void TearDownTestSuite()
    {
        if (on_black)
            SDL_FreeSurface(on_black);
        if (on_white)
            SDL_FreeSurface(on_white);
        on_black = on_white = nullptr;
        SDL_Quit();
    }
    void SetUp() override
    {
        // A failed load is reported here rather than in the suite set-up; the fatal failure keeps
        // the test body from running on a null image.
        ASSERT_NE(on_black, nullptr) << white_path << ": " << SDL_GetError();
        ASSERT_NE(on_white, nullptr) << black_path << ": " << SDL_GetError();
    }

    // The glyph of c as the font cuts it: 8 x 8 ink flags, found through
    // the marker row the way the font finds it.
    static std::vector<bool> glyph(SDL_Surface* s, const BitmapFont* f, int c, Rgb ink)
    {
        std::vector<bool> cell(64);
        // Each marker run adds its start and its end to the table, so a glyph's left edge is the
        // odd entry after its run: '!' uses entry 1, 'A' entry 65. The code must be 33 to 126; a
        // space would give index -1.
        int left = f->char_pos[2 * (c - 33) + 1];
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                cell[y * 8 + x] = rgb_at(s, left + x, y + 1) == ink;
        return cell;
    }
};

SDL_Surface* FontImages::on_black = nullptr;
SDL_Surface* FontImages::on_white = nullptr;

// A font record over a fresh copy of an image: font_init takes the surface
// over and keys out its bottom-left colour.
BitmapFont* font_from(const char* path)
{
    // A file that fails to load passes null on, and font_init answers null with null, so callers
    // check the result once. They release the record with font_free.
    return font_init(SDL_LoadBMP(path));
}

TEST_F(FontImages, MarkerRowDelimitsEveryPrintableCharacter)
{
    struct {
        SDL_Surface* image;
        const char* path;
        Rgb paper;
    } cases[] = {{on_black, white_path, black}, {on_white, black_path, white}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.path);
        EXPECT_EQ(tc.image->h, 9);  // the marker row and 8 glyph rows

        // One run before each glyph '!'..'~' and one after the last.
        int runs = 0;
        for (int x = 0; x < tc.image->w; x++) {
            Rgb p = rgb_at(tc.image, x, 0);
            if (p == magenta) {
                // Counts a run at its first pixel, where the left neighbour is not magenta. The
                // test for x == 0 comes first so that column -1 is not read.
                if (x == 0 || !(rgb_at(tc.image, x - 1, 0) == magenta))
                    runs++;
            } else {
                EXPECT_EQ(p, tc.paper) << "row 0, x " << x;
            }
        }
        // There are 94 glyphs from '!' to '~', and one closing run makes 95. With two table
        // entries per run, the font must hold 190.
        EXPECT_EQ(runs, 95);

        BitmapFont* f = font_from(tc.path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->filled, 190);
        for (int c = 33; c <= 126; c++) {
            int ofs = 2 * (c - 33) + 1;
            // put_string takes a glyph whose table index lies beyond max_pos as a blank, so even
            // the last index, 187 for '~', must not exceed it.
            ASSERT_LE(ofs, f->max_pos) << "'" << (char)c << "' would advance like a space";
            EXPECT_EQ(f->char_pos[ofs + 1] - f->char_pos[ofs], 8) << "advance of '" << (char)c << "'";
        }
        // The space has no cell of its own and advances by the width of '!'.
        EXPECT_EQ(f->char_pos[2] - f->char_pos[1], 8) << "advance of the space";
        font_free(f);
    }
}

TEST_F(FontImages, BackgroundIsTheKeyAndTheImagesAreInverses)
{
    // font_init takes the bottom-left pixel as the transparent colour. If it held ink, the letters
    // would vanish and the paper would be drawn.
    EXPECT_EQ(rgb_at(on_black, 0, on_black->h - 1), black);
    EXPECT_EQ(rgb_at(on_white, 0, on_white->h - 1), white);

    ASSERT_EQ(on_black->w, on_white->w);
    ASSERT_EQ(on_black->h, on_white->h);
    for (int x = 0; x < on_black->w; x++) {
        EXPECT_EQ(rgb_at(on_black, x, 0) == magenta, rgb_at(on_white, x, 0) == magenta) << "x " << x;
        for (int y = 1; y < on_black->h; y++) {
            Rgb a = rgb_at(on_black, x, y), b = rgb_at(on_white, x, y);
            ASSERT_TRUE(a == white || a == black) << x << "," << y;
            // With both images limited to pure black and white, 255 and 0 must swap in each
            // channel.
            ASSERT_EQ(a.r, 255 - b.r) << x << "," << y;
            ASSERT_EQ(a.g, 255 - b.g) << x << "," << y;
            ASSERT_EQ(a.b, 255 - b.b) << x << "," << y;
        }
    }
}

TEST_F(FontImages, GlyphsAreTheConsoleFontsInCodeOrder)
{
    BitmapFont* f = font_from(white_path);
    ASSERT_NE(f, nullptr);
    std::vector<std::vector<bool>> cells;
    for (int c = 33; c <= 126; c++) {
        std::vector<bool> cell = glyph(on_black, f, c, white);
        int ink = 0;
        for (bool b : cell)
            ink += b;
        EXPECT_GT(ink, 0) << "'" << (char)c << "' is empty";
        // Compares the cell with each earlier one, so a glyph stored twice is caught whatever the
        // distance between the copies. Entry k belongs to character 33 + k, which the message
        // uses.
        for (size_t k = 0; k < cells.size(); k++)
            EXPECT_NE(cell, cells[k]) << "'" << (char)c << "' looks like '" << (char)(33 + k) << "'";
        cells.push_back(cell);
    }

    // A glyph order shifted by one, or a font read without its code table,
    // puts these shapes in the wrong rows.
    struct {
        char c;
        int top, bottom;  // rows holding all of the ink
    } shapes[] = {{'_', 6, 7}, {'^', 0, 3}, {'-', 2, 5}, {'.', 4, 7}, {'A', 0, 7}, {'0', 0, 7}};
    for (const auto& s : shapes) {
        std::vector<bool> cell = glyph(on_black, f, s.c, white);
        // Start values outside the cell, so the first ink pixel replaces both.
        int first = 8, last = -1;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                if (cell[y * 8 + x]) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
        EXPECT_GE(first, s.top) << "'" << s.c << "'";
        EXPECT_LE(last, s.bottom) << "'" << s.c << "'";
        // A blank cell would pass the two checks above but gives -1 - 8 = -9 here and fails. 'A'
        // and '0' must span at least six rows.
        EXPECT_GE(last - first, s.c == 'A' || s.c == '0' ? 5 : 0) << "'" << s.c << "'";
    }

    // Bits read in the wrong order mirror every glyph: '/' would lean the
    // other way and the brackets would face outwards.
    auto mean_x = [&](char c, int from_row, int to_row) {
        // Averages the column of the ink within the given rows, or returns -1, left of the whole
        // cell, if there is none.
        std::vector<bool> cell = glyph(on_black, f, c, white);
        double sum = 0;
        int n = 0;
        for (int y = from_row; y <= to_row; y++)
            for (int x = 0; x < 8; x++)
                if (cell[y * 8 + x]) {
                    sum += x;
                    n++;
                }
        return n ? sum / n : -1.0;
    };
    // The top three rows of '/' must lie further right than its bottom three; the rows between are
    // left out.
    EXPECT_GT(mean_x('/', 0, 2), mean_x('/', 5, 7));
    EXPECT_LT(mean_x('(', 0, 7), mean_x(')', 0, 7));
    EXPECT_LT(mean_x('[', 0, 7), mean_x(']', 0, 7));
    font_free(f);
}

// Drawn through put_string, each glyph lands on the pen, 8 pixels apart,
// with the background keyed out and nothing outside its 8 columns.
TEST_F(FontImages, PutStringDrawsEachGlyphAtThePen)
{
    BitmapFont* f = font_from(white_path);
    ASSERT_NE(f, nullptr);
    SDL_Surface* dst = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 20, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(dst, nullptr);
    // Neither ink nor paper, so a background pixel that was painted instead of keyed out shows up.
    const Rgb grey = {90, 90, 90};

    struct {
        int pen;
        // The cases cover the left edge, odd pens, a space between letters, the last glyph and a
        // pen at -3 that clips the first glyph.
        const char* text;
    } cases[] = {{0, "A"}, {1, "0"}, {37, "Tumbix"}, {0, "a b~"}, {-3, "W!"}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.text) + " at " + std::to_string(tc.pen));
        SDL_FillRect(dst, nullptr, SDL_MapRGB(dst->format, grey.r, grey.g, grey.b));
        put_string(dst, f, tc.pen, 5, tc.text);

        std::string text = tc.text;
        int width = 8 * (int)text.size();
        for (int x = 0; x < dst->w; x++) {
            for (int y = 0; y < dst->h; y++) {
                // Finds the character that covers column x: with the pen at 37, x = 46 is 9
                // columns in, so k is 1 and the cell column is 1. Outside the text k can be out of
                // range, so the bounds below are tested before text[k] is read.
                int k = (x - tc.pen) / 8;
                Rgb want = grey;
                if (x >= tc.pen && x < tc.pen + width && y >= 5 && y < 13 && text[k] != ' ') {
                    std::vector<bool> cell = glyph(on_black, f, (unsigned char)text[k], white);
                    if (cell[(y - 5) * 8 + (x - tc.pen) % 8])
                        want = white;
                }
                ASSERT_EQ(rgb_at(dst, x, y), want) << "at " << x << "," << y;
            }
        }
    }
    SDL_FreeSurface(dst);
    font_free(f);
}

// ---------------------------------------------------------------------------
// Sound effects.

const char* const effect_names[] = {"start",    "end",      "colize",  "destroy1",
                                    "destroy2", "creator1", "creator2"};

// ok is set once a 16-bit stereo data chunk has been read, and error names what stopped the
// parser. left and right get one sample each per frame, so they have equal lengths.
struct Wav {
    bool ok = false;
    std::string error;
    int format = 0, channels = 0, rate = 0, byte_rate = 0, block_align = 0, bits = 0;
    std::vector<int16_t> left, right;
};

uint32_t le32(const unsigned char* p)
{
    // Joining the bytes by hand works whatever the host's byte order and the pointer's alignment:
    // 22 56 00 00 in hex gives 22050. The top byte is widened first because shifting 128 or more
    // by 24 would overflow an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t le16(const unsigned char* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

// A file that cannot be opened gives an empty vector, just like an empty file, so callers have to
// check for that.
std::vector<unsigned char> read_bytes(const std::string& path)
{
    std::vector<unsigned char> d;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return d;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        d.insert(d.end(), buf, buf + n);
    fclose(f);
    return d;
}

Wav read_wav(const std::string& path)
{
    Wav w;
    std::vector<unsigned char> d = read_bytes(path);
    // The length test comes first and keeps the comparisons from reading past a short file.
    if (d.size() < 12 || memcmp(&d[0], "RIFF", 4) || memcmp(&d[8], "WAVE", 4)) {
        w.error = "no RIFF/WAVE header";
        return w;
    }
    // The stored size leaves out the 8 bytes of the tag and of the size itself: a file of 44 bytes
    // stores 36.
    if (le32(&d[4]) != d.size() - 8) {
        w.error = "RIFF size does not match the file";
        return w;
    }
    bool have_fmt = false;
    // Walks the chunks from behind the 12-byte header as long as a whole chunk header fits. Chunks
    // of other kinds are stepped over.
    for (size_t p = 12; p + 8 <= d.size();) {
        uint32_t size = le32(&d[p + 4]);
        const unsigned char* body = &d[p + 8];
        if (p + 8 + size > d.size()) {
            w.error = "chunk runs past the end";
            return w;
        }
        // The basic fields take 16 bytes; a longer format chunk is accepted and its extra bytes
        // are ignored. A data chunk is decoded only after this one, since its layout is not known
        // before.
        if (!memcmp(&d[p], "fmt ", 4) && size >= 16) {
            w.format = le16(body);
            w.channels = le16(body + 2);
            w.rate = (int)le32(body + 4);
            w.byte_rate = (int)le32(body + 8);
            w.block_align = le16(body + 12);
            w.bits = le16(body + 14);
            have_fmt = true;
        } else if (!memcmp(&d[p], "data", 4) && have_fmt && w.channels == 2 && w.bits == 16) {
            // One frame is 4 bytes, left sample then right; an incomplete frame at the end is
            // dropped.
            for (uint32_t i = 0; i + 4 <= size; i += 4) {
                w.left.push_back((int16_t)le16(body + i));
                w.right.push_back((int16_t)le16(body + i + 2));
            }
            w.ok = true;
        }
        // Chunks are padded to an even length that their size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14 bytes.
        p += 8 + size + (size & 1);
    }
    if (!w.ok)
        w.error = "no 16-bit stereo data chunk";
    return w;
}

// Zero crossings per second of one channel over [from, to).
double crossing_rate(const std::vector<int16_t>& s, size_t from, size_t to)
{
    // Each cycle of a plain tone crosses zero twice, so 440 Hz gives about 880. Zero counts as
    // positive. The range must not be empty, and the result assumes 22050 frames per second.
    int n = 0;
    for (size_t i = from + 1; i < to; i++)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n * 22050.0 / (double)(to - from);
}

// The sum is not divided by the length, so a longer effect scores higher at equal loudness.
// Doubles are needed: three squares of 30000 already exceed an int.
double energy(const Wav& w)
{
    double e = 0;
    for (size_t i = 0; i < w.left.size(); i++)
        e += (double)w.left[i] * w.left[i] + (double)w.right[i] * w.right[i];
    return e;
}

TEST(SoundFiles, AreShortAudibleStereoAtTheMixersRate)
{
    for (const char* name : effect_names) {
        std::string path = std::string("sounds/") + name + ".wav";
        SCOPED_TRACE(path);
        Wav w = read_wav(path);
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_EQ(w.format, 1);  // PCM
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.rate, 22050);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.block_align, 4);
        EXPECT_EQ(w.byte_rate, 22050 * 4);
        // Lengths are in frames: 22050 / 50 = 441 frames is 20 ms.
        EXPECT_GT(w.left.size(), 22050u / 50) << "shorter than 20 ms";
        EXPECT_LT(w.left.size(), 22050u) << "a second or longer";

        int peak = 0;
        for (size_t i = 0; i < w.left.size(); i++)
            peak = std::max({peak, std::abs((int)w.left[i]), std::abs((int)w.right[i])});
        EXPECT_GT(peak, 3000) << "too quiet to hear";
        EXPECT_LT(peak, 32000) << "clipped or at full scale";
        // Short ramps at both ends: no click when the effect starts or stops.
        EXPECT_LT(std::abs((int)w.left.front()), 500);
        EXPECT_LT(std::abs((int)w.left.back()), 500);
        EXPECT_LT(std::abs((int)w.right.back()), 500);

        // And SDL's own reader, which the mixer goes through, agrees.
        SDL_AudioSpec wav_format;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &wav_format, &buf, &len), nullptr) << SDL_GetError();
        EXPECT_EQ(wav_format.freq, 22050);
        EXPECT_EQ(wav_format.format, AUDIO_S16LSB);
        EXPECT_EQ(wav_format.channels, 2);
        // SDL reports the length in bytes, 4 for each frame.
        EXPECT_EQ(len, w.left.size() * 4);
        SDL_FreeWAV(buf);
    }
}

TEST(SoundFiles, PitchMovesTheWayEachEffectMeans)
{
    struct {
        const char* name;
        bool rises;
    } cases[] = {{"start", true}, {"end", false}, {"creator1", true}, {"creator2", true}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Wav w = read_wav(std::string("sounds/") + tc.name + ".wav");
        ASSERT_TRUE(w.ok) << w.error;
        // Compares the first third with the last and ignores the middle. The factor 1.3 asks for a
        // clear change: from 600 crossings per second, a rising effect must end above 780.
        size_t third = w.left.size() / 3;
        double first = crossing_rate(w.left, 0, third);
        double last = crossing_rate(w.left, w.left.size() - third, w.left.size());
        if (tc.rises)
            EXPECT_GT(last, first * 1.3) << first << " -> " << last;
        else
            EXPECT_LT(last, first / 1.3) << first << " -> " << last;
    }
}

TEST(SoundFiles, PlayerAndBossExplosionIsTheBiggerOne)
{
    Wav small = read_wav("sounds/destroy1.wav");
    Wav big = read_wav("sounds/destroy2.wav");
    ASSERT_TRUE(small.ok && big.ok);
    EXPECT_GT(big.left.size(), small.left.size());
    EXPECT_GT(energy(big), 1.5 * energy(small));
}

// The shipped effects are exactly what the synthesizer makes, so a change
// to it cannot go out without the files being regenerated.
TEST(SoundFiles, MatchTheirGenerator)
{
    // The generator is a separate program, so its absence skips the test instead of failing it.
    if (access("./make-sounds", X_OK) != 0)
        GTEST_SKIP() << "make-sounds not built";
    TempDir dir(false);
    ASSERT_FALSE(dir.path().empty());
    std::string cmd = child_command("./make-sounds") + " " + dir.path() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* name : effect_names) {
        std::string fresh = dir.path() + "/" + name + ".wav";
        std::vector<unsigned char> made = read_bytes(fresh);
        // Needed because two files that both cannot be read give two empty vectors, which would
        // compare equal below.
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == read_bytes(std::string("sounds/") + name + ".wav"))
            << name << ".wav differs from make-sounds' output";
    }
}

}  // namespace
