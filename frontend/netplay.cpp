// netplay.cpp -- the step stream: demos recorded and replayed, and the
// lockstep of a network game (lobby, handshake, commands, digests, the
// end of a game when a machine leaves or the machines disagree).
#include "netplay.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "../platform/buttons.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../platform/window.h"
#include "../platform/version.h"
#include "../world/world.h"
#include "settings.h"
#include "demo.h"
#include "input.h"
#include "menu.h"
#include "net_packet.h"
#include "prefs.h"

namespace {

// Where stream_filter takes the buttons of a poll from: the local pad, a loaded demo, or the
// merged commands of a network game. The value stays STREAM_NET after a network game has ended,
// until netplay_after_poll or netplay_leave sets it back; in_step tells whether the lockstep still
// runs.
enum { STREAM_LOCAL, STREAM_PLAY, STREAM_NET };
int stream = STREAM_LOCAL;
int recording = 0;
// Counts main polls only, whereas step also counts polls made by other loops during a network
// game. The two can therefore differ, which is why a digest carries both. It goes back to zero
// when a network game, a replay or a plain recording starts.
long ticks = 0;
// Filled by netplay_record while the lobby waits. begin_stream opens the file once the shared
// start is known and then clears the name; an empty text means that no demo was asked for.
char pending_record[512];  // a network game's demo, opened at its start
DemoHeader play_header;    // of the demo being replayed

// --- Messages for the player -------------------------------------------
char message[64];
long message_tick = 0;
void (*report_hook)(const char*, long) = nullptr;

// Keeps at most 63 characters and stamps them with the current tick, from which
// netplay_message_age counts. The hook is handed the shared buffer itself, which the next message
// overwrites, so it must copy whatever it wants to keep.
void say(const char* text)
{
    snprintf(message, sizeof message, "%s", text);
    message_tick = ticks;
    printf("%s\n", message);
    fflush(stdout);
    if (report_hook)
        report_hook(message, ticks);
}

// --- Session -----------------------------------------------------------
constexpr int WINDOW = 64;       // steps of commands kept per machine
// There is one digest per NET_DIGEST_EVERY steps, so the ring reaches back 32 times that many
// steps before an entry is overwritten.
constexpr int DIGEST_RING = 32;  // digests kept per machine

// The buttons of one machine for one step, kept at index step % WINDOW. Steps 5 and 69 share slot
// 5, so valid alone is not enough: the stored step must also match before the entry may be used.
struct CmdSlot {
    uint32_t step;
    // pad has one bit per pad button number. slots has four bits per local player, bit 4 * i + k
    // for key k of the machine's i-th player, with k running up, down, left, right.
    uint32_t pad, slots;
    int valid;
};

// Digests of other machines may come before this machine has reached the same step, or after it.
// They wait here under their step number until both sides exist and check_digest can compare them.
struct DigestSlot {
    uint32_t step;
    uint32_t tick;
    uint64_t digest;
    int valid;
};

struct Machine {
    int present;
    int count;       // local players
    int first;       // first player number (0-based)
    int peer;        // host: the transport peer; guests: -1
    int gone;        // left (BYE or lost); its commands so far still count
    uint32_t next_step;  // the next command step expected from it
    char address[NET_ADDRESS_TEXT];
    char name[NET_NAME_TEXT];
    int lobby_rtt;   // a guest: the host's round trip to it, as the lobby said
    int rtt_samples;
    int rtt[8];
    uint32_t ping_sent;
};

NetOptions options;
int hosting = 0;
int me = 0;
int machine_count = 0;
Machine machines[NET_MAX_MACHINES];
CmdSlot cmds[NET_MAX_MACHINES][WINDOW];
DigestSlot digests[NET_MAX_MACHINES][DIGEST_RING];
int delay = 0;
int start_rtt_ms = 0;  // a guest: the round trip the host measured to it
// The step whose commands are merged next. Commands are collected ahead of it, up to but not
// including step + WINDOW, since a command for that step would land on the slot still waiting to
// be played.
uint32_t step = 0;
int in_step = 0;         // the lockstep runs
int ended = 0;           // a network game ended; back to the menu at the next poll
int lobby_state = LOBBY_WAITING;
int peer_machine[NET_MAX_PEERS];  // host: the machine on each peer, -1 none
// Set once a peer has been told why it was turned away, so that a further unreadable message in
// the lobby only drops it and does not send a second reason.
int peer_refused[NET_MAX_PEERS];
uint32_t connect_started = 0;
int guest_connected = 0;
int guest_welcomed = 0;
int32_t own_keys[MAX_PLAYERS][4], own_alt_keys[MAX_PLAYERS][4];  // this machine's key table
GameStart own_start;                          // to come back to afterwards
uint8_t out_buffer[NET_MESSAGE_BYTES];

// This machine's name: the one the options give (the simulator's
// --name), else the preferences' or the system's.
void own_name(char* out, int size)
{
    if (options.name && options.name[0])
        snprintf(out, (size_t)size, "%s", options.name);
    else
        prefs_machine_name(out, size);
}

// Gives -1 both for a peer number out of range and for a peer that has no seat yet, so callers can
// test the result alone.
int machine_of_peer(int peer)
{
    return peer >= 0 && peer < NET_MAX_PEERS ? peer_machine[peer] : -1;
}

// A message that does not encode is left out silently, as the caller gets no result.
void send_to(int peer, const NetMessage& m)
{
    int n = net_encode(m, out_buffer);
    if (n > 0)
        net_send(peer, out_buffer, n);
}

// Host: to every guest but the one named (-1: all). Guest: to the host.
void send_all(const NetMessage& m, int except_machine)
{
    if (!hosting) {
        send_to(0, m);
        return;
    }
    for (int k = 1; k < machine_count; k++)
        if (k != except_machine && machines[k].present && machines[k].peer >= 0)
            send_to(machines[k].peer, m);
}

// The virtual button of key k of player p, both counted from 0: player 1's key 2 lies 6 places
// after player 0's key 0. begin_stream binds the players' keys to these buttons and merge presses
// them, so both must go through here.
int player_button(int p, int k) { return JOY_BUTTON_BASE + JOY_FIRST_BUTTON + 4 * p + k; }

// Gives each machine a consecutive run of players: counts of 2, 1 and 2 give first players 0, 2
// and 3. It has to run again after any change to the machine order or to a count, or two machines
// could claim the same player.
void number_players()
{
    int first = 0;
    for (int k = 0; k < machine_count; k++) {
        machines[k].first = first;
        first += machines[k].count;
    }
}

int total_players()
{
    int n = 0;
    for (int k = 0; k < machine_count; k++)
        n += machines[k].count;
    return n;
}

// Back to this machine's own game: its keys, its buttons, the menu.
void restore_own_game()
{
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            player_keys[p][k] = own_start.keys[p][k];
            player_alt_keys[p][k] = own_start.alt_keys[p][k];
        }
}

