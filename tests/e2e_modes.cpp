// Modelling keywords through the real binary: a keyword object leaves the
// default objects around it as they would be without the keyword, the
// direct mode's planes, and the warnings that the modes print.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e.h"
#include "fixture.h"
#include "map.h"
#include "modes/modes.h"

namespace {

using e2e::brush;
using e2e::kConverting;
using e2e::kIntro;
using e2e::kWorld;
using e2e::plane;
using e2e::run_on;
using e2e::strip_plane;
using fx::Bytes;
using fx::scene;
using fx::strip;

// Every brush of the joined map (the include file, then the main file)
// passes the modes' own brush check, as a compiler needs of it.
void expect_brushes_pass(const std::string& map) {
    for (const qmap::Brush& brush : qmap::all_brushes(map)) {
        std::vector<modes::Plane> planes;
        for (const qmap::Plane& plane : brush) {
            std::optional<std::array<std::array<std::int64_t, 3>, 3>> p = qmap::whole(plane);
            ASSERT_TRUE(p) << "a point that is not a whole number";
            modes::Plane m{};
            for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t i = 0; i < 3; ++i) m.p[k][i] = (*p)[k][i];
            planes.push_back(m);
        }
        EXPECT_EQ(modes::check_brush(planes), modes::Reason::ok)
            << "a brush of " << planes.size() << " planes";
    }
}

// Checks every case, and every brush that a case writes.
void check_modes(const std::vector<e2e::Case>& cases) {
    e2e::check_all(cases, [](const std::map<std::string, std::string>& files) {
        auto map = files.find("scene.map"), ent = files.find("scene.ent");
        if (map == files.end() || map->second.empty() || ent == files.end()) return;
        expect_brushes_pass(map->second + ent->second);
    });
}

std::string warning(const std::string& text) {
    return "WARNING: " + text + "\n";
}

// The 64-unit cube with its faces in the order of an exporter that writes
// the first triangle of every side, then the second ones: the default
// conversion makes a broken brush of it, the direct mode a box.
std::vector<fx::Tri> split_cube_faces() {
    std::vector<fx::Tri> f = fx::cube_faces(), out;
    for (std::size_t i = 0; i < f.size(); i += 2) out.push_back(f[i]);
    for (std::size_t i = 1; i < f.size(); i += 2) out.push_back(f[i]);
    return out;
}

Bytes cube(const std::string& name, std::vector<fx::Vec3> v = fx::cube_points(),
           std::vector<fx::Tri> f = split_cube_faces()) {
    return fx::mesh_object(name, v, f, fx::group("WALL", fx::all_faces(f.size())));
}

const std::string kCubePlanes = plane("0, 0, 0", "64, 64, 0", "0, 64, 0", "WALL") +
                                plane("0, 0, 64", "64, 64, 64", "64, 0, 64", "WALL") +
                                plane("0, 0, 0", "64, 0, 64", "64, 0, 0", "WALL") +
                                plane("64, 0, 0", "64, 64, 64", "64, 64, 0", "WALL") +
                                plane("64, 64, 0", "0, 64, 64", "0, 64, 0", "WALL") +
                                plane("0, 64, 0", "0, 0, 64", "0, 0, 0", "WALL");

// The brushes of an include file, each from its "{" line to its "}" line.
std::vector<std::string> brushes_of(const std::string& map) {
    std::vector<std::string> out;
    std::size_t at = map.find("\n{", 0);
    while (at != std::string::npos) {
        std::size_t end = map.find("\n}\n", at);
        if (end == std::string::npos) break;
        out.push_back(map.substr(at + 1, end + 3 - (at + 1)));
        at = map.find("\n{", end + 1);
    }
    return out;
}

std::string convert(const Bytes& bytes, std::string* out = nullptr) {
    const e2e::Converted c = e2e::convert(bytes);
    EXPECT_EQ(c.run.code, 0) << c.run.out;
    if (out) *out = c.run.out;
    return c.map;
}

