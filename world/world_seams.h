// world_seams.h -- what only tests set in the world. The game itself never
// includes this file.
#pragma once

// Set: collide_all tests every pair, not only the broad phase's candidates
// (motion.cpp). The two give the same world; tests run both side by side.
extern int collide_full_loop;
