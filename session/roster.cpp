// roster.cpp -- who is in a network game, and the messages sent to them.
#include "roster.h"

#include "../frontend/input.h"

Roster roster = {};

namespace {
uint8_t out_buffer[NET_MESSAGE_BYTES];
}

int machine_of_peer(int peer)
{
    return peer >= 0 && peer < NET_MAX_PEERS ? roster.peer_machine[peer] : -1;
}

void send_to(int peer, const NetMessage& m)
{
    int n = net_encode(m, out_buffer);
    if (n > 0)
        net_send(peer, out_buffer, n);
}

void send_all(const NetMessage& m, int except_machine)
{
    if (!roster.hosting) {
        send_to(0, m);
        return;
    }
    for (int k = 1; k < roster.machine_count; k++)
        if (k != except_machine && roster.machines[k].present && roster.machines[k].peer >= 0)
            send_to(roster.machines[k].peer, m);
}

void number_players()
{
    int first = 0;
    for (int k = 0; k < roster.machine_count; k++) {
        roster.machines[k].first = first;
        first += roster.machines[k].count;
    }
}

int total_players()
{
    int n = 0;
    for (int k = 0; k < roster.machine_count; k++)
        n += roster.machines[k].count;
    return n;
}

void roster_restore_own_keys()
{
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            player_keys[p][k] = roster.own_start.keys[p][k];
            player_alt_keys[p][k] = roster.own_start.alt_keys[p][k];
        }
}
