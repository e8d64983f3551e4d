// vector_font.cpp -- the perspective stroke font of the text crawls.
//
// The crawl lines lie on a plane that recedes towards a horizon. A point
// of that plane is (px, py): px across, 0 at the centre of the screen; py
// the depth, growing towards the viewer at 1000. Every stroke end is
// projected on its own, so glyphs shrink and flatten with distance.
// Integer arithmetic only: this runs for every visible line of every
// crawl frame.
#include "vector_font.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>

#include "../render/framebuffer.h"
#include "../world/world.h"
#include "text_seams.h"

int vector_text_colour = 0;
int vector_text_measuring = 0;
void (*vector_stroke_hook)(int kind, int x1, int y1, int x2, int y2) = nullptr;

ScreenPoint project_point(int px, int py)
{
    int d = 1000 - py;
    ScreenPoint p;
    p.x = (int16_t)(screen_width / 2 + ((220 * px) / d) / arena_scale);
    p.y = (int16_t)(screen_height / 3 + (220 * screen_width) / d);
    return p;
}

// ---------------------------------------------------------------------------
// Stroke primitives

void vector_segment(int x1, int y1, int x2, int y2)
{
    if (vector_text_measuring)
        return;
    if (vector_stroke_hook) {
        vector_stroke_hook(0, x1, y1, x2, y2);
        return;
    }
    if (!screen)
        return;
    ScreenPoint a = project_point(x1, y1);
    ScreenPoint b = project_point(x2, y2);
    Uint32 colour = gfx_palette[vector_text_colour & 255];
    // Same depth means the same screen row: the cheaper span routine
    // covers exactly the pixels of the general line.
    if (y1 == y2)
        hlineColor(screen, a.x, b.x, a.y, colour);
    else
        lineColor(screen, a.x, a.y, b.x, b.y, colour);
}

void vector_dot(int x, int y)
{
    if (vector_text_measuring)
        return;
    if (vector_stroke_hook) {
        vector_stroke_hook(1, x, y, x, y);
        return;
    }
    if (!screen)
        return;
    ScreenPoint p = project_point(x, y);
    SDL_Rect r;
    r.x = p.x;
    r.y = p.y;
    r.w = 1;
    r.h = 1;
    SDL_FillRect(screen, &r, pixel_palette[vector_text_colour & 255]);
}

// A quarter circle as two chords through the point (q, q) off the centre.
static inline int arc_corner(int r) { return (3 * r) >> 2; }

void arc_upper_left(int cx, int cy, int r)
{
    int q = arc_corner(r);
    vector_segment(cx - r, cy, cx - q, cy - q);
    vector_segment(cx - q, cy - q, cx, cy - r);
}

void arc_upper_right(int cx, int cy, int r)
{
    int q = arc_corner(r);
    vector_segment(cx + r, cy, cx + q, cy - q);
    vector_segment(cx + q, cy - q, cx, cy - r);
}

void arc_lower_left(int cx, int cy, int r)
{
    int q = arc_corner(r);
    vector_segment(cx - r, cy, cx - q, cy + q);
    vector_segment(cx - q, cy + q, cx, cy + r);
}

void arc_lower_right(int cx, int cy, int r)
{
    int q = arc_corner(r);
    vector_segment(cx + r, cy, cx + q, cy + q);
    vector_segment(cx + q, cy + q, cx, cy + r);
}

void arc_upper_half(int cx, int cy, int r)
{
    arc_upper_left(cx, cy, r);
    arc_upper_right(cx, cy, r);
}

void arc_lower_half(int cx, int cy, int r)
{
    arc_lower_left(cx, cy, r);
    arc_lower_right(cx, cy, r);
}

void arc_right_half(int cx, int cy, int r)
{
    arc_upper_right(cx, cy, r);
    arc_lower_right(cx, cy, r);
}

void arc_circle(int cx, int cy, int r)
{
    arc_upper_left(cx, cy, r);
    arc_upper_right(cx, cy, r);
    arc_lower_left(cx, cy, r);
    arc_lower_right(cx, cy, r);
}

// ---------------------------------------------------------------------------
// Advance classes, one byte per character code.

enum {
    ADVANCE_BAR = 0,     // no glyph: a bar on the baseline, body 2s
    ADVANCE_NARROW = 1,  // body s
    ADVANCE_NORMAL = 2,  // body 2s
    ADVANCE_WIDE = 3,    // body 4s
    ADVANCE_TAB = 4,     // to the next multiple of 64
};

struct AdvanceTable {
    unsigned char cls[256];
};

static constexpr void mark(AdvanceTable& t, const char* chars, unsigned char cls)
{
    for (; *chars; chars++)
        if (t.cls[(unsigned char)*chars] == ADVANCE_BAR)
            t.cls[(unsigned char)*chars] = cls;
}

static constexpr AdvanceTable make_advance_table()
{
    AdvanceTable t{};
    // First rule that applies wins, so mark in rule order.
    mark(t, "ltfijk-. (),'", ADVANCE_NARROW);
    mark(t, "?/%abcdeghnopqrsuvxyzABCDEFGHIJKLNOPQRSTUVXYZ0123456789", ADVANCE_NORMAL);
    mark(t, "mwMW", ADVANCE_WIDE);
    t.cls[9] = ADVANCE_TAB;
    return t;
}

static constexpr AdvanceTable advance_table = make_advance_table();

// ---------------------------------------------------------------------------
// Text

int draw_vector_text(int x, int y, int size, const char* text)
{
    clip_whole_screen();

    int s = size;
    int gap = s > 1 ? s : 1;
    int x0 = x;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        unsigned char c = *p;
        if (!vector_text_measuring)
            x += draw_glyph(c, x, y, s);
        switch (advance_table.cls[c]) {
        case ADVANCE_NARROW:
            x += s;
            break;
        case ADVANCE_NORMAL:
            x += 2 * s;
            break;
        case ADVANCE_WIDE:
            x += 4 * s;
            break;
        case ADVANCE_TAB:
            x = (x / 64) * 64 + 64;
            break;
        default:
            vector_segment(x, y + 4 * s, x + 2 * s, y + 4 * s);
            x += 2 * s;
            break;
        }
        x += gap;
    }
    return x - x0;
}

int measure_vector_text(int size, const char* text)
{
    vector_text_measuring = 1;
    int advance = draw_vector_text(0, 0, size, text);
    vector_text_measuring = 0;
    return advance - size;
}
