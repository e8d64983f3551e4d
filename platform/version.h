// version.h -- the game's version: printed by --version, given to the
// package, and compared by network machines and demo files.
#pragma once

#define TUMBIX_VERSION "1.4"
