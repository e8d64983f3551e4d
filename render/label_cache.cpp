// label_cache.cpp -- help labels pre-drawn into colour-keyed surfaces.
//
// A label is the shadow string (black on white, one pixel down and right)
// and then the text (white on black) over it. Both are drawn into a scratch
// surface of the screen's format twice, over two different fills: a pixel
// that comes out the same both times is one the glyphs wrote, any other is
// background. The written pixels are copied into a surface of their
// bounding box over a key colour none of them has, so one keyed blit puts
// back exactly what the glyph blits would have written.
//
// On a 16-bit screen each row is also kept as machine words of pixels with
// a mask of the written ones, and a label that lies wholly inside the clip
// rectangle is merged in word by word: a keyed blit tests every pixel of
// the box one by one, most of which are key.
#include "label_cache.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>

#include "../sdl/SFont.h"
#include "frame.h"
#include "framebuffer.h"

namespace {

// Every label text the frame draws: the types' and the letters' labels,
// then the spit line's and the help line. (At most; the types without a
// label of their own take no entry.)
constexpr int MAX_LABELS = TYPE_COUNT + BONUS_LOOKS + 2;

struct LabelTexts {
    const char* text[MAX_LABELS];
    int count = 0;
    void add(const char* t)
    {
        if (t)
            text[count++] = t;
    }
};

// The look tables are constant data, ready before this runs.
LabelTexts collect_label_texts()
{
    LabelTexts l;
    for (int type = 0; type < TYPE_COUNT; type++)
        l.add(type_looks[type].label);
    for (const BonusLook& b : bonus_looks)
        l.add(b.label);
    l.add(spit_label);
    l.add(help_label);
    return l;
}
const LabelTexts labels = collect_label_texts();
const char* const* const label_texts = labels.text;
const int LABELS = labels.count;

static_assert(sizeof(uintptr_t) / 2 <= 8, "one first word per phase");

struct CachedLabel {
    SDL_Surface* surface;  // null: drawn glyph by glyph
    int dx, dy;            // top-left corner relative to the pen
    int last_pen;          // furthest pen offset put_string tests against the width
    int first_word[8];     // its words in the pool, by phase
    int first_run[8];      // its runs of words with a pixel written, by phase
    int runs[8];           // how many
    int words;             // 0: none, blitted
};
CachedLabel cache[MAX_LABELS];

// put_string stops at a pen beyond the destination's width; margin
// room on the scratch keeps that from ever happening there, and a glyph
// reaching the scratch's border means the label does not fit it.
constexpr int MARGIN = 32;
constexpr int MAX_SIDE = 1024;

Uint32 read_px(const SDL_Surface* s, int x, int y)
{
    const Uint8* row = (const Uint8*)s->pixels + y * s->pitch;
    return s->format->BytesPerPixel == 2 ? ((const Uint16*)row)[x] : ((const Uint32*)row)[x];
}

void write_px(SDL_Surface* s, int x, int y, Uint32 v)
{
    Uint8* row = (Uint8*)s->pixels + y * s->pitch;
    if (s->format->BytesPerPixel == 2)
        ((Uint16*)row)[x] = (Uint16)v;
    else
        ((Uint32*)row)[x] = v;
}

SDL_Surface* like_screen(int w, int h)
{
    const SDL_PixelFormat* f = screen->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask,
                                f->Bmask, f->Amask);
}

// The word pool, filled at start-up: each row of a label as aligned
// machine words of pixels, the written pixels' values and a mask of them,
// once for each column a label can start on within a word (phase), the
// first word then reaching back to the word's start. A label that does not
// fit in what is left is blitted instead. Aligned words, not unaligned
// ones: an ARMv5 has no unaligned loads and would assemble them byte by
// byte.
using Word = uintptr_t;
constexpr int PIXELS_PER_WORD = (int)sizeof(Word) / 2;
constexpr int MAX_WORDS = 16384;
Word word_pixels[MAX_WORDS], word_masks[MAX_WORDS];
int words_used = 0;

