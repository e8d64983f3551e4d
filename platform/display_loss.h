// display_loss.h -- ending the game cleanly when the X display goes away under it.
#pragma once

// The exit status of a game whose display was lost while it ran.
constexpr int DISPLAY_LOST_STATUS = 3;  // 2 is a wrong command line

// After the video mode is set: when the window lives on an X display,
// losing the connection to it (the server killed or gone) ends the game
// at once: the audio device closed first, the last words below, one line
// on standard error, exit status DISPLAY_LOST_STATUS. Nothing else is
// saved then; the settings and keys on disk are whole, since every save
// replaces its file whole.
// Without X (another video driver) this does nothing.
void display_loss_watch();

// Before a fatal error ends the game: if the reason was that the display
// went away (a flip that failed, say), end as a lost display instead.
void display_loss_check();

// Called once when the display is lost, before the game ends: what must be
// put in place on every ending (a demo being recorded). It may write
// files, never draw. Null: nothing.
void display_loss_set_last_words(void (*hook)());
