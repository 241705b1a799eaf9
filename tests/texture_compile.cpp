// Textured scenes end to end. A scene that assimp's 3DS exporter writes
// from an OBJ file with mapping coordinates at every face corner, with the
// images beside it: every plane of its keyword objects that a face lies in
// lays the face's mapping on it, to 1/8 texel, by the compilers' own
// projection. That scene and the mapped boxes of e2e_texture.cpp in every
// mode, sealed in a room, compile in both map compilers with no word about
// a brush, a plane or a leak, fractional shifts and rotations included
// (the id compiler reads those two with atoi).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"
#include "map.h"
#include "projection.h"
#include "qbsp.h"
#include "sealed_room.h"
#include "textured.h"

namespace {

using fx::Bytes;
using textured::Files;
using textured::MappedFace;
using textured::tga;
using textured::UV;

constexpr double kPi = 3.14159265358979323846;

// ---- the OBJ scene ----------------------------------------------------------

using P = std::array<double, 3>;

// A flat face: its corners counter-clockwise from outside, each with its
// mapping coordinates.
struct Poly {
    std::vector<P> p;
    std::vector<UV> uv;
    bool sheared = false; // a mapping that a plane cannot hold
};

// One object of the OBJ file, of one material.
struct Part {
    std::string name; // with its keyword
    std::string material;
    std::vector<Poly> faces;
    bool mapped = true;   // vt at every corner
    bool sheared = false; // its mapping is one that a plane cannot hold
};

// A material's texture map as the MTL file names it, and the image file
// laid beside the scene under the name and size given.
struct Image {
    std::string material;
    std::string map_kd; // as the MTL file names it
    std::string file;   // as the folder holds it
    std::uint16_t w, h;
};

P sub(P a, P b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(P a, P b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
P cross(P a, P b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
P normal(const Poly& f) {
    return cross(sub(f.p[1], f.p[0]), sub(f.p[2], f.p[1]));
}

// A planar mapping fixed to the world: the face's two coordinates across
// its main axis, divided by the texture's span in units (su along the
// first, sv along the second). Faces that share a plane share its
// mapping, as solid mode's pieces of one side need.
void world_mapped(Poly& f, double su, double sv, double u0 = 0, double v0 = 0) {
    const P n = normal(f);
    const double x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    const std::size_t axis = x >= y && x >= z ? 0 : y >= z ? 1 : 2;
    const std::size_t a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
    f.uv.clear();
    for (const P& q : f.p)
        f.uv.push_back({static_cast<float>(u0 + q[a] / su), static_cast<float>(v0 + q[b] / sv)});
}

// A mapping in the face's own plane: u along `along` (a unit vector in the
// plane) and v across it, turned by `turn` degrees, span units of texture
// each way, from the first corner plus (u0, v0).
void plane_mapped(Poly& f, P along, double span_u, double span_v, double turn, double u0,
                  double v0) {
    const P n = normal(f);
    const double len = std::sqrt(dot(n, n));
    const P across = cross({n[0] / len, n[1] / len, n[2] / len}, along);
    const double c = std::cos(turn * kPi / 180), s = std::sin(turn * kPi / 180);
    f.uv.clear();
    for (const P& q : f.p) {
        const double x = dot(sub(q, f.p[0]), along) / span_u;
        const double y = dot(sub(q, f.p[0]), across) / span_v;
        f.uv.push_back(
            {static_cast<float>(u0 + c * x - s * y), static_cast<float>(v0 + s * x + c * y)});
    }
}

// The box lo..hi, each side a quad mapped over the whole image (the box
// mapping of textured::mapped_box).
std::vector<Poly> box_polys(P lo, P hi) {
    const textured::Box b = textured::mapped_box(
        {static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2])},
        {static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])});
    std::vector<Poly> out;
    for (std::size_t side = 0; side < b.v.size(); side += 4) {
        Poly f;
        for (std::size_t k = side; k < side + 4; ++k) {
            f.p.push_back({b.v[k][0], b.v[k][1], b.v[k][2]});
            f.uv.push_back(b.uv[k]);
        }
        out.push_back(f);
    }
    return out;
}