int words_per_row(int w, int phase)
{
    return (w + phase + PIXELS_PER_WORD - 1) / PIXELS_PER_WORD;
}

// On a 32-bit machine a row's words that write nothing (about two in
// five: the room between and above the glyphs) are left out of the merge
// where they come several together: each row is kept as its runs of words
// with pixels written. A 64-bit word holds four pixels, such gaps are few,
// and the whole row's loop is vectorised: there every row is merged whole.
constexpr bool SKIP_GAPS = PIXELS_PER_WORD == 2;
struct WordRun {
    int16_t row, k, count;  // words k..k+count-1 of that row
    int word;               // the first of them in the pool
};
constexpr int MAX_RUNS = 8192;
constexpr int GAP_WORDS = 2;
WordRun word_runs[MAX_RUNS];
int runs_used = 0;

// s's pixels other than key as rows of masked words, every phase,
// appended to the pool.
void build_words(CachedLabel& c, SDL_Surface* s, Uint32 key)
{
    int need = 0;
    for (int phase = 0; phase < PIXELS_PER_WORD; phase++)
        need += words_per_row(s->w, phase) * s->h;
    if (words_used + need > MAX_WORDS)
        return;
    SDL_LockSurface(s);
    for (int phase = 0; phase < PIXELS_PER_WORD; phase++) {
        c.first_word[phase] = words_used;
        for (int y = 0; y < s->h; y++)
            for (int k = 0; k < words_per_row(s->w, phase); k++) {
                // Built as pixels in memory order, so the word lines up
                // with the screen's pixels on either byte order.
                uint16_t px[PIXELS_PER_WORD] = {}, mask[PIXELS_PER_WORD] = {};
                for (int i = 0; i < PIXELS_PER_WORD; i++) {
                    const int x = PIXELS_PER_WORD * k - phase + i;
                    if (x >= 0 && x < s->w && read_px(s, x, y) != key) {
                        px[i] = (uint16_t)read_px(s, x, y);
                        mask[i] = 0xffff;
                    }
                }
                memcpy(&word_pixels[words_used], px, sizeof px);
                memcpy(&word_masks[words_used], mask, sizeof mask);
                words_used++;
            }
    }
    SDL_UnlockSurface(s);
    c.words = 1;
    if (!SKIP_GAPS)
        return;
    c.words = 0;
    const int runs_before = runs_used;
    for (int phase = 0; phase < PIXELS_PER_WORD; phase++) {
        c.first_run[phase] = runs_used;
        const int per_row = words_per_row(s->w, phase);
        for (int y = 0; y < s->h; y++)
            for (int k = 0; k < per_row;) {
                const int at = c.first_word[phase] + y * per_row;
                if (word_masks[at + k] == 0) {
                    k++;
                    continue;
                }
                // A run ends at a gap of GAP_WORDS or more: a shorter one
                // costs less merged than a run's start.
                int end = k + 1, gap = 0;
                while (end + gap < per_row && gap < GAP_WORDS) {
                    if (word_masks[at + end + gap] != 0) {
                        end += gap + 1;
                        gap = 0;
                    } else {
                        gap++;
                    }
                }
                if (runs_used == MAX_RUNS) {
                    runs_used = runs_before;
                    return;
                }
                word_runs[runs_used++] =
                    WordRun{(int16_t)y, (int16_t)k, (int16_t)(end - k), at + k};
                k = end;
            }
        c.runs[phase] = runs_used - c.first_run[phase];
    }
    c.words = 1;
}

