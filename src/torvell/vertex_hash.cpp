// The vertex hash: the classic 1000-bucket function for small objects, an
// open-addressed table of the points' bits for larger ones.
#include "torvell/vertex_hash.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "torvell/inspect.h"
#include "torvell/names.h"

namespace torvell {

namespace {

constexpr unsigned kSmallBuckets = 1000;

// Low 16 bits of v * factor truncated toward zero. A product outside the
// range of a 64-bit integer (or not a number) counts as 0, so equal points
// still share a bucket.
std::uint16_t hash_part(float v, double factor) {
    double p = static_cast<double>(v) * factor;
    if (!(std::fabs(p) < 9.0e18)) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(p)));
}

// Chains of the small table longer than this move the object to the larger
// table: the classic function puts points that a file can choose at will
// into one bucket.
constexpr std::uint32_t kLongChain = 32;

// Puts vtable entry i into the hash.
void hash_insert(ObjectTables& t, std::uint32_t i) {
    const float* v = t.vtable[i].v;
    if (not_a_number(v)) {
        if (t.hash_mask == 0) t.chain[i] = kNone;
        return;
    }
    if (t.hash_mask == 0) {
        std::uint32_t b = vert_bucket(v[0], v[1], v[2]);
        t.chain[i] = t.vert_hash[b];
        t.vert_hash[b] = i;
        return;
    }
    std::uint32_t s = point_hash(v[0], v[1], v[2]) & t.hash_mask;
    while (t.slots[s].index != kNone) s = (s + 1) & t.hash_mask;
    t.slots[s] = Slot{{v[0], v[1], v[2]}, i};
}

} // namespace

std::uint32_t point_hash(float x, float y, float z) {
    std::uint64_t a = std::bit_cast<std::uint32_t>(x + 0.0f);
    std::uint64_t b = std::bit_cast<std::uint32_t>(y + 0.0f);
    std::uint64_t c = std::bit_cast<std::uint32_t>(z + 0.0f);
    // Coordinates on a grid share their low mantissa bits, so the words are
    // combined and then mixed through every bit (the 64-bit finalizer of
    // MurmurHash3), after the run's seed.
    std::uint64_t h = ((a | b << 32) ^ (c * 0x9E3779B97F4A7C15ull)) ^ hash_seed();
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

void size_hash(ObjectTables& t, std::size_t expected) {
    if (expected <= kSmallBuckets) {
        t.hash_mask = 0;
        t.vert_hash.assign(kSmallBuckets, kNone);
        t.chain.resize(t.vtable.size());
    } else {
        std::size_t n = std::bit_ceil(2 * expected);
        t.hash_mask = static_cast<std::uint32_t>(n - 1);
        t.slots.assign(n, Slot{{0, 0, 0}, kNone});
    }
    for (std::uint32_t i = 0; i < t.vtable.size(); ++i) hash_insert(t, i);
}

std::uint32_t vert_lookup(float x, float y, float z) {
    ObjectTables& t = opt.obj;
    if (!t.hash_ready) {
        or_abort("Insufficient memory for vertex hash table.", [&] { size_hash(t, t.vmax); });
        t.hash_ready = true;
    }
    const float point[3] = {x, y, z};
    const bool nan = not_a_number(point);
    std::uint32_t s = 0;
    std::uint32_t steps = 0;
    if (nan) {
        // Equal to nothing: a new entry.
    } else if (t.hash_mask == 0) {
        for (std::uint32_t i = t.vert_hash[vert_bucket(x, y, z)]; i != kNone; i = t.chain[i]) {
            const float* v = t.vtable[i].v;
            if (v[0] == x && v[1] == y && v[2] == z) return i;
            ++steps;
        }
    } else {
        for (s = point_hash(x, y, z) & t.hash_mask; t.slots[s].index != kNone;
             s = (s + 1) & t.hash_mask) {
            const Slot& slot = t.slots[s];
            if (slot.v[0] == x && slot.v[1] == y && slot.v[2] == z) return slot.index;
        }
    }
    auto index = static_cast<std::uint32_t>(t.vtable.size());
    or_abort("Insufficient memory for vertices.\n", [&] {
        t.vtable.push_back(Vertex{{x, y, z}});
        if (t.hash_mask == 0) t.chain.push_back(kNone);
    });
    // A table that outgrows what it was sized for (the object had more
    // distinct points than announced) gets a wider hash, which takes in
    // the new point too.
    if (t.vtable.size() > t.vmax) {
        t.vmax = t.vtable.size() + 100;
        if (t.hash_mask == 0 ? t.vtable.size() > 4 * kSmallBuckets
                             : 2 * t.vtable.size() > t.hash_mask + 1u) {
            or_abort("Insufficient memory for hash table.", [&] { size_hash(t, 2 * t.vmax); });
            return index;
        }
    }
    if (steps > kLongChain) {
        or_abort("Insufficient memory for hash table.",
                 [&] { size_hash(t, std::max<std::size_t>(t.vmax, kSmallBuckets + 1)); });
        return index;
    }
    if (nan) return index;
    if (t.hash_mask == 0) {
        hash_insert(t, index);
    } else {
        t.slots[s] = Slot{{x, y, z}, index}; // the empty slot that ended the probe
    }
    return index;
}

unsigned vert_bucket(float x, float y, float z) {
    auto h = static_cast<std::uint16_t>(hash_part(x, 326.4) ^ hash_part(y, 694.7) ^
                                        hash_part(z, 1423.6));
    return h % kSmallBuckets;
}

} // namespace torvell
