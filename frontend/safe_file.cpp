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
#include <climits>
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

// A temporary of "<dir>/<name>" is "<dir>/.<name>.tumbix-tmp-XXXXXX~" (no
// second dot for a name that is hidden already): a marker and a shape no
// person gives a file of their own, so the clean-up can never take one.
static const char temp_marker[] = ".tumbix-tmp-";
static const int temp_random = 6;  // the letters and digits mkstemps picks

static int print_fits(int n, size_t size)
{
    if (n < 0 || (size_t)n >= size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    return 1;
}

// The file path names once every symbolic link is followed, even to a
// target that does not exist yet; 1 on success, else 0 with errno.
static int resolve_file_links(const char* path, char* out, size_t size)
{
    if (!print_fits(snprintf(out, size, "%s", path), size))
        return 0;
    // A link (or a chain of them, even a dangling one) is followed to the
    // file it names, as an ordinary open for writing would.
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return 1;
        // A link's target is at most PATH_MAX - 1 bytes; a read that fills
        // the whole buffer may have been cut, and is refused as such.
        char target[PATH_MAX];
        ssize_t n = readlink(out, target, sizeof target);
        if (n < 0)
            return 0;
        if ((size_t)n >= sizeof target) {
            errno = ENAMETOOLONG;
            return 0;
        }
        target[n] = '\0';
        char next[PATH_MAX];
        const char* slash = strrchr(out, '/');
        int written;
        if (target[0] == '/' || !slash)
            written = snprintf(next, sizeof next, "%s", target);
        else
            written = snprintf(next, sizeof next, "%.*s/%s", (int)(slash - out), out, target);
        if (!print_fits(written, sizeof next) || !print_fits(snprintf(out, size, "%s", next), size))
            return 0;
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

// The start of the temporaries' names for the file called base.
static int temp_prefix(const char* base, char* out, size_t size)
{
    return print_fits(snprintf(out, size, "%s%s%s", base[0] == '.' ? "" : ".", base, temp_marker),
                      size);
}

static int is_temporary_name(const char* name, const char* prefix, size_t prefix_len)
{
    if (strlen(name) != prefix_len + temp_random + 1 || strncmp(name, prefix, prefix_len) != 0 ||
        name[prefix_len + temp_random] != '~')
        return 0;
    for (int k = 0; k < temp_random; k++)
        if (!isalnum((unsigned char)name[prefix_len + k]))
            return 0;
    return 1;
}

static int same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int remove_stale_temporaries(const char* path)
{
    char real[PATH_MAX], dir_name[PATH_MAX], prefix[PATH_MAX];
    if (!resolve_file_links(path, real, sizeof real))
        return 0;
    const char* base = nullptr;
    split_path(real, dir_name, sizeof dir_name, &base);
    if (!temp_prefix(base, prefix, sizeof prefix))
        return 0;
    size_t prefix_len = strlen(prefix);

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
        const char* n = e->d_name;
        struct stat st;
        if (!is_temporary_name(n, prefix, prefix_len) ||
            fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A save holds the lock on its temporary from just after creating
        // it to its rename, and checks once it holds it that the name is
        // still its own. A clean-up only removes a name while it holds the
        // lock itself and the name still is the file it locked: either
        // the save's creator was killed, or it finds its name gone and
        // makes another.
        int fd = openat(dirfd(d), n, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat locked, now;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &locked) == 0 &&
            fstatat(dirfd(d), n, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(locked, now) &&
            unlinkat(dirfd(d), n, 0) == 0)
            removed++;
        close(fd);
    }
    closedir(d);
    return removed;
}

// 0 when the existing file may be replaced; otherwise 1 with errno: it is
// not a regular file (a device, a FIFO, a directory: EISDIR or EINVAL),
// or the user took its write permission away (checked on the mode too,
// which binds root; EACCES, or EROFS on a read-only file system).
static int must_not_replace(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return 0;  // nothing there yet
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return 1;
    }
    if ((st.st_mode & 0222) == 0) {
        errno = EACCES;
        return 1;
    }
    return access(path, W_OK) != 0;
}

// Creates the temporary for the file real, exclusively under a fresh name,
// and returns it open and locked (-1 with errno on failure).
static int create_locked_temporary(const char* real, char* temp_path, size_t size)
{
    char dir_name[PATH_MAX], prefix[PATH_MAX];
    const char* base = nullptr;
    split_path(real, dir_name, sizeof dir_name, &base);
    if (!temp_prefix(base, prefix, sizeof prefix))
        return -1;
    for (int attempt = 0; attempt < 100; attempt++) {
        if (!print_fits(snprintf(temp_path, size, "%s/%sXXXXXX~", dir_name, prefix), size))
            return -1;
        // The name is unpredictable and created exclusively, so nothing
        // planted under a fixed name can redirect the write.
        int fd = mkostemps(temp_path, 1, O_CLOEXEC);
        if (fd < 0)
            return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // A file system without locks cannot lock for a clean-up either,
        // which then leaves every temporary alone.
        if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
            int saved = errno;
            unlink(temp_path);
            close(fd);
            errno = saved;
            return -1;
        }
        // Another game's clean-up may have taken the name before the lock
        // was ours; from now on it cannot.
        struct stat mine, named;
        if (fstat(fd, &mine) == 0 && lstat(temp_path, &named) == 0 && same_file(mine, named))
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

static int write_all(int fd, const void* data, size_t size)
{
    const char* p = (const char*)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return 0;
        }
        p += n;
        size -= (size_t)n;
    }
    return 1;
}

