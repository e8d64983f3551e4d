// fuzz_settings.cpp -- libFuzzer target: load_settings on arbitrary file
// contents. Whatever the file holds, the five settings must come out in
// their ranges; the sanitizers watch the reading itself. Its scratch
// directory is removed at exit.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frontend/settings.h"
#include "world/world.h"

static void remove_scratch();

static void must(int ok, const char* what, int value)
{
    if (ok)
        return;
    fprintf(stderr, "load_settings left %s at %d\n", what, value);
    remove_scratch();  // the crash handler ends the process without exit handlers
    abort();
}

namespace {

// The settings file lives in the working directory, so every input is
// loaded inside a private scratch directory. The process itself stays
// where it was started: libFuzzer's relative paths (corpora, artifacts,
// the worker logs and command lines of -jobs) must keep their meaning.
char scratch[4096];
char scratch_file[4200];
int home_fd = -1;

}  // namespace

static void remove_scratch()
{
    if (!scratch[0])
        return;
    unlink(scratch_file);
    rmdir(scratch);
    scratch[0] = '\0';
}

namespace {

void make_scratch()
{
    const char* tmp = getenv("TMPDIR");
    char base[4096];
    if (!realpath(tmp && *tmp ? tmp : "/tmp", base)) {
        perror("fuzz_settings: TMPDIR");
        abort();
    }
    snprintf(scratch, sizeof scratch, "%s/tumbix-fuzz-settings-XXXXXX", base);
    if (!mkdtemp(scratch)) {
        perror("fuzz_settings: scratch directory");
        abort();
    }
    snprintf(scratch_file, sizeof scratch_file, "%s/%s", scratch, settings_file_name);
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_fd < 0) {
        perror("fuzz_settings: working directory");
        abort();
    }
    atexit(remove_scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The messages of an unreadable file are not what we are after.
    if (!freopen("/dev/null", "w", stdout))
        perror("fuzz_settings: stdout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first input only: a -jobs parent that runs no input
    // leaves nothing behind.
    if (!scratch[0])
        make_scratch();
    FILE* f = fopen(scratch_file, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    // The values a fresh game starts with.
    max_level = 0;
    start_level = 0;
    world.player_count = 1;
    world.game_mode = MODE_COOPERATIVE;
    world.difficulty = DIFFICULTY_MEDIUM;

    if (chdir(scratch) != 0)
        abort();
    load_settings();
    if (fchdir(home_fd) != 0)
        abort();

    must(max_level >= 0 && max_level <= 99, "max_level", max_level);
    must(start_level >= 0 && start_level <= max_level, "start_level", start_level);
    must(world.player_count >= 1 && world.player_count <= MAX_PLAYERS, "player_count", world.player_count);
    must(world.game_mode == MODE_DEATH_MATCH || world.game_mode == MODE_COOPERATIVE, "game_mode", world.game_mode);
    must(world.difficulty >= DIFFICULTY_NIGHTMARE && world.difficulty <= DIFFICULTY_VERY_EASY, "difficulty",
         world.difficulty);
    return 0;
}
