// startup.cpp -- start-up in its fixed order, and the one idempotent
// shutdown that releases everything start-up made.
#include "startup.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "../frontend/input.h"
#include "../frontend/intro.h"
#include "../frontend/menu.h"
#include "../session/netplay.h"
#include "../frontend/settings.h"
#include "../frontend/story.h"
#include "../render/backgrounds.h"
#include "../render/framebuffer.h"
#include "../render/looks_random.h"
#include "../render/icon.h"
#include "../render/label_cache.h"
#include "../sdl/SFont.h"
#include "../sdl/font_file.h"
#include "../platform/display_loss.h"
#include "../platform/fatal.h"
#include "../platform/pad.h"
#include "../platform/window.h"
#include "../sound/sound.h"
#include "../world/hooks.h"
#include "../world/world.h"

int shutdown_done = 0;

static void exit_game()
{
    shutdown();
    exit(0);
}

// The world asks for every effect; whether sound is on now is ours to say.
static int world_sound(int id)
{
    return sound_on ? play_sound(id) : -1;
}

void register_hooks()
{
    WorldHooks hooks;
    hooks.play_sound = world_sound;
    hooks.level_start_screen = level_start_screen;
    hooks.ending_sequence = ending_sequence;
    hooks.save_settings = save_settings;
    hooks.set_start_level = set_start_level;
    set_world_hooks(hooks);
    set_game_exit(exit_game);
    netplay_install_hooks();  // the front end asks the session (saving, messages, NETWORK)
}

static void print_banner()
{
    fputs("\n\n\n\n", stdout);
    puts("          The  game");
    puts("          T U M B I X");
    puts("          For svgalib");
    puts("          Version:1.4");
    puts("          Handheld and desktop port by the Tumbix developers");
    fputs("\n\n\n\n\n", stdout);
    puts("Original game by Ormasoft");
    fputs("\n\n", stdout);
}

// Loads a font image (a regular file with a sane header and a marker
// row), keys out its background colour and converts it to the screen
// format. A failed conversion is as fatal as a missing file:
// the font would otherwise be a null record that every frame draws with.
static BitmapFont* load_font(const char* path, Uint8 grey, const char* error)
{
    SDL_Surface* loaded = font_file_load(path);
    if (!loaded) {
        fprintf(stderr, "error: %s\n", font_file_last_error());
        fatal_error(error);
    }
    SDL_SetColorKey(loaded, SDL_SRCCOLORKEY, SDL_MapRGB(loaded->format, grey, grey, grey));
    SDL_Surface* converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (!converted)
        fatal_error(error);
    SDL_SetColorKey(converted, SDL_SRCCOLORKEY | SDL_RLEACCEL,
                    SDL_MapRGB(converted->format, grey, grey, grey));
    return font_init(converted);
}

void startup()
{
    pad_catch_signals();
    register_hooks();
    world.player_count = 1;
    print_banner();
    world_srand((unsigned)time(nullptr));
    looks_srand((unsigned)time(nullptr));
    puts("DUZIV4ER 1.12.45b professional");
    puts("Sprites, backdrops and sounds are computed, not drawn");

    // A line of its own: a failure to start reads on the next one.
    puts("Initializing SDL subsystems");
    fflush(stdout);
    // sdl12-compat reads the scaling method while SDL_Init runs.
    window_choose_scaling();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == -1)
        fatal_error("Couldn't initialize SDL systems");
    // A window nobody sees would leave the game running for ever unnoticed.
    if (window_no_real_display())
        fatal_error("No display to show the game on: DISPLAY (or WAYLAND_DISPLAY) is not set, "
                    "and SDL_VIDEODRIVER chooses no driver");

    set_window_icon();
    screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    SDL_ShowCursor(0);
    if (!screen)
        fatal_error("Couldn't set video mode with SDL");
    window_make_sharp();
    display_loss_watch();
    // A demo being recorded is put in place even when the display goes,
    // or a fatal error ends the game.
    display_loss_set_last_words(netplay_finish);
    fatal_set_last_words(netplay_finish);
    // The new screen's pixels are not cleared for us, and the intro's first
    // fade blends whatever the screen holds.
    SDL_FillRect(screen, nullptr, 0);
    SDL_WM_SetCaption("Tumbix", "Tumbix");

    puts("Initializing SDL sound...");
    if (sound_available)
        sound_init();

    puts("Initializing joystick driver");
    pad_open();

    puts("Setting 256-color palette for 16-bit surfaces");
    build_palette(0, 1.0f);

    puts("Initializing video memory");
    if (!create_backdrops())
        fatal_error("Couldn't create the background surfaces");

    puts("Initializing graphics font");
    font_black_on_white = load_font("font/font_blackonwhite.bmp", 255,
                                    "Error loading font_blackonwhite.bmp");
    font_white_on_black = load_font("font/font_whiteonblack.bmp", 0,
                                    "Error loading font_whiteonblack.bmp");

    create_bitmap();
    label_cache_build();

    sound_on = sound_available;
    world.game_state = STATE_MENU;

    draw_starfield();
    draw_arena_background();

    set_default_keys();
}

void shutdown()
{
    if (shutdown_done)
        return;
    shutdown_done = 1;

    // A demo being recorded gets its end; a network game's others are told.
    netplay_finish();
    netplay_leave();
    pad_close();
    free_backdrops();
    free_sprites();
    label_cache_free();
    if (font_black_on_white)
        font_free(font_black_on_white);
    if (font_white_on_black)
        font_free(font_white_on_black);
    font_black_on_white = font_white_on_black = nullptr;
    if (sound_available)
        sound_shutdown();

    fputs("Life support systems disconnected\n\n\nHave a nice LINUX!\n", stdout);
    fflush(stdout);
    SDL_Quit();
    screen = nullptr;
}
