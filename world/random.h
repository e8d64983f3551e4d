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
int32_t random_next(RandomState* r);  // 0 .. RANDOM_MAX
