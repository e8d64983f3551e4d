// web.h -- what the browser build's platform layer offers the game's code
// beyond the SDL calls: yielding to the browser, the page's view of the
// frame times, and keeping saved files in the browser's storage.
#pragma once

// Sleeps by handing control back to the browser (ASYNCIFY unwinds the
// game's stack meanwhile), so the page draws, hears keys and plays sound.
void web_sleep_us(long us);
// The flip took ms milliseconds (for the page's frame figures).
void web_frame_note_flip(double ms);
// A file in the save directory was replaced: copy the directory to the
// browser's IndexedDB. A browser that refuses storage keeps playing.
void web_storage_changed();
// The directory kept in the browser's storage, and the data directory the
// game runs in; the two save files there are links into the first.
#define WEB_SAVE_DIR "/save"
#define WEB_DATA_DIR "/data"
