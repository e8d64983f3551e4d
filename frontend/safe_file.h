// safe_file.h -- writing a small file of the game's so that a crash never leaves it damaged.
#pragma once

#include <cstddef>

// Writes size bytes as the file path: into an exclusively created
// temporary "<path>.XXXXXX" beside it, flushed and synced, then renamed
// over path, and the directory synced. A symbolic link at path is kept:
// its target (followed to the end of a chain) is the file replaced, and
// the temporary lies beside that. An existing file without write
// permission is left alone (errno EACCES). Returns 1 on success;
// otherwise 0 with errno telling why, and the temporary removed.
int write_file_atomically(const char* path, const void* data, size_t size);

// Removes the temporaries "<path>.XXXXXX" that saves killed before their
// rename left beside path (beside its link target, for a link); one that
// a running save still holds is kept. Returns how many were removed.
int remove_stale_temporaries(const char* path);

