// demo.h -- recorded games: the state a game starts from, and the file
// that holds it and every step's buttons.
//
// A demo file, all fields little-endian:
//   "TUMBIXDM", format (16 bits, 2), the game version (16 bytes of text),
//   flags (8 bits: 1 = a network game), the world's seed (32 bits), the
//   settings (max level, start level, players, mode, difficulty as 32-bit
//   integers; sound and the five control schemes as bytes), the key table
//   and the second key table (5 x 4 32-bit button numbers each);
//   then one record per run of equal steps: the run's length (32 bits, 1
//   or more), how many buttons are down (8 bits, at most DEMO_MAX_DOWN)
//   and their numbers (16 bits each, rising, below 816: the keys by
//   position included);
//   then the end: a length of 0, the number of steps (32 bits) and a
//   checksum (32-bit FNV-1a of every byte before it).
// A file that is damaged, foreign or from another version is refused whole
// with a message saying which. One that stops after a whole record without
// its end (its recording was killed) plays up to there and says where it
// stops; one cut short in its header, in a record or in its end is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net_packet.h"

// 2: button numbers reach the keys by position (560 .. 815).
constexpr int DEMO_FORMAT = 2;
constexpr int DEMO_HEADER_BYTES = 217;
// Buttons down in one step: a key is down as itself, as its place and
// often as a pad button, so a few held keys make many.
constexpr int DEMO_MAX_DOWN = 64;
constexpr size_t DEMO_MAX_BYTES = 4u << 20;     // the longest file played

// Everything a game's outcome depends on besides the buttons.
struct GameStart {
    uint32_t seed;
    NetSettings settings;
    int32_t keys[MAX_PLAYERS][4];
    int32_t alt_keys[MAX_PLAYERS][4];
};

struct DemoHeader {
    char version[NET_VERSION_TEXT];
    int networked;
    GameStart start;
    // A recording that never ended (killed): it has no end, and plays up
    // to its last whole record, which ends at this byte.
    int cut_short;
    long cut_at_byte;
};

// The start state of the game as it stands now, with this seed.
void game_start_capture(GameStart* g, uint32_t seed);
// Puts the game into that state: the world's stream seeded, the settings,
// schemes and key tables set, the particles cleared, the main menu
// entered. Every machine of a network game and every replay of a demo
// starts from here.
void game_start_apply(const GameStart& g);

// Checks a whole demo file in memory; 1 and the header and step count, or
// 0 and the reason.
int demo_parse(const uint8_t* data, size_t size, DemoHeader* header, long* steps, char* error,
               int error_size);

// Playback: the file read whole into a fixed buffer and checked.
int demo_load(const char* path, DemoHeader* header, char* error, int error_size);
// The next step's buttons, 1 per button down in seen (ALL_BUTTONS
// entries); 0 once the file has ended.
int demo_next_step(unsigned char* seen);

// Recording, into a temporary beside the file (safe_file.h) that takes
// its place when the recording ends: an existing file stays whole until
// then. Whole steps reach the temporary at least every DEMO_FLUSH_STEPS
// steps (a second of play), so a recording killed on the way replays up
// to there. A file that would grow past DEMO_MAX_BYTES ends there, whole,
// with a message on the screen too. open: 1, or 0 with the reason and
// errno (a directory, a FIFO or a device in the file's place is refused
// at once).
constexpr long DEMO_FLUSH_STEPS = 25;
int demo_record_open(const char* path, const DemoHeader& header, char* error, int error_size);
void demo_record_step(const unsigned char* seen);
// Writes the end and puts the file in place; 1, or 0 with the failure
// told (standard error, the screen). Safe to call again.
int demo_record_close();
int demo_recording();
// The errno of the failure that stopped the last recording (a full disk),
// 0 when none did.
int demo_record_error();
