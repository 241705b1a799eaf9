// Scenes converted by brennik and compiled by the two real Quake map
// compilers: every mode's brushes, sealed in a room of default boxes with a
// light and a player start, must compile with no brush, plane or leak
// warning. The id compiler gets the scenes it compiles, and the shapes it
// stops on, each with what it prints.
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"
#include "map.h"
#include "qbsp.h"
#include "read_file.h"
#include "sealed_room.h"

namespace {

using fx::Bytes;
using fx::read_file;
using fx::Tri;
using fx::Vec3;
using sealed_room::box;
using sealed_room::compiler_case;
using sealed_room::entities;
using sealed_room::expect_compiles;
using sealed_room::kRoomBrushes;
using sealed_room::Mesh;
using sealed_room::object;
using sealed_room::sealed;
using sealed_room::summary;

constexpr double kPi = 3.14159265358979323846;

// ---- meshes ---------------------------------------------------------------
// (Mesh, box and the sealed room itself come from sealed_room.h.)

// A ramp on the box lo..hi, rising from its -x end to its +x end.
Mesh wedge(Vec3 lo, Vec3 hi) {
    Mesh m;
    auto a = m.add({lo[0], lo[1], lo[2]}), b = m.add({hi[0], lo[1], lo[2]}),
         c = m.add({lo[0], hi[1], lo[2]}), d = m.add({hi[0], hi[1], lo[2]}),
         e = m.add({hi[0], lo[1], hi[2]}), g = m.add({hi[0], hi[1], hi[2]});
    m.quad(a, c, d, b); // bottom
    m.quad(b, d, g, e); // high end
    m.quad(a, e, g, c); // slope
    m.tri(a, b, e);
    m.tri(c, g, d);
    m.face_outward();
    return m;
}

// An upright prism of `sides` sides around (cx, cy), radius r, from z0 to z1.
Mesh prism(int sides, float cx, float cy, float r, float z0, float z1) {
    Mesh m;
    for (int k = 0; k < sides; ++k) {
        double t = 2 * kPi * k / sides;
        float x = cx + static_cast<float>(std::round(r * std::cos(t)));
        float y = cy + static_cast<float>(std::round(r * std::sin(t)));
        m.add({x, y, z0});
        m.add({x, y, z1});
    }
    auto lo = [](int k) { return static_cast<std::uint16_t>(2 * k); };
    auto hi = [](int k) { return static_cast<std::uint16_t>(2 * k + 1); };
    for (int k = 0; k < sides; ++k) {
        int n = (k + 1) % sides;
        m.quad(lo(k), lo(n), hi(n), hi(k));
    }
    for (int k = 1; k + 1 < sides; ++k) {
        m.tri(lo(0), lo(k), lo(k + 1));
        m.tri(hi(0), hi(k), hi(k + 1));
    }
    m.face_outward();
    return m;
}

// Part of a UV sphere: rings from polar angle 0 to `to` (kPi for the whole
// sphere), triangles at the poles, two triangles per quad elsewhere, all
// looking out of the sphere.
Mesh sphere(Vec3 c, float r, int segments, int rings, double to) {
    Mesh m;
    auto at = [&](double theta, double phi) {
        return Vec3{c[0] + static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                    c[1] + static_cast<float>(r * std::sin(theta) * std::sin(phi)),
                    c[2] + static_cast<float>(r * std::cos(theta))};
    };
    const bool whole = to >= kPi;
    std::uint16_t top = m.add({c[0], c[1], c[2] + r});
    std::vector<std::vector<std::uint16_t>> ring;
    int last = whole ? rings - 1 : rings;
    for (int i = 1; i <= last; ++i) {
        ring.emplace_back();
        for (int k = 0; k < segments; ++k)
            ring.back().push_back(m.add(at(to * i / rings, 2 * kPi * k / segments)));
    }
    const auto count = static_cast<std::size_t>(segments);
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t n = (k + 1) % count;
        m.tri(top, ring[0][k], ring[0][n]);
        for (std::size_t i = 0; i + 1 < ring.size(); ++i)
            m.quad(ring[i][k], ring[i + 1][k], ring[i + 1][n], ring[i][n]);
    }
    if (whole) {
        std::uint16_t bottom = m.add({c[0], c[1], c[2] - r});
        for (std::size_t k = 0; k < count; ++k)
            m.tri(bottom, ring.back()[k], ring.back()[(k + 1) % count]);
    }
    m.face_away_from(c);
    return m;
}

