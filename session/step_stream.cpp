// step_stream.cpp -- where each step's buttons come from (the pad, a demo,
// the lockstep of a network game), the recording of what was seen, and the
// messages for the player.
#include "step_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "../frontend/input.h"
#include "../frontend/menu.h"
#include "../frontend/session_hooks.h"
#include "../frontend/title.h"
#include "../platform/buttons.h"
#include "../platform/pad.h"
#include "../platform/version.h"
#include "../platform/window.h"
#include "../world/world.h"
#include "lobby.h"
#include "lockstep.h"
#include "net_menu.h"
#include "netplay.h"
#include "rollback_play.h"
#include "roster.h"

StepStream stream = {};
Recorder recorder = {};

namespace {

void (*report_hook)(const char*, long) = nullptr;  // set once, kept across games

void stream_filter(const unsigned char* local, unsigned char* seen)
{
    if (input_main_poll)
        stream.ticks++;
    switch (stream.kind) {
    case STREAM_PLAY:
        // A replay is the recorded game: this machine's focus and buttons
        // do not count, but for Escape (back), which ends it as its end
        // does; closing the window ends it as it ends any game.
        window_take_focus_loss();
        if (local[BUTTON_BACK] || !demo_next_step(seen)) {
            memset(seen, 0, ALL_BUTTONS);
            pad_request_quit();
            return;
        }
        if (input_main_poll)
            rollback_play_replay_poll();
        break;
    case STREAM_NET:
        switch (rollback_play_poll(local, seen)) {
        case ROLLBACK_POLL_TICK:
            // Recorded when the tick is confirmed; the volume is ours.
            seen[BUTTON_VOLUME_UP] = local[BUTTON_VOLUME_UP];
            seen[BUTTON_VOLUME_DOWN] = local[BUTTON_VOLUME_DOWN];
            return;
        case ROLLBACK_POLL_LOCKSTEP:
            lockstep_step(local, seen);
            break;
        default:
            break;
        }
        break;
    default:
        memcpy(seen, local, ALL_BUTTONS);
        // The focus loss is a step's pause button, so the replay has it.
        if (input_main_poll && world.game_state == STATE_PLAYING && window_take_focus_loss())
            seen[BUTTON_PAUSE] = 1;
        break;
    }
    if (recorder.on && (stream.kind != STREAM_NET || lockstep.in_step))
        demo_record_step(seen);
    // The volume is this machine's own sound, not part of the game: its
    // keys act here, whatever the host holds. After recording, so every
    // machine's demo of the game stays the same file.
    if (stream.kind == STREAM_NET) {
        seen[BUTTON_VOLUME_UP] = local[BUTTON_VOLUME_UP];
        seen[BUTTON_VOLUME_DOWN] = local[BUTTON_VOLUME_DOWN];
    }
}

}  // namespace

void session_say(const char* text)
{
    snprintf(stream.message, sizeof stream.message, "%.63s", text);
    stream.message_tick = stream.ticks;
    printf("%s\n", stream.message);
    fflush(stdout);
    if (report_hook)
        report_hook(stream.message, stream.ticks);
}

void stream_begin_net(const GameStart& shared)
{
    stream = {};
    if (recorder.pending[0]) {
        DemoHeader h = {};
        snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
        h.networked = 1;
        h.start = shared;
        char why[200];
        if (demo_record_open(recorder.pending, h, why, sizeof why)) {
            recorder.on = 1;
        } else {
            // The game goes on unrecorded; the player is told so.
            int err = errno;
            printf("demo: %s\n", why);
            notice_file_failure(recorder.pending, "NOT RECORDED", err, "THE GAME PLAYS ON UNRECORDED");
        }
        recorder.pending[0] = '\0';
    }
    stream.kind = STREAM_NET;
}

void stream_back_to_local()
{
    stream.kind = STREAM_LOCAL;
    pad_set_filter(recorder.on ? stream_filter : nullptr);
}

void stream_take_pad() { pad_set_filter(stream_filter); }

int netplay_active() { return stream.kind == STREAM_NET && lockstep.in_step; }
int netplay_ended() { return lockstep.ended; }
int netplay_plain_local() { return stream.kind == STREAM_LOCAL && !recorder.on && !net_is_open(); }
int netplay_blocks_saving()
{
    return stream.kind == STREAM_PLAY || (stream.kind == STREAM_NET && !roster.hosting);
}
const char* netplay_message() { return stream.message; }
long netplay_message_age() { return stream.ticks - stream.message_tick; }
void netplay_set_report(void (*report)(const char*, long)) { report_hook = report; }

void netplay_after_poll()
{
    // A host left alone, back at its main menu: the network game is over.
    if (stream.kind == STREAM_NET && lockstep.in_step && roster.hosting && lockstep_alone() &&
        world.game_state == STATE_MENU && menu_is_main()) {
        lockstep.in_step = 0;
        lockstep.ended = 1;
        net_close(300);
    }
    if (!lockstep.ended)
        return;
    lockstep.ended = 0;
    if (recorder.on)
        netplay_finish();
    stream_back_to_local();
    roster_restore_own_game();
    world.game_state = STATE_MENU;
    menu_enter();
}

int netplay_record(const char* path, char* error, int size)
{
    netplay_install_hooks();
    if (stream.kind == STREAM_NET) {
        snprintf(error, (size_t)size, "a network game is recorded from its start only");
        return 0;
    }
    if (net_is_open() && lobby.state == LOBBY_WAITING) {
        snprintf(recorder.pending, sizeof recorder.pending, "%s", path);
        return 1;
    }
    DemoHeader h = {};
    snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
    if (stream.kind == STREAM_PLAY) {
        // A replay recorded again: the same start, the same steps.
        h = stream.play_header;
        if (!demo_record_open(path, h, error, size))
            return 0;
        recorder.on = 1;
        return 1;
    }
    uint32_t seed = (uint32_t)time(nullptr);
    game_start_capture(&h.start, seed);
    if (!demo_record_open(path, h, error, size))
        return 0;
    game_start_apply(h.start);
    recorder.on = 1;
    stream.ticks = 0;
    stream_take_pad();
    return 1;
}

int netplay_play(const char* path, char* error, int size)
{
    netplay_install_hooks();
    DemoHeader& h = stream.play_header;
    if (!demo_load(path, &h, error, size))
        return 0;
    game_start_apply(h.start);
    rollback_play_begin(0);  // its ticks in play counted from 0
    stream.kind = STREAM_PLAY;
    stream.ticks = 0;
    stream_take_pad();
    return 1;
}

void netplay_finish()
{
    if (recorder.on)
        demo_record_close();
    recorder = {};
}

void netplay_install_hooks()
{
    SessionHooks h = {};
    h.blocks_saving = netplay_blocks_saving;
    h.net_active = netplay_active;
    h.ended = netplay_ended;
    h.after_poll = netplay_after_poll;
    h.message = netplay_message;
    h.message_age = netplay_message_age;
    h.menu_offered = network_menu_offered;
    h.build_menu = build_network_menu;
    h.menu_poll = network_menu_poll;
    h.own_player_count = netplay_own_player_count;
    set_session_hooks(h);
}
