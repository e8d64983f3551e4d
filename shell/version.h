// version.h -- the game's version, printed by --version and given to the
// package.
#pragma once

#define TUMBIX_VERSION "1.4"
