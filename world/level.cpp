// level.cpp -- levels, waves and scoring: filling the table for a level or
// a death-match round, releasing creatures while it runs, and noticing
// when it is won, lost or the game is over.
#include <cmath>
#include <cstdlib>

#include "hooks.h"
#include "world.h"

namespace {
enum {
    ACTION_NEW_ROUND = 1,
    ACTION_GAME_WON = 2,
    ACTION_LEVEL_WON = 3,
    ACTION_ALL_DEAD = 4,
};

// The fields every set-up writes: one of `type`, alive, at rest, no link,
// no toolkit, blank letter.
void init_slot(Object& o, int type, int lives, int timer)
{
    o.type = type;
    o.live = lives;
    o.saved_live = lives;
    o.timer = timer;
    o.link = -1;
    o.has_toolkit = 0;
    o.angle = 0;
    o.vx = o.vy = 0;
    o.mass = type_mass(type);
    o.radius = type_radius(type);
    o.accel = world.player_accel;
    o.letter = ' ';
}

int place(int s)
{
    Object& o = world.objects[s];
    return find_free_place(&o.x, &o.y, (float)o.radius);
}

// Placement failed at slot `failed`: that slot keeps the fields already
// written but is not live (a dead record at its old position), and it and
// every later slot below object_count are made empty, so no stale object
// from the previous level lives on and no stale creator hatches.
// object_count itself is kept, so the player slots stay inside the table.
void abandon_from(int failed)
{
    for (int s = failed; s < world.object_count; s++) {
        Object& o = world.objects[s];
        o.live = 0;
        o.saved_live = 0;
        o.link = -1;
        o.vx = o.vy = 0;
        if (o.type == TYPE_CREATOR)
            o.type = 0;
    }
}

// Returns 0 when a placement failed (the level is then left part-filled).
int fill_death_match()
{
    const int n = world.player_count;
    world.spit_enabled = 1;
    world.spit_chance = 40;
    world.balls_cleared = 0;
    if (n == 1) {
        world.object_count = 2;
        init_slot(world.objects[0], TYPE_PLAYER, 1, 99);
        if (!place(0)) {
            abandon_from(0);
            return 0;
        }
        // The lunatic starts out tied to the player.
        init_slot(world.objects[1], TYPE_LUNATIC, 1, 0);
        world.objects[1].link = 0;
        if (!place(1)) {
            abandon_from(1);
            return 0;
        }
        return 1;
    }

    world.object_count = (arena_height * (3 * arena_width * n / 640)) / 460 + 3;
    if (world.object_count > MAX_OBJECTS)
        world.object_count = MAX_OBJECTS;
    for (int s = 0; s < world.object_count; s++) {
        if (s < n)
            init_slot(world.objects[s], TYPE_PLAYER, 1, 99);
        else
            init_slot(world.objects[s], TYPE_BALL, 1, 0);
        if (!place(s)) {
            abandon_from(s);
            return 0;
        }
    }
    for (int k = 0; k < n / 3 + 1; k++)
        create_object(TYPE_BLACK_HOLE);
    create_object(TYPE_INSPECTOR);
    create_object(TYPE_MAGNETIC_HOLE);
    return 1;
}

int fill_final_level()
{
    const int n = world.player_count;
    world.object_count = n + 10;
    for (int s = 0; s < world.object_count; s++)
        world.objects[s].live = 0;

    Object& boss = world.objects[n];
    boss.type = TYPE_APPLEPOLISHER;
    boss.x = arena_width / 2;
    boss.y = arena_height / 2;
    boss.vx = boss.vy = 0;
    boss.live = 1;
    boss.link = -1;
    boss.radius = type_radius(TYPE_APPLEPOLISHER);
    boss.mass = world.applepolisher_mass;
    boss.has_toolkit = 0;
    boss.letter = ' ';  // a letter left in the slot by level 98 must not ride on the boss

    // The players stand on a circle round the boss.
    for (int i = 0; i < n; i++) {
        Object& o = world.objects[i];
        init_slot(o, TYPE_PLAYER, 5, 100);
        double theta = 2 * PI * i / n;
        o.x = (float)(sin(theta) * arena_height / 3 + arena_width / 2);
        o.y = (float)(cos(theta) * arena_height / 3 + arena_height / 2);
    }
    for (int s = n + 1; s < n + 10; s++) {
        init_slot(world.objects[s], TYPE_BALL, 1, 0);
        world.objects[s].accel = world.ball_accel;
        if (!place(s)) {
            abandon_from(s);
            return 0;
        }
    }
    return 1;
}

int fill_cooperative()
{
    const int n = world.player_count;
    world.spit_chance = 40 - world.level / 3;
    world.spit_enabled = world.level > 30 ? 1 : 0;

    int c = (int)(sqrt((double)world.level) * ((n + 1) / 2) + 3 + 2 * n);
    float f = (float)((arena_width / 640) * arena_height / 460 + 2);
    int count = (int)(c * f / 3);
    if (count > 30)
        count = 30;
    world.object_count = count;
    for (int s = 0; s < world.object_count; s++)
        world.objects[s].live = 0;
    world.spawn_delay = 1000 / (world.level + 1) + 100;

    for (int s = 0; s < world.object_count; s++) {
        Object& o = world.objects[s];
        if (s < n)
            init_slot(o, TYPE_PLAYER, 5, 100);
        else if (s < n + world.level / 90)
            init_slot(o, TYPE_BBALL, 1, 0);
        else
            init_slot(o, TYPE_BALL, 1, 0);
        if (s < n) {
            // Early levels give the players a little extra weight.
            if (world.level <= 4)
                o.mass = (float)(o.mass * (1 + (5 - world.level) / 15.0));
            if (world.level <= 24)
                o.mass = (float)(o.mass * (1 + world.level / 120.0));
        }
        if (!place(s)) {
            abandon_from(s);
            return 0;
        }
    }
    return 1;
}

void level_won()
{
    if (world.live_count[TYPE_BALL] != 0 || world.live_count[TYPE_BBALL] != 0 || world.live_count[TYPE_INSPECTOR] != 0 || world.live_count[TYPE_LUNATIC] != 0)
        return;  // something hatched meanwhile: play on
    for (int k = 0; k < world.player_count; k++) {
        Object& o = world.objects[k];
        if (o.type == TYPE_PLAYER && o.live != 0)
            o.score += 20 * o.live;
    }
    world.level++;
    level_setup();
}

void all_dead()
{
    for (int k = 0; k < world.player_count; k++) {
        if (world.objects[k].type == TYPE_PLAYER)
            world.objects[k].score -= 100;
    }
    world.level_restart = 1;
    level_setup();
    world.level_restart = 0;
}

void carry_out_action()
{
    switch (world.level_action) {
    case ACTION_NEW_ROUND:
        level_setup();
        break;
    case ACTION_GAME_WON:
        world_set_start_level(0);
        world.game_state = STATE_MENU;
        world.level = 1;
        world_ending_sequence();
        break;
    case ACTION_LEVEL_WON:
        level_won();
        break;
    case ACTION_ALL_DEAD:
        all_dead();
        break;
    default:
        break;
    }
}

void schedule(int action)
{
    world.level_action_timer = 50;
    world.level_action = action;
}

// Behind the menu the arena keeps a few creatures around.
void attract_mode()
{
    if (world.live_count[TYPE_BALL] < 5 && world_rand() % 50 == 0)
        create_object(TYPE_BALL);
    if (world.live_count[TYPE_LUNATIC] < 5 && world_rand() % 50 == 0)
        create_object(TYPE_LUNATIC);
    if (world.live_count[TYPE_BBALL] <= 3 && world_rand() % 200 == 0)
        create_object(TYPE_BBALL);
}

void final_level_waves()
{
    if (world.live_count[TYPE_APPLEPOLISHER] == 0)
        schedule(ACTION_GAME_WON);
    if (world.live_count[TYPE_BALL] <= 14 && world_rand() % 40 == 0)
        create_object(TYPE_BALL);
    if (world.live_count[TYPE_BBALL] <= 2 && world_rand() % 3000 == 0)
        create_object(TYPE_BBALL);
}

void cooperative_waves()
{
    const int one = world.player_count == 1;
    world.spawn_delay--;
    if (world.live_count[TYPE_BALL] == 0 && world.live_count[TYPE_BBALL] == 0 && world.live_count[TYPE_INSPECTOR] == 0 && world.live_count[TYPE_LUNATIC] == 0)
        schedule(ACTION_LEVEL_WON);
    if (world.spawn_delay >= 0)
        return;
    // The conditions come first: they also keep the divisions by level
    // away from level 0.
    if (world.live_count[TYPE_BALL] < 4 * world.level && world_rand() % ((one ? 200 : 150) - world.level + 110) == 0)
        create_object(TYPE_BALL);
    if (world.live_count[TYPE_LUNATIC] < world.level - 80 && world.live_count[TYPE_LUNATIC] <= 2 &&
        world_rand() % ((one ? 800 : 450) - world.level + 110) == 0)
        create_object(TYPE_LUNATIC);
    if (world.live_count[TYPE_BLACK_HOLE] < 4 * world.level - 20 && world_rand() % (512 / world.level + 412) == 0)
        create_object(TYPE_BLACK_HOLE);
    if (world.live_count[TYPE_BBALL] < 4 * (world.level - (one ? 12 : 10)) &&
        world_rand() % ((one ? 700 : 500) + (110 - world.level) / 3 + 2024 / world.level) == 0)
        create_object(TYPE_BBALL);
    if (world.live_count[TYPE_INSPECTOR] < world.level / 70 && world_rand() % (2600 - 10 * world.level) == 0)
        create_object(TYPE_INSPECTOR);
    if (world.live_count[TYPE_MAGNETIC_HOLE] < world.level / 20 + 1 && world.level > 19 && world_rand() % (1000 / world.level + 500) == 0)
        create_object(TYPE_MAGNETIC_HOLE);
}

void death_match_round()
{
    const int n = world.player_count;
    if (n == 1) {
        if (world_rand() % 60 == 0)
            create_object(TYPE_BLACK_HOLE);
        if (world.live_count[TYPE_PLAYER] == 0) {
            world.objects[0].score -= 100;
            schedule(ACTION_NEW_ROUND);
        }
        if (world.live_count[TYPE_LUNATIC] == 0) {
            schedule(ACTION_NEW_ROUND);
            world.objects[0].score += 100;
        }
        return;
    }
    if (world.live_count[TYPE_BALL] == 0)
        world.balls_cleared = 1;
    if (world.live_count[TYPE_LUNATIC] < n && world_rand() % 150 == 0)
        create_object(TYPE_LUNATIC);
    if (world.balls_cleared) {
        if (world_rand() % 100 == 0)
            create_object(TYPE_BBALL);
        if (world_rand() % 60 == 0)
            create_object(TYPE_BLACK_HOLE);
        if (world_rand() % 400 == 0)
            create_object(TYPE_BBALL);
        if (world_rand() % 400 == 0)
            create_object(TYPE_INSPECTOR);
        if (world_rand() % 600 == 0)
            create_object(TYPE_MAGNETIC_HOLE);
    }
    if (world.live_count[TYPE_PLAYER] <= 1)
        schedule(ACTION_NEW_ROUND);
}

}  // namespace

void level_setup()
{
    load_physics(world.difficulty);
    clear_particles();
    world_set_start_level(world.level);
    world.spit_enabled = 0;
    if (world.level == FINAL_LEVEL)
        world_save_settings();

    int filled;
    if (world.game_mode == MODE_DEATH_MATCH)
        filled = fill_death_match();
    else if (world.level == FINAL_LEVEL)
        filled = fill_final_level();
    else
        filled = fill_cooperative();

    if (filled)
        world.level_action_timer = 0;
    world_level_start_screen(world.level_restart);
}

void level_logic()
{
    if (world.game_state != STATE_PLAYING) {
        attract_mode();
        return;
    }
    if (world.level_action_timer != 0) {
        world.level_action_timer--;
        if (world.level_action_timer == 0)
            carry_out_action();
        return;
    }
    if (world.game_mode == MODE_DEATH_MATCH) {
        death_match_round();
        return;
    }
    if (world.level == FINAL_LEVEL)
        final_level_waves();
    else
        cooperative_waves();
    // Losing everyone outweighs clearing the level in the same tick.
    if (world.live_count[TYPE_PLAYER] == 0)
        schedule(ACTION_ALL_DEAD);
}