// A grid of nu x nv quads whose corner (i, j) is at(i, j); each quad looks
// along (d at / di) x (d at / dj).
Mesh grid(int nu, int nv, const std::function<Vec3(int, int)>& at) {
    Mesh m;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) m.add(at(i, j));
    auto id = [&](int i, int j) { return static_cast<std::uint16_t>(j * (nu + 1) + i); };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) m.quad(id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1));
    return m;
}

// Small whole-number bumps over a grid, lowest (0) only at corner (0, 0), so
// that no face of a height field lies flat on its cap.
float fl(int v) {
    return static_cast<float>(v);
}

float bump(int i, int j) {
    if (i == 0 && j == 0) return 0;
    return static_cast<float>(4 + (i * i + 3 * j) % 5 * 3);
}

// ---- scenes ---------------------------------------------------------------

// Boxes, wedges and upright prisms of up to 12 planes.
Bytes direct_shapes() {
    return fx::cat(object("crate_DIR_", "wood1_1", box({96, 96, 0}, {160, 160, 64})),
                   object("ramp_DIR_", "ground1_6", wedge({96, -192, 0}, {224, -96, 48})),
                   object("pillar_DIR_", "bricka2_2", prism(8, -160, 160, 32, 0, 192)),
                   object("post_DIR_", "wbrick1_5", prism(6, -160, -160, 24, 0, 128)),
                   object("step_DIR_", "ground1_6", wedge({128, 0, 0}, {192, 64, 32})));
}

Bytes face_shapes() {
    Mesh tiles = grid(3, 3, [](int i, int j) {
        return Vec3{fl(96 + 32 * i), fl(96 + 32 * j), 64 + bump(i, j)};
    });
    return fx::cat(object("tiles_FAC_", "wood1_1", tiles),
                   object("cube_FAC8_", "bricka2_2", box({-192, -192, 32}, {-128, -128, 96})));
}

// A half ring of 8 quads over the y axis, looking out of the ring.
Bytes normal_shapes() {
    Mesh arch = grid(1, 8, [](int j, int k) {
        double t = kPi * k / 8;
        return Vec3{-160 + static_cast<float>(64 * std::cos(t)), fl(-32 + 64 * j),
                    16 + static_cast<float>(64 * std::sin(t))};
    });
    return object("arch_NEX_", "bricka2_2", arch);
}

// The top of a sphere, down to 60 degrees from its pole: a fan of 12
// triangles round the pole and two rings of quads.
Bytes normal_cap_shapes() {
    return object("dome_NEX24_", "wood1_1", sphere({128, 128, 32}, 80, 12, 3, kPi / 3));
}

Bytes height_z_shapes() {
    Mesh ground = grid(6, 6, [](int i, int j) {
        return Vec3{fl(96 + 24 * i), fl(-224 + 24 * j), 8 + bump(i, j)};
    });
    return object("ground_HFC_", "ground1_6", ground);
}

Bytes height_x_shapes() {
    // Looks towards +x: prisms run back along -x to the lowest x.
    Mesh bank = grid(5, 4, [](int i, int j) {
        return Vec3{200 + bump(i, j), fl(-160 + 32 * i), fl(16 + 32 * j)};
    });
    return object("bank_HEW_", "wbrick1_5", bank);
}

