// Mesh objects through the real binary: the brushes of the include file,
// the plane toggle that runs across objects, degenerate faces, materials,
// hidden objects, index and stream failures, and the chunk stream's edge
// cases.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "fixture.h"

namespace {

using e2e::Case;
using e2e::check_all;
using e2e::exact;
using e2e::kConverting;
using e2e::run_on;
using fx::Bytes;
using fx::chunk;
using fx::named;
using fx::raw_chunk;
using fx::scene;
using fx::strip;
using fx::strip_mesh;
using fx::Tag;
using fx::trimesh;

using e2e::kIntro;
using e2e::kWorld;

using e2e::brush;
using e2e::plane;
using e2e::strip_plane;

// A two-triangle strip gives a one-plane brush and leaves the toggle as it
// found it: a probe that shows whether an object was read.
Bytes pair(const std::string& name, int x0) {
    // Triangle k of a strip lies in the plane x = x0 + k. Starting with the toggle at "print", the
    // first triangle gives the plane at x0 and the second is skipped. After an odd run the plane
    // comes out at x0 + 1 instead, so a stray triangle earlier in the scene makes the probe's
    // brush differ.
    return strip(name, 2, x0);
}
std::string pair_brush(int x0) {
    // Holds only when an even number of triangles was accepted before the pair; otherwise the
    // expected brush is strip_plane(x0 + 1).
    return brush(strip_plane(x0));
}

// A named object holding one triangle mesh with the given points and faces.
template <class... Subs>
Bytes mesh(const std::string& name, const std::vector<fx::Vec3>& v, const std::vector<fx::Tri>& f,
           const Subs&... groups) {
    // The extra arguments are sub-chunks of the face array, such as material groups. With none
    // given, the faces carry the fallback texture Default.
    return fx::mesh_object(name, v, f, groups...);
}

// Three points give the valid corner numbers 0 to 2, so 3 is the smallest number out of range; the
// index tests rely on that.
const std::vector<fx::Vec3> kTri = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
// Corners are printed in the order a, c, b: the face (0, 1, 2) shows point 2 before point 1.
const std::string kTriPlane = plane("0, 0, 0", "0, 8, 0", "8, 0, 0");

// The flag is the chunk's mere presence; it has no content. Its place among the object's
// sub-chunks matters: it hides a triangle mesh that came before it, not one that follows.
Bytes hidden() {
    return chunk(Tag::obj_hidden, "");
}
// Built just like the hidden flag, with another tag, so a test can show that only the hidden tag
// suppresses a brush.
Bytes no_shadow() {
    return chunk(Tag::obj_doesnt_cast, "");
}

// A named object holding a spotlight: its name comes back as the class name.
Bytes spot_named(const Bytes& name_bytes) {
    // Takes raw bytes rather than a string, so that the caller decides whether a terminator is
    // there. The light chunk follows the name bytes directly: if the reader takes one byte too
    // many or too few, the light's header is misread and no spotlight comes out.
    return chunk(Tag::named_object, name_bytes,
                 fx::light(1, 2, 3, fx::colour_f(1, 1, 1), fx::spotlight(0, 0, 0, 10, 20)));
}
std::string spot_entity(const std::string& name) {
    // The origin must stay equal to the light position that spot_named writes.
    return e2e::spot(name, "1 2 3");
}

// The one case whose brush is written out character by character, without the brush and plane
// helpers. An error shared by those helpers and the other expectations would show up here.
TEST(MeshBrush, WorkedExampleCube) {
    // Six sides of two triangles each make 12 faces. With every second triangle giving a plane,
    // each side is printed once. The group names all 12 faces, so no plane falls back to Default.
    Bytes cube = fx::mesh_object("Cube", fx::cube_points(), fx::cube_faces(),
                                 fx::group("WALL", fx::all_faces(12)));
    // A tab and newline separate the planes, and the opening brace is followed by the same pair;
    // the last plane ends with a bare newline. The whole file is compared, so these blanks count.
    const std::string map = "{\n"
                            "\"classname\" \"worldspawn\"\n"
                            "\"wad\" \"gfx\\medieval.wad\"\n"
                            "{\t\n"
                            "( 0, 0, 0 ) ( 64, 64, 0 ) ( 0, 64, 0 ) WALL 0 0 0 1.0 1.0\t\n"
                            "( 0, 0, 64 ) ( 64, 64, 64 ) ( 64, 0, 64 ) WALL 0 0 0 1.0 1.0\t\n"
                            "( 0, 0, 0 ) ( 64, 0, 64 ) ( 64, 0, 0 ) WALL 0 0 0 1.0 1.0\t\n"
                            "( 64, 0, 0 ) ( 64, 64, 64 ) ( 64, 64, 0 ) WALL 0 0 0 1.0 1.0\t\n"
                            "( 64, 64, 0 ) ( 0, 64, 64 ) ( 0, 64, 0 ) WALL 0 0 0 1.0 1.0\t\n"
                            "( 0, 64, 0 ) ( 0, 0, 64 ) ( 0, 0, 0 ) WALL 0 0 0 1.0 1.0\n"
                            "}\n";
    // Cutting kWorld.size() characters from the front leaves just the brush. This works because
    // the literal above begins with exactly the text of kWorld.
    check_all({run_on({.label = "cube alone", .bytes = scene(cube), .map = map}),
               // After 12 triangles the toggle is back at its start: the second
               // cube gets the same planes, and the world opening is not repeated.
               run_on({.label = "two cubes",
                       .bytes = scene(cube, cube),
                       .map = map + map.substr(kWorld.size())})});
}

// The toggle belongs to the run, not to the object: the triangles accepted so far are counted
// through the whole file, and the 1st, 3rd, 5th and so on give a plane.
TEST(MeshBrush, PlaneToggleRunsAcrossObjects) {
    // In the first case A and B take 12 + 5 = 17 triangles, so C's four are numbers 18 to 21.
    // Numbers 19 and 21 print, which are C's second and fourth, at x = 301 and 303. In the second
    // case B's only triangle is number 2: it gives no plane, yet B still gets a brush, an empty
    // one.
    check_all({
        run_on({.label = "12, 5 and 4 triangles",
                .bytes = scene(strip("A", 12, 100), strip("B", 5, 200), strip("C", 4, 300)),
                .map = kWorld +
                       brush(strip_plane(100) + strip_plane(102) + strip_plane(104) +
                             strip_plane(106) + strip_plane(108) + strip_plane(110)) +
                       brush(strip_plane(200) + strip_plane(202) + strip_plane(204)) +
                       brush(strip_plane(301) + strip_plane(303))}),
        run_on({.label = "one-triangle objects: plane, empty brush, plane",
                .bytes = scene(strip("A", 1, 10), strip("B", 1, 20), strip("C", 1, 30)),
                .map = kWorld + brush(strip_plane(10)) + brush() + brush(strip_plane(30))}),
        run_on({.label = "after an object of 3 triangles the next one starts with a skip",
                .bytes = scene(strip("A", 3, 10), strip("B", 2, 20)),
                .map = kWorld + brush(strip_plane(10) + strip_plane(12)) + brush(strip_plane(21))}),
    });
}

TEST(MeshBrush, DegenerateFaces) {
    // One face (0, 1, 2); `planes` is the brush's plane when it is kept.
    auto one = [](const std::string& label, const std::vector<fx::Vec3>& v,
                  const std::string& planes) {
        // When the only face is dropped, the expected map is entirely empty: the world opening is
        // missing too, because it waits for the first accepted triangle.
        return run_on({.label = label,
                       .bytes = scene(mesh("D", v, {{0, 1, 2}})),
                       .map = planes.empty() ? "" : kWorld + brush(planes)});
    };
    // An empty string stands for "no brush" in the helper above. It can't be confused with a kept
    // face, since the first accepted triangle of a run prints a plane.
    const std::string dropped;
    // A kept face can still print three equal corners: legs of 0.0002 survive the check on 4
    // places but become 0 when printed as whole numbers.
    const std::string origin = plane("0, 0, 0", "0, 0, 0", "0, 0, 0");
    // In the toggle case, counting the dropped face d would make t1 the third triangle and print x
    // = 2 instead of x = 3. In the last case D leaves no brush at all, unlike an object whose
    // triangles were accepted but skipped, and C still starts with a skip: x = 30 is passed over
    // and 31 printed.
    check_all({
        one("collinear corners", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, dropped),
        one("two equal corners", {{5, 5, 5}, {5, 5, 5}, {9, 0, 0}}, dropped),
        one("corners that all round to the origin", {{0, 0, 0}, {0.00004f, 0, 0}, {0, 0.00004f, 0}},
            dropped),
        one("the same face ten times the size", {{0, 0, 0}, {0.0004f, 0, 0}, {0, 0.0004f, 0}},
            origin),
        one("legs of 0.0001", {{0, 0, 0}, {0.0001f, 0, 0}, {0, 0.0001f, 0}}, dropped),
        one("legs of 0.0002", {{0, 0, 0}, {0.0002f, 0, 0}, {0, 0.0002f, 0}}, origin),
        // Unrounded the legs give 1.96e-8; rounded to 4 places they are 0.0001.
        one("legs of 0.00014 round down to 0.0001", {{0, 0, 0}, {0.00014f, 0, 0}, {0, 0.00014f, 0}},
            dropped),
        // Rounding takes the floor of v * 10000 + 0.5: -1.1 goes to -2.
        one("legs of -0.00016 round to -0.0002", {{0, 0, 0}, {-0.00016f, 0, 0}, {0, -0.00016f, 0}},
            plane("0, 0, 0", "0, -0, 0", "-0, 0, 0")),
        // Dropped faces take no part in the toggle: of t0, d, t1, t2 the planes
        // come from t0 and t2, the first and third accepted triangles.
        run_on({.label = "a dropped face does not advance the toggle",
                .bytes = scene(mesh("T",
                                    {{1, 0, 0},
                                     {1, 8, 0},
                                     {1, 0, 8},
                                     {0, 0, 0},
                                     {1, 0, 0},
                                     {2, 0, 0},
                                     {2, 0, 0},
                                     {2, 8, 0},
                                     {2, 0, 8},
                                     {3, 0, 0},
                                     {3, 8, 0},
                                     {3, 0, 8}},
                                    {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}})),
                .map = kWorld + brush(strip_plane(1) + strip_plane(3))}),
        run_on({.label = "an object of dropped faces only writes nothing and leaves the toggle",
                .bytes = scene(strip("A", 1, 10),
                               mesh("D", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}),
                               strip("C", 2, 30)),
                .map = kWorld + brush(strip_plane(10)) + brush(strip_plane(31))}),
    });
}

