// safe_file.cpp -- atomic replacement of a small file: temporary, sync, rename, sync the directory.
#include "safe_file.h"
#include "frontend_seams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include "../platform/web/web.h"
#endif

static int (*before_rename_hook)(const char* temp_path) = nullptr;

void safe_file_set_before_rename_hook(int (*hook)(const char* temp_path))
{
    before_rename_hook = hook;
}

static int fail_and_remove(const char* temp_path, int lock_fd)
{
    int saved_errno = errno;
    unlink(temp_path);
    if (lock_fd >= 0)
        close(lock_fd);
    errno = saved_errno;
    return 0;
}

// The file path names once every symbolic link is followed, even to a
// target that does not exist yet; 1 on success, else 0 with errno.
static int resolve_file_links(const char* path, char* out, size_t size)
{
    if (snprintf(out, size, "%s", path) >= (int)size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    // A link (or a chain of them, even a dangling one) is followed to the
    // file it names, as an ordinary open for writing would.
    for (int depth = 0; depth < 16; depth++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return 1;
        char target[512];
        ssize_t n = readlink(out, target, sizeof target - 1);
        if (n < 0)
            return 0;
        target[n] = '\0';
        char next[512];
        const char* slash = strrchr(out, '/');
        int fits;
        if (target[0] == '/' || !slash)
            fits = snprintf(next, sizeof next, "%s", target) < (int)sizeof next;
        else
            fits = snprintf(next, sizeof next, "%.*s/%s", (int)(slash - out), out, target) <
                   (int)sizeof next;
        if (!fits || snprintf(out, size, "%s", next) >= (int)size) {
            errno = ENAMETOOLONG;
            return 0;
        }
    }
    errno = ELOOP;
    return 0;
}

// Splits path into its directory ("." for a bare name) and its last part.
static void split_path(const char* path, char* dir, size_t dir_size, const char** base)
{
    const char* slash = strrchr(path, '/');
    if (!slash) {
        snprintf(dir, dir_size, ".");
        *base = path;
    } else if (slash == path) {
        snprintf(dir, dir_size, "/");
        *base = slash + 1;
    } else {
        snprintf(dir, dir_size, "%.*s", (int)(slash - path), path);
        *base = slash + 1;
    }
}

int remove_stale_temporaries(const char* path)
{
    char real[512], dir_name[512];
    if (!resolve_file_links(path, real, sizeof real))
        return 0;
    const char* base = nullptr;
    split_path(real, dir_name, sizeof dir_name, &base);
    size_t base_len = strlen(base);

    int dir_fd = open(dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return 0;
    DIR* d = fdopendir(dir_fd);
    if (!d) {
        close(dir_fd);
        return 0;
    }
    int removed = 0;
    while (struct dirent* e = readdir(d)) {
        // Exactly "<base>." and the six letters or digits mkstemp chose.
        const char* n = e->d_name;
        if (strlen(n) != base_len + 7 || strncmp(n, base, base_len) != 0 || n[base_len] != '.')
            continue;
        int pattern = 1;
        for (int k = 1; k <= 6; k++)
            if (!isalnum((unsigned char)n[base_len + k]))
                pattern = 0;
        struct stat st;
        if (!pattern || fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A save in progress holds a lock on its temporary; a temporary
        // nobody holds was left by a save that never finished.
        int fd = openat(dirfd(d), n, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dirfd(d), n, 0) == 0)
            removed++;
        close(fd);
    }
    closedir(d);
    return removed;
}

// True when the existing file must not be replaced: the user took its
// write permission away (checked on the mode too, which binds root).
static int read_only_file(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return (st.st_mode & 0222) == 0 || access(path, W_OK) != 0;
}

int write_file_atomically(const char* path, const void* data, size_t size)
{
    // A link keeps pointing at the file: the new contents replace its
    // target, and the temporary lies beside the target so the rename
    // stays on one file system.
    char real[512];
    if (!resolve_file_links(path, real, sizeof real))
        return 0;
    if (read_only_file(real)) {
        errno = EACCES;
        return 0;
    }

    // The temporary name is unpredictable and created exclusively, so
    // nothing planted under a fixed name can redirect the write.
    char temp_path[520];
    if (snprintf(temp_path, sizeof temp_path, "%s.XXXXXX", real) >= (int)sizeof temp_path) {
        errno = ENAMETOOLONG;
        return 0;
    }
    int fd = mkstemp(temp_path);
    if (fd < 0)
        return 0;
    // Locked until the rename, so a cleaner of stale temporaries in
    // another instance of the game leaves this one alone. The lock lives
    // on a second descriptor: fclose must not drop it before the rename.
    int lock_fd = dup(fd);
    if (lock_fd >= 0)
        flock(lock_fd, LOCK_EX);
    // mkstemp makes the file private; give it the mode fopen would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return fail_and_remove(temp_path, lock_fd);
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
    if (!ok || rename(temp_path, real) != 0)
        return fail_and_remove(temp_path, lock_fd);
    if (lock_fd >= 0)
        close(lock_fd);

    // Make the rename itself durable as well; a failure here still leaves
    // either the old file or the new one, never a damaged one.
    char dir_name[512];
    const char* base = nullptr;
    split_path(real, dir_name, sizeof dir_name, &base);
    int dir = open(dir_name, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
#ifdef __EMSCRIPTEN__
    // In a browser the file system lives in memory until copied out.
    web_storage_changed();
#endif
    return 1;
}
