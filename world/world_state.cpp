// world_state.cpp -- the one world value, its reset and its digest.
#include "world_state.h"

#include <cstring>
#include <new>

// Not a constant initialisation, since this constructor is not constexpr:
// the world is zeroed memory until the program's start-up code builds it.
// It is built first (the earliest priority a program may ask for), so
// that any other start-up code reading it, a test's digest of the state
// before main among them, finds the start-up state as when it was data.
WorldState::WorldState(AtStartUp) : WorldState() {}
WorldState world __attribute__((init_priority(101))) = WorldState(WorldState::AtStartUp{});

void world_reset()
{
    // Built in place: a temporary would put the whole world on the stack.
    new (&world) WorldState();
}

namespace {

// The prime to the power of the ring's words, for StateHash::left_out.
constexpr uint64_t prime_power(int n)
{
    uint64_t p = 1;
    for (int k = 0; k < n; k++)
        p *= 0x100000001b3ULL;
    return p;
}
constexpr uint64_t ring_power = prime_power(PARTICLE_RING_WORDS);

// The bytes the visitor reaches, counted by the compiler.
struct SizeVisitor {
    size_t bytes = 0;
    template <class T>
    constexpr void operator()(T&) { bytes += sizeof(T); }
    constexpr void left_out(int) {}
};

template <class Record, class Visit>
constexpr size_t visited_bytes(Visit visit)
{
    Record r{};
    SizeVisitor v;
    visit(r, v);
    return v.bytes;
}

constexpr size_t object_bytes =
    visited_bytes<Object>([](Object& o, SizeVisitor& v) { visit_object(o, v); });
constexpr size_t state_bytes =
    visited_bytes<WorldState>([](WorldState& w, SizeVisitor& v) { visit_world_state(w, v); });

// A new field changes a size below: list it in visit_world_state (or
// visit_object, visit_particle) and then write the new size here. The
// visitor must reach every byte but the padding at the end of each Object.
static_assert(object_bytes == 65 && sizeof(Object) == 68, "Object changed: update visit_object");
static_assert(sizeof(Particle) == 24, "Particle changed: update visit_particle");
static_assert(sizeof(Control) == 8, "Control changed: update visit_world_state");
static_assert(sizeof(RandomState) == 33 * 4, "RandomState changed: update visit_world_state");
static_assert(sizeof(WorldState) == 113728, "WorldState changed: update visit_world_state");
static_assert(PARTICLE_RING_WORDS * 4 == sizeof(int32_t) + sizeof(WorldState::particles),
              "the particle ring changed: update PARTICLE_RING_WORDS");
// The particle ring starts a cache line: the padding before it and at the end.
constexpr size_t ring_padding = 64;
static_assert(state_bytes + MAX_OBJECTS * (sizeof(Object) - object_bytes) + ring_padding ==
                  sizeof(WorldState),
              "visit_world_state misses a field");

}  // namespace

void StateHash::left_out(int n)
{
    h *= n == PARTICLE_RING_WORDS ? ring_power : prime_power(n);
}

uint64_t world_state_digest(ParticleVisit particles)
{
    StateHash v;
    visit_world_state(world, v, particles);
    return v.h;
}
