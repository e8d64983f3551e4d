// lockstep.cpp -- a running network game: every machine's commands kept in
// a window, sent twice (reliable and in unreliable batches), merged into
// the buttons every machine sees, the wait for the slowest, the digests
// and the end of the game when a machine leaves or the machines disagree.
#include "lockstep.h"

#include <cstdio>
#include <cstring>

#include "../frontend/input.h"
#include "../frontend/settings.h"
#include "../platform/buttons.h"
#include "../platform/window.h"
#include "../world/world.h"
#include "lobby.h"
#include "rollback_play.h"
#include "roster.h"
#include "step_stream.h"

Lockstep lockstep = {};

namespace {

void end_game(const char* why)
{
    if (!lockstep.in_step && !lockstep.ended && stream.kind != STREAM_NET)
        return;
    lockstep.in_step = 0;
    lockstep.ended = 1;
    session_say(why);
    net_close(300);
}

// A guest gone: its players stand still from step `from` on, and the
// game goes on.
void stand_still_from(int machine, uint32_t from, int too_slow)
{
    if (lockstep.gone_from[machine] != LOCKSTEP_NEVER)
        return;
    lockstep.gone_from[machine] = from;
    char text[48];
    roster_left_text(machine, text, sizeof text);
    if (too_slow) {
        // "PLAYER 2 LEFT (kim)" becomes "PLAYER 2 IS TOO SLOW (kim)".
        char* left = strstr(text, " LEFT");
        if (left) {
            char rest[48];
            snprintf(rest, sizeof rest, "%s", left + 5);
            snprintf(left, sizeof text - (size_t)(left - text), " %s TOO SLOW%s",
                     roster.machines[machine].count > 1 ? "ARE" : "IS", rest);
        }
    }
    session_say(text);
}

int stands_still(int machine, uint32_t s) { return s >= lockstep.gone_from[machine]; }

void desync_message(uint32_t tick)
{
    char text[40];
    snprintf(text, sizeof text, "DESYNC AT TICK %u", (unsigned)tick);
    end_game(text);
}

// --- Digests -------------------------------------------------------------

DigestSlot& digest_slot(int machine, uint32_t at)
{
    return lockstep.digests[machine][(at / NET_DIGEST_EVERY) % DIGEST_RING];
}

void check_digest(uint32_t at)
{
    const DigestSlot& mine = digest_slot(roster.me, at);
    if (!mine.valid || mine.step != at)
        return;
    for (int k = 0; k < roster.machine_count; k++) {
        const DigestSlot& d = digest_slot(k, at);
        if (k == roster.me || !d.valid || d.step != at)
            continue;
        if (d.digest != mine.digest) {
            lockstep_tell_bye(roster.me, BYE_DESYNC, mine.tick);
            desync_message(mine.tick);
            return;
        }
    }
}

void store_digest(int machine, uint32_t at, uint32_t tick, uint64_t digest)
{
    DigestSlot& d = digest_slot(machine, at);
    d.step = at;
    d.tick = tick;
    d.digest = digest;
    d.valid = 1;
}

// This machine's digest of step `at`, kept, sent and compared.
void share_digest(uint32_t at)
{
    uint64_t d = netplay_digest();
    uint32_t tick = (uint32_t)stream.ticks;
    store_digest(roster.me, at, tick, d);
    NetMessage dm = {};
    dm.type = MSG_DIGEST;
    dm.digest.machine = (uint8_t)roster.me;
    dm.digest.step = at;
    dm.digest.tick = tick;
    dm.digest.digest = d;
    send_all(dm, -1);
    check_digest(at);
}

// --- Commands ----------------------------------------------------------------
//
// Every command goes twice: once on the reliable channel, which never
// loses one but on a lossy link may hold the rest back for seconds while
// its resends back off, and again and again in the unreliable MSG_CMDS
// of the latest steps, of which any one that arrives fills the gap.

}  // namespace

// A guest speaks only for itself; the host relays for the others.
int lockstep_speaks_for(int machine, int from_machine)
{
    if (machine >= roster.machine_count || machine == roster.me)
        return 0;
    return roster.hosting ? machine == from_machine : from_machine == 0;
}

