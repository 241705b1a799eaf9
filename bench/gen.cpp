// Writes the benchmark scenes, deterministically: the same arguments always
// give the same bytes.
//
//   bench_gen boxes  FILE [--scale F] [--objects N] [--lights N]
//   bench_gen meshes FILE [--scale F] [--objects N]
//   bench_gen mixed  FILE [--scale F] [--objects N]
//   bench_gen points|faces|groups|objects|over|nans|materials FILE [--scale F] [--mb M]
//   bench_gen arcade|ring|dents|cavity|hollow FILE [--scale F] [--faces N]
//   bench_gen terrain|bumps|tiled FILE [--name NAME]
//
// boxes:  20,000 boxes of 12 faces with 200 lights among them (6.5 MB).
// meshes: 70 meshes of 65,535 vertices and 65,535 faces in six material
//         groups (101 MB).
// mixed:  17,473 meshes of many sizes, lights, cameras, hidden objects and
//         chunks the converter skips (301 MB).
//
// The slow shapes, 10 MB each (or M MB): counts that claim far more
// records than their chunks hold, so that the records run on over the
// chunks that follow, as a careless or hostile writer may make them.
// points:  one mesh of 8-byte point arrays, each claiming 65,535 points;
//          the last one's points 1 to 8 are a cube's, in the chunk after it.
// faces:   one mesh of 8-byte face arrays, each claiming 65,535 faces; the
//          last one's faces 1 to 12 are a cube's, in the chunk after it.
// groups:  a face array of 65,535 faces (a cube's 12, then degenerate ones)
//          and 11-byte material groups, each claiming 65,534 face numbers.
// objects: cubes, each with a point array claiming 65,535 points whose
//          first ones are in the chunk after it.
// over:    objects of 64 bytes, all alike, whose point and face arrays claim
//          65,535 points and 13,312 faces: both run over the objects after
//          them, so each object's points are those of the one before it,
//          and every face comes out degenerate (the points its corners name
//          round to zero, or two corners are one point). No brush at all.
// nans:    meshes of 65,535 points that are not a number, each with a zero
//          coordinate, in faces of three of them (1.3 MB each): points of
//          one bit pattern that equal nothing.
// materials: strips of 65,533 faces, each face a material of its own named
//          by a group of its own (2.4 MB each).
//
// The solid-mode shapes: one closed mesh named with _SOL_, so that brennik
// fills it with convex brushes (see closed.h).
// arcade:  a wall of round-arched windows, 2,000 faces.
// ring:    a ring of a rounded moulding, 20,000 faces, which takes more
//          than the 4,096 brushes that solid mode makes of a part.
// dents:   a block carved with a grid of dents, 20,000 faces.
// cavity:  a box round a round hollow, 20,000 faces, every face of the
//          hollow reflex: solid mode's work budget stops it.
// hollow:  a box round a hollow of spikes, 4,000 faces: the hollow's
//          brushes carve the box into more pieces than they are.
//
// The modelling-mode shapes: one object of 65,535 faces named NAME
// (the shape's own without --name), so that a keyword in the name
// picks the mode and the same file without one gives the default
// conversion to compare with.
// terrain: one of the meshes scene's grids (65,535 vertices), whose heights
//          jump by up to 252 units between neighbours.
// bumps:   a smooth bumpy grid: 183 x 183 points 8 units apart, jittered by
//          up to 2 units, on hills 48 units high; its quads split in two,
//          the last 713 triangles left out.
// tiled:   a box of 592 units whose six sides are each a grid of 74 x 74
//          squares of 8 units, split in two, the last 177 triangles left
//          out (33,750 vertices): six planes.
//
// --scale multiplies the object counts (and the light count, and the
// solid shapes' faces); --objects, --lights and --faces set them outright.
// After writing, the tool prints what a correct conversion of the file
// must contain, one "key value" line each: bytes, objects, meshes, brushes
// (visible meshes with a triangle), triangles (of those), planes (every
// other triangle of the run) and entities (lights that are not switched
// off). For the solid shapes, whose brushes only brennik knows, it prints
// bytes, objects, meshes, triangles and entities.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "closed.h"
#include "kaldor/tags.h"

namespace {

using kaldor::Tag;

// splitmix64: a small generator whose sequence is fixed by its seed.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi), from 24 random bits.
    float uniform(float lo, float hi) {
        double u = static_cast<double>(next() >> 40) / 16777216.0;
        return static_cast<float>(lo + (hi - lo) * u);
    }
    // Uniform integer in [lo, hi].
    unsigned between(unsigned lo, unsigned hi) {
        return lo + static_cast<unsigned>(next() % (hi - lo + 1u));
    }

  private:
    std::uint64_t s_;
};