// Puts c's words with the surface's corner at (x, y); the caller has
// checked that they lie wholly inside the clip rectangle. Pixels under a
// clear mask are read and written back unchanged. False, with nothing
// drawn, when the screen cannot be locked or its rows are not on word
// boundaries (a screen's pixels are only known once it is locked).
bool copy_words(const CachedLabel& c, int x, int y)
{
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0)
        return false;
    if (!screen->pixels || (uintptr_t)screen->pixels % sizeof(Word) != 0 ||
        screen->pitch % sizeof(Word) != 0) {
        if (SDL_MUSTLOCK(screen))
            SDL_UnlockSurface(screen);
        return false;
    }
    const int phase = x % PIXELS_PER_WORD;
    if (!SKIP_GAPS) {
        const int per_row = words_per_row(c.surface->w, phase);
        const Word* px = &word_pixels[c.first_word[phase]];
        const Word* mask = &word_masks[c.first_word[phase]];
        for (int row = 0; row < c.surface->h; row++) {
            Uint8* dst = (Uint8*)__builtin_assume_aligned(
                (Uint8*)screen->pixels + (y + row) * screen->pitch + (x - phase) * 2, sizeof(Word));
            for (int k = 0; k < per_row; k++, px++, mask++) {
                Word cur;
                memcpy(&cur, dst + sizeof(Word) * k, sizeof cur);
                cur = (cur & ~*mask) | *px;
                memcpy(dst + sizeof(Word) * k, &cur, sizeof cur);
            }
        }
        if (SDL_MUSTLOCK(screen))
            SDL_UnlockSurface(screen);
        return true;
    }
    Uint8* const corner = (Uint8*)screen->pixels + y * screen->pitch + (x - phase) * 2;
    const int pitch = screen->pitch;
    const WordRun* run = &word_runs[c.first_run[phase]];
    for (int r = 0; r < c.runs[phase]; r++, run++) {
        Uint8* dst = (Uint8*)__builtin_assume_aligned(corner + run->row * pitch + sizeof(Word) * run->k,
                                                      sizeof(Word));
        const Word* px = &word_pixels[run->word];
        const Word* mask = &word_masks[run->word];
        for (int k = 0; k < run->count; k++) {
            Word cur;
            memcpy(&cur, dst + sizeof(Word) * k, sizeof cur);
            cur = (cur & ~mask[k]) | px[k];
            memcpy(dst + sizeof(Word) * k, &cur, sizeof cur);
        }
    }
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    return true;
}

void draw_both(SDL_Surface* dst, Uint32 fill, int x, int y, const char* text)
{
    SDL_FillRect(dst, nullptr, fill);
    put_string(dst, font_black_on_white, x + 1, y + 1, text);
    put_string(dst, font_white_on_black, x, y, text);
}

