// frame.cpp -- the world's part of a displayed frame: the arena, its objects and the status strip.
//
// Arena backdrop, particles, "Spit" lines, every live object with its
// sprite and the help labels; then, once the caller has drawn any overlay
// of its own, the status strip and the page flip. Drawing only reads the
// world; the particles are the one thing it moves. A skipped frame
// (draw = 0) still moves the particles so that the animation keeps its
// pace, and costs almost nothing else.
#include "frame.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <cmath>
#include <cstring>

#include "../sdl/SFont.h"
#include "../world/world.h"
#include "fade.h"
#include "framebuffer.h"
#include "label_cache.h"

int32_t help_overlay = 0;

// The status strip under the arena: the lives line, then the scores line.
static const int STATUS_LIVES_ROW = screen_height + 2;
static const int STATUS_SCORES_ROW = screen_height + 11;

// Truncation toward zero, kept defined for any value a broken world might
// hold (a NaN gives 0).
static inline int trunc_int(double v)
{
    if (!(v > -2147483648.0))
        return v != v ? 0 : (int)-2147483647 - 1;
    if (v >= 2147483647.0)
        return 2147483647;
    return (int)v;
}

// Arena units to screen pixels: truncate, then integer division by 2.
static inline int to_pixels(double v)
{
    return trunc_int(v) / arena_scale;
}

static void clip_off()
{
    SDL_SetClipRect(screen, nullptr);
}

// Sprite centred on the object: offset h (arena units) from the centre.
static void blit_centred(SDL_Surface* sprite, const Object& o, float h)
{
    blit_sprite(sprite, to_pixels(o.x - h), to_pixels(o.y - h));
}

void draw_label(int x, int y, int radius, const char* text)
{
    if (!help_overlay || !text)
        return;
    long left = (long)x + radius + 2;
    long top = (long)y - 8;
    long n = (long)strlen(text);
    // A label that would not fit is left out, not clipped.
    if (left <= 0 || left + 16 * n > arena_width - 2 || top <= 0 || top + 16 >= arena_height - 2)
        return;
    if (label_cache_draw(text, (int)left / 2, (int)top / 2))
        return;
    put_string(screen, font_black_on_white, (int)left / 2 + 1, (int)top / 2 + 1, text);
    put_string(screen, font_white_on_black, (int)left / 2, (int)top / 2, text);
}

// One tick of a live particle: count down and move (wrapping, so that no
// speed a broken world holds can overflow).
static inline void step_particle(Particle& p)
{
    p.life -= 1;
    p.x = (int32_t)((uint32_t)p.x + (uint32_t)p.vx);
    p.y = (int32_t)((uint32_t)p.y + (uint32_t)p.vy);
}

// Most of the ring is free most of the time (about 800 of its 4000 slots
// live in play), in runs: an undrawn tick asks eight slots at once whether
// any is live, and goes through them one by one only then. (A drawn frame
// plots its particles; there the question costs about what it saves.)
constexpr int PARTICLE_GROUP = 8;
static_assert(MAX_PARTICLES % PARTICLE_GROUP == 0, "the ring is whole groups");

static inline bool group_has_live(const Particle* q)
{
    int any = 0;
    for (int k = 0; k < PARTICLE_GROUP; k++)
        any |= q[k].life > 0;
    return any != 0;
}

