// roster.cpp -- who is in a network game, and the messages sent to them.
#include "roster.h"

#include <cstdio>

#include "../frontend/input.h"
#include "../frontend/menu.h"
#include "../frontend/settings.h"
#include "../sound/sound.h"
#include "lockstep.h"

// Keeps the table of machines in a network game and derives from it who is sent what, which player
// numbers each machine holds and what is said when one leaves. Both kinds of send go through one
// encoder, with the host fanning out to its guests and a guest sending to its host alone.
// Numbering follows table order, so it has to be redone after a count changes and before the
// leaving text is made.
Roster roster = {};

namespace {
// Shared by every send: each message overwrites the last one's bytes.
uint8_t out_buffer[NET_MESSAGE_BYTES];
}

int machine_of_peer(int peer)
{
    return peer >= 0 && peer < NET_MAX_LINKS ? roster.peer_machine[peer] : -1;
}

namespace {

void send_encoded(int peer, const NetMessage& m, int reliable)
{
    int n = net_encode(m, out_buffer);
    if (n <= 0)
        return;
    if (reliable)
        net_send(peer, out_buffer, n);
    else
        net_send_unreliable(peer, out_buffer, n);
}

void send_everyone(const NetMessage& m, int except_machine, int reliable)
{
    // A guest has one link, peer 0, and except_machine is ignored here: a guest that names itself
    // still reaches the host.
    if (!roster.hosting) {
        send_encoded(0, m, reliable);
        return;
    }
    // Starts at 1 because machine 0 is the host itself.
    for (int k = 1; k < roster.machine_count; k++)
        if (k != except_machine && roster.machines[k].present && roster.machines[k].peer >= 0)
            send_encoded(roster.machines[k].peer, m, reliable);
}

}  // namespace

void send_to(int peer, const NetMessage& m) { send_encoded(peer, m, 1); }
void send_all(const NetMessage& m, int except_machine) { send_everyone(m, except_machine, 1); }
void send_all_unreliable(const NetMessage& m, int except_machine) { send_everyone(m, except_machine, 0); }

void number_players()
{
    // Counts of 2, 1 and 3 give first players 0, 2 and 3.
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

void roster_restore_own_game()
{
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            player_keys[p][k] = roster.own_start.keys[p][k];
            player_alt_keys[p][k] = roster.own_start.alt_keys[p][k];
        }
    const NetSettings& s = roster.own_start.settings;
    world.player_count = s.player_count;
    if (!roster.hosting) {
        max_level = s.max_level;
        start_level = s.start_level;
        world.game_mode = s.game_mode;
        world.difficulty = s.difficulty;
        sound_on = s.sound;
        for (int p = 0; p < MAX_PLAYERS; p++)
            control_scheme[p] = s.control_scheme[p];
    }
    update_level_text();
}

int netplay_own_player_count()
{
    // The condition is the whole "or": open or in step gives the saved count, otherwise 0.
    return net_is_open() || lockstep.in_step ? roster.own_start.settings.player_count : 0;
}

// "PLAYER 2 LEFT (kims-box)", "PLAYERS 2 TO 3 LEFT (kims-box)".
void roster_left_text(int machine, char* text, int size)
{
    if (machine < 0 || machine >= NET_MAX_MACHINES) {
        snprintf(text, (size_t)size, "PLAYER 0 LEFT");
        return;
    }
    const Machine& mc = roster.machines[machine];
    // With first 1 and count 2 this gives "PLAYERS 2 TO 3 LEFT"; the singular form leaves the last
    // argument unused.
    int n = snprintf(text, (size_t)size, mc.count > 1 ? "PLAYERS %d TO %d LEFT" : "PLAYER %d LEFT", mc.first + 1,
                     mc.first + mc.count);
    // snprintf returns the length it wanted, so n < size keeps the append inside the buffer.
    if (mc.name[0] && n > 0 && n < size)
        snprintf(text + n, (size_t)(size - n), " (%s)", mc.name);
}