void close_link(int linger)
{
    net_close(linger);
}

// Stops the lockstep but leaves the stream at STREAM_NET, because this is reached from deep inside
// a pad poll. The ended flag makes netplay_after_poll do the way back to the menu once the poll is
// over. Outside a network game it does nothing.
void end_game(const char* why)
{
    if (!in_step && !ended && stream != STREAM_NET)
        return;
    in_step = 0;
    ended = 1;
    say(why);
    close_link(300);
}

// Names just the first player of the machine, counted from 1: a machine whose players are 2 and 3
// gives "PLAYER 3 LEFT". An index out of range gives player 0.
void left_message(int machine)
{
    char text[40];
    snprintf(text, sizeof text, "PLAYER %d LEFT", machine >= 0 && machine < NET_MAX_MACHINES
                                                       ? machines[machine].first + 1 : 0);
    end_game(text);
}

void desync_message(uint32_t tick)
{
    char text[40];
    snprintf(text, sizeof text, "DESYNC AT TICK %u", (unsigned)tick);
    end_game(text);
}

// The machine named need not be the sender: net_step also uses this for a machine that stalled. It
// must come before end_game, which closes the link.
void tell_bye(int machine, int reason, uint32_t tick)
{
    NetMessage m = {};
    m.type = MSG_BYE;
    m.bye.machine = (uint8_t)machine;
    m.bye.reason = (uint8_t)reason;
    m.bye.tick = tick;
    send_all(m, -1);
}

// --- Digests -------------------------------------------------------------

void check_digest(uint32_t at)
{
    // Dividing first gives neighbouring digests neighbouring slots. Using the bare step number as
    // index would leave slots unused when the interval shares a factor with the ring's size.
    const DigestSlot& mine = digests[me][(at / NET_DIGEST_EVERY) % DIGEST_RING];
    if (!mine.valid || mine.step != at)
        return;
    for (int k = 0; k < machine_count; k++) {
        const DigestSlot& d = digests[k][(at / NET_DIGEST_EVERY) % DIGEST_RING];
        if (k == me || !d.valid || d.step != at)
            continue;
        if (d.digest != mine.digest) {
            // The others are told first, since desync_message closes the link. The tick reported
            // is this machine's own.
            tell_bye(me, BYE_DESYNC, mine.tick);
            desync_message(mine.tick);
            return;
        }
    }
}

void store_digest(int machine, uint32_t at, uint32_t tick, uint64_t digest)
{
    DigestSlot& d = digests[machine][(at / NET_DIGEST_EVERY) % DIGEST_RING];
    d.step = at;
    d.tick = tick;
    d.digest = digest;
    d.valid = 1;
}

// --- Commands ----------------------------------------------------------------
//
// Every command goes twice: once on the reliable channel, which never
// loses one but on a lossy link may hold the rest back for seconds while
// its resends back off, and again and again in the unreliable MSG_CMDS
// of the latest steps, of which any one that arrives fills the gap.

// A guest speaks only for itself; the host relays for the others.
int speaks_for(int machine, int from_machine)
{
    // A machine's own commands are never taken from the network, not even when they are relayed
    // back to it.
    if (machine >= machine_count || machine == me)
        return 0;
    return hosting ? machine == from_machine : from_machine == 0;
}

NetMessage cmd_message(int machine, uint32_t at)
{
    // The slot is read without a check, so the caller must know that it still holds this step;
    // accept_cmd has just filled it.
    const CmdSlot& c = cmds[machine][at % WINDOW];
    NetMessage m = {};
    m.type = MSG_CMD;
    m.cmd.machine = (uint8_t)machine;
    m.cmd.step = at;
    m.cmd.pad = c.pad;
    m.cmd.slots = c.slots;
    return m;
}

// Step `at` of a machine, the next one it owes. The host passes it on to
// the other guests, in order, on the reliable channel.
void accept_cmd(int machine, uint32_t at, uint32_t pad, uint32_t slots)
{
    CmdSlot& slot = cmds[machine][at % WINDOW];
    slot.step = at;
    slot.pad = pad;
    slot.slots = slots;
    slot.valid = 1;
    machines[machine].next_step = at + 1;
    if (hosting && machine != me)
        send_all(cmd_message(machine, at), machine);
}

uint32_t last_batch_ms = 0;

// The latest NET_CMDS_MAX commands of every machine this one speaks for
// (a guest: itself; the host: everyone), to every peer that needs them.
void send_batches()
{
    // Stamped before sending, so the waiting loop in net_step spaces its repeats at least 20 ms
    // apart.
    last_batch_ms = net_now_ms();
    for (int k = 0; k < machine_count; k++) {
        if (!hosting && k != me)
            continue;
        // next_step is one past the newest command known, so the batch ends there. Near the start
        // of a game there are fewer than NET_CMDS_MAX steps, and the test keeps the unsigned
        // subtraction from wrapping below zero.
        uint32_t end = machines[k].next_step;
        uint32_t first = end > (uint32_t)NET_CMDS_MAX ? end - NET_CMDS_MAX : 0;
        NetMessage m = {};
        m.type = MSG_CMDS;
        m.cmds.machine = (uint8_t)k;
        m.cmds.first_step = first;
        for (uint32_t at = first; at < end; at++) {
            const CmdSlot& c = cmds[k][at % WINDOW];
            if (!c.valid || c.step != at) {
                // Not kept (never the case in a run): start after it.
                m.cmds.first_step = at + 1;
                m.cmds.count = 0;
                continue;
            }
            m.cmds.pad[m.cmds.count] = c.pad;
            m.cmds.slots[m.cmds.count] = c.slots;
            m.cmds.count++;
        }
        if (m.cmds.count == 0)
            continue;
        int n = net_encode(m, out_buffer);
        if (n <= 0)
            continue;
        if (!hosting) {
            net_send_unreliable(0, out_buffer, n);
            continue;
        }
        // The machine a batch belongs to is left out, as it made those commands itself.
        for (int j = 1; j < machine_count; j++)
            if (j != k && machines[j].present && machines[j].peer >= 0)
                net_send_unreliable(machines[j].peer, out_buffer, n);
    }
}

