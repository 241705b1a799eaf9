// Object tables: shared vertices, texture names and the accepted triangles
// of the mesh object being collected.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "torvell/abort.h"
#include "torvell/inspect.h"
#include "torvell/names.h"
#include "torvell/state.h"
#include "torvell/torvell.h"
#include "vect/vect.h"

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

// Up to this many textures an object's texture names are searched one by
// one; beyond, through an index.
constexpr std::size_t kFewTextures = 16;

// A point that is not a number equals no point, not even itself: it is
// never looked for and never kept in a hash, where many of them would share
// a bucket or slot for nothing.
bool not_a_number(const float* v) {
    return v[0] != v[0] || v[1] != v[1] || v[2] != v[2];
}

// Hash for the larger tables: the coordinates' bits, with -0 taken as +0 so
// that equal points agree.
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

// Sizes the hash for `expected` vertices and enters the table's points.
// Small objects use the 1000 buckets of the classic function, chained
// through `chain`; larger ones an open-addressed table of at least twice
// as many slots, each holding its point, so that a look-up touches one
// cache line. Which bucket or slot a point takes changes no output.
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

void init_object() {
    ObjectTables& t = opt.obj;
    t.have_last = false;
    t.last_texture[0] = '\0';
    or_abort("Insufficient memory for textures.", [&] {
        t.ttable.clear();
        t.ttable.reserve(10);
    });
    if (!t.tindex.empty()) t.tindex.clear();
    t.vmax = opt.vert_init > 0 ? opt.vert_init : 1000;
    or_abort("Insufficient memory for vertices.", [&] {
        t.vtable.clear();
        t.vtable.reserve(t.vmax);
        t.chain.clear();
    });
    t.hash_ready = false; // sized at the first look-up
    or_abort("Insufficient memory for group list.", [&] {
        t.groot.index.clear();
        t.groot.obj_cnt = 0;
    });
    t.initialized = 1;
}

