// settings.cpp -- the five stored settings: highest level, start level,
// players, game mode and difficulty, kept in ".tumbix-levels" in the
// working directory as five little-endian 32-bit integers (20 bytes).
//
// Loading repairs a short or damaged file field by field. Saving writes a
// temporary file beside it and renames it into place, so a crash or a full
// disk in the middle of a save never leaves a truncated file behind; the
// temporaries of saves that were killed are removed at the next load or
// save.
#include "settings.h"
#include "session_hooks.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "../world/world.h"
#include "../platform/data_file.h"
#include "safe_file.h"
#include "title.h"

const char settings_file_name[] = ".tumbix-levels";

int max_level = 0;
int start_level = 0;

static char settings_path[256];

void set_start_level(int level)
{
    if (level > max_level)
        max_level = level;
    start_level = level;
}

static void put_field(unsigned char* out, int value)
{
    uint32_t u = (uint32_t)value;
    for (int k = 0; k < 4; k++)
        out[k] = (unsigned char)(u >> (8 * k));
}

// Reads one little-endian field over the old value, the way a short read
// of the raw bytes would: missing bytes leave the high part as it was.
// Returns the number of bytes read; no file reads nothing.
static size_t read_field(FILE* f, int* value)
{
    unsigned char b[4];
    put_field(b, *value);
    size_t got = f ? fread(b, 1, 4, f) : 0;
    uint32_t u = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    *value = (int)(int32_t)u;
    return got;
}

void load_settings()
{
    snprintf(settings_path, sizeof settings_path, "%s", settings_file_name);
    remove_stale_temporaries(settings_path);
    // A FIFO or a device in the file's place would block a plain open, or
    // be read as settings: only a regular file is the settings file.
    FILE* f = fopen_regular_file(settings_path);
    if (!f) {
        if (errno == ENOENT)
            return;  // first run: the initial values stand
        int open_errno = errno;  // the report itself must not change the reason
        printf("could not open save file:%s\nusing default values\n", settings_path);
        notice_file_failure(settings_path, "UNREADABLE", open_errno, "DEFAULT SETTINGS IN USE");
        // Something that is not a file at all reads as an empty one: the
        // fields that need stored bytes take their defaults.
        if (open_errno != EINVAL && open_errno != EISDIR)
            return;
    }

    read_field(f, &max_level);
    read_field(f, &start_level);
    if ((unsigned)max_level > FINAL_LEVEL)
        max_level = 0;
    if (start_level > max_level || start_level < 0)
        start_level = 0;

    // The menu offers one to five players, so five is a stored choice.
    read_field(f, &world.player_count);
    if (world.player_count <= 0 || world.player_count > MAX_PLAYERS)
        world.player_count = 1;

    if (read_field(f, &world.game_mode) < 4)
        world.game_mode = MODE_COOPERATIVE;
    if ((unsigned)world.game_mode > 1)
        world.game_mode = MODE_COOPERATIVE;

    if (read_field(f, &world.difficulty) < 4)
        world.difficulty = DIFFICULTY_MEDIUM;
    if ((unsigned)world.difficulty > 4)
        world.difficulty = DIFFICULTY_HARD;

    if (f)
        fclose(f);
}

void save_settings()
{
    // A replay, or the host's game on a guest, is not this player's progress.
    if (session_blocks_saving())
        return;
    puts("Saving rc files..");
    snprintf(settings_path, sizeof settings_path, "%s", settings_file_name);
    remove_stale_temporaries(settings_path);

    unsigned char data[20];
    put_field(data + 0, max_level);
    put_field(data + 4, start_level);
    // A host's network game plays every machine's players; the file keeps
    // this machine's own.
    int own = session_own_player_count();
    put_field(data + 8, own > 0 ? own : world.player_count);
    put_field(data + 12, world.game_mode);
    put_field(data + 16, world.difficulty);

    if (!write_file_atomically(settings_path, data, sizeof data)) {
        int saved_errno = errno;
        printf("could not open save file:%s\nsaving of controls skipped\n", settings_path);
        notice_file_failure(settings_path, "NOT SAVED", saved_errno, "THE SETTINGS LAST THIS GAME");
    }
}