// An upright prism of a counter-clockwise outline, from z0 to z1: its
// caps fanned from the first corner (which sees every other one in the
// outlines used here), its sides quads; not yet mapped.
std::vector<Poly> prism_polys(const std::vector<std::array<double, 2>>& o, double z0, double z1) {
    std::vector<Poly> out;
    for (std::size_t i = 1; i + 1 < o.size(); ++i) {
        out.push_back(
            {{{o[0][0], o[0][1], z1}, {o[i][0], o[i][1], z1}, {o[i + 1][0], o[i + 1][1], z1}}, {}});
        out.push_back(
            {{{o[0][0], o[0][1], z0}, {o[i + 1][0], o[i + 1][1], z0}, {o[i][0], o[i][1], z0}}, {}});
    }
    for (std::size_t i = 0; i < o.size(); ++i) {
        const auto& a = o[i];
        const auto& b = o[(i + 1) % o.size()];
        out.push_back(
            {{{a[0], a[1], z0}, {b[0], b[1], z0}, {b[0], b[1], z1}, {a[0], a[1], z1}}, {}});
    }
    return out;
}

// A ramp on the box lo..hi rising towards +x. Its slope is mapped in its
// own plane, `span` units of texture both ways and turned by `turn`
// degrees; the other sides are mapped to the world.
std::vector<Poly> ramp_polys(P lo, P hi, double span, double turn) {
    const P a = {lo[0], lo[1], lo[2]}, b = {hi[0], lo[1], lo[2]}, c = {lo[0], hi[1], lo[2]},
            d = {hi[0], hi[1], lo[2]}, e = {hi[0], lo[1], hi[2]}, g = {hi[0], hi[1], hi[2]};
    std::vector<Poly> out = {{{a, c, d, b}, {}},
                             {{b, d, g, e}, {}},
                             {{a, e, g, c}, {}},
                             {{a, b, e}, {}},
                             {{c, g, d}, {}}};
    for (Poly& f : out) world_mapped(f, span, span / 2, 0.5, 0.25);
    const P up = sub(e, a);
    const double len = std::sqrt(dot(up, up));
    plane_mapped(out[2], {up[0] / len, up[1] / len, up[2] / len}, span, span, turn, 0.125, 0.25);
    out[2].sheared = turn != 0;
    return out;
}

// The keyword objects, each of its own material, each over 64 units from
// the player start at (0, 0, 48):
// - a crate, box-mapped;
// - an L-shaped wall in solid mode (two brushes), mapped to the world so
//   that the pieces of one side agree;
// - a ramp whose slope is mapped along it: the projection onto the floor
//   shortens the slope's texels one way only, which a scale holds;
// - a panel whose front is mapped turned by 30 degrees and moved, and
//   whose top is scaled unevenly (2 by 0.5 repeats per 64 units) and
//   moved: fractional shifts and a rotation that is no right angle;
// - a second ramp whose slope's mapping is turned by 30 degrees: shortened
//   one way and turned, it shears, and is written as the nearest fit.
std::vector<Part> shapes() {
    std::vector<Part> parts;
    parts.push_back({"crate_DIR_", "crate", box_polys({96, 96, 0}, {160, 160, 64})});
    parts.push_back(
        {"wall_SOL_", "brick",
         prism_polys({{96, -192}, {192, -192}, {192, -176}, {112, -176}, {112, -96}, {96, -96}}, 0,
                     128)});
    for (Poly& f : parts.back().faces) world_mapped(f, 64, 128, 0.375, 0.125);
    parts.push_back({"ramp_DIR_", "ramp", ramp_polys({-224, 96, 0}, {-96, 160, 48}, 64, 0)});

    std::vector<Poly> panel = box_polys({-224, -224, 0}, {-160, -208, 96});
    // box_polys's sides: -z, +z, -y, +x, +y, -x.
    plane_mapped(panel[2], {1, 0, 0}, 64, 64, 30, 0.1, 0.2);
    world_mapped(panel[1], 32, 128, 0.25, 0.1);
    parts.push_back({"panel_DIR_", "panel", panel});

    Part skew{"skew_DIR_", "skew", ramp_polys({-224, -160, 0}, {-96, -96, 32}, 64, 30)};
    skew.sheared = true;
    parts.push_back(skew);
    return parts;
}

const std::vector<Image> kImages = {
    // The map names it in lower case, the folder in upper: found all the same.
    {"crate", "crate.tga", "CRATE.TGA", 64, 64}, {"brick", "BRICK.TGA", "BRICK.TGA", 128, 64},
    {"ramp", "ramp.tga", "ramp.tga", 256, 128},  {"panel", "PANEL.TGA", "Panel.tga", 64, 128},
    {"skew", "skew.tga", "skew.tga", 64, 64},
};

