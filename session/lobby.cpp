// lobby.cpp -- a network game before it starts and around it: the link
// opened, the hello answered or refused, the round trips measured, the
// input delay chosen and the start given; every event of the transport
// answered, those of a running game handed to the lockstep; and the
// orderly leave.
#include "lobby.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "../frontend/input.h"
#include "../frontend/prefs.h"
#include "../platform/net_find.h"
#include "../platform/tick_clock.h"
#include "../platform/version.h"
#include "lockstep.h"
#include "rollback_play.h"
#include "step_stream.h"

Lobby lobby = {};

namespace {

NetTestKnobs next_knobs;  // for the next netplay_open only
constexpr int RTT_SAMPLES = 6;
// A peer let in has this long to say who it is; after that its link is a
// seat held by a stranger, and goes.
constexpr uint32_t HELLO_MS = 5000;

const char* my_version() { return lobby.knobs.claim_version ? lobby.knobs.claim_version : TUMBIX_VERSION; }

const char* away_or(const char* why) { return net_was_away() ? "THIS MACHINE WAS AWAY TOO LONG" : why; }

// This machine's name: the one the options give (the simulator's
// --name), else the preferences' or the system's.
void own_name(char* out, int size)
{
    if (lobby.options.name && lobby.options.name[0])
        snprintf(out, (size_t)size, "%s", lobby.options.name);
    else
        prefs_machine_name(out, size);
}

int median_rtt(const Machine& m);

void lobby_fail(const char* why)
{
    lobby.state = LOBBY_FAILED;
    session_say(why);
    net_close(200);
}

void refuse(int peer, const char* why)
{
    if (peer < 0 || peer >= NET_MAX_LINKS)
        return;
    NetMessage m = {};
    m.type = MSG_REFUSE;
    snprintf(m.reason, sizeof m.reason, "%s", why);
    send_to(peer, m);
    lobby.peer_refused[peer] = 1;
    lobby.peer_since[peer] = 0;
    net_drop(peer);
}

void send_lobby()
{
    NetMessage m = {};
    m.type = MSG_LOBBY;
    m.lobby.machines = (uint8_t)roster.machine_count;
    for (int k = 0; k < roster.machine_count; k++) {
        m.lobby.count[k] = (uint8_t)roster.machines[k].count;
        memcpy(m.lobby.address[k], roster.machines[k].address, NET_ADDRESS_TEXT);
        memcpy(m.lobby.name[k], roster.machines[k].name, NET_NAME_TEXT);
        int rtt = k ? median_rtt(roster.machines[k]) : 0;
        m.lobby.rtt_ms[k] = (uint16_t)(rtt > 9999 ? 9999 : rtt);
    }
    send_all(m, -1);
}

// --- The host's side -------------------------------------------------------

// Why a hello is refused, or nullptr when it may join.
const char* hello_refusal(int peer, const NetHello& h, char* why, int size)
{
    if (h.magic != NET_MAGIC || h.protocol != NET_PROTOCOL)
        return "NOT THE SAME NETWORK PROTOCOL";
    if (strcmp(h.version, my_version()) != 0) {
        // Said on the guest's screen: "here" is the guest.
        snprintf(why, (size_t)size, "VERSION %.12s HERE, %.12s THERE", h.version, my_version());
        return why;
    }
    if (h.data_hash != netplay_data_hash())
        return "DIFFERENT DATA FILES";
    if (lobby.state != LOBBY_WAITING)
        return "THE GAME HAS STARTED";
    if (machine_of_peer(peer) >= 0)
        return nullptr;
    if (roster.machine_count >= NET_MAX_MACHINES || total_players() + h.local_players > MAX_PLAYERS)
        return "THE GAME IS FULL";
    return nullptr;
}

void host_hello(int peer, const NetHello& h)
{
    char why[NET_REASON_TEXT];
    const char* refusal = hello_refusal(peer, h, why, sizeof why);
    if (refusal) {
        refuse(peer, refusal);
        return;
    }
    lobby.peer_since[peer] = 0;
    if (machine_of_peer(peer) >= 0)
        return;
    Machine& mc = roster.machines[roster.machine_count];
    mc = {};
    mc.present = 1;
    mc.count = h.local_players;
    mc.can_rollback = h.rollback;
    mc.peer = peer;
    net_peer_address(peer, mc.address, sizeof mc.address);
    memcpy(mc.name, h.name, NET_NAME_TEXT);
    roster.peer_machine[peer] = roster.machine_count;
    NetMessage w = {};
    w.type = MSG_WELCOME;
    w.machine = (uint8_t)roster.machine_count;
    roster.machine_count++;
    number_players();
    send_to(peer, w);
    send_lobby();
}

void host_forget(int peer)
{
    if (peer < 0 || peer >= NET_MAX_LINKS)
        return;
    int k = machine_of_peer(peer);
    roster.peer_machine[peer] = -1;
    if (k < 1)
        return;
    char text[48];
    roster_left_text(k, text, sizeof text);
    session_say(text);
    for (int j = k; j + 1 < roster.machine_count; j++) {
        roster.machines[j] = roster.machines[j + 1];
        if (roster.machines[j].peer >= 0)
            roster.peer_machine[roster.machines[j].peer] = j;
    }
    roster.machine_count--;
    number_players();
    send_lobby();
}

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

void host_ping()
{
    uint32_t now = net_now_ms();
    for (int k = 1; k < roster.machine_count; k++) {
        Machine& m = roster.machines[k];
        if (m.rtt_samples >= RTT_SAMPLES || m.ping_sent != 0)
            continue;
        NetMessage p = {};
        p.type = MSG_PING;
        p.token = now;
        m.ping_sent = now ? now : 1;
        send_to(m.peer, p);
    }
}

void host_pong(int from, uint32_t token)
{
    Machine& mc = roster.machines[from];
    if (mc.ping_sent && token == mc.ping_sent && mc.rtt_samples < 8) {
        mc.rtt[mc.rtt_samples++] = (int)(net_now_ms() - mc.ping_sent);
        mc.ping_sent = 0;
        // Every machine's lobby shows the round trips once measured.
        if (mc.rtt_samples == RTT_SAMPLES || mc.rtt_samples == 8)
            send_lobby();
    }
}

int worst_path_ms()
{
    int a = 0, b = 0;  // the two longest round trips
    for (int k = 1; k < roster.machine_count; k++) {
        int r = median_rtt(roster.machines[k]);
        if (r > a) {
            b = a;
            a = r;
        } else if (r > b) {
            b = r;
        }
    }
    // Host to guest is half a round trip; guest to guest goes through the
    // host, half of each of their round trips.
    return roster.machine_count <= 2 ? a / 2 : (a + b) / 2;
}

int choose_delay()
{
    int forced = lobby.options.force_delay;
    if (forced > 0)
        return forced > NET_MAX_DELAY ? NET_MAX_DELAY : forced;
    // One step is a tick (40 ms) in play; 20 ms spare for jitter.
    int d = (worst_path_ms() + 20 + 39) / 40;
    return d < 1 ? 1 : d > NET_MAX_DELAY ? NET_MAX_DELAY : d;
}

// Rollback in play while the ticks the lockstep would delay by fit in
// half the window (the other half is for jitter and a slow machine's
// stalls): up to a round trip of about 300 ms between two machines.
// Beyond it, or asked for a delay, or with a handheld in the game, play
// is lockstep too. 0: lockstep.
int choose_window()
{
    if (!lobby.options.rollback || lobby.options.force_delay > 0 || !NET_CAN_ROLLBACK)
        return 0;
    for (int k = 1; k < roster.machine_count; k++)
        if (!roster.machines[k].can_rollback)
            return 0;
    int d = (worst_path_ms() + 20 + 39) / 40;
    return d <= NET_MAX_WINDOW / 2 ? NET_MAX_WINDOW : 0;
}

// Every machine starts the same game: the host's settings and seed, and
// each player's slots on buttons of its own.
void begin_game(const GameStart& g, int delay, int window)
{
    lockstep_begin(delay, lobby.knobs.desync_at_step, NET_STALL_TIMEOUTS * lobby.options.timeout_ms);
    // A test's fault at step n is, on rollback, one at tick n of play.
    rollback_play_begin(window, lobby.knobs.desync_at_step);
    GameStart shared = g;
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            shared.keys[p][k] = player_button(p, k);
            shared.alt_keys[p][k] = -1;
        }
    game_start_apply(shared);
    stream_begin_net(shared);
    lobby.state = LOBBY_STARTED;
}

