// compose.cpp -- composes one displayed frame: arena, the front end's overlay, status strip, flip.
//
// The overlay sits between the objects and the status strip, so the menu
// and the key screen are drawn over the running arena. Headless (no
// screen) the front end still gets its call, since the menu's box glides
// and the key screen formats its lines whether or not anything is shown.
#include "compose.h"

#include "../frontend/input.h"
#include "../frontend/title.h"
#include "../render/frame.h"
#include "../world/world.h"

void draw_frame(int draw)
{
    int visible = draw_arena(draw);

    if (world.game_state == STATE_MENU)
        menu_draw(draw);
    else if (world.game_state == STATE_KEYS)
        keys_screen_draw(draw);
    else {
        notice_over_play(draw);
        if (draw)
            session_message_draw();
    }

    if (visible)
        finish_frame();
}
