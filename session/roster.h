// roster.h -- who is in a network game, inside the session layer: this
// machine, the machines in the order they joined (host first) with their
// players and the peer each came on, this machine's own key table; and
// the messages sent to them. The lobby fills it in; the lockstep reads it.
#pragma once

#include <cstdint>

#include "../platform/net.h"
#include "../world/world.h"
#include "demo.h"
#include "net_packet.h"

struct Machine {
    int present;
    int count;       // local players
    int first;       // first player number (0-based)
    int peer;        // host: the transport peer; guests: -1
    char address[NET_ADDRESS_TEXT];
    char name[NET_NAME_TEXT];
    int lobby_rtt;   // a guest: the host's round trip to it, as the lobby said
    int rtt_samples;
    int rtt[8];
    uint32_t ping_sent;
    int can_rollback;  // it can run ticks again (its hello said so)
};

// Whether this build can run ticks again within a tick's time: not the
// handheld (the soft-float ARM build), whose world tick alone takes most
// of its budget.
#if defined(__arm__) && !defined(__ARM_PCS_VFP)
constexpr int NET_CAN_ROLLBACK = 0;
#else
constexpr int NET_CAN_ROLLBACK = 1;
#endif

// Reset whole by netplay_open.
struct Roster {
    int hosting;
    int me;                 // this machine's number
    int machine_count;
    Machine machines[NET_MAX_MACHINES];
    int peer_machine[NET_MAX_LINKS];  // host: the machine on each peer, -1 none
    int32_t own_keys[MAX_PLAYERS][4], own_alt_keys[MAX_PLAYERS][4];  // this machine's key table
    GameStart own_start;    // to come back to afterwards
};
extern Roster roster;

int machine_of_peer(int peer);
void send_to(int peer, const NetMessage& m);
// Host: to every guest but the one named (-1: all). Guest: to the host.
void send_all(const NetMessage& m, int except_machine);
// The same, once, without resends or order (batches that fill gaps).
void send_all_unreliable(const NetMessage& m, int except_machine);
// Player numbers from the machines' order and counts.
void number_players();
int total_players();
// What the others are told when a machine leaves:
// "PLAYER 2 LEFT (kims-box)", "PLAYERS 2 TO 3 LEFT (kims-box)".
void roster_left_text(int machine, char* text, int size);
// Back to this machine's own game after a network game: its keys, and its
// settings (the PLAYERS of this machine; on a guest, which played the
// host's settings, all of them). The host keeps the levels it reached.
void roster_restore_own_game();
// This machine's own PLAYERS in a network game, for the settings file
// the host writes meanwhile; 0 in none.
int netplay_own_player_count();
