// window.h -- the desktop window around the 320 x 240 picture: how large
// and how sharp it is shown, the fullscreen toggle, its icon, and the loss
// of input focus, which the front end turns into a pause.
#pragma once

#include <SDL.h>

// Largest whole number by which a 320 x 240 picture fits an area of
// w x h pixels; at least 1.
int window_scale_for(int w, int h);
// The area a window may fill: the window manager's work area (panels left
// out) less room for a title bar, or without one the screen less a tenth
// of its height.
void window_usable_area(int screen_w, int screen_h, int work_w, int work_h, int* w, int* h);
// Sets sdl12-compat's variables the player left unset: the scaling method
// nearest-neighbour, the window scaling the whole scale that fits w x h.
void window_choose_scaling_for(int w, int h);
// Before SDL_Init, which is when sdl12-compat reads those variables:
// window_choose_scaling_for the desktop's usable area (asked of the X
// server, else of SDL).
void window_choose_scaling();
// After SDL_Init: 1 when SDL found no real display and fell back to a
// driver that shows nothing, though nobody asked for one (SDL_VIDEODRIVER).
int window_no_real_display();
// After the video mode is set, and after every fullscreen toggle: the
// picture scaled by whole numbers only, centred with black borders.
void window_make_sharp();
int window_is_fullscreen();
void window_set_fullscreen(int on);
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
