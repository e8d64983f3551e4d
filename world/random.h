// random.h -- the world's own random generator: the additive feedback
// generator of glibc's rand() (x[i] = x[i-3] + x[i-31]), kept as plain
// state so that every platform draws the same numbers and a game's state
// can be compared, saved and restored whole. The world's stream is
// world.random, drawn by world_rand() (world_state.h).
#pragma once

#include <cstdint>

constexpr int RANDOM_DEGREE = 31;    // words of feedback state
constexpr int RANDOM_SEPARATION = 3;  // distance of the second tap
constexpr int32_t RANDOM_MAX = 2147483647;

struct RandomState {
    int32_t table[RANDOM_DEGREE];
    int32_t front;  // index of the tap that is added to and read
    int32_t rear;   // index of the tap added to it
};

void random_seed(RandomState* r, uint32_t seed);

// 0 .. RANDOM_MAX. Inline: an explosion draws three a particle, and on the
// handheld the call cost about half as much as the draw.
inline int32_t random_next(RandomState* r)
{
    // The sum wraps modulo 2^32; the lowest bit is the least random and is
    // dropped.
    uint32_t sum = (uint32_t)r->table[r->front] + (uint32_t)r->table[r->rear];
    r->table[r->front] = (int32_t)sum;
    if (++r->front >= RANDOM_DEGREE)
        r->front = 0;
    if (++r->rear >= RANDOM_DEGREE)
        r->rear = 0;
    return (int32_t)(sum >> 1);
}
