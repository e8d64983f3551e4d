// startup.h -- bringing the game up and taking it down.
#pragma once

extern int shutdown_done;

// Steps of start-up up to the default keys: SDL, screen, sound, joystick,
// palette, surfaces, fonts, sprites, backdrops. Exits with status -1 on a
// fatal failure.
void startup();
void shutdown();
