// buttons.h -- the handheld pad's 19 button numbers and what the game calls them.
//
// The numbers are the pad driver's own; every other layer names a button
// through these constants. The desktop keys and gamepads are mapped onto
// the same numbers by the pad.
#pragma once

enum {
    BUTTON_UP = 0,           // stick contacts, clockwise from up ...
    BUTTON_UP_LEFT = 1,
    BUTTON_LEFT = 2,
    BUTTON_DOWN_LEFT = 3,
    BUTTON_DOWN = 4,
    BUTTON_DOWN_RIGHT = 5,
    BUTTON_RIGHT = 6,
    BUTTON_UP_RIGHT = 7,     // ... the eighth contact
    BUTTON_START = 8,        // ends a pause, skips a story
    BUTTON_BACK = 9,         // back to the menu; quits in the main menu
    BUTTON_HELP = 10,        // help labels on and off
    BUTTON_PAUSE = 11,
    BUTTON_A = 12,           // ends a pause, skips a story
    BUTTON_SELECT = 13,      // activates the selected menu item
    BUTTON_X = 14,           // ends a pause, skips a story
    BUTTON_Y = 15,           // ends a pause, skips a story
    BUTTON_VOLUME_UP = 16,
    BUTTON_VOLUME_DOWN = 17,
    BUTTON_STICK_CLICK = 18, // ends a pause, skips a story
    PAD_BUTTONS = 19,
};

// The buttons that end a pause and skip a story crawl or the intro.
constexpr int SKIP_BUTTON_COUNT = 9;
constexpr int skip_buttons[SKIP_BUTTON_COUNT] = {
    BUTTON_START, BUTTON_BACK, BUTTON_HELP, BUTTON_PAUSE,      BUTTON_A,
    BUTTON_SELECT, BUTTON_X,   BUTTON_Y,    BUTTON_STICK_CLICK,
};
