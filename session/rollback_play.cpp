// rollback_play.cpp -- the ticks of play on rollback: this machine's
// buttons sent per tick (reliable, and again in unreliable batches), the
// others' taken in order, the frame run through the rollback core, the
// digests of confirmed ticks compared, and each confirmed tick recorded.
#include "rollback_play.h"

#include <cstdio>
#include <cstring>

#include "../frontend/input.h"
#include "../platform/buttons.h"
#include "../platform/tick_clock.h"
#include "../platform/window.h"
#include "../render/frame.h"
#include "../world/hooks.h"
#include "../world/world.h"
#include "demo.h"
#include "lobby.h"
#include "lockstep.h"
#include "netplay.h"
#include "roster.h"
#include "step_stream.h"

RollbackPlay rollback_play = {};
Rollback rollback_core;

namespace {

void (*confirmed_report)(uint32_t, uint64_t) = nullptr;

// What every machine sees at tick t, as the lockstep would show it.
void merged_at(const RollbackInput* in, unsigned char* seen)
{
    uint32_t pad[NET_MAX_MACHINES] = {}, slots[NET_MAX_MACHINES] = {};
    for (int k = 0; k < roster.machine_count && k < NET_MAX_MACHINES; k++) {
        pad[k] = in[k].pad;
        slots[k] = in[k].slots;
    }
    lockstep_merge(pad, slots, seen);
}

void merged_tick(uint32_t t, unsigned char* seen)
{
    RollbackInput in[ROLLBACK_MAX_MACHINES];
    for (int k = 0; k < rollback_core.machines; k++)
        in[k] = rollback_buttons(&rollback_core, k, t);
    merged_at(in, seen);
}

unsigned char step_seen[ALL_BUTTONS];
int step_down(int b) { return b >= 0 && b < ALL_BUTTONS && step_seen[b]; }

// The tick: every machine's buttons into the players' records, then the world.
void step(const RollbackInput* in, int machines)
{
    (void)machines;
    merged_at(in, step_seen);
    if (world.game_state == STATE_PLAYING)
        write_controls(step_down);
    // A test's fault: this machine alone steers otherwise at that tick (the
    // record itself, which counts even while the player is being reborn).
    if (rollback_play.desync_at_tick >= 0 && (long)rollback_core.next == rollback_play.desync_at_tick)
        world.controls[roster.machines[roster.me].first].buttons ^= 1;
    world_tick();
}

// What the poll acts on in play: never on a guess.
int buttons_wait(const RollbackInput* in, int machines)
{
    (void)machines;
    unsigned char seen[ALL_BUTTONS];
    merged_at(in, seen);
    return seen[BUTTON_PAUSE] || seen[BUTTON_HELP] || seen[BUTTON_BACK];
}

RollbackDigestSlot& digest_slot(int machine, uint32_t tick)
{
    return rollback_play.digests[machine][tick % ROLLBACK_DIGEST_RING];
}

void check_digest(uint32_t tick)
{
    const RollbackDigestSlot& mine = digest_slot(roster.me, tick);
    if (!mine.valid || mine.tick != tick)
        return;
    for (int k = 0; k < roster.machine_count; k++) {
        const RollbackDigestSlot& d = digest_slot(k, tick);
        if (k != roster.me && d.valid && d.tick == tick && d.digest != mine.digest) {
            lockstep_desync(tick);
            return;
        }
    }
}

void store_digest(int machine, uint32_t tick, uint64_t digest)
{
    RollbackDigestSlot& d = digest_slot(machine, tick);
    d.tick = tick;
    d.digest = digest;
    d.valid = 1;
}

// A confirmed tick: its digest shared and compared, its buttons recorded
// (unless its poll recorded them: the certain tick's).
void confirmed_tick(uint32_t tick, uint64_t digest, int record)
{
    if (record && recorder.on) {
        unsigned char seen[ALL_BUTTONS];
        merged_tick(tick, seen);
        demo_record_step(seen);
    }
    store_digest(roster.me, tick, digest);
    NetMessage m = {};
    m.type = MSG_TICK_DIGEST;
    m.digest.machine = (uint8_t)roster.me;
    m.digest.step = tick;
    m.digest.tick = tick;
    m.digest.digest = digest;
    send_all(m, -1);
    check_digest(tick);
    if (confirmed_report)
        confirmed_report(tick, digest);
}

void confirmed(uint32_t tick, uint64_t digest) { confirmed_tick(tick, digest, 1); }

NetMessage tick_message(int machine, uint32_t tick)
{
    RollbackInput in = rollback_buttons(&rollback_core, machine, tick);
    return net_cmd_message(MSG_TICK, machine, tick, in.pad, in.slots);
}

// Machine k's tick, the next it owes; the host passes it on in order.
void accept(int machine, uint32_t tick, uint32_t pad, uint32_t slots)
{
    if (!rollback_input(&rollback_core, machine, tick, RollbackInput{pad, slots}))
        return;
    if (roster.hosting && machine != roster.me)
        send_all(tick_message(machine, tick), machine);
}

// The latest ticks of every machine this one speaks for, unreliable: any
// one that arrives fills a gap the reliable channel is slow to fill.
void send_batches()
{
    rollback_play.last_batch_ms = net_now_ms();
    for (int k = 0; k < roster.machine_count; k++) {
        if (!roster.hosting && k != roster.me)
            continue;
        uint32_t end = rollback_core.known_until[k];
        uint32_t first = end > (uint32_t)NET_CMDS_MAX ? end - NET_CMDS_MAX : 0;
        NetMessage m = {};
        m.type = MSG_TICKS;
        m.cmds.machine = (uint8_t)k;
        m.cmds.first_step = first;
        for (uint32_t t = first; t < end; t++) {
            RollbackInput in = rollback_buttons(&rollback_core, k, t);
            m.cmds.pad[m.cmds.count] = in.pad;
            m.cmds.slots[m.cmds.count] = in.slots;
            m.cmds.count++;
        }
        if (m.cmds.count == 0)
            continue;
        send_all_unreliable(m, k);
    }
}

}  // namespace