// Pins the text of a plane: the corner order a, c, b and the conversion of coordinates to whole
// numbers.
TEST(MeshBrush, CornerOrderAndNumbers) {
    // Halves go to the even neighbour: 0.5 prints 0, 2.5 prints 2, 3.5 prints 4 and -2.5 prints
    // -2. A negative value that rounds to zero keeps its sign, so -0.4 prints -0. 1e10f is exact
    // as a float (9765625 * 1024), so its digits can be compared literally. In the last case the
    // second face takes the skipped turn, which leaves the first and third to print.
    check_all({
        run_on(
            {.label = "face (4, 5, 6) gives vertex 4, then 6, then 5",
             .bytes = scene(mesh(
                 "O", {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}},
                 {{4, 5, 6}})),
             .map = kWorld + brush(plane("4, 0, 0", "0, 0, 6", "0, 5, 0"))}),
        run_on({.label = "whole numbers: -0.4, 0.5, 2.5, 99.7, 3.5, -2.5 and (0.4, -12.6, 99.9)",
                .bytes = scene(
                    mesh("N", {{-0.4f, 0.5f, 2.5f}, {99.7f, 3.5f, -2.5f}, {0.4f, -12.6f, 99.9f}},
                         {{0, 1, 2}})),
                .map = kWorld + brush(plane("-0, 0, 2", "0, -13, 100", "100, 4, -2"))}),
        run_on(
            {.label = "large coordinates keep every digit",
             .bytes = scene(mesh("L", {{1e10f, -1e10f, 0}, {0, 0, 0}, {0, 0, 1}}, {{0, 1, 2}})),
             .map = kWorld + brush(plane("10000000000, -10000000000, 0", "0, 0, 1", "0, 0, 0"))}),
        run_on({.label = "corners shared by faces print the same",
                .bytes = scene(mesh("S", {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}, {8, 8, 0}},
                                    {{0, 1, 2}, {3, 1, 2}, {2, 1, 3}})),
                .map = kWorld + brush(plane("0, 0, 0", "0, 8, 0", "8, 0, 0") +
                                      plane("0, 8, 0", "8, 8, 0", "8, 0, 0"))}),
    });
}