namespace {

int speaks_for(int machine, int from_machine) { return lockstep_speaks_for(machine, from_machine); }

CmdSlot& cmd_slot(int machine, uint32_t at) { return lockstep.cmds[machine][at % LOCKSTEP_WINDOW]; }

NetMessage cmd_message(int machine, uint32_t at)
{
    const CmdSlot& c = cmd_slot(machine, at);
    return net_cmd_message(MSG_CMD, machine, at, c.pad, c.slots);
}

void keep_cmd(int machine, uint32_t at, uint32_t pad, uint32_t slots)
{
    CmdSlot& slot = cmd_slot(machine, at);
    slot.step = at;
    slot.pad = pad;
    slot.slots = slots;
    slot.valid = 1;
    lockstep.next_step[machine] = at + 1;
}

// Step `at` of a machine, the next one it owes. The host passes it on to
// the other guests, in order, on the reliable channel.
void accept_cmd(int machine, uint32_t at, uint32_t pad, uint32_t slots)
{
    keep_cmd(machine, at, pad, slots);
    if (roster.hosting && machine != roster.me)
        send_all(cmd_message(machine, at), machine);
}

// The latest NET_CMDS_MAX commands of machine k, 0 when none are kept.
int batch_of(int k, NetMessage* m)
{
    uint32_t end = lockstep.next_step[k];
    uint32_t first = end > (uint32_t)NET_CMDS_MAX ? end - NET_CMDS_MAX : 0;
    *m = {};
    m->type = MSG_CMDS;
    m->cmds.machine = (uint8_t)k;
    m->cmds.first_step = first;
    for (uint32_t at = first; at < end; at++) {
        const CmdSlot& c = cmd_slot(k, at);
        if (!c.valid || c.step != at) {
            // Not kept (never the case in a run): start after it.
            m->cmds.first_step = at + 1;
            m->cmds.count = 0;
            continue;
        }
        m->cmds.pad[m->cmds.count] = c.pad;
        m->cmds.slots[m->cmds.count] = c.slots;
        m->cmds.count++;
    }
    return m->cmds.count;
}

// The latest commands of every machine this one speaks for (a guest:
// itself; the host: everyone), to every peer that needs them.
void send_batches()
{
    lockstep.last_batch_ms = net_now_ms();
    for (int k = 0; k < roster.machine_count; k++) {
        if (!roster.hosting && k != roster.me)
            continue;
        NetMessage m;
        if (batch_of(k, &m) == 0)
            continue;
        send_all_unreliable(m, k);
    }
}

void receive_cmd(int from_machine, const NetCmd& c, int peer)
{
    if (!speaks_for(c.machine, from_machine)) {
        net_drop(peer);
        return;
    }
    // Late words of a machine gone: its players stand still from there.
    if (stands_still(c.machine, c.step))
        return;
    // In order and once: an earlier step is a copy that came the other
    // way first; a later one, or one beyond the window, is a broken peer.
    if (c.step < lockstep.next_step[c.machine])
        return;
    if (c.step != lockstep.next_step[c.machine] || c.step >= lockstep.step + LOCKSTEP_WINDOW) {
        net_drop(peer);
        return;
    }
    accept_cmd(c.machine, c.step, c.pad, c.slots);
}

void receive_cmds(int from_machine, const NetCmds& c)
{
    if (!speaks_for(c.machine, from_machine))
        return;
    // Datagrams come lost, late, twice or out of turn: only the steps
    // that continue the machine's run count.
    for (int k = 0; k < c.count; k++) {
        uint32_t at = c.first_step + (uint32_t)k;
        if (at == lockstep.next_step[c.machine] && at < lockstep.step + LOCKSTEP_WINDOW &&
            !stands_still(c.machine, at))
            accept_cmd(c.machine, at, c.pad[k], c.slots[k]);
    }
}

void receive_digest(int from_machine, const NetMessage& m)
{
    const NetDigest& d = m.digest;
    if (d.machine >= roster.machine_count || d.machine == roster.me ||
        (roster.hosting && d.machine != from_machine) || d.step % NET_DIGEST_EVERY != 0)
        return;
    store_digest(d.machine, d.step, d.tick, d.digest);
    if (roster.hosting)
        send_all(m, d.machine);
    check_digest(d.step);
}

void receive_bye(int from_machine, const NetMessage& m)
{
    const NetBye& b = m.bye;
    if (b.machine >= roster.machine_count)
        return;
    if (roster.hosting && b.machine != from_machine)
        return;
    if (roster.hosting)
        send_all(m, from_machine);
    if (b.reason == BYE_DESYNC) {
        desync_message(b.tick);
        return;
    }
    lockstep.gone[b.machine] = 1;
    if (roster.hosting)
        lockstep_machine_left(b.machine);
}

// The host's word that a guest has gone, and from which step.
void receive_gone(int from_machine, const NetGone& g)
{
    if (roster.hosting || from_machine != 0 || g.machine >= roster.machine_count)
        return;
    if (g.machine == roster.me) {
        // The host let this machine go (its link fell silent there).
        end_game("THE HOST LOST THIS MACHINE");
        return;
    }
    // Every step before it this machine has or will have: the host sent
    // them on the same ordered channel first (and every tick).
    rollback_play_stand_still(g.machine, g.from_tick);
    stand_still_from(g.machine, g.from_step, 0);
}

// --- One step --------------------------------------------------------------

int down(const unsigned char* b, int n) { return n >= 0 && n < ALL_BUTTONS && b[n]; }

}  // namespace