TEST(Modes, KeywordObjectLeavesTheDefaultObjectsAsTheyWere) {
    // 3 triangles, then a keyword object of 13 (a cube and a face too small
    // for the mode), then 3 more: the toggle must move by 13 over the
    // keyword object, so the last object starts with a plane.
    std::vector<fx::Vec3> v = fx::cube_points();
    v.push_back({0, 0, 0});
    v.push_back({0.3f, 0, 0});
    v.push_back({0, 0.3f, 0});
    std::vector<fx::Tri> f = split_cube_faces();
    f.push_back({8, 9, 10});
    for (const char* mode : {"_DIR_", "_SOL_", "_FAC_", "_NEX8_", "_HFC_", "_HEW-4_", "_HNS_"}) {
        SCOPED_TRACE(mode);
        std::string with = convert(
            scene(strip("A", 3, 10), cube(std::string("box") + mode, v, f), strip("C", 3, 30)));
        std::string without =
            convert(scene(strip("A", 3, 10), cube("box", v, f), strip("C", 3, 30)));
        std::vector<std::string> a = brushes_of(with), b = brushes_of(without);
        ASSERT_GE(a.size(), 2u);
        ASSERT_EQ(b.size(), 3u);
        EXPECT_EQ(a.front(), b.front());
        EXPECT_EQ(a.back(), b.back());
        EXPECT_EQ(a.back(), brush(strip_plane(30) + strip_plane(32)));
        EXPECT_EQ(with.substr(0, kWorld.size()), kWorld);
    }
}

// A pyramid of `sides` side faces over a base fan: one plane per side face
// and one for the base, every corner whole, the faces wound as the cube's.
void pyramid(int sides, std::vector<fx::Vec3>& v, std::vector<fx::Tri>& f) {
    const double kRadius = 100000;
    for (int i = 0; i < sides; ++i) {
        double a = 2 * 3.14159265358979323846 * i / sides;
        v.push_back({static_cast<float>(std::lround(kRadius * std::cos(a))),
                     static_cast<float>(std::lround(kRadius * std::sin(a))), 0});
    }
    v.push_back({0, 0, 1000});
    const auto n = static_cast<std::uint16_t>(sides);
    for (std::uint16_t i = 0; i < n; ++i)
        f.push_back({i, static_cast<std::uint16_t>((i + 1) % n), n});
    for (std::uint16_t i = 1; i + 1 < n; ++i)
        f.push_back({0, static_cast<std::uint16_t>(i + 1), i});
}

