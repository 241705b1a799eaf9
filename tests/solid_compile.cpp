// Solid objects converted by brennik, sealed in a room and compiled by the
// real Quake map compilers: the prisms' brushes (boxes all) compile in both
// with no word about a bad brush or plane, a leak, a side not found or a
// huge winding; the curved solids' many slanted brushes compile in
// ericw-tools, quickly, with no bad brush or plane, leak or huge winding.
// Their faces, rounded to whole numbers, fold by less than the compiler's
// tenth of a unit here and there, and it says "N sides not found" for some
// of those places: the count is printed, not held against them. A scene
// of solid objects that assimp's 3DS exporter writes from an OBJ file
// converts and compiles in both as well.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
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
#include "solids.h"

namespace {

using fx::Bytes;
using solids::Mesh;

Bytes object(const std::string& name, const std::string& material, const Mesh& m) {
    std::vector<fx::Vec3> v;
    for (const solids::P& p : m.v)
        v.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    std::vector<fx::Tri> f;
    for (const solids::Tri& t : m.t)
        f.push_back({static_cast<std::uint16_t>(t.v[0]), static_cast<std::uint16_t>(t.v[1]),
                     static_cast<std::uint16_t>(t.v[2])});
    return fx::mesh_object(name, v, f, fx::group(material, fx::all_faces(f.size())));
}

using Part = solids::Object;

// The room of solids::room(half) in default boxes, with a light and the player
// start (at 0 0 48) in it.
Bytes sealed(std::int64_t half, const Bytes& shapes) {
    Bytes boxes;
    for (const Part& p : solids::room(half)) boxes += object(p.name, p.material, p.mesh);
    Bytes entities =
        fx::cat(fx::named("light1", fx::light(0, 0, 160, fx::colour_f(1, 1, 1))),
                fx::named("info_player_start", fx::light(0, 0, 48, fx::colour_f(1, 1, 1),
                                                         fx::spotlight(64, 0, 48, 30, 45))));
    return fx::scene(boxes, shapes, entities);
}

constexpr std::size_t kRoomBrushes = 6;

Bytes objects(const std::vector<Part>& parts) {
    Bytes out;
    for (const Part& p : parts) out += object(p.name, p.material, p.mesh);
    return out;
}

// The L, the stairs, the plus and the frame (solids::prism_objects):
// 2 + 4 + 3 + 4 boxes.
Bytes prisms() {
    return sealed(256, objects(solids::prism_objects()));
}

// The torus and the carved box (solids::curved_objects).
Bytes curved() {
    return sealed(384, objects(solids::curved_objects()));
}

using e2e::convert;
using e2e::Converted;

// The brushes that hold a plane.
std::size_t brushes(const std::string& map) {
    return qmap::filled_brushes(map);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 'a' - 'A');
    return s;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The compiler's last lines: its table of what the .bsp holds, or why it
// stopped.
std::string tail(const std::string& output) {
    std::vector<std::string> all = lines(output);
    std::string s;
    for (std::size_t i = all.size() > 20 ? all.size() - 20 : 0; i < all.size(); ++i)
        s += all[i] + "\n";
    return s;
}

// Compiles the map and reports through GoogleTest whatever the compiler
// says is wrong with it, and the time it took.
void expect_compiles(qbsp::Compiler c, const std::string& map, const std::string& name,
                     std::chrono::seconds limit, bool sides_must_be_found = true) {
    auto start = std::chrono::steady_clock::now();
    qbsp::Result r = qbsp::compile(c, map, name, limit);
    auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.timed_out) << qbsp::name(c) << " took over " << limit.count() << " s";
    EXPECT_EQ(r.code, 0) << tail(r.output);
    EXPECT_TRUE(r.bsp) << "no .bsp written:\n" << tail(r.output);
    std::vector<std::string> problems = qbsp::problems(r.output);
    if (!sides_must_be_found)
        std::erase_if(problems, [](const std::string& line) {
            return lower(line).find("sides not found") != std::string::npos;
        });
    EXPECT_EQ(problems, std::vector<std::string>{});
    // Messages that the list of problems may not name in every version.
    std::vector<std::string> bad;
    for (const std::string& line : lines(r.output)) {
        const std::string l = lower(line);
        if (l.find("huge winding") != std::string::npos) bad.push_back(line);
        if (l.find("sides not found") == std::string::npos) continue;
        if (sides_must_be_found)
            bad.push_back(line);
        else
            std::cout << "-- " << qbsp::name(c) << " on " << name << ": " << line << "\n";
    }
    EXPECT_EQ(bad, std::vector<std::string>{});
    std::cout << "-- " << qbsp::name(c) << " on " << name << ": " << took << " s\n";
}

class SolidPrisms : public testing::TestWithParam<qbsp::Compiler> {};

