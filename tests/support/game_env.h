// game_env.h -- bringing the game up headless for tests: dummy video and
// audio drivers, virtual time, buttons pressed by hand.
#pragma once

#include <gtest/gtest.h>

// Start-up as the game does it (screen, palette, fonts, sprites,
// backdrops, default keys), in virtual time and with the pad's devices
// ignored. Needs font/ and sounds/ in the working directory.
void game_env_up();
void game_env_down();

// A clean world without SDL: the start-up state (MEDIUM physics,
// cooperative mode, one player, menu state) with an empty object table,
// sound off, the world's hooks registered and world_rand() seeded.
void reset_test_world(unsigned seed = 1);

// Reads the 16-bit pixel (x, y) of a surface (locks it if needed).
struct SDL_Surface;
unsigned read_pixel(SDL_Surface* s, int x, int y);

// poll_input and the first half of the tick step after it: what the main
// loop has done to the players' records by the time the world ticks.
void poll_for_tick();

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { game_env_up(); }
    void TearDown() override { game_env_down(); }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { reset_test_world(); }
};