TEST(Modes, Direct) {
    std::vector<fx::Vec3> dented = fx::cube_points();
    dented[6] = {32, 32, 32};
    std::vector<fx::Vec3> with_tiny = fx::cube_points();
    with_tiny.push_back({0, 0, 0});
    with_tiny.push_back({0.3f, 0, 0});
    with_tiny.push_back({0, 0.3f, 0});
    std::vector<fx::Tri> tiny_faces = split_cube_faces();
    tiny_faces.push_back({8, 9, 10});
    std::vector<fx::Tri> open_faces = fx::cube_faces();
    open_faces.erase(open_faces.begin(), open_faces.begin() + 2);
    std::vector<fx::Vec3> cone_points;
    std::vector<fx::Tri> cone_faces;
    pyramid(520, cone_points, cone_faces);
    std::vector<e2e::Case> cases = {
        // One plane per side, from the first face of each; the second faces
        // repeat those planes and are dropped.
        run_on({.label = "faces in any order give one box",
                .bytes = scene(cube("box_DIR_")),
                .map = kWorld + brush(kCubePlanes)}),
        run_on({.label = "the keyword may stand anywhere; the first one counts",
                .bytes = scene(cube("a_DIR_b_FAC_")),
                .map = kWorld + brush(kCubePlanes)}),
        run_on({.label = "a number is not read",
                .bytes = scene(cube("box_DIR5_")),
                .out = kConverting + warning("Cannot read the number of _DIR5_ in object "
                                             "box_DIR5_: direct mode takes none"),
                .map = kWorld + brush(kCubePlanes)}),
        run_on(
            {.label = "a face whose corners round onto one line is dropped",
             .bytes = scene(cube("box_DIR_", with_tiny, tiny_faces)),
             .out = kConverting + warning("Dropped 1 face of object box_DIR_: corners on one line"),
             .map = kWorld + brush(kCubePlanes)}),
        // The corner at (64, 64, 64) pushed in to the centre: every face is a
        // plane of its own except where the dent makes two of them meet, and
        // the back side (y = 64) touches the solid behind the dent's planes
        // only along an edge, so it is no side of the brush and is left out.
        run_on({.label = "a mesh that is not convex keeps its brush, with a warning",
                .bytes = scene(cube("dent_DIR_", dented, fx::cube_faces())),
                .out = kConverting +
                       warning(
                           "Object dent_DIR_ is not convex: the compiler will cut its brush to the "
                           "convex shape"),
                .map = kWorld + brush(plane("0, 0, 0", "64, 64, 0", "0, 64, 0", "WALL") +
                                      plane("0, 0, 64", "32, 32, 32", "64, 0, 64", "WALL") +
                                      plane("32, 32, 32", "0, 0, 64", "0, 64, 64", "WALL") +
                                      plane("0, 0, 0", "64, 0, 64", "64, 0, 0", "WALL") +
                                      plane("32, 32, 32", "64, 0, 0", "64, 0, 64", "WALL") +
                                      plane("0, 64, 0", "0, 0, 64", "0, 0, 0", "WALL"))}),
        run_on({.label = "a single face makes no brush",
                .bytes = scene(
                    fx::mesh_object("tri_DIR_", {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}, {{0, 1, 2}})),
                .out = kConverting +
                       warning("Left out 1 brush of object tri_DIR_: fewer than 4 planes"),
                .map = ""}),
        // An open box: five sides do not close a solid.
        run_on({.label = "an open mesh makes no brush",
                .bytes = scene(cube("open_DIR_", fx::cube_points(), open_faces)),
                .out = kConverting +
                       warning(
                           "Left out 1 brush of object open_DIR_: its planes do not close a solid"),
                .map = ""}),
        // A valley of four faces, bent the wrong way for a solid: its brush
        // is left out, so there is nothing for the compiler to cut.
        run_on(
            {.label = "an open mesh that is not convex makes no brush and no convexity warning",
             .bytes = scene(fx::mesh_object(
                 "valley_DIR_",
                 {{0, 0, 0}, {64, 0, -32}, {64, 64, -16}, {0, 64, 0}, {128, 0, 0}, {128, 64, 40}},
                 {{0, 1, 2}, {2, 3, 0}, {1, 4, 5}, {5, 2, 1}})),
             .out =
                 kConverting +
                 warning("Left out 1 brush of object valley_DIR_: its planes do not close a solid"),
             .map = ""}),
        // 520 sides and the base: past the 512 planes that a brush may have.
        run_on({.label = "a closed mesh of more planes than a brush may have makes no brush",
                .bytes = scene(fx::mesh_object("cone_DIR_", cone_points, cone_faces)),
                .out = kConverting +
                       warning("Left out 1 brush of object cone_DIR_: more than 512 planes"),
                .map = ""}),
        // The warnings name the object as cleaned; the keyword comes from the
        // name as the file holds it.
        run_on({.label = "the keyword is read before the name is cleaned",
                .bytes = scene(cube("my box_DIR_")),
                .map = kWorld + brush(kCubePlanes)}),
    };
    check_modes(cases);
    // Objects without a keyword: their brushes are the default writer's,
    // which the brush check does not judge.
    e2e::check_all({
        run_on({.label = "three capitals that are no keyword change nothing",
                .bytes = scene(cube("box_TOP_")),
                .map = kWorld + brush(plane("0, 0, 0", "64, 64, 0", "0, 64, 0", "WALL") +
                                      plane("0, 0, 0", "64, 0, 64", "64, 0, 0", "WALL") +
                                      plane("64, 64, 0", "0, 64, 64", "0, 64, 0", "WALL") +
                                      plane("64, 64, 0", "0, 0, 0", "64, 0, 0", "WALL") +
                                      plane("64, 0, 64", "0, 0, 0", "0, 0, 64", "WALL") +
                                      plane("0, 64, 64", "64, 64, 0", "64, 64, 64", "WALL"))}),
    });
}

