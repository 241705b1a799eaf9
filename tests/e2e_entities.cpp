// Brush entities by keyword through the real binary: an object whose name
// holds _DET_, _WAL_ or _ILL_ writes its brushes to the main file as one
// entity of that class, in the scene's order among the lights, and the
// include file holds what it would hold without that object.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "e2e.h"
#include "fixture.h"

namespace {

using e2e::brush;
using e2e::kConverting;
using e2e::kIntro;
using e2e::kWorld;
using e2e::omni;
using e2e::plane;
using e2e::run_on;
using e2e::strip_plane;
using fx::Bytes;
using fx::scene;
using fx::strip;

// A brush entity as the main file holds it.
std::string entity(const std::string& classname, const std::string& brushes) {
    return "{\n\"classname\" \"" + classname + "\"\n" + brushes + "}\n";
}

Bytes omni_obj(const std::string& name, float x, float y, float z) {
    return fx::named(name, fx::light(x, y, z, fx::colour_f(1, 1, 1)));
}

// One face looking up; its plane prints the corners a, c, b.
Bytes one_face(const std::string& name) {
    return fx::mesh_object(name, {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, 1, 2}});
}

std::string warning(const std::string& text) {
    return "WARNING: " + text + "\n";
}

TEST(Entities, BrushesGoToTheMainFileInTheOrderOfTheScene) {
    // The height-field prism of one_face() with a cap 8 below it.
    const std::string prism = brush(
        plane("0, 0, 0", "0, 64, 0", "64, 0, 0") + plane("0, 64, 0", "0, 0, 0", "0, 0, -1") +
        plane("64, 0, 0", "0, 64, 0", "0, 64, -1") + plane("0, 0, 0", "64, 0, 0", "0, 0, -1") +
        plane("64, 0, -8", "0, 64, -8", "0, 0, -8"));
    e2e::check_all({
        // The toggle runs over B's three triangles as over a world object's.
        run_on({.label = "between lights and world objects",
                .bytes = scene(omni_obj("l1", 1, 2, 3), strip("A", 3, 10), strip("B_DET_", 3, 20),
                               omni_obj("l2", 4, 5, 6), strip("C", 3, 30)),
                .ent = kIntro + omni("1 2 3") + entity("func_detail", brush(strip_plane(21))) +
                       omni("4 5 6"),
                .map = kWorld + brush(strip_plane(10) + strip_plane(12)) +
                       brush(strip_plane(30) + strip_plane(32))}),
        // The map needs its world for the wad and as the first entity.
        run_on(
            {.label = "every object an entity: the include file holds the world's opening",
             .bytes = scene(strip("W_WAL_", 2, 10), omni_obj("l", 1, 2, 3), strip("I_ILL_", 2, 20)),
             .ent = kIntro + entity("func_wall", brush(strip_plane(10))) + omni("1 2 3") +
                    entity("func_illusionary", brush(strip_plane(20))),
             .map = kWorld}),
        // A mode's brush, and the toggle moved by the object's one face as
        // after any keyword object: C's planes come from its 2nd triangle.
        run_on({.label = "a mode keyword, sharing its underscore, makes the brushes",
                .bytes = scene(one_face("t_HFC8_ILL_"), strip("C", 3, 30)),
                .ent = kIntro + entity("func_illusionary", prism),
                .map = kWorld + brush(strip_plane(31))}),
        run_on({.label = "the first entity keyword counts",
                .bytes = scene(one_face("t_WAL_DET_HFC8_")),
                .ent = kIntro + entity("func_wall", prism),
                .map = kWorld}),
        run_on({.label = "a number is ignored",
                .bytes = scene(strip("w_WAL4_", 1, 10)),
                .out = kConverting + warning("Cannot read the number of _WAL4_ in object w_WAL4_: "
                                             "an entity keyword takes none"),
                .ent = kIntro + entity("func_wall", brush(strip_plane(10))),
                .map = kWorld}),
        run_on({.label = "a hidden object writes nothing",
                .bytes = scene(
                    fx::named("h_WAL_", fx::strip_mesh(3, 10), fx::chunk(fx::Tag::obj_hidden, "")),
                    strip("C", 3, 30)),
                .map = kWorld + brush(strip_plane(30) + strip_plane(32))}),
        run_on({.label = "an object without a triangle writes nothing",
                .bytes = scene(fx::mesh_object("line_DET_", {{0, 0, 0}, {8, 8, 8}, {16, 16, 16}},
                                               {{0, 1, 2}})),
                .map = ""}),
        run_on({.label = "an object whose brushes are all left out writes no entity",
                .bytes = scene(one_face("t_HFC_DET_"), omni_obj("l", 1, 2, 3)),
                .out = kConverting +
                       warning("Left out 1 brush of object t_HFC_DET_: no room inside its planes"),
                .ent = kIntro + omni("1 2 3"),
                .map = ""}),
    });
}

