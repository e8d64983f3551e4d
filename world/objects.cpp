// objects.cpp -- placeholder until the object table lands.
#include "world.h"
Object objects[MAX_OBJECTS];
int object_count = 8;
const uint8_t player_colours[MAX_PLAYERS] = {96, 160, 64, 96, 128};
float player_mass = 4, lunatic_mass = 3.14f, inspector_mass = 2, applepolisher_mass = 34,
      heavy_mass = 8, letter_mass = 3, ball_mass = 3, bounce = 20, friction = 0.8f,
      bball_accel = 1.2f, ball_accel = 1.2f, player_accel = 1.2f;
Particle particles[MAX_PARTICLES];
int particle_next = 0;
void load_physics(int) {}
int32_t type_radius(int) { return 0; }
float type_mass(int) { return 0; }
void set_length(float*, float*, float) {}
int find_free_place(float*, float*, float) { return 0; }
void create_object(int) {}
void respawn_player(int) {}
void hatch_creator(int) {}
void hatch_creators() {}
void destroy_object(int) {}
int choose_bonus() { return 0; }
void explode(int, int, int, char, int) {}
void creation_effect(int, int, int, int) {}
void add_particle(int, int, int, int, int, int) {}
void clear_particles() {}
