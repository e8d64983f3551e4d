// world_state.cpp -- the one world value, its reset and its digest.
#include "world_state.h"

#include <cstring>
#include <new>

WorldState world;

void world_reset()
{
    // Built in place: a temporary would put the whole world on the stack.
    new (&world) WorldState();
}

namespace {

struct DigestVisitor {
    uint64_t h = 0xcbf29ce484222325ULL;
    void word(uint32_t w)
    {
        h ^= w;
        h *= 0x100000001b3ULL;
    }
    void operator()(int32_t v) { word((uint32_t)v); }
    void operator()(float v)
    {
        uint32_t w;
        memcpy(&w, &v, sizeof w);
        word(w);
    }
    void operator()(char v) { word((unsigned char)v); }
};

// The bytes the visitor reaches, counted by the compiler.
struct SizeVisitor {
    size_t bytes = 0;
    template <class T>
    constexpr void operator()(T&) { bytes += sizeof(T); }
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
// The particle ring starts a cache line: the padding before it and at the end.
constexpr size_t ring_padding = 64;
static_assert(state_bytes + MAX_OBJECTS * (sizeof(Object) - object_bytes) + ring_padding ==
                  sizeof(WorldState),
              "visit_world_state misses a field");

}  // namespace

uint64_t world_state_digest()
{
    DigestVisitor v;
    visit_world_state(world, v);
    return v.h;
}
