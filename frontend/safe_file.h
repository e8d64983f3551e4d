// safe_file.h -- writing a small file of the game's so that a crash never leaves it damaged.
#pragma once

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

