// cmdline.cpp -- --help and --version, answered before anything starts;
// --intro, network play and demos; anything else is a mistake, answered
// with the usage.
#include "cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../platform/net.h"
#include "../platform/version.h"

// Turns the argument list into a filled GameOptions, or ends the program. A single pass over the
// arguments stores each option as it is met, and rules that involve two options are checked after
// the pass, so their order on the command line does not matter. Bad values and conflicts go
// through one exit with status 2. The caller must run this before start-up, since --help and
// --version leave from inside the pass.
static const char usage[] =
    "Usage: tumbix [--help] [--version] [--intro] [--record FILE] [--playdemo FILE]\n"
    "              [--host [PORT] [--machines N] | --join HOST[:PORT]] [--local-players N]\n"
    "              [--find ADDRESS[:PORT]]\n"
    "A single-screen arcade game for one to five players.\n"
    "\n"
    "  --intro             play the introduction, though it was seen before\n"
    "  --record FILE       record the game played (local or network) as a demo\n"
    "  --playdemo FILE     replay a demo at normal speed; the game ends with it\n"
    "  --host [PORT]       host a network game (UDP port 25725; 0: any free one)\n"
    "  --machines N        ... and start it once N machines (2 to 5) are in\n"
    "  --join HOST[:PORT]  join a network game\n"
    "  --local-players N   players on this machine in a network game (1)\n"
    "  --find ADDRESS[:PORT]  where JOIN looks for games: \"lan\" (the local\n"
    "                      network's broadcast, as standard) or one IPv4 address\n"
    "\n"
    "Keys:\n"
    "  Arrow keys, keypad 8 2 4 6       steer; choose and change in the menu\n"
    "  Home, PgUp, End, PgDn, keypad 7 9 1 3   steer diagonally\n"
    "  Return, Space                    activate; end a pause; skip a story\n"
    "  Escape                           back to the menu; quit from the main menu\n"
    "  P, L                             pause\n"
    "  H, R                             help labels on/off\n"
    "  Tab, Backspace                   end a pause; skip a story\n"
    "  Plus, Minus                      volume up, down (menu)\n"
    "  F11, Alt+Return                  fullscreen on/off\n"
    "With the desktop key file, player 2 steers on W S A D, player 3 on\n"
    "G B V N, player 4 on K , M . and gamepads 2 to 5 steer players 2 to 5.\n"
    "\n"
    "Files, in the working directory:\n"
    "  font/, sounds/                   the font images and sound effects\n"
    "  .tumbix-levels                   the settings: levels, players, mode, difficulty\n"
    "  tumbix.keys                      every player's keys (CONTROL, CHANGE KEYS)\n"
    "  tumbix.prefs                     the desktop's volume, fullscreen, intro seen\n"
    "\n"
    "The tumbix launcher runs the game in $XDG_DATA_HOME/tumbix\n"
    "(~/.local/share/tumbix), where the settings are kept.\n";

// Does not return, so callers carry on below it as if the value were good. A null value also drops
// the colon: "--host and --join exclude each other" stands alone.
static void refuse(const char* what, const char* value)
{
    fprintf(stderr, "tumbix: %s%s%s\nTry 'tumbix --help'.\n", what, value ? ": " : "", value ? value : "");
    exit(2);
}

// Returns 0 for anything that is not a whole number from 1 to 65535, which works as the failure
// value because 0 is outside that range. "80x" stops at the x and gives 0; a number too big for
// long is clamped by strtol and fails the upper limit.
static int port_number(const char* text)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (!*text || *end != '\0' || v < 1 || v > 65535)
        return 0;
    return (int)v;
}

int intro_asked = 0;

void handle_command_line(int argc, char** argv, GameOptions* o)
{
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcmp(a, "--intro") == 0) {
            intro_asked = 1;
            continue;
        }
        if (strcmp(a, "--host") == 0) {
            o->host = 1;
            // The port is optional: in "--host --machines 3" the next word starts with a dash, so
            // it is left for the next round and port stays 0, which main turns into the default
            // port.
            if (next && next[0] != '-') {
                // "0" also makes port_number return 0, so this flag is what tells "any free port"
                // from a bad number.
                o->any_port = strcmp(next, "0") == 0;
                o->port = port_number(next);
                if (!o->port && !o->any_port)
                    refuse("--host wants a port 1 to 65535 (0: any free one), not", next);
                i++;
            }
            continue;
        }
        if (strcmp(a, "--join") == 0 || strcmp(a, "--record") == 0 || strcmp(a, "--playdemo") == 0 ||
            strcmp(a, "--local-players") == 0 || strcmp(a, "--machines") == 0 || strcmp(a, "--find") == 0) {
            if (!next)
                refuse("missing value for", a);
            i++;
            if (strcmp(a, "--record") == 0) {
                o->record = next;
            } else if (strcmp(a, "--playdemo") == 0) {
                o->playdemo = next;
            } else if (strcmp(a, "--machines") == 0) {
                // With the length fixed at one character, the digit test covers the whole value:
                // "3" gives 3, while "10" and an empty string are refused.
                if (strlen(next) != 1 || next[0] < '2' || next[0] > '5')
                    refuse("--machines runs from 2 to 5, not", next);
                o->machines = next[0] - '0';
            } else if (strcmp(a, "--find") == 0) {
                o->find = next;
            } else if (strcmp(a, "--local-players") == 0) {
                if (strlen(next) != 1 || next[0] < '1' || next[0] > '5')
                    refuse("--local-players runs from 1 to 5, not", next);
                o->local_players = next[0] - '0';
            } else {
                // Static because join keeps pointing here after the function returns; the other
                // text options point into argv.
                static char host[256];
                if (!net_split_address(next, host, sizeof host, &o->port))
                    refuse("--join wants HOST or HOST:PORT, not", next);
                o->join = host;
            }
            continue;
        }
        // Acts when reached, so a bad value earlier on the line is refused first, while conflicts
        // between options are not looked at.
        if (strcmp(argv[i], "--help") == 0) {
            fputs(usage, stdout);
            exit(0);
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("tumbix %s\n", TUMBIX_VERSION);
            exit(0);
        }
        // A mistyped option must not start a game the player did not ask for.
        fprintf(stderr, "tumbix: unknown option %s\n", argv[i]);
        fputs(usage, stderr);
        exit(2);
    }
    if (o->host && o->join)
        refuse("--host and --join exclude each other", nullptr);
    // 0 means the option was not given, as accepted values start at 2.
    if (o->machines && !o->host)
        refuse("--machines is for the host (--host)", nullptr);
    if (o->playdemo && (o->host || o->join))
        refuse("a demo is replayed alone, not in a network game", nullptr);
}
