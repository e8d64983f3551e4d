// test_demo_file.cpp -- a demo as it is recorded and as it is left: the old
// file whole until the new one is, whole steps on disk every second, the
// size limit, a recording that never ended, and what is not a file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/title.h"
#include "platform/buttons.h"
#include "platform/pad.h"
#include "platform/version.h"
#include "session/demo.h"
#include "session/netplay.h"
#include "platform/platform_seams.h"
#include "support/child_run.h"
#include "support/demo_header.h"
#include "support/endless_demo.h"
#include "support/game_env.h"
#include "support/temp_dir.h"

namespace {

DemoHeader sample_header()
{
    return sample_demo_header(7);
}

// Step s of a pattern whose runs are short and long.
void pattern_step(long s, unsigned char* seen)
{
    memset(seen, 0, ALL_BUTTONS);
    seen[BUTTON_RIGHT] = (s / 40) % 2;
    seen[JOY_BUTTON_BASE + 9] = s % 7 == 0;
}

struct Parsed {
    int ok = 0;
    long steps = -1;
    DemoHeader header = {};
    std::string error;
};

Parsed parse(const std::string& bytes)
{
    Parsed p;
    char error[200] = "";
    p.ok = demo_parse((const uint8_t*)bytes.data(), bytes.size(), &p.header, &p.steps, error, sizeof error);
    p.error = error;
    return p;
}

void write_text(const char* path, const std::string& text)
{
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

class DemoRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.entered());
        title_notice_count = 0;
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        demo_record_close();
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        title_notice_count = 0;
    }
    TempDir dir;
};

// The old demo stays whole while the new one is recorded (it was cut to
// nothing when the recording began); the temporary beside it holds every
// step up to the last second, whole, so a recording killed now replays to
// there; the end puts the new file in place.
TEST_F(DemoRecording, TheOldFileStaysAndWholeStepsReachTheDiskEverySecond)
{
    write_text("r.tdm", "the old demo");
    char error[200] = "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(demo_record_open("r.tdm", sample_header(), error, sizeof error), 1) << error;
    const std::string said = testing::internal::GetCapturedStdout();
    const size_t at = said.find("./.r.tdm.tumbix-tmp-");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string temp = said.substr(at, said.find(',', at) - at);
    unsigned char seen[ALL_BUTTONS];
    const long total = 10 * DEMO_FLUSH_STEPS + 7;
    for (long s = 0; s < total; s++) {
        pattern_step(s, seen);
        demo_record_step(seen);
        // After every step: what is on disk is whole steps, none more than
        // a second behind.
        Parsed now = parse(read_file(temp));
        ASSERT_EQ(now.ok, 1) << "step " << s << ": " << now.error;
        ASSERT_EQ(now.header.cut_short, 1);
        ASSERT_GT(now.steps, s - DEMO_FLUSH_STEPS) << "step " << s;
        ASSERT_LE(now.steps, s + 1);
        ASSERT_EQ(read_file("r.tdm"), "the old demo") << "step " << s;
    }
    ASSERT_EQ(demo_record_close(), 1);
    Parsed done = parse(read_file("r.tdm"));
    ASSERT_EQ(done.ok, 1) << done.error;
    EXPECT_EQ(done.header.cut_short, 0);
    EXPECT_EQ(done.steps, total);
    EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the temporary was left";
    // Step by step the same buttons as recorded.
    DemoHeader h;
    ASSERT_EQ(demo_load("r.tdm", &h, error, sizeof error), 1) << error;
    unsigned char want[ALL_BUTTONS];
    for (long s = 0; s < total; s++) {
        pattern_step(s, want);
        ASSERT_TRUE(demo_next_step(seen));
        ASSERT_EQ(memcmp(seen, want, ALL_BUTTONS), 0) << "step " << s;
    }
    EXPECT_FALSE(demo_next_step(seen));
}