// --- Receiving -------------------------------------------------------------

void receive_in_game(int from_machine, const NetMessage& m, int peer)
{
    switch (m.type) {
    case MSG_CMD: {
        const NetCmd& c = m.cmd;
        if (!speaks_for(c.machine, from_machine)) {
            net_drop(peer);
            return;
        }
        // In order and once: an earlier step is a copy that came the other
        // way first; a later one, or one beyond the window, is a broken peer.
        if (c.step < machines[c.machine].next_step)
            return;
        // The window bound keeps a command that is too far ahead from overwriting one not yet
        // played: at step 10 the last acceptable step is 73, because 74 would fall on slot 10
        // again.
        if (c.step != machines[c.machine].next_step || c.step >= step + WINDOW) {
            net_drop(peer);
            return;
        }
        accept_cmd(c.machine, c.step, c.pad, c.slots);
        return;
    }
    case MSG_CMDS: {
        const NetCmds& c = m.cmds;
        if (!speaks_for(c.machine, from_machine))
            return;
        // Datagrams come lost, late, twice or out of turn: only the steps
        // that continue the machine's run count.
        for (int k = 0; k < c.count; k++) {
            uint32_t at = c.first_step + (uint32_t)k;
            // next_step moves on with each accepted command, so one batch can fill several missing
            // steps. With step 7 expected, a batch of 5 to 9 skips 5 and 6 and takes 7, 8 and 9; a
            // batch that starts at 8 gives nothing.
            if (at == machines[c.machine].next_step && at < step + WINDOW)
                accept_cmd(c.machine, at, c.pad[k], c.slots[k]);
        }
        return;
    }
    case MSG_DIGEST: {
        const NetDigest& d = m.digest;
        // The host takes a digest only from the machine it belongs to, while a guest takes those
        // of all other machines through the host. A step off the interval has no slot of its own
        // and is ignored.
        if (d.machine >= machine_count || d.machine == me || (hosting && d.machine != from_machine) ||
            d.step % NET_DIGEST_EVERY != 0)
            return;
        store_digest(d.machine, d.step, d.tick, d.digest);
        // Passed on before the comparison, because a mismatch closes the link and the other guests
        // would not get this digest.
        if (hosting)
            send_all(m, d.machine);
        check_digest(d.step);
        return;
    }
    case MSG_BYE: {
        const NetBye& b = m.bye;
        if (b.machine >= machine_count)
            return;
        if (hosting && b.machine != from_machine)
            return;
        if (hosting)
            send_all(m, from_machine);
        if (b.reason == BYE_DESYNC) {
            desync_message(b.tick);
            return;
        }
        // Leaving does not end the game at once. Commands that already came in are still played,
        // and net_step ends the game when it reaches a step this machine has not delivered.
        machines[b.machine].gone = 1;
        return;
    }
    default:
        return;
    }
}

void refuse(int peer, const char* why)
{
    NetMessage m = {};
    m.type = MSG_REFUSE;
    snprintf(m.reason, sizeof m.reason, "%s", why);
    send_to(peer, m);
    peer_refused[peer] = 1;
    net_drop(peer);
}

int median_rtt(const Machine& m);

void send_lobby()
{
    NetMessage m = {};
    m.type = MSG_LOBBY;
    m.lobby.machines = (uint8_t)machine_count;
    for (int k = 0; k < machine_count; k++) {
        m.lobby.count[k] = (uint8_t)machines[k].count;
        memcpy(m.lobby.address[k], machines[k].address, NET_ADDRESS_TEXT);
        memcpy(m.lobby.name[k], machines[k].name, NET_NAME_TEXT);
        int rtt = k ? median_rtt(machines[k]) : 0;
        m.lobby.rtt_ms[k] = (uint16_t)(rtt > 9999 ? 9999 : rtt);
    }
    send_all(m, -1);
}

void host_hello(int peer, const NetHello& h)
{
    char why[NET_REASON_TEXT];
    if (h.magic != NET_MAGIC || h.protocol != NET_PROTOCOL) {
        refuse(peer, "NOT THE SAME NETWORK PROTOCOL");
        return;
    }
    const char* mine = options.claim_version ? options.claim_version : TUMBIX_VERSION;
    if (strcmp(h.version, mine) != 0) {
        snprintf(why, sizeof why, "VERSION %.12s HERE, %.12s THERE", mine, h.version);
        refuse(peer, why);
        return;
    }
    if (h.data_hash != netplay_data_hash()) {
        refuse(peer, "DIFFERENT DATA FILES");
        return;
    }
    if (lobby_state != LOBBY_WAITING) {
        refuse(peer, "THE GAME HAS STARTED");
        return;
    }
    if (machine_of_peer(peer) >= 0)
        return;
    if (machine_count >= NET_MAX_MACHINES || total_players() + h.local_players > MAX_PLAYERS) {
        refuse(peer, "THE GAME IS FULL");
        return;
    }
    Machine& mc = machines[machine_count];
    memset(&mc, 0, sizeof mc);
    mc.present = 1;
    mc.count = h.local_players;
    mc.peer = peer;
    net_peer_address(peer, mc.address, sizeof mc.address);
    memcpy(mc.name, h.name, NET_NAME_TEXT);
    peer_machine[peer] = machine_count;
    NetMessage w = {};
    w.type = MSG_WELCOME;
    w.machine = (uint8_t)machine_count;
    machine_count++;
    number_players();
    send_to(peer, w);
    send_lobby();
}