std::uint32_t texture_lookup(const char* texture_name) {
    ObjectTables& t = opt.obj;
    const std::string_view name(texture_name);
    if (t.ttable.size() <= kFewTextures) {
        for (std::size_t i = t.ttable.size(); i-- > 0;)
            if (t.ttable[i] == name) return static_cast<std::uint32_t>(i);
    } else {
        auto found = t.tindex.find(name);
        if (found != t.tindex.end()) return found->second;
    }
    auto index = static_cast<std::uint32_t>(t.ttable.size());
    or_abort("Insufficient memory for texture name.", [&] {
        t.ttable.emplace_back(name);
        // An object of many materials: once the table outgrows the search,
        // every name not yet in the index goes in.
        if (t.ttable.size() > kFewTextures)
            for (auto i = static_cast<std::uint32_t>(t.tindex.size()); i < t.ttable.size(); ++i)
                t.tindex.emplace(t.ttable[i], i);
    });
    return index;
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
        t.vtable.push_back(Point{{x, y, z}});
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

// Enters a point that needs no look-up (see corner_lookup) as a new entry.
BRENNIK_INLINE std::uint32_t add_unhashed(const float* v) {
    ObjectTables& t = opt.obj;
    auto index = static_cast<std::uint32_t>(t.vtable.size());
    if (index < t.vtable.capacity() && !(t.hash_ready && t.hash_mask == 0)) {
        t.vtable.push_back(Point{{v[0], v[1], v[2]}}); // room reserved: cannot fail
    } else {
        or_abort("Insufficient memory for vertices.\n", [&] {
            t.vtable.push_back(Point{{v[0], v[1], v[2]}});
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

// Adds the triangle of table entries a, b, c with the current texture. It
// is written in place field by field: a triangle composed on the stack and
// copied would store its one-byte fields and load them back as a word,
// which the processor cannot forward.
BRENNIK_INLINE void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    ObjectTables& t = opt.obj;
    std::vector<Triangle>& v = t.groot.index;
    if (v.size() == v.capacity())
        or_abort("Insufficient memory for new triangles.", [&] { v.reserve(2 * v.size() + 64); });
    v.emplace_back();
    Triangle& tri = v.back();
    tri.vert[0] = a;
    tri.vert[1] = b;
    tri.vert[2] = c;
    tri.text_index = t.texture_index;
    tri.text_type = t.texture_type;
    tri.flag = 0;
    ++t.groot.obj_cnt;
}

} // namespace

unsigned vert_bucket(float x, float y, float z) {
    auto h = static_cast<std::uint16_t>(hash_part(x, 326.4) ^ hash_part(y, 694.7) ^
                                        hash_part(z, 1423.6));
    return h % kSmallBuckets;
}

namespace {

// floor(x), exactly, without a library call: magnitudes of 2^52 and more
// are whole already, and so are infinities; NaN stays NaN.
BRENNIK_INLINE double floor_exact(double x) {
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    auto t = static_cast<double>(static_cast<long long>(x));
    return t > x ? t - 1.0 : t;
}

// Whether the triangle is certainly not degenerate, judged from its
// unrounded corners. Rounding a coordinate v to the decimal places and
// storing it back as a float moves it by at most move = 0.5 / fact +
// 2^-24 * (|v| + 1), so each edge component moves by at most eps, and each
// cross product component by at most 2 * D * eps + eps^2 (D the largest
// edge component) before its own last roundings. Asking for twice the
// bound over all three components, plus the limit, leaves a wide margin.
// Not a number or infinity is never certain.
bool clearly_not_degenerate(float ax, float ay, float az, float bx, float by, float bz, float cx,
                            float cy, float cz) {
    double abx = double(ax) - bx, aby = double(ay) - by, abz = double(az) - bz;
    double acx = double(ax) - cx, acy = double(ay) - cy, acz = double(az) - cz;
    double nx = aby * acz - abz * acy;
    double ny = abz * acx - abx * acz;
    double nz = abx * acy - aby * acx;
    double m = std::max({std::fabs(ax), std::fabs(ay), std::fabs(az), std::fabs(bx), std::fabs(by),
                         std::fabs(bz), std::fabs(cx), std::fabs(cy), std::fabs(cz)});
    double d = std::max({std::fabs(abx), std::fabs(aby), std::fabs(abz), std::fabs(acx),
                         std::fabs(acy), std::fabs(acz)});
    double move = 0.5 / opt.fact + (m + 1.0) * 0x1p-24;
    double eps = 2 * move + (d + 2 * move) * 0x1p-24;
    double bound = 2 * (2 * d * eps + eps * eps) + 1.0e-8;
    return nx * nx + ny * ny + nz * nz > 4 * 3 * bound * bound;
}

BRENNIK_INLINE void round_point(float* r, const float* v) {
    double fact = opt.fact;
    for (int k = 0; k < 3; ++k)
        r[k] = static_cast<float>(floor_exact(static_cast<double>(v[k]) * fact + 0.5) / fact);
}

// Vertex i's point v rounded to the decimal places, rounded once per mesh
// vertex: from the mesh's cache, or into `scratch` for a vertex beyond it.
BRENNIK_INLINE const float* rounded_point(const float* v, std::uint32_t i, float* scratch) {
    ObjectTables& t = opt.obj;
    if (i >= t.vmap.size()) {
        round_point(scratch, v);
        return scratch;
    }
    float* r = t.rounded[i].v;
    if (t.vmap[i] == kNone) {
        round_point(r, v);
        t.vmap[i] = kRounded;
    }
    return r;
}

// The degenerate test on rounded corners: differences in float, the cross
// product in double rounded to float, its length in double rounded to
// float, below 1e-8. A squared length of 1e-15 or more has a root above
// 3e-8, whose float is above the limit, so the root is taken only below.
BRENNIK_INLINE bool degenerate_rounded(const float* a, const float* b, const float* c) {
    float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    float ac[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    float norm[3];
    vect::vect_cross(norm, ab, ac);
    double x = norm[0], y = norm[1], z = norm[2];
    double s = x * x + y * y + z * z;
    if (s >= 1.0e-15) return false;
    return static_cast<double>(vect::vect_mag(norm)) < 1.0e-8;
}

} // namespace

int degen_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
              float cz) {
    if (clearly_not_degenerate(ax, ay, az, bx, by, bz, cx, cy, cz)) return 0;
    double fact = opt.fact;
    auto r = [fact](float v) {
        return static_cast<float>(floor_exact(static_cast<double>(v) * fact + 0.5) / fact);
    };
    float a[3] = {r(ax), r(ay), r(az)};
    float b[3] = {r(bx), r(by), r(bz)};
    float c[3] = {r(cx), r(cy), r(cz)};
    float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    float ac[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    float norm[3];
    vect::vect_cross(norm, ab, ac);
    float mag = vect::vect_mag(norm);
    return static_cast<double>(mag) < 1.0e-8 ? 1 : 0;
}

#if defined(__SSE2__) || defined(_M_X64)
namespace {

// round_point on the six coordinates of two points, two at a time: the same
// operations on each lane (multiply, add, floor, divide, round to float),
// the floor through 32-bit integers. False, with nothing stored, when a
// value is out of that range (or not a number). Each float is stored by
// itself: stored in pairs and loaded back as points, they would stall.
bool round_two(float* out0, float* out1, const float* in0, const float* in1) {
    const __m128d fact = _mm_set1_pd(opt.fact);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d limit = _mm_set1_pd(2147483647.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128 in[3] = {_mm_setr_ps(in0[0], in0[1], 0.0f, 0.0f),
                          _mm_setr_ps(in0[2], in1[0], 0.0f, 0.0f),
                          _mm_setr_ps(in1[1], in1[2], 0.0f, 0.0f)};
    __m128d x[3];
    int ok = 3;
    for (int k = 0; k < 3; ++k) {
        x[k] = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(in[k]), fact), half);
        ok &= _mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, x[k]), limit));
    }
    if (ok != 3) return false;
    __m128 r[3];
    for (int k = 0; k < 3; ++k) {
        __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x[k]));
        t = _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, x[k]), one));
        r[k] = _mm_cvtpd_ps(_mm_div_pd(t, fact));
    }
    float* dst[6] = {out0, out0 + 1, out0 + 2, out1, out1 + 1, out1 + 2};
    for (int k = 0; k < 3; ++k) {
        _mm_store_ss(dst[2 * k], r[k]);
        _mm_store_ss(dst[2 * k + 1], _mm_shuffle_ps(r[k], r[k], 1));
    }
    return true;
}

} // namespace
#endif