// Two cubes in one object, the second 128 units along x: `gap` 0 makes
// them share no edge, so each is a part of its own.
Bytes two_cubes(const std::string& name) {
    std::vector<fx::Vec3> v = fx::cube_points();
    for (fx::Vec3 p : fx::cube_points()) v.push_back({p[0] + 128, p[1], p[2]});
    std::vector<fx::Tri> f = split_cube_faces();
    for (fx::Tri t : split_cube_faces())
        f.push_back({static_cast<std::uint16_t>(t[0] + 8), static_cast<std::uint16_t>(t[1] + 8),
                     static_cast<std::uint16_t>(t[2] + 8)});
    return scene(fx::mesh_object(name, v, f, fx::group("WALL", fx::all_faces(f.size()))));
}

std::string shifted_cube_planes() {
    std::string s = kCubePlanes, out;
    // Every x of the cube's planes moves by 128: the first number of each
    // point, "0" or "64".
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '(') {
            std::size_t comma = s.find(',', i);
            const int x = std::stoi(s.substr(i + 2, comma - i - 2));
            out += "( " + std::to_string(x + 128);
            i = comma;
            continue;
        }
        out += s[i++];
    }
    return out;
}

TEST(Modes, DirectMakesABrushPerPart) {
    check_modes({run_on({.label = "two cubes that share no edge are two brushes",
                         .bytes = two_cubes("boxes_DIR_"),
                         .map = kWorld + brush(kCubePlanes) + brush(shifted_cube_planes())})});
}

// A local matrix that mirrors: x stays, y and z trade places, turned round.
Bytes mirror_matrix() {
    Bytes b;
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f})
        b += fx::f32(f);
    return fx::chunk(fx::Tag::mesh_matrix, b);
}

