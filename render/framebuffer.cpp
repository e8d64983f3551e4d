// framebuffer.cpp -- the display surfaces, the palette's two tables (filled
// by palette.cpp) and every sprite of the game.
//
// Nothing is loaded from disk for the creatures: the shaded balls, the hole
// discs and the apple are computed here once at start-up from the palette
// and then only blitted (sprite_blit.cpp). Both palette tables are filled
// once and are read-only afterwards.
#include "framebuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../platform/fatal.h"
#include "../world/world.h"
#include "frame.h"
#include "sprite_blit.h"

SDL_Surface* screen = nullptr;
SDL_Surface* arena_background = nullptr;
SDL_Surface* starfield_background = nullptr;

uint16_t pixel_palette[256];
uint32_t gfx_palette[256];

SDL_Surface* eye_sprites[MAX_PLAYERS];
SDL_Surface* player_sprites[MAX_PLAYERS];
SDL_Surface* type_sprites[TYPE_COUNT];
SDL_Surface* bonus_sprites[5];

void clip_whole_screen()
{
    if (!screen)
        return;
    SDL_Rect r;
    r.x = 0;
    r.y = 0;
    r.w = screen_width;
    r.h = screen_height + 20;
    SDL_SetClipRect(screen, &r);
}

// ---------------------------------------------------------------------------
// Sprites

