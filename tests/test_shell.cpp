// test_shell.cpp -- the tick schedule: late ticks, second wraps, resync.
#include <gtest/gtest.h>

#include "shell/main_loop.h"
#include "shell/startup.h"
#include "platform/tick_clock.h"
#include "support/game_env.h"
#include "world/world.h"
#include "frontend/input.h"
#include "platform/platform_seams.h"

namespace {

int last_draw = -1;
int64_t work_us = 0;  // how long the frame takes, in virtual time
void fake_draw(int d)
{
    last_draw = d;
    clock_fake_advance(work_us);
}

struct ScheduleCase {
    const char* name;
    int64_t start;          // virtual time when the tick's frame step begins
    long scheduled_start;   // tick_start
    int64_t work;           // time the drawing takes
    int expect_draw;
    int64_t expect_sleep;
    long expect_next_start;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class TickSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(TickSchedule, DrawsAndSleepsAsScheduled)
{
    const ScheduleCase& c = GetParam();
    reset_test_world();
    resync_timer = 0;
    clock_use_fake(c.start);
    tick_start = c.scheduled_start;
    work_us = c.work;
    int drawn = frame_and_timing(fake_draw);
    EXPECT_EQ(drawn, c.expect_draw);
    EXPECT_EQ(last_draw, c.expect_draw);
    EXPECT_EQ(clock_fake_slept(), c.expect_sleep);
    EXPECT_EQ(tick_start, c.expect_next_start);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickSchedule,
    ::testing::Values(
        // On time: the frame is drawn and the rest of the tick is slept.
        ScheduleCase{"on_time", 10000, 0, 5000, 1, 25000, 40000},
        // The world step ran 10 000 us past the tick's end: no drawing, no
        // sleep, and the next tick starts on the old schedule (30 000 us left).
        ScheduleCase{"late", 50000, 0, 0, 0, 0, 40000},
        // The second wraps between schedule and reading: tick_start is
        // taken back by a second and the tick keeps its 40 000 us.
        ScheduleCase{"wrap", 1000000 + 5000, 980000, 0, 1, 15000, 20000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TickSchedule, LateTickLeavesLessBudgetForTheNext)
{
    reset_test_world();
    resync_timer = 0;
    clock_use_fake(50000);  // 10 000 us past the end of the tick at 0
    tick_start = 0;
    work_us = 0;
    frame_and_timing(fake_draw);
    EXPECT_EQ(last_draw, 0);
    // Next tick: its frame step starts at once; 30 000 us remain, all slept.
    frame_and_timing(fake_draw);
    EXPECT_EQ(last_draw, 1);
    EXPECT_EQ(clock_fake_slept(), 30000);
    EXPECT_EQ(tick_start, 80000);
}

TEST(TickSchedule, ResyncDrawsSleepsOneTickAndRestartsFromNow)
{
    reset_test_world();
    // A blocking screen took five seconds and set the flag.
    clock_use_fake(5 * 1000000 + 123456);
    tick_start = 0;
    resync_timer = 1;
    work_us = 0;
    tick_skip_poll = 0;
    frame_and_timing(fake_draw);
    EXPECT_EQ(last_draw, 1);
    EXPECT_EQ(clock_fake_slept(), 40000);
    EXPECT_EQ(resync_timer, 0);
    EXPECT_EQ(tick_start, 123456 + 40000);
    EXPECT_EQ(tick_skip_poll, 1);
    // The following tick is on time again: no burst of catch-up ticks.
    frame_and_timing(fake_draw);
    EXPECT_EQ(last_draw, 1);
    EXPECT_EQ(clock_fake_slept(), 80000);
}

TEST(Shutdown, SecondCallDoesNothing)
{
    testing::internal::CaptureStdout();
    game_env_up();
    shutdown();
    shutdown();
    std::string out = testing::internal::GetCapturedStdout();
    size_t first = out.find("Have a nice LINUX!");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Have a nice LINUX!", first + 1), std::string::npos);
}

}  // namespace