Bytes height_y_shapes() {
    // Looks towards -y: prisms run along +y to the highest y.
    Mesh bank = grid(5, 4, [](int i, int j) {
        return Vec3{fl(-160 + 32 * i), 224 - bump(i, j), fl(16 + 32 * j)};
    });
    return object("bank_HNS_", "bricka2_2", bank);
}

// 256 faces. Its corners are rounded to whole numbers on the way to the map;
// at this size and number of rings the rounded corners still make a convex
// solid (no corner half a unit outside a plane), so brennik has nothing to
// warn about. Most spheres of about this size lie up to 1.3 units out.
Bytes sphere_shape() {
    return object("ball_DIR_", "wood1_1", sphere({144, 0, 96}, 82, 16, 9, kPi));
}

// ---- converting and compiling ---------------------------------------------

using e2e::convert;
using e2e::Converted;

// The number of brushes in the map's world: blocks of planes.
std::size_t world_brushes(const std::string& map) {
    return qmap::filled_brushes(map);
}

struct Scene {
    const char* name;
    Bytes (*shapes)();
    std::size_t brushes; // what the shapes make: a brush per face, or per direct object
    // A compiler line that this scene may give. On a doubly curved shell,
    // prisms of 5 planes through whole-number points cannot meet exactly
    // at every back corner: most side quads are not flat once rounded, so
    // pockets of under a unit stay between neighbours inside the shell,
    // and ericw says it cannot find a brush side for their portals. No
    // brush, plane or leak is reported, and the .bsp is whole.
    const char* tolerated = nullptr;
};

const Scene kScenes[] = {
    {"direct", direct_shapes, 5},
    {"face", face_shapes, 3 * 3 * 2 + 12},
    {"normal", normal_shapes, 8 * 2},
    {"normal_cap", normal_cap_shapes, 12 * (1 + 2 * 2), "sides not found"},
    {"height_z", height_z_shapes, 6 * 6 * 2},
    {"height_x", height_x_shapes, 5 * 4 * 2},
    {"height_y", height_y_shapes, 5 * 4 * 2},
    {"direct_sphere", sphere_shape, 1},
};

void PrintTo(const Scene& s, std::ostream* os) {
    *os << s.name;
}

class ModeScene : public ::testing::TestWithParam<Scene> {};

TEST_P(ModeScene, CompilesInEricwTools) {
    SKIP_UNLESS_RUNS(qbsp::Compiler::Ericw);
    Converted c = convert(sealed(GetParam().shapes()));
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    EXPECT_EQ(world_brushes(c.joined()), kRoomBrushes + GetParam().brushes);
    expect_compiles(qbsp::Compiler::Ericw, c.joined(), GetParam().name, GetParam().tolerated);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeScene, ::testing::ValuesIn(kScenes), [](const auto& row) {
    std::string name = row.param.name;
    if (!qbsp::unavailable(qbsp::Compiler::Ericw).empty())
        name += "_" + qbsp::case_name(qbsp::Compiler::Ericw);
    return name;
});

class IdCompiler : public ::testing::TestWithParam<qbsp::Compiler> {};

TEST_P(IdCompiler, CompilesDirectBoxesWedgesAndPrismsWithEveryHull) {
    SKIP_UNLESS_RUNS(GetParam());
    Converted c = convert(sealed(direct_shapes()));
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    EXPECT_EQ(world_brushes(c.joined()), kRoomBrushes + 5);
    expect_compiles(GetParam(), c.joined(), "direct");
}

INSTANTIATE_TEST_SUITE_P(Direct, IdCompiler, ::testing::Values(qbsp::Compiler::Id), compiler_case);

// What the id compiler makes of the other modes. It adds bevel planes for
// the player's hulls to every brush; whether a brush then fits its 16
// planes, and whether the hulls come out whole, depends on the shape, not
// on the mode alone.