// Equal points share one vertex of the object's table, +0 and -0 being
// equal: a corner prints as the first equal point among the corners of the
// faces kept so far (in the order a, c, b of each face), whether or not
// that face printed a plane. Dropped faces and other objects do not count,
// and a point that is not a number equals nothing.
TEST(MeshBrush, EqualPointsPrintAsTheFirst) {
    // A NaN compares unequal to everything, itself included, so a lookup by equality can't find it
    // again and each such corner keeps its own text.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Face 0 prints, face 1 is kept without a plane, face 2 prints: its
    // corner a equals face 1's corner a, its corner c face 0's corner c.
    const std::vector<fx::Vec3> three = {{0, 0, 0},      {8, 0, 0},  {0, 8, 0},
                                         {16, -0.0f, 0}, {24, 0, 0}, {16, 8, 0},
                                         {16, 0, 0},     {24, 8, 0}, {-0.0f, 8, -0.0f}};
    // No vertex number occurs twice, so sharing between these faces can come only from equal
    // coordinates, not from equal indices.
    const std::vector<fx::Tri> three_faces = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    // Face 2 is (6, 7, 8). Vertex 6 is (16, 0, 0) and equals vertex 3, which came first, hence
    // "16, -0, 0". Vertex 8 is (-0, 8, -0) and equals vertex 2, hence "0, 8, 0". Only vertex 7
    // prints its own numbers.
    const std::string three_map = kWorld + brush(plane("0, 0, 0", "0, 8, 0", "8, 0, 0") +
                                                 plane("16, -0, 0", "0, 8, 0", "24, 8, 0"));
    // The same with ten points no face names: more points than three per
    // face.
    std::vector<fx::Vec3> spare = three;
    // 9 points in use plus 10 spare ones make 19, against 3 * 3 = 9 corners. The expected map is
    // the same as without them.
    spare.resize(19, fx::Vec3{5, 5, 5});
    // A cube, then the cube again from copies of its points whose zeros are
    // negative: 16 points in 24 faces, each printed point's text kept.
    std::vector<fx::Vec3> cubes = fx::cube_points();
    // The twelve faces are doubled below in step with the points: faces 0 to 11 use points 0 to 7,
    // and faces 12 to 23 use their copies, 8 to 15.
    std::vector<fx::Tri> cube_faces = fx::cube_faces();
    // The bound is the fixed 8 because the vector grows inside the loop; a bound of cubes.size()
    // would never be reached.
    for (std::size_t i = 0; i < 8; ++i) {
        // A copy, not a reference: push_back may move the vector's storage, and the signs must
        // change in the new point only.
        fx::Vec3 p = cubes[i];
        // The comparison with 0 is true for both zeros, so every zero coordinate ends up negative
        // and would print as -0 if the point were not matched with its original.
        for (float& c : p)
            if (c == 0) c = -0.0f;
        cubes.push_back(p);
    }
    // Fixed at 12 for the same reason as above: the list of faces grows while it is read.
    for (std::size_t i = 0; i < 12; ++i) {
        // Copied by value, so that the shift by 8 leaves the first cube's face as it is.
        fx::Tri t = cube_faces[i];
        // Adding 8 leads from a point to its copy, for example 7 to 15. The sum is an int, hence
        // the cast back to 16 bits.
        for (std::uint16_t& k : t) k = static_cast<std::uint16_t>(k + 8);
        cube_faces.push_back(t);
    }
    // The six planes of the worked example, with Default as the texture. They contain no "-0", so
    // they match the second cube only if each of its corners printed as the first cube's point.
    const std::string cube_planes =
        plane("0, 0, 0", "64, 64, 0", "0, 64, 0") + plane("0, 0, 64", "64, 64, 64", "64, 0, 64") +
        plane("0, 0, 0", "64, 0, 64", "64, 0, 0") + plane("64, 0, 0", "64, 64, 64", "64, 64, 0") +
        plane("64, 64, 0", "0, 64, 64", "0, 64, 0") + plane("0, 64, 0", "0, 0, 64", "0, 0, 0");
    // For the dropped face, vertex 3 prints "0, 5, 5"; had the face been entered, vertex 0 would
    // have come first and given "-0, 5, 5". Between A and B, the strip S uses up the skipped turn
    // so that B prints, and B shows its own 0 rather than A's -0. In the last case the middle face
    // is again the skipped one, and a face with a NaN corner is kept, not dropped as degenerate.
    check_all({
        run_on({.label = "a kept face without a plane enters its corners",
                .bytes = scene(mesh("E", three, three_faces)),
                .map = three_map}),
        run_on({.label = "the same in a mesh of points no face names",
                .bytes = scene(mesh("E", spare, three_faces)),
                .map = three_map}),
        run_on({.label = "the cube's copy prints as the cube",
                .bytes = scene(mesh("C", cubes, cube_faces)),
                .map = kWorld + brush(cube_planes + cube_planes)}),
        run_on(
            {.label = "a dropped face enters nothing",
             .bytes = scene(mesh(
                 "D", {{-0.0f, 5, 5}, {-0.0f, 5, 5}, {9, 9, 9}, {0, 5, 5}, {0, 13, 5}, {0, 5, 13}},
                 {{0, 1, 2}, {3, 4, 5}})),
             .map = kWorld + brush(plane("0, 5, 5", "0, 5, 13", "0, 13, 5"))}),
        run_on({.label = "objects do not share points",
                .bytes = scene(mesh("A", {{-0.0f, 0, 9}, {8, 0, 9}, {0, 8, 9}}, {{0, 1, 2}}),
                               strip("S", 1, 40),
                               mesh("B", {{0, 0, 9}, {8, 0, 9}, {0, 8, 9}}, {{0, 1, 2}})),
                .map = kWorld + brush(plane("-0, 0, 9", "0, 8, 9", "8, 0, 9")) + brush() +
                       brush(plane("0, 0, 9", "0, 8, 9", "8, 0, 9"))}),
        run_on({.label = "points that are not a number print as themselves",
                .bytes = scene(mesh(
                    "N", {{0, nan, 5}, {8, 0, 0}, {0, 8, 0}, {-0.0f, nan, 5}, {8, 0, 1}, {0, 8, 1}},
                    {{0, 1, 2}, {0, 4, 5}, {3, 4, 5}})),
                .map = kWorld + brush(plane("0, nan, 5", "0, 8, 0", "8, 0, 0") +
                                      plane("-0, nan, 5", "0, 8, 1", "8, 0, 1"))}),
    });
}

// Follows a material name from the group chunk to the plane's texture: cleaned up, assigned to the
// faces the group lists, then cut to 63 characters.
TEST(MeshBrush, MaterialGroups) {
    // 79 characters is the longest name the string reader keeps, so the name arrives whole and the
    // cut to 63 is the texture's own.
    const std::string long79(79, 'a');
    // A leading digit gains an N in front. The 79 characters become N1 and the b's, and the first
    // 63 of those are N, 1 and 61 b's.
    const std::string digit79 = std::string(1, '1').append(78, 'b');
    // Strips of 3 triangles print faces 0 and 2, so those are the faces whose material can be
    // seen; face 1 is the skipped turn. Assignment is per face, so a later group replaces an
    // earlier one on the faces it names and leaves the others alone.
    check_all({
        run_on({.label = "Red Brick is cleaned to Red_Brick",
                .bytes = scene(strip("M", 1, 1, fx::group("Red Brick", {0}))),
                .map = kWorld + brush(strip_plane(1, "Red_Brick"))}),
        run_on({.label = "faces without a group carry Default",
                .bytes = scene(strip("M", 3, 1, fx::group("Stone", {0}))),
                .map = kWorld + brush(strip_plane(1, "Stone") + strip_plane(3))}),
        run_on({.label = "the later group wins",
                .bytes = scene(strip("M", 1, 1, fx::group("First", {0}), fx::group("Second", {0}))),
                .map = kWorld + brush(strip_plane(1, "Second"))}),
        run_on({.label = "a group with no face changes nothing",
                .bytes = scene(strip("M", 1, 1, fx::group("Unused", {}))),
                .map = kWorld + brush(strip_plane(1))}),
        run_on({.label = "one group names faces in any order",
                .bytes = scene(strip("M", 3, 1, fx::group("Tile", {2, 0}))),
                .map = kWorld + brush(strip_plane(1, "Tile") + strip_plane(3, "Tile"))}),
        run_on({.label = "names differing in case are different materials",
                .bytes = scene(strip("M", 3, 1, fx::group("wall", {0}), fx::group("WALL", {2}))),
                .map = kWorld + brush(strip_plane(1, "wall") + strip_plane(3, "WALL"))}),
        run_on({.label = "a name that cleans to nothing prints as an empty texture",
                .bytes = scene(strip("M", 1, 1, fx::group("   ", {0}))),
                .map = kWorld + brush(plane("1, 0, 0", "1, 0, 8", "1, 8, 0", ""))}),
        run_on({.label = "a texture name is cut to 63 characters",
                .bytes = scene(strip("M", 1, 1, fx::group(long79, {0}))),
                .map = kWorld + brush(strip_plane(1, std::string(63, 'a')))}),
        // The material name loses its leading blanks before the texture
        // name is cut from it.
        run_on({.label = "leading blanks go before the cut to 63",
                .bytes = scene(strip("M", 1, 1, fx::group("  " + std::string(70, 'c'), {0}))),
                .map = kWorld + brush(strip_plane(1, std::string(63, 'c')))}),
        run_on({.label = "a 79-character name that gains its N is cut again",
                .bytes = scene(strip("M", 1, 1, fx::group(digit79, {0}))),
                .map = kWorld + brush(strip_plane(1, "N1" + std::string(61, 'b')))}),
        run_on({.label = "texture names do not carry over to the next object",
                .bytes = scene(strip("A", 2, 1, fx::group("Stone", {0, 1})), pair("B", 5)),
                .map = kWorld + brush(strip_plane(1, "Stone")) + pair_brush(5)}),
    });
}

