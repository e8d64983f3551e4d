// temp_dir.cpp -- see temp_dir.h.
#include "temp_dir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Gives a test its own scratch directory and small file tools. The constructor notes the old
// working directory before entering the new one, and the destructor goes back there before
// remove_tree deletes the scratch tree. If no directory could be made, path_ stays empty and
// nothing is removed.
TempDir::TempDir(bool enter) : entered_(false)
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        origin_ = cwd;
    char pattern[] = "/tmp/tumbix-test.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern must be a writable array and holds the final
    // name afterwards.
    if (mkdtemp(pattern))
        path_ = pattern;
    entered_ = enter && !path_.empty() && chdir(path_.c_str()) == 0;
}

TempDir::~TempDir()
{
    if (entered_ && !origin_.empty() && chdir(origin_.c_str()) != 0)
        perror("chdir");
    if (!path_.empty()) {
        // A test may have taken away its own write permission; without this the entries could not
        // be deleted.
        chmod(path_.c_str(), 0700);
        remove_tree(path_);
    }
}

static int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

bool TempDir::link_from_origin(const std::string& name) const
{
    return symlink((origin_ + "/" + name).c_str(), (path_ + "/" + name).c_str()) == 0;
}

void remove_tree(const std::string& path)
{
    // FTW_DEPTH visits contents before their directory, which remove needs to find empty. FTW_PHYS
    // does not follow links, so folders linked by link_from_origin lose only the link.
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

static void put_le(FILE* f, uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; k++)
        fputc((int)((v >> (8 * k)) & 0xff), f);
}

bool write_wav(const std::string& path, double seconds)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t rate = 22050, channels = 2, bytes_per_sample = 2;
    const uint32_t frames = (uint32_t)(seconds * rate);
    const uint32_t data_size = frames * channels * bytes_per_sample;
    fputs("RIFF", f);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36. One second of
    // sound has 22050 * 4 = 88200 data bytes, so 88236 is written.
    put_le(f, 36 + data_size, 4);
    fputs("WAVEfmt ", f);
    put_le(f, 16, 4);
    put_le(f, 1, 2);  // PCM
    put_le(f, channels, 2);
    put_le(f, rate, 4);
    put_le(f, rate * channels * bytes_per_sample, 4);
    put_le(f, channels * bytes_per_sample, 2);
    put_le(f, 16, 2);
    fputs("data", f);
    put_le(f, data_size, 4);
    for (uint32_t i = 0; i < frames; i++) {
        int16_t s = (int16_t)(1000.0 * sin(i * 0.05));
        put_le(f, (uint16_t)s, 2);
        put_le(f, (uint16_t)s, 2);
    }
    return fclose(f) == 0;
}

std::string read_file(const std::string& path)
{
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

bool copy_file(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    char buf[4096];
    size_t n;
    bool ok = true;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        ok = ok && fwrite(buf, 1, n, out) == n;
    fclose(in);
    // fclose comes first so that out is closed even after a failed write; it also reports errors
    // from flushing the last bytes.
    return fclose(out) == 0 && ok;
}