// Little-endian chunk bytes built in memory; open() returns the header's
// place and close() fills in the length once the contents are there.
class Buf {
  public:
    void u8(unsigned v) { b_ += static_cast<char>(v & 0xFFu); }
    void u16(unsigned v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
    }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void point(float x, float y, float z) {
        f32(x);
        f32(y);
        f32(z);
    }
    void str(std::string_view s) {
        b_ += s;
        b_ += '\0';
    }
    // Filler that nobody reads; it draws on no generator, so adding some
    // leaves the geometry as it was.
    void filler(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) u8(static_cast<unsigned>(i * 131u + (i >> 8)));
    }
    std::size_t open(Tag tag) {
        std::size_t at = b_.size();
        u16(kaldor::raw(tag));
        u32(0);
        return at;
    }
    void close(std::size_t at) {
        auto len = static_cast<std::uint32_t>(b_.size() - at);
        for (std::size_t i = 0; i < 4; ++i)
            b_[at + 2 + i] = static_cast<char>((len >> (8 * i)) & 0xFFu);
    }
    const std::string& data() const { return b_; }
    void clear() { b_.clear(); }

  private:
    std::string b_;
};

struct Stats {
    std::uint64_t objects = 0;
    std::uint64_t meshes = 0;
    std::uint64_t brushes = 0;
    std::uint64_t triangles = 0;
    std::uint64_t entities = 0;
};

// The scene file: the outermost chunks are written with a zero length and
// patched when they end, so objects go to disk one at a time.
class SceneFile {
  public:
    explicit SceneFile(const char* path) : f_(std::fopen(path, "wb")) {
        if (f_ == nullptr) {
            std::perror(path);
            std::exit(1);
        }
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
    }
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;
    void begin(Tag tag) {
        open_.push_back(pos_);
        Buf h;
        h.u16(kaldor::raw(tag));
        h.u32(0);
        put(h);
    }
    void end() {
        std::uint64_t at = open_.back();
        open_.pop_back();
        std::uint64_t len = pos_ - at;
        if (len > 0xFFFFFFFFull) fail("scene too large for a 3DS file");
        Buf l;
        l.u32(static_cast<std::uint32_t>(len));
        if (std::fflush(f_) != 0 || fseeko(f_, static_cast<off_t>(at + 2), SEEK_SET) != 0 ||
            std::fwrite(l.data().data(), 1, 4, f_) != 4 ||
            fseeko(f_, static_cast<off_t>(pos_), SEEK_SET) != 0)
            fail("cannot patch a chunk length");
    }
    void put(const Buf& b) {
        const std::string& d = b.data();
        if (std::fwrite(d.data(), 1, d.size(), f_) != d.size()) fail("write failed");
        pos_ += d.size();
    }
    std::uint64_t finish() {
        if (std::fclose(f_) != 0) fail("close failed");
        f_ = nullptr;
        return pos_;
    }

  private:
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "bench_gen: %s\n", what);
        std::exit(1);
    }
    std::FILE* f_;
    std::uint64_t pos_ = 0;
    std::vector<std::uint64_t> open_;
};

using Vec3 = std::array<float, 3>;
using Tri = std::array<unsigned, 3>;

struct Group {
    std::string material;
    std::vector<unsigned> faces;
};

struct Mesh {
    std::vector<Vec3> v;
    std::vector<Tri> f;
    std::vector<Group> groups;
};

struct MeshExtras {
    bool matrix = true;
    bool uv = false;
    bool point_flags = false;
    bool smoothing = false;
    bool hidden = false;
    bool unknown = false; // a chunk inside the named object that nothing reads
};

std::string numbered(const char* stem, std::uint64_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%05llu", stem, static_cast<unsigned long long>(i));
    return name;
}

void colour_24(Buf& b, unsigned r, unsigned g, unsigned bl) {
    std::size_t c = b.open(Tag::colour_24);
    b.u8(r);
    b.u8(g);
    b.u8(bl);
    b.close(c);
}

void pct(Buf& b, unsigned v) {
    std::size_t c = b.open(Tag::int_percentage);
    b.u16(v);
    b.close(c);
}

// A material entry with colours, shininess and a texture map.
void material(Buf& b, const std::string& name, Rng& rng) {
    std::size_t e = b.open(Tag::mat_entry);
    std::size_t n = b.open(Tag::mat_name);
    b.str(name);
    b.close(n);
    for (Tag tag : {Tag::mat_ambient, Tag::mat_diffuse, Tag::mat_specular}) {
        std::size_t c = b.open(tag);
        colour_24(b, rng.between(0, 255), rng.between(0, 255), rng.between(0, 255));
        b.close(c);
    }
    std::size_t s = b.open(Tag::mat_shininess);
    pct(b, rng.between(0, 100));
    b.close(s);
    std::size_t t = b.open(Tag::mat_texmap);
    pct(b, 100);
    std::size_t m = b.open(Tag::mat_mapname);
    b.str(name.substr(0, 8) + ".gif");
    b.close(m);
    b.close(t);
    b.close(e);
}

