// looks_random.cpp -- the looks stream's state and its exhaust spread.
#include "looks_random.h"

#include "../world/world.h"

// Seeded as rand() is before any srand(), so it is never the all-zero table.
static RandomState seeded_one()
{
    RandomState r;
    random_seed(&r, 1);
    return r;
}

RandomState looks_random = seeded_one();

float looks_exhaust_spread()
{
    return (float)((double)(looks_rand() % 45 - 22) / 180 * PI);
}