TEST(Modes, Solid) {
    std::vector<fx::Tri> open_faces = fx::cube_faces();
    open_faces.erase(open_faces.begin(), open_faces.begin() + 2);
    std::vector<fx::Tri> inside_out = split_cube_faces();
    for (fx::Tri& t : inside_out) std::swap(t[1], t[2]);
    // An L of two boxes' worth, 64 high: (0..128) x (0..64) and (0..64) x
    // (64..128), as one closed mesh of its outline extruded.
    const std::vector<fx::Vec3> l_points = {
        {0, 0, 0},  {128, 0, 0},  {128, 64, 0},  {64, 64, 0},  {64, 128, 0},  {0, 128, 0},
        {0, 0, 64}, {128, 0, 64}, {128, 64, 64}, {64, 64, 64}, {64, 128, 64}, {0, 128, 64}};
    std::vector<fx::Tri> l_faces = {{0, 5, 4}, {0, 4, 3}, {0, 3, 2},  {0, 2, 1},    // bottom
                                    {6, 7, 8}, {6, 8, 9}, {6, 9, 10}, {6, 10, 11}}; // top
    for (std::uint16_t i = 0; i < 6; ++i) {
        const auto j = static_cast<std::uint16_t>((i + 1) % 6);
        l_faces.push_back({i, j, static_cast<std::uint16_t>(j + 6)});
        l_faces.push_back(
            {i, static_cast<std::uint16_t>(j + 6), static_cast<std::uint16_t>(i + 6)});
    }
    const Bytes l_shape = scene(fx::mesh_object("l_SOL_", l_points, l_faces,
                                                fx::group("WALL", fx::all_faces(l_faces.size()))));
    std::vector<e2e::Case> cases = {
        run_on({.label = "a convex mesh gives the one brush of direct mode",
                .bytes = scene(cube("box_SOL_")),
                .map = kWorld + brush(kCubePlanes)}),
        run_on({.label = "two loose cubes are two brushes",
                .bytes = two_cubes("boxes_SOL_"),
                .map = kWorld + brush(kCubePlanes) + brush(shifted_cube_planes())}),
        run_on({.label = "a number is not read",
                .bytes = scene(cube("box_SOL3_")),
                .out = kConverting + warning("Cannot read the number of _SOL3_ in object "
                                             "box_SOL3_: solid mode takes none"),
                .map = kWorld + brush(kCubePlanes)}),
        // The open side's two triangles are missing: their four edges are
        // used one way only.
        run_on({.label = "a part that is not closed is left out, its unbalanced edges counted",
                .bytes = scene(cube("open_SOL_", fx::cube_points(), open_faces)),
                .out = kConverting +
                       warning("Left out 1 part of object open_SOL_: not closed (4 edges)"),
                .map = ""}),
        run_on(
            {.label = "a closed part facing in bounds nothing and is left out",
             .bytes = scene(cube("inv_SOL_", fx::cube_points(), inside_out)),
             .out = kConverting + warning("Left out 1 part of object inv_SOL_: turned inside out"),
             .map = ""}),
        // The points and their winding count as stored: a local matrix that
        // mirrors (determinant -1, as some exporters write) turns no face
        // round, where readers that rewrite a mirrored object's points would
        // see this cube facing in.
        run_on({.label = "a mirrored local matrix leaves the faces facing as stored",
                .bytes = scene(fx::named(
                    "mirror_SOL_", fx::trimesh(fx::points(fx::cube_points()), mirror_matrix(),
                                               fx::faces(split_cube_faces(),
                                                         fx::group("WALL", fx::all_faces(12)))))),
                .map = kWorld + brush(kCubePlanes)}),
    };
    check_modes(cases);

    // The L takes two brushes, each a box whose planes are faces' planes or
    // the plane of the notch's side carried through.
    std::string out;
    std::vector<std::string> l = brushes_of(convert(l_shape, &out));
    EXPECT_EQ(out, kConverting);
    EXPECT_EQ(l.size(), 2u);
    for (const std::string& b : l)
        EXPECT_EQ(std::count(b.begin(), b.end(), '\n'), 8) << b; // "{", 6 planes, "}"
}

// One face looking up, corners a, b, c = (0, 0, 0), (64, 0, 0), (0, 64, 0):
// its plane prints a, c, b. And a tilted square of two faces on the plane
// 4z = x + y, whose shared edge runs from (0, 0, 0) to (64, 64, 32).
Bytes one_face(const std::string& name) {
    return scene(fx::mesh_object(name, {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, 1, 2}}));
}
Bytes tilted(const std::string& name) {
    return scene(fx::mesh_object(name, {{0, 0, 0}, {64, 0, 16}, {64, 64, 32}, {0, 64, 16}},
                                 {{0, 1, 2}, {2, 3, 0}}));
}
const std::string kFacePlane = plane("0, 0, 0", "0, 64, 0", "64, 0, 0");