// A 64-unit cube mapped on a slant, so that every face's mapping has area,
// with a material whose texture map lies beside the scene: the planes of a
// keyword object carry their alignment.
Bytes mapped_cube(const std::string& name) {
    std::vector<std::array<float, 2>> uv;
    for (const fx::Vec3& p : fx::cube_points())
        uv.push_back({(p[0] + p[2] / 2) / 64, (p[1] + p[2] / 3) / 64});
    return fx::named(
        name, fx::trimesh(fx::points(fx::cube_points()), fx::mapping(uv),
                          fx::faces(fx::cube_faces(), fx::group("BRICK", fx::all_faces(12)))));
}

// A TGA file's header: an uncompressed true-colour image of 64 x 64.
std::string tga64() {
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = 64;
    b[14] = 64;
    b[16] = 24;
    return b;
}

e2e::Converted convert(const Bytes& bytes) {
    e2e::Converted c = e2e::convert(bytes, {{"brick.tga", tga64()}});
    EXPECT_EQ(c.run.code, 0) << c.run.out;
    return c;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

TEST(Entities, AnEntityHoldsTheBrushesTheWorldWouldHold) {
    const char* const mode_words[] = {"", "_DIR_", "_SOL_", "_FAC_", "_NEX8_", "_HFC16_", "_HEW_"};
    const char* const entity_words[] = {"_DET_", "_WAL_", "_ILL_"};
    const char* const classes[] = {"func_detail", "func_wall", "func_illusionary"};
    // A leaves the toggle where its 1st triangle found it; the cube's 12
    // bring it back there, so C's plane comes from its 2nd triangle.
    const std::string before = kWorld + brush(strip_plane(10) + strip_plane(12));
    const std::string after = brush(strip_plane(31));
    for (std::size_t i = 0; i < std::size(mode_words); ++i) {
        const std::string mode = mode_words[i], word = entity_words[i % 3];
        // The entity keyword after the mode keyword or before it, sharing
        // their underscore.
        const std::string world_name = "box" + mode;
        const std::string name = mode.empty() ? "box" + word
                                 : i % 2 == 0 ? "box" + mode + word.substr(1)
                                              : "box" + word + mode.substr(1);
        SCOPED_TRACE(name);
        const Bytes material = fx::textured_material("BRICK", "brick.tga");
        const e2e::Converted world =
            convert(scene(material, strip("A", 3, 10), mapped_cube(world_name), strip("C", 3, 30)));
        const e2e::Converted moved =
            convert(scene(material, strip("A", 3, 10), mapped_cube(name), strip("C", 3, 30)));
        ASSERT_EQ(world.ent, kIntro);
        ASSERT_GT(world.map.size(), before.size() + after.size());
        ASSERT_EQ(world.map.substr(0, before.size()), before);
        ASSERT_EQ(world.map.substr(world.map.size() - after.size()), after);
        const std::string brushes =
            world.map.substr(before.size(), world.map.size() - before.size() - after.size());
        EXPECT_EQ(moved.map, before + after);
        EXPECT_EQ(moved.ent, kIntro + entity(classes[i % 3], brushes));
        EXPECT_EQ(moved.run.out, replace_all(world.run.out, world_name, name));
    }
}

} // namespace