// Removes a guest from the lobby and closes the gap. If machine 1 of three guests leaves, machines
// 2 and 3 become 1 and 2, and peer_machine has to follow or their messages would be credited to
// the wrong machine. The measured round trips move along with them.
void host_forget(int peer)
{
    if (peer < 0 || peer >= NET_MAX_PEERS)
        return;
    int k = machine_of_peer(peer);
    peer_machine[peer] = -1;
    // Covers a peer that never got a seat (-1) and keeps the host's own entry 0 from being
    // removed.
    if (k < 1)
        return;
    for (int j = k; j + 1 < machine_count; j++) {
        machines[j] = machines[j + 1];
        if (machines[j].peer >= 0)
            peer_machine[machines[j].peer] = j;
    }
    machine_count--;
    number_players();
    send_lobby();
}

// The median keeps a single slow answer from raising the delay for the whole game. It sorts a
// copy, leaving the samples in order of arrival. With an even number it takes the upper middle
// one: 30, 31, 32, 40, 41 and 200 give 40. No samples give 0.
int median_rtt(const Machine& m)
{
    int v[8];
    int n = m.rtt_samples < 8 ? m.rtt_samples : 8;
    for (int k = 0; k < n; k++)
        v[k] = m.rtt[k];
    for (int a = 0; a < n; a++)
        for (int b = a + 1; b < n; b++)
            if (v[b] < v[a]) {
                int t = v[a];
                v[a] = v[b];
                v[b] = t;
            }
    return n ? v[n / 2] : 0;
}

constexpr int RTT_SAMPLES = 6;

// Called on each lobby pass of the host. It keeps one ping per guest under way until RTT_SAMPLES
// answers have been measured, and the game cannot start before that.
void host_ping()
{
    uint32_t now = net_now_ms();
    for (int k = 1; k < machine_count; k++) {
        Machine& m = machines[k];
        if (m.rtt_samples >= RTT_SAMPLES || m.ping_sent != 0)
            continue;
        NetMessage p = {};
        p.type = MSG_PING;
        p.token = now;
        m.ping_sent = now ? now : 1;
        send_to(m.peer, p);
    }
}

// The longest one-way trip a command can take between two machines. With guests at 80 and 40 ms
// the worst way is from one to the other, 40 + 20 = 60 ms. With a single guest at 80 ms it is 40
// ms.
int worst_path_ms()
{
    int a = 0, b = 0;  // the two longest round trips
    for (int k = 1; k < machine_count; k++) {
        int r = median_rtt(machines[k]);
        if (r > a) {
            b = a;
            a = r;
        } else if (r > b) {
            b = r;
        }
    }
    // Host to guest is half a round trip; guest to guest goes through the
    // host, half of each of their round trips.
    return machine_count <= 2 ? a / 2 : (a + b) / 2;
}

int choose_delay()
{
    if (options.force_delay > 0)
        return options.force_delay > NET_MAX_DELAY ? NET_MAX_DELAY : options.force_delay;
    // One step is a tick (40 ms) in play; 20 ms spare for jitter.
    int d = (worst_path_ms() + 20 + 39) / 40;
    return d < 1 ? 1 : d > NET_MAX_DELAY ? NET_MAX_DELAY : d;
}

// Host and guests both enter the game here, and they must bring the same start and the same delay,
// since from now on only buttons and digests are exchanged. The machine table has to be final and
// numbered beforehand.
void begin_stream(const GameStart& g, int d)
{
    delay = d;
    step = 0;
    memset(cmds, 0, sizeof cmds);
    memset(digests, 0, sizeof digests);
    for (int k = 0; k < machine_count; k++) {
        // Steps 0 to delay - 1 are filled in below with nothing pressed, so the first command
        // expected of each machine is the one for step delay, which is also the first one net_step
        // makes.
        machines[k].next_step = (uint32_t)delay;
        machines[k].gone = 0;
        // The first steps before anyone's buttons can arrive: nothing down.
        for (int s = 0; s < delay; s++) {
            cmds[k][s].step = (uint32_t)s;
            cmds[k][s].valid = 1;
        }
    }
    // The players' keys are bound to the virtual buttons that merge presses, the same on all
    // machines. Each machine's real key table stays in own_keys, so players may use different keys
    // without the worlds differing.
    GameStart shared = g;
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            shared.keys[p][k] = player_button(p, k);
            shared.alt_keys[p][k] = -1;
        }
    game_start_apply(shared);
    if (pending_record[0]) {
        DemoHeader h = {};
        snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
        h.networked = 1;
        // The demo gets the shared start with its virtual buttons, matching the merged buttons
        // recorded later. If the file cannot be opened, the game goes on without a recording.
        h.start = shared;
        char why[200];
        if (demo_record_open(pending_record, h, why, sizeof why))
            recording = 1;
        else
            printf("demo: %s\n", why);
        pending_record[0] = '\0';
    }
    stream = STREAM_NET;
    in_step = 1;
    ended = 0;
    ticks = 0;
    lobby_state = LOBBY_STARTED;
}

// What the host tells a guest looking for games: its name, who is in,
// whether another may join, and where.
void host_answer_searches()
{
    NetFindAnswer a = {};
    memcpy(a.name, machines[0].name, NET_NAME_TEXT);
    snprintf(a.version, sizeof a.version, "%s", options.claim_version ? options.claim_version : TUMBIX_VERSION);
    a.port = (uint16_t)options.port;
    a.players = (uint8_t)total_players();
    a.machines = (uint8_t)machine_count;
    a.open = machine_count < NET_MAX_MACHINES && total_players() < MAX_PLAYERS;
    net_find_set_answer(&a);
}

void host_start()
{
    // A game under way is found no more.
    net_find_set_answer(nullptr);
    number_players();
    delay = choose_delay();
    GameStart g;
    uint32_t seed = options.seed ? options.seed : (uint32_t)time(nullptr);
    game_start_capture(&g, seed);
    g.settings.player_count = total_players();
    if (g.settings.start_level > g.settings.max_level)
        g.settings.start_level = 0;
    const int start_in = 250;
    for (int k = 1; k < machine_count; k++) {
        NetMessage m = {};
        m.type = MSG_START;
        NetStart& s = m.start;
        s.seed = seed;
        s.delay = (uint8_t)delay;
        s.start_in_ms = start_in;
        int rtt = median_rtt(machines[k]);
        s.your_rtt_ms = (uint16_t)(rtt > 5000 ? 5000 : rtt);
        s.machines = (uint8_t)machine_count;
        for (int j = 0; j < machine_count; j++)
            s.count[j] = (uint8_t)machines[j].count;
        s.settings = g.settings;
        // The machine number rides on the start: the lobby may have
        // renumbered since the welcome.
        NetMessage w = {};
        w.type = MSG_WELCOME;
        w.machine = (uint8_t)k;
        send_to(machines[k].peer, w);
        send_to(machines[k].peer, m);
    }
    // Start together: the guests wait less by half their round trip.
    // Not polled meanwhile: what arrives waits for the first step.
    net_sleep_ms(start_in);
    begin_stream(g, delay);
}