TEST(Modes, FaceExtrusionAndHeightField) {
    // The three sides of a face-mode pyramid meet at its centre (21.3,
    // 21.3, 0) less 16 along the normal, rounded.
    const std::string pyramid = brush(kFacePlane + plane("0, 64, 0", "0, 0, 0", "21, 21, -16") +
                                      plane("64, 0, 0", "0, 64, 0", "21, 21, -16") +
                                      plane("0, 0, 0", "64, 0, 0", "21, 21, -16"));
    std::vector<e2e::Case> cases = {
        run_on({.label = "face: a pyramid 16 units deep",
                .bytes = one_face("t_FAC_"),
                .map = kWorld + pyramid}),
        run_on({.label = "face: a thickness of 0 is no thickness",
                .bytes = one_face("t_FAC0_"),
                .out = kConverting +
                       warning("Cannot read the number of _FAC0_ in object t_FAC0_, using 16"),
                .map = kWorld + pyramid}),
        // Sides through each edge and the moved copy of the edge's first
        // corner in (x, y, z) order; the back plane faces down.
        run_on({.label = "normal: a prism 16 units deep",
                .bytes = one_face("t_NEX_"),
                .map = kWorld + brush(kFacePlane + plane("0, 64, 0", "0, 0, 0", "0, 0, -16") +
                                      plane("64, 0, 0", "0, 64, 0", "0, 64, -16") +
                                      plane("0, 0, 0", "64, 0, 0", "0, 0, -16") +
                                      plane("64, 0, -16", "0, 64, -16", "0, 0, -16"))}),
        // The corners move 8 units along the plane's normal (-1, -1, 4) / 18^0.5;
        // the two prisms share the side on the diagonal, each facing its way.
        run_on({.label = "normal: neighbours share their side",
                .bytes = tilted("q_NEX8_"),
                .map = kWorld +
                       brush(plane("0, 0, 0", "64, 64, 32", "64, 0, 16") +
                             plane("64, 64, 32", "0, 0, 0", "2, 2, -8") +
                             plane("64, 0, 16", "64, 64, 32", "66, 2, 8") +
                             plane("0, 0, 0", "64, 0, 16", "2, 2, -8") +
                             plane("66, 2, 8", "66, 66, 24", "2, 2, -8")) +
                       brush(plane("64, 64, 32", "0, 0, 0", "0, 64, 16") +
                             plane("0, 0, 0", "64, 64, 32", "2, 2, -8") +
                             plane("0, 64, 16", "0, 0, 0", "2, 2, -8") +
                             plane("64, 64, 32", "0, 64, 16", "2, 66, 8") +
                             plane("2, 66, 8", "2, 2, -8", "66, 66, 24"))}),
        // Upright sides, and a cap 4 below the lowest z, 0.
        run_on({.label = "height field: upright prisms down to the cap",
                .bytes = tilted("q_HFC4_"),
                .map = kWorld +
                       brush(plane("0, 0, 0", "64, 64, 32", "64, 0, 16") +
                             plane("64, 64, 32", "0, 0, 0", "0, 0, -1") +
                             plane("64, 0, 16", "64, 64, 32", "64, 0, 15") +
                             plane("0, 0, 0", "64, 0, 16", "0, 0, -1") +
                             plane("64, 0, -4", "64, 64, -4", "0, 0, -4")) +
                       brush(plane("64, 64, 32", "0, 0, 0", "0, 64, 16") +
                             plane("0, 0, 0", "64, 64, 32", "0, 0, -1") +
                             plane("0, 64, 16", "0, 0, 0", "0, 0, -1") +
                             plane("64, 64, 32", "0, 64, 16", "0, 64, 15") +
                             plane("0, 64, -4", "0, 0, -4", "64, 64, -4"))}),
        run_on({.label = "height field: a cap 8 below a flat face",
                .bytes = one_face("t_HFC8_"),
                .map = kWorld + brush(kFacePlane + plane("0, 64, 0", "0, 0, 0", "0, 0, -1") +
                                      plane("64, 0, 0", "0, 64, 0", "0, 64, -1") +
                                      plane("0, 0, 0", "64, 0, 0", "0, 0, -1") +
                                      plane("64, 0, -8", "0, 64, -8", "0, 0, -8"))}),
        run_on({.label = "height field: a face on its own cap has no room",
                .bytes = one_face("t_HFC_"),
                .out = kConverting +
                       warning("Left out 1 brush of object t_HFC_: no room inside its planes"),
                .map = ""}),
        run_on({.label = "height field: the minus sign is read before the name is cleaned",
                .bytes = one_face("t_HFC-8_"),
                .out = kConverting +
                       warning("Left out 1 brush of object t_HFC_8_: no room inside its planes"),
                .map = ""}),
        run_on({.label = "height field along x: a face parallel to x is dropped",
                .bytes = one_face("t_HEW_"),
                .out = kConverting +
                       warning("Dropped 1 face of object t_HEW_: parallel to the x axis"),
                .map = ""}),
        run_on({.label = "height field along y: the same",
                .bytes = one_face("t_HNS_"),
                .out = kConverting +
                       warning("Dropped 1 face of object t_HNS_: parallel to the y axis"),
                .map = ""}),
    };
    check_modes(cases);
}