// An object reaches the map only if it ends with a visible mesh that has at least one accepted
// triangle. Otherwise it writes nothing and leaves the toggle where it was.
TEST(MeshObject, HiddenAndEmptyObjects) {
    // Corner 3 is one past the last of the three points. Handed off, this mesh would end the run
    // with an error, so a clean exit shows that the hidden object was skipped before its corners
    // were checked.
    Bytes bad_corner = trimesh(fx::points(kTri), fx::faces({{0, 1, 3}}));
    // Where a hidden object precedes a visible one, the toggle is checked as well: had H's single
    // triangle counted, V's triangle at x = 5 would have been the second and its brush empty.
    check_all({
        run_on({.label = "hidden after the triangle mesh: no brush",
                .bytes = scene(named("H", strip_mesh(1, 1), hidden())),
                .map = ""}),
        run_on({.label = "hidden before the triangle mesh: written",
                .bytes = scene(named("H", hidden(), strip_mesh(1, 1))),
                .map = kWorld + brush(strip_plane(1))}),
        run_on({.label = "casting no shadow changes nothing",
                .bytes = scene(named("H", strip_mesh(1, 1), no_shadow())),
                .map = kWorld + brush(strip_plane(1))}),
        run_on({.label = "a hidden object takes no part in the toggle",
                .bytes = scene(named("H", strip_mesh(1, 1), hidden()), strip("V", 1, 5)),
                .map = kWorld + brush(strip_plane(5))}),
        run_on({.label = "a hidden flag stays with its own object",
                .bytes = scene(named("H", strip_mesh(2, 1), hidden()), pair("V", 5)),
                .map = kWorld + pair_brush(5)}),
        run_on({.label = "a hidden object's corners are not checked",
                .bytes = scene(named("H", bad_corner, hidden())),
                .map = ""}),
        run_on({.label = "no objects at all", .bytes = scene(), .map = ""}),
        run_on(
            {.label = "a named object with only a name", .bytes = scene(named("Only")), .map = ""}),
        run_on({.label = "zero counts",
                .bytes = scene(named("Z", trimesh(fx::points({}), fx::faces({})))),
                .map = ""}),
        run_on({.label = "a triangle mesh without arrays",
                .bytes = scene(named("Z", trimesh())),
                .map = ""}),
        run_on({.label = "the world opening waits for the first triangle",
                .bytes = scene(named("Z", trimesh(fx::points({}), fx::faces({}))), named("E"),
                               pair("P", 7)),
                .map = kWorld + pair_brush(7)}),
        run_on(
            {.label = "a light object writes no brush",
             .bytes = scene(named("Lamp", fx::light(1, 2, 3, fx::colour_f(1, 1, 1)))),
             .ent = kIntro + "{\n\"classname\" light\n\"origin\" \"1 2 3\"\n\"angle\" \"0\"\n}\n",
             .map = ""}),
    });
}

// Within an object the last of each kind counts: a later triangle mesh, point array or face array
// replaces the earlier one instead of adding to it.
TEST(MeshObject, ArraysAndMeshChunks) {
    // With meshes at 10 and 20, the plane at x = 20 shows that the first mesh neither printed nor
    // moved the toggle; otherwise 21 would have come out. An appended point array would have made
    // face (0, 1, 2) print (50, 50, 50) first, and a group surviving from the first face array
    // would have printed Old instead of Default. A face record is four 16-bit words, three corners
    // and the flags word, set here to 0xFFFF.
    check_all({
        run_on({.label = "point array after the face array",
                .bytes = scene(named("P", trimesh(fx::faces({{0, 1, 2}}), fx::points(kTri)))),
                .map = kWorld + brush(kTriPlane)}),
        run_on({.label = "two triangle meshes: only the second is written",
                .bytes = scene(named("T", strip_mesh(1, 10), strip_mesh(2, 20))),
                .map = kWorld + brush(strip_plane(20))}),
        run_on({.label = "a second, empty triangle mesh discards the first",
                .bytes = scene(named("T", strip_mesh(1, 10), trimesh())),
                .map = ""}),
        run_on(
            {.label = "a second point array replaces the first",
             .bytes = scene(named("P", trimesh(fx::points({{50, 50, 50}, {60, 0, 0}, {0, 70, 0}}),
                                               fx::points(kTri), fx::faces({{0, 1, 2}})))),
             .map = kWorld + brush(kTriPlane)}),
        run_on({.label = "a second face array replaces the first, groups and all",
                .bytes = scene(named("F", trimesh(fx::points(kTri),
                                                  fx::faces({{0, 0, 0}}, fx::group("Old", {0})),
                                                  fx::faces({{0, 1, 2}})))),
                .map = kWorld + brush(kTriPlane)}),
        run_on(
            {.label = "the flags word, smoothing groups and the local matrix change nothing",
             .bytes = scene(named("X", trimesh(fx::points(kTri),
                                               chunk(Tag::face_array,
                                                     fx::u16(1) + fx::u16(0) + fx::u16(1) +
                                                         fx::u16(2) + fx::u16(0xFFFF),
                                                     chunk(Tag::smooth_group, fx::u32(0xFFFFFFFF))),
                                               chunk(Tag::mesh_matrix, Bytes(48, '\x7F'))))),
             .map = kWorld + brush(kTriPlane)}),
    });
}