void lobby_fail(const char* why)
{
    lobby_state = LOBBY_FAILED;
    say(why);
    net_close(200);
}

void handle_event(const NetEvent& ev)
{
    if (ev.type == NET_EVENT_CONNECTED) {
        if (!hosting) {
            guest_connected = 1;
            NetMessage m = {};
            m.type = MSG_HELLO;
            m.hello.magic = NET_MAGIC;
            m.hello.protocol = NET_PROTOCOL;
            snprintf(m.hello.version, sizeof m.hello.version, "%s",
                     options.claim_version ? options.claim_version : TUMBIX_VERSION);
            m.hello.data_hash = netplay_data_hash();
            m.hello.local_players = (uint8_t)options.local_players;
            own_name(m.hello.name, sizeof m.hello.name);
            send_to(0, m);
        } else if (ev.peer >= 0 && ev.peer < NET_MAX_PEERS) {
            peer_machine[ev.peer] = -1;
            peer_refused[ev.peer] = 0;
        }
        return;
    }
    if (ev.type == NET_EVENT_DISCONNECTED) {
        if (!hosting) {
            if (lobby_state == LOBBY_WAITING)
                lobby_fail(guest_connected ? "THE HOST CLOSED THE GAME" : "NO ANSWER FROM THE HOST");
            else
                machines[0].gone = 1;
            return;
        }
        int k = machine_of_peer(ev.peer);
        if (lobby_state == LOBBY_WAITING)
            host_forget(ev.peer);
        else if (k >= 1) {
            machines[k].gone = 1;
            machines[k].peer = -1;
            peer_machine[ev.peer] = -1;
        }
        return;
    }
    if (ev.type != NET_EVENT_RECEIVED)
        return;
    NetMessage m;
    if (!net_decode(ev.data, ev.size, &m)) {
        // A stranger or a broken peer: it goes, nothing it sent is used.
        if (hosting && lobby_state == LOBBY_WAITING && machine_of_peer(ev.peer) < 0 &&
            !peer_refused[ev.peer])
            refuse(ev.peer, "NOT A TUMBIX GAME");
        else
            net_drop(ev.peer);
        return;
    }
    int from = hosting ? machine_of_peer(ev.peer) : 0;
    if (lobby_state == LOBBY_STARTED) {
        if (hosting && m.type == MSG_HELLO) {
            refuse(ev.peer, "THE GAME HAS STARTED");
            return;
        }
        if (from >= 0)
            receive_in_game(from, m, ev.peer);
        return;
    }
    if (lobby_state != LOBBY_WAITING)
        return;
    if (hosting) {
        if (m.type == MSG_HELLO)
            host_hello(ev.peer, m.hello);
        else if (m.type == MSG_PONG && from >= 1) {
            Machine& mc = machines[from];
            if (mc.ping_sent && m.token == mc.ping_sent && mc.rtt_samples < 8) {
                mc.rtt[mc.rtt_samples++] = (int)(net_now_ms() - mc.ping_sent);
                mc.ping_sent = 0;
                // Every machine's lobby shows the round trips once measured.
                if (mc.rtt_samples == RTT_SAMPLES || mc.rtt_samples == 8)
                    send_lobby();
            }
        }
        return;
    }
    switch (m.type) {
    case MSG_REFUSE: {
        char why[NET_REASON_TEXT + 16];
        snprintf(why, sizeof why, "REFUSED: %s", m.reason);
        lobby_fail(why);
        return;
    }
    case MSG_WELCOME:
        me = m.machine;
        guest_welcomed = 1;
        return;
    case MSG_LOBBY:
        machine_count = m.lobby.machines;
        for (int k = 0; k < machine_count; k++) {
            machines[k].present = 1;
            machines[k].count = m.lobby.count[k];
            memcpy(machines[k].address, m.lobby.address[k], NET_ADDRESS_TEXT);
            memcpy(machines[k].name, m.lobby.name[k], NET_NAME_TEXT);
            machines[k].lobby_rtt = m.lobby.rtt_ms[k];
        }
        number_players();
        return;
    case MSG_PING: {
        NetMessage p = {};
        p.type = MSG_PONG;
        p.token = m.token;
        send_to(0, p);
        return;
    }
    case MSG_START: {
        const NetStart& s = m.start;
        if (!guest_welcomed || me >= s.machines || s.count[me] != options.local_players) {
            lobby_fail("THE HOST SENT A START THAT DOES NOT FIT");
            return;
        }
        machine_count = s.machines;
        for (int k = 0; k < machine_count; k++) {
            machines[k].present = 1;
            machines[k].count = s.count[k];
        }
        number_players();
        GameStart g;
        game_start_capture(&g, s.seed);
        g.settings = s.settings;
        start_rtt_ms = s.your_rtt_ms;
        int wait = (int)s.start_in_ms - (int)s.your_rtt_ms / 2;
        net_sleep_ms(wait);
        begin_stream(g, s.delay);
        return;
    }
    default:
        return;
    }
}

// Only the first poll waits; whatever else has already come in is then handled without waiting.
void service(int wait_ms)
{
    NetEvent ev;
    int first = 1;
    while (net_poll(&ev, first ? wait_ms : 0)) {
        first = 0;
        handle_event(ev);
        // The event just handled has ended the game and closed the link, so there is nothing more
        // to poll.
        if (!in_step && stream == STREAM_NET && lobby_state == LOBBY_STARTED)
            return;
    }
}

// --- One step --------------------------------------------------------------

int down(const unsigned char* b, int n) { return n >= 0 && n < ALL_BUTTONS && b[n]; }

