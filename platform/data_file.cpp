// data_file.cpp -- non-blocking opens of regular files only (see data_file.h).
#include "data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Opens a path read-only and passes it on only after the open descriptor proves to be a regular
// file; the stream and whole-file readers below both start from this check. Failures return -1 or
// null, with errno set for file_error_text to put into words.
int open_regular_file(const char* path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer, for ever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // Asks the descriptor, not the path, so the answer holds for the file actually opened.
    if (fstat(fd, &st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Reads of a regular file never block; plain reads from here on.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* fopen_regular_file(const char* path)
{
    int fd = open_regular_file(path);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "r");
    // After success the stream owns the descriptor, and fclose ends both.
    if (!f) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

unsigned char* read_regular_file(const char* path, long max_bytes, long* size)
{
    int fd = open_regular_file(path);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > max_bytes) {
        close(fd);
        errno = EFBIG;
        return nullptr;
    }
    long want = (long)st.st_size;
    // An empty file still gets one byte: malloc(0) may return null, which would pass for lack of
    // memory.
    unsigned char* data = (unsigned char*)malloc(want > 0 ? (size_t)want : 1);
    long got = 0;
    // read may deliver less than asked: with 4 of 10 bytes in, the next call asks for 6. A file
    // that shrank meanwhile ends the loop early and is refused.
    while (data && got < want) {
        ssize_t n = read(fd, data + got, (size_t)(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    int saved = errno;
    close(fd);
    if (!data || got != want) {
        free(data);
        errno = data ? (saved ? saved : EIO) : ENOMEM;
        return nullptr;
    }
    *size = got;
    return data;
}

const char* file_error_text(int err)
{
    return err == EINVAL ? "not a regular file" : strerror(err);
}

int own_directory(char* out, int size)
{
    if (size < 2)
        return 0;
    // readlink adds no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", out, (size_t)size - 1);
    if (n <= 0)
        return 0;
    out[n] = '\0';
    char* slash = strrchr(out, '/');
    if (!slash)
        return 0;
    *slash = '\0';
    return 1;
}