// Two checks at two moments: group face numbers are compared with the face count while the group
// is read, corners with the vertex count only when the finished object is handed off. This is why
// a later point array or a hidden flag can save a bad corner but not a bad group number.
TEST(MeshFailure, IndexOutOfRange) {
    // Expects the cleaned-up name: the object "Bad Obj" is reported as Bad_Obj.
    auto err = [](const std::string& name) {
        return "Error: Face index out of range in object " + name;
    };
    // Each mesh has the three points of kTri, so 2 is the last valid corner and 3 the first
    // invalid one.
    auto faces_of = [](const std::string& name, const std::vector<fx::Tri>& f) {
        return named(name, trimesh(fx::points(kTri), fx::faces(f)));
    };
    // All corners of an object are checked before any of it is written: two good faces ahead of a
    // bad one still leave the map empty, without even the world opening. Brushes of earlier
    // objects stay, as pair A shows.
    check_all({
        run_on({.label = "corner a at the vertex count",
                .bytes = scene(pair("A", 1), faces_of("Bad Obj", {{3, 1, 2}})),
                .code = 1,
                .out = e2e::failed(err("Bad_Obj")),
                .map = kWorld + pair_brush(1)}),
        run_on({.label = "corner b at 65535",
                .bytes = scene(faces_of("B", {{0, 65535, 2}})),
                .code = 1,
                .out = e2e::failed(err("B")),
                .map = ""}),
        run_on({.label = "corner c at the vertex count",
                .bytes = scene(faces_of("C", {{0, 1, 3}})),
                .code = 1,
                .out = e2e::failed(err("C")),
                .map = ""}),
        run_on({.label = "corner c past the count, after good faces",
                .bytes = scene(faces_of("C", {{0, 1, 2}, {0, 1, 2}, {2, 1, 4}})),
                .code = 1,
                .out = e2e::failed(err("C")),
                .map = ""}),
        run_on({.label = "faces without any point array",
                .bytes = scene(named("NoPoints", trimesh(fx::faces({{0, 0, 0}})))),
                .code = 1,
                .out = e2e::failed(err("NoPoints")),
                .map = ""}),
        run_on({.label = "a later point array brings the corners into range",
                .bytes = scene(named("Late", trimesh(fx::faces({{0, 1, 2}}), fx::points(kTri)))),
                .map = kWorld + brush(kTriPlane)}),
        run_on({.label = "a group face at the face count",
                .bytes = scene(pair("A", 1),
                               named("G", trimesh(fx::points(kTri),
                                                  fx::faces({{0, 1, 2}}, fx::group("M", {1}))))),
                .code = 1,
                .out = e2e::failed(err("G")),
                .map = kWorld + pair_brush(1)}),
        run_on({.label = "a group face 65535",
                .bytes = scene(named("G", strip_mesh(2, 1, fx::group("M", {0, 65535})))),
                .code = 1,
                .out = e2e::failed(err("G")),
                .map = ""}),
        run_on({.label = "a group in an empty face array",
                .bytes = scene(
                    named("G", trimesh(fx::points(kTri), fx::faces({}, fx::group("M", {0}))))),
                .code = 1,
                .out = e2e::failed(err("G")),
                .map = ""}),
        run_on({.label = "a group face is checked even in a hidden object",
                .bytes = scene(named("G", strip_mesh(1, 1, fx::group("M", {1})), hidden())),
                .code = 1,
                .out = e2e::failed(err("G")),
                .map = ""}),
    });
}

// Cuts `bytes` right after the first occurrence of `marker` plus `extra`
// bytes: the headers before the cut still claim their full lengths.
Bytes cut_after(const Bytes& bytes, const Bytes& marker, std::size_t extra) {
    // The first match counts, so a marker must not occur earlier in the file, in another object's
    // bytes for example, or the cut lands in the wrong place.
    std::size_t at = bytes.find(marker);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns Bytes. A missing marker marks the test as failed, and the
    // case built from it means nothing.
    EXPECT_NE(at, Bytes::npos);
    // With extra = 0 the file ends right behind the marker; a larger value cuts inside whatever
    // field follows it.
    return bytes.substr(0, at + marker.size() + extra);
}

// One scene of three objects, cut at ever later places. An end of file inside data is an error
// with exit code 1, one at or inside a header is a normal end. Either way, objects finished before
// the cut stay in the map.
TEST(MeshFailure, TruncatedFile) {
    const std::string eof = "Error: Unexpected end of input file";
    // The three points lie in the plane x = 7, laid out like a strip's triangle, so strip_plane(7)
    // describes the result. The chunk's length is 6 + 2 + 3 * 12 = 44; together with the tag it
    // serves as a marker, so pair A must not contain the same six bytes.
    Bytes b_points = fx::points({{7, 0, 0}, {7, 8, 0}, {7, 0, 8}});
    // The group sits inside the face array, so the whole byte string can serve as the marker for
    // the end of the mesh.
    Bytes b_faces = fx::faces({{0, 1, 2}}, fx::group("Slate", {0}));
    // Kept apart from the scene so that its first six bytes, the light's header, can be used as a
    // marker.
    Bytes lamp = fx::light(1, 2, 3, fx::colour_f(1, 1, 1));
    // A has two triangles and leaves the toggle at its start, so the object after it prints its
    // single face whenever it is complete.
    Bytes full =
        scene(pair("A", 1), named("BeeObject", trimesh(b_points, b_faces)), named("Lamp", lamp));
    // The map for every cut that hits an error inside BeeObject: the object is written only once
    // it has been read to its end, so nothing of it appears.
    const std::string a_only = kWorld + pair_brush(1);
    // Markers of 6 bytes end after a header, those of 8 after the 16-bit count as well. Five bytes
    // more end inside a point's second coordinate, three bytes more inside a face record's second
    // corner. At the chunk boundary the next header is missing, which counts as the end of the
    // object, so BeeObject is still written.
    check_all({
        run_on({.label = "inside an object name",
                .bytes = cut_after(full, "Bee", 0),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "right after a point array's header",
                .bytes = cut_after(full, b_points.substr(0, 6), 0),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "inside a vertex count",
                .bytes = cut_after(full, b_points.substr(0, 6), 1),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "inside a point",
                .bytes = cut_after(full, b_points.substr(0, 8), 5),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "inside a face record",
                .bytes = cut_after(full, b_faces.substr(0, 8), 3),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "inside a material name",
                .bytes = cut_after(full, "Sla", 0),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "inside a group's face list",
                .bytes = cut_after(full, fx::cstr("Slate") + fx::u16(1), 1),
                .code = 1,
                .out = e2e::failed(eof),
                .map = a_only}),
        run_on({.label = "inside a light's position",
                .bytes = cut_after(full, lamp.substr(0, 6), 5),
                .code = 1,
                .out = e2e::failed(eof),
                .map = kWorld + pair_brush(1) + brush(strip_plane(7, "Slate"))}),
        // A header that the end of the file cuts short lies inside no chunk:
        // the walks end quietly.
        run_on({.label = "inside a header",
                .bytes = cut_after(full, fx::cstr("Lamp"), 3),
                .map = kWorld + pair_brush(1) + brush(strip_plane(7, "Slate"))}),
        run_on({.label = "at a chunk boundary",
                .bytes = cut_after(full, b_faces, 0),
                .map = kWorld + pair_brush(1) + brush(strip_plane(7, "Slate"))}),
    });
}