// The room's six boxes as keyword objects too (assimp's triangles would
// make no default brush of them), with materials that name no image and
// no mapping coordinates: left unaligned.
std::vector<Part> room_parts() {
    struct Box {
        const char* name;
        const char* material;
        P lo, hi;
    };
    const Box boxes[] = {
        {"floor_DIR_", "ground1_6", {-272, -272, -16}, {272, 272, 0}},
        {"ceiling_DIR_", "wood1_1", {-272, -272, 192}, {272, 272, 208}},
        {"wall_s_DIR_", "wbrick1_5", {-272, -272, 0}, {272, -256, 192}},
        {"wall_n_DIR_", "wbrick1_5", {-272, 256, 0}, {272, 272, 192}},
        {"wall_w_DIR_", "bricka2_2", {-272, -256, 0}, {-256, 256, 192}},
        {"wall_e_DIR_", "bricka2_2", {256, -256, 0}, {272, 256, 192}},
    };
    std::vector<Part> parts;
    for (const Box& b : boxes) {
        Part part{b.name, b.material, box_polys(b.lo, b.hi)};
        part.mapped = false;
        parts.push_back(part);
    }
    return parts;
}

// The OBJ file: one "o" per part, its points once each, a "vt" for every
// corner of every face, each face a polygon of as many corners as it has.
std::string obj_file(const std::vector<Part>& parts) {
    std::ostringstream obj;
    obj.precision(9);
    obj << "mtllib scene.mtl\n";
    std::size_t points = 0, coords = 0;
    for (const Part& part : parts) {
        obj << "o " << part.name << "\n";
        std::map<P, std::size_t> index;
        for (const Poly& f : part.faces)
            for (const P& q : f.p)
                if (index.try_emplace(q, points + index.size() + 1).second)
                    obj << "v " << q[0] << " " << q[1] << " " << q[2] << "\n";
        if (part.mapped)
            for (const Poly& f : part.faces)
                for (const UV& c : f.uv) obj << "vt " << c[0] << " " << c[1] << "\n";
        obj << "usemtl " << part.material << "\n";
        for (const Poly& f : part.faces) {
            obj << "f";
            for (std::size_t k = 0; k < f.p.size(); ++k) {
                obj << " " << index.at(f.p[k]);
                if (part.mapped) obj << "/" << ++coords;
            }
            obj << "\n";
        }
        points += index.size();
    }
    return obj.str();
}

std::string mtl_file(const std::vector<Part>& parts) {
    std::string mtl;
    std::map<std::string, bool> done;
    for (const Part& p : parts) {
        if (done[p.material]) continue;
        done[p.material] = true;
        mtl += "newmtl " + p.material + "\nKd 0.5 0.4 0.3\n";
        for (const Image& i : kImages)
            if (i.material == p.material) mtl += "map_Kd " + i.map_kd + "\n";
    }
    return mtl;
}

// What assimp writes, seen by dumping the chunks of its 3DS file, and
// what the test relies on:
// - each object as "NAME_NAME_N" (node name, mesh name, mesh number):
//   "crate_DIR__crate_DIR__0", the keyword still in it;
// - each material as "NAME_N", N its number among the materials, after a
//   "DefaultMaterial_0" of its own: "crate_1". The planes carry that name;
// - a material's map_Kd as the texture map's name chunk (0xA300) inside
//   its map chunk (0xA200), as written, letter case kept, before the map's
//   strength (a float percentage, 0x0031), so brennik prints its
//   percentage warning once for each textured material;
// - the mapping coordinates as the OBJ file gives them, v not turned over;
// - a point for each different pair of position and coordinates, so that
//   sides of a box mapped each on its own share no point;
// - quads and other polygons as fans from their first corner;
// - objects without "vt" get no mapping chunk.
struct AssimpScene {
    std::vector<Part> parts;
    textured::Converted c;
};

