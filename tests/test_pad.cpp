// test_pad.cpp -- the desktop keys and gamepads standing for the pad's
// numbered buttons, and the hand-pressed buttons of tests.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/pad.h"
#include "platform/platform_seams.h"

namespace {

// The buttons set in out, of the first count.
std::vector<int> pressed(const unsigned char* out, int count = PAD_BUTTONS)
{
    // Any nonzero entry counts as pressed, and the scan goes upward, so expected lists elsewhere
    // must be in ascending order. The count must fit the array: pass ALL_BUTTONS for the larger
    // one, since the default stops at PAD_BUTTONS.
    std::vector<int> v;
    for (int n = 0; n < count; n++)
        if (out[n])
            v.push_back(n);
    return v;
}

struct KeyCase {
    SDLKey key;
    int button;
};

TEST(PadKeys, EachKeyPressesItsButtonAlone)
{
    // The directions go round from up through left: 0 up, 1 up-left, 2 left, 3 down-left, 4 down,
    // 5 down-right, 6 right, 7 up-right. Several keys may share a button, as Return and Space do
    // with 13.
    const KeyCase cases[] = {
        {SDLK_UP, 0},      {SDLK_DOWN, 4},     {SDLK_LEFT, 2},     {SDLK_RIGHT, 6},
        {SDLK_HOME, 1},    {SDLK_PAGEUP, 7},   {SDLK_END, 3},      {SDLK_PAGEDOWN, 5},
        {SDLK_KP7, 1},     {SDLK_KP9, 7},      {SDLK_KP1, 3},      {SDLK_KP3, 5},
        {SDLK_RETURN, 13}, {SDLK_SPACE, 13},   {SDLK_ESCAPE, 9},   {SDLK_TAB, 8},
        {SDLK_p, 11},      {SDLK_l, 11},       {SDLK_h, 10},       {SDLK_r, 10},
        {SDLK_PLUS, 16},   {SDLK_EQUALS, 16},  {SDLK_MINUS, 17},   {SDLK_BACKSPACE, 12},
    };
    for (const KeyCase& c : cases) {
        // SDL's key value is the index, so the array needs SDLK_LAST entries. Both arrays are new
        // for each key, or an earlier key's press would show up in a later check.
        unsigned char keys[SDLK_LAST] = {};
        unsigned char out[PAD_BUTTONS] = {};
        keys[c.key] = 1;
        pad_map_keys(keys, out);
        EXPECT_EQ(pressed(out), std::vector<int>{c.button}) << "key " << c.key;
    }
}

TEST(PadKeys, KeysCombine)
{
    unsigned char keys[SDLK_LAST] = {};
    unsigned char out[PAD_BUTTONS] = {};
    // Up and left held as two keys stay two buttons, 0 and 2, and are not merged into the diagonal
    // 1 as a hat's are. The A key is not in the pad's map and must add nothing.
    keys[SDLK_UP] = keys[SDLK_LEFT] = keys[SDLK_a] = 1;
    pad_map_keys(keys, out);
    EXPECT_EQ(pressed(out), (std::vector<int>{0, 2}));
}

struct StickCase {
    int hat, axis_x, axis_y;
    std::vector<int> expect;
};

TEST(PadGamepad, HatAndStickGiveTheEightContacts)
{
    // A diagonal gives its one contact and not its two neighbours: up with left is {1}, not {0,
    // 2}. The stick's y axis grows downward, so -32768 is up. In the last row the hat says left
    // and the stick right, and only 2 comes out.
    const StickCase cases[] = {
        {SDL_HAT_UP, 0, 0, {0}},
        {SDL_HAT_UP | SDL_HAT_LEFT, 0, 0, {1}},
        {SDL_HAT_LEFT, 0, 0, {2}},
        {SDL_HAT_DOWN | SDL_HAT_LEFT, 0, 0, {3}},
        {SDL_HAT_DOWN, 0, 0, {4}},
        {SDL_HAT_DOWN | SDL_HAT_RIGHT, 0, 0, {5}},
        {SDL_HAT_RIGHT, 0, 0, {6}},
        {SDL_HAT_UP | SDL_HAT_RIGHT, 0, 0, {7}},
        {0, 0, -32768, {0}},        // stick pushed up
        {0, 32767, 32767, {5}},     // down-right
        {0, 10000, -10000, {}},     // inside the dead zone
        {SDL_HAT_LEFT, 32767, 0, {2}},  // the hat wins over the stick
    };
    for (const StickCase& c : cases) {
        GamepadState g = {};
        g.buttons = 8;
        g.axes = 2;
        g.hat = c.hat;
        g.axis_x = c.axis_x;
        g.axis_y = c.axis_y;
        unsigned char out[PAD_BUTTONS] = {};
        pad_map_gamepad(g, out);
        EXPECT_EQ(pressed(out), c.expect) << "hat " << c.hat << " stick " << c.axis_x << "," << c.axis_y;
    }
}

TEST(PadGamepad, FaceAndShoulderButtonsMapOntoGameButtons)
{
    // The index is the gamepad's own button and the value is the game's: button 0 gives 13.
    // Buttons 1 and 6 both give 9, so the map cannot be turned round.
    const int expect[8] = {13, 9, 8, 10, 17, 16, 9, 11};
    for (int n = 0; n < 8; n++) {
        GamepadState g = {};
        g.buttons = 11;
        g.down[n] = 1;
        unsigned char out[PAD_BUTTONS] = {};
        pad_map_gamepad(g, out);
        EXPECT_EQ(pressed(out), std::vector<int>{expect[n]}) << "gamepad button " << n;
    }
}

TEST(PadGamepad, HandheldPadPassesButtonsThroughByNumber)
{
    GamepadState g = {};
    g.buttons = 19;
    // The first, a middle and the last of the 19 buttons. On the 11-button pad above, button 0
    // becomes 13; here it must stay 0, so the number of buttons decides which map is used.
    g.down[0] = g.down[12] = g.down[18] = 1;
    g.hat = SDL_HAT_RIGHT;  // ignored: the handheld's stick is buttons
    unsigned char out[PAD_BUTTONS] = {};
    pad_map_gamepad(g, out);
    EXPECT_EQ(pressed(out), (std::vector<int>{0, 12, 18}));
}

// --- Buttons from 19 up ------------------------------------------------------

TEST(PadExtraKeys, KeysOutsideThePadMapGetNumbersFrom19AndMappedKeysNone)
{
    // A key's number is 19 plus its SDL value: W is 119, so it gets 138. Keys that already stand
    // for a pad button give nothing here, or one press would count as two buttons.
    const struct {
        SDLKey key;
        std::vector<int> expect;
    } cases[] = {
        {SDLK_w, {19 + 119}},    {SDLK_d, {19 + 100}},    {SDLK_COMMA, {19 + 44}},
        {SDLK_UNDO, {19 + 322}}, {SDLK_F1, {19 + 282}},   {SDLK_UP, {}},
        {SDLK_p, {}},            {SDLK_ESCAPE, {}},       {SDLK_KP8, {}},
    };
    for (const auto& c : cases) {
        unsigned char keys[SDLK_LAST] = {};
        unsigned char out[ALL_BUTTONS] = {};
        keys[c.key] = 1;
        pad_map_extra_keys(keys, out);
        EXPECT_EQ(pressed(out, ALL_BUTTONS), c.expect) << "key " << c.key;
    }
}

TEST(PadExtraJoystick, DirectionsAndButtonsInTheJoysticksOwnBlock)
{
    // Joystick j starts at 400 + 40 * (j - 1), with eight directions first and then 32 buttons.
    // Joystick 3 starts at 480: its down-right is 484 to 486 and its button 31 is 480 + 8 + 31 =
    // 519, the last number before joystick 4's 520.
    const struct {
        int j, hat, axis_x, button;
        std::vector<int> expect;
    } cases[] = {
        {1, SDL_HAT_RIGHT, 0, -1, {406}},
        {1, 0, 0, 0, {408}},
        {2, SDL_HAT_UP | SDL_HAT_LEFT, 0, -1, {440, 441, 442}},  // both neighbours too
        {3, SDL_HAT_DOWN | SDL_HAT_RIGHT, 0, 31, {484, 485, 486, 519}},
        {4, 0, -32768, 2, {522, 530}},  // the left stick
        {4, 0, 10000, -1, {}},          // inside the dead zone
        {0, SDL_HAT_UP, 0, 0, {}},      // the first joystick is the pad's
        {5, SDL_HAT_UP, 0, 0, {}},      // beyond the fifth: no numbers
    };
    for (const auto& c : cases) {
        GamepadState g = {};
        g.buttons = 32;
        g.axes = 2;
        g.hat = c.hat;
        g.axis_x = c.axis_x;
        // A button of -1 means none is pressed, and must not be used as an index.
        if (c.button >= 0)
            g.down[c.button] = 1;
        unsigned char out[ALL_BUTTONS] = {};
        pad_map_extra_joystick(g, c.j, out);
        EXPECT_EQ(pressed(out, ALL_BUTTONS), c.expect) << "joystick " << c.j << " hat " << c.hat;
    }
}

TEST(PadNames, EveryKindOfButtonHasAShortUpperCaseName)
{
    // Names count joysticks from one, so joystick 1's 406 is PAD2, and 531 = 520 + 8 + 3 is PAD5
    // B3. W has two numbers, 19 + 'w' and 560 + 25, under the same name. Numbers outside the
    // range, such as -1 and 816, are called NONE.
    const struct {
        int button;
        const char* name;
    } cases[] = {
        {0, "UP"},         {13, "SELECT"},     {19 + 'w', "W"},    {19 + SDLK_F1, "F1"},
        {406, "PAD2 RIGHT"}, {441, "PAD3 UP-LEFT"}, {531, "PAD5 B3"}, {-1, "NONE"},
        {19 + ';', ";"},   {560 + 25, "W"},  {560 + 47, ";"},  {560 + 65, "SPACE"},
        {816, "NONE"},
    };
    for (const auto& c : cases) {
        char name[24];
        pad_button_name(c.button, name, sizeof name);
        EXPECT_STREQ(name, c.name) << "button " << c.button;
    }
}

TEST(PadForce, ForcedButtonsHoldAcrossUpdatesUntilReleased)
{
    // Forced buttons and the device switch belong to the pad module and outlive a test, so each
    // test here sets them first.
    pad_set_device_input(0);
    pad_release_all();
    pad_force(11, 1);
    pad_update();
    EXPECT_EQ(pad_button(11), 1);
    EXPECT_EQ(pad_button(10), 0);
    pad_force(11, 0);
    pad_update();
    EXPECT_EQ(pad_button(11), 0);
    EXPECT_EQ(pad_button(-1), 0);
    EXPECT_EQ(pad_button(PAD_BUTTONS), 0);
    // The desktop's buttons are held the same way, up to the last.
    pad_force(ALL_BUTTONS - 1, 1);
    // One past the last button: the force must be ignored and the number must still read as 0.
    pad_force(ALL_BUTTONS, 1);
    pad_update();
    EXPECT_EQ(pad_button(ALL_BUTTONS - 1), 1);
    EXPECT_EQ(pad_button(ALL_BUTTONS), 0);
    pad_release_all();
    // No pad_update comes between the release and this check, so pad_release_all must take effect
    // at once.
    EXPECT_EQ(pad_button(ALL_BUTTONS - 1), 0);
}

// The hook takes no arguments, so its count has to live outside it.
int hook_calls = 0;
// Odd calls press button 13 and even calls release it: 1 % 2 is 1, 2 % 2 is 0. The two updates
// below must therefore read 1 and then 0.
void count_hook() { hook_calls++; pad_force(13, hook_calls % 2); }

TEST(PadForce, UpdateHookRunsBeforeEveryRead)
{
    pad_set_device_input(0);
    pad_release_all();
    pad_set_update_hook(count_hook);
    pad_update();
    EXPECT_EQ(pad_button(13), 1);
    pad_update();
    EXPECT_EQ(pad_button(13), 0);
    EXPECT_EQ(hook_calls, 2);
    // The pad module keeps the hook after the test ends, and later updates would go on pressing
    // 13.
    pad_set_update_hook(nullptr);
}

}  // namespace

