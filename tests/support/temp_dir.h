// temp_dir.h -- a fresh scratch directory for tests that touch files in
// the working directory, and a writer of small WAV files.
#pragma once

#include <string>

// Creates a directory under /tmp and, with enter = true, makes it the
// working directory until destroyed; then the old working directory
// returns and the scratch directory is removed with everything in it.
class TempDir {
public:
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // True when the scratch directory is the working directory.
    bool entered() const { return entered_; }
    // Where the process was started (the build directory under CTest).
    const std::string& origin() const { return origin_; }
    // Links name in the scratch directory to name in origin() (one of the
    // game's data folders, say); false when the link cannot be made.
    bool link_from_origin(const std::string& name) const;

private:
    std::string path_;
    std::string origin_;
    bool entered_;
};

// Removes a file tree; missing paths are fine.
void remove_tree(const std::string& path);

// Writes a 22050 Hz, 16-bit stereo WAV of the given length (a quiet tone).
bool write_wav(const std::string& path, double seconds);

// Whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
bool copy_file(const std::string& from, const std::string& to);
