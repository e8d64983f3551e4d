// scripted_pad.cpp -- see scripted_pad.h.
#include "scripted_pad.h"

#include <utility>

#include "platform/pad.h"
#include "platform/platform_seams.h"

// Plays a button script through the pad's update hook: run_script stores the rows and resets the
// counter, then scripted_update presses one row per call. The script needs at least one row; an
// empty row releases all buttons.
size_t script_updates = 0;

namespace {

std::vector<std::vector<int>> script;

void scripted_update()
{
    const std::vector<int>& row =
        script[script_updates < script.size() ? script_updates : script.size() - 1];
    pad_release_all();
    for (int b : row)
        pad_force(b, 1);
    script_updates++;
}

}  // namespace

void run_script(std::vector<std::vector<int>> rows)
{
    script = std::move(rows);
    script_updates = 0;
    pad_set_update_hook(scripted_update);
}
