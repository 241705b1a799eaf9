// Scenes that lib3ds writes, converted by brennik and compared byte for
// byte with the oracle's reading of the same file.
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include "e2e.h"
#include "oracle/oracle.h"
#include "oracle/scenes.h"

namespace oracle {
// Test names and failure messages show the scene by its name.
static void PrintTo(const SceneDef& scene, std::ostream* os) {
    *os << scene.name;
}
} // namespace oracle

namespace {

// Everything here is held by value, so the tests can compare it after the TempDir local to
// convert() is gone.
struct Converted {
    oracle::Prediction predicted;
    e2e::Run run;
    std::optional<std::string> ent, map;
};

// The scene is saved once. The predictor gets the bytes read back from that file and brennik opens
// the same file by name, so a mismatch cannot come from two different inputs.
Converted convert(const oracle::SceneDef& scene) {
    Converted c;
    e2e::TempDir dir;
    std::string bytes = oracle::write_scene(scene, dir.file("scene.3ds"));
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void. The run therefore goes on with an empty string after a failed write.
    EXPECT_FALSE(bytes.empty()) << "lib3ds could not write " << scene.name;
    c.predicted = oracle::predict(bytes);
    c.run = e2e::run_brennik(dir, {"scene.3ds"});
    c.ent = dir.read("scene.ent");
    c.map = dir.read("scene.map");
    return c;
}

// A failed ASSERT leaves this helper but not the test that called it, so callers that read the
// prediction themselves assert `modelled` first. A nonzero predicted code also fails here: the
// scenes passed in are all meant to convert.
void expect_matches(const Converted& c) {
    ASSERT_TRUE(c.predicted.modelled) << c.predicted.why;
    const oracle::Expected& want = c.predicted.expected;
    EXPECT_EQ(want.code, 0) << want.out;
    EXPECT_EQ(c.run.code, want.code);
    EXPECT_EQ(c.run.out, want.out);
    // The expected text is wrapped in an optional so that an absent value differs even from an
    // empty text.
    EXPECT_EQ(c.ent, std::optional<std::string>(want.ent)) << "main file";
    EXPECT_EQ(c.map, std::optional<std::string>(want.map)) << "include file";
}

class WrittenScene : public testing::TestWithParam<oracle::SceneDef> {};

TEST_P(WrittenScene, MatchesOracle) {
    expect_matches(convert(GetParam()));
}

// The scene name becomes the test's suffix, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lib3dsWritten, WrittenScene, testing::ValuesIn(oracle::scenes()),
                         [](const testing::TestParamInfo<oracle::SceneDef>& scene) {
                             return std::string(scene.param.name);
                         });

// The oracle itself, held against texts written out by hand from the
// output rules, so that a fault shared by it and brennik cannot hide.
TEST(OracleSelfCheck, CubeGivesSixSidedBrush) {
    oracle::SceneDef cube{"cube", [](Lib3dsFile* f) {
                              Lib3dsMesh* m = lib3ds_mesh_new("Cube");
                              lib3ds_mesh_new_point_list(m, 8);
                              const float p[8][3] = {{0, 0, 0},    {64, 0, 0}, {64, 64, 0},
                                                     {0, 64, 0},   {0, 0, 64}, {64, 0, 64},
                                                     {64, 64, 64}, {0, 64, 64}};
                              for (int i = 0; i < 8; ++i)
                                  for (int k = 0; k < 3; ++k) m->pointL[i].pos[k] = p[i][k];
                              // Two triangles per side. The expected text below has a plane for
                              // the first of each pair, with its last two corners swapped: {0, 3,
                              // 2} prints as points 0, 2, 3, and {2, 1, 0} prints nothing.
                              const Lib3dsWord t[12][3] = {
                                  {0, 3, 2}, {2, 1, 0}, {4, 5, 6}, {6, 7, 4}, {0, 1, 5}, {5, 4, 0},
                                  {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2}, {3, 0, 4}, {4, 7, 3}};
                              lib3ds_mesh_new_face_list(m, 12);
                              for (int i = 0; i < 12; ++i) {
                                  for (int k = 0; k < 3; ++k) m->faceL[i].points[k] = t[i][k];
                                  std::strcpy(m->faceL[i].material, "WALL");
                              }
                              lib3ds_file_insert_mesh(f, m);
                          }};
    Converted c = convert(cube);
    ASSERT_TRUE(c.predicted.modelled) << c.predicted.why;
    const std::string plane_end = " WALL 0 0 0 1.0 1.0";
    EXPECT_EQ(c.predicted.expected.map,
              "{\n\"classname\" \"worldspawn\"\n\"wad\" \"gfx\\medieval.wad\"\n"
              "{\t\n( 0, 0, 0 ) ( 64, 64, 0 ) ( 0, 64, 0 )" +
                  plane_end + "\t\n( 0, 0, 64 ) ( 64, 64, 64 ) ( 64, 0, 64 )" + plane_end +
                  "\t\n( 0, 0, 0 ) ( 64, 0, 64 ) ( 64, 0, 0 )" + plane_end +
                  "\t\n( 64, 0, 0 ) ( 64, 64, 64 ) ( 64, 64, 0 )" + plane_end +
                  "\t\n( 64, 64, 0 ) ( 0, 64, 64 ) ( 0, 64, 0 )" + plane_end +
                  "\t\n( 0, 64, 0 ) ( 0, 0, 64 ) ( 0, 0, 0 )" + plane_end + "\n}\n");
    // The include text opens two braces and closes one; the main text starts with the other
    // closing brace.
    EXPECT_EQ(c.predicted.expected.ent, "}\n");
    expect_matches(c);
}

// Yankee is a spotlight and gives its name as the class; the Bravos are plain lights and print the
// fixed word light. 100.5 becoming 100 while 101.5 becomes 102 tells rounding to even from
// rounding up.
TEST(OracleSelfCheck, EntitiesKeepFileOrder) {
    for (const oracle::SceneDef& s : oracle::scenes()) {
        if (std::string(s.name) != "file_order") continue;
        Converted c = convert(s);
        ASSERT_TRUE(c.predicted.modelled) << c.predicted.why;
        // Yankee, then both lights named Bravo, as written; -5.5 and 101.5
        // round to even, -0.5 keeps its sign.
        EXPECT_EQ(c.predicted.expected.ent,
                  "}\n"
                  "{\n\"classname\" \"Yankee\"\n\"origin\" \"1 2 3\"\n\"angle\" \"0\"\n}\n"
                  "{\n\"classname\" light\n\"origin\" \"-6 0 7\"\n\"angle\" \"0\"\n}\n"
                  "{\n\"classname\" light\n\"origin\" \"100 102 -0\"\n\"angle\" \"0\"\n}\n");
        expect_matches(c);
        return;
    }
    // Reached when the loop finds no scene of that name, so renaming it cannot turn this test into
    // an empty pass.
    FAIL() << "no file_order scene";
}

} // namespace