bool build_one(CachedLabel& c, const char* text)
{
    const int len = (int)strlen(text);
    const int adv_main = text_advance(font_white_on_black, text);
    const int adv_shadow = text_advance(font_black_on_white, text);
    c.last_pen = (adv_main > adv_shadow + 1 ? adv_main : adv_shadow + 1);
    int h = font_white_on_black->surface->h;
    if (font_black_on_white->surface->h > h)
        h = font_black_on_white->surface->h;
    const int w = 2 * MARGIN + c.last_pen + 16 * (len + 1);
    const int sh = 2 * MARGIN + h + 1;
    if (w > MAX_SIDE || sh > MAX_SIDE)
        return false;

    SDL_Surface* a = like_screen(w, sh);
    SDL_Surface* b = like_screen(w, sh);
    bool ok = a && b;
    const Uint32 fill_a = 0, fill_b = 0xffffffffu >> (32 - screen->format->BitsPerPixel);
    int x0 = w, y0 = sh, x1 = -1, y1 = -1;
    if (ok) {
        draw_both(a, fill_a, MARGIN, MARGIN, text);
        draw_both(b, fill_b, MARGIN, MARGIN, text);
        SDL_LockSurface(a);
        SDL_LockSurface(b);
        for (int y = 0; y < sh && ok; y++)
            for (int x = 0; x < w; x++) {
                Uint32 va = read_px(a, x, y), vb = read_px(b, x, y);
                if (va != vb) {
                    // Blending would make a written pixel depend on what
                    // lay under it: no single surface could stand for it.
                    if (va != fill_a || vb != fill_b)
                        ok = false;
                    continue;
                }
                if (x == 0 || y == 0 || x == w - 1 || y == sh - 1)
                    ok = false;
                x0 = x < x0 ? x : x0;
                x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0;
                y1 = y > y1 ? y : y1;
            }
    }

    SDL_Surface* out = nullptr;
    if (ok && x1 >= 0) {
        // The key: the smallest value none of the written pixels has.
        Uint32 key = 0;
        for (bool clash = true; clash;) {
            clash = false;
            for (int y = y0; y <= y1 && !clash; y++)
                for (int x = x0; x <= x1 && !clash; x++)
                    if (read_px(a, x, y) == read_px(b, x, y) && read_px(a, x, y) == key)
                        clash = true;
            if (clash)
                key++;
        }
        out = like_screen(x1 - x0 + 1, y1 - y0 + 1);
        if (out) {
            SDL_LockSurface(out);
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    Uint32 v = read_px(a, x, y);
                    write_px(out, x - x0, y - y0, v == read_px(b, x, y) ? v : key);
                }
            SDL_UnlockSurface(out);
            if (screen->format->BytesPerPixel == 2)
                build_words(c, out, key);
            SDL_SetColorKey(out, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
            c.dx = x0 - MARGIN;
            c.dy = y0 - MARGIN;
        }
    }
    if (a)
        SDL_UnlockSurface(a);
    if (b)
        SDL_UnlockSurface(b);
    // The first keyed blit encodes the runs: done here, not in a frame.
    if (out)
        SDL_BlitSurface(out, nullptr, a, nullptr);
    if (a)
        SDL_FreeSurface(a);
    if (b)
        SDL_FreeSurface(b);
    c.surface = out;
    return out != nullptr;
}

}  // namespace

void label_cache_build()
{
    label_cache_free();
    if (!screen || !font_white_on_black || !font_black_on_white ||
        !font_white_on_black->surface || !font_black_on_white->surface)
        return;
    const int bpp = screen->format->BytesPerPixel;
    if (bpp != 2 && bpp != 4)
        return;
    for (int i = 0; i < LABELS; i++)
        build_one(cache[i], label_texts[i]);
}

void label_cache_free()
{
    for (CachedLabel& c : cache) {
        if (c.surface)
            SDL_FreeSurface(c.surface);
        c = CachedLabel{};
    }
    words_used = 0;
    runs_used = 0;
}

int label_cache_count()
{
    return LABELS;
}

const char* label_cache_text(int i)
{
    return i >= 0 && i < LABELS ? label_texts[i] : nullptr;
}

int label_cache_draw(const char* text, int x, int y)
{
    for (int i = 0; i < LABELS; i++) {
        const char* t = label_texts[i];
        if (t[0] != text[0] || strcmp(t, text) != 0)
            continue;
        const CachedLabel& c = cache[i];
        // Where put_string would stop early at the screen's right edge, the
        // glyph path draws less than the whole label.
        if (!c.surface || !screen || x + c.last_pen > screen->w)
            return 0;
        const int left = x + c.dx, top = y + c.dy;
        const SDL_Rect& clip = screen->clip_rect;
        // The words may reach a few pixels beyond the box on either side:
        // they must still be the screen's. A negative left fails the clip test.
        const int phase = left >= 0 ? left % PIXELS_PER_WORD : 0;
        if (c.words && screen->format->BytesPerPixel == 2 && left >= clip.x &&
            top >= clip.y && left + c.surface->w <= clip.x + clip.w &&
            top + c.surface->h <= clip.y + clip.h && left - phase >= 0 &&
            left - phase + PIXELS_PER_WORD * words_per_row(c.surface->w, phase) <= screen->w &&
            copy_words(c, left, top))
            return 1;
        SDL_Rect at;
        at.x = (Sint16)left;
        at.y = (Sint16)top;
        SDL_BlitSurface(c.surface, nullptr, screen, &at);
        return 1;
    }
    return 0;
}