void mesh_object(Buf& b, const std::string& name, const Mesh& mesh, const MeshExtras& x, Rng& rng,
                 Stats& st) {
    std::size_t obj = b.open(Tag::named_object);
    b.str(name);
    std::size_t tri = b.open(Tag::n_tri_object);
    std::size_t pts = b.open(Tag::point_array);
    b.u16(static_cast<unsigned>(mesh.v.size()));
    for (const Vec3& p : mesh.v) b.point(p[0], p[1], p[2]);
    b.close(pts);
    if (x.point_flags) {
        std::size_t c = b.open(Tag::point_flag_array);
        b.u16(static_cast<unsigned>(mesh.v.size()));
        for (std::size_t i = 0; i < mesh.v.size(); ++i) b.u16(0);
        b.close(c);
    }
    if (x.uv) {
        std::size_t c = b.open(Tag::tex_verts);
        b.u16(static_cast<unsigned>(mesh.v.size()));
        for (std::size_t i = 0; i < mesh.v.size(); ++i) {
            b.f32(rng.uniform(0.0f, 1.0f));
            b.f32(rng.uniform(0.0f, 1.0f));
        }
        b.close(c);
    }
    std::size_t fc = b.open(Tag::face_array);
    b.u16(static_cast<unsigned>(mesh.f.size()));
    for (const Tri& t : mesh.f) {
        b.u16(t[0]);
        b.u16(t[1]);
        b.u16(t[2]);
        b.u16(7); // edge flags
    }
    for (const Group& g : mesh.groups) {
        std::size_t c = b.open(Tag::msh_mat_group);
        b.str(g.material);
        b.u16(static_cast<unsigned>(g.faces.size()));
        for (unsigned f : g.faces) b.u16(f);
        b.close(c);
    }
    if (x.smoothing) {
        std::size_t c = b.open(Tag::smooth_group);
        for (std::size_t i = 0; i < mesh.f.size(); ++i) b.u32(1);
        b.close(c);
    }
    b.close(fc);
    if (x.matrix) {
        std::size_t c = b.open(Tag::mesh_matrix);
        b.point(1, 0, 0);
        b.point(0, 1, 0);
        b.point(0, 0, 1);
        b.point(0, 0, 0);
        b.close(c);
    }
    b.close(tri);
    if (x.hidden) b.close(b.open(Tag::obj_hidden));
    if (x.unknown) {
        std::size_t c = b.open(Tag::obj_vis_lofter);
        b.filler(24);
        b.close(c);
    }
    b.close(obj);

    ++st.objects;
    ++st.meshes;
    if (!x.hidden && !mesh.f.empty()) {
        ++st.brushes;
        st.triangles += mesh.f.size();
    }
}

enum class LightKind { omni, spot, off };

void light_object(Buf& b, const std::string& name, Vec3 pos, LightKind kind, Rng& rng, Stats& st) {
    std::size_t obj = b.open(Tag::named_object);
    b.str(name);
    std::size_t l = b.open(Tag::n_direct_light);
    b.point(pos[0], pos[1], pos[2]);
    colour_24(b, 255, rng.between(128, 255), rng.between(64, 255));
    if (kind == LightKind::spot) {
        std::size_t s = b.open(Tag::dl_spotlight);
        b.point(pos[0] + 10.0f, pos[1] - 10.0f, pos[2] - 100.0f);
        b.f32(30.0f);
        b.f32(45.0f);
        b.close(s);
    }
    if (kind == LightKind::off) b.close(b.open(Tag::dl_off));
    std::size_t mult = b.open(Tag::dl_multiplier); // read by nobody
    b.f32(1.0f);
    b.close(mult);
    b.close(l);
    b.close(obj);
    ++st.objects;
    if (kind != LightKind::off) ++st.entities;
}

void camera_object(Buf& b, const std::string& name, Rng& rng, Stats& st) {
    std::size_t obj = b.open(Tag::named_object);
    b.str(name);
    std::size_t c = b.open(Tag::n_camera);
    b.point(rng.uniform(-5000, 5000), rng.uniform(-5000, 5000), rng.uniform(0, 2000));
    b.point(0, 0, 0);
    b.f32(0.0f);
    b.f32(rng.uniform(20.0f, 80.0f));
    std::size_t r = b.open(Tag::cam_ranges);
    b.f32(1.0f);
    b.f32(10000.0f);
    b.close(r);
    b.close(c);
    b.close(obj);
    ++st.objects;
}

// The 12 faces of a box, two per side; the corners are numbered as in
// box_points().
const std::array<Tri, 12> kBoxFaces = {{{0, 3, 2},
                                        {2, 1, 0},
                                        {4, 5, 6},
                                        {6, 7, 4},
                                        {0, 1, 5},
                                        {5, 4, 0},
                                        {1, 2, 6},
                                        {6, 5, 1},
                                        {2, 3, 7},
                                        {7, 6, 2},
                                        {3, 0, 4},
                                        {4, 7, 3}}};

Mesh box(Vec3 o, Vec3 s, const std::string& mtl) {
    Mesh m;
    m.v = {{o[0], o[1], o[2]},
           {o[0] + s[0], o[1], o[2]},
           {o[0] + s[0], o[1] + s[1], o[2]},
           {o[0], o[1] + s[1], o[2]},
           {o[0], o[1], o[2] + s[2]},
           {o[0] + s[0], o[1], o[2] + s[2]},
           {o[0] + s[0], o[1] + s[1], o[2] + s[2]},
           {o[0], o[1] + s[1], o[2] + s[2]}};
    m.f.assign(kBoxFaces.begin(), kBoxFaces.end());
    Group g{mtl, {}};
    for (unsigned i = 0; i < 12; ++i) g.faces.push_back(i);
    m.groups.push_back(std::move(g));
    return m;
}

