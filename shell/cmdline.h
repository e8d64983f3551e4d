// cmdline.h -- the game's options: --help, --version, --intro, network
// play and demos.
#pragma once

struct GameOptions {
    int host = 0;                  // --host [PORT]
    const char* join = nullptr;    // --join HOST[:PORT]
    int port = 0;                  // 0: the default port
    int any_port = 0;              // --host 0: any free port (said on standard output)
    int local_players = 1;         // --local-players N
    int machines = 0;              // --machines N: the host starts once N are in
    const char* find = nullptr;    // --find ADDRESS[:PORT]: where JOIN looks for games
    const char* record = nullptr;  // --record FILE
    const char* playdemo = nullptr;  // --playdemo FILE
};

// 1 when --intro asked for the introduction.
extern int intro_asked;

// Prints the usage for --help or the version for --version and exits with
// status 0; an unknown argument prints the usage on standard error, and a
// malformed or conflicting option says why; both exit with status 2.
// Otherwise returns with options filled and intro_asked set for --intro.
void handle_command_line(int argc, char** argv, GameOptions* options);