#ifndef _WIN32
// Runs a scene with one of the two output files replaced by a link to
// /dev/full, so that every write to it fails. Windows has no device that
// refuses writes, so these cases are Linux's only.
void check_full_device(const std::string& label, const Bytes& bytes, const std::string& full_name,
                       int code, const std::string& out, const std::string& other_name,
                       const std::string& other_content) {
    // The helper is called four times with the same expectations below; the trace names the case
    // in a failure message.
    SCOPED_TRACE(label);
    e2e::TempDir dir;
    dir.write("scene.3ds", bytes);
    // The link must be in place before the run, so that opening the output file leads to the
    // device. Opening it succeeds and only writes fail. ASSERT ends the helper here, since without
    // the link the run would write an ordinary file and test nothing.
    ASSERT_EQ(symlink("/dev/full", dir.file(full_name).c_str()), 0);
    // The second argument names the outputs, out.ent and out.map, which is why the error messages
    // expected below speak of out and not of scene.
    e2e::Run r = e2e::run_brennik(dir, {"scene", "out"});
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.out, out);
    // Compared as an optional, so a file that is not there differs from one that is there and
    // empty.
    EXPECT_EQ(dir.read(other_name), std::optional<std::string>(other_content));
}

// Four places where a full device can or can't be noticed: in either output file at the first
// brush, in the main file at the end of the run, and in an include file that receives nothing.
TEST(MeshFailure, WriteErrors) {
    struct stat st {};
    // The name alone is not enough: an ordinary file at that path would accept the writes, so the
    // test is skipped unless it is a character device.
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    Bytes one_mesh = scene(pair("A", 1));
    // A scene without triangles writes nothing to the include file, so an error in the main file
    // can't be found at a first brush and must come up at the end.
    Bytes light_only = scene(named("Lamp", fx::light(1, 2, 3, fx::colour_f(1, 1, 1))));
    // The newline in front of the message puts it on its own line after the progress text, which
    // is printed before the failure.
    const std::string map_err = kConverting + "\nError writing output file out.map\n";
    const std::string ent_err = kConverting + "\nError writing output file out.ent\n";
    // The intro is complete in out.ent although the run fails: it was flushed before the brush met
    // the full device.
    check_full_device("include file full at the first brush", one_mesh, "out.map", 1, map_err,
                      "out.ent", kIntro);
    // The main file is flushed before the brush is written, so the brush
    // never reaches the include file.
    check_full_device("main file full before the first brush", one_mesh, "out.ent", 1, ent_err,
                      "out.map", "");
    // The lamp's entity is the last thing written here. The failure has to be reported with exit
    // code 1 even though no brush forces an earlier flush.
    check_full_device("main file full at the end of the run", light_only, "out.ent", 1, ent_err,
                      "out.map", "");
    // A device that refuses writes does no harm while nothing is written to it, so the exit code
    // stays 0 and the lamp's entity is complete.
    check_full_device("include file never written when no object has a triangle", light_only,
                      "out.map", 0, kConverting, "out.ent",
                      kIntro +
                          "{\n\"classname\" light\n\"origin\" \"1 2 3\"\n\"angle\" \"0\"\n}\n");
}
#endif

// After a sub-chunk has been handled, the walk goes on at the end given by its header, wherever
// the handler stopped reading. Unknown tags are passed over the same way.
TEST(ChunkStream, HeadersAndLengths) {
    // The handler that reads too far: the length 6 + 2 + 36 = 44 covers three points but the count
    // says four, so the fourth is made of the first 12 bytes of the face array. The walk then
    // returns to offset 44 of the chunk and reads the face array properly, and the face never uses
    // the fourth point. The probes A and B leave the toggle alone, so each one's plane at its own
    // x0 shows that it was read.
    check_all({
        // 10 41 0E 00 00 00: a point array of 14 bytes; its 8 content bytes
        // hold a count of 0 and six bytes the seek skips.
        run_on({.label = "header 10 41 0E 00 00 00",
                .bytes = scene(named("H", trimesh(Bytes("\x10\x41\x0E\x00\x00\x00", 6) +
                                                      fx::u16(0) + Bytes(6, '\xFF'),
                                                  fx::faces({{0, 1, 2}}), fx::points(kTri)))),
                .map = kWorld + brush(kTriPlane)}),
        run_on({.label = "a chunk of length 6 between two objects",
                .bytes = scene(pair("A", 1), chunk(Tag{0x1234}, ""), pair("B", 5)),
                .map = kWorld + pair_brush(1) + pair_brush(5)}),
        run_on({.label = "an unknown chunk is skipped, contents and all",
                .bytes = scene(pair("A", 1), chunk(Tag{0x1234}, Bytes(40, '\0'), pair("Inner", 3)),
                               pair("B", 5)),
                .map = kWorld + pair_brush(1) + pair_brush(5)}),
        run_on({.label = "a handler that reads past its chunk",
                .bytes =
                    scene(named("R", trimesh(raw_chunk(Tag::point_array, 6 + 2 + 36,
                                                       fx::u16(4) + fx::point(0, 0, 0) +
                                                           fx::point(8, 0, 0) + fx::point(0, 8, 0)),
                                             fx::faces({{0, 1, 2}})))),
                .map = kWorld + brush(kTriPlane)}),
        run_on({.label = "a handler that stops halfway",
                .bytes = scene(
                    named("R", trimesh(chunk(Tag::point_array,
                                             fx::u16(3) + fx::point(0, 0, 0) + fx::point(8, 0, 0) +
                                                 fx::point(0, 8, 0) + Bytes(20, '\x55')),
                                       fx::faces({{0, 1, 2}})))),
                .map = kWorld + brush(kTriPlane)}),
        run_on({.label = "an object chunk outside the mesh-data chunk is skipped",
                .bytes = chunk(Tag::main, "", pair("A", 1)),
                .map = ""}),
        run_on({.label = "a mesh-data chunk inside a named object is skipped",
                .bytes = scene(
                    named("Outer", chunk(Tag::mdata, "", pair("Inner", 3)), strip_mesh(2, 5))),
                .map = kWorld + pair_brush(5)}),
        run_on({.label = "two mesh-data chunks are both walked",
                .bytes = chunk(Tag::main, "", chunk(Tag::mdata, "", pair("A", 1)),
                               chunk(Tag::mdata, "", pair("B", 5))),
                .map = kWorld + pair_brush(1) + pair_brush(5)}),
        run_on({.label = "an outermost chunk without mesh data",
                .bytes = chunk(Tag::main, "", chunk(Tag{0x1234}, "")),
                .map = ""}),
        run_on({.label = "a chunk after the outermost chunk is never read",
                .bytes = scene(pair("A", 1)) + scene(pair("B", 5)),
                .map = kWorld + pair_brush(1)}),
        run_on({.label = "bytes after the outermost chunk are never read",
                .bytes = scene(pair("A", 1)) + raw_chunk(Tag::main, 6, "").substr(0, 1),
                .map = kWorld + pair_brush(1)}),
    });
}