// Position and speed are in pixels * 256. A particle lives on columns
// 1..319 and rows 1..219 only and ends the moment it leaves them. Without
// a screen (headless) nothing is plotted, but particles still end at the
// edge, as they would on screen.
void update_and_draw_particles()
{
    Uint8* pixels = nullptr;
    int pitch = 0;
    if (screen) {
        if (SDL_MUSTLOCK(screen))
            SDL_LockSurface(screen);
        pixels = (Uint8*)screen->pixels;
        pitch = screen->pitch;
    }
    for (int n = 0; n < MAX_PARTICLES; n++) {
        Particle& p = world.particles[n];
        if (p.life <= 0)
            continue;
        step_particle(p);
        int px = p.x >> 8;
        int py = p.y >> 8;
        if (px == 0 || py == 0 || (unsigned)px >= (unsigned)screen_width ||
            (unsigned)py >= (unsigned)screen_height) {
            p.life = 0;
            continue;
        }
        if (pixels)
            ((Uint16*)(pixels + py * pitch))[px] = pixel_palette[p.colour & 255];
    }
    if (screen && SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
}

void update_particles()
{
    for (int n = 0; n < MAX_PARTICLES; n += PARTICLE_GROUP) {
        Particle* q = world.particles + n;
        if (!group_has_live(q))
            continue;
        for (int k = 0; k < PARTICLE_GROUP; k++)
            if (q[k].life > 0)
                step_particle(q[k]);
    }
}

static inline Sint16 to_s16(float v)
{
    return (Sint16)trunc_int(v);
}

static void draw_spit_lines()
{
    for (int i = 0; i < world.object_count; i++) {
        const Object& o = world.objects[i];
        if (!o.live || o.link == -1)
            continue;
        int t = o.link;
        if (t < 0 || t >= MAX_OBJECTS || !world.objects[t].live)
            continue;
        const Object& to = world.objects[t];
        lineColor(screen, to_s16(o.x / 2), to_s16(o.y / 2), to_s16(to.x / 2), to_s16(to.y / 2),
                  gfx_palette[COLOR_WHITE]);
        draw_label(trunc_int((o.x + to.x) * 0.5), trunc_int((o.y + to.y) * 0.5), 2, spit_label);
    }
}

static void draw_player(int i);
static void draw_letter(int i);
static void draw_apple(int i);

constexpr TypeLook type_looks[] = {
    // kind, sprite shape and first palette entry, label, clipped, draw
    {LOOK_UNSEEN, SHAPE_NONE, 0, nullptr, 0, nullptr},                       // 0: empty slot
    {LOOK_OWN, SHAPE_NONE, 0, "Player", 0, draw_player},                     // TYPE_PLAYER: player_sprites
    {LOOK_SPRITE, SHAPE_BALL, RAMP_RED, "Tumbix", 0, nullptr},               // TYPE_BALL
    {LOOK_OWN, SHAPE_NONE, 0, nullptr, 0, draw_letter},                      // TYPE_LETTER: bonus_looks
    {LOOK_UNSEEN, SHAPE_NONE, 0, nullptr, 0, nullptr},                       // TYPE_CREATOR
    {LOOK_SPRITE, SHAPE_HOLE, 65, "Black hole", 1, nullptr},                 // TYPE_BLACK_HOLE
    {LOOK_SPRITE, SHAPE_BALL, RAMP_GREEN, "BBALL!", 0, nullptr},             // TYPE_BBALL
    {LOOK_OWN, SHAPE_APPLE, RAMP_RED, "APPLEPOLISHER", 0, draw_apple},       // TYPE_APPLEPOLISHER
    {LOOK_SPRITE, SHAPE_BALL, RAMP_BLUE, "Inspector", 0, nullptr},           // TYPE_INSPECTOR
    {LOOK_SPRITE, SHAPE_HOLE, 129, "Magnetic hole", 1, nullptr},             // TYPE_MAGNETIC_HOLE
    {LOOK_SPRITE, SHAPE_DIM_BALL, RAMP_GREY_UP, "Lunatic", 0, nullptr},      // TYPE_LUNATIC
};
static_assert(sizeof type_looks / sizeof type_looks[0] == TYPE_COUNT, "one look per type code");

// A row whose kind its fields contradict (a sprite look without a shape, a
// draw function nobody calls) would leave its creature invisible.
constexpr bool look_is_whole(const TypeLook& l)
{
    switch (l.kind) {
    case LOOK_SPRITE:
        return l.shape != SHAPE_NONE && !l.draw;
    case LOOK_OWN:
        // Whether its draw function is there is for test_frame, which
        // draws every look: a sanitizer build cannot compare a function's
        // address with null at compile time.
        return true;
    case LOOK_UNSEEN:
        return l.shape == SHAPE_NONE && !l.draw && !l.label;
    case LOOK_MISSING:
        break;
    }
    return false;
}
constexpr bool every_look_is_whole()
{
    for (const TypeLook& l : type_looks)
        if (!look_is_whole(l))
            return false;
    return true;
}
static_assert(every_look_is_whole(), "each type's look is a sprite, a draw function of its own, or unseen");

// Letters look like their bonus; any other letter is invisible.
const BonusLook bonus_looks[BONUS_LOOKS] = {
    {'A', 0, "Acceleration"},
    {'M', 1, "Weight"},
    {'T', 2, "Thief"},
    {'G', 3, "Goodie"},
    {'S', 4, "Thief toolkit"},
};

const char spit_label[] = "Spit";
const char help_label[] = "Help - press 'H' to disable";

static void draw_object_label(const Object& o, const char* text)
{
    draw_label(trunc_int(o.x), trunc_int(o.y), o.radius, text);
}

static void draw_player(int i)
{
    const Object& o = world.objects[i];
    draw_object_label(o, type_looks[TYPE_PLAYER].label);
    if (i >= MAX_PLAYERS)  // the sprite sets hold one entry per player
        return;
    blit_centred(player_sprites[i], o, PLAYER_RADIUS);

    clip_whole_screen();
    for (int e = 0; e < 2; e++) {
        double theta = (double)o.angle + (e == 0 ? -PI / 6 : PI / 6);
        double ex = (double)o.x + 10 * sin(theta);
        double ey = (double)o.y + 10 * cos(theta);
        if (o.has_toolkit == 0)
            blit_sprite(eye_sprites[i], to_pixels(ex - 6), to_pixels(ey - 6));
        else
            blit_sprite(bonus_sprites[2], to_pixels(ex - 8), to_pixels(ey - 8));
    }
    clip_off();
}

static void draw_apple(int i)
{
    const Object& o = world.objects[i];
    const float r = (float)type_radius(TYPE_APPLEPOLISHER);
    blit_centred(type_sprites[TYPE_APPLEPOLISHER], o, r);

    clip_whole_screen();
    float top = o.y - r;
    Sint16 x1 = (Sint16)to_pixels(o.x + 10), y1 = (Sint16)to_pixels(top - 10);
    Sint16 x2 = (Sint16)to_pixels(o.x), y2 = (Sint16)to_pixels(top + 10);
    lineColor(screen, x1, y1, x2, y2, gfx_palette[150]);
    lineColor(screen, (Sint16)(x1 + 1), y1, (Sint16)(x2 + 1), y2, gfx_palette[150]);
    clip_off();

    blit_sprite(eye_sprites[0], to_pixels(o.x - 6), to_pixels(o.y + r - 15));
    draw_object_label(o, type_looks[TYPE_APPLEPOLISHER].label);
}

static void draw_letter(int i)
{
    const Object& o = world.objects[i];
    for (const BonusLook& b : bonus_looks) {
        if (b.letter == o.letter) {
            blit_centred(bonus_sprites[b.sprite], o, (float)type_radius(TYPE_LETTER));
            draw_object_label(o, b.label);
            return;
        }
    }
}

static void draw_objects()
{
    for (int i = 0; i < world.object_count; i++) {
        const Object& o = world.objects[i];
        if (!o.live || !valid_type(o.type))
            continue;  // unknown types are not drawn
        const TypeLook& look = type_looks[o.type];
        if (look.draw) {
            look.draw(i);
        } else if (look.kind == LOOK_SPRITE) {
            if (look.clipped)
                clip_whole_screen();
            blit_centred(type_sprites[o.type], o, (float)type_radius(o.type));
            if (look.clipped)
                clip_off();
            draw_object_label(o, look.label);
        }
    }
}

// The status figures as "%6i" prints them: right-aligned in six places,
// or as wide as they need. Written out here because the strip is drawn
// every frame, and printf's machinery costs the handheld more than the
// drawing of the text.
static int put_field(char* out, int32_t value)
{
    char digits[12];
    int n = 0;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        digits[n++] = '-';
    int len = 0;
    for (int pad = 6 - n; pad > 0; pad--)
        out[len++] = ' ';
    while (n > 0)
        out[len++] = digits[--n];
    return len;
}

// A label, then the five figures; returns the length.
static int status_line(char* out, const char* label, const int32_t* figures)
{
    int len = 0;
    while (label[len]) {
        out[len] = label[len];
        len++;
    }
    for (int k = 0; k < MAX_PLAYERS; k++)
        len += put_field(out + len, figures[k]);
    out[len] = 0;
    return len;
}

// Lives of the players in the game (0 for the others), and the scores of
// all five slots whatever the player count.
// The strip has room for five columns of six digits and no more: the
// lines below name each of them.
static_assert(MAX_PLAYERS == 5, "the status strip is written out for five players");
static_assert(8 * (8 + 6 * MAX_PLAYERS) <= screen_width, "the status strip fits the screen");

static void draw_status_strip()
{
    char line[96];
    int32_t figures[MAX_PLAYERS];
    for (int k = 0; k < MAX_PLAYERS; k++)
        figures[k] = k < world.player_count ? world.objects[k].saved_live : 0;
    int len = status_line(line, " lives: ", figures);
    put_string(screen, font_white_on_black, screen_width / 2 - 4 * len, STATUS_LIVES_ROW, line);

    for (int k = 0; k < MAX_PLAYERS; k++)
        figures[k] = world.objects[k].score;
    len = status_line(line, "scores: ", figures);
    put_string(screen, font_white_on_black, screen_width / 2 - 4 * len, STATUS_SCORES_ROW, line);
}

int draw_arena(int draw)
{
    // Without a screen (headless) there is nothing to draw into; the
    // particles still move and end as on screen.
    int visible = draw && screen;

    if (visible) {
        SDL_BlitSurface(arena_background, nullptr, screen, nullptr);
        update_and_draw_particles();
        draw_label(0, 9, 0, help_label);
        draw_spit_lines();
        draw_objects();
    } else if (draw) {
        update_and_draw_particles();
    } else {
        update_particles();
    }
    return visible;
}

void finish_frame()
{
    clip_whole_screen();
    draw_status_strip();
    flip_screen();
    clear_screen_faded();
    clip_off();
}
