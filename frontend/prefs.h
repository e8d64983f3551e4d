// prefs.h -- the desktop's preferences, "tumbix.prefs" in the game directory:
// the volume, fullscreen on or off, whether the intro has been seen, the
// machine's name in network games and the last address joined.
//
// The file marks the desktop's game directory: the launcher puts a first
// one there, and only a game that found it reads and writes preferences.
// Without it (the handheld, the simulator, the tests) the game starts as
// it always did: volume 1, a window, the intro, nothing written.
#pragma once

extern const char prefs_file_name[];  // "tumbix.prefs"

constexpr int PREFS_NAME_TEXT = 16;   // a machine's name, with its NUL
constexpr int PREFS_JOIN_TEXT = 33;   // an address joined, with its NUL

struct Prefs {
    float volume;    // 0 .. 128
    int fullscreen;  // 0 or 1
    int intro_seen;  // 0 or 1
    char name[PREFS_NAME_TEXT];       // "": the system's host name stands
    char last_join[PREFS_JOIN_TEXT];  // "": never joined
};
extern const Prefs desktop_default_prefs;  // volume 64, a window, intro not seen
extern Prefs prefs;
// 1 once load_prefs found the file, readable or not: the desktop's game.
extern int prefs_desktop;

// Reads the file in the working directory. Missing: nothing changes. Found
// but damaged or unreadable: a message on standard output and the title
// screen, and the desktop defaults stand (the next save replaces it).
void load_prefs();
// After start-up: the volume and fullscreen of the preferences applied.
void prefs_apply();
// Whether start-up plays the intro: always without the file, else when
// it was never seen or asked for (--intro). Says so when it does not.
int prefs_want_intro(int asked);
void prefs_intro_seen();
// Called once per tick: a volume the player has finished changing, or a
// fullscreen toggled, is saved at once.
void prefs_note_changes();
// Writes the file atomically; 1 on success, else a message and 0.
int save_prefs();
// An address just joined, kept for the next JOIN (saved when it changed).
void prefs_remember_join(const char* address);
// What this machine is called in a network game: the name the player set
// in the preferences, else the system's host name, else "TUMBIX".
void prefs_machine_name(char* out, int size);

// The text itself, apart from the file. parse fills out only if the whole
// text is sound (missing lines keep out's values); otherwise 0 and error.
int parse_prefs_text(const char* text, Prefs* out, char* error, int size);
int format_prefs_text(const Prefs& p, char* out, int size);  // length, or -1