// A chunk whose length is below 6, or whose end wraps or lies past its parent, ends the walk of
// its own level only. The levels above go on at their own ends, and the run completes with exit
// code 0.
TEST(ChunkStream, ChunksThatEndTheirLevel) {
    // Collected in a vector because some cases come from loops; they are checked together at the
    // end.
    std::vector<Case> cases;
    // In the original arithmetic, a length below 6 seeks back to or before
    // the chunk's own header; such a chunk ends its level instead.
    for (std::uint32_t len = 0; len < 6; ++len)
        cases.push_back(
            run_on({.label = "length " + std::to_string(len) + " between two objects",
                    .bytes = scene(pair("A", 1), raw_chunk(Tag{0x1234}, len, ""), pair("B", 5)),
                    .map = kWorld + pair_brush(1)}));
    // An outermost chunk shorter than its own header has no room for contents, so the mesh data
    // behind it is not walked. The file still counts as a scene, and no error is printed.
    for (std::uint32_t len = 0; len < 6; ++len)
        cases.push_back(
            run_on({.label = "outermost chunk of length " + std::to_string(len),
                    .bytes = raw_chunk(Tag::main, len, chunk(Tag::mdata, "", pair("A", 1))),
                    .map = ""}));
    // The zero-length group ends the face array's walk, so the group Late after it is never
    // applied. The face record was read before the groups, hence the brush is printed, with
    // Default.
    cases.push_back(run_on({.label = "a group chunk of length 0 inside a face array",
                            .bytes = scene(strip("M", 1, 1, raw_chunk(Tag::msh_mat_group, 0, ""),
                                                 fx::group("Late", {0}))),
                            .map = kWorld + brush(strip_plane(1))}));
    // A mesh-data chunk at offset 6 whose end, 6 + 0xFFFFFFFA, wraps to 0 in
    // 32 bits: not dispatched.
    cases.push_back(run_on(
        {.label = "an end that wraps past 2^32 - 1",
         .bytes = raw_chunk(Tag::main, 0xFFFFFFFF, raw_chunk(Tag::mdata, 0xFFFFFFFA, pair("A", 1))),
         .map = ""}));
    // The object's end would be its offset plus 0xFFFFFFFF, one byte before its own start when cut
    // to 32 bits. Taken at face value it would lead the walk backwards; instead the level ends, A
    // stays and B is not reached.
    cases.push_back(run_on(
        {.label = "an object whose end wraps",
         .bytes = scene(pair("A", 1), raw_chunk(Tag::named_object, 0xFFFFFFFF, fx::cstr("W")),
                        pair("B", 5)),
         .map = kWorld + pair_brush(1)}));
    // A sub-chunk that runs past its parent is not dispatched, and no later
    // sibling of the same level is.
    Bytes past = raw_chunk(Tag{0x1234}, 1000, "");
    // The chunk holds only its 6-byte header but claims 1000 bytes, more than is left in the
    // mesh-data chunk. Even a tag the program doesn't know ends the level in this case, where a
    // fitting length would merely be skipped.
    cases.push_back(run_on({.label = "an unknown chunk running past the mesh-data chunk",
                            .bytes = scene(pair("A", 1), past, pair("B", 5)),
                            .map = kWorld + pair_brush(1)}));
    // The same with a known tag: the object is not opened at all, so its name is never read and
    // nothing is reported about it.
    cases.push_back(
        run_on({.label = "an object running past the mesh-data chunk",
                .bytes = scene(pair("A", 1), raw_chunk(Tag::named_object, 1000, fx::cstr("Long")),
                               pair("B", 5)),
                .map = kWorld + pair_brush(1)}));
    // The group holds 6 + 6 + 2 + 2 = 16 bytes but claims 200. Neither it nor the well-formed
    // group after it takes effect, so the face prints with Default rather than Early or Late.
    cases.push_back(
        run_on({.label = "a group running past its face array",
                .bytes = scene(strip(
                    "M", 1, 1,
                    raw_chunk(Tag::msh_mat_group, 200, fx::cstr("Early") + fx::u16(1) + fx::u16(0)),
                    fx::group("Late", {0}))),
                .map = kWorld + brush(strip_plane(1))}));
    // Lengths that overstate what the file holds: the header read at or past
    // the end of the file ends every level quietly.
    cases.push_back(
        run_on({.label = "every length running past the end of the file",
                .bytes = raw_chunk(Tag::main, 0xFFFFFFF0,
                                   raw_chunk(Tag::mdata, 0x7FFFFFFF, pair("A", 1) + pair("B", 5))),
                .map = kWorld + pair_brush(1) + pair_brush(5)}));
    // Each case compares the complete map, so a sibling that was read by mistake would appear as
    // an additional brush.
    check_all(cases);
}

// The first six bytes decide: they must be there in full and begin with the outermost tag.
// Anything else gives the same message and exit code 1.
TEST(ChunkStream, NotASceneFile) {
    const std::string msg = "Error: Input file is not a 3DS file--";
    // A correct tag is not enough: the file of 2 bytes and the one of 5 both fail because the
    // header is incomplete. Tags are stored low byte first, so 0x4C4D gives the bytes 4D 4C, which
    // differ from the outermost tag in the second byte only.
    check_all({
        run_on({.label = "a mesh-data chunk first",
                .bytes = chunk(Tag::mdata, "", pair("A", 1)),
                .code = 1,
                .out = e2e::failed(msg),
                .map = ""}),
        run_on(
            {.label = "an empty file", .bytes = "", .code = 1, .out = e2e::failed(msg), .map = ""}),
        run_on({.label = "the tag alone",
                .bytes = raw_chunk(Tag::main, 6, "").substr(0, 2),
                .code = 1,
                .out = e2e::failed(msg),
                .map = ""}),
        run_on({.label = "a header cut short",
                .bytes = raw_chunk(Tag::main, 0x20, "").substr(0, 5),
                .code = 1,
                .out = e2e::failed(msg),
                .map = ""}),
        run_on({.label = "bytes 4D 4C",
                .bytes = raw_chunk(Tag{0x4C4D}, 6, ""),
                .code = 1,
                .out = e2e::failed(msg),
                .map = ""}),
    });
}

// A string takes at most 80 bytes from the file, terminator included, and keeps at most 79
// characters. Reading then goes on right behind the bytes taken, whether or not a terminator was
// among them.
TEST(ChunkStream, Strings) {
    // The longest name that passes through uncut; with its terminator it fills the 80 bytes
    // exactly.
    const std::string l79(79, 'L');
    // Of 100 characters 20 stay behind, and the next header reads "LL" as its tag and "LLLL" as
    // its length, 0x4C4C4C4C, far past the object. For the 80-character mesh name the leftover
    // terminator shifts the next header by one byte, so the length comes out roughly 256 times too
    // large. That object's triangle doesn't count for the toggle either: B prints at x = 2.
    check_all({
        run_on({.label = "79 characters and the terminator",
                .bytes = scene(spot_named(fx::cstr(l79))),
                .ent = kIntro + spot_entity(l79),
                .map = ""}),
        run_on({.label = "an empty name",
                .bytes = scene(spot_named(fx::cstr(""))),
                .ent = kIntro + spot_entity(""),
                .map = ""}),
        // 80 bytes are taken and cut to 79 characters; the light chunk that
        // follows them directly is the object's first sub-chunk.
        run_on({.label = "80 characters without a terminator",
                .bytes = scene(spot_named(Bytes(80, 'L'))),
                .ent = kIntro + spot_entity(l79),
                .map = ""}),
        // The 20 characters left over are read as a header that lies beyond
        // the object, so its walk ends before the light.
        run_on({.label = "100 characters: the rest stays in the stream",
                .bytes = scene(spot_named(fx::cstr(std::string(100, 'L')))),
                .map = ""}),
        // So it is for a mesh: the terminator after 80 characters is read
        // as the start of the object's first chunk, and the mesh is lost.
        run_on({.label = "a mesh named with 80 characters and the terminator",
                .bytes = scene(strip(std::string(80, 'A'), 1, 1), strip("B", 1, 2)),
                .map = kWorld + brush(strip_plane(2))}),
        // The group's count follows its 80 name bytes directly.
        run_on(
            {.label = "a material name without a terminator",
             .bytes = scene(strip(
                 "M", 1, 1, chunk(Tag::msh_mat_group, Bytes(80, 'M') + fx::u16(1) + fx::u16(0)))),
             .map = kWorld + brush(strip_plane(1, std::string(63, 'M')))}),
    });
}

