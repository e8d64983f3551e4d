// main.cpp -- the program: start-up, the introduction (or a demo, or a
// network game's lobby), the main loop. The desktop's preferences (when
// their file is there) set the volume, fullscreen and the intro.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../frontend/intro.h"
#include "../session/net_lobby.h"
#include "../session/netplay.h"
#include "../frontend/prefs.h"
#include "../frontend/title.h"
#include "../platform/data_file.h"
#include "../platform/net.h"
#include "../platform/net_find.h"
#include "../platform/tick_clock.h"
#include "../platform/std_streams.h"
#include "cmdline.h"
#include "main_loop.h"
#include "startup.h"

// The browser build a host serves, when there is one: --web DIR, else the
// installed one beside the data (lib/tumbix/tumbix -> share/tumbix/web),
// else one built beside this build (tools/web_build.sh makes build-web/
// next to build/).
static void find_web_build(const char* given)
{
    static char dir[PATH_MAX];
    if (given) {
        // Named now: a relative name would move with the working directory.
        net_set_web_dir(realpath(given, dir) ? dir : given);
        return;
    }
    char exe[PATH_MAX];
    if (!own_directory(exe, sizeof exe))
        return;
    static const char* const beside[] = {"/../../share/tumbix/web", "/../build-web"};
    for (const char* b : beside) {
        char candidate[PATH_MAX + 32];
        snprintf(candidate, sizeof candidate, "%s%s/index.html", exe, b);
        if (access(candidate, R_OK) != 0)
            continue;
        *strrchr(candidate, '/') = '\0';
        if (realpath(candidate, dir)) {
            net_set_web_dir(dir);
            return;
        }
    }
}

// The options that start a demo or a network game; 0 when one cannot
// start (its message printed).
static int start_stream(const GameOptions& go)
{
    char error[256];
    if (go.playdemo) {
        if (!netplay_play(go.playdemo, error, sizeof error)) {
            printf("demo %s: %s\n", go.playdemo, error);
            fflush(stdout);
            fprintf(stderr, "error: demo %s: %s\n", go.playdemo, error);
            return 0;
        }
    }
    if (go.host || go.join) {
        NetOptions no;
        no.host = go.host;
        no.address = go.join;
        no.port = go.any_port ? 0 : go.port ? go.port : NET_DEFAULT_PORT;
        no.local_players = go.local_players;
        no.expect_machines = go.machines;
        if (!netplay_open(no, error, sizeof error)) {
            // The local game goes on, with the reason where the player
            // looks: the menu and standard error.
            printf("network: %s\n", error);
            fflush(stdout);
            fprintf(stderr, "error: network: %s\n", error);
            fflush(stderr);
            title_notice("NO NETWORK GAME:");
            title_notice_wrapped(error);
            return 1;
        }
        char why[192];
        if (go.host && net_web_offered(why, sizeof why))
            printf("network: browsers join at http://ADDRESS:%d/\n", net_web_port());
        else if (go.host)
            printf("network: the browser link is not offered: %s\n", why);
        fflush(stdout);
    }
    if (go.record && !netplay_record(go.record, error, sizeof error)) {
        // The game plays on unrecorded; the player is told so.
        int err = errno;
        printf("demo %s: %s\n", go.record, error);
        notice_file_failure(go.record, "NOT RECORDED", err, "THE GAME PLAYS ON UNRECORDED");
    }
    if ((go.host || go.join) && !net_lobby_screen()) {
        // Back to the local menu with the reason shown there.
        netplay_leave();
    }
    return 1;
}

int main(int argc, char** argv)
{
    open_standard_streams();
    GameOptions go;
    handle_command_line(argc, argv, &go);
    find_web_build(go.web);
    // Only a game a player starts asks the local network for games; the
    // library's own default (and the simulator's) is the machine itself.
    if (!net_find_set_destination(go.find ? go.find : NET_FIND_LAN)) {
        fprintf(stderr, "tumbix: --find wants lan, an IPv4 address or ADDRESS:PORT, not: %s\nTry 'tumbix --help'.\n",
                go.find);
        return 2;
    }
    load_prefs();
    startup();
    prefs_apply();
    // A replay and a network game start at once; the intro is local only.
    if (!go.playdemo && !go.host && !go.join && prefs_want_intro(intro_asked)) {
        intro_sequence();
        prefs_intro_seen();
    }
    main_loop_begin();
    if (!start_stream(go)) {
        shutdown();
        return 1;
    }
    // The lobby took its time: the schedule starts now.
    tick_start = clock_micros();
    // The game ends only through "QUIT", which shuts down and exits from
    // inside the loop.
    for (;;)
        main_loop_tick();
}
