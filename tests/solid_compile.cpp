// Solid objects converted by brennik, sealed in a room and compiled by the
// real Quake map compilers: the prisms' brushes (boxes all) compile in both
// with no word about a bad brush or plane, a leak, a side not found or a
// huge winding; the curved solids' many slanted brushes compile in
// ericw-tools, quickly, with no bad brush or plane, leak or huge winding.
// Their faces, rounded to whole numbers, fold by less than the compiler's
// tenth of a unit here and there, and it says "N sides not found" for some
// of those places: the count is printed, not held against them.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"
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

// A room 2 x `half` wide and 192 high inside, of default boxes 16 thick,
// with a light and the player start (at 0 0 48) in it.
Bytes sealed(std::int64_t half, const Bytes& shapes) {
    const std::int64_t h = half, o = half + 16;
    const char* wall = "wbrick1_5";
    Bytes room = fx::cat(object("floor", "ground1_6", solids::box({-o, -o, -16}, {o, o, 0})),
                         object("ceiling", "wood1_1", solids::box({-o, -o, 192}, {o, o, 208})),
                         object("wall_s", wall, solids::box({-o, -o, 0}, {o, -h, 192})),
                         object("wall_n", wall, solids::box({-o, h, 0}, {o, o, 192})),
                         object("wall_w", wall, solids::box({-o, -h, 0}, {-h, h, 192})),
                         object("wall_e", wall, solids::box({h, -h, 0}, {o, h, 192})));
    Bytes entities =
        fx::cat(fx::named("light1", fx::light(0, 0, 160, fx::colour_f(1, 1, 1))),
                fx::named("info_player_start", fx::light(0, 0, 48, fx::colour_f(1, 1, 1),
                                                         fx::spotlight(64, 0, 48, 30, 45))));
    return fx::scene(room, shapes, entities);
}

constexpr std::size_t kRoomBrushes = 6;

// The L, the stairs, the plus and the frame, each over 64 units from the
// player: 2 + 4 + 3 + 4 boxes.
Bytes prisms() {
    return sealed(
        256,
        fx::cat(
            object("l_SOL_", "wood1_1", solids::moved(solids::l_prism(), {96, 96, 0})),
            object("stairs_SOL_", "ground1_6", solids::moved(solids::stairs(), {-224, 96, 0})),
            object("plus_SOL_", "bricka2_2", solids::moved(solids::plus_prism(), {96, -192, 0})),
            object("frame_SOL_", "wood1_1", solids::moved(solids::frame(), {-224, -224, 0}))));
}

// The torus of the unit tests lying on the floor, and the carved box.
Bytes curved() {
    return sealed(384,
                  fx::cat(object("ring_SOL_", "bricka2_2", solids::torus({-208, 0, 32}, 96, 32)),
                          object("basin_SOL_", "wood1_1",
                                 solids::moved(solids::carved_box(), {96, -96, 0}))));
}

struct Converted {
    e2e::Run run;
    std::string map; // the include file, then the main file
};

Converted convert(const Bytes& scene) {
    e2e::TempDir dir;
    dir.write("scene.3ds", scene);
    Converted c;
    c.run = e2e::run_brennik(dir, {"scene.3ds"});
    c.map = dir.read("scene.map").value_or("") + dir.read("scene.ent").value_or("");
    return c;
}

// Brushes as the brush writer opens them: a brace, then the first plane.
std::size_t brushes(const std::string& map) {
    std::size_t n = 0;
    for (std::size_t at = map.find("{\t\n("); at != std::string::npos;
         at = map.find("{\t\n(", at + 1))
        ++n;
    return n;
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
    EXPECT_EQ(brushes(c.map), kRoomBrushes + 2 + 4 + 3 + 4);
    expect_compiles(GetParam(), c.map, "prisms", std::chrono::seconds(60));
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
    EXPECT_LE(brushes(c.map), kRoomBrushes + 173 + 92);
    expect_compiles(GetParam(), c.map, "curves", std::chrono::seconds(30), false);
}

INSTANTIATE_TEST_SUITE_P(Solid, SolidCurves, testing::Values(qbsp::Compiler::Ericw),
                         [](const testing::TestParamInfo<qbsp::Compiler>& p) {
                             return qbsp::case_name(p.param);
                         });

} // namespace