std::optional<AssimpScene> export_and_convert(const std::string& assimp, std::string& why) {
    AssimpScene s;
    s.parts = shapes();
    for (Part& p : room_parts()) s.parts.push_back(p);
    e2e::TempDir dir;
    dir.write("scene.obj", obj_file(s.parts));
    dir.write("scene.mtl", mtl_file(s.parts));
    e2e::ToolRun exported = e2e::run_tool(assimp, {"export", "scene.obj", "scene.3ds"}, dir.path(),
                                          std::chrono::seconds(60));
    std::optional<std::string> bytes = dir.read("scene.3ds");
    if (exported.code != 0 || !bytes) {
        why = "assimp export failed:\n" + exported.out;
        return std::nullopt;
    }
    Files images;
    for (const Image& i : kImages) images.push_back({i.file, tga(i.w, i.h)});
    s.c = textured::convert(*bytes, images);
    return s;
}

// Whether a plane's texture is assimp's name for the material: the name,
// "_" and a number.
bool assimp_name(const std::string& plane, const std::string& material) {
    if (plane.size() <= material.size() + 1 || plane.compare(0, material.size(), material) != 0 ||
        plane[material.size()] != '_')
        return false;
    return plane.find_first_not_of("0123456789", material.size() + 1) == std::string::npos;
}

const Image& image_of(const Part& part) {
    for (const Image& i : kImages)
        if (i.material == part.material) return i;
    throw std::runtime_error("no image for " + part.material);
}

std::vector<MappedFace> mapped_faces(const Part& part) {
    const Image& image = image_of(part);
    std::vector<MappedFace> out;
    for (const Poly& f : part.faces) {
        MappedFace m{
            {}, f.uv, part.material, static_cast<double>(image.w), static_cast<double>(image.h)};
        for (const P& q : f.p) m.corner.push_back({q[0], q[1], q[2]});
        out.push_back(m);
    }
    return out;
}

// Whether a compiled face's corners lie in the mapped face's plane (to
// within the compiler's float rounding).
bool holds(const MappedFace& f, const std::vector<std::array<float, 3>>& points) {
    const P o = {f.corner[0].x, f.corner[0].y, f.corner[0].z};
    const P n = cross(sub({f.corner[1].x, f.corner[1].y, f.corner[1].z}, o),
                      sub({f.corner[2].x, f.corner[2].y, f.corner[2].z}, o));
    const double len = std::sqrt(dot(n, n));
    return std::all_of(points.begin(), points.end(), [&](const std::array<float, 3>& q) {
        return std::fabs(dot(sub({q[0], q[1], q[2]}, o), n)) < 0.05 * len;
    });
}

// The mapped face's coordinates at a point of its plane: the affine map
// through its first three corners.
UV mapping_at(const MappedFace& f, const std::array<float, 3>& q) {
    const P o = {f.corner[0].x, f.corner[0].y, f.corner[0].z};
    const P e1 = sub({f.corner[1].x, f.corner[1].y, f.corner[1].z}, o);
    const P e2 = sub({f.corner[2].x, f.corner[2].y, f.corner[2].z}, o);
    const P d = sub({q[0], q[1], q[2]}, o);
    const double a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2);
    const double b1 = dot(d, e1), b2 = dot(d, e2), det = a11 * a22 - a12 * a12;
    const double x = (b1 * a22 - b2 * a12) / det, y = (a11 * b2 - a12 * b1) / det;
    UV uv;
    for (std::size_t i = 0; i < 2; ++i)
        uv[i] = static_cast<float>(f.uv[0][i] + x * (f.uv[1][i] - f.uv[0][i]) +
                                   y * (f.uv[2][i] - f.uv[0][i]));
    return uv;
}

// Where a compiler laid the textures: at each corner of every face of the
// world's model that a mapped face's plane holds, the texel that the
// face's texture axes give, against the one the modeller's mapping gives
// there.
struct Compiled {
    double worst = 0;
    std::size_t faces = 0;
};
Compiled compiled(const qbsp::Result& r, const std::vector<MappedFace>& mapped,
                  const textured::SameTexture& same) {
    Compiled out;
    if (r.models.empty()) return out;
    for (const qbsp::Face& f : r.models[0].faces)
        for (const MappedFace& m : mapped) {
            if (!same(f.texture, m.texture) || !holds(m, f.corners)) continue;
            ++out.faces;
            for (const auto& c : f.corners) {
                const UV uv = mapping_at(m, c);
                double st[2];
                for (std::size_t i = 0; i < 2; ++i)
                    st[i] = f.axis[i][0] * c[0] + f.axis[i][1] * c[1] + f.axis[i][2] * c[2] +
                            f.axis[i][3];
                out.worst = std::max({out.worst, projection::miss(st[0], uv[0] * m.w, m.w),
                                      projection::miss(st[1], (1 - uv[1]) * m.h, m.h)});
            }
            break;
        }
    return out;
}