// What the host tells a guest looking for games: its name, who is in,
// whether another may join, and where.
void host_answer_searches()
{
    NetFindAnswer a = {};
    memcpy(a.name, roster.machines[0].name, NET_NAME_TEXT);
    snprintf(a.version, sizeof a.version, "%s", my_version());
    a.port = (uint16_t)net_host_port();
    a.players = (uint8_t)total_players();
    a.machines = (uint8_t)roster.machine_count;
    a.open = roster.machine_count < NET_MAX_MACHINES && total_players() < MAX_PLAYERS;
    net_find_set_answer(&a);
}

void host_start()
{
    // A game under way is found no more.
    net_find_set_answer(nullptr);
    number_players();
    int delay = choose_delay();
    int window = choose_window();
    GameStart g;
    uint32_t seed = lobby.options.seed ? lobby.options.seed : (uint32_t)time(nullptr);
    game_start_capture(&g, seed);
    g.settings.player_count = total_players();
    if (g.settings.start_level > g.settings.max_level)
        g.settings.start_level = 0;
    const int start_in = 250;
    for (int k = 1; k < roster.machine_count; k++) {
        NetMessage m = {};
        m.type = MSG_START;
        NetStart& s = m.start;
        s.seed = seed;
        s.delay = (uint8_t)delay;
        s.window = (uint8_t)window;
        s.start_in_ms = start_in;
        int rtt = median_rtt(roster.machines[k]);
        s.your_rtt_ms = (uint16_t)(rtt > 5000 ? 5000 : rtt);
        s.machines = (uint8_t)roster.machine_count;
        for (int j = 0; j < roster.machine_count; j++)
            s.count[j] = (uint8_t)roster.machines[j].count;
        s.settings = g.settings;
        // The machine number rides on the start: the lobby may have
        // renumbered since the welcome.
        NetMessage w = {};
        w.type = MSG_WELCOME;
        w.machine = (uint8_t)k;
        send_to(roster.machines[k].peer, w);
        send_to(roster.machines[k].peer, m);
    }
    // Start together: the guests wait less by half their round trip.
    // Not polled meanwhile: what arrives waits for the first step.
    net_sleep_ms(start_in);
    begin_game(g, delay, window);
}