void rollback_play_begin(int window, long desync_at_tick)
{
    rollback_play = {};
    rollback_play.window = window;
    rollback_play.desync_at_tick = desync_at_tick;
    if (!window)
        return;
    rollback_begin(&rollback_core, roster.machine_count, roster.me, window, 0, step);
    rollback_core.after_rerun = update_particles;
    rollback_core.on_confirmed = confirmed;
    rollback_core.buttons_wait = buttons_wait;
}

int rollback_play_poll(const unsigned char* local, unsigned char* seen)
{
    RollbackPlay& rp = rollback_play;
    if (!rp.window || !lockstep.in_step || !input_main_poll)
        return ROLLBACK_POLL_LOCKSTEP;
    if (rp.pending) {
        // The certain tick's buttons, for the poll to act on (the pause,
        // the help, the menu) and the tick step to steer by.
        merged_tick(rp.pending_tick, seen);
        rp.pending = 0;
        rp.run_pending = 1;
        return ROLLBACK_POLL_CERTAIN;
    }
    if (world.game_state != STATE_PLAYING)
        return ROLLBACK_POLL_LOCKSTEP;
    const uint32_t t = rollback_core.known_until[roster.me];
    rp.fresh = 0;
    // Taken here, every poll, so the poll never pauses this machine alone:
    // it is the pause button of this machine's next tick.
    if (window_take_focus_loss())
        rp.focus_lost = 1;
    if (t == rollback_core.next) {
        NetCmd c = lockstep_own_command(local);
        if (rp.focus_lost)
            c.pad |= 1u << BUTTON_PAUSE;
        rp.focus_lost = 0;
        rollback_input(&rollback_core, roster.me, t, RollbackInput{c.pad, c.slots});
        send_all(tick_message(roster.me, t), -1);
        rp.fresh = 1;
        rp.stats.own_ticks++;
    }
    send_batches();
    lobby_service(0);
    rp.polled = 1;
    memset(seen, 0, ALL_BUTTONS);
    return ROLLBACK_POLL_TICK;
}

int rollback_play_tick()
{
    RollbackPlay& rp = rollback_play;
    if (rp.run_pending) {
        // The certain tick, after its poll: as the lockstep runs a tick.
        rp.run_pending = 0;
        const uint32_t t = rp.pending_tick;
        tick_step();
        rollback_run_events(&rollback_core, t);
        if (lockstep.in_step)
            confirmed_tick(t, world_state_digest(WITHOUT_PARTICLES), 0);
        rollback_resume(&rollback_core, t + 1);
        return 1;
    }
    if (!rp.polled)
        return 0;
    rp.polled = 0;
    if (!lockstep.in_step)
        return 1;  // the game ended at the poll: nothing more to run
    lobby_service(0);
    const long began = clock_micros();
    int r = rollback_frame(&rollback_core);
    const long took = clock_micros() - began;
    if (r != ROLLBACK_WAITING)
        rp.waiting_since_ms = 0;
    if (r == ROLLBACK_WAITING) {
        rp.stats.frames_waiting++;
        const uint32_t now = net_now_ms();
        if (!rp.waiting_since_ms)
            rp.waiting_since_ms = now ? now : 1;
        // A machine whose buttons hold the game back and that is gone, or
        // too slow by the lockstep's bound, ends it as in lockstep.
        for (int k = 0; k < roster.machine_count; k++)
            if (k != roster.me && rollback_core.still_from[k] == ROLLBACK_NEVER &&
                rollback_core.known_until[k] <= rollback_core.confirmed &&
                lockstep_give_up_on(k, now - rp.waiting_since_ms))
                return 1;
        // Stalled: the word may be lost; say the latest ticks again.
        if ((int)(net_now_ms() - rp.last_batch_ms) >= 20)
            send_batches();
        lobby_service(1);
    }
    if (r == ROLLBACK_BUTTONS) {
        rp.pending = 1;
        rp.pending_tick = rollback_core.next;
    }
    // This poll's own buttons steered this frame's tick: no delay.
    if (rp.fresh && (r == ROLLBACK_RAN || r == ROLLBACK_SCREEN))
        rp.stats.own_at_once++;
    rp.stats.frames++;
    // A frame that ran a screen waited for the screen: not the frame's cost.
    if (r != ROLLBACK_SCREEN && took > rp.stats.worst_frame_us)
        rp.stats.worst_frame_us = took;
    return 1;
}

