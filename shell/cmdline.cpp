// cmdline.cpp -- --help, --version and --intro, answered before anything
// starts; anything else is a mistake, answered with the usage.
#include "cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "version.h"

static const char usage[] =
    "Usage: tumbix [--help] [--version] [--intro]\n"
    "A single-screen arcade game for one to five players.\n"
    "\n"
    "  --intro    play the introduction, though it was seen before\n"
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

int intro_asked = 0;

void handle_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--intro") == 0) {
            intro_asked = 1;
            continue;
        }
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
}