// Typed text comes from the window's key presses: the layout's character
// where SDL gives one, else the key's own; never the keypad's, which
// steers, nor anything typed while no screen asks for it.
TEST(PadTyping, KeyPressesTypeTheirCharactersOnlyWhileAScreenAsks)
{
    // The dummy driver needs no display. The last argument 0 keeps a driver already chosen in the
    // environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    pad_set_device_input(1);
    pad_update();
    struct Key {
        SDLKey sym;
        Uint16 unicode;
    };
    auto press = [](const Key& k) {
        SDL_Event ev = {};
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = k.sym;
        ev.key.keysym.unicode = k.unicode;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    };
    // Traced in order: 1 and ':' are typed as given, keypad 5 is dropped, the period has no
    // character and gives its own, and A types the 'Q' it carries. Return, backspace, space and F1
    // type nothing, which leaves the four characters "1:.Q".
    const Key keys[] = {{SDLK_1, '1'},      {SDLK_SEMICOLON, ':'}, {SDLK_KP5, '5'}, {SDLK_PERIOD, 0},
                        {SDLK_a, 'Q'},      {SDLK_RETURN, '\r'},   {SDLK_BACKSPACE, '\b'},
                        {SDLK_SPACE, ' '},  {SDLK_F1, 0}};
    // This press is read before pad_typing(1), so it must be dropped and not kept for the screen
    // that asks later.
    press(keys[0]);
    pad_update();
    char got[40];
    pad_typing(1);
    EXPECT_EQ(pad_typed(got, sizeof got), 0) << "typed before a screen asked";
    for (const Key& k : keys)
        press(k);
    // Pressing only queues events; this one update has to take all nine, in order.
    pad_update();
    EXPECT_EQ(pad_typed(got, sizeof got), 4);
    EXPECT_STREQ(got, "1:.Q");
    // Typing and device input are turned off before SDL closes, so that later updates do not ask
    // it for events.
    pad_typing(0);
    pad_set_device_input(0);
    SDL_Quit();
}