// --- The guest's side -------------------------------------------------------

void guest_hello()
{
    lobby.guest_connected = 1;
    NetMessage m = {};
    m.type = MSG_HELLO;
    m.hello.magic = NET_MAGIC;
    m.hello.protocol = NET_PROTOCOL;
    snprintf(m.hello.version, sizeof m.hello.version, "%s", my_version());
    m.hello.data_hash = netplay_data_hash();
    m.hello.local_players = (uint8_t)lobby.options.local_players;
    m.hello.rollback = (uint8_t)NET_CAN_ROLLBACK;
    own_name(m.hello.name, sizeof m.hello.name);
    send_to(0, m);
}

void guest_start(const NetStart& s)
{
    if (!lobby.guest_welcomed || roster.me >= s.machines || s.count[roster.me] != lobby.options.local_players) {
        lobby_fail("THE HOST SENT A START THAT DOES NOT FIT");
        return;
    }
    roster.machine_count = s.machines;
    for (int k = 0; k < roster.machine_count; k++) {
        roster.machines[k].present = 1;
        roster.machines[k].count = s.count[k];
    }
    number_players();
    GameStart g;
    game_start_capture(&g, s.seed);
    g.settings = s.settings;
    lobby.guest_rtt_ms = s.your_rtt_ms;
    int wait = (int)s.start_in_ms - (int)s.your_rtt_ms / 2;
    net_sleep_ms(wait);
    begin_game(g, s.delay, s.window);
}

