// settings.cpp -- the five stored settings: highest level, start level,
// players, game mode and difficulty, kept in ".tumbix-levels" in the
// working directory as five little-endian 32-bit integers (20 bytes).
//
// Loading repairs a short or damaged file field by field. Saving writes a
// temporary file beside it and renames it into place, so a crash or a full
// disk in the middle of a save never leaves a truncated file behind.
#include "settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../world/world.h"

const char settings_file_name[] = ".tumbix-levels";

static char settings_path[256];
static int (*before_rename_hook)(const char* temp_path) = nullptr;

void settings_set_before_rename_hook(int (*hook)(const char* temp_path))
{
    before_rename_hook = hook;
}

static void put_field(unsigned char* out, int value)
{
    uint32_t u = (uint32_t)value;
    for (int k = 0; k < 4; k++)
        out[k] = (unsigned char)(u >> (8 * k));
}

// Reads one little-endian field over the old value, the way a short read
// of the raw bytes would: missing bytes leave the high part as it was.
// Returns the number of bytes read.
static size_t read_field(FILE* f, int* value)
{
    unsigned char b[4];
    put_field(b, *value);
    size_t got = fread(b, 1, 4, f);
    uint32_t u = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    *value = (int)(int32_t)u;
    return got;
}

void load_settings()
{
    snprintf(settings_path, sizeof settings_path, "%s", settings_file_name);
    FILE* f = fopen(settings_path, "r");
    if (!f) {
        if (errno == ENOENT)
            return;  // first run: the initial values stand
        int open_errno = errno;  // the report itself must not change the reason
        printf("could not open save file:%s\nusing default values\n", settings_path);
        fflush(stdout);
        errno = open_errno;
        perror("error");
        return;
    }

    read_field(f, &max_level);
    read_field(f, &start_level);
    if ((unsigned)max_level > FINAL_LEVEL)
        max_level = 0;
    if (start_level > max_level || start_level < 0)
        start_level = 0;

    // The menu offers one to five players, so five is a stored choice.
    read_field(f, &player_count);
    if (player_count <= 0 || player_count > MAX_PLAYERS)
        player_count = 1;

    if (read_field(f, &game_mode) < 4)
        game_mode = MODE_COOPERATIVE;
    if ((unsigned)game_mode > 1)
        game_mode = MODE_COOPERATIVE;

    if (read_field(f, &difficulty) < 4)
        difficulty = DIFFICULTY_MEDIUM;
    if ((unsigned)difficulty > 4)
        difficulty = DIFFICULTY_HARD;

    fclose(f);
}

static void save_failed(const char* temp_path)
{
    int saved_errno = errno;
    if (temp_path)
        unlink(temp_path);
    printf("could not open save file:%s\nsaving of controls skipped\n", settings_path);
    fflush(stdout);
    errno = saved_errno;
    perror("error");
}

void save_settings()
{
    puts("Saving rc files..");
    snprintf(settings_path, sizeof settings_path, "%s", settings_file_name);

    // The temporary name is unpredictable and created exclusively, so
    // nothing planted under a fixed name can redirect the write.
    char temp_path[sizeof settings_path + 16];
    snprintf(temp_path, sizeof temp_path, "%s.XXXXXX", settings_path);
    int fd = mkstemp(temp_path);
    if (fd < 0) {
        save_failed(nullptr);
        return;
    }
    // mkstemp makes the file private; give it the mode fopen would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        save_failed(temp_path);
        return;
    }

    unsigned char data[20];
    put_field(data + 0, max_level);
    put_field(data + 4, start_level);
    put_field(data + 8, player_count);
    put_field(data + 12, game_mode);
    put_field(data + 16, difficulty);

    // The data must be on the medium before the rename makes it the
    // settings file; otherwise a power cut could leave an empty file.
    int ok = fwrite(data, 1, sizeof data, f) == sizeof data;
    ok = ok && fflush(f) == 0;
    ok = ok && fsync(fileno(f)) == 0;
    if (fclose(f) != 0)
        ok = 0;
    if (ok && before_rename_hook && before_rename_hook(temp_path) != 0) {
        errno = EINTR;
        ok = 0;
    }
    if (!ok || rename(temp_path, settings_path) != 0) {
        save_failed(temp_path);
        return;
    }
    // Make the rename itself durable as well; a failure here still leaves
    // either the old file or the new one, never a damaged one.
    int dir = open(".", O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
