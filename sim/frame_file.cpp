// frame_file.cpp -- the screen's picture as a PPM file, so a run's last
// frame can be compared with another build's (the browser's canvas).
#include <SDL.h>

#include <cstdio>

#include "../platform/rgb565.h"
#include "../render/framebuffer.h"
#include "sim.h"

int sim_write_frame(const char* path)
{
    if (!screen || screen->format->BytesPerPixel != 2)
        return 0;
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fprintf(f, "P6\n%d %d\n255\n", screen->w, screen->h);
    if (SDL_MUSTLOCK(screen))
        SDL_LockSurface(screen);
    int ok = 1;
    for (int y = 0; y < screen->h && ok; y++) {
        const Uint16* row = (const Uint16*)((const Uint8*)screen->pixels + y * screen->pitch);
        for (int x = 0; x < screen->w; x++) {
            unsigned char rgb[3];
            rgb565_to_rgb888(row[x], &rgb[0], &rgb[1], &rgb[2]);
            if (fwrite(rgb, 1, 3, f) != 3) {
                ok = 0;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    if (fclose(f) != 0)
        ok = 0;
    return ok;
}
