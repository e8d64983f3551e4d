// stroke_recorder.h -- catches the strokes of the vector font in plane
// coordinates instead of drawing them, for tests that compare glyphs.
#pragma once

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

#include "text/vector_font.h"
#include "text/text_seams.h"

struct Stroke {
    int kind;  // 0 segment, 1 dot
    int x1, y1, x2, y2;
    bool operator<(const Stroke& o) const
    {
        return std::tie(kind, x1, y1, x2, y2) < std::tie(o.kind, o.x1, o.y1, o.x2, o.y2);
    }
    bool operator==(const Stroke& o) const
    {
        return std::tie(kind, x1, y1, x2, y2) == std::tie(o.kind, o.x1, o.y1, o.x2, o.y2);
    }
};

inline std::ostream& operator<<(std::ostream& os, const Stroke& k)
{
    if (k.kind == 1)
        return os << "dot(" << k.x1 << "," << k.y1 << ")";
    return os << "seg(" << k.x1 << "," << k.y1 << "-" << k.x2 << "," << k.y2 << ")";
}

inline std::vector<Stroke> recorded_strokes;

inline void record_stroke(int kind, int x1, int y1, int x2, int y2)
{
    recorded_strokes.push_back(Stroke{kind, x1, y1, x2, y2});
}

// Records while alive; restores drawing on the way out.
struct StrokeRecorder {
    StrokeRecorder()
    {
        recorded_strokes.clear();
        vector_stroke_hook = record_stroke;
    }
    ~StrokeRecorder() { vector_stroke_hook = nullptr; }
    std::vector<Stroke> take()
    {
        std::vector<Stroke> s = recorded_strokes;
        recorded_strokes.clear();
        return s;
    }
    std::vector<Stroke> take_sorted()
    {
        std::vector<Stroke> s = take();
        std::sort(s.begin(), s.end());
        return s;
    }
};

inline Stroke seg(int x1, int y1, int x2, int y2) { return Stroke{0, x1, y1, x2, y2}; }
inline Stroke dot(int x, int y) { return Stroke{1, x, y, x, y}; }

// The two chords of a quarter circle, as the font draws them.
// sx, sy: -1 left / up, +1 right / down.
inline void add_quarter(std::vector<Stroke>& v, int cx, int cy, int r, int sx, int sy)
{
    int q = (3 * r) >> 2;
    v.push_back(seg(cx + sx * r, cy, cx + sx * q, cy + sy * q));
    v.push_back(seg(cx + sx * q, cy + sy * q, cx, cy + sy * r));
}

inline std::vector<Stroke> sorted(std::vector<Stroke> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
