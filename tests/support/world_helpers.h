// world_helpers.h -- small tools for world tests: putting an object into a
// slot by hand, and clearing the level's bookkeeping between cases.
// (Level set-up may write the settings file into the current directory:
// such tests run inside a TempDir, support/temp_dir.h.)
#pragma once

#include "world/world.h"

// Writes a live object of `type` into `slot` with the type's radius and
// mass, at rest at (x, y), and grows object_count to cover it.
Object& put_object(int slot, int type, float x, float y);

// Writes a live player into `slot` (type 1, `lives` lives, no grace).
Object& put_player(int slot, float x, float y, int lives = 5);

// Clears the level's bookkeeping between the cases of one test: the level
// action, collision sound delay, spit, spawn delay and controls, and what
// the world reaches outside itself: the levels reached, the resync request.
void reset_world_extras();
