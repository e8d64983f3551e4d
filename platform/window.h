// window.h -- the desktop window around the 320 x 240 picture: how large
// and how sharp it is shown, the fullscreen toggle, its icon, and the loss
// of input focus, which the front end turns into a pause.
#pragma once

#include <SDL.h>

// Largest whole number by which a 320 x 240 picture fits a screen of
// w x h pixels; at least 1.
int window_scale_for(int w, int h);
// Before the video mode is set: unless the player chose the window scaling
// or the scaling method through sdl12-compat's variables, show the picture
// at the whole scale that fits the desktop, with nearest-neighbour pixels.
void window_choose_scaling();
// Before the video mode is set: the window icon from size x size pixels of
// red, green, blue, alpha bytes (alpha 0 is transparent).
void window_set_icon(const unsigned char* rgba, int size);

// Every event the pad drains from the window passes through here: F11 and
// Alt+Return toggle fullscreen, focus changes are noted.
void window_event(const SDL_Event& ev);
// The keyboard state as the pad should map it: a Return (or keypad Enter)
// pressed together with Alt toggled fullscreen and is hidden until it is
// let go, so it does not also activate. Indexed by SDL key code.
const unsigned char* window_keys(const unsigned char* keys);
// 1 once after the window lost input focus (and did not get it back).
int window_take_focus_loss();
