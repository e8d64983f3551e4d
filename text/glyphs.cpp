// glyphs.cpp -- the strokes of every character of the vector font.
//
// A glyph is the union of class strokes, shared by many letters and
// digits by membership of a class string (the round bodies of the small
// letters and the bellies of 'B', 'S', '3' ...), and the character's own
// strokes. Offsets are from the pen at the top-left corner of the cell; s
// is the size, every arc has radius s, the small letters' circle sits on
// (s, 3s), the baseline is the row 4s.
#include "vector_font.h"

// Turns a character code into strokes in two stages. A table built at compile time gives the code
// a set of class bits, and draw_glyph draws the shared arcs and stem these select. Its switch then
// adds the strokes peculiar to that character, so a letter's full shape is found only by reading
// both places. The strokes go out through vector_segment, vector_dot and the arc functions, which
// project them or pass them to the hook. The result is a pen correction that draw_vector_text adds
// before the character's ordinary advance.
enum {
    CLASS_CIRCLE = 1,       // circle (s, 3s), and none of the others
    CLASS_UPPER_LEFT = 2,   // quarters of that circle
    CLASS_UPPER_RIGHT = 4,
    CLASS_LOWER_LEFT = 8,
    CLASS_LOWER_RIGHT = 16,
    CLASS_STEM = 32,        // the left stem of a capital
};

// One entry per possible unsigned char, so a lookup needs no range check. The struct lets a
// constexpr function return the array by value, which a bare array does not allow.
struct ClassTable {
    unsigned char bits[256];
};

static constexpr void add_class(ClassTable& t, const char* chars, unsigned char bit)
{
    // Bits accumulate over the calls: 'e' is listed for upper left, upper right and lower left,
    // giving 2 + 4 + 8 = 14. The cast keeps codes above 127 from becoming negative indexes where
    // char is signed.
    for (; *chars; chars++)
        t.bits[(unsigned char)*chars] |= bit;
}

static constexpr ClassTable make_class_table()
{
    // The empty braces zero the table. The OR in add_class builds on that, and an unlisted code
    // stays 0, meaning no shared strokes.
    ClassTable t{};
    // Keep these characters out of the other lists: draw_glyph ignores the remaining bits once the
    // circle bit is set.
    add_class(t, "abdgopq68", CLASS_CIRCLE);
    add_class(t, "cehmnrs", CLASS_UPPER_LEFT);
    add_class(t, "ehmnrBS35", CLASS_UPPER_RIGHT);
    add_class(t, "cetuyCGJOQSUl035", CLASS_LOWER_LEFT);
    add_class(t, "suyBCDGJOQSU035", CLASS_LOWER_RIGHT);
    // The switch cases of these capitals leave out the left stem, so removing a letter here means
    // adding the stroke there.
    add_class(t, "BDEFHKLMNPR", CLASS_STEM);
    return t;
}

static constexpr ClassTable class_table = make_class_table();