// A height field of w x h grid points, of which the first `nverts` (row by
// row) are used. Each point is jittered by less than a quarter step, so all
// coordinates differ and no triangle is degenerate. The faces are the lower
// triangles of every quad whose corners exist, then the upper ones, up to
// `nfaces`.
Mesh grid(unsigned w, unsigned h, unsigned nverts, unsigned nfaces, Vec3 o, float step, Rng& rng) {
    Mesh m;
    float j = 0.24f * step;
    m.v.reserve(nverts);
    for (unsigned k = 0; k < nverts; ++k) {
        unsigned c = k % w, r = k / w;
        float x = o[0] + static_cast<float>(c) * step + rng.uniform(-j, j);
        float y = o[1] + static_cast<float>(r) * step + rng.uniform(-j, j);
        float z =
            o[2] + static_cast<float>((c * 37u + r * 91u) % 64u) * 0.5f * step + rng.uniform(-j, j);
        m.v.push_back({x, y, z});
    }
    for (int pass = 0; pass < 2 && m.f.size() < nfaces; ++pass) {
        for (unsigned r = 0; r + 1 < h && m.f.size() < nfaces; ++r) {
            for (unsigned c = 0; c + 1 < w && m.f.size() < nfaces; ++c) {
                unsigned p00 = r * w + c, p10 = p00 + 1, p01 = p00 + w, p11 = p01 + 1;
                Tri t = pass == 0 ? Tri{p00, p10, p01} : Tri{p10, p11, p01};
                if (t[0] < nverts && t[1] < nverts && t[2] < nverts) m.f.push_back(t);
            }
        }
    }
    return m;
}

// Splits the faces into runs of `run` faces and gives the runs the
// materials in turn.
void banded_groups(Mesh& m, const std::vector<std::string>& mtls, unsigned first, unsigned count,
                   unsigned run) {
    for (unsigned g = 0; g < count; ++g) m.groups.push_back({mtls[(first + g) % mtls.size()], {}});
    for (unsigned i = 0; i < m.f.size(); ++i) m.groups[(i / run) % count].faces.push_back(i);
}

struct Options {
    std::string kind;
    std::string file;
    double scale = 1.0;
    long objects = -1;
    long lights = -1;
    double mb = -1.0;
    long faces = -1;
    std::string name;
};

std::uint64_t scaled(double base, double scale) {
    double n = std::floor(base * scale + 0.5);
    return n < 1.0 ? 1 : static_cast<std::uint64_t>(n);
}

void header(SceneFile& out, unsigned version) {
    Buf b;
    std::size_t v = b.open(Tag::m3d_version);
    b.u32(version);
    b.close(v);
    out.put(b);
}

void mdata_header(SceneFile& out, const std::vector<std::string>& mtls, Rng& rng) {
    Buf b;
    std::size_t v = b.open(Tag::mesh_version);
    b.u32(3);
    b.close(v);
    std::size_t s = b.open(Tag::master_scale);
    b.f32(1.0f);
    b.close(s);
    for (const std::string& m : mtls) material(b, m, rng);
    out.put(b);
}

Stats gen_boxes(SceneFile& out, const Options& o) {
    Stats st;
    Rng rng(0x626f786573ull);
    std::uint64_t nboxes =
        o.objects >= 0 ? static_cast<std::uint64_t>(o.objects) : scaled(20000, o.scale);
    std::uint64_t nlights =
        o.lights >= 0 ? static_cast<std::uint64_t>(o.lights) : scaled(200, o.scale);
    const std::vector<std::string> mtls = {"BRICK", "STONE", "METAL1", "WOOD_PLANK", "GRASS"};
    header(out, 3);
    out.begin(Tag::mdata);
    mdata_header(out, mtls, rng);
    std::uint64_t every = nlights > 0 ? (nboxes + nlights - 1) / nlights : 0;
    std::uint64_t lit = 0;
    Buf b;
    for (std::uint64_t i = 0; i < nboxes; ++i) {
        b.clear();
        float gx = static_cast<float>(i % 141) * 96.0f, gy = static_cast<float>(i / 141) * 96.0f;
        Vec3 org = {gx + rng.uniform(-8, 8), gy + rng.uniform(-8, 8), rng.uniform(0, 256)};
        Vec3 size = {rng.uniform(16, 64), rng.uniform(16, 64), rng.uniform(16, 64)};
        mesh_object(b, numbered("box", i), box(org, size, mtls[i % mtls.size()]), MeshExtras{}, rng,
                    st);
        if (every > 0 && (i + 1) % every == 0 && lit < nlights) {
            LightKind k = lit % 20 == 19 ? LightKind::off
                          : lit % 4 == 3 ? LightKind::spot
                                         : LightKind::omni;
            light_object(b, numbered(k == LightKind::spot ? "spot" : "lamp", lit),
                         {gx, gy, rng.uniform(300, 400)}, k, rng, st);
            ++lit;
        }
        out.put(b);
    }
    out.end();
    return st;
}

