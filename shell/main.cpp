// main.cpp -- the program: start-up, the introduction, the main loop.
// The options are --help, --version and --intro; the desktop's preferences
// (when their file is there) set the volume, fullscreen and the intro.
#include <cstdio>

#include "../frontend/intro.h"
#include "../frontend/prefs.h"
#include "../platform/std_streams.h"
#include "cmdline.h"
#include "main_loop.h"
#include "startup.h"

int main(int argc, char** argv)
{
    open_standard_streams();
    handle_command_line(argc, argv);
    load_prefs();
    startup();
    prefs_apply();
    if (prefs_want_intro(intro_asked)) {
        intro_sequence();
        prefs_intro_seen();
    }
    main_loop();
    // Never reached: the game ends only through "QUIT", which shuts down
    // and exits from inside the loop. The lines stay as the orderly end a
    // loop that did return would need.
    puts("uninitializing");
    shutdown();
    return 0;
}
