// Object tables: shared vertices, texture names and the accepted triangles
// of the mesh object being collected.
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "torvell/state.h"
#include "torvell/torvell.h"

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

// Hash for the larger tables: the coordinates' bits, with -0 taken as +0 so
// that equal points agree.
std::uint32_t point_hash(float x, float y, float z) {
    std::uint64_t a = std::bit_cast<std::uint32_t>(x + 0.0f);
    std::uint64_t b = std::bit_cast<std::uint32_t>(y + 0.0f);
    std::uint64_t c = std::bit_cast<std::uint32_t>(z + 0.0f);
    std::uint64_t h =
        (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (c * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t bucket_of(const ObjectTables& t, float x, float y, float z) {
    if (t.hash_mask == 0) return vert_bucket(x, y, z);
    return point_hash(x, y, z) & t.hash_mask;
}

// Sizes the hash for `expected` vertices: the 1000 buckets of the classic
// function for small objects, a power of two for larger ones. Which
// bucket a point lands in changes no output.
void size_hash(ObjectTables& t, std::size_t expected) {
    if (expected <= kSmallBuckets) {
        t.hash_mask = 0;
        t.vert_hash.assign(kSmallBuckets, kNone);
    } else {
        std::size_t n = std::bit_ceil(expected);
        t.hash_mask = static_cast<std::uint32_t>(n - 1);
        t.vert_hash.assign(n, kNone);
    }
    for (std::uint32_t i = 0; i < t.vtable.size(); ++i) {
        const float* v = t.vtable[i].v;
        std::uint32_t b = bucket_of(t, v[0], v[1], v[2]);
        t.chain[i] = t.vert_hash[b];
        t.vert_hash[b] = i;
    }
}

void init_object() {
    ObjectTables& t = opt.obj;
    t.have_last = false;
    t.last_texture[0] = '\0';
    or_abort("Insufficient memory for textures.", [&] {
        t.ttable.clear();
        t.ttable.reserve(10);
    });
    t.vmax = opt.vert_init > 0 ? opt.vert_init : 1000;
    or_abort("Insufficient memory for vertices.", [&] {
        t.vtable.clear();
        t.vtable.reserve(t.vmax);
        t.chain.clear();
        t.chain.reserve(t.vmax);
    });
    or_abort("Insufficient memory for vertex hash table.", [&] { size_hash(t, t.vmax); });
    or_abort("Insufficient memory for group list.", [&] {
        t.groot.index.clear();
        t.groot.obj_cnt = 0;
    });
    t.initialized = 1;
}

std::uint32_t texture_lookup(const char* texture_name) {
    ObjectTables& t = opt.obj;
    for (std::size_t i = t.ttable.size(); i-- > 0;)
        if (t.ttable[i] == texture_name) return static_cast<std::uint32_t>(i);
    or_abort("Insufficient memory for texture name.", [&] { t.ttable.emplace_back(texture_name); });
    return static_cast<std::uint32_t>(t.ttable.size() - 1);
}

std::uint32_t vert_lookup(float x, float y, float z) {
    ObjectTables& t = opt.obj;
    std::uint32_t b = bucket_of(t, x, y, z);
    for (std::uint32_t i = t.vert_hash[b]; i != kNone; i = t.chain[i]) {
        const float* v = t.vtable[i].v;
        if (v[0] == x && v[1] == y && v[2] == z) return i;
    }
    auto index = static_cast<std::uint32_t>(t.vtable.size());
    or_abort("Insufficient memory for vertices.\n", [&] {
        t.vtable.push_back(Point{{x, y, z}});
        t.chain.push_back(t.vert_hash[b]);
    });
    t.vert_hash[b] = index;
    // A table that outgrows what it was sized for (the object had more
    // distinct points than announced) gets a wider hash.
    if (t.vtable.size() > t.vmax) {
        t.vmax = t.vtable.size() + 100;
        if (t.vtable.size() > 4 * (t.hash_mask == 0 ? kSmallBuckets : t.hash_mask + 1u))
            or_abort("Insufficient memory for hash table.",
                     [&] { size_hash(t, 2 * t.vtable.size()); });
    }
    return index;
}

} // namespace

unsigned vert_bucket(float x, float y, float z) {
    auto h = static_cast<std::uint16_t>(hash_part(x, 326.4) ^ hash_part(y, 694.7) ^
                                        hash_part(z, 1423.6));
    return h % kSmallBuckets;
}

int degen_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
              float cz) {
    double fact = opt.fact;
    auto r = [fact](float v) {
        return static_cast<float>(std::floor(static_cast<double>(v) * fact + 0.5) / fact);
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
    if (degen_tri(ax, ay, az, bx, by, bz, cx, cy, cz) != 0) return -1;
    ObjectTables& t = opt.obj;
    if (t.initialized == 0) init_object();
    Triangle tri{};
    tri.vert[0] = vert_lookup(ax, ay, az);
    tri.vert[1] = vert_lookup(bx, by, bz);
    tri.vert[2] = vert_lookup(cx, cy, cz);
    tri.text_index = t.texture_index;
    tri.text_type = t.texture_type;
    tri.flag = 0;
    or_abort("Insufficient memory for new triangles.", [&] { t.groot.index.push_back(tri); });
    ++t.groot.obj_cnt;
    return 0;
}

void cleanup_object() {
    ObjectTables& t = opt.obj;
    t.vtable.clear();
    t.chain.clear();
    t.ttable.clear();
    t.groot.index.clear();
    t.groot.obj_cnt = 0;
    t.initialized = 0;
}

TablesView opt_tables() {
    const ObjectTables& t = opt.obj;
    return {t.initialized, t.vtable.size(), t.ttable.size(), t.groot.index.size(), t.vmax};
}

} // namespace torvell