// Packs the local buttons into one command, using the key table saved by netplay_open. Players are
// numbered within the machine here; merge adds the machine's first player number.
NetCmd own_command(const unsigned char* local)
{
    NetCmd c = {};
    c.machine = (uint8_t)me;
    for (int b = 0; b < PAD_BUTTONS; b++)
        if (local[b])
            c.pad |= 1u << b;
    // Losing the window's focus in play pauses every machine.
    if (input_main_poll && world.game_state == STATE_PLAYING && window_take_focus_loss())
        c.pad |= 1u << BUTTON_PAUSE;
    const Machine& mc = machines[me];
    for (int i = 0; i < mc.count && i < MAX_PLAYERS; i++) {
        int slot[4];
        for (int k = 0; k < 4; k++)
            slot[k] = down(local, own_keys[i][k]) || down(local, own_alt_keys[i][k]);
        int p = mc.first + i;
        // The diagonals become ordinary direction bits here, because merge leaves the diagonal
        // buttons themselves out. Players with another control scheme get nothing from them.
        if (p < MAX_PLAYERS && control_scheme[p] == 0) {
            // The pad's diagonals steer every local player in eight ways.
            if (local[BUTTON_UP_LEFT]) slot[0] = slot[2] = 1;
            if (local[BUTTON_UP_RIGHT]) slot[0] = slot[3] = 1;
            if (local[BUTTON_DOWN_LEFT]) slot[1] = slot[2] = 1;
            if (local[BUTTON_DOWN_RIGHT]) slot[1] = slot[3] = 1;
        }
        for (int k = 0; k < 4; k++)
            if (slot[k])
                c.slots |= 1u << (4 * i + k);
    }
    return c;
}

// The pause, help and skip buttons count from every machine.
const int shared_buttons[] = {BUTTON_START, BUTTON_HELP, BUTTON_PAUSE, BUTTON_A,
                              BUTTON_X,     BUTTON_Y,    BUTTON_STICK_CLICK};

int is_diagonal(int b)
{
    return b == BUTTON_UP_LEFT || b == BUTTON_UP_RIGHT || b == BUTTON_DOWN_LEFT || b == BUTTON_DOWN_RIGHT;
}

// Builds the buttons the game sees from the commands of all machines. It uses nothing local, so
// each machine gets the same result; have_all must have confirmed the step first, as the slots are
// read without a check.
void merge(uint32_t s, unsigned char* seen)
{
    memset(seen, 0, ALL_BUTTONS);
    // The host's pad counts in full but for the diagonals; of the guests' pads only the shared
    // buttons do.
    const CmdSlot& host = cmds[0][s % WINDOW];
    for (int b = 0; b < PAD_BUTTONS; b++)
        if (!is_diagonal(b) && (host.pad >> b & 1u))
            seen[b] = 1;
    for (int k = 0; k < machine_count; k++) {
        const CmdSlot& c = cmds[k][s % WINDOW];
        for (int b : shared_buttons)
            if (c.pad >> b & 1u)
                seen[b] = 1;
        for (int i = 0; i < machines[k].count; i++) {
            // From the player's number within the machine to the one in the game: for a machine
            // whose first player is 2, bit 7 is its player 1, key 3, and so presses key 3 of
            // player 3.
            int p = machines[k].first + i;
            for (int j = 0; j < 4; j++)
                if (p < MAX_PLAYERS && (c.slots >> (4 * i + j) & 1u))
                    seen[player_button(p, j)] = 1;
        }
    }
}

int have_all(uint32_t s, int* missing)
{
    for (int k = 0; k < machine_count; k++) {
        const CmdSlot& c = cmds[k][s % WINDOW];
        // Names the first machine whose command is lacking, so that net_step knows whom it is
        // waiting for.
        if (!c.valid || c.step != s) {
            *missing = k;
            return 0;
        }
    }
    return 1;
}

// Sends this machine's buttons for a later step, waits until the commands of the current step are
// complete, and merges them. It blocks the pad poll meanwhile, so the game cannot run ahead of the
// slowest machine.
void net_step(const unsigned char* local, unsigned char* seen)
{
    if (!in_step) {
        memcpy(seen, local, ALL_BUTTONS);
        return;
    }
    NetCmd c = own_command(local);
    // Buttons take effect delay steps after they are read, which gives them time to travel. With a
    // delay of 3, the poll at step 10 sends the command for step 13 and plays the commands stored
    // for step 10.
    c.step = step + (uint32_t)delay;
    CmdSlot& mine = cmds[me][c.step % WINDOW];
    mine.step = c.step;
    mine.pad = c.pad;
    mine.slots = c.slots;
    mine.valid = 1;
    machines[me].next_step = c.step + 1;
    NetMessage m = {};
    m.type = MSG_CMD;
    m.cmd = c;
    send_all(m, -1);
    send_batches();

    // The digest is taken before the buttons of this step are applied, the same point on each
    // machine, so equal worlds give equal digests.
    if (step % NET_DIGEST_EVERY == 0) {
        uint64_t d = netplay_digest();
        store_digest(me, step, (uint32_t)ticks, d);
        NetMessage dm = {};
        dm.type = MSG_DIGEST;
        dm.digest.machine = (uint8_t)me;
        dm.digest.step = step;
        dm.digest.tick = (uint32_t)ticks;
        dm.digest.digest = d;
        send_all(dm, -1);
        check_digest(step);
    }

    uint32_t waited_from = net_now_ms();
    int missing = -1;
    // Takes in what has already arrived before looking for gaps; without it, commands still unread
    // would count as missing.
    service(0);
    while (in_step && !have_all(step, &missing)) {
        // A dead link is the transport's to tell (a silent peer is
        // dropped); a live one may be slow to deliver on a lossy path.
        if (machines[missing].gone || (int)(net_now_ms() - waited_from) > NET_STALL_MS) {
            tell_bye(missing, BYE_LEFT, (uint32_t)ticks);
            left_message(missing);
            break;
        }
        // Stuck: say the latest steps again, in case the last word was lost.
        if ((int)(net_now_ms() - last_batch_ms) >= 20)
            send_batches();
        service(1);
    }
    // The wait may have ended through a bye, a mismatch or a stall. The commands are then
    // incomplete, so this poll falls back to the local buttons.
    if (!in_step) {
        memcpy(seen, local, ALL_BUTTONS);
        return;
    }
    merge(step, seen);
    // Flips one button on this machine only, after the merge, so that its world departs from the
    // others and the digests have something to find.
    if (options.desync_at_step >= 0 && (long)step == options.desync_at_step)
        seen[player_button(machines[me].first, 0)] ^= 1;
    step++;
}

