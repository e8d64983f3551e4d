// random.cpp -- the world's additive feedback generator.
#include "random.h"

void random_seed(RandomState* r, uint32_t seed)
{
    if (seed == 0)
        seed = 1;
    // The table is filled by the minimal standard generator (16807 * x mod
    // 2^31 - 1), computed by Schrage's method in 32-bit signed arithmetic.
    int32_t word = (int32_t)seed;
    r->table[0] = word;
    for (int i = 1; i < RANDOM_DEGREE; i++) {
        int32_t hi = word / 127773;
        int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        r->table[i] = word;
    }
    r->front = RANDOM_SEPARATION;
    r->rear = 0;
    // The first draws still show the seed's pattern: skip ten rounds.
    for (int i = 0; i < 10 * RANDOM_DEGREE; i++)
        random_next(r);
}
