// safe_file.cpp -- atomic replacement of a small file: temporary, sync, rename, sync the directory.
#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

static int (*before_rename_hook)(const char* temp_path) = nullptr;

void safe_file_set_before_rename_hook(int (*hook)(const char* temp_path))
{
    before_rename_hook = hook;
}

static int fail_and_remove(const char* temp_path)
{
    int saved_errno = errno;
    unlink(temp_path);
    errno = saved_errno;
    return 0;
}

int write_file_atomically(const char* path, const void* data, size_t size)
{
    // The temporary name is unpredictable and created exclusively, so
    // nothing planted under a fixed name can redirect the write.
    char temp_path[512];
    if (snprintf(temp_path, sizeof temp_path, "%s.XXXXXX", path) >= (int)sizeof temp_path) {
        errno = ENAMETOOLONG;
        return 0;
    }
    int fd = mkstemp(temp_path);
    if (fd < 0)
        return 0;
    // mkstemp makes the file private; give it the mode fopen would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return fail_and_remove(temp_path);
    }

    // The data must be on the medium before the rename makes it the file;
    // otherwise a power cut could leave an empty one.
    int ok = fwrite(data, 1, size, f) == size;
    ok = ok && fflush(f) == 0;
    ok = ok && fsync(fileno(f)) == 0;
    if (fclose(f) != 0)
        ok = 0;
    if (ok && before_rename_hook && before_rename_hook(temp_path) != 0) {
        errno = EINTR;
        ok = 0;
    }
    if (!ok || rename(temp_path, path) != 0)
        return fail_and_remove(temp_path);

    // Make the rename itself durable as well; a failure here still leaves
    // either the old file or the new one, never a damaged one.
    int dir = open(".", O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 1;
}