Stats gen_meshes(SceneFile& out, const Options& o) {
    Stats st;
    Rng rng(0x6d6573686573ull);
    std::uint64_t n = o.objects >= 0 ? static_cast<std::uint64_t>(o.objects) : scaled(70, o.scale);
    const std::vector<std::string> mtls = {"ROCK", "SAND", "MUD", "SNOW", "MOSS", "ICE"};
    header(out, 3);
    out.begin(Tag::mdata);
    mdata_header(out, mtls, rng);
    Buf b;
    for (std::uint64_t i = 0; i < n; ++i) {
        b.clear();
        Vec3 org = {static_cast<float>(i % 10) * 2400.0f, static_cast<float>(i / 10) * 2400.0f,
                    0.0f};
        Mesh m = grid(256, 256, 65535, 65535, org, 8.0f, rng);
        banded_groups(m, mtls, 0, 6, 4096);
        mesh_object(b, numbered("terrain", i), m, MeshExtras{}, rng, st);
        out.put(b);
    }
    out.end();
    return st;
}

Stats gen_mixed(SceneFile& out, const Options& o) {
    Stats st;
    Rng rng(0x6d69786564ull);
    std::uint64_t n =
        o.objects >= 0 ? static_cast<std::uint64_t>(o.objects) : scaled(17473, o.scale);
    std::vector<std::string> mtls = {"Red Brick", "DEFAULT_1", "floor-tile", "2ceiling"};
    for (int i = 0; i < 20; ++i) mtls.push_back(numbered("MAT", static_cast<std::uint64_t>(i)));
    header(out, 3);
    out.begin(Tag::mdata);
    mdata_header(out, mtls, rng);
    {
        Buf b;
        std::size_t a = b.open(Tag::ambient_light);
        std::size_t c = b.open(Tag::colour_f);
        b.point(0.2f, 0.2f, 0.2f);
        b.close(c);
        b.close(a);
        std::size_t bg = b.open(Tag::solid_bgnd); // background colour
        colour_24(b, 0, 0, 64);
        b.close(bg);
        b.close(b.open(Tag::use_solid_bgnd));
        out.put(b);
    }
    Buf b;
    std::uint64_t lights = 0, cams = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        b.clear();
        unsigned w = rng.between(2, 38), h = rng.between(2, 37);
        Vec3 org = {static_cast<float>(i % 128) * 600.0f, static_cast<float>(i / 128) * 600.0f,
                    rng.uniform(-100, 100)};
        Mesh m = grid(w, h, w * h, 2 * (w - 1) * (h - 1), org, rng.uniform(2, 16), rng);
        // One to three materials in bands; one mesh in eleven has no group,
        // so its faces take the default material.
        if (i % 11 != 5) {
            unsigned count = rng.between(1, 3);
            banded_groups(m, mtls, rng.between(0, static_cast<unsigned>(mtls.size() - 1)), count,
                          rng.between(8, 256));
        }
        MeshExtras x;
        x.uv = i % 3 != 0;
        x.point_flags = i % 3 == 1;
        x.smoothing = true;
        x.hidden = i % 97 == 13;
        x.unknown = i % 7 == 2;
        mesh_object(b, numbered("obj", i), m, x, rng, st);
        if (i % 50 == 25) {
            LightKind k = lights % 9 == 4   ? LightKind::off
                          : lights % 3 == 1 ? LightKind::spot
                                            : LightKind::omni;
            light_object(b, numbered(k == LightKind::spot ? "spot" : "omni", lights),
                         {org[0], org[1], org[2] + 500.0f}, k, rng, st);
            ++lights;
        }
        if (i % 500 == 250) camera_object(b, numbered("cam", cams++), rng, st);
        if (i % 171 == 85) {
            std::size_t u = b.open(Tag{0x7777}); // a large chunk of a kind nobody reads
            b.filler(64 * 1024);
            b.close(u);
        }
        out.put(b);
    }
    out.end();
    return st;
}

// A chunk header claiming `count` records, with none of them in the chunk.
void claim(Buf& b, Tag tag, unsigned count) {
    b.u16(kaldor::raw(tag));
    b.u32(8);
    b.u16(count);
}

// Zeros in a chunk of tag 0, which nothing reads: room for the records that
// the last claims run on into.
void zero_pad(SceneFile& out, std::size_t n) {
    Buf b;
    std::size_t c = b.open(Tag{0x0000});
    for (std::size_t i = 0; i < n; ++i) b.u8(0);
    b.close(c);
    out.put(b);
}

// A chunk nothing reads whose body puts the cube's eight points where the
// records of an array ending just before it have their points 1 to 8.
void cube_points_after(Buf& b, float s) {
    std::size_t c = b.open(Tag{0x4199});
    b.filler(6);
    for (const Vec3& p : box({0, 0, 0}, {s, s, s}, "").v) b.point(p[0], p[1], p[2]);
    b.close(c);
}

void cube_faces(Buf& b, unsigned offset) {
    std::size_t c = b.open(Tag::face_array);
    b.u16(12);
    for (const Tri& t : kBoxFaces) {
        b.u16(t[0] + offset);
        b.u16(t[1] + offset);
        b.u16(t[2] + offset);
        b.u16(7);
    }
    b.close(c);
}

constexpr std::size_t kPointRun = 12 * 65535; // what a full point claim reads

