// cmdline.h -- the game's options: --help and --version, network play
// and demos. Other arguments are ignored.
#pragma once

struct GameOptions {
    int host = 0;                  // --host [PORT]
    const char* join = nullptr;    // --join HOST[:PORT]
    int port = 0;                  // 0: the default port
    int local_players = 1;         // --local-players N
    const char* record = nullptr;  // --record FILE
    const char* playdemo = nullptr;  // --playdemo FILE
};

// Prints the usage for --help or the version for --version and exits with
// status 0; a malformed option prints why and exits with status 1.
void handle_command_line(int argc, char** argv, GameOptions* options);
