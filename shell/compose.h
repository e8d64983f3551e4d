// compose.h -- one displayed frame, composed at the top of the game.
#pragma once

// The arena and its objects, the front end's overlay in the menu and key
// states, the status strip and the page flip; draw = 0 is a late frame.
void draw_frame(int draw);
