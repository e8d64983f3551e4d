// fuzz_settings.cpp -- libFuzzer target: load_settings on arbitrary file
// contents. Whatever the file holds, the five settings must come out in
// their ranges; the sanitizers watch the reading itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frontend/settings.h"
#include "world/world.h"

static void must(int ok, const char* what, int value)
{
    if (ok)
        return;
    fprintf(stderr, "load_settings left %s at %d\n", what, value);
    abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The settings file lives in the working directory: use a private one.
    char dir[] = "/tmp/tumbix-fuzz-settings-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        perror("fuzz_settings: scratch directory");
        abort();
    }
    // The messages of an unreadable file are not what we are after.
    if (!freopen("/dev/null", "w", stdout))
        perror("fuzz_settings: stdout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(settings_file_name, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    // The values a fresh game starts with.
    max_level = 0;
    start_level = 0;
    player_count = 1;
    game_mode = MODE_COOPERATIVE;
    difficulty = DIFFICULTY_MEDIUM;

    load_settings();

    must(max_level >= 0 && max_level <= 99, "max_level", max_level);
    must(start_level >= 0 && start_level <= max_level, "start_level", start_level);
    must(player_count >= 1 && player_count <= MAX_PLAYERS, "player_count", player_count);
    must(game_mode == MODE_DEATH_MATCH || game_mode == MODE_COOPERATIVE, "game_mode", game_mode);
    must(difficulty >= DIFFICULTY_NIGHTMARE && difficulty <= DIFFICULTY_VERY_EASY, "difficulty",
         difficulty);
    return 0;
}
