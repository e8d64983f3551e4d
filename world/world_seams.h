// world_seams.h -- what only tests set in the world. Only the file defining
// it and tests include it.
#pragma once

// Set: collide_all tests every pair, not only the broad phase's candidates
// (motion.cpp). The two give the same world; tests run both side by side.
extern int collide_full_loop;