// The pad filter behind replays, network games and recordings: it turns the buttons read locally
// into the ones the game sees.
void stream_filter(const unsigned char* local, unsigned char* seen)
{
    if (input_main_poll)
        ticks++;
    switch (stream) {
    case STREAM_PLAY:
        // A replay is the recorded game: this machine's focus and buttons
        // do not count.
        window_take_focus_loss();
        if (!demo_next_step(seen)) {
            // At the end of the demo the game sees no buttons and is asked to quit. The early
            // return keeps this empty step out of a demo being recorded from the replay.
            memset(seen, 0, ALL_BUTTONS);
            pad_request_quit();
            return;
        }
        break;
    case STREAM_NET:
        net_step(local, seen);
        break;
    default:
        memcpy(seen, local, ALL_BUTTONS);
        // The focus loss is a step's pause button, so the replay has it.
        if (input_main_poll && world.game_state == STATE_PLAYING && window_take_focus_loss())
            seen[BUTTON_PAUSE] = 1;
        break;
    }
    // Records the buttons after filtering, so a demo of a network game holds all players' input.
    // Polls after the lockstep has ended are left out.
    if (recording && (stream != STREAM_NET || in_step))
        demo_record_step(seen);
}

}  // namespace

// A 64-bit FNV-1a hash over the files' bytes in the order listed, so the order is part of the
// result. The names are relative to the working directory. It is computed once and kept, so a file
// changed later goes unnoticed.
uint64_t netplay_data_hash()
{
    static int done = 0;
    static uint64_t hash = 0;
    if (done)
        return hash;
    static const char* const files[] = {
        "font/font_blackonwhite.bmp", "font/font_whiteonblack.bmp", "sounds/start.wav",
        "sounds/end.wav",             "sounds/colize.wav",          "sounds/destroy1.wav",
        "sounds/destroy2.wav",        "sounds/creator1.wav",        "sounds/creator2.wav",
    };
    uint64_t h = 0xcbf29ce484222325ULL;
    static unsigned char buf[8192];
    for (const char* name : files) {
        FILE* f = fopen(name, "rb");
        if (!f) {
            h = (h ^ 0xff) * 0x100000001b3ULL;  // missing counts too
            continue;
        }
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            for (size_t k = 0; k < n; k++)
                h = (h ^ buf[k]) * 0x100000001b3ULL;
        fclose(f);
    }
    hash = h;
    done = 1;
    return hash;
}

int netplay_open(const NetOptions& opt, char* error, int size)
{
    options = opt;
    if (options.local_players < 1 || options.local_players > MAX_PLAYERS) {
        snprintf(error, (size_t)size, "a machine brings 1 to 5 players");
        return 0;
    }
    netplay_data_hash();
    hosting = opt.host;
    me = 0;
    memset(machines, 0, sizeof machines);
    for (int k = 0; k < NET_MAX_PEERS; k++) {
        peer_machine[k] = -1;
        peer_refused[k] = 0;
    }
    lobby_state = LOBBY_WAITING;
    guest_connected = guest_welcomed = 0;
    in_step = ended = 0;
    message[0] = '\0';
    net_set_trouble(opt.trouble);
    net_set_timeout_ms(opt.timeout_ms);
    // This machine's own keys, for its own players' buttons, and its
    // game to come back to.
    game_start_capture(&own_start, 0);
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            own_keys[p][k] = player_keys[p][k];
            own_alt_keys[p][k] = player_alt_keys[p][k];
        }
    int ok = hosting ? net_open_host(opt.port, error, size)
                     : net_open_guest(opt.address, opt.port, error, size);
    if (!ok)
        return 0;
    connect_started = net_now_ms();
    if (hosting) {
        machine_count = 1;
        machines[0].present = 1;
        machines[0].count = opt.local_players;
        machines[0].peer = -1;
        snprintf(machines[0].address, sizeof machines[0].address, "HOST");
        own_name(machines[0].name, sizeof machines[0].name);
        number_players();
    }
    pad_set_filter(stream_filter);
    // Screens that sleep without reading the pad keep the link alive.
    clock_set_sleep_hook(net_keepalive);
    return 1;
}

int netplay_lobby_pass(int start_pressed)
{
    if (lobby_state != LOBBY_WAITING)
        return lobby_state;
    service(0);
    if (lobby_state != LOBBY_WAITING)
        return lobby_state;
    if (!hosting) {
        if (!guest_connected && (int)(net_now_ms() - connect_started) > NET_CONNECT_MS)
            lobby_fail("NO ANSWER FROM THE HOST");
        return lobby_state;
    }
    host_ping();
    host_answer_searches();
    int measured = 1;
    for (int k = 1; k < machine_count; k++)
        if (machines[k].rtt_samples < RTT_SAMPLES)
            measured = 0;
    int want = options.expect_machines > 0 ? machine_count >= options.expect_machines
                                           : start_pressed && machine_count >= 2;
    if (want && measured)
        host_start();
    return lobby_state;
}

int netplay_lobby_wait(int pass_ms)
{
    for (;;) {
        int s = netplay_lobby_pass(0);
        if (s != LOBBY_WAITING)
            return s;
        net_sleep_ms(pass_ms);
    }
}

int netplay_lobby_lines(char lines[][40], int max_lines)
{
    int n = 0;
    for (int k = 0; k < machine_count && n < max_lines; k++)
        for (int i = 0; i < machines[k].count && n < max_lines; i++) {
            // The address without its port, which says nothing to a player.
            char where[NET_ADDRESS_TEXT];
            snprintf(where, sizeof where, "%s", machines[k].address);
            char* colon = strrchr(where, ':');
            if (colon && k > 0)
                *colon = '\0';
            char trip[12] = "";
            int rtt = hosting ? median_rtt(machines[k]) : machines[k].lobby_rtt;
            if (k > 0 && (rtt > 0 || machines[k].rtt_samples > 0 || !hosting))
                snprintf(trip, sizeof trip, "%d MS", rtt);
            char* line = lines[n++];
            snprintf(line, 40, "%d %-11.11s %-15.15s %.7s", (int)(uint8_t)(machines[k].first + i + 1),
                     machines[k].name[0] ? machines[k].name : "?", where, trip);
            for (int e = (int)strlen(line); e > 0 && line[e - 1] == ' '; e--)
                line[e - 1] = '\0';
        }
    return n;
}

