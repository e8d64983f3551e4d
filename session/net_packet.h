// net_packet.h -- the messages of network play and their byte layout.
//
// Every message is a type byte and fixed little-endian fields. The decoder
// takes bytes from the network and refuses anything of the wrong size,
// out of range or not text where text belongs, so nothing it passes on
// can index out of range or ask for more than the fixed tables hold.
#pragma once

#include <cstdint>

#include "../platform/net_find.h"
#include "../world/world_state.h"

constexpr uint32_t NET_MAGIC = 0x4e584254u;  // "TBXN"
constexpr int NET_PROTOCOL = 4;
constexpr int NET_MAX_MACHINES = 5;          // the host and four guests
constexpr int NET_VERSION_TEXT = 16;
constexpr int NET_ADDRESS_TEXT = 24;
constexpr int NET_REASON_TEXT = 64;
constexpr int NET_MAX_DELAY = 8;             // steps of input delay
// Commands in one MSG_CMDS: enough to cover the two hops of a guest's
// commands to another guest at the longest delay.
constexpr int NET_CMDS_MAX = 2 * NET_MAX_DELAY;
constexpr uint32_t NET_PAD_MASK = (1u << 19) - 1;    // the pad's 19 buttons
constexpr uint32_t NET_SLOTS_MASK = (1u << 20) - 1;  // 4 key slots x 5 players

enum NetMessageType {
    MSG_HELLO = 1,    // guest: who I am (version, data, players)
    MSG_REFUSE = 2,   // host: you may not join, and why
    MSG_WELCOME = 3,  // host: your machine number
    MSG_LOBBY = 4,    // host: who is in the game so far
    MSG_PING = 5,
    MSG_PONG = 6,
    MSG_START = 7,    // host: the game's seed, settings, delay and machines
    MSG_CMD = 8,      // one machine's buttons for one step
    MSG_DIGEST = 9,   // one machine's state digest at one step
    MSG_BYE = 10,     // a machine leaves, or the game ends, and why
    MSG_CMDS = 11,    // one machine's latest buttons, steps in a row (unreliable)
    MSG_GONE = 12,    // host: a machine left; its players stand still from a step on
    // Rollback in play: the commands, their batches and digests, counted in
    // play ticks, not steps.
    MSG_TICK = 13,    // one machine's buttons for one tick (NetCmd, step: the tick)
    MSG_TICKS = 14,   // its latest ticks in a row (NetCmds, unreliable)
    MSG_TICK_DIGEST = 15,  // its digest after a confirmed tick (NetDigest, step = tick)
};

constexpr int NET_MAX_WINDOW = 8;  // ticks a machine on rollback runs ahead at most

// Why a game ended (MSG_BYE).
enum NetByeReason {
    BYE_LEFT = 0,     // the machine named left (quit, closed, lost)
    BYE_DESYNC = 1,   // the machines disagree
};

struct NetHello {
    uint32_t magic;
    uint16_t protocol;
    char version[NET_VERSION_TEXT];  // NUL-terminated
    uint64_t data_hash;
    uint8_t local_players;  // 1 .. 5
    uint8_t rollback;       // 1: this machine can run ticks again (not the handheld)
    char name[NET_NAME_TEXT];  // the machine's name, NUL-terminated
};

struct NetLobby {
    uint8_t machines;  // 1 .. NET_MAX_MACHINES
    uint8_t count[NET_MAX_MACHINES];
    char address[NET_MAX_MACHINES][NET_ADDRESS_TEXT];
    char name[NET_MAX_MACHINES][NET_NAME_TEXT];
    uint16_t rtt_ms[NET_MAX_MACHINES];  // the host's round trip to each (0: the host)
};

struct NetSettings {
    int32_t max_level;    // 0 .. 99
    int32_t start_level;  // 0 .. max_level
    int32_t player_count; // 1 .. 5
    int32_t game_mode;    // 0, 1
    int32_t difficulty;   // 0 .. 4
    uint8_t control_scheme[MAX_PLAYERS];  // 0, 1
    uint8_t sound;        // 0, 1: sound_wanted
};

// The settings as bytes, one codec for both formats: the five numbers,
// then the sound flag and the control schemes in the order each format
// has kept since it began (a demo file: the sound first; the network's
// start: the schemes first).
enum SettingsOrder { SOUND_THEN_SCHEMES, SCHEMES_THEN_SOUND };
struct ByteWriter;
struct ByteReader;
void settings_write(ByteWriter& w, const NetSettings& s, SettingsOrder order);
void settings_read(ByteReader& r, NetSettings* s, SettingsOrder order);

struct NetStart {
    uint32_t seed;
    uint8_t delay;          // 1 .. NET_MAX_DELAY
    uint8_t window;         // 0: lockstep in play too; 1 .. NET_MAX_WINDOW: rollback
    uint16_t start_in_ms;   // the host starts this long after sending
    uint16_t your_rtt_ms;   // the round trip the host measured to you
    uint8_t machines;       // 1 .. NET_MAX_MACHINES
    uint8_t count[NET_MAX_MACHINES];  // local players of each, in order
    NetSettings settings;
};

struct NetCmd {
    uint8_t machine;
    uint32_t step;
    uint32_t pad;    // bits 0 .. 18
    uint32_t slots;  // 4 bits per local player: up, down, left, right
};

// The same commands as MSG_CMD, again and again: sent without the
// transport's resends, so a lost datagram costs one step, not a resend's
// backoff.
struct NetCmds {
    uint8_t machine;
    uint32_t first_step;
    uint8_t count;  // 1 .. NET_CMDS_MAX
    uint32_t pad[NET_CMDS_MAX];
    uint32_t slots[NET_CMDS_MAX];
};

struct NetDigest {
    uint8_t machine;
    uint32_t step;
    uint32_t tick;
    uint64_t digest;
};

struct NetBye {
    uint8_t machine;  // who left (BYE_LEFT) or who found the difference
    uint8_t reason;
    uint32_t tick;
};

// A machine gone for good (left or silent): from step on, every machine
// plays its players with no buttons down. The host names the step, past
// every step any machine may have run, so all apply it at the same one.
struct NetGone {
    uint8_t machine;  // 1 .. NET_MAX_MACHINES - 1: never the host
    uint32_t from_step;
    uint32_t from_tick;  // on rollback: the tick of play it stands still from
};

struct NetMessage {
    int type;
    NetHello hello;
    char reason[NET_REASON_TEXT];  // MSG_REFUSE
    uint8_t machine;               // MSG_WELCOME
    NetLobby lobby;
    uint32_t token;                // MSG_PING, MSG_PONG
    NetStart start;
    NetCmd cmd;
    NetCmds cmds;
    NetDigest digest;
    NetBye bye;
    NetGone gone;
};

// Largest encoded message, well within the transport's NET_MAX_MESSAGE.
constexpr int NET_MESSAGE_BYTES = 232;

// One machine's buttons for one step or tick (MSG_CMD or MSG_TICK).
NetMessage net_cmd_message(int type, int machine, uint32_t step, uint32_t pad, uint32_t slots);

// Writes m to out (NET_MESSAGE_BYTES at least); returns the length, 0 if
// m itself is out of range.
int net_encode(const NetMessage& m, uint8_t* out);
// 1 and m filled when data is one well-formed message, else 0.
int net_decode(const uint8_t* data, int size, NetMessage* m);