// One object of the "over" shape, 64 bytes: a named object "over" whose
// mesh holds an empty chunk nobody reads (which sets where the points fall
// against the chunk headers), a point array claiming 65,535 points and a
// face array claiming 13,312 faces (0x3400), both with none of them, and a
// chunk of zeros nobody reads. Read as points, the bytes of such objects
// give either tiny values, which round to zero, or, where a point count's
// 0xFFFF falls, a point that is not a number; read as faces, each names
// two corners of one point or only points that round to zero.
void over_object(Buf& b) {
    std::size_t obj = b.open(Tag::named_object);
    b.str("over");
    std::size_t tri = b.open(Tag::n_tri_object);
    b.close(b.open(Tag{0x4199}));
    claim(b, Tag::point_array, 65535);
    claim(b, Tag::face_array, 13312);
    std::size_t pad = b.open(Tag{0x4199});
    for (int i = 0; i < 19; ++i) b.u8(0);
    b.close(pad);
    b.close(tri);
    b.close(obj);
}

Stats gen_slow(SceneFile& out, const Options& o) {
    Stats st;
    double mb = o.mb > 0 ? o.mb : 10.0 * o.scale;
    auto target = static_cast<std::uint64_t>(mb * 1e6);
    auto count = [&](std::uint64_t fixed, std::uint64_t each) -> std::uint64_t {
        return target > fixed + each ? (target - fixed) / each : 1;
    };
    header(out, 3);
    out.begin(Tag::mdata);
    Buf b;
    if (o.kind == "points") {
        std::size_t obj = b.open(Tag::named_object);
        b.str("points");
        std::size_t tri = b.open(Tag::n_tri_object);
        for (std::uint64_t i = count(kPointRun, 8); i > 0; --i) claim(b, Tag::point_array, 65535);
        cube_points_after(b, 64);
        cube_faces(b, 1);
        b.close(tri);
        b.close(obj);
        out.put(b);
        zero_pad(out, kPointRun);
        st.objects = st.meshes = st.brushes = 1;
        st.triangles = 12;
    } else if (o.kind == "faces") {
        std::size_t obj = b.open(Tag::named_object);
        b.str("faces");
        std::size_t tri = b.open(Tag::n_tri_object);
        // 128 points, the cube's first: the chunk headers that the last
        // claim's faces run over name points below 128.
        std::size_t pts = b.open(Tag::point_array);
        b.u16(128);
        std::vector<Vec3> v = box({0, 0, 0}, {64, 64, 64}, "").v;
        v.resize(128, Vec3{0, 0, 0});
        for (const Vec3& p : v) b.point(p[0], p[1], p[2]);
        b.close(pts);
        for (std::uint64_t i = count(8 * 65535, 8); i > 0; --i) claim(b, Tag::face_array, 65535);
        // Face 0 is this chunk's header, (1, 104, 0): degenerate. Faces 1 to
        // 12 are the cube's; the zeros after them are degenerate faces.
        std::size_t c = b.open(Tag{0x0001});
        b.u16(0);
        for (const Tri& t : kBoxFaces) {
            b.u16(t[0]);
            b.u16(t[1]);
            b.u16(t[2]);
            b.u16(7);
        }
        b.close(c);
        b.close(tri);
        b.close(obj);
        out.put(b);
        // Its header is the face (0, 10, 8): degenerate too.
        zero_pad(out, 0x80000 + 4);
        st.objects = st.meshes = st.brushes = 1;
        st.triangles = 12;
    } else if (o.kind == "groups") {
        std::size_t obj = b.open(Tag::named_object);
        b.str("groups");
        std::size_t tri = b.open(Tag::n_tri_object);
        std::size_t pts = b.open(Tag::point_array);
        b.u16(8);
        for (const Vec3& p : box({0, 0, 0}, {64, 64, 64}, "").v) b.point(p[0], p[1], p[2]);
        b.close(pts);
        std::size_t fc = b.open(Tag::face_array);
        b.u16(65535);
        for (unsigned i = 0; i < 65535; ++i) {
            const Tri t = i < 12 ? kBoxFaces[i] : Tri{0, 0, 0};
            b.u16(t[0]);
            b.u16(t[1]);
            b.u16(t[2]);
            b.u16(7);
        }
        // Every group's numbers run on over the groups after it; none of
        // their words is 0xFFFF, so each names a face.
        for (std::uint64_t i = count(8 * 65535 + 131072, 11); i > 0; --i) {
            std::size_t g = b.open(Tag::msh_mat_group);
            b.u8('A' + static_cast<unsigned>(i % 6));
            b.u8(0);
            b.u16(65534);
            b.u8(0);
            b.close(g);
        }
        b.close(fc);
        b.close(tri);
        b.close(obj);
        out.put(b);
        zero_pad(out, 131072);
        st.objects = st.meshes = st.brushes = 1;
        st.triangles = 12;
    } else if (o.kind == "over") {
        for (std::uint64_t i = count(kPointRun, 64); i > 0; --i) {
            b.clear();
            over_object(b);
            out.put(b);
            ++st.objects;
            ++st.meshes;
        }
        // Zeros for the last objects' records: a chunk of 0xC0000 bytes,
        // whose header, read as a face, names points that round to zero.
        zero_pad(out, 0xC0000 - 6);
    } else if (o.kind == "nans") {
        Mesh m;
        m.v.assign(65535, Vec3{0, std::numeric_limits<float>::quiet_NaN(), 0});
        for (unsigned i = 0; i + 2 < 65535; ++i) m.f.push_back({i, i + 1, i + 2});
        MeshExtras x;
        x.matrix = false;
        Rng rng(1);
        for (std::uint64_t i = count(0, 20 * 65535); i > 0; --i) {
            b.clear();
            mesh_object(b, numbered("nan", st.objects), m, x, rng, st);
            out.put(b);
        }
    } else if (o.kind == "materials") {
        Mesh m;
        for (unsigned i = 0; i < 65535; ++i)
            m.v.push_back({static_cast<float>(i % 4096), static_cast<float>(i % 2) * 8,
                           static_cast<float>(i / 4096 * 16 + i % 3 * 5)});
        for (unsigned i = 0; i + 2 < 65535; ++i) {
            m.f.push_back({i, i + 1, i + 2});
            m.groups.push_back({numbered("M", i), {i}});
        }
        MeshExtras x;
        x.matrix = false;
        Rng rng(1);
        for (std::uint64_t i = count(0, 2400000); i > 0; --i) {
            b.clear();
            mesh_object(b, numbered("mtl", st.objects), m, x, rng, st);
            out.put(b);
        }
    } else {
        for (std::uint64_t i = count(kPointRun, 240); i > 0; --i) {
            b.clear();
            std::size_t obj = b.open(Tag::named_object);
            b.str(numbered("cube", st.objects));
            std::size_t tri = b.open(Tag::n_tri_object);
            claim(b, Tag::point_array, 65535);
            cube_points_after(b, static_cast<float>(16 + st.objects % 64));
            cube_faces(b, 1);
            b.close(tri);
            b.close(obj);
            out.put(b);
            ++st.objects;
            ++st.meshes;
            ++st.brushes;
            st.triangles += 12;
        }
        zero_pad(out, kPointRun);
    }
    out.end();
    return st;
}