// The largest object the format can describe: 65,535 vertices on a
// 256-wide grid, vertex i at (i % 256, i / 256, 0), and 65,535 faces, face
// k = (k, k + 1, k + 256) modulo 65,535, all in one material group.
TEST(MeshLarge, SixtyFiveThousandFaces) {
    // The largest value of a 16-bit count. Corner numbers run from 0 to 65534.
    constexpr std::uint32_t n = 65535;
    // The grid's last row is one point short: vertex 65534 lies at (254, 255), and there is none
    // at (255, 255).
    std::vector<fx::Vec3> v(n);
    // The integer division gives the row, so each vertex has whole coordinates from 0 to 255, and
    // no two vertices are equal.
    for (std::uint32_t i = 0; i < n; ++i)
        v[i] = {static_cast<float>(i % 256), static_cast<float>(i / 256), 0};
    std::vector<fx::Tri> f(n);
    // Most faces are small triangles between neighbours. At the end of a row, and where the modulo
    // wraps, they stretch across the grid, so each face is checked for a usable area.
    for (std::uint32_t k = 0; k < n; ++k) {
        // The modulo keeps the corners in range at the end: face 65534 is (65534, 0, 255).
        f[k] = {static_cast<std::uint16_t>(k), static_cast<std::uint16_t>((k + 1) % n),
                static_cast<std::uint16_t>((k + 256) % n)};
        // The fixture's own check: integer corners with a nonzero cross
        // product are far from degenerate.
        const fx::Vec3 &a = v[f[k][0]], &b = v[f[k][1]], &c = v[f[k][2]];
        // The z part of the cross product, the only one that can differ from 0 since all points
        // have z = 0. Differences are at most 255, so products stay within 65025 and floats hold
        // them exactly, which makes the comparison with 0 reliable.
        float cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        ASSERT_NE(cross, 0.0f) << "face " << k;
    }
    // The single triangle of Next is number 65536 of the run. Its empty brush shows that the
    // toggle was carried through the large object correctly.
    Bytes bytes = scene(mesh("Big", v, f, fx::group("Big", fx::all_faces(n))), strip("Next", 1, 9));

    // Computes a vertex's text from its number by integer arithmetic, without going through the
    // float coordinates.
    auto pt = [&](std::uint16_t i) {
        return std::to_string(i % 256) + ", " + std::to_string(i / 256) + ", 0";
    };
    // Triangles 1, 3, ..., 65535 of the run give planes: 32,768 of them.
    std::string planes;
    // k counts from 0, so the odd-numbered triangles of the run are the even k: 0, 2, ..., 65534.
    for (std::uint32_t k = 0; k < n; k += 2)
        planes += plane(pt(f[k][0]), pt(f[k][2]), pt(f[k][1]), "Big");
    // After an odd number of triangles the next object's one triangle is skipped.
    const std::string expected = kWorld + brush(planes) + brush();

    e2e::TempDir dir;
    dir.write("scene.3ds", bytes);
    // Must exist before the program is started for the limit to apply to it. With 65,535 distinct
    // points, a search for equal points that compared each one with all earlier ones would need
    // about two billion comparisons.
    e2e::CpuLimit limit(60);
    // With one argument the output files take the input's name, scene.ent and scene.map.
    e2e::Run r = e2e::run_brennik(dir, {"scene"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kConverting);
    EXPECT_EQ(dir.read("scene.ent"), std::optional<std::string>(kIntro));
    std::optional<std::string> map = dir.read("scene.map");
    // Stops the test when the file is missing, because the checks below dereference the optional.
    ASSERT_TRUE(map.has_value());

    // The total worked out: 3 for the world opening, 1 for the opening brace, 32768 planes, 1 for
    // the closing brace and 2 for the empty brush, 32775 in all.
    std::size_t lines = 0;
    for (char ch : *map) lines += ch == '\n' ? 1 : 0;
    // 3 lines of world opening, one per plane, then "}" and the empty brush.
    EXPECT_EQ(lines, 3u + 32768u + 2u + 2u);
    // Every plane carries this ending; a face left out of the group would print Default in its
    // place.
    const std::string big = "Big 0 0 0 1.0 1.0";
    // Lines worked out by hand, independent of the generated text. Face 65280, for example, has
    // the corners 65280, 65281 and 65536 modulo 65535 = 1, so it prints (0, 255), (1, 0), (1,
    // 255). The separators around each line show its place: the first follows the opening brace,
    // the last is followed by the closing brace and the empty brush.
    for (const std::string& want : {
             "{\t\n( 0, 0, 0 ) ( 0, 1, 0 ) ( 1, 0, 0 ) " + big + "\t\n",             // face 0
             "\t\n( 254, 1, 0 ) ( 254, 2, 0 ) ( 255, 1, 0 ) " + big + "\t\n",        // face 510
             "\t\n( 254, 254, 0 ) ( 254, 255, 0 ) ( 255, 254, 0 ) " + big + "\t\n",  // face 65278
             "\t\n( 0, 255, 0 ) ( 1, 0, 0 ) ( 1, 255, 0 ) " + big + "\t\n",          // face 65280
             "\t\n( 254, 255, 0 ) ( 255, 0, 0 ) ( 0, 0, 0 ) " + big + "\n}\n{\n}\n", // face 65534
         })
        EXPECT_NE(map->find(want), std::string::npos) << want;
    // Face 255 is (255, 256, 511), so a toggle that was off by one would print these three corners
    // in the order a, c, b.
    EXPECT_EQ(map->find("( 255, 0, 0 ) ( 255, 1, 0 ) ( 0, 1, 0 )"), std::string::npos)
        << "face 255 is an even-numbered triangle and gives no plane";
    // Compared by hand because EXPECT_EQ would put both texts, tens of thousands of lines each,
    // into the failure message.
    if (*map != expected) {
        // Counts the equal bytes at the front. If one text is the beginning of the other, the
        // count stops at the shorter one's length.
        std::size_t at = 0;
        while (at < map->size() && at < expected.size() && (*map)[at] == expected[at]) ++at;
        // Shows 80 bytes from the first difference. A position equal to the length is valid for
        // substr and gives an empty string, so a text that ends early is reported too.
        ADD_FAILURE() << "scene.map differs from byte " << at << ": got \"" << map->substr(at, 80)
                      << "\", want \"" << expected.substr(at, 80) << "\"";
    }
}

} // namespace