static SDL_Surface* new_sprite_surface(int w, int h)
{
    const SDL_PixelFormat* f = screen->format;
    return SDL_CreateRGBSurface(SDL_HWSURFACE | SDL_SRCCOLORKEY | SDL_RLEACCEL, w, h,
                                f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

static inline Uint16* sprite_row(SDL_Surface* s, int y)
{
    return (Uint16*)((Uint8*)s->pixels + y * s->pitch);
}

static void lock(SDL_Surface* s)
{
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
}

static void unlock(SDL_Surface* s)
{
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

// SDL could not make a sprite's surface: the game cannot be drawn.
[[noreturn]] static void sprite_failure()
{
    fatal_error("create_bitmap error: no surface for a sprite");
}

// Lit from the upper left: the shade grows with the squared distance from
// a highlight point up and left of the centre, reaching 32 at 1.5 radii.
int ball_entry(int c, int base, int dim, int i, int j)
{
    double inner = (c - 0.5) * (c - 0.5);
    double dj = j - c, di = i - c;
    if (!(inner > dj * dj + di * di))
        return 0;
    int hx = 3 * c / 4;
    int hy = c / 4;
    int sq = (j - hy) * (j - hy) + (i - hx) * (i - hx);
    int shade = (int)((double)(32 * sq) / (1.5 * c) / (1.5 * c));
    if (dim)
        return base + 16 + (shade <= 31 ? shade / 2 : 15);
    return base + (shade < 31 ? shade : 31);
}

// The shading of a ball depends only on its size: the ramp and the dimming
// only move and halve the shade. Most balls share a size with the one made
// just before them (the eyes, the letters, the players), so the shades of
// the last size made are kept, each pixel's shade in 0..31 or -1 outside.
struct ShadeMap {
    int c = -1;
    int8_t shade[64 * 64];
};
static ShadeMap last_shades;

static const int8_t* shades_for(int c)
{
    ShadeMap& m = last_shades;
    if (m.c != c) {
        for (int j = 0; j < 2 * c; j++)
            for (int i = 0; i < 2 * c; i++) {
                // Ramp 32 keeps entry 0 (transparent) apart from a shade of 0.
                int e = ball_entry(c, 32, 0, i, j);
                m.shade[j * 2 * c + i] = (int8_t)(e == 0 ? -1 : e - 32);
            }
        m.c = c;
    }
    return m.shade;
}

static SDL_Surface* shaded_ball(int radius, int base, int dim)
{
    int c = radius / arena_scale;
    SDL_Surface* s = new_sprite_surface(2 * c, 2 * c);
    if (!s)
        sprite_failure();

    lock(s);
    if (2 * c <= 64) {
        // Dimmed: the shade halved into the ramp's upper half, which is what
        // ball_entry gives for every shade (31 and above both halve to 15).
        const int8_t* shade = shades_for(c);
        for (int j = 0; j < 2 * c; j++) {
            Uint16* row = sprite_row(s, j);
            const int8_t* from = shade + j * 2 * c;
            for (int i = 0; i < 2 * c; i++) {
                int v = from[i];
                row[i] = v < 0 ? pixel_palette[0] : pixel_palette[dim ? base + 16 + v / 2 : base + v];
            }
        }
    } else {
        for (int j = 0; j < 2 * c; j++) {
            Uint16* row = sprite_row(s, j);
            for (int i = 0; i < 2 * c; i++)
                row[i] = pixel_palette[ball_entry(c, base, dim, i, j)];
        }
    }
    unlock(s);

    SDL_SetColorKey(s, dim ? (SDL_SRCCOLORKEY | SDL_RLEACCEL) : SDL_SRCCOLORKEY, 0);
    return s;
}

SDL_Surface* create_ball_bitmap(int radius, int base)
{
    return shaded_ball(radius, base, 0);
}

static SDL_Surface* create_dim_ball_bitmap(int radius, int base)
{
    return shaded_ball(radius, base, 1);
}

// A disc of 2 * c pixels square whose inner 25 pixels fade from the
// ramp's first entry to 21 entries further.
static SDL_Surface* create_hole_bitmap(int radius, int first)
{
    int c = radius / arena_scale;
    SDL_Surface* s = new_sprite_surface(2 * c, 2 * c);
    if (!s)
        sprite_failure();
    lock(s);
    for (int y = 0; y < 2 * c; y++) {
        Uint16* row = sprite_row(s, y);
        for (int x = 0; x < 2 * c; x++) {
            int d2 = (x - c) * (x - c) + (y - c) * (y - c);
            row[x] = d2 < 9 ? pixel_palette[first + 24 * d2 / 9] : pixel_palette[0];
        }
    }
    unlock(s);
    SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    return s;
}

// The boss: a disc whose middle columns reach less far, which flattens it
// top and bottom into an apple; lit from the upper left and never in the
// three brightest entries of its ramp.
static SDL_Surface* create_apple_bitmap(int radius, int base)
{
    const int u = radius / arena_scale;
    SDL_Surface* s = new_sprite_surface(2 * u, 2 * u);
    if (!s)
        sprite_failure();

    lock(s);
    for (int l = 0; l < 2 * u; l++) {
        Uint16* row = sprite_row(s, l);
        for (int i = 0; i < 2 * u; i++) {
            int m = i - u;
            int am = m < 0 ? -m : m;
            int reach = u * (am / 2 + 25) / 30;
            if (reach > u)
                reach = u;
            if ((l - u) * (l - u) + m * m >= reach * reach) {
                row[i] = pixel_palette[0];
                continue;
            }
            // 22 sq / (1.5 reach)^2 + 3, truncated: in integers, as the
            // quotient of two small integers is never close enough to a
            // whole number for the doubles' rounding to cross it.
            int sq = (l - 4) * (l - 4) + (i - 12) * (i - 12);
            int shade = 88 * sq / (9 * reach * reach) + 3;
            row[i] = pixel_palette[base + (shade < 31 ? shade : 31)];
        }
    }
    unlock(s);

    SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    return s;
}

SDL_Surface* make_sprite(SpriteShape shape, int radius, int base)
{
    switch (shape) {
    case SHAPE_BALL:
        return create_ball_bitmap(radius, base);
    case SHAPE_DIM_BALL:
        return create_dim_ball_bitmap(radius, base);
    case SHAPE_HOLE:
        return create_hole_bitmap(radius, base);
    case SHAPE_APPLE:
        return create_apple_bitmap(radius, base);
    case SHAPE_NONE:
        break;
    }
    return nullptr;
}

void create_bitmap()
{
    puts("creating bitmaps...");
    for (int t = 0; t < TYPE_COUNT; t++)
        type_sprites[t] = make_sprite(type_looks[t].shape, type_radius(t), type_looks[t].base);

    for (int k = 0; k < MAX_PLAYERS; k++)
        eye_sprites[k] = create_ball_bitmap(6, 32 * (k + 1));

    bonus_sprites[0] = create_ball_bitmap(8, RAMP_GREEN);
    bonus_sprites[1] = create_ball_bitmap(8, RAMP_BLUE);
    bonus_sprites[2] = create_dim_ball_bitmap(8, RAMP_GREY_UP);
    bonus_sprites[3] = create_dim_ball_bitmap(8, RAMP_YELLOW_UP);
    bonus_sprites[4] = create_dim_ball_bitmap(8, 91);

    for (int k = 0; k < MAX_PLAYERS; k++)
        player_sprites[k] = create_ball_bitmap(PLAYER_RADIUS, player_colours[k]);

    // Finished: blit_sprite copies each one's opaque runs from now on.
    sprite_runs_clear();
    for (SDL_Surface* s : type_sprites)
        sprite_runs_add(s);
    for (SDL_Surface* s : eye_sprites)
        sprite_runs_add(s);
    for (SDL_Surface* s : player_sprites)
        sprite_runs_add(s);
    for (SDL_Surface* s : bonus_sprites)
        sprite_runs_add(s);
}

static void free_one(SDL_Surface** s)
{
    if (*s)
        SDL_FreeSurface(*s);
    *s = nullptr;
}

void free_sprites()
{
    sprite_runs_clear();
    for (int k = 0; k < MAX_PLAYERS; k++) {
        free_one(&eye_sprites[k]);
        free_one(&player_sprites[k]);
    }
    for (SDL_Surface*& s : bonus_sprites)
        free_one(&s);
    for (SDL_Surface*& s : type_sprites)
        free_one(&s);
}
