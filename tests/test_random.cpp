// test_random.cpp -- the world's generator draws what glibc's rand() draws.
#include <gtest/gtest.h>

#include <cstdlib>

#include "world/random.h"
#include "world/world_state.h"

// The first draws of seed 1, written down so that a platform whose C
// library has another rand() still checks the generator itself.
TEST(WorldRandom, SeedOneStartsWithTheKnownSequence)
{
    RandomState r;
    random_seed(&r, 1);
    const int32_t expected[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    for (int32_t e : expected)
        EXPECT_EQ(random_next(&r), e);
}

TEST(WorldRandom, SeedZeroIsSeedOne)
{
    RandomState a, b;
    random_seed(&a, 0);
    random_seed(&b, 1);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(random_next(&a), random_next(&b));
}

#ifdef __GLIBC__
// Millions of draws from seeds across the whole range, the time-of-day
// kind included, against the C library itself.
TEST(WorldRandom, MatchesTheCLibraryOverMillionsOfDraws)
{
    const uint32_t seeds[] = {0u, 1u, 2u, 5u, 79u, 127773u, 2147483646u, 2147483647u,
                              2147483648u, 4294967295u, 1798000000u};
    for (uint32_t seed : seeds) {
        srand(seed);
        world_srand(seed);
        const int draws = seed == 79u ? 8000000 : 400000;
        for (int i = 0; i < draws; i++) {
            int want = rand();
            int got = world_rand();
            if (got != want) {
                ADD_FAILURE() << "seed " << seed << " draw " << i << ": " << got << " != " << want;
                break;
            }
        }
    }
}
#endif

// Its whole state is plain data: a copy continues exactly where it was.
TEST(WorldRandom, ACopiedStateContinuesTheSameStream)
{
    RandomState r;
    random_seed(&r, 42);
    for (int i = 0; i < 77; i++)
        random_next(&r);
    RandomState copy = r;
    for (int i = 0; i < 500; i++)
        ASSERT_EQ(random_next(&copy), random_next(&r));
}
