// The vertex hash of the object being collected: equal points share one
// table entry. Private to the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "torvell/abort.h"
#include "torvell/state.h"
#include "vect/vect.h"

namespace torvell {

// A point that is not a number equals no point, not even itself: it is
// never looked for and never kept in a hash, where many of them would share
// a bucket or slot for nothing.
inline bool not_a_number(const float* v) {
    return v[0] != v[0] || v[1] != v[1] || v[2] != v[2];
}

// Hash of a point for the open-addressed tables: the coordinates' bits,
// with -0 taken as +0 so that equal points agree, mixed after the run's
// seed.
std::uint32_t point_hash(float x, float y, float z);

// Sizes the hash for `expected` vertices and enters the table's points.
// Small objects use the 1000 buckets of the classic function, chained
// through `chain`; larger ones an open-addressed table of at least twice
// as many slots, each holding its point, so that a look-up touches one
// cache line. Which bucket or slot a point takes changes no output.
void size_hash(ObjectTables& t, std::size_t expected);

// The table index of the point (x, y, z): its entry when an equal point is
// in the table, else a new entry. The hash is sized at the first look-up
// and widened as the table outgrows it.
std::uint32_t vert_lookup(float x, float y, float z);

// Enters a point that needs no look-up (see corner_lookup) as a new entry.
BRENNIK_INLINE std::uint32_t add_unhashed(const float* v) {
    ObjectTables& t = opt.obj;
    auto index = static_cast<std::uint32_t>(t.vtable.size());
    if (index < t.vtable.capacity() && !(t.hash_ready && t.hash_mask == 0)) {
        t.vtable.push_back(Vertex{{v[0], v[1], v[2]}}); // room reserved: cannot fail
    } else {
        or_abort("Insufficient memory for vertices.\n", [&] {
            t.vtable.push_back(Vertex{{v[0], v[1], v[2]}});
            if (t.hash_ready && t.hash_mask == 0) t.chain.push_back(kNone);
        });
    }
    if (t.vtable.size() > t.vmax) t.vmax = t.vtable.size() + 100;
    return index;
}

// The table index of corner `i` of the current mesh at point v.
// - A vertex met before takes its index from vmap. A point that is not a
//   number is equal to nothing, not even itself, so it is never mapped.
// - Merging equal points shows in the brush only where a coordinate is
//   zero, +0 and -0 being equal: two equal points without a zero have the
//   same bits and print the same from separate entries. So only points
//   with a zero coordinate go through the vertex hash (they can equal no
//   point outside it); the others, first met, take a new entry at once.
BRENNIK_INLINE std::uint32_t corner_lookup(const float* v, std::uint32_t i) {
    std::vector<std::uint32_t>& vmap = opt.obj.vmap;
    if (i < vmap.size() && vmap[i] < kRounded) return vmap[i];
    bool zero = v[0] == 0.0f || v[1] == 0.0f || v[2] == 0.0f;
    std::uint32_t index = zero ? vert_lookup(v[0], v[1], v[2]) : add_unhashed(v);
    if (i < vmap.size() && !not_a_number(v)) vmap[i] = index;
    return index;
}

} // namespace torvell
