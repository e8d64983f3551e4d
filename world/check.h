// check.h -- the world's invariants.
#pragma once

// 1 when every invariant of the object table and the shared world
// variables holds; otherwise 0 and a sentence in why. Slots below
// object_count that were never used are all zeros: type 0 is accepted
// there while live is 0.
int world_check(char* why, int size);
