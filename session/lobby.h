// lobby.h -- the lobby of a network game, inside the session layer: who
// is in (the roster the lockstep reads), the hello and its refusals, the
// round trips, the input delay and the start. It also answers every event
// the transport reports, handing those of a running game to lockstep.h.
#pragma once

#include <cstdint>

#include "../platform/net.h"
#include "../world/world.h"
#include "demo.h"
#include "net_packet.h"
#include "netplay.h"
#include "session_seams.h"

struct Machine {
    int present;
    int count;       // local players
    int first;       // first player number (0-based)
    int peer;        // host: the transport peer; guests: -1
    char address[NET_ADDRESS_TEXT];
    int rtt_samples;
    int rtt[8];
    uint32_t ping_sent;
};

// Everything the lobby knows; netplay_open resets it whole.
struct Lobby {
    NetOptions options;
    NetTestKnobs knobs;
    int hosting;
    int me;                 // this machine's number
    int machine_count;
    Machine machines[NET_MAX_MACHINES];
    int peer_machine[NET_MAX_PEERS];  // host: the machine on each peer, -1 none
    int peer_refused[NET_MAX_PEERS];
    int state;              // LOBBY_WAITING, _STARTED, _FAILED
    uint32_t connect_started;
    int guest_connected;
    int guest_welcomed;
    int32_t own_keys[MAX_PLAYERS][4], own_alt_keys[MAX_PLAYERS][4];  // this machine's key table
    GameStart own_start;    // to come back to afterwards
};
extern Lobby lobby;

int machine_of_peer(int peer);
void send_to(int peer, const NetMessage& m);
// Host: to every guest but the one named (-1: all). Guest: to the host.
void send_all(const NetMessage& m, int except_machine);
// Answers what the network says, waiting up to wait_ms for the first event.
void lobby_service(int wait_ms);
// Back to this machine's own keys after a network game.
void lobby_restore_own_keys();