// 23 hours of play wrote more than the 4 MiB the player takes: the
// recording ends at the limit, whole, and says so on the screen too.
TEST_F(DemoRecording, AtTheSizeLimitTheRecordingEndsWholeAndSaysSo)
{
    char error[200] = "";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(demo_record_open("long.tdm", sample_header(), error, sizeof error), 1) << error;
    unsigned char seen[ALL_BUTTONS] = {};
    long s = 0;
    // Every step another run of 20 buttons: 45 bytes a step.
    for (; s < 200000 && demo_recording(); s++) {
        memset(seen, 0, ALL_BUTTONS);
        for (int k = 0; k < 20; k++)
            seen[(s + 37 * k) % ALL_BUTTONS] = 1;
        demo_record_step(seen);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(demo_recording()) << "still recording after " << s << " steps";
    const std::string bytes = read_file("long.tdm");
    EXPECT_LE(bytes.size(), DEMO_MAX_BYTES);
    EXPECT_GT(bytes.size(), DEMO_MAX_BYTES - 100);
    Parsed p = parse(bytes);
    ASSERT_EQ(p.ok, 1) << p.error;
    EXPECT_EQ(p.header.cut_short, 0);
    EXPECT_EQ(p.steps, s - 1) << "the step that did not fit is the only one left out";
    EXPECT_NE(out.find("long.tdm reached the 4 MiB a demo may have at step " + std::to_string(p.steps)),
              std::string::npos)
        << out;
    EXPECT_NE(err.find("long.tdm reached the 4 MiB"), std::string::npos) << err;
    ASSERT_EQ(title_notice_count, 2);
    EXPECT_STREQ(title_notice_lines[0], "LONG.TDM IS FULL:");
    EXPECT_STREQ(title_notice_lines[1], "RECORDING STOPPED AT 4 MIB");
}

// A step with more buttons down than a record keeps is recorded with the
// lowest, and says so once.
TEST_F(DemoRecording, AStepWithMoreButtonsThanARecordKeepsIsSaid)
{
    char error[200] = "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(demo_record_open("many.tdm", sample_header(), error, sizeof error), 1) << error;
    unsigned char seen[ALL_BUTTONS] = {};
    for (int b = 0; b < DEMO_MAX_DOWN + 6; b++)
        seen[b] = 1;
    for (int s = 0; s < 3; s++) {
        seen[DEMO_MAX_DOWN + 10] = s % 2;
        demo_record_step(seen);
    }
    ASSERT_EQ(demo_record_close(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "a step held " + std::to_string(DEMO_MAX_DOWN + 6) + " buttons down; the " +
                             std::to_string(DEMO_MAX_DOWN) + " lowest are recorded";
    ASSERT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line), out.rfind(line)) << "said more than once";
    EXPECT_EQ(parse(read_file("many.tdm")).steps, 3);
}

// A demo whose recording never ended (it stops after a whole record, as
// a killed recording's temporary does) plays its whole steps and says
// where it stops; cut in its header, in a record or in its end, it is
// refused: the checksum it lacks cannot tell those from damage.
TEST_F(DemoRecording, ADemoThatNeverEndedPlaysToItsLastWholeStepAndSaysWhere)
{
    char error[200] = "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(demo_record_open("whole.tdm", sample_header(), error, sizeof error), 1) << error;
    unsigned char seen[ALL_BUTTONS];
    for (long s = 0; s < 200; s++) {
        pattern_step(s, seen);
        demo_record_step(seen);
    }
    ASSERT_EQ(demo_record_close(), 1);
    testing::internal::GetCapturedStdout();
    const std::string whole = read_file("whole.tdm");
    // Every cut from the header's end to the end's start: whole records
    // play (more steps as the cut moves on), anything else is refused.
    long last = 0;
    int accepted = 0;
    std::vector<size_t> boundaries;
    for (size_t cut = DEMO_HEADER_BYTES; cut + 12 <= whole.size(); cut++) {
        Parsed p = parse(whole.substr(0, cut));
        if (!p.ok) {
            ASSERT_EQ(p.error, "cut short in a step") << cut;
            continue;
        }
        ASSERT_EQ(p.header.cut_short, 1) << cut;
        ASSERT_EQ(p.header.cut_at_byte, (long)cut);
        ASSERT_GE(p.steps, last) << cut;
        last = p.steps;
        accepted++;
        boundaries.push_back(cut);
    }
    EXPECT_EQ(last, 200);
    EXPECT_GE(accepted, 200 / (int)DEMO_FLUSH_STEPS) << "fewer whole records than flushes";
    EXPECT_EQ(parse(whole.substr(0, whole.size() - 13)).error, "cut short in a step");
    // Loaded: it says where it stops, on the screen too, and plays exactly
    // that far.
    const size_t cut = boundaries[boundaries.size() / 2];
    const long steps = parse(whole.substr(0, cut)).steps;
    ASSERT_GT(steps, 0);
    write_text("cut.tdm", whole.substr(0, cut));
    DemoHeader h;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(demo_load("cut.tdm", &h, error, sizeof error), 1) << error;
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string where = "plays to step " + std::to_string(steps) + ", where it stops";
    EXPECT_NE(out.find("demo cut.tdm: cut short"), std::string::npos) << out;
    EXPECT_NE(out.find(where), std::string::npos) << out;
    EXPECT_NE(err.find("cut.tdm is cut short: it plays to step " + std::to_string(steps)), std::string::npos)
        << err;
    ASSERT_GE(title_notice_count, 1);
    EXPECT_EQ(std::string(title_notice_lines[title_notice_count - 1]),
              "DEMO CUT SHORT: STOPS AT STEP " + std::to_string(steps));
    long played = 0;
    unsigned char want[ALL_BUTTONS];
    while (demo_next_step(seen)) {
        pattern_step(played, want);
        ASSERT_EQ(memcmp(seen, want, ALL_BUTTONS), 0) << "step " << played;
        played++;
    }
    EXPECT_EQ(played, steps);

    EXPECT_EQ(parse(whole.substr(0, DEMO_HEADER_BYTES - 1)).error, "cut short in its header");
    EXPECT_EQ(parse(whole.substr(0, whole.size() - 3)).error, "cut short in its end");
}

// A recording that never ended is accepted without a checksum: a bit
// flipped anywhere in a whole demo must still be refused, never taken
// for one (every one of them was refused before).
TEST_F(DemoRecording, EverySingleBitFlipInAWholeDemoIsRefused)
{
    char error[200] = "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(demo_record_open("whole.tdm", sample_header(), error, sizeof error), 1) << error;
    unsigned char seen[ALL_BUTTONS];
    for (long s = 0; s < 300; s++) {
        pattern_step(s, seen);
        demo_record_step(seen);
    }
    ASSERT_EQ(demo_record_close(), 1);
    testing::internal::GetCapturedStdout();
    const std::string whole = read_file("whole.tdm");
    int accepted = 0;
    for (size_t at = 0; at < whole.size(); at++)
        for (int bit = 0; bit < 8; bit++) {
            std::string flipped = whole;
            flipped[at] = (char)(flipped[at] ^ (1 << bit));
            if (parse(flipped).ok) {
                accepted++;
                ADD_FAILURE() << "byte " << at << " bit " << bit << " accepted";
            }
        }
    EXPECT_EQ(accepted, 0) << "of " << whole.size() * 8;
}

// What is not a file is refused at once, by the player and the recorder
// alike: a FIFO hung both in open, and a directory was "a read error".
TEST_F(DemoRecording, AFifoOrADirectoryIsRefusedAtOnce)
{
    ASSERT_EQ(mkfifo("fifo.tdm", 0600), 0);
    ASSERT_EQ(mkdir("dir.tdm", 0700), 0);
    write_text("keep.tdm", "untouched");
    struct Case {
        const char* path;
        const char* says;
    };
    const Case cases[] = {
        {"fifo.tdm", "not a regular file"},
        {"dir.tdm", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto began = std::chrono::steady_clock::now();
        char error[200] = "";
        DemoHeader h;
        EXPECT_EQ(demo_load(c.path, &h, error, sizeof error), 0);
        EXPECT_EQ(std::string(error), std::string("cannot open ") + c.path + ": " + c.says);
        error[0] = '\0';
        EXPECT_EQ(demo_record_open(c.path, sample_header(), error, sizeof error), 0);
        EXPECT_EQ(std::string(error), std::string("cannot write ") + c.path + ": " + c.says);
        EXPECT_FALSE(demo_recording());
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    }
    struct stat st;
    ASSERT_EQ(stat("fifo.tdm", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The header of a real recording, with the sample's start.
std::string sample_header_bytes()
{
    char error[200] = "";
    testing::internal::CaptureStdout();
    EXPECT_EQ(demo_record_open("header.tdm", sample_header(), error, sizeof error), 1) << error;
    demo_record_close();
    testing::internal::GetCapturedStdout();
    return read_file("header.tdm");
}

// A replay took no local button, so the 234-byte demo above played for
// 2.7 years: Escape (back) ends it as its end does.
TEST(DemoReplay, EscapeEndsAReplay)
{
    ChildResult r = run_in_child([] {
        TempDir dir(false);
        if (chdir(dir.path().c_str()) != 0)
            return 13;
        const std::string bytes = endless_demo(sample_header_bytes());
        if (chdir(dir.origin().c_str()) != 0)  // the game's data is there
            return 14;
        const std::string path = dir.path() + "/endless.tdm";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        game_env_up();
        char error[200] = "";
        if (!netplay_play(path.c_str(), error, sizeof error))
            return 10;
        for (int k = 0; k < 50; k++) {
            pad_update();
            if (pad_quit_requested())
                return 11;  // ended on its own
        }
        pad_force(BUTTON_BACK, 1);
        pad_update();
        return pad_quit_requested() ? 0 : 12;
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