NetCmd lockstep_own_command(const unsigned char* local)
{
    NetCmd c = {};
    c.machine = (uint8_t)roster.me;
    for (int b = 0; b < PAD_BUTTONS; b++)
        if (local[b])
            c.pad |= 1u << b;
    // Losing the window's focus in play pauses every machine.
    if (input_main_poll && world.game_state == STATE_PLAYING && window_take_focus_loss())
        c.pad |= 1u << BUTTON_PAUSE;
    const Machine& mc = roster.machines[roster.me];
    for (int i = 0; i < mc.count && i < MAX_PLAYERS; i++) {
        int slot[4];
        for (int k = 0; k < 4; k++)
            slot[k] = down(local, roster.own_keys[i][k]) || down(local, roster.own_alt_keys[i][k]);
        int p = mc.first + i;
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

namespace {

NetCmd own_command(const unsigned char* local) { return lockstep_own_command(local); }

// The pause, help and skip buttons count from every machine.
const int shared_buttons[] = {BUTTON_START, BUTTON_HELP, BUTTON_PAUSE, BUTTON_A,
                              BUTTON_X,     BUTTON_Y,    BUTTON_STICK_CLICK};

int is_diagonal(int b)
{
    return b == BUTTON_UP_LEFT || b == BUTTON_UP_RIGHT || b == BUTTON_DOWN_LEFT || b == BUTTON_DOWN_RIGHT;
}

}  // namespace

void lockstep_merge(const uint32_t* pad, const uint32_t* slots, unsigned char* seen)
{
    memset(seen, 0, ALL_BUTTONS);
    for (int b = 0; b < PAD_BUTTONS; b++)
        if (!is_diagonal(b) && (pad[0] >> b & 1u))
            seen[b] = 1;
    for (int k = 0; k < roster.machine_count; k++) {
        for (int b : shared_buttons)
            if (pad[k] >> b & 1u)
                seen[b] = 1;
        // A guest's Return, Space or Escape skips too: they are skip
        // buttons, but work the host's menus, so they come as Tab's.
        if (k > 0 && (pad[k] >> BUTTON_SELECT & 1u || pad[k] >> BUTTON_BACK & 1u))
            seen[BUTTON_START] = 1;
        for (int i = 0; i < roster.machines[k].count; i++) {
            int p = roster.machines[k].first + i;
            for (int j = 0; j < 4; j++)
                if (p < MAX_PLAYERS && (slots[k] >> (4 * i + j) & 1u))
                    seen[player_button(p, j)] = 1;
        }
    }
}

namespace {

void merge(uint32_t s, unsigned char* seen)
{
    uint32_t pad[NET_MAX_MACHINES] = {}, slots[NET_MAX_MACHINES] = {};
    for (int k = 0; k < roster.machine_count; k++) {
        if (stands_still(k, s))
            continue;  // the host never does: its leaving ends the game
        pad[k] = cmd_slot(k, s).pad;
        slots[k] = cmd_slot(k, s).slots;
    }
    lockstep_merge(pad, slots, seen);
}

int have_all(uint32_t s, int* missing)
{
    for (int k = 0; k < roster.machine_count; k++) {
        const CmdSlot& c = cmd_slot(k, s);
        if (!stands_still(k, s) && (!c.valid || c.step != s)) {
            *missing = k;
            return 0;
        }
    }
    return 1;
}

// This machine leaves at once (a close request or a stop signal came
// while it waited): the others are told, and the quit takes its course.
void leave_now()
{
    lockstep_tell_bye(roster.me, BYE_LEFT, (uint32_t)stream.ticks);
    lockstep.in_step = 0;
    lockstep.ended = 1;
    net_close(300);
}

// Why the game cannot go on waiting for machine k's step, or nullptr.
const char* cannot_wait(int k, uint32_t waited, char* text, int size)
{
    // Every link ended because this machine itself was silent too long.
    if (net_was_away())
        return "THIS MACHINE WAS AWAY TOO LONG";
    // A guest reaches every machine through the host: with it, all are gone.
    if (!roster.hosting && lockstep.gone[0])
        return "THE HOST LEFT";
    if (k < 0 || k >= NET_MAX_MACHINES)
        return nullptr;
    int player = roster.machines[k].first + 1;
    // Another guest gone is the host's to tell a guest (MSG_GONE), with the
    // step its players stand still from; until then a guest waits.
    if (lockstep.gone[k] && (roster.hosting || k == 0)) {
        snprintf(text, (size_t)size, "PLAYER %d LEFT", player);
        return text;
    }
    // On a guest the host judges another guest too slow, and lets it go.
    if (lockstep.waited_ms + waited > lockstep.stall_ms && (roster.hosting || k == 0)) {
        snprintf(text, (size_t)size, "PLAYER %d IS TOO SLOW", player);
        return text;
    }
    return nullptr;
}

// Until every machine's command for step s is in, or one is gone or too
// slow. The pad is read meanwhile for a close request, never for buttons.
void wait_for_all(uint32_t s)
{
    if (s >= lockstep.progress_step + NET_PROGRESS_STEPS) {
        lockstep.progress_step = s;
        lockstep.waited_ms = 0;
    }
    uint32_t waited_from = net_now_ms();
    int missing = -1;
    lobby_service(0);
    while (lockstep.in_step && !have_all(s, &missing)) {
        if (pad_quit_pending()) {
            leave_now();
            return;
        }
        // A dead link is the transport's to tell (a silent peer is
        // dropped); a live one may be slow to deliver on a lossy path.
        char text[40];
        const char* why = cannot_wait(missing, net_now_ms() - waited_from, text, sizeof text);
        if (why && roster.hosting && missing >= 1 && !net_was_away()) {
            // A guest gone or too slow: the rest play on without it.
            if (roster.machines[missing].peer >= 0)
                net_drop(roster.machines[missing].peer);
            lockstep_machine_left(missing, !lockstep.gone[missing]);
            continue;
        }
        if (why) {
            lockstep_tell_bye(missing, BYE_LEFT, (uint32_t)stream.ticks);
            end_game(why);
            break;
        }
        // Stuck: say the latest steps again, in case the last word was lost.
        if ((int)(net_now_ms() - lockstep.last_batch_ms) >= 20)
            send_batches();
        lobby_service(1);
    }
    lockstep.waited_ms += net_now_ms() - waited_from;
}

}  // namespace

void lockstep_begin(int delay, long desync_at_step, int stall_ms)
{
    lockstep = {};
    lockstep.delay = delay;
    lockstep.stall_ms = (uint32_t)stall_ms;
    lockstep.desync_at_step = desync_at_step;
    for (int k = 0; k < roster.machine_count; k++) {
        lockstep.next_step[k] = (uint32_t)delay;
        // The first steps before anyone's buttons can arrive: nothing down.
        for (int s = 0; s < delay; s++) {
            lockstep.cmds[k][s].step = (uint32_t)s;
            lockstep.cmds[k][s].valid = 1;
        }
    }
    for (int k = 0; k < NET_MAX_MACHINES; k++)
        lockstep.gone_from[k] = LOCKSTEP_NEVER;
    lockstep.in_step = 1;
}

int lockstep_alone()
{
    for (int k = 1; k < roster.machine_count; k++)
        if (lockstep.gone_from[k] == LOCKSTEP_NEVER)
            return 0;
    return 1;
}

void lockstep_machine_left(int machine, int too_slow)
{
    if (!roster.hosting || !lockstep.in_step || machine < 1 || machine >= roster.machine_count ||
        lockstep.gone_from[machine] != LOCKSTEP_NEVER)
        return;
    lockstep.gone[machine] = 1;
    // No machine can have run a step the host has not had the guest's
    // buttons for: every guest gets them through the host.
    uint32_t from = lockstep.next_step[machine];
    NetMessage m = {};
    m.type = MSG_GONE;
    m.gone.machine = (uint8_t)machine;
    m.gone.from_step = from;
    // Likewise for the ticks of play on rollback.
    m.gone.from_tick = rollback_play_stand_still_here(machine);
    send_all(m, machine);
    stand_still_from(machine, from, too_slow);
}

void lockstep_tell_bye(int machine, int reason, uint32_t tick)
{
    NetMessage m = {};
    m.type = MSG_BYE;
    m.bye.machine = (uint8_t)machine;
    m.bye.reason = (uint8_t)reason;
    m.bye.tick = tick;
    send_all(m, -1);
}

void lockstep_desync(uint32_t tick)
{
    lockstep_tell_bye(roster.me, BYE_DESYNC, tick);
    desync_message(tick);
}

int lockstep_give_up_on(int machine, uint32_t waited_ms)
{
    char text[40];
    const char* why = cannot_wait(machine, waited_ms, text, sizeof text);
    if (!why)
        return 0;
    if (roster.hosting && machine >= 1 && !net_was_away()) {
        // A guest gone or too slow: the rest play on without it.
        if (roster.machines[machine].peer >= 0)
            net_drop(roster.machines[machine].peer);
        lockstep_machine_left(machine, !lockstep.gone[machine]);
        return 0;
    }
    lockstep_tell_bye(machine, BYE_LEFT, (uint32_t)stream.ticks);
    end_game(why);
    return 1;
}

void lockstep_receive(int from_machine, const NetMessage& m, int peer)
{
    switch (m.type) {
    case MSG_TICK:
    case MSG_TICKS:
    case MSG_TICK_DIGEST:
        rollback_play_receive(from_machine, m, peer);
        return;
    case MSG_CMD:
        receive_cmd(from_machine, m.cmd, peer);
        return;
    case MSG_CMDS:
        receive_cmds(from_machine, m.cmds);
        return;
    case MSG_DIGEST:
        receive_digest(from_machine, m);
        return;
    case MSG_BYE:
        receive_bye(from_machine, m);
        return;
    case MSG_GONE:
        receive_gone(from_machine, m.gone);
        return;
    default:
        return;
    }
}

void lockstep_step(const unsigned char* local, unsigned char* seen)
{
    if (!lockstep.in_step) {
        memcpy(seen, local, ALL_BUTTONS);
        return;
    }
    NetCmd c = own_command(local);
    c.step = lockstep.step + (uint32_t)lockstep.delay;
    keep_cmd(roster.me, c.step, c.pad, c.slots);
    NetMessage m = {};
    m.type = MSG_CMD;
    m.cmd = c;
    send_all(m, -1);
    send_batches();

    if (lockstep.step % NET_DIGEST_EVERY == 0)
        share_digest(lockstep.step);

    wait_for_all(lockstep.step);
    if (!lockstep.in_step) {
        memcpy(seen, local, ALL_BUTTONS);
        return;
    }
    merge(lockstep.step, seen);
    if (lockstep.desync_at_step >= 0 && (long)lockstep.step == lockstep.desync_at_step)
        seen[player_button(roster.machines[roster.me].first, 0)] ^= 1;
    lockstep.step++;
}

// The whole world's state but its particle ring: a frame drawn moves the
// particles otherwise than a frame skipped late, and the ending's jets
// feed them, so they differ between machines that agree on everything
// that decides the game (nothing in the world reads them).
uint64_t netplay_digest() { return world_state_digest(WITHOUT_PARTICLES); }