// What a run prints, whatever it writes.
e2e::Case says(std::string label, const Bytes& bytes, std::string out) {
    e2e::Case c = e2e::run_on(
        {.label = std::move(label), .bytes = bytes, .out = kConverting + out, .map = ""});
    c.checks.resize(1); // the main file; the brushes are another table's
    return c;
}

TEST(Modes, FacesWithoutAreaAreCounted) {
    // Corners on one line as the file gives them: the optimizer drops such
    // faces before the mode sees them. With them, a face that keeps its
    // area only to 4 decimal places and loses it in rounding to whole units.
    const std::vector<fx::Vec3> line = {{0, 0, 0}, {8, 8, 8}, {16, 16, 16}};
    std::vector<fx::Vec3> mixed = fx::cube_points();
    mixed.insert(mixed.end(), {{5, 5, 5}, {0, 0, 0}, {0.3f, 0, 0}, {0, 0.3f, 0}});
    std::vector<fx::Tri> mixed_faces = split_cube_faces();
    mixed_faces.insert(mixed_faces.end(), {{8, 8, 8}, {0, 8, 6}, {9, 10, 11}});
    const std::vector<fx::Tri> many(65535, fx::Tri{0, 1, 2});
    std::vector<e2e::Case> cases = {
        run_on(
            {.label = "a face of one point",
             .bytes = scene(fx::mesh_object("pt_FAC_", {{5, 5, 5}}, {{0, 0, 0}})),
             .out = kConverting + warning("Dropped 1 face of object pt_FAC_: corners on one line"),
             .map = ""}),
        run_on({.label = "the largest object, every face on one line",
                .bytes = scene(fx::mesh_object("line_NEX_", line, many)),
                .out = kConverting +
                       warning("Dropped 65535 faces of object line_NEX_: corners on one line"),
                .map = ""}),
        run_on({.label = "faces without area as given and after rounding count together",
                .bytes = scene(cube("box_DIR_", mixed, mixed_faces)),
                .out = kConverting +
                       warning("Dropped 3 faces of object box_DIR_: corners on one line"),
                .map = kWorld + brush(kCubePlanes)}),
        run_on({.label = "a bad number is still reported",
                .bytes = scene(fx::mesh_object("line_FAC0_", line, {{0, 1, 2}})),
                .out = kConverting +
                       warning("Cannot read the number of _FAC0_ in object line_FAC0_, using 16") +
                       warning("Dropped 1 face of object line_FAC0_: corners on one line"),
                .map = ""}),
        // As in the default conversion, such an object moves the toggle by
        // none of its faces: C's planes come from its 2nd triangle on.
        run_on({.label = "without a keyword nothing is said",
                .bytes = scene(fx::mesh_object("line", line, many)),
                .map = ""}),
    };
    check_modes(cases);
    // Beside default objects, whose brushes the brush check does not judge.
    e2e::check_all({
        run_on({.label = "between default objects the toggle stays",
                .bytes = scene(strip("A", 3, 10),
                               fx::mesh_object("line_DIR_", line, {{0, 1, 2}, {2, 1, 0}}),
                               strip("C", 3, 30)),
                .out = kConverting +
                       warning("Dropped 2 faces of object line_DIR_: corners on one line"),
                .map = kWorld + brush(strip_plane(10) + strip_plane(12)) + brush(strip_plane(31))}),
    });
}

// Two copies of the triangle (0, 0, 0), (64, 0, 0), (0, 64, 0), 4 apart
// along z: the upper one looking up, the lower one down. Each face's line
// straight in meets the other face 4 units away.
Bytes two_sides(const std::string& name) {
    return scene(fx::mesh_object(
        name, {{0, 0, 4}, {64, 0, 4}, {0, 64, 4}, {0, 0, 0}, {64, 0, 0}, {0, 64, 0}},
        {{0, 1, 2}, {3, 5, 4}}));
}

