// http_files.cpp -- the table of the browser build's files and the
// choice of one from a request path (see http_files.h).
#include "http_files.h"

// The tab serves nothing.
#ifndef __EMSCRIPTEN__

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FileRow {
    const char* name;
    const char* type;
    int required;  // the page cannot run without it
};

// The build's files (tools/web_build.sh). Row 0 is the page "/" gives.
// The page runs without the others (a build made before them lacks them).
const FileRow files[] = {
    {"index.html", "text/html; charset=utf-8", 1},
    {"tumbix.js", "text/javascript", 1},
    {"tumbix.wasm", "application/wasm", 1},
    {"tumbix.data", "application/octet-stream", 1},
    {"sw.js", "text/javascript", 0},
    {"manifest.webmanifest", "application/manifest+json", 0},
    {"icons/tumbix-64.png", "image/png", 0},
    {"icons/tumbix-128.png", "image/png", 0},
    {"icons/tumbix-256.png", "image/png", 0},
};
constexpr int FILE_COUNT = (int)(sizeof files / sizeof files[0]);

uint8_t* loaded[FILE_COUNT];
size_t loaded_size[FILE_COUNT];

int fail(char* why, int size, const char* text, const char* name)
{
    if (why && size > 0)
        snprintf(why, (size_t)size, "%s%s", text, name ? name : "");
    return 0;
}

// Reads one file of dir_fd whole: 1, or 0 and errno (ELOOP for a link,
// EISDIR for something not a plain file, EFBIG for one too long). A name
// in a folder ("icons/...") opens the folder first, itself no link.
int read_whole(int dir_fd, const char* name, uint8_t** out, size_t* out_size)
{
    const char* slash = strchr(name, '/');
    int sub_fd = -1;
    if (slash) {
        char folder[64];
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - name), name);
        sub_fd = openat(dir_fd, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub_fd < 0)
            return 0;
        dir_fd = sub_fd;
        name = slash + 1;
    }
    int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int e = errno;
    if (sub_fd >= 0)
        close(sub_fd);
    errno = e;
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > HTTP_MAX_FILE_BYTES) {
        int e = errno;
        if (fstat(fd, &st) == 0)
            e = S_ISREG(st.st_mode) ? EFBIG : EISDIR;
        close(fd);
        errno = e;
        return 0;
    }
    size_t n = (size_t)st.st_size;
    uint8_t* data = (uint8_t*)malloc(n ? n : 1);
    size_t got = 0;
    while (data && got < n) {
        ssize_t r = read(fd, data + got, n - got);
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    close(fd);
    if (!data || got != n) {
        free(data);
        errno = data ? EIO : ENOMEM;
        return 0;
    }
    *out = data;
    *out_size = n;
    return 1;
}

}  // namespace

int http_choose_file(const char* path, int length)
{
    if (!path || length <= 0 || path[0] != '/')
        return -HTTP_BAD_REQUEST;
    int end = 0;
    while (end < length && path[end] != '?' && path[end] != '#' && path[end] != '\0')
        end++;
    if (end > HTTP_MAX_PATH)
        return -HTTP_URI_TOO_LONG;
    if (end == 1)
        return 0;  // "/": the page
    // Exactly "/" and a name of the table, byte for byte: no dots of a
    // parent, no percent encodings, no other folder get past this.
    const char* name = path + 1;
    int n = end - 1;
    for (int row = 0; row < FILE_COUNT; row++)
        if ((int)strlen(files[row].name) == n && memcmp(files[row].name, name, (size_t)n) == 0)
            return row;
    return -HTTP_NOT_FOUND;
}

int http_file_count() { return FILE_COUNT; }

const char* http_file_name(int row) { return row >= 0 && row < FILE_COUNT ? files[row].name : ""; }

const char* http_file_type(int row) { return row >= 0 && row < FILE_COUNT ? files[row].type : ""; }

void http_files_free()
{
    for (int row = 0; row < FILE_COUNT; row++) {
        free(loaded[row]);
        loaded[row] = nullptr;
        loaded_size[row] = 0;
    }
}

int http_files_load(const char* dir, char* why, int size)
{
    http_files_free();
    if (!dir || !dir[0])
        return fail(why, size, "no browser build given", nullptr);
    int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        char text[160];
        snprintf(text, sizeof text, "cannot open the browser build's directory %.100s: ", dir);
        return fail(why, size, text, strerror(errno));
    }
    for (int row = 0; row < FILE_COUNT; row++) {
        if (read_whole(dir_fd, files[row].name, &loaded[row], &loaded_size[row]) || !files[row].required)
            continue;
        int e = errno;
        close(dir_fd);
        http_files_free();
        char text[160];
        snprintf(text, sizeof text, "the browser build in %.100s has no usable ", dir);
        char name[80];
        snprintf(name, sizeof name, "%s (%s)", files[row].name,
                 e == ELOOP ? "a link, not served" : e == EISDIR ? "not a plain file" : strerror(e));
        return fail(why, size, text, name);
    }
    close(dir_fd);
    return 1;
}

const uint8_t* http_file_data(int row, size_t* size)
{
    if (row < 0 || row >= FILE_COUNT || !loaded[row]) {
        *size = 0;
        return nullptr;
    }
    *size = loaded_size[row];
    return loaded[row];
}

#endif  // __EMSCRIPTEN__