// A ball of 80 faces: 8 round each pole and 4 rings of 16 between.
Bytes boulder_shapes() {
    return object("rock_FAC_", "wood1_1", sphere({128, 128, 64}, 48, 8, 6, kPi));
}

// The modes example's arch: a half ring of 12 quads, radius 64, 32 wide,
// its feet on the floor.
Bytes narrow_arch_shapes() {
    Mesh arch = grid(1, 12, [](int j, int k) {
        double t = kPi * k / 12;
        return Vec3{-160 + static_cast<float>(64 * std::cos(t)), fl(112 + 32 * j),
                    static_cast<float>(64 * std::sin(t))};
    });
    return object("arch_NEX16_", "bricka2_2", arch);
}

// A square pyramid turned 45 degrees about z.
Bytes turned_pyramid_shapes() {
    Mesh m;
    auto a = m.add({128, 96, 0}), b = m.add({160, 128, 0}), c = m.add({128, 160, 0}),
         d = m.add({96, 128, 0}), e = m.add({128, 128, 48});
    m.quad(a, d, c, b);
    m.tri(a, b, e);
    m.tri(b, c, e);
    m.tri(c, d, e);
    m.tri(d, a, e);
    m.face_outward();
    return object("spire_DIR_", "wood1_1", m);
}

// The modes example's pillar. Moved to (-160, 160), the same brush
// compiles.
Bytes cylinder_shapes() {
    return object("pillar_DIR_", "bricka2_2", prism(16, 160, 160, 32, 0, 192));
}

// 4,091 default boxes: with the room's 6, one brush more than the id
// compiler holds.
Bytes many_boxes() {
    Bytes b;
    for (int k = 0; k < 4091; ++k) {
        float x = fl(-200 + 6 * (k % 64)), y = fl(-200 + 6 * (k / 64));
        b += object("b" + std::to_string(k), "wood1_1", box({x, y, 0}, {x + 4, y + 4, 4}));
    }
    return b;
}

struct IdScene {
    const char* name;
    Bytes (*shapes)();
    // Compiles: a line the compiler may print besides. Stops: what it
    // prints, or nullptr where it crashes.
    const char* says;
};

void PrintTo(const IdScene& s, std::ostream* os) {
    *os << s.name;
}

std::string id_scene_name(const testing::TestParamInfo<IdScene>& row) {
    std::string name = row.param.name;
    if (!qbsp::unavailable(qbsp::Compiler::Id).empty())
        name += "_" + qbsp::case_name(qbsp::Compiler::Id);
    return name;
}

// Curved face and extrusion objects leave slivers of the player's hull
// that it reports and drops.
const IdScene kIdCompiles[] = {
    {"face", face_shapes, nullptr},
    {"face_boulder", boulder_shapes, "CutNodePortals_r:new portal was clipped away"},
    {"normal_narrow_arch", narrow_arch_shapes, nullptr},
    {"normal_cap", normal_cap_shapes, "CutNodePortals_r:new portal was clipped away"},
    {"height_z", height_z_shapes, nullptr},
    {"height_x", height_x_shapes, nullptr},
    {"height_y", height_y_shapes, nullptr},
};

class IdCompiles : public ::testing::TestWithParam<IdScene> {};