int netplay_lobby_delay() { return hosting && lobby_state == LOBBY_WAITING ? choose_delay() : delay; }
int netplay_lobby_rtt_ms()
{
    if (!hosting)
        return start_rtt_ms;
    int worst = 0;
    for (int k = 1; k < machine_count; k++) {
        int r = median_rtt(machines[k]);
        worst = r > worst ? r : worst;
    }
    return worst;
}
int netplay_is_host() { return hosting; }
int netplay_port() { return options.port; }

int netplay_active() { return stream == STREAM_NET && in_step; }
int netplay_ended() { return ended; }
// An open lobby already counts as not plain, although the stream is still local then.
int netplay_plain_local() { return stream == STREAM_LOCAL && !recording && !net_is_open(); }
int netplay_blocks_saving() { return stream == STREAM_PLAY || (stream == STREAM_NET && !hosting); }
const char* netplay_message() { return message; }
long netplay_message_age() { return ticks - message_tick; }
void netplay_set_report(void (*report)(const char*, long)) { report_hook = report; }
long netplay_ticks() { return ticks; }
uint32_t netplay_step() { return step; }

// To be called after a pad poll has returned. It does the part of ending a network game that
// end_game leaves over, and does nothing in any other case.
void netplay_after_poll()
{
    if (!ended)
        return;
    ended = 0;
    stream = STREAM_LOCAL;
    if (recording) {
        // The demo is closed before the filter is chosen, so recording is already 0 and the filter
        // is taken off.
        netplay_finish();
    }
    pad_set_filter(recording ? stream_filter : nullptr);
    restore_own_game();
    world.game_state = STATE_MENU;
    menu_enter();
}

// Leaves on this machine's own wish. A guest says goodbye and closes the link; a host first stays
// to relay between the guests that remain.
void netplay_leave()
{
    if (stream == STREAM_NET && in_step) {
        tell_bye(me, BYE_LEFT, (uint32_t)ticks);
        in_step = 0;
        if (hosting) {
            // The guests may still need each other's buttons from us.
            // (until they have left too, at most 20 s on a very bad link)
            uint32_t until = net_now_ms() + 20000;
            NetEvent ev;
            int left = 0;
            // The loop polls by itself and not through service, which returns after one event once
            // in_step is 0. The signed difference keeps the time limit right when the clock wraps.
            while ((int32_t)(until - net_now_ms()) > 0) {
                if (net_poll(&ev, 5)) {
                    int from = machine_of_peer(ev.peer);
                    if (ev.type == NET_EVENT_DISCONNECTED && from >= 1)
                        peer_machine[ev.peer] = -1;
                    if (ev.type == NET_EVENT_RECEIVED && from >= 1) {
                        NetMessage m;
                        if (net_decode(ev.data, ev.size, &m) && (m.type == MSG_CMD || m.type == MSG_DIGEST) &&
                            ((m.type == MSG_CMD && m.cmd.machine == from) ||
                             (m.type == MSG_DIGEST && m.digest.machine == from)))
                            send_all(m, from);
                        if (net_decode(ev.data, ev.size, &m) && m.type == MSG_BYE && m.bye.machine == from)
                            machines[from].gone = 1;
                    }
                }
                left = 1;
                for (int k = 1; k < machine_count; k++)
                    if (!machines[k].gone && machines[k].peer >= 0 && peer_machine[machines[k].peer] == k)
                        left = 0;
                if (left)
                    break;
            }
        }
    }
    net_close(500);
    if (stream == STREAM_NET) {
        stream = STREAM_LOCAL;
        pad_set_filter(recording ? stream_filter : nullptr);
    }
}

// The whole world's state but its particle ring: a frame drawn moves the
// particles otherwise than a frame skipped late, and the ending's jets
// feed them, so they differ between machines that agree on everything
// that decides the game (nothing in the world reads them).
uint64_t netplay_digest()
{
    static WorldState saved;  // static: nothing is allocated in a game
    saved = world;
    // The world is changed only for the digest; the copy is put back below before anyone else can
    // see it.
    memset(world.particles, 0, sizeof world.particles);
    world.particle_next = 0;
    uint64_t d = world_state_digest();
    world = saved;
    return d;
}

// What happens depends on the state: in a lobby only the name is kept, during a replay the
// replay's own header is written again, and otherwise a new game start is captured and applied.
int netplay_record(const char* path, char* error, int size)
{
    if (stream == STREAM_NET) {
        snprintf(error, (size_t)size, "a network game is recorded from its start only");
        return 0;
    }
    if (net_is_open() && lobby_state == LOBBY_WAITING) {
        snprintf(pending_record, sizeof pending_record, "%s", path);
        return 1;
    }
    DemoHeader h = {};
    snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
    if (stream == STREAM_PLAY) {
        // A replay recorded again: the same start, the same steps.
        h = play_header;
        if (!demo_record_open(path, h, error, size))
            return 0;
        recording = 1;
        return 1;
    }
    uint32_t seed = (uint32_t)time(nullptr);
    game_start_capture(&h.start, seed);
    if (!demo_record_open(path, h, error, size))
        return 0;
    // Applied to the running game too, not just stored, so that the recording begins from the very
    // state the replay will begin from.
    game_start_apply(h.start);
    recording = 1;
    ticks = 0;
    pad_set_filter(stream_filter);
    return 1;
}

// The header stays in play_header after loading, because netplay_record needs it to record the
// replay again.
int netplay_play(const char* path, char* error, int size)
{
    DemoHeader& h = play_header;
    if (!demo_load(path, &h, error, size))
        return 0;
    game_start_apply(h.start);
    stream = STREAM_PLAY;
    ticks = 0;
    pad_set_filter(stream_filter);
    return 1;
}

int netplay_playing() { return stream == STREAM_PLAY; }

// Can be called when nothing is being recorded, or twice; the file is closed only if one is open.
void netplay_finish()
{
    if (recording)
        demo_record_close();
    recording = 0;
}
