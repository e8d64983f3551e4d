// rollback.cpp -- the guessed ticks, their ring of saved states, the
// re-runs, and which of a tick's events happen.
#include "rollback.h"

#include <cstring>

RollbackInput rollback_buttons(const Rollback* rb, int m, uint32_t t)
{
    // Known: the true buttons. Else the latest heard: a held button stays
    // held, which is what a player mostly does from one tick to the next.
    if (t >= rb->still_from[m])
        return RollbackInput{0, 0};
    uint32_t k = rb->known_until[m];
    if (t < k)
        return rb->inputs[t % ROLLBACK_INPUT_RING][m];
    if (k == 0)
        return RollbackInput{0, 0};
    return rb->inputs[(k - 1) % ROLLBACK_INPUT_RING][m];
}

namespace {

// The events of the tick just run, in order: each sound unless this tick
// has played it (the same sound the same number of times) already; the
// rest only for a confirmed tick.
void dispatch(Rollback* rb, uint32_t t, int confirmed)
{
    uint16_t* played = rb->sounds_played[t % ROLLBACK_RING];
    int seen[SOUND_COUNT] = {};
    for (int k = 0; k < world_events.count; k++) {
        const WorldEvent& e = world_events.list[k];
        if (!world_event_is_sound(e)) {
            if (confirmed)
                world_run_event(e);
            continue;
        }
        if (e.arg < 0 || e.arg >= SOUND_COUNT)
            continue;
        if (seen[e.arg]++ < played[e.arg]) {
            rb->stats.sounds_repeated++;
            continue;
        }
        played[e.arg]++;
        rb->stats.sounds_played++;
        world_run_event(e);
    }
    world_drop_events();
}

int asks_for_more_than_sound()
{
    for (int k = 0; k < world_events.count; k++)
        if (!world_event_is_sound(world_events.list[k]))
            return 1;
    return 0;
}

void confirm(Rollback* rb, uint32_t t)
{
    // The state after tick t: the next one's start if it ran, else now.
    const WorldState& after = t + 1 < rb->next ? rb->ring[(t + 1) % ROLLBACK_RING].before : world;
    if (rb->on_confirmed)
        rb->on_confirmed(t, rollback_digest(after));
    rb->confirmed = t + 1;
}

enum { RUN_KEPT, RUN_TAKEN_BACK, RUN_SCREEN, RUN_BUTTONS };

// Runs tick t (== rb->next) from `world` on the best buttons known.
int run_tick(Rollback* rb, uint32_t t)
{
    RollbackTick& slot = rb->ring[t % ROLLBACK_RING];
    slot.before = world;
    for (int m = 0; m < rb->machines; m++)
        slot.used[m] = rollback_buttons(rb, m, t);
    const int sure = t == rb->confirmed && rollback_all_known(rb, t);
    if (rb->buttons_wait && rb->buttons_wait(slot.used, rb->machines)) {
        // Not run here: guessed, it waits for the true buttons; certain,
        // the caller runs it in lockstep.
        rb->next = t;
        if (!sure)
            rb->stats.held_back++;
        return sure ? RUN_BUTTONS : RUN_TAKEN_BACK;
    }
    if (t >= rb->frontier) {
        memset(rb->sounds_played[t % ROLLBACK_RING], 0, sizeof rb->sounds_played[0]);
        rb->frontier = t + 1;
    } else {
        rb->stats.reruns++;
    }
    rb->stats.ticks_run++;

    world_drop_events();
    rb->step(slot.used, rb->machines);
    if (!sure && asks_for_more_than_sound()) {
        // A screen or a save on a guess: not yet. The tick runs again,
        // for real, once its buttons are in.
        world = slot.before;
        world_drop_events();
        rb->stats.held_back++;
        return RUN_TAKEN_BACK;
    }
    const int screen = sure && asks_for_more_than_sound();
    rb->next = t + 1;
    if (sure)
        confirm(rb, t);
    dispatch(rb, t, sure);
    return screen ? RUN_SCREEN : RUN_KEPT;
}

void note_window(Rollback* rb)
{
    int w = (int)(rb->next - rb->confirmed);
    if (w > rb->stats.largest_window)
        rb->stats.largest_window = w;
}

}  // namespace

uint64_t rollback_digest(const WorldState& w)
{
    StateHash h;
    visit_world_state(const_cast<WorldState&>(w), h, WITHOUT_PARTICLES);  // only read
    return h.h;
}

