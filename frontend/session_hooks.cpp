// session_hooks.cpp -- the session's answers, or a plain local game's.
#include "session_hooks.h"

namespace {
// Static and zeroed, so each pointer is null until set and the functions below fall back to their
// defaults.
SessionHooks hooks = {};
}

// Copies the whole table: a member left null in h drops the earlier hook.
void set_session_hooks(const SessionHooks& h) { hooks = h; }

int session_blocks_saving() { return hooks.blocks_saving ? hooks.blocks_saving() : 0; }
int session_net_active() { return hooks.net_active ? hooks.net_active() : 0; }
int session_ended() { return hooks.ended ? hooks.ended() : 0; }
void session_after_poll()
{
    if (hooks.after_poll)
        hooks.after_poll();
}
const char* session_message() { return hooks.message ? hooks.message() : ""; }
long session_message_age() { return hooks.message_age ? hooks.message_age() : 0; }
int session_menu_offered() { return hooks.menu_offered ? hooks.menu_offered() : 0; }
void session_build_menu()
{
    if (hooks.build_menu)
        hooks.build_menu();
}
// The fallback 0 makes save_settings store world.player_count; a positive answer is stored in its
// place.
int session_own_player_count() { return hooks.own_player_count ? hooks.own_player_count() : 0; }
void session_menu_poll()
{
    if (hooks.menu_poll)
        hooks.menu_poll();
}