void opt_round_vertices(const Vertex* points, unsigned n) {
    ObjectTables& t = opt.obj;
    if (n > t.vmap.size()) n = static_cast<unsigned>(t.vmap.size());
    unsigned i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; i + 1 < n; i += 2) {
        if (!round_two(t.rounded[i].v, t.rounded[i + 1].v, points[i].v, points[i + 1].v)) {
            round_point(t.rounded[i].v, points[i].v);
            round_point(t.rounded[i + 1].v, points[i + 1].v);
        }
        t.vmap[i] = t.vmap[i + 1] = kRounded;
    }
#endif
    for (; i < n; ++i) {
        round_point(t.rounded[i].v, points[i].v);
        t.vmap[i] = kRounded;
    }
}

void opt_set_texture(const char* texture_name) {
    ObjectTables& t = opt.obj;
    if (t.initialized == 0) init_object();
    char name[64];
    copy_name(name, texture_name);
    cleanup_name(name);
    if (!t.have_last || std::strcmp(name, t.last_texture) != 0) {
        std::memcpy(t.last_texture, name, sizeof name);
        t.have_last = true;
        t.texture_index = texture_lookup(name);
    }
    t.texture_type = 1;
}

int opt_add_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
                float cz) {
    if (degen_tri(ax, ay, az, bx, by, bz, cx, cy, cz) != 0) {
        ++opt.dropped_faces;
        return -1;
    }
    if (opt.obj.initialized == 0) init_object();
    std::uint32_t a = vert_lookup(ax, ay, az);
    std::uint32_t b = vert_lookup(bx, by, bz);
    std::uint32_t c = vert_lookup(cx, cy, cz);
    add_triangle(a, b, c);
    return 0;
}

int opt_add_face(const float* a, const float* b, const float* c, unsigned ia, unsigned ib,
                 unsigned ic) {
    float sa[3], sb[3], sc[3];
    if (degenerate_rounded(rounded_point(a, ia, sa), rounded_point(b, ib, sb),
                           rounded_point(c, ic, sc))) {
        ++opt.dropped_faces;
        return -1;
    }
    if (opt.obj.initialized == 0) init_object();
    std::uint32_t va = corner_lookup(a, ia);
    std::uint32_t vb = corner_lookup(b, ib);
    std::uint32_t vc = corner_lookup(c, ic);
    add_triangle(va, vb, vc);
    return 0;
}

void opt_add_faces(const Vertex* points, const Corners* faces, std::size_t count) {
    ObjectTables& t = opt.obj;
    for (std::size_t k = 0; k < count; ++k) {
        const Corners& f = faces[k];
        const std::uint32_t i0 = f.a, i1 = f.c, i2 = f.b;
        if (degenerate_rounded(t.rounded[i0].v, t.rounded[i1].v, t.rounded[i2].v)) {
            ++opt.dropped_faces;
            continue;
        }
        if (t.initialized == 0) init_object();
        std::uint32_t v0 = corner_lookup(points[i0].v, i0);
        std::uint32_t v1 = corner_lookup(points[i1].v, i1);
        std::uint32_t v2 = corner_lookup(points[i2].v, i2);
        add_triangle(v0, v1, v2);
    }
}

void cleanup_object() {
    ObjectTables& t = opt.obj;
    t.vtable.clear();
    t.chain.clear();
    t.ttable.clear();
    if (!t.tindex.empty()) t.tindex.clear();
    t.groot.index.clear();
    t.groot.obj_cnt = 0;
    t.initialized = 0;
}

TablesView opt_tables() {
    const ObjectTables& t = opt.obj;
    return {t.initialized, t.vtable.size(), t.ttable.size(), t.groot.index.size(), t.vmax};
}

} // namespace torvell
