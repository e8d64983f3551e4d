// keys_file.h -- every player's key table in "tumbix.keys" in the working directory.
#pragma once

extern const char keys_file_name[];  // "tumbix.keys"

// A missing file leaves the tables as they are; a damaged one is reported
// on standard output and leaves them as they are too.
void load_keys();
// Writes both tables atomically; 1 on success, else a message and 0.
int save_keys();

// The text format itself, apart from the file, so it can be tested. parse
// fills the tables only if the whole text is sound; otherwise 0 and error.
int parse_keys_text(const char* text, char* error, int size);
int format_keys_text(char* out, int size);  // length written, or -1
