// data_file.h -- opening the game's data and settings files so that a
// FIFO, a device or a directory in their place can neither block the game
// nor be read as if it were the file.
#pragma once

#include <cstdio>

// Opens path read-only without blocking; returns the descriptor, or -1
// with errno set (EISDIR for a directory, EINVAL for anything else that
// is not a regular file, as a FIFO).
int open_regular_file(const char* path);
// The same as a stdio stream for reading; null with errno set.
FILE* fopen_regular_file(const char* path);

// The whole regular file at path in a malloc'd buffer (free it), its
// length in *size; null with errno set when it cannot be opened, is not a
// regular file, is longer than max_bytes (EFBIG) or cannot be read.
unsigned char* read_regular_file(const char* path, long max_bytes, long* size);

// The directory this executable lies in (from /proc/self/exe), for the
// data and the browser build installed beside it; 0 when unknown.
int own_directory(char* out, int size);

// What went wrong, for a message: "not a regular file" for the EINVAL the
// opens above give, the system's own words for anything else.
const char* file_error_text(int err);
