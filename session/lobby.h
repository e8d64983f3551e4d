// lobby.h -- the lobby of a network game, inside the session layer: the
// roster filled in (roster.h), the hello and its refusals, the round
// trips, the input delay and the start. It also answers every event
// the transport reports, handing those of a running game to lockstep.h.
#pragma once

#include <cstdint>

#include "../platform/net.h"
#include "../world/world.h"
#include "demo.h"
#include "net_packet.h"
#include "netplay.h"
#include "roster.h"
#include "session_seams.h"

// Everything the lobby knows; netplay_open resets it whole.
struct Lobby {
    NetOptions options;
    NetTestKnobs knobs;
    int peer_refused[NET_MAX_LINKS];
    uint32_t peer_since[NET_MAX_LINKS];  // host: when a peer came in without a hello yet (0: none)
    int state;              // LOBBY_WAITING, _STARTED, _FAILED
    uint32_t connect_started;
    int guest_connected;
    int guest_welcomed;
    int guest_rtt_ms;       // the host's measure of this guest's round trip
};
extern Lobby lobby;

// Answers what the network says, waiting up to wait_ms for the first event.
void lobby_service(int wait_ms);