TEST_P(IdCompiles, WithEveryHull) {
    SKIP_UNLESS_RUNS(qbsp::Compiler::Id);
    Converted c = convert(sealed(GetParam().shapes()));
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    expect_compiles(qbsp::Compiler::Id, c.joined(), GetParam().name, GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(Modes, IdCompiles, ::testing::ValuesIn(kIdCompiles), id_scene_name);

const IdScene kIdStops[] = {
    // The arch of normal_shapes(): 64 wide. 8 thick, or 32 wide, it
    // compiles.
    {"normal_arch", normal_shapes, "CheckFace: point off plane"},
    {"direct_turned_pyramid", turned_pyramid_shapes, "AddBrushPlane: numbrushfaces == MAX_FACES"},
    {"direct_cylinder", cylinder_shapes, "MAX_HULL_POINTS"},
    {"direct_sphere", sphere_shape, nullptr},
    {"brush_limit", many_boxes, "ParseEntity: EOF without closing brace"},
};

class IdStops : public ::testing::TestWithParam<IdScene> {};

TEST_P(IdStops, WithoutABsp) {
    SKIP_UNLESS_RUNS(qbsp::Compiler::Id);
    Converted c = convert(sealed(GetParam().shapes()));
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    qbsp::Result r = qbsp::compile(qbsp::Compiler::Id, c.joined(), GetParam().name);
    EXPECT_FALSE(r.bsp);
    if (GetParam().says == nullptr) {
        EXPECT_EQ(r.code, 128 + SIGSEGV) << summary(r.output);
    } else {
        EXPECT_EQ(r.code, 1) << summary(r.output);
        EXPECT_NE(r.output.find(GetParam().says), std::string::npos) << summary(r.output);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, IdStops, ::testing::ValuesIn(kIdStops), id_scene_name);

// The checks above can fail: a room without its ceiling leaks, and both
// compilers say so in a line that problems() keeps.
TEST(CompilerOutput, ALeakIsAProblem) {
    Bytes open_room =
        fx::scene(object("floor", "ground1_6", box({-272, -272, -16}, {272, 272, 0})),
                  object("wall", "wbrick1_5", box({-272, -272, 0}, {272, -256, 192})), entities());
    Converted c = convert(open_room);
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    for (qbsp::Compiler compiler : {qbsp::Compiler::Id, qbsp::Compiler::Ericw}) {
        if (!qbsp::unavailable(compiler).empty()) continue;
        qbsp::Result r = qbsp::compile(compiler, c.joined(), "open");
        EXPECT_FALSE(qbsp::problems(r.output).empty()) << summary(r.output);
    }
}

// ---- brush entities ------------------------------------------------------

// A terrain as detail, a default box as a wall and a flat banner made 4
// thick along its normal as decoration, each of a texture of its own.
Bytes entity_shapes() {
    Mesh ground = grid(6, 6, [](int i, int j) {
        return Vec3{fl(96 + 24 * i), fl(-224 + 24 * j), 8 + bump(i, j)};
    });
    // Looks towards -y, 64 units out from the room's middle.
    Mesh banner = grid(2, 2, [](int i, int k) {
        return Vec3{fl(-200 + 32 * i), -64, fl(64 + 32 * k)};
    });
    return fx::cat(object("ground_HFC_DET_", "rock3_8", ground),
                   object("crate_WAL_", "wizwood1_2", box({96, 96, 0}, {160, 160, 64})),
                   object("banner_NEX4_ILL_", "wizmet1_1", banner));
}

// The brushes of the joined map by the class of their entity.
std::map<std::string, std::size_t> brushes_by_class(const std::string& map) {
    std::map<std::string, std::size_t> out;
    for (const qmap::Entity& e : qmap::parse_map(map))
        if (const std::string* cls = e.get("classname"); cls != nullptr && !e.brushes.empty())
            out[*cls] += e.brushes.size();
    return out;
}

// The model that the .bsp's entity of class `classname` names ("*N"), or
// nullopt when it has no such entity or the entity names no model.
std::optional<std::size_t> model_of(const qbsp::Result& r, const std::string& classname) {
    for (const qmap::Entity& e : qmap::parse_map(r.entities)) {
        const std::string* cls = e.get("classname");
        const std::string* model = e.get("model");
        if (cls != nullptr && *cls == classname && model != nullptr && model->size() > 1 &&
            model->front() == '*')
            return std::stoul(model->substr(1));
    }
    return std::nullopt;
}

// The textures of a model's faces, each once.
std::set<std::string> textures_of(const qbsp::Result& r, std::size_t model) {
    if (model >= r.models.size()) return {};
    return {r.models[model].textures.begin(), r.models[model].textures.end()};
}

Converted convert_entity_scene() {
    Converted c = convert(sealed(entity_shapes()));
    EXPECT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    const std::map<std::string, std::size_t> want = {{"worldspawn", kRoomBrushes},
                                                     {"func_detail", 6 * 6 * 2},
                                                     {"func_wall", 1},
                                                     {"func_illusionary", 2 * 2 * 2}};
    EXPECT_EQ(brushes_by_class(c.joined()), want);
    return c;
}

// ericw-tools merges func_detail into the world, whose model then holds
// the terrain's faces, and keeps the wall and the banner as models of
// their own.
class BrushEntitiesInEricw : public ::testing::TestWithParam<qbsp::Compiler> {};

TEST_P(BrushEntitiesInEricw, DetailJoinsTheWorldAndTheOthersAreModels) {
    SKIP_UNLESS_RUNS(GetParam());
    qbsp::Result r = expect_compiles(GetParam(), convert_entity_scene().joined(), "entities");
    ASSERT_EQ(r.models.size(), 3u) << "a BSP29 file of the world and two brush models";
    EXPECT_EQ(model_of(r, "func_detail"), std::nullopt);
    const std::optional<std::size_t> wall = model_of(r, "func_wall");
    const std::optional<std::size_t> banner = model_of(r, "func_illusionary");
    ASSERT_TRUE(wall && banner) << r.entities;
    EXPECT_EQ(std::set<std::size_t>({*wall, *banner}), std::set<std::size_t>({1, 2}));
    EXPECT_EQ(textures_of(r, *wall), std::set<std::string>{"wizwood1_2"});
    EXPECT_EQ(textures_of(r, *banner), std::set<std::string>{"wizmet1_1"});
    const std::set<std::string> world = textures_of(r, 0);
    EXPECT_EQ(world.count("rock3_8"), 1u);
    EXPECT_EQ(world.count("wizwood1_2") + world.count("wizmet1_1"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scene, BrushEntitiesInEricw, ::testing::Values(qbsp::Compiler::Ericw),
                         compiler_case);

// The id compiler knows no detail: func_detail becomes a brush model like
// the others, one that the game has no spawn function for and drops.
class BrushEntitiesInId : public ::testing::TestWithParam<qbsp::Compiler> {};

TEST_P(BrushEntitiesInId, EveryEntityIsAModel) {
    SKIP_UNLESS_RUNS(GetParam());
    qbsp::Result r = expect_compiles(GetParam(), convert_entity_scene().joined(), "entities");
    ASSERT_EQ(r.models.size(), 4u);
    std::set<std::size_t> models;
    for (const char* cls : {"func_detail", "func_wall", "func_illusionary"}) {
        const std::optional<std::size_t> m = model_of(r, cls);
        ASSERT_TRUE(m) << cls << " has no model:\n" << r.entities;
        models.insert(*m);
    }
    EXPECT_EQ(models, std::set<std::size_t>({1, 2, 3}));
    EXPECT_EQ(textures_of(r, *model_of(r, "func_detail")), std::set<std::string>{"rock3_8"});
    EXPECT_EQ(textures_of(r, 0).count("rock3_8"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scene, BrushEntitiesInId, ::testing::Values(qbsp::Compiler::Id),
                         compiler_case);

// ---- a scene written by assimp's 3DS exporter ------------------------------

// The room of room() and an octagonal pillar as a triangulated OBJ file,
// one object per box, each named with `keyword`. The triangles come in the
// order a triangulating exporter leaves them: the first half of every quad,
// then every second half, so no two halves of a quad are neighbours.
std::string room_obj(const std::string& keyword) {
    struct Part {
        std::string name, material;
        Mesh mesh;
    };
    const std::vector<Part> parts = {
        {"floor", "ground1_6", box({-272, -272, -16}, {272, 272, 0})},
        {"ceiling", "wood1_1", box({-272, -272, 192}, {272, 272, 208})},
        {"wall_s", "wbrick1_5", box({-272, -272, 0}, {272, -256, 192})},
        {"wall_n", "wbrick1_5", box({-272, 256, 0}, {272, 272, 192})},
        {"wall_w", "bricka2_2", box({-272, -256, 0}, {-256, 256, 192})},
        {"wall_e", "bricka2_2", box({256, -256, 0}, {272, 256, 192})},
        {"pillar", "bricka2_2", prism(8, 128, 128, 32, 0, 192)},
    };
    std::ostringstream obj;
    obj << "mtllib room.mtl\n";
    std::size_t base = 1;
    for (const Part& part : parts) {
        obj << "o " << part.name << keyword << "\n";
        for (const Vec3& p : part.mesh.v) obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
        obj << "usemtl " << part.material << "\n";
        for (std::size_t half : {0u, 1u})
            for (std::size_t i = half; i < part.mesh.f.size(); i += 2) {
                const Tri& t = part.mesh.f[i];
                obj << "f " << base + t[0] << " " << base + t[1] << " " << base + t[2] << "\n";
            }
        base += part.mesh.v.size();
    }
    return obj.str();
}

// assimp names each material after the OBJ's, with "_" and a number added;
// the names here leave room for that within Quake's 15 characters.
const char* const kRoomMtl = "newmtl ground1_6\nKd 0.4 0.3 0.2\n"
                             "newmtl wood1_1\nKd 0.5 0.3 0.2\n"
                             "newmtl wbrick1_5\nKd 0.5 0.2 0.1\n"
                             "newmtl bricka2_2\nKd 0.4 0.4 0.4\n";

// brennik's conversion of the room that assimp exports from room_obj(keyword).
std::optional<Converted> convert_assimp_room(const std::string& assimp,
                                             const std::string& keyword) {
    e2e::TempDir dir;
    dir.write("room.obj", room_obj(keyword));
    dir.write("room.mtl", kRoomMtl);
    if (e2e::run_tool(assimp, {"export", "room.obj", "room.3ds"}, dir.path(),
                      std::chrono::seconds(60))
            .code != 0)
        return std::nullopt;
    std::optional<std::string> bytes = dir.read("room.3ds");
    if (!bytes) return std::nullopt;
    return convert(*bytes);
}

// How many different planes each brush of the map has, brush by brush. A
// plane is its normal (p0 - p1) x (p2 - p1) over the common divisor of its
// parts, and its distance along it.
std::vector<std::size_t> distinct_planes(const std::string& map) {
    std::vector<std::size_t> counts;
    for (const qmap::Brush& brush : qmap::all_brushes(map)) {
        std::set<std::array<long long, 4>> planes;
        for (const qmap::Plane& plane : brush) {
            std::optional<std::array<std::array<std::int64_t, 3>, 3>> q = qmap::whole(plane);
            if (!q) continue;
            const std::array<std::array<std::int64_t, 3>, 3>& p = *q;
            long long u[3], w[3];
            for (std::size_t i = 0; i < 3; ++i) {
                u[i] = p[0][i] - p[1][i];
                w[i] = p[2][i] - p[1][i];
            }
            long long n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                              u[0] * w[1] - u[1] * w[0]};
            long long g = std::gcd(std::gcd(n[0], n[1]), n[2]);
            if (g == 0) continue;
            for (long long& c : n) c /= g;
            planes.insert({n[0], n[1], n[2], n[0] * p[1][0] + n[1] * p[1][1] + n[2] * p[1][2]});
        }
        if (!planes.empty()) counts.push_back(planes.size());
    }
    return counts;
}

// The assimp cases' parameter: the compiler they run, if any. Their names
// say what is missing, assimp or the compiler.
class AssimpExport : public ::testing::TestWithParam<std::optional<qbsp::Compiler>> {};

std::string assimp_case(const testing::TestParamInfo<std::optional<qbsp::Compiler>>& p) {
    if (e2e::find_program("assimp").empty()) return "skipped_needs_assimp_utils";
    return p.param ? qbsp::case_name(*p.param) : "assimp";
}

TEST_P(AssimpExport, DirectRoomCompilesInTheCompiler) {
    const std::string assimp = e2e::find_program("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp not found (install assimp-utils)";
    SKIP_UNLESS_RUNS(*GetParam());
    std::optional<Converted> c = convert_assimp_room(assimp, "_DIR_");
    ASSERT_TRUE(c) << "assimp export failed";
    ASSERT_EQ(c->run.code, 0) << c->run.out;
    EXPECT_EQ(c->run.out, e2e::kConverting) << "brennik warned";
    EXPECT_EQ(world_brushes(c->joined()), kRoomBrushes + 1);
    // An OBJ file holds no lights: the entities are added to the map here.
    std::string map = c->joined() + e2e::omni("0 0 160") + e2e::spot("info_player_start", "0 0 48");
    expect_compiles(*GetParam(), map, "assimp_room");
}

// Without the keyword, the default conversion takes every other triangle,
// which here gives every box the same three planes twice over: no brush
// that a compiler can build.
INSTANTIATE_TEST_SUITE_P(Room, AssimpExport,
                         ::testing::Values(std::optional<qbsp::Compiler>(qbsp::Compiler::Ericw)),
                         assimp_case);

class AssimpOnly : public AssimpExport {};

TEST_P(AssimpOnly, DefaultConversionOfTheSameRoomMakesOpenBrushes) {
    const std::string assimp = e2e::find_program("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp not found (install assimp-utils)";
    std::optional<Converted> c = convert_assimp_room(assimp, "");
    ASSERT_TRUE(c) << "assimp export failed";
    ASSERT_EQ(c->run.code, 0) << c->run.out;
    std::vector<std::size_t> counts = distinct_planes(c->joined());
    ASSERT_EQ(counts.size(), kRoomBrushes + 1);
    for (std::size_t b = 0; b < kRoomBrushes; ++b) EXPECT_LT(counts[b], 4u) << "box " << b;
}

INSTANTIATE_TEST_SUITE_P(Room, AssimpOnly, ::testing::Values(std::nullopt), assimp_case);

// ---- the modes example ------------------------------------------------------

TEST(ModesExample, CommittedSceneIsWhatTheGeneratorWrites) {
    e2e::TempDir dir;
    const e2e::ToolRun made_by = e2e::run_tool(MAKE_MODES_EXE, {dir.file("modes.3ds")}, dir.path(),
                                               std::chrono::seconds(60));
    ASSERT_EQ(made_by.code, 0) << made_by.out;
    std::optional<std::string> made = dir.read("modes.3ds");
    ASSERT_TRUE(made);
    EXPECT_TRUE(*made == read_file(MODES_3DS))
        << "examples/modes.3ds differs from make_modes's output: build the modes_room_update "
           "target";
}

// The room, the pillar and the ramp, 2 x 64 prisms of the floor patch,
// 2 x 12 of the arch, 18 of the doorway wall and 4 of the stairs. The id
// compiler is not asked: it stops on the pillar (see IdStops).
class ModesExampleCompiles : public ::testing::TestWithParam<qbsp::Compiler> {};

TEST_P(ModesExampleCompiles, NothingReported) {
    SKIP_UNLESS_RUNS(GetParam());
    Converted c = convert(read_file(MODES_3DS));
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    EXPECT_EQ(world_brushes(c.joined()), kRoomBrushes + 2 + 2 * 64 + 2 * 12 + 18 + 4);
    expect_compiles(GetParam(), c.joined(), "modes");
}

INSTANTIATE_TEST_SUITE_P(Example, ModesExampleCompiles, ::testing::Values(qbsp::Compiler::Ericw),
                         compiler_case);

} // namespace
