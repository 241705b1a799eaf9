// The default brush of a mesh object straight from its faces. Each face
// goes through the degenerate test and, every other kept one, into a
// plane at once: no table entry, no triangle record, no second pass. The
// text is the one opt_add_faces and write_file make: a corner prints as
// its own point, except a point with a zero coordinate, which the vertex
// hash would have merged with an equal one met before (+0 and -0 being
// equal); it prints as the first such point among the kept faces' corners.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "modes/modes.h"
#include "torvell/abort.h"
#include "torvell/degenerate.h"
#include "torvell/outfile.h"
#include "torvell/plane.h"
#include "torvell/state.h"
#include "torvell/torvell.h"
#include "torvell/vertex_hash.h"

namespace torvell {

namespace {

// Flags of a point in PlainMesh::state.
constexpr std::uint8_t kIsRounded = 1; // its rounded point is in `rounded`
constexpr std::uint8_t kHasZero = 2;   // a zero coordinate, and a number
constexpr std::uint8_t kSourced = 4;   // `source` holds the point it prints as

bool has_zero(const float* v) {
    return (v[0] == 0.0f || v[1] == 0.0f || v[2] == 0.0f) && !not_a_number(v);
}

// The table of the points with a zero coordinate, sized for `expected` of
// them and emptied.
void size_zeros(PlainMesh& m, std::size_t expected) {
    const std::size_t n = std::bit_ceil(std::max<std::size_t>(2 * expected, 16));
    or_abort("Insufficient memory for vertex hash table.", [&] {
        m.zero_slots.assign(n, Slot{{0, 0, 0}, kNone});
    });
    m.zero_mask = static_cast<std::uint32_t>(n - 1);
    m.zero_count = 0;
}

void put_zero(PlainMesh& m, const float* v, std::uint32_t i) {
    std::uint32_t s = point_hash(v[0], v[1], v[2]) & m.zero_mask;
    while (m.zero_slots[s].index != kNone) s = (s + 1) & m.zero_mask;
    m.zero_slots[s] = Slot{{v[0], v[1], v[2]}, i};
    ++m.zero_count;
}

// The point that point i, which has a zero coordinate, prints as: the first
// equal one met, or i itself, now met first.
std::uint32_t zero_source(PlainMesh& m, std::uint32_t i) {
    const float* v = m.points[i].v;
    for (std::uint32_t s = point_hash(v[0], v[1], v[2]) & m.zero_mask;
         m.zero_slots[s].index != kNone; s = (s + 1) & m.zero_mask) {
        const Slot& slot = m.zero_slots[s];
        if (slot.v[0] == v[0] && slot.v[1] == v[1] && slot.v[2] == v[2]) return slot.index;
    }
    if (2 * (m.zero_count + 1) > m.zero_mask + 1u) {
        // Grown, and filled again from the points already met.
        std::vector<Slot> old = std::move(m.zero_slots);
        size_zeros(m, 2 * std::size_t{m.zero_count} + 2);
        for (const Slot& slot : old)
            if (slot.index != kNone) put_zero(m, slot.v, slot.index);
    }
    put_zero(m, v, i);
    return i;
}

// The point whose text corner i prints, once its face is kept.
BRENNIK_INLINE std::uint32_t print_as(PlainMesh& m, std::uint32_t i) {
    const std::uint8_t s = m.state[i];
    if ((s & kHasZero) == 0) return i;
    if ((s & kSourced) == 0) {
        m.source[i] = zero_source(m, i);
        m.state[i] = static_cast<std::uint8_t>(s | kSourced);
    }
    return m.source[i];
}

// The mesh's tables as the faces' loop reads them, taken out of `opt` once:
// for all the compiler knows, each byte of a plane written through a char
// pointer could change them, and it would load them again for every face.
struct FaceView {
    const Vertex* points;
    Vertex* rounded;
    std::uint8_t* state;
    bool dense;
    ObjectTables::PointText* ptext;
    std::uint8_t* ptext_len;
};

FaceView face_view(PlainMesh& m) {
    ObjectTables& t = opt.obj;
    FaceView v;
    v.points = m.points;
    v.rounded = m.rounded.get();
    v.state = m.state.data();
    v.dense = m.dense;
    v.ptext = t.ptext.get();
    v.ptext_len = t.ptext_len.data();
    return v;
}

// The rounded point of corner i, rounded now if it was not.
BRENNIK_INLINE const float* rounded_corner(const FaceView& v, std::uint32_t i) {
    float* r = v.rounded[i].v;
    if (!v.dense && (v.state[i] & kIsRounded) == 0) {
        round_point(r, v.points[i].v);
        v.state[i] = static_cast<std::uint8_t>(
            kIsRounded | (has_zero(v.points[i].v) ? kHasZero : std::uint8_t{0}));
    }
    return r;
}

void open_brush(PlainMesh& m) {
    m.file = &begin_object(modes::Entity::world, *m.main_file);
    m.file->put("{");
}

CachedPoint cached_point(const FaceView& v, std::uint32_t i) {
    return CachedPoint{v.points[i].v, v.ptext[i].text, &v.ptext_len[i]};
}

// Writes the plane of the kept face of corners i0, i1, i2 when the toggle,
// opt.timr kept in `timr` while the faces go by, picks it.
template <bool kZeros, bool kCache>
BRENNIK_INLINE void keep_face(PlainMesh& m, const FaceView& v, int& timr, std::uint32_t i0,
                              std::uint32_t i1, std::uint32_t i2) {
    if (m.file == nullptr) open_brush(m);
    if constexpr (kZeros) {
        // In the order the vertex hash would have met them.
        i0 = print_as(m, i0);
        i1 = print_as(m, i1);
        i2 = print_as(m, i2);
    }
    if (++timr > 1) timr = 0;
    if (timr != 0) return;
    if constexpr (kCache) {
        const CachedPoint a = cached_point(v, i0);
        const CachedPoint b = cached_point(v, i1);
        const CachedPoint c = cached_point(v, i2);
        write_plane(*m.file, &a, &b, &c, m.tail);
        a.keep();
        b.keep();
        c.keep();
    } else {
        write_plane(*m.file, v.points[i0].v, v.points[i1].v, v.points[i2].v, m.tail);
    }
}

template <bool kZeros, bool kCache>
void brush_faces(PlainMesh& m, const Corners* faces, std::size_t count) {
    const FaceView v = face_view(m);
    int timr = opt.timr;
    for (std::size_t k = 0; k < count; ++k) {
        const Corners& f = faces[k];
        const std::uint32_t i0 = f.a, i1 = f.c, i2 = f.b;
        if (degenerate_rounded(rounded_corner(v, i0), rounded_corner(v, i1), rounded_corner(v, i2)))
            continue;
        keep_face<kZeros, kCache>(m, v, timr, i0, i1, i2);
    }
    opt.timr = timr;
}

// Whether some coordinate of the n points is zero (either sign): four at a
// time where the processor allows. Most meshes have none, and then no
// corner needs a look-up.
bool any_zero(const Vertex* points, std::uint32_t n) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(points);
    const std::size_t floats = 3 * std::size_t{n};
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    __m128 found = _mm_setzero_ps();
    for (; i + 4 <= floats; i += 4) {
        const __m128 x =
            _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i)));
        found = _mm_or_ps(found, _mm_cmpeq_ps(x, _mm_setzero_ps()));
    }
    if (_mm_movemask_ps(found) != 0) return true;
