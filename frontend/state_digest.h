// state_digest.h -- digests of the game's state: the table digest (shared
// world variables, control records, menu selection, object table) and the
// world digest (the same and the particle ring, which drawing changes).
#pragma once

#include <cstdint>

uint64_t state_table_digest();
uint64_t state_world_digest();
