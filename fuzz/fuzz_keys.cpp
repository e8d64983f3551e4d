// fuzz_keys.cpp -- libFuzzer target: load_keys on arbitrary file contents.
// Whatever the file holds, every key comes out a button number or -1, and
// tables that loaded are written and read back unchanged. Its scratch
// directory is removed at exit.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/input.h"
#include "frontend/keys_file.h"
#include "platform/buttons.h"

namespace {

// The key file lives in the working directory, so every input is loaded
// inside a private scratch directory under TMPDIR, removed at exit (and
// before an abort, whose crash handler runs no exit handlers). The
// process itself stays where it was started: libFuzzer's relative paths
// (corpora, artifacts, the logs of -jobs) must keep their meaning.
char scratch[4096];
int home_fd = -1;

void remove_scratch()
{
    if (!scratch[0])
        return;
    if (DIR* d = opendir(scratch)) {
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
                continue;
            char path[4400];
            snprintf(path, sizeof path, "%s/%s", scratch, e->d_name);
            unlink(path);
        }
        closedir(d);
    }
    rmdir(scratch);
    scratch[0] = '\0';
}

[[noreturn]] void fail()
{
    if (home_fd >= 0 && fchdir(home_fd) != 0)
        perror("fuzz_keys: working directory");
    remove_scratch();
    abort();
}

void make_scratch()
{
    const char* tmp = getenv("TMPDIR");
    char base[4096];
    if (!realpath(tmp && *tmp ? tmp : "/tmp", base)) {
        perror("fuzz_keys: TMPDIR");
        abort();
    }
    snprintf(scratch, sizeof scratch, "%s/tumbix-fuzz-keys-XXXXXX", base);
    if (!mkdtemp(scratch)) {
        perror("fuzz_keys: scratch directory");
        abort();
    }
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_fd < 0) {
        perror("fuzz_keys: working directory");
        fail();
    }
    atexit(remove_scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The report of a damaged file is not what we are after.
    if (!freopen("/dev/null", "w", stdout))
        perror("fuzz_keys: stdout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first input only: a -jobs parent that runs no input
    // leaves nothing behind.
    if (!scratch[0])
        make_scratch();
    if (chdir(scratch) != 0)
        fail();
    FILE* f = fopen(keys_file_name, "wb");
    if (!f)
        fail();
    if (size && fwrite(data, 1, size, f) != size)
        fail();
    fclose(f);

    set_default_keys();
    load_keys();
    if (fchdir(home_fd) != 0)
        fail();
    for (int p = 0; p < 5; p++)
        for (int k = 0; k < 4; k++)
            if (player_keys[p][k] < -1 || player_keys[p][k] >= ALL_BUTTONS || player_alt_keys[p][k] < -1 ||
                player_alt_keys[p][k] >= ALL_BUTTONS) {
                fprintf(stderr, "load_keys left player %d slot %d at %d / %d\n", p + 1, k, player_keys[p][k],
                        player_alt_keys[p][k]);
                fail();
            }

    int32_t keys[5][4], alt[5][4];
    memcpy(keys, player_keys, sizeof keys);
    memcpy(alt, player_alt_keys, sizeof alt);
    static char text[4096];
    int n = format_keys_text(text, sizeof text);
    char error[160];
    if (n < 0 || !parse_keys_text(text, error, sizeof error) || memcmp(keys, player_keys, sizeof keys) != 0 ||
        memcmp(alt, player_alt_keys, sizeof alt) != 0) {
        fprintf(stderr, "written keys do not read back: %s\n", n < 0 ? "too long" : error);
        fail();
    }
    return 0;
}
