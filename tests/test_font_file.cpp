// test_font_file.cpp -- font images the game must refuse at start-up with
// its font error and status 255: a header claiming a huge image, no marker
// row, a FIFO in the file's place; without blowing up the memory or hanging.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "sdl/font_file.h"
#include "support/child_run.h"
#include "support/game_env.h"
#include "support/temp_dir.h"

namespace {

const char* const font_name = "font/font_blackonwhite.bmp";

void put_le32(std::string& s, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        s[at + k] = (char)((v >> (8 * k)) & 0xff);
}

uint32_t get_le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; k--)
        v = v << 8 | (unsigned char)s[at + k];
    return v;
}

bool write_text(const std::string& path, const std::string& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

// The shipped font with its header claiming 32767 x 32767 pixels.
void huge_header(const std::string& shipped)
{
    std::string bmp = read_file(shipped);
    put_le32(bmp, 18, 32767);
    put_le32(bmp, 22, 32767);
    ASSERT_TRUE(write_text(font_name, bmp));
}

// The shipped font with its top row (the last one stored) painted white:
// no marker runs, so every glyph would be empty.
void no_marker_row(const std::string& shipped)
{
    std::string bmp = read_file(shipped);
    uint32_t offset = get_le32(bmp, 10), width = get_le32(bmp, 18), height = get_le32(bmp, 22);
    ASSERT_EQ(bmp[28], 24);
    size_t stride = (width * 3 + 3) / 4 * 4;
    size_t top = offset + stride * (height - 1);
    ASSERT_LE(top + width * 3, bmp.size());
    for (size_t k = 0; k < width * 3; k++)
        bmp[top + k] = (char)0xff;
    ASSERT_TRUE(write_text(font_name, bmp));
}

void fifo(const std::string&)
{
    ASSERT_EQ(mkfifo(font_name, 0644), 0);
}

struct BadFont {
    const char* name;
    void (*make)(const std::string& shipped);
};

class BadFontFile : public ::testing::TestWithParam<BadFont> {};

TEST_P(BadFontFile, IsRefusedWithTheFontErrorQuicklyAndInLittleMemory)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    ASSERT_EQ(mkdir("font", 0755), 0);
    ASSERT_TRUE(dir.link_from_origin("sounds"));
    ASSERT_TRUE(copy_file(dir.origin() + "/font/font_whiteonblack.bmp",
                          "font/font_whiteonblack.bmp"));
    GetParam().make(dir.origin() + "/" + font_name);
    if (HasFatalFailure())
        return;

    const long base_kb = child_base_peak_kb();
    ChildResult r = run_in_child([] {
        game_env_up();
        return 0;
    }, 20000);
    EXPECT_FALSE(r.timed_out) << "start-up hung";
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.output.find("Error loading font_blackonwhite.bmp\n"), std::string::npos) << r.output;
    // Start-up itself needs a few tens of megabytes; the huge header made
    // it allocate gigabytes.
    EXPECT_LT(r.peak_kb, base_kb + 150 * 1024) << "a child that does nothing peaks at " << base_kb << " kB";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFontFile,
                         ::testing::Values(BadFont{"HugeHeader", huge_header},
                                           BadFont{"NoMarkerRow", no_marker_row},
                                           BadFont{"Fifo", fifo}),
                         [](const ::testing::TestParamInfo<BadFont>& i) { return i.param.name; });

// The header check alone: what a font can be, and sizes no font needs.
TEST(FontFileHeader, AcceptsFontSizesAndRefusesTheRest)
{
    struct Case {
        const char* name;
        uint32_t info_size;
        int32_t width, height;
        long file_size;
        int sane;
    };
    const Case cases[] = {
        {"the shipped size", 40, 942, 9, 25506, 1},
        {"stored top-down", 40, 942, -9, 25506, 1},
        {"huge", 40, 32767, 32767, 25506, 0},
        {"too wide", 40, FONT_FILE_MAX_WIDTH + 1, 9, 1 << 24, 0},
        {"too high", 40, 300, FONT_FILE_MAX_HEIGHT + 1, 1 << 24, 0},
        {"more pixels than the file holds", 40, 4000, 100, 25506, 0},
        {"no width", 40, 0, 9, 25506, 0},
        {"no height", 40, 942, 0, 25506, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string h(54, '\0');
        h[0] = 'B';
        h[1] = 'M';
        put_le32(h, 14, c.info_size);
        put_le32(h, 18, (uint32_t)c.width);
        put_le32(h, 22, (uint32_t)c.height);
        EXPECT_EQ(font_file_header_sane((const unsigned char*)h.data(), c.file_size), c.sane);
    }
    std::string os2(26, '\0');
    os2[0] = 'B';
    os2[1] = 'M';
    put_le32(os2, 14, 12);
    os2[18] = (char)(942 & 0xff);
    os2[19] = (char)(942 >> 8);
    os2[20] = 9;
    EXPECT_EQ(font_file_header_sane((const unsigned char*)os2.data(), 25506), 1);
    EXPECT_EQ(font_file_header_sane((const unsigned char*)"PK\3\4", 4), 0);
}

}  // namespace