void guest_message(const NetMessage& m)
{
    switch (m.type) {
    case MSG_REFUSE: {
        char why[NET_REASON_TEXT + 16];
        snprintf(why, sizeof why, "REFUSED: %s", m.reason);
        lobby_fail(why);
        return;
    }
    case MSG_WELCOME:
        roster.me = m.machine;
        lobby.guest_welcomed = 1;
        return;
    case MSG_LOBBY:
        roster.machine_count = m.lobby.machines;
        for (int k = 0; k < roster.machine_count; k++) {
            roster.machines[k].present = 1;
            roster.machines[k].count = m.lobby.count[k];
            memcpy(roster.machines[k].address, m.lobby.address[k], NET_ADDRESS_TEXT);
            memcpy(roster.machines[k].name, m.lobby.name[k], NET_NAME_TEXT);
            roster.machines[k].lobby_rtt = m.lobby.rtt_ms[k];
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
    case MSG_START:
        guest_start(m.start);
        return;
    default:
        return;
    }
}

// --- Events ------------------------------------------------------------------

void on_connected(const NetEvent& ev)
{
    if (!roster.hosting) {
        guest_hello();
    } else if (ev.peer >= 0 && ev.peer < NET_MAX_LINKS) {
        roster.peer_machine[ev.peer] = -1;
        lobby.peer_refused[ev.peer] = 0;
        lobby.peer_since[ev.peer] = net_now_ms() | 1u;
    }
}

void on_disconnected(const NetEvent& ev)
{
    if (!roster.hosting) {
        if (lobby.state == LOBBY_WAITING)
            lobby_fail(away_or(lobby.guest_connected ? "THE HOST CLOSED THE GAME" : "NO ANSWER FROM THE HOST"));
        else
            lockstep.gone[0] = 1;  // and with it every machine reached through it
        return;
    }
    if (ev.peer >= 0 && ev.peer < NET_MAX_LINKS)
        lobby.peer_since[ev.peer] = 0;
    int k = machine_of_peer(ev.peer);
    if (lobby.state == LOBBY_WAITING) {
        host_forget(ev.peer);
    } else if (k >= 1) {
        lockstep.gone[k] = 1;
        roster.machines[k].peer = -1;
        roster.peer_machine[ev.peer] = -1;
        lockstep_machine_left(k);
    }
}

void on_received(const NetEvent& ev)
{
    NetMessage m;
    if (!net_decode(ev.data, ev.size, &m)) {
        // A stranger or a broken peer: it goes, nothing it sent is used.
        if (roster.hosting && lobby.state == LOBBY_WAITING && machine_of_peer(ev.peer) < 0 &&
            !lobby.peer_refused[ev.peer])
            refuse(ev.peer, "NOT A TUMBIX GAME");
        else
            net_drop(ev.peer);
        return;
    }
    int from = roster.hosting ? machine_of_peer(ev.peer) : 0;
    if (lobby.state == LOBBY_STARTED) {
        if (roster.hosting && m.type == MSG_HELLO)
            refuse(ev.peer, "THE GAME HAS STARTED");
        else if (from >= 0)
            lockstep_receive(from, m, ev.peer);
        return;
    }
    if (lobby.state != LOBBY_WAITING)
        return;
    if (!roster.hosting)
        guest_message(m);
    else if (m.type == MSG_HELLO)
        host_hello(ev.peer, m.hello);
    else if (m.type == MSG_PONG && from >= 1)
        host_pong(from, m.token);
}

void handle_event(const NetEvent& ev)
{
    switch (ev.type) {
    case NET_EVENT_CONNECTED:
        on_connected(ev);
        return;
    case NET_EVENT_DISCONNECTED:
        on_disconnected(ev);
        return;
    case NET_EVENT_RECEIVED:
        on_received(ev);
        return;
    default:
        return;
    }
}

// The host at the end: the guests may still need each other's buttons
// from it (until they have left too, at most 20 s on a very bad link).
void host_linger()
{
    uint32_t until = net_now_ms() + 20000;
    NetEvent ev;
    while ((int32_t)(until - net_now_ms()) > 0) {
        if (net_poll(&ev, 5)) {
            int from = machine_of_peer(ev.peer);
            if (ev.type == NET_EVENT_DISCONNECTED && from >= 1)
                roster.peer_machine[ev.peer] = -1;
            if (ev.type == NET_EVENT_RECEIVED && from >= 1) {
                NetMessage m;
                if (net_decode(ev.data, ev.size, &m) && (m.type == MSG_CMD || m.type == MSG_DIGEST) &&
                    ((m.type == MSG_CMD && m.cmd.machine == from) ||
                     (m.type == MSG_DIGEST && m.digest.machine == from)))
                    send_all(m, from);
                if (net_decode(ev.data, ev.size, &m) && m.type == MSG_BYE && m.bye.machine == from)
                    lockstep.gone[from] = 1;
            }
        }
        int left = 1;
        for (int k = 1; k < roster.machine_count; k++) {
            const Machine& mc = roster.machines[k];
            if (!lockstep.gone[k] && mc.peer >= 0 && roster.peer_machine[mc.peer] == k)
                left = 0;
        }
        if (left)
            break;
    }
}

// Host: the peers let in that have not said who they are in time.
void refuse_the_silent()
{
    if (!roster.hosting || !net_is_open())
        return;
    uint32_t now = net_now_ms();
    for (int k = 0; k < NET_MAX_LINKS; k++)
        if (lobby.peer_since[k] && (int32_t)(now - lobby.peer_since[k]) > (int32_t)HELLO_MS)
            refuse(k, "NO HELLO IN TIME");
}

}  // namespace

