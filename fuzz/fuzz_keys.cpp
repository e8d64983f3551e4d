// fuzz_keys.cpp -- libFuzzer target: load_keys on arbitrary file contents.
// Whatever the file holds, every key comes out a button number or -1, and
// tables that loaded are written and read back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/input.h"
#include "frontend/keys_file.h"
#include "platform/buttons.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The key file lives in the working directory: use a private one.
    char dir[] = "/tmp/tumbix-fuzz-keys-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        perror("fuzz_keys: scratch directory");
        abort();
    }
    // The report of a damaged file is not what we are after.
    if (!freopen("/dev/null", "w", stdout))
        perror("fuzz_keys: stdout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(keys_file_name, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    set_default_keys();
    load_keys();
    for (int p = 0; p < 5; p++)
        for (int k = 0; k < 4; k++)
            if (player_keys[p][k] < -1 || player_keys[p][k] >= ALL_BUTTONS || player_alt_keys[p][k] < -1 ||
                player_alt_keys[p][k] >= ALL_BUTTONS) {
                fprintf(stderr, "load_keys left player %d slot %d at %d / %d\n", p + 1, k, player_keys[p][k],
                        player_alt_keys[p][k]);
                abort();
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
        abort();
    }
    return 0;
}