TEST(Modes, BrushesThatReachThroughTheObject) {
    // The pyramids' apexes lie 16 behind the centres (21.3, 21.3, 4) and
    // (21.3, 21.3, 0): beyond the other face, and written all the same.
    const std::string upper = plane("0, 0, 4", "0, 64, 4", "64, 0, 4");
    const std::string lower = plane("0, 0, 0", "64, 0, 0", "0, 64, 0");
    std::vector<e2e::Case> cases = {
        run_on({.label = "face mode: the warning, and the brushes as they are",
                .bytes = two_sides("two_FAC_"),
                .out = kConverting + warning("2 faces of object two_FAC_ reach through it at "
                                             "depth 16: use _FAC4_ or less"),
                .map = kWorld +
                       brush(upper + plane("0, 64, 4", "0, 0, 4", "21, 21, -12") +
                             plane("64, 0, 4", "0, 64, 4", "21, 21, -12") +
                             plane("0, 0, 4", "64, 0, 4", "21, 21, -12")) +
                       brush(lower + plane("64, 0, 0", "0, 0, 0", "21, 21, 16") +
                             plane("0, 64, 0", "64, 0, 0", "21, 21, 16") +
                             plane("0, 0, 0", "0, 64, 0", "21, 21, 16"))}),
        run_on({.label = "face mode: as deep as the object is thick",
                .bytes = two_sides("two_FAC4_"),
                .map = kWorld +
                       brush(upper + plane("0, 64, 4", "0, 0, 4", "21, 21, 0") +
                             plane("64, 0, 4", "0, 64, 4", "21, 21, 0") +
                             plane("0, 0, 4", "64, 0, 4", "21, 21, 0")) +
                       brush(lower + plane("64, 0, 0", "0, 0, 0", "21, 21, 4") +
                             plane("0, 64, 0", "64, 0, 0", "21, 21, 4") +
                             plane("0, 0, 0", "0, 64, 0", "21, 21, 4"))}),
        says(
            "normal mode, a unit deeper", two_sides("two_NEX5_"),
            warning("2 faces of object two_NEX5_ reach through it at depth 5: use _NEX4_ or less")),
        // The upper face leans onto the lower one: a third of a unit apart
        // under their centres.
        says("thinner than a unit",
             scene(fx::mesh_object("w_FAC1_", {{0, 0, 1}, {64, 0, 0}, {0, 64, 0}, {0, 0, 0}},
                                   {{0, 1, 2}, {3, 2, 1}})),
             warning("2 faces of object w_FAC1_ reach through it at depth 1: it is less than 1 "
                     "unit thick there")),
        // The top and bottom see the other 8 units away, the sides 64.
        says("a slab: one warning for its four faces",
             scene(fx::mesh_object("slab_FAC_",
                                   {{0, 0, 0},
                                    {64, 0, 0},
                                    {64, 64, 0},
                                    {0, 64, 0},
                                    {0, 0, 8},
                                    {64, 0, 8},
                                    {64, 64, 8},
                                    {0, 64, 8}},
                                   fx::cube_faces())),
             warning("4 faces of object slab_FAC_ reach through it at depth 16: use _FAC8_ or "
                     "less")),
        // The small upper face lies over a corner of the large lower one,
        // whose own line passes beside it.
        says("one face",
             scene(fx::mesh_object(
                 "one_FAC_", {{0, 0, 4}, {16, 0, 4}, {0, 16, 4}, {0, 0, 0}, {96, 0, 0}, {0, 96, 0}},
                 {{0, 1, 2}, {3, 5, 4}})),
             warning("1 face of object one_FAC_ reaches through it at depth 16: use _FAC4_ or "
                     "less")),
    };
    check_modes(cases);
}

} // namespace