// Returns what must be added to x besides the advance class: negative where the glyph is narrower
// than its class's body, 0 otherwise. A changed glyph width has to stay in step with the advance
// table in vector_font.cpp.
int draw_glyph(unsigned char c, int x, int y, int s)
{
    // Halves round down: s = 5 gives h = 2.
    const int h = s >> 1;

    // Strokes relative to the pen.
    auto seg = [x, y](int ax, int ay, int bx, int by) {
        vector_segment(x + ax, y + ay, x + bx, y + by);
    };
    auto dot = [x, y](int ax, int ay) { vector_dot(x + ax, y + ay); };

    unsigned char bits = class_table.bits[c];
    // The circle already contains all four quarters, hence the exclusive branch.
    if (bits & CLASS_CIRCLE) {
        arc_circle(x + s, y + 3 * s, s);
    } else if (bits) {
        if (bits & CLASS_UPPER_LEFT)
            arc_upper_left(x + s, y + 3 * s, s);
        if (bits & CLASS_UPPER_RIGHT)
            arc_upper_right(x + s, y + 3 * s, s);
        if (bits & CLASS_LOWER_LEFT)
            arc_lower_left(x + s, y + 3 * s, s);
        if (bits & CLASS_LOWER_RIGHT)
            arc_lower_right(x + s, y + 3 * s, s);
        if (bits & CLASS_STEM)
            seg(0, 0, 0, 4 * s);
    }

    // Centres of the upper circle (capitals, digits) and its neighbours.
    const int ux = x + s, uy = y + s;

    switch (c) {
    case '%':
        dot(0, 0);
        dot(2 * s, 4 * s);
        seg(0, 4 * s, 2 * s, 0);
        break;
    case '\'':
        seg(0, 0, -1, s);
        break;
    // Both arcs are centred on x + s, so the curve bulges left to the pen. The closing bracket
    // centres its arcs on x and bulges right to x + s; both stay within the narrow body s.
    case '(':
        arc_upper_left(x + s, y + s, s);
        arc_lower_left(x + s, y + 3 * s, s);
        seg(0, s, 0, 3 * s);
        break;
    case ')':
        arc_upper_right(x, y + s, s);
        arc_lower_right(x, y + 3 * s, s);
        seg(s, s, s, 3 * s);
        break;
    case '+':
        seg(0, 2 * s, s, 2 * s);
        seg(2 * s, 0, 2 * s, 4 * s);
        break;
    case ',':
        seg(-1, 5 * s, 0, 4 * s);
        break;
    case '-':
        seg(0, 2 * s, s, 2 * s);
        break;
    case '.':
        dot(0, 4 * s);
        // The dot needs almost no width. With s = 4 the correction is -3, the narrow body adds 4
        // and the gap 4, so the next pen is 5 to the right instead of 8.
        return 1 - s;
    case '/':
        seg(0, 4 * s, 2 * s, 0);
        break;
    case '0':
    // The class bits supply the bottom half; the two sides join it to the top half between rows s
    // and 3s.
    case 'O':
        arc_upper_half(ux, uy, s);
        seg(0, s, 0, 3 * s);
        seg(2 * s, s, 2 * s, 3 * s);
        break;
    case '1':
        seg(0, s, s, 0);
        seg(s, 0, s, 4 * s);
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    case '2':
        arc_upper_half(ux, uy, s);
        seg(2 * s, s, 0, 4 * s);
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    // The upper bowl ends at (s, 2s), exactly where the class quarter of the lower bowl begins.
    case '3':
        arc_upper_half(ux, uy, s);
        arc_lower_right(ux, uy, s);
        break;
    case '4':
        seg(s, 4 * s, s, 0);
        seg(s, 0, 0, 2 * s);
        seg(0, 2 * s, 2 * s, 2 * s);
        break;
    case '5':
        seg(2 * s, 0, 0, 0);
        seg(0, 0, 0, 2 * s);
        seg(0, 2 * s, s, 2 * s);
        break;
    case '6':
        arc_upper_half(ux, uy, s);
        seg(0, s, 0, 3 * s);
        break;
    case '7':
        seg(0, 0, 2 * s, 0);
        seg(2 * s, 0, s, 4 * s);
        break;
    case '8':
        arc_circle(ux, uy, s);
        break;
    case '9':
        seg(2 * s, 0, 2 * s, 4 * s);
        arc_circle(ux, uy, s);
        break;
    case '?':
        arc_upper_half(ux, uy, s);
        seg(2 * s, s, s, 2 * s);
        seg(s, 2 * s, s, 3 * s);
        dot(s, 4 * s);
        break;
    case 'A':
        seg(0, 4 * s, s, 0);
        seg(s, 0, 2 * s, 4 * s);
        // Row 2s is halfway up the legs, where they stand s/2 in from each side: for s = 4 the bar
        // runs from 2 to 6.
        seg(h, 2 * s, 2 * s - h, 2 * s);
        break;
    // The arcs begin at x = s, so three bars tie them to the class stem at x = 0.
    case 'B':
        arc_right_half(ux, uy, s);
        seg(0, 0, s, 0);
        seg(0, 2 * s, s, 2 * s);
        seg(0, 4 * s, s, 4 * s);
        break;
    case 'C':
        arc_upper_half(ux, uy, s);
        seg(0, s, 0, 3 * s);
        break;
    case 'D':
        seg(0, 0, s, 0);
        seg(0, 4 * s, s, 4 * s);
        arc_upper_right(ux, uy, s);
        seg(2 * s, s, 2 * s, 3 * s);
        break;
    case 'E':
        seg(0, 0, 2 * s, 0);
        seg(0, 2 * s, s, 2 * s);
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    case 'F':
        seg(0, 0, 2 * s, 0);
        seg(0, 2 * s, s, 2 * s);
        break;
    case 'G':
        arc_upper_half(ux, uy, s);
        seg(0, s, 0, 3 * s);
        seg(s, 2 * s, 2 * s, 2 * s);
        seg(2 * s, 2 * s, 2 * s, 3 * s);
        break;
    case 'H':
        seg(0, 2 * s, 2 * s, 2 * s);
        seg(2 * s, 0, 2 * s, 4 * s);
        break;
    case 'I':
        seg(0, 0, 2 * s, 0);
        seg(s, 0, s, 4 * s);
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    case 'J':
        seg(2 * s, 0, 2 * s, 3 * s);
        break;
    case 'K':
        seg(2 * s, 0, 0, 2 * s);
        seg(0, 2 * s, 2 * s, 4 * s);
        break;
    case 'L':
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    case 'M':
        seg(0, 0, s + h, 2 * s);
        seg(s + h, 2 * s, 3 * s, 0);
        seg(3 * s, 0, 3 * s, 4 * s);
        // The wide class advances 4s, but the right stem stands at 3s; the correction takes back
        // the difference.
        return -s;
    case 'N':
        seg(0, 0, 2 * s, 4 * s);
        seg(2 * s, 4 * s, 2 * s, 0);
        break;
    case 'P':
        arc_right_half(ux, uy, s);
        seg(0, 0, s, 0);
        seg(0, 2 * s, s, 2 * s);
        break;
    case 'Q':
        seg(s, 3 * s, 2 * s, 4 * s);
        arc_upper_half(ux, uy, s);
        seg(0, s, 0, 3 * s);
        seg(2 * s, s, 2 * s, 3 * s);
        break;
    case 'R':
        seg(s, 2 * s, 2 * s, 4 * s);
        arc_right_half(ux, uy, s);
        seg(0, 0, s, 0);
        seg(0, 2 * s, s, 2 * s);
        break;
    case 'S':
        arc_upper_left(ux, uy, s);
        arc_lower_left(ux, uy, s);
        arc_upper_right(ux, uy, s);
        break;
    case 'T':
        seg(0, 0, 2 * s, 0);
        seg(s, 0, s, 4 * s);
        break;
    case 'U':
        seg(0, 0, 0, 3 * s);
        seg(2 * s, 0, 2 * s, 3 * s);
        break;
    case 'V':
        seg(0, 0, s, 4 * s);
        seg(s, 4 * s, 2 * s, 0);
        break;
    case 'W':
        seg(0, 0, s, 4 * s);
        seg(s, 4 * s, 2 * s, 2 * s);
        seg(2 * s, 2 * s, 3 * s, 4 * s);
        seg(3 * s, 4 * s, 4 * s, 0);
        break;
    case 'X':
        seg(0, 0, 2 * s, 4 * s);
        seg(2 * s, 0, 0, 4 * s);
        break;
    case 'Y':
        seg(0, 0, s, 2 * s);
        seg(2 * s, 0, s, 2 * s);
        seg(s, 2 * s, s, 4 * s);
        break;
    case 'Z':
        seg(0, 0, 2 * s, 0);
        seg(2 * s, 0, 0, 4 * s);
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    case 'a':
        seg(2 * s, 2 * s, 2 * s, 4 * s);
        break;
    case 'b':
        seg(0, 0, 0, 4 * s);
        break;
    // The class gives only the left half of the circle, and these bars lengthen its open ends to
    // 2s.
    case 'c':
        seg(s, 2 * s, 2 * s, 2 * s);
        seg(s, 4 * s, 2 * s, 4 * s);
        break;
    case 'd':
        seg(2 * s, 0, 2 * s, 4 * s);
        break;
    case 'e':
        seg(0, 3 * s, 2 * s, 3 * s);
        seg(s, 4 * s, 2 * s, 4 * s);
        break;
    case 'f':
        arc_upper_left(ux, uy, s);
        seg(0, s, 0, 4 * s);
        seg(0, 2 * s, s, 2 * s);
        break;
    // The stem runs on below the baseline to 5s, where a half circle carries the tail down to 6s.
    case 'g':
        seg(2 * s, 2 * s, 2 * s, 5 * s);
        arc_lower_half(x + s, y + 5 * s, s);
        break;
    case 'h':
        seg(0, 0, 0, 4 * s);
        seg(2 * s, 3 * s, 2 * s, 4 * s);
        break;
    case 'i':
        dot(0, s);
        seg(0, 2 * s, 0, 4 * s);
        // Same correction as for the full stop, since the stem stands on the pen itself.
        return 1 - s;
    case 'j':
        seg(s, 2 * s, s, 5 * s);
        arc_lower_right(x, y + 5 * s, s);
        dot(s, s);
        break;
    case 'k':
        seg(0, 0, 0, 4 * s);
        seg(0, 3 * s, s, 2 * s);
        seg(0, 3 * s, s, 4 * s);
        break;
    case 'l':
        // Stops at 3s because the class quarter curves on from there to (s, 4s) as the foot.
        seg(0, 0, 0, 3 * s);
        break;
    case 'm':
        seg(0, 2 * s, 0, 4 * s);
        seg(2 * s, 3 * s, 2 * s, 4 * s);
        seg(4 * s, 3 * s, 4 * s, 4 * s);
        // The class draws the first arch around x + s; this second one starts where that ends, at
        // 2s, and fills the wide body to 4s.
        arc_upper_half(x + 3 * s, y + 3 * s, s);
        break;
    case 'n':
        seg(0, 2 * s, 0, 4 * s);
        seg(2 * s, 3 * s, 2 * s, 4 * s);
        break;
    case 'p':
        seg(0, 2 * s, 0, 6 * s);
        break;
    case 'q':
        seg(2 * s, 2 * s, 2 * s, 6 * s);
        break;
    case 'r':
        seg(0, 2 * s, 0, 4 * s);
        break;
    case 's':
        seg(0, 3 * s, 2 * s, 3 * s);
        seg(s, 2 * s, 2 * s, 2 * s);
        seg(0, 4 * s, s, 4 * s);
        break;
    case 't':
        seg(0, s, 0, 3 * s);
        seg(0, 2 * s, s, 2 * s);
        break;
    case 'u':
        seg(0, 2 * s, 0, 3 * s);
        seg(2 * s, 2 * s, 2 * s, 4 * s);
        break;
    case 'v':
        seg(0, 2 * s, s, 4 * s);
        seg(s, 4 * s, 2 * s, 2 * s);
        break;
    case 'w':
        seg(0, 2 * s, s, 4 * s);
        seg(s, 4 * s, 2 * s, 3 * s);
        seg(2 * s, 3 * s, 3 * s, 4 * s);
        seg(3 * s, 4 * s, 4 * s, 2 * s);
        break;
    case 'x':
        seg(0, 2 * s, 2 * s, 4 * s);
        seg(0, 4 * s, 2 * s, 2 * s);
        break;
    case 'y':
        seg(0, 2 * s, 0, 3 * s);
        seg(2 * s, 2 * s, 2 * s, 5 * s);
        arc_lower_half(x + s, y + 5 * s, s);
        break;
    case 'z':
        seg(0, 2 * s, 2 * s, 2 * s);
        seg(2 * s, 2 * s, 0, 4 * s);
        seg(0, 4 * s, 2 * s, 4 * s);
        break;
    // Reached by 'o', which its class circle completes, and by codes without strokes, such as the
    // space. For codes in no advance class, draw_vector_text draws a bar instead.
    default:
        break;
    }
    return 0;
}