bool is_solid_shape(std::string_view kind) {
    return kind == "arcade" || kind == "ring" || kind == "dents" || kind == "cavity" ||
           kind == "hollow";
}

// One closed mesh under the solid-mode keyword.
Stats gen_solid(SceneFile& out, const Options& o) {
    Stats st;
    const double base = o.kind == "arcade" ? 2000 : o.kind == "hollow" ? 4000 : 20000;
    const std::uint64_t faces =
        o.faces > 0 ? static_cast<std::uint64_t>(o.faces) : scaled(base, o.scale);
    closed::Mesh c = o.kind == "arcade"   ? closed::arcade(faces)
                     : o.kind == "ring"   ? closed::ring(faces)
                     : o.kind == "dents"  ? closed::dents(faces)
                     : o.kind == "cavity" ? closed::cavity(faces, 0, 0)
                                          : closed::cavity(faces, 24, 0x686f6c6c6f77ull);
    if (!closed::is_closed(c)) {
        std::fprintf(stderr, "bench_gen: the %s mesh is not closed\n", o.kind.c_str());
        std::exit(1);
    }
    if (c.v.size() > 65535 || c.t.size() > 65535) {
        std::fprintf(stderr, "bench_gen: the %s mesh is too large for a 3DS object\n",
                     o.kind.c_str());
        std::exit(1);
    }
    Mesh m;
    for (const closed::P& p : c.v)
        m.v.push_back(
            {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    for (const closed::Tri& t : c.t) m.f.push_back({t[0], t[1], t[2]});
    Group g{"STONE", {}};
    for (unsigned i = 0; i < m.f.size(); ++i) g.faces.push_back(i);
    m.groups.push_back(std::move(g));
    Rng rng(1);
    header(out, 3);
    out.begin(Tag::mdata);
    mdata_header(out, {"STONE"}, rng);
    Buf b;
    mesh_object(b, o.kind + "_SOL_", m, MeshExtras{}, rng, st);
    out.put(b);
    out.end();
    return st;
}

bool is_mode_shape(std::string_view kind) {
    return kind == "terrain" || kind == "bumps" || kind == "tiled";
}

// The bumps shape: a grid of n x n points whose heights rise and fall
// smoothly, every quad split in two, faces past 65,535 left out.
Mesh bumpy_grid(unsigned n, float step, Rng& rng) {
    Mesh m;
    constexpr double kPi = 3.14159265358979323846;
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = 0; c < n; ++c) {
            const double x = static_cast<double>(c) * step, y = static_cast<double>(r) * step;
            const double z =
                24.0 * (std::sin(x * 2 * kPi / 320.0) * std::cos(y * 2 * kPi / 400.0) + 1.0);
            m.v.push_back({static_cast<float>(x) + rng.uniform(-2, 2),
                           static_cast<float>(y) + rng.uniform(-2, 2),
                           static_cast<float>(z) + rng.uniform(-2, 2)});
        }
    for (unsigned r = 0; r + 1 < n; ++r)
        for (unsigned c = 0; c + 1 < n; ++c) {
            const unsigned p00 = r * n + c, p10 = p00 + 1, p01 = p00 + n, p11 = p01 + 1;
            for (const Tri& t : {Tri{p00, p10, p01}, Tri{p10, p11, p01}})
                if (m.f.size() < 65535) m.f.push_back(t);
        }
    return m;
}

// A box of six sides, each a grid of n x n squares of `step` units split
// in two, its corners on whole units; faces past 65,535 are left out.
Mesh tiled_box(unsigned n, float step) {
    Mesh m;
    const float size = static_cast<float>(n) * step;
    // Each side: its origin and the two directions its grid runs along,
    // turned so that the faces look out of the box.
    struct Side {
        Vec3 o, u, v;
    };
    const Side sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, size}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, size, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{size, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Side& s : sides) {
        const auto base = static_cast<unsigned>(m.v.size());
        for (unsigned r = 0; r <= n; ++r)
            for (unsigned c = 0; c <= n; ++c) {
                Vec3 p;
                for (std::size_t j = 0; j < 3; ++j)
                    p[j] = s.o[j] +
                           (static_cast<float>(c) * s.u[j] + static_cast<float>(r) * s.v[j]) * step;
                m.v.push_back(p);
            }
        for (unsigned r = 0; r < n; ++r)
            for (unsigned c = 0; c < n; ++c) {
                const unsigned p00 = base + r * (n + 1) + c, p10 = p00 + 1, p01 = p00 + n + 1,
                               p11 = p01 + 1;
                for (const Tri& t : {Tri{p00, p10, p11}, Tri{p11, p01, p00}})
                    if (m.f.size() < 65535) m.f.push_back(t);
            }
    }
    return m;
}

