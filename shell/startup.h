// startup.h -- bringing the game up and taking it down.
#pragma once

extern int shutdown_done;

// Steps of start-up up to the default keys: SDL, screen, sound, joystick,
// palette, surfaces, fonts, sprites, backdrops. A fatal failure prints its
// line and exits with status 255 (fatal_error).
void startup();
// The world's outward calls and the front end's exit, wired to the game's
// own functions; start-up does it first.
void register_hooks();
void shutdown();