void rollback_begin(Rollback* rb, int machines, int me, int window, uint32_t first,
                    void (*step)(const RollbackInput*, int))
{
    rb->machines = machines < 1 ? 1 : machines > ROLLBACK_MAX_MACHINES ? ROLLBACK_MAX_MACHINES : machines;
    rb->me = me >= 0 && me < rb->machines ? me : 0;
    rb->window = window < 1 ? 1 : window > ROLLBACK_WINDOW ? ROLLBACK_WINDOW : window;
    rb->confirmed = rb->next = rb->rerun_from = rb->frontier = first;
    for (int m = 0; m < ROLLBACK_MAX_MACHINES; m++) {
        rb->known_until[m] = first;
        rb->still_from[m] = ROLLBACK_NEVER;
    }
    memset(rb->inputs, 0, sizeof rb->inputs);
    memset(rb->sounds_played, 0, sizeof rb->sounds_played);
    rb->step = step;
    rb->after_rerun = nullptr;
    rb->on_confirmed = nullptr;
    rb->buttons_wait = nullptr;
    rb->stats = RollbackStats{};
}

void rollback_run_events(Rollback* rb, uint32_t t)
{
    if (t >= rb->frontier) {
        memset(rb->sounds_played[t % ROLLBACK_RING], 0, sizeof rb->sounds_played[0]);
        rb->frontier = t + 1;
    }
    dispatch(rb, t, 1);
}

void rollback_stand_still(Rollback* rb, int m, uint32_t from)
{
    if (m < 0 || m >= rb->machines || rb->still_from[m] != ROLLBACK_NEVER)
        return;
    if (from < rb->confirmed)
        from = rb->confirmed;
    rb->still_from[m] = from;
    if (from < rb->next) {
        rb->stats.corrections++;
        if (from < rb->rerun_from)
            rb->rerun_from = from;
    }
}

void rollback_resume(Rollback* rb, uint32_t tick)
{
    rb->confirmed = rb->next = rb->rerun_from = tick;
    if (rb->frontier < tick)
        rb->frontier = tick;
}

int rollback_all_known(const Rollback* rb, uint32_t t)
{
    for (int m = 0; m < rb->machines; m++)
        if (t >= rb->known_until[m] && t < rb->still_from[m])
            return 0;
    return 1;
}

int rollback_input(Rollback* rb, int machine, uint32_t tick, const RollbackInput& in)
{
    if (machine < 0 || machine >= rb->machines || tick != rb->known_until[machine] ||
        tick >= rb->still_from[machine])
        return 0;
    // Kept until confirmed: a machine never runs this far ahead of the
    // slowest one, whose buttons hold back its confirmed ticks.
    if (tick >= rb->confirmed + ROLLBACK_INPUT_RING)
        return 0;
    rb->inputs[tick % ROLLBACK_INPUT_RING][machine] = in;
    rb->known_until[machine] = tick + 1;
    if (tick < rb->next && !(rb->ring[tick % ROLLBACK_RING].used[machine] == in)) {
        rb->stats.corrections++;
        if (tick < rb->rerun_from)
            rb->rerun_from = tick;
    }
    return 1;
}

int rollback_frame(Rollback* rb)
{
    // Back to the first wrong guess, and the ticks since again.
    if (rb->rerun_from < rb->next) {
        const uint32_t until = rb->next;
        world = rb->ring[rb->rerun_from % ROLLBACK_RING].before;
        rb->next = rb->rerun_from;
        rb->rerun_from = until;
        while (rb->next < until) {
            int r = run_tick(rb, rb->next);
            if (r == RUN_BUTTONS) {
                world = rb->ring[rb->next % ROLLBACK_RING].before;
                rb->rerun_from = rb->next;
                note_window(rb);
                return ROLLBACK_BUTTONS;
            }
            if (r == RUN_TAKEN_BACK)
                break;  // the window ends before that tick's screen
            if (r == RUN_SCREEN) {
                // What was guessed beyond a screen is no more.
                rb->rerun_from = rb->next;
                note_window(rb);
                return ROLLBACK_SCREEN;
            }
            if (rb->after_rerun)
                rb->after_rerun();
        }
        rb->rerun_from = rb->next;
    }
    // Guessed ticks whose buttons have all come in, and were right.
    while (rb->confirmed < rb->next && rollback_all_known(rb, rb->confirmed))
        confirm(rb, rb->confirmed);

    if (rb->next - rb->confirmed >= (uint32_t)rb->window || rb->next >= rb->known_until[rb->me])
        return ROLLBACK_WAITING;
    const int r = run_tick(rb, rb->next);
    rb->rerun_from = rb->next;
    note_window(rb);
    switch (r) {
    case RUN_TAKEN_BACK: return ROLLBACK_WAITING;
    case RUN_SCREEN: return ROLLBACK_SCREEN;
    case RUN_BUTTONS: return ROLLBACK_BUTTONS;
    default: return ROLLBACK_RAN;
    }
}
