// The object tables' entry points: texture names, faces through the
// degenerate test and the vertex hash, and the accepted triangles of the
// mesh object being collected.
#include <cstring>
#include <new>

#include "torvell/abort.h"
#include "torvell/degenerate.h"
#include "torvell/inspect.h"
#include "torvell/names.h"
#include "torvell/state.h"
#include "torvell/torvell.h"
#include "torvell/vertex_hash.h"

namespace torvell {

namespace {

// Up to this many textures an object's texture names are searched one by
// one; beyond, through an index.
constexpr std::size_t kFewTextures = 16;

void init_object() {
    ObjectTables& t = opt.obj;
    t.have_last = false;
    t.last_texture[0] = '\0';
    or_abort("Insufficient memory for textures.", [&] {
        t.ttable.clear();
        t.ttable.reserve(10);
        t.tsize.clear();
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

// The mapping coordinates of the triangle just added, whose corners are
// the points i0, i1, i2 of the mesh.
void add_mapping(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
    ObjectTables& t = opt.obj;
    or_abort("Insufficient memory for new triangles.", [&] {
        t.face_map.push_back({{t.mapping[i0], t.mapping[i1], t.mapping[i2]}});
    });
}

} // namespace

void opt_set_mapping(const Mapping* uv) {
    ObjectTables& t = opt.obj;
    t.mapping = uv;
    t.face_map.clear();
}

void opt_set_texture_size(std::uint32_t width, std::uint32_t height) {
    ObjectTables& t = opt.obj;
    if (t.initialized == 0) init_object();
    if (t.tsize.size() <= t.texture_index)
        or_abort("Insufficient memory for textures.",
                 [&] { t.tsize.resize(std::size_t{t.texture_index} + 1); });
    t.tsize[t.texture_index] = {width, height};
}

void opt_round_vertices(const Vertex* points, unsigned n) {
    ObjectTables& t = opt.obj;
    prepare_vmap(t);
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
    prepare_vmap(opt.obj);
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
    if (opt.obj.mapping != nullptr) add_mapping(ia, ib, ic);
    return 0;
}

void opt_add_faces(const Vertex* points, const Corners* faces, std::size_t count) {
    ObjectTables& t = opt.obj;
    prepare_vmap(t);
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
        if (t.mapping != nullptr) add_mapping(i0, i1, i2);
    }
}

void cleanup_object() {
    ObjectTables& t = opt.obj;
    t.vtable.clear();
    t.chain.clear();
    t.ttable.clear();
    t.tsize.clear();
    if (!t.tindex.empty()) t.tindex.clear();
    t.groot.index.clear();
    t.mapping = nullptr;
    t.face_map.clear();
    t.groot.obj_cnt = 0;
    t.initialized = 0;
}

TablesView opt_tables() {
    const ObjectTables& t = opt.obj;
    return {t.initialized, t.vtable.size(), t.ttable.size(), t.groot.index.size(), t.vmax};
}

} // namespace torvell