// The map text with the five numbers of every aligned plane whose texture
// `which` takes changed by `change`.
std::string renumbered(const std::string& text,
                       const std::function<bool(const std::string&)>& which,
                       const std::function<void(std::array<double, 5>&)>& change) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line); out += line + "\n") {
        const std::size_t close = line.rfind(')');
        if (line.empty() || line[0] != '(' || close == std::string::npos ||
            line.find(" 0 0 0 1.0 1.0") != std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string texture;
        std::array<double, 5> n{};
        rest >> texture >> n[0] >> n[1] >> n[2] >> n[3] >> n[4];
        if (!which(texture)) continue;
        change(n);
        std::ostringstream again;
        again.precision(12);
        again << line.substr(0, close + 1) << " " << texture;
        for (double x : n) again << " " << x;
        line = again.str();
    }
    return out;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The planes whose shift is not whole or whose rotation is no whole
// number: what the id compiler reads with atoi.
std::size_t fractional_planes(const std::string& map) {
    std::size_t n = 0;
    for (const qmap::Brush& brush : qmap::all_brushes(map))
        for (const qmap::Plane& pl : brush)
            if (pl.numbers[0] != std::floor(pl.numbers[0]) ||
                pl.numbers[1] != std::floor(pl.numbers[1]) ||
                pl.numbers[2] != std::floor(pl.numbers[2]))
                ++n;
    return n;
}

#define SKIP_UNLESS_ASSIMP(assimp)                                                                 \
    const std::string assimp = e2e::find_program("assimp");                                        \
    if (assimp.empty()) GTEST_SKIP() << "assimp not found (apt-get install -y assimp-utils)"

// The suite's one case is named after what it needs where assimp is
// absent, so that ctest's list of skipped tests says why.
class AssimpTextured : public testing::TestWithParam<int> {};

TEST_P(AssimpTextured, EveryFaceLandsOnItsTexels) {
    SKIP_UNLESS_ASSIMP(assimp);
    std::string why;
    const std::optional<AssimpScene> s = export_and_convert(assimp, why);
    ASSERT_TRUE(s) << why;
    ASSERT_EQ(s->c.run.code, 0) << s->c.run.out;
    // The strength's warning for each of the five textured materials, then
    // the sheared face of the second ramp (its slope's first triangle, the
    // face whose plane it is), and nothing else: every image is found.
    const std::string& out = s->c.run.out;
    EXPECT_EQ(count_of(out, "WARNING: Error parsing percentage"), kImages.size()) << out;
    EXPECT_EQ(count_of(out, "WARNING: "), kImages.size() + 1) << out;
    EXPECT_EQ(count_of(out, " of object skew_DIR__skew_DIR__"), 1u) << out;
    EXPECT_EQ(count_of(out, "1 face of object skew_DIR__skew_DIR__"), 1u) << out;
    EXPECT_EQ(count_of(out, "has a texture mapping that shears, which a plane cannot hold: "
                            "written as the nearest fit\n"),
              1u)
        << out;

    const textured::Planes planes = textured::read_planes(s->c.joined());
    // A box each of the room, the crate, the panel and the two ramps, two
    // for the L.
    EXPECT_EQ(qmap::filled_brushes(s->c.joined()), sealed_room::kRoomBrushes + 4 + 2);
    // The id compiler reads shifts and rotations with atoi: the map as it
    // lays the textures, their fractions dropped.
    const textured::Planes cut = textured::read_planes(renumbered(
        s->c.joined(), [](const std::string&) { return true; },
        [](std::array<double, 5>& n) {
            for (std::size_t i = 0; i < 3; ++i) n[i] = std::trunc(n[i]);
        }));
    double worst = 0, sheared = 0, truncated = 0;
    for (const Part& part : s->parts) {
        if (!part.mapped) continue;
        SCOPED_TRACE(part.name);
        const textured::Landing l = textured::landing(planes, mapped_faces(part), assimp_name);
        // Every plane that a face lies in is written from a face, the
        // planes between the L's two brushes too, so each is aligned.
        EXPECT_EQ(l.bare_faces, 0u) << "faces that no aligned plane holds";
        EXPECT_EQ(l.unaligned, 0u) << "unaligned planes that a face lies in";
        std::cout << "-- " << part.name << ": worst miss " << l.worst << " texel over " << l.aligned
                  << " aligned planes\n";
        if (part.sheared) {
            sheared = std::max(sheared, l.worst);
            EXPECT_GT(l.worst, 0.125) << "a sheared mapping that lands: no shear after all";
            continue;
        }
        EXPECT_LT(l.worst, 0.125) << s->c.map;
        worst = std::max(worst, l.worst);
        truncated =
            std::max(truncated, textured::landing(cut, mapped_faces(part), assimp_name).worst);
    }
    // The check can fail: the crate's shifts moved by a quarter texel miss.
    const textured::Landing moved = textured::landing(
        textured::read_planes(renumbered(
            s->c.joined(), [](const std::string& t) { return assimp_name(t, "crate"); },
            [](std::array<double, 5>& n) { n[0] += 0.25; })),
        mapped_faces(s->parts[0]), assimp_name);
    EXPECT_GT(moved.worst, 0.2);
    // The room's planes, of materials without an image, stay unaligned.
    for (std::size_t b = 0; b < planes.brushes.size(); ++b)
        for (std::size_t i = 0; i < planes.brushes[b].size(); ++i)
            for (const char* m : {"ground1_6", "wood1_1", "wbrick1_5", "bricka2_2"})
                if (assimp_name(planes.brushes[b][i].texture, m)) {
                    EXPECT_TRUE(planes.unaligned[b][i]) << planes.brushes[b][i].texture;
                }
    std::cout << "-- worst miss " << worst << " texel (" << truncated
              << " with the id compiler's atoi); the sheared face's nearest fit misses by "
              << sheared << "\n";
}

INSTANTIATE_TEST_SUITE_P(Texture, AssimpTextured, testing::Values(0), [](const auto&) {
    return std::string(e2e::find_program("assimp").empty() ? "skipped_needs_assimp_utils"
                                                           : "assimp");
});

// ---- compiled ---------------------------------------------------------------

std::string assimp_case(const testing::TestParamInfo<qbsp::Compiler>& p) {
    return qbsp::assimp_case_name(p.param);
}

class AssimpTexturedCompiles : public testing::TestWithParam<qbsp::Compiler> {};

TEST_P(AssimpTexturedCompiles, NothingReported) {
    SKIP_UNLESS_ASSIMP(assimp);
    SKIP_UNLESS_RUNS(GetParam());
    std::string why;
    const std::optional<AssimpScene> s = export_and_convert(assimp, why);
    ASSERT_TRUE(s) << why;
    ASSERT_EQ(s->c.run.code, 0) << s->c.run.out;
    // The id compiler reads these with atoi, and must still take the map.
    EXPECT_GT(fractional_planes(s->c.joined()), 0u) << "no shift or rotation for atoi to cut";
    // An OBJ file holds no lights: the entities are added to the map here.
    const std::string map =
        s->c.joined() + e2e::omni("0 0 160") + e2e::spot("info_player_start", "0 0 48");
    const qbsp::Result r = sealed_room::expect_compiles(GetParam(), map, "assimp_textured");
    ASSERT_FALSE(r.models.empty()) << "no BSP29 file";

    // The id compiler drops the fractions of the shifts: up to a texel.
    std::vector<MappedFace> faces;
    for (const Part& part : s->parts) {
        if (!part.mapped) continue;
        const std::vector<MappedFace> m = mapped_faces(part);
        for (std::size_t i = 0; i < m.size(); ++i)
            if (!part.faces[i].sheared) faces.push_back(m[i]);
    }
    const Compiled got = compiled(r, faces, assimp_name);
    EXPECT_GT(got.faces, 20u) << "faces of the mapped objects in the .bsp";
    EXPECT_LT(got.worst, GetParam() == qbsp::Compiler::Id ? 1.125 : 0.125);
    std::cout << "-- " << qbsp::name(GetParam()) << ": " << got.faces
              << " compiled faces, worst miss " << got.worst << " texel\n";
}

INSTANTIATE_TEST_SUITE_P(Texture, AssimpTexturedCompiles,
                         testing::Values(qbsp::Compiler::Id, qbsp::Compiler::Ericw), assimp_case);

// The mapped boxes of e2e_texture.cpp, a cube and a slab of two images,
// in every mode, sealed in the room of default boxes.
struct ModeRow {
    const char* keyword;
    std::string out;              // what brennik prints
    bool upright_dropped = false; // the height field takes only the top and bottom
};

const ModeRow kModes[] = {
    {"_DIR_", e2e::kConverting},
    {"_SOL_", e2e::kConverting},
    {"_FAC8_", e2e::kConverting},
    {"_NEX8_", e2e::kConverting},
    {"_HFC_",
     e2e::kConverting + "WARNING: Dropped 8 faces of object cube_HFC_: parallel to the z axis\n" +
         "WARNING: Dropped 8 faces of object slab_HFC_: parallel to the z axis\n",
     true},
};

struct ModeCase {
    ModeRow row;
    qbsp::Compiler compiler;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.row.keyword << " " << qbsp::name(c.compiler);
}

std::vector<ModeCase> mode_cases() {
    std::vector<ModeCase> out;
    for (const ModeRow& r : kModes)
        for (qbsp::Compiler c : {qbsp::Compiler::Id, qbsp::Compiler::Ericw}) out.push_back({r, c});
    return out;
}

std::string mode_case(const testing::TestParamInfo<ModeCase>& p) {
    std::string k = p.param.row.keyword;
    std::string name;
    for (char ch : k)
        if (ch != '_') name += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return name + "_" + qbsp::case_name(p.param.compiler);
}

class MappedBoxesCompile : public testing::TestWithParam<ModeCase> {};

TEST_P(MappedBoxesCompile, NothingReportedEveryFaceOnItsTexels) {
    SKIP_UNLESS_RUNS(GetParam().compiler);
    const ModeRow& row = GetParam().row;
    const textured::Box cube = textured::mapped_box({96, 96, 0}, {160, 160, 64});
    const textured::Box slab = textured::mapped_box({-224, -224, 32}, {-96, -160, 48});
    const std::string k = row.keyword;
    const Bytes scene = sealed_room::sealed(fx::cat(
        fx::textured_material("BRICK", "BRICK.TGA"), fx::textured_material("STONE", "stone.tga"),
        textured::box_object("cube" + k, cube, true, "BRICK"),
        textured::box_object("slab" + k, slab, true, "STONE")));
    const textured::Converted c =
        textured::convert(scene, {{"BRICK.TGA", tga(64, 64)}, {"STONE.TGA", tga(128, 64)}});
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, row.out);

    std::vector<MappedFace> faces = textured::box_faces(cube, "BRICK", 64, 64);
    for (MappedFace& f : textured::box_faces(slab, "STONE", 128, 64)) faces.push_back(f);
    if (row.upright_dropped)
        std::erase_if(faces, [](const MappedFace& f) {
            return f.corner[0].z != f.corner[1].z || f.corner[0].z != f.corner[2].z;
        });
    const textured::Landing l = textured::landing(textured::read_planes(c.joined()), faces);
    EXPECT_EQ(l.bare_faces, 0u);
    // A height field's prisms of the top reach down to the bottom, and
    // those of the bottom up to the top: their caps lie in the other
    // side's faces, and take no mapping.
    const bool caps_in_faces = row.upright_dropped;
    if (!caps_in_faces) {
        EXPECT_EQ(l.unaligned, 0u);
    }
    EXPECT_LT(l.worst, 0.125) << c.map;
    std::cout << "-- " << row.keyword << ": worst miss " << l.worst << " texel over " << l.aligned
              << " aligned planes, " << l.unaligned << " unaligned ones that a face lies in\n";
    const qbsp::Result r = sealed_room::expect_compiles(GetParam().compiler, c.joined(),
                                                        std::string("boxes") + row.keyword);
    const Compiled got = compiled(r, faces, textured::equal_names);
    EXPECT_GT(got.faces, 0u) << "faces of the boxes in the .bsp";
    // Where a cap lies in a face, both compilers may draw the face from the
    // unaligned cap (the floating slab's bottom, 32 texels off): only the
    // other modes' compiled faces are held to the mapping.
    if (!caps_in_faces) {
        EXPECT_LT(got.worst, 0.125);
    }
    std::cout << "-- " << qbsp::name(GetParam().compiler) << ": " << got.faces
              << " compiled faces, worst miss " << got.worst << " texel\n";
}

INSTANTIATE_TEST_SUITE_P(Texture, MappedBoxesCompile, testing::ValuesIn(mode_cases()), mode_case);

} // namespace
