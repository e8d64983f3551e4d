// safe_file.h -- writing a small file of the game's so that a crash never leaves it damaged.
#pragma once

#include <climits>
#include <cstddef>

// Writes size bytes as the file path: into an exclusively created
// temporary ".<name>.tumbix-tmp-XXXXXX~" beside it (no second dot when the
// name starts with one), locked from its creation, flushed and synced,
// then renamed over path, and the directory synced. A symbolic link at
// path is kept: its target (followed to the end of a chain, however long
// the link's text) is the file replaced, and the temporary lies beside
// that. Nothing but a regular file is ever replaced: a directory (errno
// EISDIR), a device, a FIFO or a socket (EINVAL) is left alone, and so is
// a file without write permission (EACCES, or EROFS on a read-only file
// system). Returns 1 on success; otherwise 0 with errno telling why, and
// the temporary removed.
int write_file_atomically(const char* path, const void* data, size_t size);

// Removes the temporaries that saves killed before their rename left
// beside path (beside its link target, for a link): only names of the
// shape above, and only when no save holds their lock. Nothing else is
// ever removed, however much it looks like a copy of the file. Returns how
// many were removed.
int remove_stale_temporaries(const char* path);


// A file written bit by bit over a long time (a demo as it is recorded),
// with the same care: the bytes go into a locked temporary beside the
// file (as above), which replaces the file only when it is complete, so an
// existing file is never cut short before its replacement is whole. A
// crash leaves the old file as it was and the temporary, with everything
// written so far, beside it.
struct SafeStream {
    int fd = -1;
    char real[PATH_MAX];  // the file replaced, every link followed
    char temp[PATH_MAX];  // the temporary beside it
};
// 1 and the temporary made; 0 with errno and nothing made: the path is a
// directory (EISDIR), a FIFO or a device (EINVAL), a file without write
// permission (EACCES), or the temporary cannot be created beside it.
int safe_stream_open(SafeStream* s, const char* path);
// Appends size bytes to the temporary; 1, or 0 with errno.
int safe_stream_write(SafeStream* s, const void* data, size_t size);
// The temporary synced and renamed over the file; 1, or 0 with errno and
// the temporary removed. Either way the stream is closed.
int safe_stream_commit(SafeStream* s);
// Closes the stream without putting the temporary in place; keep = 0
// removes it, keep = 1 leaves it beside the file.
void safe_stream_abandon(SafeStream* s, int keep);