int safe_stream_open(SafeStream* s, const char* path)
{
    s->fd = -1;
    // A link keeps pointing at the file: the new contents replace its
    // target, and the temporary lies beside the target so the rename
    // stays on one file system.
    if (!resolve_file_links(path, s->real, sizeof s->real) || must_not_replace(s->real))
        return 0;
    int fd = create_locked_temporary(s->real, s->temp, sizeof s->temp);
    if (fd < 0)
        return 0;
    // mkstemps makes the file private; give it the mode fopen would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    s->fd = fd;
    return 1;
}

int safe_stream_write(SafeStream* s, const void* data, size_t size)
{
    if (s->fd < 0) {
        errno = EBADF;
        return 0;
    }
    return write_all(s->fd, data, size);
}

void safe_stream_abandon(SafeStream* s, int keep)
{
    if (s->fd < 0)
        return;
    int saved = errno;
    if (!keep)
        unlink(s->temp);
    close(s->fd);
    s->fd = -1;
    errno = saved;
}

int safe_stream_commit(SafeStream* s)
{
    if (s->fd < 0) {
        errno = EBADF;
        return 0;
    }
    // The data must be on the medium before the rename makes it the file;
    // otherwise a power cut could leave an empty one. The lock lasts until
    // the descriptor is closed, after the rename.
    int ok = fsync(s->fd) == 0;
    if (ok && before_rename_hook && before_rename_hook(s->temp) != 0) {
        errno = EINTR;
        ok = 0;
    }
    if (!ok || rename(s->temp, s->real) != 0) {
        safe_stream_abandon(s, 0);
        return 0;
    }
    close(s->fd);
    s->fd = -1;

    // Make the rename itself durable as well; a failure here still leaves
    // either the old file or the new one, never a damaged one.
    char dir_name[PATH_MAX];
    const char* base = nullptr;
    split_path(s->real, dir_name, sizeof dir_name, &base);
    int dir = open(dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

int write_file_atomically(const char* path, const void* data, size_t size)
{
    SafeStream s;
    if (!safe_stream_open(&s, path))
        return 0;
    if (!safe_stream_write(&s, data, size)) {
        safe_stream_abandon(&s, 0);
        return 0;
    }
    return safe_stream_commit(&s);
}
