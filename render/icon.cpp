// icon.cpp -- draws the window and desktop icon from the player sprite's
// own shading, without any image file.
#include "icon.h"

#include "../platform/window.h"
#include "../world/world.h"
#include "framebuffer.h"

// Works backwards from each icon pixel to a sprite pixel, shades it with ball_entry and colours it
// through gfx_palette, so set_window_icon must build the palette before drawing.
void draw_player_icon(int size, unsigned char* rgba)
{
    const int c = ICON_SPRITE_SIDE / 2;
    int scale = size / ICON_SPRITE_SIDE;
    if (scale < 1)
        scale = 1;
    // Negative when size is below the sprite's side; the icon then shows the sprite's middle.
    const int margin = (size - ICON_SPRITE_SIDE * scale) / 2;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            unsigned char* p = rgba + 4 * (y * size + x);
            p[0] = p[1] = p[2] = p[3] = 0;
            int i = (x - margin) / scale, j = (y - margin) / scale;
            // Division truncates toward zero: at scale 4, x - margin = -3 gives i = 0, so x and y
            // are tested too.
            if (x < margin || y < margin || i >= ICON_SPRITE_SIDE || j >= ICON_SPRITE_SIDE)
                continue;
            int entry = ball_entry(c, player_colours[0], 0, i, j);
            if (entry == 0)
                continue;  // the sprite's colour key
            uint32_t v = gfx_palette[entry];
            p[0] = (unsigned char)(v >> 24);
            p[1] = (unsigned char)(v >> 16);
            p[2] = (unsigned char)(v >> 8);
            p[3] = 255;
        }
    }
}

void set_window_icon()
{
    const int size = 64;
    // 64 * 64 * 4 = 16384 bytes, static to stay off the stack.
    static unsigned char rgba[size * size * 4];
    build_palette(0, 1.0f);
    draw_player_icon(size, rgba);
    window_set_icon(rgba, size);
}
