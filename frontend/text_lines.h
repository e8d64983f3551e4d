// text_lines.h -- the line-by-line reading of the game's text files (the
// key file, the preferences): a whole file in memory, one line at a time
// into a fixed buffer, and the "line N: why" of a refusal.
#pragma once

struct TextLines {
    const char* at;   // the rest of the text
    int line_no = 0;  // of the line last taken, from 1
};

enum { LINE_END = 0, LINE_TAKEN = 1, LINE_TOO_LONG = -1 };
// The next line without its '\n' into line (size bytes, NUL-terminated).
int next_text_line(TextLines* t, char* line, int size);

// "line N: what" into error; 0, for a parser to return.
int line_fail(char* error, int size, int line_no, const char* what);
