// session_hooks.h -- what the front end asks of a network game or a demo.
// Those sit above the front end (session/); the shell hands their answers
// in here, as it hands the world its hooks. Until then every answer is
// that of a plain local game.
#pragma once

struct SessionHooks {
    int (*blocks_saving)();      // files must not be written (guest, replay)
    int (*net_active)();         // a network game is in step
    int (*ended)();              // a network game ended; a modal screen gives way
    void (*after_poll)();        // after the main loop's poll
    const char* (*message)();    // the last message for the player, "" for none
    long (*message_age)();       // main-loop ticks since it was given
    int (*menu_offered)();       // the main menu shows a NETWORK item
    void (*build_menu)();        // ... which opens this menu
    void (*menu_poll)();         // the network menu's choice carried out
    int (*own_player_count)();   // this machine's own PLAYERS in a network game, 0 in none
};

void set_session_hooks(const SessionHooks& hooks);

int session_blocks_saving();
int session_net_active();
int session_ended();
void session_after_poll();
const char* session_message();
long session_message_age();
int session_menu_offered();
void session_build_menu();
void session_menu_poll();
int session_own_player_count();
