// main.cpp -- the program: start-up, the introduction, the main loop.
// Apart from --help and --version the game takes no notice of its arguments.
#include <cstdio>

#include "../frontend/intro.h"
#include "../platform/std_streams.h"
#include "cmdline.h"
#include "main_loop.h"
#include "startup.h"

int main(int argc, char** argv)
{
    open_standard_streams();
    handle_command_line(argc, argv);
    startup();
    intro_sequence();
    main_loop();
    // Never reached: the game ends only through "QUIT", which shuts down
    // and exits from inside the loop. The lines stay as the orderly end a
    // loop that did return would need.
    puts("uninitializing");
    shutdown();
    return 0;
}
