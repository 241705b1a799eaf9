// A sealed room for scenes that the map compilers build, and the check
// that a compiler builds one without a word about it: the room's six
// default boxes with a light and a player start, the meshes they are made
// of, and a compile run judged by qbsp::problems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "qbsp.h"

namespace sealed_room {

using fx::Bytes;
using fx::Tri;
using fx::Vec3;

struct Mesh {
    std::vector<Vec3> v;
    std::vector<Tri> f;

    std::uint16_t add(Vec3 p) {
        v.push_back(p);
        return static_cast<std::uint16_t>(v.size() - 1);
    }
    void tri(std::uint16_t a, std::uint16_t b, std::uint16_t c) { f.push_back({a, b, c}); }
    // A quad p, q, r, s as the triangles (p, q, r), (r, s, p), one after the
    // other, so that the default conversion makes one plane of it.
    void quad(std::uint16_t p, std::uint16_t q, std::uint16_t r, std::uint16_t s) {
        tri(p, q, r);
        tri(r, s, p);
    }
    // Turns every triangle to look away from `centre`: for closed convex
    // shapes and for caps of a sphere.
    void face_away_from(Vec3 centre) {
        for (Tri& t : f) {
            const Vec3 &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
            double u[3], w[3], n[3];
            for (std::size_t i = 0; i < 3; ++i) {
                u[i] = b[i] - a[i];
                w[i] = c[i] - a[i];
            }
            n[0] = u[1] * w[2] - u[2] * w[1];
            n[1] = u[2] * w[0] - u[0] * w[2];
            n[2] = u[0] * w[1] - u[1] * w[0];
            double out = 0;
            for (std::size_t i = 0; i < 3; ++i) out += n[i] * (a[i] - centre[i]);
            if (out < 0) std::swap(t[1], t[2]);
        }
    }
    void face_outward() {
        Vec3 c{0, 0, 0};
        for (const Vec3& p : v)
            for (std::size_t i = 0; i < 3; ++i) c[i] += p[i] / static_cast<float>(v.size());
        face_away_from(c);
    }
};

inline Bytes object(const std::string& name, const std::string& material, const Mesh& m) {
    return fx::mesh_object(name, m.v, m.f, fx::group(material, fx::all_faces(m.f.size())));
}

// An axis-aligned box; corner i takes x from bit 0, y from bit 1, z from
// bit 2 (0 = lo, 1 = hi). Each side's two triangles follow each other,
// counter-clockwise as seen from outside.
inline Mesh box(Vec3 lo, Vec3 hi) {
    Mesh m;
    for (unsigned i = 0; i < 8; ++i)
        m.add({(i & 1u) ? hi[0] : lo[0], (i & 2u) ? hi[1] : lo[1], (i & 4u) ? hi[2] : lo[2]});
    m.quad(0, 2, 3, 1); // -z
    m.quad(4, 5, 7, 6); // +z
    m.quad(0, 1, 5, 4); // -y
    m.quad(2, 6, 7, 3); // +y
    m.quad(0, 4, 6, 2); // -x
    m.quad(1, 3, 7, 5); // +x
    return m;
}

// The room's inside runs from (-256, -256, 0) to (256, 256, 192); six
// default boxes 16 thick seal it. A light hangs in the middle and the player
// starts at (0, 0, 48), so that the hulls of the player and of large
// monsters fit around it; the shapes under test stay beyond 64 units of it.
inline Bytes room() {
    const char* floor = "ground1_6";
    const char* wall = "wbrick1_5";
    return fx::cat(object("floor", floor, box({-272, -272, -16}, {272, 272, 0})),
                   object("ceiling", "wood1_1", box({-272, -272, 192}, {272, 272, 208})),
                   object("wall_s", wall, box({-272, -272, 0}, {272, -256, 192})),
                   object("wall_n", wall, box({-272, 256, 0}, {272, 272, 192})),
                   object("wall_w", "bricka2_2", box({-272, -256, 0}, {-256, 256, 192})),
                   object("wall_e", "bricka2_2", box({256, -256, 0}, {272, 256, 192})));
}

inline Bytes entities() {
    return fx::cat(fx::named("light1", fx::light(0, 0, 160, fx::colour_f(1, 1, 1))),
                   fx::named("info_player_start", fx::light(0, 0, 48, fx::colour_f(1, 1, 1),
                                                            fx::spotlight(64, 0, 48, 30, 45))));
}

inline Bytes sealed(const Bytes& shapes) {
    return fx::scene(room(), shapes, entities());
}

// The compiler's closing lines: its table of what the .bsp holds.
inline std::string summary(const std::string& output, std::size_t lines = 16) {
    std::vector<std::string> kept;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) kept.push_back(line);
    std::string s;
    for (std::size_t i = kept.size() > lines ? kept.size() - lines : 0; i < kept.size(); ++i)
        s += kept[i] + "\n";
    return s;
}

inline std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The compiler builds a .bsp from `map` and says nothing about leaks, bad
// brushes, bad planes or unfilled hulls. A line holding `tolerated` is not
// counted. Returns the run, for what the .bsp holds.
inline qbsp::Result expect_compiles(qbsp::Compiler compiler, const std::string& map,
                                    const std::string& name, const char* tolerated = nullptr) {
    qbsp::Result r = qbsp::compile(compiler, map, name);
    const char* who = qbsp::name(compiler);
    EXPECT_FALSE(r.timed_out) << who << " hung";
    EXPECT_EQ(r.code, 0) << who << " failed:\n" << summary(r.output);
    EXPECT_TRUE(r.bsp) << who << " wrote no .bsp";
    std::vector<std::string> problems = qbsp::problems(r.output);
    if (tolerated != nullptr)
        std::erase_if(problems,
                      [&](const std::string& line) { return line.find(tolerated) != line.npos; });
    EXPECT_TRUE(problems.empty()) << who << " on " << name << ":\n" << join(problems);
    std::cout << "-- " << who << " on " << name << ":\n" << summary(r.output);
    return r;
}

#define SKIP_UNLESS_RUNS(compiler)                                                                 \
    do {                                                                                           \
        std::string why = qbsp::unavailable(compiler);                                             \
        if (!why.empty()) GTEST_SKIP() << why;                                                     \
    } while (0)

// The name of a case that runs `c`: the compiler's name, and when it cannot
// run, what is missing, so that ctest's list of skipped tests says why.
inline std::string compiler_case(const testing::TestParamInfo<qbsp::Compiler>& p) {
    return qbsp::case_name(p.param);
}

constexpr std::size_t kRoomBrushes = 6;

} // namespace sealed_room