// One object of 65,535 faces for the modelling modes.
Stats gen_mode_shape(SceneFile& out, const Options& o) {
    Stats st;
    Rng rng(0x6d6f646573ull);
    const std::vector<std::string> mtls = {"ROCK", "SAND", "MUD", "SNOW", "MOSS", "ICE"};
    header(out, 3);
    out.begin(Tag::mdata);
    mdata_header(out, mtls, rng);
    Mesh m = o.kind == "terrain" ? grid(256, 256, 65535, 65535, {0, 0, 0}, 8.0f, rng)
             : o.kind == "bumps" ? bumpy_grid(183, 8.0f, rng)
                                 : tiled_box(74, 8.0f);
    banded_groups(m, mtls, 0, 6, 4096);
    Buf b;
    mesh_object(b, o.name.empty() ? o.kind : o.name, m, MeshExtras{}, rng, st);
    out.put(b);
    out.end();
    return st;
}

[[noreturn]] void usage() {
    std::fputs("usage: bench_gen boxes|meshes|mixed FILE [--scale F] [--objects N] [--lights N]\n"
               "       bench_gen points|faces|groups|objects|over|nans|materials FILE [--scale F] "
               "[--mb M]\n"
               "       bench_gen arcade|ring|dents|cavity|hollow FILE [--scale F] [--faces N]\n"
               "       bench_gen terrain|bumps|tiled FILE [--name NAME]\n",
               stderr);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    if (argc < 3) usage();
    Options o;
    o.kind = argv[1];
    o.file = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string_view a = argv[i];
        if (i + 1 >= argc) usage();
        const char* v = argv[++i];
        char* end = nullptr;
        if (a == "--scale") {
            o.scale = std::strtod(v, &end);
            if (!(o.scale > 0.0)) usage();
        } else if (a == "--objects") {
            o.objects = std::strtol(v, &end, 10);
        } else if (a == "--mb") {
            o.mb = std::strtod(v, &end);
            if (!(o.mb > 0.0)) usage();
        } else if (a == "--faces") {
            o.faces = std::strtol(v, &end, 10);
            if (o.faces < 1) usage();
        } else if (a == "--lights") {
            o.lights = std::strtol(v, &end, 10);
        } else if (a == "--name") {
            o.name = v;
            if (o.name.empty() || o.name.size() > 79) usage();
            continue;
        } else {
            usage();
        }
        if (end == v || *end != '\0') usage();
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    SceneFile out(o.file.c_str());
    Stats st;
    out.begin(Tag::main);
    if (o.kind == "boxes")
        st = gen_boxes(out, o);
    else if (o.kind == "meshes")
        st = gen_meshes(out, o);
    else if (o.kind == "mixed")
        st = gen_mixed(out, o);
    else if (o.kind == "points" || o.kind == "faces" || o.kind == "groups" || o.kind == "objects" ||
             o.kind == "over" || o.kind == "nans" || o.kind == "materials")
        st = gen_slow(out, o);
    else if (is_solid_shape(o.kind))
        st = gen_solid(out, o);
    else if (is_mode_shape(o.kind))
        st = gen_mode_shape(out, o);
    else
        usage();
    out.end();
    std::uint64_t bytes = out.finish();
    if (is_solid_shape(o.kind) || is_mode_shape(o.kind)) {
        std::printf("bytes %llu\nobjects %llu\nmeshes %llu\ntriangles %llu\nentities %llu\n",
                    static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(st.objects),
                    static_cast<unsigned long long>(st.meshes),
                    static_cast<unsigned long long>(st.triangles),
                    static_cast<unsigned long long>(st.entities));
        return 0;
    }
    std::printf("bytes %llu\nobjects %llu\nmeshes %llu\nbrushes %llu\ntriangles %llu\n"
                "planes %llu\nentities %llu\n",
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(st.objects),
                static_cast<unsigned long long>(st.meshes),
                static_cast<unsigned long long>(st.brushes),
                static_cast<unsigned long long>(st.triangles),
                static_cast<unsigned long long>((st.triangles + 1) / 2),
                static_cast<unsigned long long>(st.entities));
    return 0;
}
