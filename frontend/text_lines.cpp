// text_lines.cpp -- one line at a time out of a text file's contents.
#include "text_lines.h"

#include <cstdio>
#include <cstring>

// Each call copies one line out and moves t->at past its newline; a last line without one still
// counts.
int next_text_line(TextLines* t, char* line, int size)
{
    if (!*t->at)
        return LINE_END;
    t->line_no++;
    const char* nl = strchr(t->at, '\n');
    size_t len = nl ? (size_t)(nl - t->at) : strlen(t->at);
    // The NUL needs a byte too, so size 40 takes at most 39 characters.
    if (len >= (size_t)size)
        return LINE_TOO_LONG;
    memcpy(line, t->at, len);
    line[len] = '\0';
    t->at += len + (nl ? 1 : 0);
    return LINE_TAKEN;
}

int line_fail(char* error, int size, int line_no, const char* what)
{
    // With no buffer the message is dropped, but the caller still gets its 0.
    if (error && size > 0)
        snprintf(error, (size_t)size, "line %d: %s", line_no, what);
    return 0;
}