#endif
    for (; i < floats; ++i) {
        float x;
        std::memcpy(&x, bytes + 4 * i, 4);
        if (x == 0.0f) return true;
    }
    return false;
}

// Rounds all n points into `out`, two at a time where the processor
// allows, as opt_round_vertices does.
void round_all(Vertex* out, const Vertex* points, std::uint32_t n) {
    std::uint32_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; i + 1 < n; i += 2) {
        if (!round_two(out[i].v, out[i + 1].v, points[i].v, points[i + 1].v)) {
            round_point(out[i].v, points[i].v);
            round_point(out[i + 1].v, points[i + 1].v);
        }
    }
#endif
    for (; i < n; ++i) round_point(out[i].v, points[i].v);
}

} // namespace

void opt_begin_brush(const Vertex* points, std::uint32_t count, std::size_t faces,
                     OutFile& main_file) {
    PlainMesh& m = opt.plain;
    m.points = points;
    m.count = count;
    m.file = nullptr;
    m.main_file = &main_file;
    // Points in more planes than a strip's are printed once and kept, as
    // the brush writer keeps them.
    m.cache = 2 * faces >= 3 * std::size_t{count};
    // A mesh whose faces can name every point has them all rounded at once;
    // one with more points than that rounds each at its first face.
    m.dense = count <= 3 * faces;
    or_abort("Insufficient memory for vertices.", [&] {
        if (m.rounded_size < count) {
            m.rounded = std::make_unique_for_overwrite<Vertex[]>(count);
            m.rounded_size = count;
        }
        if (m.cache) {
            ObjectTables& t = opt.obj;
            t.ptext_len.assign(count, 0);
            if (t.ptext_size < count) {
                t.ptext = std::make_unique_for_overwrite<ObjectTables::PointText[]>(count);
                t.ptext_size = count;
            }
        }
    });
    std::size_t zeros = 0;
    if (m.dense) {
        round_all(m.rounded.get(), points, count);
        m.zeros = any_zero(points, count);
        if (m.zeros) {
            for (std::uint32_t i = 0; i < count; ++i)
                if (has_zero(points[i].v)) ++zeros;
            or_abort("Insufficient memory for vertices.", [&] {
                m.state.resize(count);
                m.source.resize(count);
            });
            for (std::uint32_t i = 0; i < count; ++i)
                m.state[i] = has_zero(points[i].v) ? kHasZero : std::uint8_t{0};
        }
    } else {
        // Which points have a zero coordinate is known only as they are
        // rounded.
        m.zeros = true;
        or_abort("Insufficient memory for vertices.", [&] {
            m.state.assign(count, 0);
            m.source.resize(count);
        });
    }
    if (m.zeros) size_zeros(m, zeros);
}

void opt_brush_faces(const Corners* faces, std::size_t count) {
    PlainMesh& m = opt.plain;
    const ObjectTables& t = opt.obj;
    char* end = put_tail(m.tail.text, t.ttable[t.texture_index]);
    m.tail.len = static_cast<std::uint8_t>(end - m.tail.text);
    if (m.zeros) {
        if (m.cache)
            brush_faces<true, true>(m, faces, count);
        else
            brush_faces<true, false>(m, faces, count);
    } else {
        if (m.cache)
            brush_faces<false, true>(m, faces, count);
        else
            brush_faces<false, false>(m, faces, count);
    }
}

void opt_end_brush() {
    PlainMesh& m = opt.plain;
    // An object without a kept face writes nothing and leaves its tables,
    // and the texture names in them, to the next object, as opt_write_file
    // does.
    if (m.file != nullptr) {
        m.file->put("\n}\n");
        end_object(modes::Entity::world, *m.file);
        cleanup_object();
    }
    m.file = nullptr;
    m.points = nullptr;
}

} // namespace torvell
