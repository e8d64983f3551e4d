// http_files.h -- what a host's HTTP side serves: the browser build's own
// files (the page, its script, WebAssembly and data; its service worker,
// manifest and icons when the build has them), chosen by name from a table, read into memory when the host
// opens. Nothing of the file system is reached from a request: a path
// either names a row of the table or is refused, so "..", encodings of
// it, absolute paths, directories and links out of the build's directory
// never come near open(). The files themselves are opened with
// O_NOFOLLOW, so a link among them is refused too.
#pragma once

#include <cstddef>
#include <cstdint>

// The answer to a request path: the row of the file served, or the HTTP
// status refusing it (HTTP_NOT_FOUND, HTTP_BAD_REQUEST, ...).
constexpr int HTTP_BAD_REQUEST = 400;
constexpr int HTTP_NOT_FOUND = 404;
constexpr int HTTP_URI_TOO_LONG = 414;
constexpr int HTTP_MAX_PATH = 256;  // longer request paths are refused
constexpr long HTTP_MAX_FILE_BYTES = 64L << 20;

// path: the request's target as sent (up to length bytes, no NUL needed),
// "/" for the page. A query ("?join=...") or fragment is ignored. Returns
// the file's row (0 or more) or minus the HTTP status.
int http_choose_file(const char* path, int length);
int http_file_count();
const char* http_file_name(int row);
const char* http_file_type(int row);  // its Content-Type

// Reads the build's files from dir; 1 when every file the page needs is
// there, else 0 and the reason in why. Files already loaded are freed
// first.
int http_files_load(const char* dir, char* why, int size);
void http_files_free();
// The loaded bytes of row, or null when it is not loaded (an optional file
// the build lacks).
const uint8_t* http_file_data(int row, size_t* size);
