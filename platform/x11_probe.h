// x11_probe.h -- the two things SDL 1.2 cannot tell and the X server can:
// the desktop's work area (the screen less its panels) and what the
// keyboard layout prints on each physical key. libX11 is loaded at run
// time, so the game still starts (and runs, on a handheld) without it.
#pragma once

// The screen's size and the work area the window manager announces in
// _NET_WORKAREA for the current desktop. Returns 0 when no X display can be
// reached (then nothing is written); work_w and work_h are 0 when the window
// manager sets no work area.
int x11_desktop_area(int* screen_w, int* screen_h, int* work_w, int* work_h);

// Fills names[k] (k an X key code, 0 .. 255) with the upper-case name the
// current layout gives that key without Shift ("Z" at the place of a US W
// on a French layout); an entry the server knows nothing of is left as it
// is. Returns 0 when no X display can be reached.
int x11_key_names(char names[256][16]);