void lobby_service(int wait_ms)
{
    NetEvent ev;
    int first = 1;
    while (net_poll(&ev, first ? wait_ms : 0)) {
        first = 0;
        handle_event(ev);
        if (!lockstep.in_step && stream.kind == STREAM_NET && lobby.state == LOBBY_STARTED)
            return;
    }
    refuse_the_silent();
}

void netplay_set_test_knobs(const NetTestKnobs& knobs) { next_knobs = knobs; }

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
    netplay_install_hooks();
    if (opt.local_players < 1 || opt.local_players > MAX_PLAYERS) {
        snprintf(error, (size_t)size, "a machine brings 1 to 5 players");
        return 0;
    }
    netplay_data_hash();
    lobby = {};
    roster = {};
    lobby.options = opt;
    lobby.knobs = next_knobs;
    next_knobs = {};
    roster.hosting = opt.host;
    for (int k = 0; k < NET_MAX_LINKS; k++)
        roster.peer_machine[k] = -1;
    lobby.state = LOBBY_WAITING;
    lockstep = {};
    stream.message[0] = '\0';
    net_set_trouble(opt.trouble);
    net_set_timeout_ms(opt.timeout_ms);
    // This machine's own keys, for its own players' buttons, and its
    // game to come back to.
    game_start_capture(&roster.own_start, 0);
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++) {
            roster.own_keys[p][k] = player_keys[p][k];
            roster.own_alt_keys[p][k] = player_alt_keys[p][k];
        }
    int ok = roster.hosting ? net_open_host(opt.port, error, size)
                           : net_open_guest(opt.address, opt.port, error, size);
    if (!ok)
        return 0;
    lobby.connect_started = net_now_ms();
    if (roster.hosting) {
        roster.machine_count = 1;
        Machine& host = roster.machines[0];
        host.present = 1;
        host.count = opt.local_players;
        host.peer = -1;
        snprintf(host.address, sizeof host.address, "HOST");
        own_name(host.name, sizeof host.name);
        number_players();
    }
    stream_take_pad();
    // Screens that sleep without reading the pad keep the link alive.
    clock_set_sleep_hook(net_keepalive);
    return 1;
}

