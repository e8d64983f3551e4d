// test_window.cpp -- the desktop window: the whole-number scale and who
// chooses it, Alt+Return kept from activating, the pause on focus loss,
// and the icon drawn from the player sprite.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/input.h"
#include "frontend/menu.h"
#include "platform/pad.h"
#include "platform/window.h"
#include "render/framebuffer.h"
#include "render/icon.h"
#include "support/game_env.h"
#include "support/render_helpers.h"
#include "support/scripted_pad.h"
#include "world/world.h"
#include "platform/platform_seams.h"

namespace {

// --- Scale ---------------------------------------------------------------

TEST(WindowScale, LargestWholeScaleThatFitsBothSides)
{
    struct Case {
        int w, h, scale;
    };
    const Case cases[] = {
        {320, 240, 1},   {639, 480, 1},   {640, 480, 2},    {1024, 768, 3},
        {1280, 1024, 4}, {1920, 1080, 4}, {2560, 1440, 6},  {3840, 2160, 9},
        {1920, 479, 1},  {200, 100, 1},   {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_scale_for(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

const char* const scaling_var = "SDL12COMPAT_WINDOW_SCALING";
const char* const method_var = "SDL12COMPAT_SCALE_METHOD";

std::string env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "(unset)";
}

// The area a window may fill: a work area less a title bar, or without one
// the screen less a tenth of its height, and the scale that then fits.
TEST(WindowScale, TheWorkAreaLessATitleBarOrNineTenthsOfTheScreen)
{
    struct Case {
        int screen_w, screen_h, work_w, work_h;
        int scale;
    };
    const Case cases[] = {
        {1920, 1080, 0, 0, 4},        // 972 rows left: 4 x 240 = 960
        {1280, 720, 0, 0, 2},         // 648 rows: not the whole 720 at 3
        {1280, 720, 1280, 692, 2},    // a 28-row panel
        {1920, 1080, 1920, 1048, 4},  // 1008 rows under a 32-row panel
        {1280, 1024, 1280, 994, 3},   // 954 rows: 4 would hide the status strip
        {1440, 900, 1440, 900, 3},
        {1440, 900, 1440, 700, 2},
        {320, 240, 0, 0, 1},          // never below 1
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        window_usable_area(c.screen_w, c.screen_h, c.work_w, c.work_h, &w, &h);
        EXPECT_EQ(window_scale_for(w, h), c.scale)
            << c.screen_w << "x" << c.screen_h << " work " << c.work_w << "x" << c.work_h;
    }
}

TEST(WindowScale, ThePlayersOwnChoiceWinsOverNearestWholeScale)
{
    struct Case {
        const char* scaling;  // as the player set them, or null
        const char* method;
        std::string want_scaling, want_method;
    };
    // For an area of 1000 x 500 rows: 2 whole times.
    const Case cases[] = {
        {nullptr, nullptr, "2", "nearest"},
        {"3", nullptr, "3", "nearest"},
        {"1.5", nullptr, "1.5", "nearest"},
        {nullptr, "linear", "2", "linear"},
        {"3", "linear", "3", "linear"},
    };
    for (const Case& c : cases) {
        unsetenv(scaling_var);
        unsetenv(method_var);
        if (c.scaling)
            setenv(scaling_var, c.scaling, 1);
        if (c.method)
            setenv(method_var, c.method, 1);
        window_choose_scaling_for(1000, 500);
        EXPECT_EQ(env(scaling_var), c.want_scaling);
        EXPECT_EQ(env(method_var), c.want_method);
    }
    unsetenv(scaling_var);
    unsetenv(method_var);
}

// --- Alt+Return ----------------------------------------------------------

SDL_Event key_event(Uint8 type, SDLKey key, int mod)
{
    SDL_Event ev = {};
    ev.type = type;
    ev.key.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = key;
    ev.key.keysym.mod = (SDLMod)mod;
    return ev;
}

// The buttons the pad makes of a keyboard state after the window saw it.
std::vector<int> buttons_of(std::vector<SDLKey> held)
{
    unsigned char keys[SDLK_LAST] = {};
    for (SDLKey k : held)
        keys[k] = 1;
    unsigned char out[PAD_BUTTONS] = {};
    pad_map_keys(window_keys(keys), out);
    std::vector<int> v;
    for (int n = 0; n < PAD_BUTTONS; n++)
        if (out[n])
            v.push_back(n);
    return v;
}

TEST(WindowKeys, ReturnWithAltTogglesFullscreenAndNeverActivates)
{
    const std::vector<int> select = {BUTTON_SELECT}, none = {};
    for (SDLKey enter : {SDLK_RETURN, SDLK_KP_ENTER}) {
        // Plain Return activates.
        window_event(key_event(SDL_KEYDOWN, enter, KMOD_NONE));
        EXPECT_EQ(buttons_of({enter}), select);
        window_event(key_event(SDL_KEYUP, enter, KMOD_NONE));

        // With Alt it is hidden for as long as it is held, Alt or not;
        // Space still activates meanwhile.
        window_event(key_event(SDL_KEYDOWN, enter, KMOD_LALT));
        EXPECT_EQ(buttons_of({SDLK_LALT, enter}), none);
        EXPECT_EQ(buttons_of({enter}), none) << "Alt let go first";
        EXPECT_EQ(buttons_of({enter, SDLK_SPACE}), select);
        window_event(key_event(SDL_KEYUP, enter, KMOD_NONE));

        // Let go, the next press activates again.
        window_event(key_event(SDL_KEYDOWN, enter, KMOD_NONE));
        EXPECT_EQ(buttons_of({enter}), select);
        window_event(key_event(SDL_KEYUP, enter, KMOD_NONE));
    }
    window_event(key_event(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT));
    EXPECT_EQ(buttons_of({SDLK_RALT, SDLK_RETURN}), none) << "right Alt";
    window_event(key_event(SDL_KEYUP, SDLK_RETURN, KMOD_NONE));
}

// F11 is the window's own key: no button of the pad or beyond it, so the
// key screen of CHANGE KEYS cannot take it for a player.
TEST(WindowKeys, F11IsNoButtonAtAll)
{
    unsigned char keys[SDLK_LAST] = {};
    keys[SDLK_F11] = 1;
    keys[SDLK_w] = 1;
    static unsigned char out[ALL_BUTTONS];
    memset(out, 0, sizeof out);
    const unsigned char* seen = window_keys(keys);
    pad_map_keys(seen, out);
    pad_map_extra_keys(seen, out);
    std::vector<int> down;
    for (int n = 0; n < ALL_BUTTONS; n++)
        if (out[n])
            down.push_back(n);
    EXPECT_EQ(down, std::vector<int>{KEY_BUTTON_BASE + SDLK_w});
}

// --- Focus loss ----------------------------------------------------------

SDL_Event focus_event(int gain, int state = SDL_APPINPUTFOCUS)
{
    SDL_Event ev = {};
    ev.type = SDL_ACTIVEEVENT;
    ev.active.type = SDL_ACTIVEEVENT;
    ev.active.gain = (Uint8)gain;
    ev.active.state = (Uint8)state;
    return ev;
}

class FocusTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        set_default_keys();
        window_take_focus_loss();
        resync_timer = 0;
    }
    void TearDown() override { pad_set_update_hook(nullptr); }

    void start_play()
    {
        world.player_count = 1;
        world.objects[0].type = TYPE_PLAYER;
        world.objects[0].live = 3;
        world.object_count = 1;
        world.game_state = STATE_PLAYING;
    }
};

TEST_F(FocusTest, LosingFocusInPlayPausesUntilAPauseSetButton)
{
    start_play();
    window_event(focus_event(0));
    // The poll, the release wait (nothing held), a button outside the
    // pause set, then Return ends the pause.
    run_script({{}, {}, {16}, {13}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 4u);
    EXPECT_EQ(resync_timer, 1);
    EXPECT_EQ(world.game_state, STATE_PLAYING);

    // Taken once: the next poll plays on.
    run_script({{}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 1u);
}

TEST_F(FocusTest, FocusEventsThatDoNotPause)
{
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
    };
    const Case cases[] = {
        {"focus lost and back before the poll", {focus_event(0), focus_event(1)}},
        {"minimised with the focus kept", {focus_event(0, SDL_APPACTIVE)}},
        {"mouse left the window", {focus_event(0, SDL_APPMOUSEFOCUS)}},
        {"focus gained", {focus_event(1)}},
    };
    for (const Case& c : cases) {
        start_play();
        for (const SDL_Event& ev : c.events)
            window_event(ev);
        run_script({{}, {}, {13}});
        poll_for_tick();
        EXPECT_EQ(script_updates, 1u) << c.what;
        EXPECT_EQ(resync_timer, 0) << c.what;
    }
}

TEST_F(FocusTest, LosingFocusInTheMenuChangesNothingThereOrLater)
{
    menu_enter();
    box_steps_left = 0;
    window_event(focus_event(0));
    run_script({{}, {}, {13}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 1u);
    EXPECT_EQ(resync_timer, 0);

    // The loss in the menu does not pause the game started afterwards.
    start_play();
    poll_for_tick();
    EXPECT_EQ(script_updates, 2u);
}

TEST(WindowFocus, TheEventReachesTheWindowThroughThePadsPump)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    pad_set_device_input(1);
    pad_update();  // whatever the window said on opening
    window_take_focus_loss();

    SDL_Event ev = focus_event(0);
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
    pad_update();
    EXPECT_EQ(window_take_focus_loss(), 1);
    EXPECT_EQ(window_take_focus_loss(), 0);
    SDL_Quit();
}

// --- Icon ----------------------------------------------------------------

class IconTest : public RenderTest {};

// Every pixel of the icon is the player sprite's pixel it blows up, in the
// sprite's colour (to the screen's 16-bit precision) or transparent where
// the sprite has its colour key.
TEST_F(IconTest, IconIsThePlayerSpriteBlownUpByWholePixels)
{
    SDL_Surface* sprite = player_sprites[0];
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->w, ICON_SPRITE_SIDE);
    for (int size : {16, 64, 256}) {
        std::vector<unsigned char> rgba((size_t)size * size * 4, 0xAB);
        draw_player_icon(size, rgba.data());
        const int scale = size / ICON_SPRITE_SIDE, margin = (size - ICON_SPRITE_SIDE * scale) / 2;
        int opaque = 0, mismatched = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                const unsigned char* p = &rgba[4 * (y * size + x)];
                int i = (x - margin) / scale, j = (y - margin) / scale;
                bool inside = x >= margin && y >= margin && i < ICON_SPRITE_SIDE &&
                              j < ICON_SPRITE_SIDE;
                unsigned v = inside ? read_pixel(sprite, i, j) : 0;
                if (v == 0) {
                    mismatched += p[3] != 0;
                    continue;
                }
                Uint8 r, g, b;
                SDL_GetRGB(v, sprite->format, &r, &g, &b);
                opaque++;
                mismatched += p[3] != 255 || abs(p[0] - r) > 8 || abs(p[1] - g) > 8 ||
                              abs(p[2] - b) > 8;
            }
        EXPECT_EQ(mismatched, 0) << "size " << size;
        EXPECT_GT(opaque, size * size / 2) << "size " << size;
    }
}

}  // namespace
