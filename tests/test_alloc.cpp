// test_alloc.cpp -- nothing is allocated while the game runs: the global
// operator new and delete of this executable count their calls, and ten
// thousand ticks of play and of the menu (with the crawls, pauses and level
// changes that random buttons bring) must not call them once.
//
// malloc is not counted: SDL and the C library allocate for their own
// purposes (surfaces of a fade, audio buffers), which is not the game's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "sim/sim.h"
#include "world/world.h"

namespace {
int counting = 0;
long news = 0;
long deletes = 0;
}  // namespace

static void* counted_alloc(std::size_t n)
{
    if (counting)
        news++;
    void* p = std::malloc(n ? n : 1);
    if (!p)
        std::abort();
    return p;
}

static void* counted_alloc_aligned(std::size_t n, std::align_val_t a)
{
    if (counting)
        news++;
    std::size_t align = (std::size_t)a;
    std::size_t size = (n + align - 1) / align * align;
    void* p = std::aligned_alloc(align, size ? size : align);
    if (!p)
        std::abort();
    return p;
}

static void counted_free(void* p)
{
    if (counting && p)
        deletes++;
    std::free(p);
}

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    if (counting)
        news++;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    if (counting)
        news++;
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) { return counted_alloc_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted_alloc_aligned(n, a); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }

namespace {

constexpr long TICKS = 10000;

struct AllocCase {
    const char* name;
    int direct;  // 0: stay with the menu
    int mode, players, level;
    int draw_every;
};

void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class NoAllocation : public ::testing::TestWithParam<AllocCase> {};

TEST_P(NoAllocation, InTenThousandTicks)
{
    const AllocCase& c = GetParam();
    SimOptions opt;
    opt.seed = 31;
    sim_up(opt);

    // The counter itself must work, or a zero below proves nothing.
    counting = 1;
    delete new int(7);
    counting = 0;
    ASSERT_EQ(news, 1);
    ASSERT_EQ(deletes, 1);
    news = deletes = 0;

    SimStatus st;
    long at_start = 0;
    counting = 1;
    if (c.direct)
        sim_start_game(c.mode, c.players, DIFFICULTY_MEDIUM, c.level);
    at_start = news;
    int ok = sim_run(TICKS, c.draw_every, 0, nullptr, &st);
    counting = 0;

    EXPECT_TRUE(ok) << st.why;
    EXPECT_EQ(at_start, 0) << "allocations while the game started";
    EXPECT_EQ(news, 0) << "operator new during " << TICKS << " ticks";
    EXPECT_EQ(deletes, 0) << "operator delete during " << TICKS << " ticks";
    sim_down();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoAllocation,
    ::testing::Values(AllocCase{"menu_drawn", 0, MODE_COOPERATIVE, 1, 0, 1},
                      AllocCase{"coop_story_level_drawn", 1, MODE_COOPERATIVE, 2, 6, 1},
                      AllocCase{"coop_level_95_half_drawn", 1, MODE_COOPERATIVE, 5, 95, 2},
                      AllocCase{"coop_last_level_drawn", 1, MODE_COOPERATIVE, 3, 99, 1},
                      AllocCase{"death_match_five_drawn", 1, MODE_DEATH_MATCH, 5, 0, 1},
                      AllocCase{"death_match_alone_undrawn", 1, MODE_DEATH_MATCH, 1, 0, 0}),
    [](const ::testing::TestParamInfo<AllocCase>& i) { return std::string(i.param.name); });

}  // namespace