int netplay_lobby_pass(int start_pressed)
{
    if (lobby.state != LOBBY_WAITING)
        return lobby.state;
    lobby_service(0);
    if (lobby.state != LOBBY_WAITING)
        return lobby.state;
    if (!roster.hosting) {
        if (!lobby.guest_connected && (int)(net_now_ms() - lobby.connect_started) > NET_CONNECT_MS)
            lobby_fail("NO ANSWER FROM THE HOST");
        return lobby.state;
    }
    host_ping();
    host_answer_searches();
    int measured = 1;
    for (int k = 1; k < roster.machine_count; k++)
        if (roster.machines[k].rtt_samples < RTT_SAMPLES)
            measured = 0;
    int want = lobby.options.expect_machines > 0 ? roster.machine_count >= lobby.options.expect_machines
                                                 : start_pressed && roster.machine_count >= 2;
    if (want && measured)
        host_start();
    return lobby.state;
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
    for (int k = 0; k < roster.machine_count && n < max_lines; k++) {
        const Machine& mc = roster.machines[k];
        // The address without its port, which says nothing to a player.
        char where[NET_ADDRESS_TEXT];
        snprintf(where, sizeof where, "%s", mc.address);
        char* colon = strrchr(where, ':');
        if (colon && k > 0)
            *colon = '\0';
        char trip[12] = "";
        int rtt = roster.hosting ? median_rtt(mc) : mc.lobby_rtt;
        if (k > 0 && (mc.rtt_samples > 0 || !roster.hosting))
            snprintf(trip, sizeof trip, "%d MS", rtt);
        for (int i = 0; i < mc.count && n < max_lines; i++) {
            char* line = lines[n++];
            snprintf(line, 40, "%d %-11.11s %-15.15s %.7s", (int)(uint8_t)(mc.first + i + 1),
                     mc.name[0] ? mc.name : "?", where, trip);
            for (int e = (int)strlen(line); e > 0 && line[e - 1] == ' '; e--)
                line[e - 1] = '\0';
        }
    }
    return n;
}

int netplay_lobby_window()
{
    return roster.hosting && lobby.state == LOBBY_WAITING ? choose_window() : rollback_play.window;
}
int netplay_lobby_delay()
{
    return roster.hosting && lobby.state == LOBBY_WAITING ? choose_delay() : lockstep.delay;
}

int netplay_lobby_rtt_ms()
{
    if (!roster.hosting)
        return lobby.guest_rtt_ms;  // as the host measured it
    int worst = 0;
    for (int k = 1; k < roster.machine_count; k++) {
        int r = median_rtt(roster.machines[k]);
        worst = r > worst ? r : worst;
    }
    return worst;
}

int netplay_is_host() { return roster.hosting; }
int netplay_port() { return roster.hosting ? net_host_port() : lobby.options.port; }

void netplay_leave()
{
    if (stream.kind == STREAM_NET && lockstep.in_step) {
        lockstep_tell_bye(roster.me, BYE_LEFT, (uint32_t)stream.ticks);
        lockstep.in_step = 0;
        if (roster.hosting)
            host_linger();
    }
    net_close(500);
    if (stream.kind == STREAM_NET)
        stream_back_to_local();
}