TEST_P(SolidPrisms, CompileWithNothingReported) {
    if (std::string why = qbsp::unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    Converted c = convert(prisms());
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    EXPECT_EQ(brushes(c.joined()), kRoomBrushes + 2 + 4 + 3 + 4);
    expect_compiles(GetParam(), c.joined(), "prisms", std::chrono::seconds(60));
}

INSTANTIATE_TEST_SUITE_P(Solid, SolidPrisms,
                         testing::Values(qbsp::Compiler::Id, qbsp::Compiler::Ericw),
                         [](const testing::TestParamInfo<qbsp::Compiler>& p) {
                             return qbsp::case_name(p.param);
                         });

// The id compiler is not asked: slanted brushes take more than its 16
// planes a brush once it adds the hulls' bevels.
class SolidCurves : public testing::TestWithParam<qbsp::Compiler> {};

TEST_P(SolidCurves, CompileWithNothingReportedWithinSeconds) {
    if (std::string why = qbsp::unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    Converted c = convert(curved());
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    EXPECT_LE(brushes(c.joined()), kRoomBrushes + 156 + 96); // CGAL's counts
    expect_compiles(GetParam(), c.joined(), "curves", std::chrono::seconds(30), false);
}

INSTANTIATE_TEST_SUITE_P(Solid, SolidCurves, testing::Values(qbsp::Compiler::Ericw),
                         [](const testing::TestParamInfo<qbsp::Compiler>& p) {
                             return qbsp::case_name(p.param);
                         });

// ---- a scene written by assimp's 3DS exporter ------------------------------

// An OBJ file of the parts, one object ("o") each, and its material
// library. Every triangle gets its own normal, as a modeller writes the
// faces of a solid with hard edges: assimp then writes a corner once for
// every normal it has there, so that the sides of an object share no
// vertex and solid mode must join them by position.
std::string obj_file(const std::vector<Part>& parts) {
    std::ostringstream obj;
    obj << "mtllib scene.mtl\n";
    std::size_t base = 1, normal = 1;
    for (const Part& part : parts) {
        obj << "o " << part.name << "\n";
        for (const solids::P& p : part.mesh.v)
            obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
        for (const solids::Tri& t : part.mesh.t) {
            const solids::P &a = part.mesh.v[t.v[0]], &b = part.mesh.v[t.v[1]],
                            &c = part.mesh.v[t.v[2]];
            std::int64_t u[3], w[3];
            for (std::size_t i = 0; i < 3; ++i) {
                u[i] = b[i] - a[i];
                w[i] = c[i] - a[i];
            }
            obj << "vn " << u[1] * w[2] - u[2] * w[1] << " " << u[2] * w[0] - u[0] * w[2] << " "
                << u[0] * w[1] - u[1] * w[0] << "\n";
        }
        // One material per object: assimp makes a mesh of each material of
        // an object, and writes each as an object of its own.
        obj << "usemtl " << part.material << "\n";
        for (const solids::Tri& t : part.mesh.t) {
            obj << "f";
            for (std::uint32_t k : t.v) obj << " " << base + k << "//" << normal;
            obj << "\n";
            ++normal;
        }
        base += part.mesh.v.size();
    }
    return obj.str();
}

std::string mtl_file(const std::vector<Part>& parts) {
    std::set<std::string> names;
    for (const Part& p : parts) names.insert(p.material);
    std::string mtl;
    for (const std::string& n : names) mtl += "newmtl " + n + "\nKd 0.5 0.4 0.3\n";
    return mtl;
}

// The brushes whose plane points all lie in the box lo..hi: the brushes of
// the object that fills it.
std::size_t brushes_in(const std::string& map, solids::P lo, solids::P hi) {
    std::size_t n = 0;
    for (const qmap::Brush& brush : qmap::all_brushes(map)) {
        bool inside = true;
        for (const qmap::Plane& plane : brush) {
            std::optional<std::array<std::array<std::int64_t, 3>, 3>> p = qmap::whole(plane);
            if (!p) inside = false;
            for (std::size_t k = 0; p && k < 3; ++k)
                for (std::size_t i = 0; i < 3; ++i)
                    inside = inside && (*p)[k][i] >= lo[i] && (*p)[k][i] <= hi[i];
        }
        if (inside) ++n;
    }
    return n;
}

std::string assimp_case(const testing::TestParamInfo<qbsp::Compiler>& p) {
    return qbsp::assimp_case_name(p.param);
}

class AssimpSolids : public testing::TestWithParam<qbsp::Compiler> {};

// assimp writes each object under the name "NODE_MESH_INDEX", here
// "wall_SOL__wall_SOL__6": the keyword is still found. It keeps the
// corners' order (faces look out as in the OBJ file), writes the points as
// they are, with an identity matrix, and adds "_" and a number to every
// material name.
TEST_P(AssimpSolids, FillTheirShapesAndCompileWithNothingReported) {
    const std::string assimp = e2e::find_program("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp not found (apt-get install -y assimp-utils)";
    if (std::string why = qbsp::unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    const std::vector<Part> parts = solids::all_solid_objects();
    e2e::TempDir dir;
    dir.write("scene.obj", obj_file(parts));
    dir.write("scene.mtl", mtl_file(parts));
    e2e::ToolRun exported = e2e::run_tool(assimp, {"export", "scene.obj", "scene.3ds"}, dir.path(),
                                          std::chrono::seconds(60));
    ASSERT_EQ(exported.code, 0) << exported.out;
    std::optional<std::string> bytes = dir.read("scene.3ds");
    ASSERT_TRUE(bytes) << exported.out;

    Converted c = convert(*bytes);
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    EXPECT_EQ(c.run.out, e2e::kConverting) << "brennik warned";
    // A box of the room each, two for the L and one per step.
    EXPECT_EQ(brushes(c.joined()), kRoomBrushes + 2 + 4);
    EXPECT_EQ(brushes_in(c.joined(), {96, 96, 0}, {192, 192, 128}), 2u) << "the L";
    EXPECT_EQ(brushes_in(c.joined(), {-224, 96, 0}, {-96, 160, 64}), 4u) << "the stairs";
    // An OBJ file holds no lights: the entities are added to the map here.
    const std::string map =
        c.joined() + e2e::omni("0 0 160") + e2e::spot("info_player_start", "0 0 48");
    expect_compiles(GetParam(), map, "assimp_solids", std::chrono::seconds(60));
}

INSTANTIATE_TEST_SUITE_P(Solid, AssimpSolids,
                         testing::Values(qbsp::Compiler::Id, qbsp::Compiler::Ericw), assimp_case);

} // namespace
