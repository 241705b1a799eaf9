// Files laid out in ways that lib3ds reads differently from the converter:
// the oracle takes those facts from its own header scan, and brennik must
// still match it byte for byte.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"
#include "oracle/oracle.h"

namespace {

using namespace fx;

std::vector<Vec3> cube_at(float x, float y, float z) {
    std::vector<Vec3> v = cube_points();
    for (Vec3& p : v) {
        p[0] += x;
        p[1] += y;
        p[2] += z;
    }
    return v;
}

Bytes cube_mesh(float x, const std::string& material) {
    return trimesh(points(cube_at(x, 0, 0)), faces(cube_faces(), group(material, all_faces(12))));
}

Bytes matrix(const std::vector<float>& rows) {
    Bytes b;
    for (float f : rows) b += f32(f);
    return chunk(Tag::mesh_matrix, b);
}

struct Row {
    const char* label;
    Bytes file;
    int code; // what the oracle must predict, as a check on the row itself
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.label;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        // lib3ds hides an object wherever its obj_hidden chunk stands; the converter
        // only when it follows the mesh, and a later mesh chunk clears it.
        {"hidden_flag_placement",
         scene(named("Before", chunk(Tag::obj_hidden, ""), cube_mesh(0, "A")),
               named("After", cube_mesh(100, "B"), chunk(Tag::obj_hidden, "")),
               named("Between", cube_mesh(200, "C"), chunk(Tag::obj_hidden, ""),
                     cube_mesh(300, "D"))),
         0},
        // lib3ds keeps both meshes of one named object; only the second
        // becomes a brush.
        {"second_mesh_chunk_wins",
         scene(named("Twice", cube_mesh(0, "Old"), cube_mesh(500, "New"))), 0},
        // Out of name order, with a light and a mesh sharing names: lib3ds
        // sorts its lists, the file's order must hold.
        {"file_order_across_kinds",
         scene(named("Zed", light(1, 2, 3, colour_f(1, 1, 1))),
               mesh_object("Alpha", cube_points(), cube_faces(), group("First", {0, 1, 2})),
               named("Zed", cube_mesh(40, "Zed")),
               named("Alpha", light(4, 5, 6, colour_24(9, 9, 9), spotlight(0, 0, 0, 20, 30))),
               named("Both", light(7, 8, 9, colour_f(1, 1, 1)), cube_mesh(80, "Both"))),
         0},
        // A mirrored local matrix: the stored points are converted as they
        // stand, where lib3ds would hand back rewritten ones.
        {"mirrored_matrix",
         scene(named("Mirror", trimesh(points(cube_at(-300.5f, 12, 7)),
                                       matrix({-1, 0, 0, 0, 1, 0, 0, 0, 1, 25, -3, 0}),
                                       faces(cube_faces(), group("Glass", all_faces(12)))))),
         0},
        // A group with an empty name gives its faces the empty texture
        // name; lib3ds shows them like faces in no group at all.
        {"empty_group_name",
         scene(mesh_object("Box", cube_points(), cube_faces(), group("", {0, 1, 2, 3, 4}),
                           group("Stone", {3, 4}))),
         0},
        // A light whose position is not followed by its colour chunk stops
        // the run; lib3ds reads the light regardless.
        {"light_without_colour",
         scene(named("Lamp", light(1, 1, 1, colour_f(1, 1, 1))),
               mesh_object("Box", cube_points(), cube_faces()),
               named("Bad", light(2, 2, 2, spotlight(0, 0, 0, 10, 20), colour_f(1, 1, 1))),
               named("Later", light(3, 3, 3, colour_f(1, 1, 1)))),
         1},
        // A face corner beyond the point list stops the run at that object.
        {"face_corner_out_of_range",
         scene(mesh_object("Good", cube_points(), cube_faces()),
               named("Lamp", light(5, 5, 5, colour_f(1, 1, 1))),
               mesh_object("3 Bad", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}),
               mesh_object("After", cube_points(), cube_faces())),
         1},
    };
    return all;
}

class HandMade : public testing::TestWithParam<Row> {};

TEST_P(HandMade, MatchesOracle) {
    const Row& row = GetParam();
    oracle::Prediction p = oracle::predict(row.file);
    ASSERT_TRUE(p.modelled) << p.why;
    const oracle::Expected& want = p.expected;
    EXPECT_EQ(want.code, row.code) << want.out;

    e2e::TempDir dir;
    dir.write("in.3ds", row.file);
    e2e::Run run = e2e::run_brennik(dir, {"in.3ds"});
    EXPECT_EQ(run.code, want.code);
    EXPECT_EQ(run.out, want.out);
    EXPECT_EQ(dir.read("in.ent"), std::optional<std::string>(want.ent)) << "main file";
    EXPECT_EQ(dir.read("in.map"), std::optional<std::string>(want.map)) << "include file";
}

INSTANTIATE_TEST_SUITE_P(Lib3dsDisagrees, HandMade, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& row) {
                             return std::string(row.param.label);
                         });

} // namespace