void rollback_play_receive(int from_machine, const NetMessage& m, int peer)
{
    if (!rollback_play.window)
        return;
    switch (m.type) {
    case MSG_TICK: {
        const NetCmd& c = m.cmd;
        if (!lockstep_speaks_for(c.machine, from_machine)) {
            net_drop(peer);
            return;
        }
        if (c.step == rollback_core.known_until[c.machine])
            accept(c.machine, c.step, c.pad, c.slots);
        return;
    }
    case MSG_TICKS: {
        const NetCmds& c = m.cmds;
        if (!lockstep_speaks_for(c.machine, from_machine))
            return;
        for (int k = 0; k < c.count; k++) {
            uint32_t t = c.first_step + (uint32_t)k;
            if (t == rollback_core.known_until[c.machine])
                accept(c.machine, t, c.pad[k], c.slots[k]);
        }
        return;
    }
    case MSG_TICK_DIGEST: {
        const NetDigest& d = m.digest;
        if (d.machine >= roster.machine_count || d.machine == roster.me ||
            (roster.hosting && d.machine != from_machine))
            return;
        store_digest(d.machine, d.step, d.digest);
        if (roster.hosting)
            send_all(m, d.machine);
        check_digest(d.step);
        return;
    }
    default:
        return;
    }
}

void netplay_set_confirmed_report(void (*report)(uint32_t tick, uint64_t digest)) { confirmed_report = report; }

// No machine can have run a tick the host has not had the guest's buttons
// for: every guest gets them through the host.
uint32_t rollback_play_stand_still_here(int machine)
{
    if (!rollback_play.window)
        return 0;
    const uint32_t from = rollback_core.known_until[machine];
    rollback_stand_still(&rollback_core, machine, from);
    return from;
}

void rollback_play_stand_still(int machine, uint32_t from_tick)
{
    if (rollback_play.window)
        rollback_stand_still(&rollback_core, machine, from_tick);
}

int netplay_rollback_window() { return rollback_play.window; }

void netplay_started_text(char* out, int size)
{
    char window[32] = "";
    if (rollback_play.window)
        snprintf(window, sizeof window, "rollback window %d, ", rollback_play.window);
    snprintf(out, (size_t)size, "%sinput delay %d, round trip %d ms", window, netplay_lobby_delay(),
             netplay_lobby_rtt_ms());
}

int netplay_run_tick() { return rollback_play_tick(); }

void netplay_rollback_figures(NetRollbackFigures* f)
{
    const RollbackStats& s = rollback_core.stats;
    *f = {};
    f->window = rollback_play.window;
    if (!f->window)
        return;
    f->ticks_run = s.ticks_run;
    f->reruns = s.reruns;
    f->corrections = s.corrections;
    f->held_back = s.held_back;
    f->frames = rollback_play.stats.frames;
    f->frames_waiting = rollback_play.stats.frames_waiting;
    f->worst_frame_us = rollback_play.stats.worst_frame_us;
    f->largest_window = s.largest_window;
    f->sounds_played = s.sounds_played;
    f->sounds_repeated = s.sounds_repeated;
    f->own_ticks = rollback_play.stats.own_ticks;
    f->own_at_once = rollback_play.stats.own_at_once;
}

// A replay counts its ticks in play as the game did, and reports each.
void rollback_play_replay_poll()
{
    if (world.game_state == STATE_PLAYING)
        rollback_play.replay_due = 1;
}

void netplay_after_tick()
{
    if (!rollback_play.replay_due)
        return;
    rollback_play.replay_due = 0;
    if (confirmed_report)
        confirmed_report(rollback_play.replay_ticks, world_state_digest(WITHOUT_PARTICLES));
    rollback_play.replay_ticks++;
}
