// main.cpp -- the browser program: the game as on the desktop, in the
// page's data directory, with its two save files kept in the browser's
// storage (and the options the page gives: a demo to replay or record);
// or, when the page was asked for a golden run (the browser test does
// that), the simulator's run of it, shown on the canvas and reported on
// the console.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "../frontend/menu.h"
#include "../platform/pad.h"
#include "../platform/web/web.h"
#include "../world/world.h"

// web/web.mk compiles the desktop game's shell/main.cpp and the
// simulator's sim/main.cpp with their mains renamed to these.
int tumbix_game_main(int argc, char** argv);
int tumbix_sim_cli_main(int argc, char** argv);
// ... and tools/make_sounds.cpp's, which writes the seven effects.
int tumbix_make_sounds_main(int argc, char** argv);

namespace {

const char* const save_files[] = {".tumbix-levels", "tumbix.keys", "tumbix.prefs"};

void copy_file(const char* from, const char* to)
{
    FILE* in = fopen(from, "rb");
    if (!in)
        return;
    FILE* out = fopen(to, "wb");
    if (out) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, in)) > 0)
            fwrite(buf, 1, n, out);
        fclose(out);
    }
    fclose(in);
}

// The game reads and writes its files in the working directory; there
// they are links into the stored directory, which the game's saves
// follow. The first visit gets what the desktop's launcher gives a first
// run: the default key file and a preferences file, so the volume, and
// that the intro was seen, are kept as on the desktop.
void link_save_files()
{
    struct stat st;
    char target[64];
    int made = 0;
    if (stat(WEB_SAVE_DIR "/tumbix.keys", &st) != 0) {
        copy_file(WEB_DATA_DIR "/tumbix-default.keys", WEB_SAVE_DIR "/tumbix.keys");
        made = 1;
    }
    if (stat(WEB_SAVE_DIR "/tumbix.prefs", &st) != 0) {
        if (FILE* f = fopen(WEB_SAVE_DIR "/tumbix.prefs", "w")) {
            fputs("tumbix prefs 1\n", f);
            fclose(f);
        }
        made = 1;
    }
    if (made)
        web_storage_changed();
    for (const char* name : save_files) {
        snprintf(target, sizeof target, "%s/%s", WEB_SAVE_DIR, name);
        unlink(name);
        if (symlink(target, name) != 0)
            perror(name);
    }
}

}  // namespace

// Where the game is, for the browser test: -1 until the menu first opens
// (in the intro), then the world's game_state (menu, keys, playing).
extern "C" EMSCRIPTEN_KEEPALIVE int tumbix_web_game_state()
{
    return menu_item_count > 0 ? world.game_state : -1;
}
// The world's game mode (MODE_COOPERATIVE, MODE_DEATH_MATCH).
extern "C" EMSCRIPTEN_KEEPALIVE int tumbix_web_game_mode()
{
    return world.game_mode;
}
// The pad's buttons 0 to 18 as they were last read, one bit each.
extern "C" EMSCRIPTEN_KEEPALIVE int tumbix_web_pad_bits()
{
    int bits = 0;
    for (int n = 0; n < PAD_BUTTONS; n++)
        bits |= pad_button(n) << n;
    return bits;
}

// The page starts another game (a demo to record or watch): this one ends
// as a window close ends it, through the game's own "QUIT".
extern "C" EMSCRIPTEN_KEEPALIVE void tumbix_web_end_game()
{
    pad_request_quit();
}

// The simulator's options the page fetched, one per line; 0 when the page
// asked for the game.
int sim_arguments(char* out, int size)
{
    return EM_ASM_INT({
        if (!Module.tumbixSimArgs) return 0;
        stringToUTF8(Module.tumbixSimArgs.join('\n'), $0, $1);
        return 1;
    }, out, size);
}

int run_sim(char* args)
{
    static char* argv[64];
    int argc = 0;
    argv[argc++] = (char*)"tumbix-sim";
    for (char* p = strtok(args, "\n"); p && argc < 63; p = strtok(nullptr, "\n"))
        argv[argc++] = p;
    argv[argc] = nullptr;
    int status = tumbix_sim_cli_main(argc, argv);
    EM_ASM({ Module.tumbixDone = $0; }, status);
    return status;
}

// The page's arguments (Module.arguments) are the game's options: only
// the page sets them, to "--playdemo FILE" or "--record FILE".
int main(int argc, char** argv)
{
    // emscripten starts with a umask of 0777, so the game's saves (made
    // with the mode fopen would give) would end up unreadable.
    umask(022);
    if (chdir(WEB_DATA_DIR) != 0)
        perror(WEB_DATA_DIR);
    // The sounds are made here rather than downloaded (a tenth of a second
    // against 270 KB); the generator says what it wrote on the console.
    static char tool[] = "make-sounds", dir[] = WEB_DATA_DIR "/sounds";
    static char* sounds_argv[] = {tool, dir, nullptr};
    mkdir(dir, 0755);
    double t0 = emscripten_get_now();
    int made = tumbix_make_sounds_main(2, sounds_argv);
    EM_ASM({ Module.tumbixSoundsMs = $0; }, emscripten_get_now() - t0);
    if (made != 0)
        fprintf(stderr, "the sound effects could not be made: the game plays without\n");
    static char args[4096];
    if (sim_arguments(args, sizeof args))
        return run_sim(args);
    link_save_files();
    static char name[] = "tumbix";
    static char* game_argv[8] = {name};
    int game_argc = 1;
    for (int i = 1; i < argc && game_argc < 7; i++)
        game_argv[game_argc++] = argv[i];
    game_argv[game_argc] = nullptr;
    return tumbix_game_main(game_argc, game_argv);
}
