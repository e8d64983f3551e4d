// palette.cpp -- the 256-entry logical palette in its two forms: the
// screen's pixel values and SDL_gfx's colours. Built once at start-up (and
// for the window icon before the screen opens), so it is kept small.
#include <SDL.h>

#include <cstdint>

#include "framebuffer.h"

// Levels are on the 0..63 scale of the old VGA DAC; the lowest level is
// lifted to 8 so that "black" ramp ends stay distinct from the colour key.
int colour_level_to_byte(int level)
{
    if (level < 1)
        return 8;
    if (level > 63)
        return 253;
    return 4 * level + 4;
}

static int palette_offset;
static float palette_scale;

static int level_to_byte(int level)
{
    int l = (int)(palette_scale * (float)(palette_offset + level));
    return colour_level_to_byte(l);
}

static void set_entry(int i, int rl, int gl, int bl)
{
    int r = level_to_byte(rl);
    int g = level_to_byte(gl);
    int b = level_to_byte(bl);
    // Without a screen (the window icon is drawn before the screen opens)
    // only the colour values are needed.
    if (screen)
        pixel_palette[i] = (uint16_t)SDL_MapRGB(screen->format, (Uint8)r, (Uint8)g, (Uint8)b);
    gfx_palette[i] = ((uint32_t)r << 24) | ((uint32_t)g << 16) | ((uint32_t)b << 8) | 255u;
}

void build_palette(int offset, float scale)
{
    palette_offset = offset;
    palette_scale = scale;

    for (int i = 32; i < 64; i++)
        set_entry(i, 0, 0, 2 * (i - 32));

    // The four bright-first ramps: brightest (tinted toward white in the
    // first seven entries) at the base, (8, 8, 8) at the end.
    for (int k = 0; k < 32; k++) {
        int n = 31 - k;
        int tint_red = n >= 24 ? 32 * (n - 24) / 5 : 0;
        int tint_yellow = n >= 24 ? 8 * (n - 24) : 0;
        int tint_green = n >= 24 ? 8 * (n - 24) : 0;
        int tint_blue = n >= 24 ? 4 * (n - 24) : 0;
        set_entry(RAMP_RED + k, 2 * n, tint_red, tint_red);
        set_entry(RAMP_YELLOW + k, 2 * n, 2 * n, tint_yellow);
        set_entry(RAMP_GREEN + k, tint_green, 2 * n, tint_green);
        set_entry(RAMP_BLUE + k, tint_blue, tint_blue, 2 * n);
    }

    for (int i = 0; i < 32; i++)
        set_entry(i, 2 * i, 2 * i, 0);

    for (int i = 192; i < 224; i++)
        set_entry(i, 2 * (i - 192), 2 * (i - 192), 2 * (i - 192));

    // Entry 0 is the colour key of every sprite: true zero, not (8, 8, 8).
    pixel_palette[0] = 0;
    gfx_palette[0] = 255u;

    set_entry(COLOR_WHITE, 64, 64, 64);
}
