// scripted_pad.h -- a pad that, at every pad_update, holds the next row of
// a script of buttons (the last row stays held once the script runs out).
#pragma once

#include <cstddef>
#include <vector>

// Installs the script as the pad's update hook and starts counting.
void run_script(std::vector<std::vector<int>> rows);
// The pad_update calls since run_script.
extern size_t script_updates;
