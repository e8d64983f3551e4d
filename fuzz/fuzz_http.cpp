// fuzz_http.cpp -- libFuzzer target: the choice of a file from a request
// path. Whatever the bytes, the answer is a refusal or a row whose name is
// exactly the path's (or "/" for the page): nothing with a dot-dot, a
// percent or a byte after the name reaches a file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/http_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = (const char*)data;
    int length = (int)(size > 100000 ? 100000 : size);
    int row = http_choose_file(path, length);
    if (row < 0) {
        int status = -row;
        if (status != HTTP_BAD_REQUEST && status != HTTP_NOT_FOUND && status != HTTP_URI_TOO_LONG)
            abort();
        return 0;
    }
    if (row >= http_file_count())
        abort();
    int end = 0;
    while (end < length && path[end] != '?' && path[end] != '#' && path[end] != '\0')
        end++;
    const char* name = http_file_name(row);
    bool page = end == 1 && row == 0;
    bool exact = end == (int)strlen(name) + 1 && path[0] == '/' && memcmp(path + 1, name, strlen(name)) == 0;
    if (!page && !exact)
        abort();
    for (int k = 0; k < end; k++)
        if (path[k] == '%' || (path[k] == '.' && k + 1 < end && path[k + 1] == '.'))
            abort();
    return 0;
}
