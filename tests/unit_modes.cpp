// The modelling modes: the keyword in a name, the brush check, and the
// brushes of every mode on small hand-built meshes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "face_planes.h"
#include "modes/geom.h"
#include "modes/modes.h"

namespace {

using modes::Built;
using modes::Face;
using modes::Kind;
using modes::Mode;
using modes::Plane;
using modes::Reason;

using P = std::array<std::int64_t, 3>;
using V = std::array<float, 3>;

// A triangle given counter-clockwise as seen from outside; the face holds
// its corners in the printed order a, c, b.
Face tri(V a, V b, V c, std::uint32_t texture = 0) {
    Face f{};
    const V* order[3] = {&a, &c, &b};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) f.corner[k][j] = (*order[k])[static_cast<std::size_t>(j)];
    f.texture = texture;
    return f;
}

// A quad, counter-clockwise from outside, as two triangles.
void quad(std::vector<Face>& out, V a, V b, V c, V d, std::uint32_t texture = 0) {
    out.push_back(tri(a, b, c, texture));
    out.push_back(tri(a, c, d, texture));
}

std::vector<Face> box(V lo, V hi) {
    std::vector<Face> f;
    auto at = [&](int x, int y, int z) {
        return V{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
    };
    quad(f, at(0, 0, 0), at(0, 1, 0), at(1, 1, 0), at(1, 0, 0), 1); // bottom
    quad(f, at(0, 0, 1), at(1, 0, 1), at(1, 1, 1), at(0, 1, 1), 2); // top
    quad(f, at(0, 0, 0), at(1, 0, 0), at(1, 0, 1), at(0, 0, 1), 3); // y-
    quad(f, at(0, 1, 0), at(0, 1, 1), at(1, 1, 1), at(1, 1, 0), 4); // y+
    quad(f, at(0, 0, 0), at(0, 0, 1), at(0, 1, 1), at(0, 1, 0), 5); // x-
    quad(f, at(1, 0, 0), at(1, 1, 0), at(1, 1, 1), at(1, 0, 1), 6); // x+
    return f;
}

std::vector<Face> sphere(int rings, int segments, float radius) {
    std::vector<Face> f;
    const double pi = std::acos(-1.0);
    auto at = [&](int r, int s) {
        double th = pi * r / rings, ph = 2 * pi * s / segments;
        return V{static_cast<float>(radius * std::sin(th) * std::cos(ph)),
                 static_cast<float>(radius * std::sin(th) * std::sin(ph)),
                 static_cast<float>(radius * std::cos(th))};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            V a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            if (r > 0) f.push_back(tri(a, b, d));
            if (r + 1 < rings) f.push_back(tri(b, c, d));
        }
    return f;
}

// An L of two boxes: not convex.
std::vector<Face> l_shape() {
    std::vector<Face> f = box({0, 0, 0}, {128, 32, 32});
    std::vector<Face> g = box({0, 0, 0}, {32, 128, 32});
    f.insert(f.end(), g.begin(), g.end());
    return f;
}

// A height field of n x n quads, 64 units apart, heights from a formula.
std::vector<Face> grid(int n) {
    std::vector<Face> f;
    auto at = [](int i, int j) {
        return V{64.0f * static_cast<float>(i), 64.0f * static_cast<float>(j),
                 static_cast<float>((i * 37 + j * 11) % 23)};
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) quad(f, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return f;
}

std::vector<Face> random_triangles(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-300.0f, 300.0f);
    std::vector<Face> f;
    for (int i = 0; i < n; ++i)
        f.push_back(
            tri({u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}));
    return f;
}

Plane plane(P a, P b, P c, std::uint32_t texture = 0) {
    return modes::make_plane(a, b, c, texture);
}

std::string text(const Plane& pl) {
    std::string s;
    for (const auto& p : pl.p)
        s += "(" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
             ")";
    return s + " " + std::to_string(pl.texture);
}

std::vector<std::vector<std::string>> brushes(const Built& b) {
    std::vector<std::vector<std::string>> out;
    std::uint32_t first = 0;
    for (std::uint32_t end : b.ends) {
        out.emplace_back();
        for (std::uint32_t i = first; i < end; ++i) out.back().push_back(text(b.planes[i]));
        first = end;
    }
    return out;
}

Built run(Kind kind, std::int32_t amount, const std::vector<Face>& faces) {
    Built b;
    Mode m;
    m.kind = kind;
    m.amount = amount;
    modes::build(m, faces, b);
    return b;
}

std::uint32_t left_out(const Built& b) {
    std::uint32_t n = 0;
    for (std::uint32_t c : b.left_out) n += c;
    return n;
}

// --- keyword ---------------------------------------------------------------

TEST(ModeFromName, KeywordsNumbersAndWhatIsNotOne) {
    struct Row {
        const char* name;
        Kind kind;
        std::int32_t amount;
        bool unreadable;
        const char* keyword;
    };
    const Row rows[] = {
        {"box", Kind::none, 0, false, ""},
        {"pillar_DIR_", Kind::direct, 0, false, "_DIR_"},
        {"_FAC_", Kind::face, 16, false, "_FAC_"},
        {"arch_NEX32_top", Kind::normal, 32, false, "_NEX32_"},
        {"ground_HFC-64_", Kind::height_z, -64, false, "_HFC-64_"},
        {"w_HEW8_", Kind::height_x, 8, false, "_HEW8_"},
        {"w_HNS_", Kind::height_y, 0, false, "_HNS_"},
        {"w_HNS0_", Kind::height_y, 0, false, "_HNS0_"},
        {"a_TOP_b_FAC4_", Kind::face, 4, false, "_FAC4_"}, // unknown words skipped
        {"a_FAC4_NEX8_", Kind::face, 4, false, "_FAC4_"},  // the first keyword counts
        {"a_DIRT_", Kind::none, 0, false, ""},             // not a keyword
        {"a_dir_", Kind::none, 0, false, ""},              // capitals only
        {"a_FAC", Kind::none, 0, false, ""},               // not closed
        {"a_FAC4x_", Kind::none, 0, false, ""},
        {"a_DIR5_", Kind::direct, 0, true, "_DIR5_"},  // DIR takes no number
        {"a_FAC-4_", Kind::face, 16, true, "_FAC-4_"}, // nor a thickness a sign
        {"a_NEX0_", Kind::normal, 16, true, "_NEX0_"}, // zero thickness
        {"a_FAC-_", Kind::face, 16, true, "_FAC-_"},   // a sign alone
        {"a_HFC-_", Kind::height_z, 0, true, "_HFC-_"},
        {"a_FAC65536_", Kind::face, 65536, false, "_FAC65536_"},
        {"a_FAC65537_", Kind::face, 16, true, "_FAC65537_"}, // out of range
        {"a_HFC-9999999_", Kind::height_z, 0, true, "_HFC-9999999_"},
    };
    for (const Row& r : rows) {
        Mode m = modes::mode_from_name(r.name);
        EXPECT_EQ(m.kind, r.kind) << r.name;
        if (r.kind == Kind::none) continue;
        EXPECT_EQ(m.amount, r.amount) << r.name;
        EXPECT_EQ(m.unreadable, r.unreadable) << r.name;
        EXPECT_EQ(m.keyword, r.keyword) << r.name;
    }
}

// Entity keywords beside mode keywords: each kind's first keyword counts,
// in either order, sharing the underscore between them. `at` is where the
// entity keyword stands in the name, -1 where there is none.
TEST(ModeFromName, EntityKeywordsBesideModeKeywords) {
    struct Row {
        const char* name;
        Kind kind;
        std::int32_t amount;
        const char* classname;
        int at;
        bool entity_number;
    };
    const Row rows[] = {
        {"rock", Kind::none, 0, "worldspawn", -1, false},
        {"rock_DET_", Kind::none, 0, "func_detail", 4, false},
        {"_WAL_", Kind::none, 0, "func_wall", 0, false},
        {"grass_ILL_", Kind::none, 0, "func_illusionary", 5, false},
        {"rock_FAC_DET_", Kind::face, 16, "func_detail", 8, false}, // the "_" shared
        {"grass_ILL_HFC8_", Kind::height_z, 8, "func_illusionary", 5, false},
        {"rock_DET__FAC4_", Kind::face, 4, "func_detail", 4, false}, // or not
        {"a_HFC-16_WAL_top", Kind::height_z, -16, "func_wall", 8, false},
        {"a_WAL_DET_", Kind::none, 0, "func_wall", 1, false}, // the first entity counts
        {"a_ILL_b_DET_c_WAL_", Kind::none, 0, "func_illusionary", 1, false},
        {"a_DET_DET_", Kind::none, 0, "func_detail", 1, false},
        {"a_FAC4_DET_NEX8_", Kind::face, 4, "func_detail", 6, false}, // the first mode too
        {"a_NEX8_ILL_FAC4_WAL_", Kind::normal, 8, "func_illusionary", 6, false},
        {"a_DETX_", Kind::none, 0, "worldspawn", -1, false}, // no keyword
        {"a_DETAIL_", Kind::none, 0, "worldspawn", -1, false},
        {"a_det_", Kind::none, 0, "worldspawn", -1, false},
        {"a_DET", Kind::none, 0, "worldspawn", -1, false},
        {"a_DE_T_", Kind::none, 0, "worldspawn", -1, false},
        {"a_DET4x_", Kind::none, 0, "worldspawn", -1, false},
        {"a_DETDIR_", Kind::none, 0, "worldspawn", -1, false},
        {"a_DETX_WAL_", Kind::none, 0, "func_wall", 6, false},
        {"a_DET8_", Kind::none, 0, "func_detail", 1, true}, // a number is no part of it
        {"a_WAL-_", Kind::none, 0, "func_wall", 1, true},
        {"a_ILL-2_SOL_", Kind::solid, 0, "func_illusionary", 1, true},
        {"a_DIR5_WAL_", Kind::direct, 0, "func_wall", 6, false},
    };
    for (const Row& r : rows) {
        const std::string_view name = r.name;
        Mode m = modes::mode_from_name(name);
        EXPECT_EQ(m.kind, r.kind) << r.name;
        EXPECT_EQ(m.amount, r.amount) << r.name;
        EXPECT_EQ(modes::classname(m.entity), r.classname) << r.name;
        EXPECT_EQ(m.entity_number, r.entity_number) << r.name;
        if (r.at < 0) {
            EXPECT_TRUE(m.entity_keyword.empty()) << r.name;
            continue;
        }
        // The keyword runs from its "_" to the next one.
        const auto at = static_cast<std::size_t>(r.at);
        EXPECT_EQ(m.entity_keyword.data(), name.data() + at) << r.name;
        EXPECT_EQ(m.entity_keyword, name.substr(at, name.find('_', at + 1) + 1 - at)) << r.name;
    }
}

// --- the brush check -------------------------------------------------------

// An axis-aligned box brush.
std::vector<Plane> box_brush(P lo, P hi) {
    return {
        plane({lo[0], 0, 0}, {lo[0], 1, 0}, {lo[0], 0, 1}), // x-
        plane({hi[0], 0, 0}, {hi[0], 0, 1}, {hi[0], 1, 0}), // x+
        plane({0, lo[1], 0}, {0, lo[1], 1}, {1, lo[1], 0}), // y-
        plane({0, hi[1], 0}, {1, hi[1], 0}, {0, hi[1], 1}), // y+
        plane({0, 0, lo[2]}, {1, 0, lo[2]}, {0, 1, lo[2]}), // z-
        plane({0, 0, hi[2]}, {0, 1, hi[2]}, {1, 0, hi[2]}), // z+
    };
}

TEST(CheckBrush, GoodAndBadBrushes) {
    const std::int64_t far = modes::kMaxCoord + 1;
    auto with = [](std::vector<Plane> b, std::size_t i, Plane p) {
        b[i] = p;
        return b;
    };
    auto plus = [](std::vector<Plane> b, Plane p) {
        b.push_back(p);
        return b;
    };
    std::vector<Plane> cube = box_brush({0, 0, 0}, {64, 64, 64});
    std::vector<Plane> tetra = {
        plane({0, 0, 0}, {64, 0, 0}, {0, 64, 0}), plane({0, 0, 0}, {0, 0, 64}, {64, 0, 0}),
        plane({0, 0, 0}, {0, 64, 0}, {0, 0, 64}), plane({64, 0, 0}, {0, 0, 64}, {0, 64, 0})};
    // Between z = 0 and z = x / 8, up to x = 1.
    std::vector<Plane> sliver = box_brush({0, 0, 0}, {1, 64, 64});
    sliver = {sliver[1], sliver[2], sliver[3], sliver[4], plane({0, 0, 0}, {0, 1, 0}, {8, 0, 1})};
    struct Row {
        const char* what;
        std::vector<Plane> brush;
        Reason want;
    };
    const Row rows[] = {
        {"box", cube, Reason::ok},
        {"tetrahedron", tetra, Reason::ok},
        {"thin box, 1 unit", box_brush({0, 0, 0}, {64, 64, 1}), Reason::ok},
        {"box at the range's edge", box_brush({-modes::kMaxCoord, 0, 0}, {modes::kMaxCoord, 1, 1}),
         Reason::ok},
        {"three planes", {cube.begin(), cube.begin() + 3}, Reason::too_few_planes},
        {"nothing", {}, Reason::too_few_planes},
        {"collinear points", with(cube, 2, plane({0, 0, 0}, {1, 1, 1}, {2, 2, 2})),
         Reason::collinear},
        {"open at the top", {cube.begin(), cube.begin() + 5}, Reason::unbounded},
        {"four planes of an open wedge", {cube[0], cube[2], cube[4], cube[3]}, Reason::unbounded},
        {"flat: top on the bottom", box_brush({0, 0, 0}, {64, 64, 0}), Reason::no_room},
        {"inside out: top below the bottom", box_brush({0, 0, 8}, {64, 64, 0}), Reason::no_room},
        {"a wedge an eighth of a unit thick at most", sliver, Reason::no_room},
        {"a point out of range", with(cube, 0, plane({0, 0, 0}, {0, far, 0}, {0, 0, 1})),
         Reason::out_of_range},
        {"a plane outside the solid", plus(cube, plane({0, 0, 100}, {0, 1, 100}, {1, 0, 100})),
         Reason::plane_without_face},
        {"a plane touching an edge", plus(cube, plane({64, 0, 64}, {64, 1, 64}, {65, 0, 63})),
         Reason::plane_without_face},
        {"a plane twice", plus(cube, cube[5]), Reason::plane_without_face},
        {"a plane bevelling an edge", plus(cube, plane({60, 0, 64}, {64, 1, 60}, {64, 0, 60})),
         Reason::ok},
    };
    for (const Row& r : rows) EXPECT_EQ(modes::check_brush(r.brush), r.want) << r.what;

    std::vector<Plane> many = cube;
    many.resize(modes::kMaxPlanes + 1, cube[0]);
    EXPECT_EQ(modes::check_brush(many), Reason::too_many_planes);
}

// --- the modes, exactly ----------------------------------------------------

TEST(Modes, DirectKeepsEachPlaneFromItsFirstFace) {
    std::vector<Face> cube = box({0, 0, 0}, {64, 64, 64});
    Built b = run(Kind::direct, 0, cube);
    ASSERT_EQ(b.ends.size(), 1u);
    EXPECT_FALSE(b.not_convex);
    // Every quad's second triangle repeats its first one's plane.
    std::vector<std::string> want;
    for (std::size_t i = 0; i < cube.size(); i += 2) {
        Plane pl{};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                pl.p[k][j] = static_cast<std::int64_t>(cube[i].corner[k][j]);
        pl.texture = cube[i].texture;
        want.push_back(text(pl));
    }
    EXPECT_EQ(brushes(b)[0], want);

    // The same plane through other points, and scaled normals, are repeats;
    // the opposite plane is not (but it leaves no room).
    std::vector<Face> more = cube;
    more.push_back(tri({10, 10, 64}, {30, 10, 64}, {10, 50, 64}));
    b = run(Kind::direct, 0, more);
    EXPECT_EQ(b.planes.size(), 6u);
    more.push_back(tri({10, 10, 64}, {10, 50, 64}, {30, 10, 64}));
    b = run(Kind::direct, 0, more);
    EXPECT_TRUE(b.ends.empty());
    EXPECT_EQ(b.left_out[static_cast<int>(Reason::no_room)], 1u);
}

TEST(Modes, DirectCountsDroppedFacesAndNonConvexMeshes) {
    std::vector<Face> cube = box({0, 0, 0}, {64, 64, 64});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    cube.push_back(tri({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));          // collinear
    cube.push_back(tri({0, 0, 0.4f}, {0.4f, 0, 0}, {0, 0.4f, 0})); // collinear once rounded
    cube.push_back(tri({nan, 0, 0}, {1, 0, 0}, {0, 1, 0}));        // not a number
    cube.push_back(tri({inf, 0, 0}, {1, 0, 0}, {0, 1, 0}));        // infinite
    cube.push_back(tri({1e38f, 0, 0}, {1, 0, 0}, {0, 1, 0}));      // far beyond the range
    cube.push_back(tri({262144.5f, 0, 0}, {1, 0, 0}, {0, 1, 0}));  // rounds to 2^18: kept
    Built b = run(Kind::direct, 0, cube);
    EXPECT_EQ(b.collinear_faces, 2u);
    EXPECT_EQ(b.out_of_range_faces, 3u);

    b = run(Kind::direct, 0, l_shape());
    EXPECT_TRUE(b.not_convex);
    // A corner of the top raised: by under half a unit it rounds back onto
    // the top; by a unit it stands out of the other half of the top, and
    // the brush, still written, is the one the compiler cuts.
    std::vector<Face> bent = box({0, 0, 0}, {64, 64, 64});
    bent[2].corner[0][2] = 64.4f;
    EXPECT_FALSE(run(Kind::direct, 0, bent).not_convex);
    bent[2].corner[0][2] = 65.0f;
    b = run(Kind::direct, 0, bent);
    EXPECT_EQ(b.ends.size(), 1u);
    EXPECT_TRUE(b.not_convex);
    // A brush that is left out is no brush to cut: bent far enough to turn
    // the top's plane over, the box has no room inside.
    bent[2].corner[0][2] = 64.0f;
    bent[2].corner[0][0] = 65.0f;
    b = run(Kind::direct, 0, bent);
    EXPECT_EQ(b.left_out[static_cast<int>(Reason::no_room)], 1u);
    EXPECT_FALSE(b.not_convex);

    b = run(Kind::direct, 0, {});
    EXPECT_EQ(b.left_out[static_cast<int>(Reason::too_few_planes)], 1u);
    // A sphere of 64 x 128 faces: far over the most planes a brush may have.
    b = run(Kind::direct, 0, sphere(64, 128, 2000.0f));
    EXPECT_TRUE(b.ends.empty());
    EXPECT_EQ(b.left_out[static_cast<int>(Reason::too_many_planes)], 1u);
}

TEST(Modes, FacePyramidAndNormalPrismOfOneTriangle) {
    // Printed corners (0 0 0) (0 64 0) (64 0 0): looks up +z.
    std::vector<Face> one = {tri({0, 0, 0}, {64, 0, 0}, {0, 64, 0}, 3)};
    Built b = run(Kind::face, 16, one);
    // Apex: centre (21.3, 21.3, 0) less 16 along +z.
    std::vector<std::vector<std::string>> want = {{
        "(0 0 0)(0 64 0)(64 0 0) 3",
        "(0 64 0)(0 0 0)(21 21 -16) 3",
        "(64 0 0)(0 64 0)(21 21 -16) 3",
        "(0 0 0)(64 0 0)(21 21 -16) 3",
    }};
    EXPECT_EQ(brushes(b), want);

    b = run(Kind::normal, 8, one);
    want = {{
        "(0 0 0)(0 64 0)(64 0 0) 3",
        "(0 64 0)(0 0 0)(0 0 -8) 3",   // smaller end (0 0 0)
        "(64 0 0)(0 64 0)(0 64 -8) 3", // smaller end (0 64 0)
        "(0 0 0)(64 0 0)(0 0 -8) 3",
        "(64 0 -8)(0 64 -8)(0 0 -8) 3",
    }};
    EXPECT_EQ(brushes(b), want);
}

TEST(Modes, HeightPrismsStandOnTheirCaps) {
    // Up-facing, down-facing, and a wall parallel to z.
    std::vector<Face> f = {
        tri({0, 0, 10}, {64, 0, 20}, {0, 64, 30}, 1),
        tri({0, 0, 40}, {0, 64, 50}, {64, 0, 40}, 2),
        tri({0, 0, 0}, {64, 0, 0}, {64, 0, 64}, 3),
    };
    Built b = run(Kind::height_z, 4, f);
    EXPECT_EQ(b.parallel_faces, 1u);
    std::vector<std::vector<std::string>> want = {
        {
            "(0 0 10)(0 64 30)(64 0 20) 1",
            "(0 64 30)(0 0 10)(0 0 9) 1", // third point a unit down from the smaller end
            "(64 0 20)(0 64 30)(0 64 29) 1", "(0 0 10)(64 0 20)(0 0 9) 1",
            "(64 0 -4)(0 64 -4)(0 0 -4) 1", // lowest z (0) less 4
        },
        {
            "(0 0 40)(64 0 40)(0 64 50) 2", "(0 0 40)(64 0 40)(0 0 39) 2",
            "(64 0 40)(0 64 50)(0 64 49) 2", "(0 64 50)(0 0 40)(0 0 39) 2",
            "(0 64 68)(64 0 68)(0 0 68) 2", // highest z (64) plus 4
        },
    };
    EXPECT_EQ(brushes(b), want);
    for (std::uint32_t i = 0; i < b.ends.size(); ++i) {
        std::uint32_t first = i == 0 ? 0 : b.ends[i - 1];
        EXPECT_EQ(modes::check_brush({b.planes.data() + first, b.ends[i] - first}), Reason::ok);
    }

    // Along x and y the same rules hold; a flat face on the cap has no room.
    std::vector<Face> floor = {tri({0, 0, 0}, {64, 0, 0}, {0, 64, 0}),
                               tri({0, 0, 0}, {64, 0, 8}, {0, 64, 0})};
    b = run(Kind::height_z, 0, floor);
    EXPECT_EQ(b.ends.size(), 1u);
    EXPECT_EQ(b.left_out[static_cast<int>(Reason::no_room)], 1u);
    // Along x and y: a flat face gets a slab down to its cap, n units away.
    b = run(Kind::height_x, 2, {tri({10, 0, 0}, {10, 64, 0}, {10, 0, 64})}); // looks +x
    ASSERT_EQ(b.ends.size(), 1u);
    EXPECT_EQ(text(b.planes[4]), "(8 64 0)(8 0 64)(8 0 0) 0");
    b = run(Kind::height_y, 4, {tri({0, 5, 0}, {64, 5, 0}, {0, 5, 64})}); // looks -y
    ASSERT_EQ(b.ends.size(), 1u);
    EXPECT_EQ(text(b.planes[4]), "(64 9 0)(0 9 64)(0 9 0) 0");
    // A cap moved into the object leaves the faces beyond it no room.
    b = run(Kind::height_x, -2, {tri({10, 0, 0}, {10, 64, 0}, {10, 0, 64})});
    EXPECT_EQ(b.left_out[static_cast<int>(Reason::no_room)], 1u);
}

// --- properties on whole meshes --------------------------------------------

struct Case {
    const char* mesh;
    std::vector<Face> faces;
};

std::vector<Case> meshes() {
    return {
        {"cube", box({-32, -32, 0}, {32, 32, 96})}, {"sphere", sphere(8, 12, 200.0f)},
        {"small sphere", sphere(6, 8, 20.0f)},      {"L", l_shape()},
        {"random", random_triangles(60)},           {"grid", grid(4)},
    };
}

TEST(Modes, EveryBrushPassesTheCheck) {
    const std::pair<Kind, std::int32_t> kinds[] = {
        {Kind::direct, 0},   {Kind::face, 16},     {Kind::face, 1},     {Kind::normal, 16},
        {Kind::normal, 200}, {Kind::height_z, 0},  {Kind::height_z, 8}, {Kind::height_z, -8},
        {Kind::height_x, 0}, {Kind::height_y, 32},
    };
    for (const Case& c : meshes())
        for (auto [kind, amount] : kinds) {
            Built b = run(kind, amount, c.faces);
            std::uint32_t first = 0;
            for (std::uint32_t end : b.ends) {
                ASSERT_LE(first + 4, end);
                EXPECT_EQ(modes::check_brush({b.planes.data() + first, end - first}), Reason::ok)
                    << c.mesh << " mode " << static_cast<int>(kind) << " amount " << amount;
                first = end;
            }
            EXPECT_EQ(first, b.planes.size());
            EXPECT_EQ(face_planes::strays(b, c.faces), std::vector<std::string>{})
                << c.mesh << " mode " << static_cast<int>(kind);
        }
}

// Side planes shared by two brushes: the same three points, normals opposite.
// Returns how many side planes were shared.
std::size_t shared_sides(const Built& b) {
    std::map<std::array<P, 3>, std::vector<std::array<std::int64_t, 3>>> seen;
    std::uint32_t first = 0;
    for (std::uint32_t end : b.ends) {
        for (std::uint32_t i = first + 1; i + 1 < end; ++i) {
            const Plane& pl = b.planes[i];
            std::array<P, 3> pts;
            for (std::size_t k = 0; k < 3; ++k) pts[k] = {pl.p[k][0], pl.p[k][1], pl.p[k][2]};
            P u{pts[0][0] - pts[1][0], pts[0][1] - pts[1][1], pts[0][2] - pts[1][2]};
            P v{pts[2][0] - pts[1][0], pts[2][1] - pts[1][1], pts[2][2] - pts[1][2]};
            std::sort(pts.begin(), pts.end());
            seen[pts].push_back(
                {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]});
        }
        first = end;
    }
    std::size_t shared = 0;
    for (const auto& [pts, normals] : seen) {
        EXPECT_LE(normals.size(), 2u);
        if (normals.size() != 2) continue;
        ++shared;
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(normals[0][j], -normals[1][j]);
    }
    return shared;
}

TEST(Modes, NeighbouringPrismsShareTheirSides) {
    // A 4 x 4 grid of quads has 2 * 4 * 3 + 16 inner edges.
    const std::size_t grid_inner = 2 * 4 * 3 + 16;
    Built b = run(Kind::height_z, 0, grid(4));
    EXPECT_EQ(b.ends.size(), 32u);
    EXPECT_EQ(shared_sides(b), grid_inner);
    b = run(Kind::height_z, 16, grid(4));
    EXPECT_EQ(b.ends.size(), 32u);
    EXPECT_EQ(shared_sides(b), grid_inner);
    b = run(Kind::normal, 8, grid(4));
    EXPECT_EQ(b.ends.size(), 32u);
    EXPECT_EQ(shared_sides(b), grid_inner);
    // A closed sphere: every edge inside, 3 per face, each in two faces.
    std::vector<Face> ball = sphere(8, 12, 200.0f);
    b = run(Kind::normal, 16, ball);
    EXPECT_EQ(b.ends.size(), ball.size());
    EXPECT_EQ(shared_sides(b), ball.size() * 3 / 2);
}

TEST(Modes, OutputIsCleared) {
    Built b = run(Kind::face, 16, box({0, 0, 0}, {64, 64, 64}));
    EXPECT_EQ(b.ends.size(), 12u);
    Mode m;
    m.kind = Kind::face;
    m.amount = 16;
    modes::build(m, {}, b);
    EXPECT_TRUE(b.planes.empty());
    EXPECT_TRUE(b.ends.empty());
    EXPECT_EQ(left_out(b), 0u);
}

// A sink that keeps what it is handed, batch by batch, or refuses it all.
struct Batches final : modes::BrushSink {
    bool refuse = false;
    std::vector<Built> taken;
    bool take(const Built& b) override {
        if (refuse) return false;
        taken.push_back(b);
        return true;
    }
};

// With a sink, every mode hands over the brushes it would have held, in
// their order and in batches that stay small, and the counts cover the
// whole object; a sink that takes nothing leaves them all in the output.
TEST(Modes, BrushesGoToTheSinkInBatches) {
    const std::vector<Face> ball = sphere(20, 40, 300.0f);
    // Boxes apart: a brush each in direct and solid mode.
    std::vector<Face> boxes;
    for (int i = 0; i < 800; ++i) {
        const float x = static_cast<float>(i % 40) * 20, y = static_cast<float>(i / 40) * 20;
        for (const Face& f : box({x, y, 0}, {x + 10, y + 10, 10})) boxes.push_back(f);
    }
    // Solid mode, slower, on a hundred of them: one batch.
    const std::vector<Face> few_boxes(boxes.begin(), boxes.begin() + 1200);
    for (Kind kind : {Kind::face, Kind::normal, Kind::height_z, Kind::direct, Kind::solid}) {
        const std::vector<Face>& many = kind == Kind::direct  ? boxes
                                        : kind == Kind::solid ? few_boxes
                                                              : ball;
        Mode m;
        m.kind = kind;
        m.amount = kind == Kind::height_z ? 16 : 8;
        Built whole;
        modes::build(m, many, whole);
        ASSERT_FALSE(whole.ends.empty()) << static_cast<int>(kind);

        Batches sink;
        Built b;
        modes::build(m, many, b, &sink);
        EXPECT_TRUE(b.planes.empty() && b.ends.empty());
        EXPECT_EQ(b.sink, nullptr);
        std::vector<std::vector<std::string>> joined;
        for (const Built& t : sink.taken) {
            EXPECT_LT(t.planes.size(), modes::kBatchPlanes + modes::kMaxPlanes);
            for (auto& brush : brushes(t)) joined.push_back(brush);
        }
        EXPECT_EQ(joined, brushes(whole)) << static_cast<int>(kind);
        EXPECT_GE(sink.taken.size(), kind == Kind::solid ? 1u : 2u);
        EXPECT_EQ(b.brushes, whole.ends.size());
        EXPECT_EQ(left_out(b), left_out(whole));
        EXPECT_EQ(b.deep_faces, whole.deep_faces);

        Batches none;
        none.refuse = true;
        modes::build(m, many, b, &none);
        EXPECT_EQ(brushes(b), brushes(whole));
    }
}

// --- how deep face and extrusion brushes may go ------------------------------

// Face mode's rounded faces of `faces`.
std::vector<modes::Prepared> prepared(const std::vector<Face>& faces) {
    std::vector<modes::Prepared> out;
    Built scratch;
    modes::Prepared p{};
    for (std::uint32_t i = 0; i < faces.size(); ++i)
        if (modes::prepare(faces, i, p, scratch)) out.push_back(p);
    return out;
}

// Their corners, as the depth measure takes them.
std::vector<modes::Corners> corners(const std::vector<modes::Prepared>& faces) {
    std::vector<modes::Corners> out;
    for (const modes::Prepared& p : faces) out.push_back(modes::corners_of(p));
    return out;
}

// Triangle a, b, c facing along (b - a) x (c - a), and the same triangle
// moved by `s` and turned to face the other way: an open sheet of two
// sides, as thick as `s` is long along the normal.
std::vector<Face> two_sides(V a, V b, V c, V s) {
    auto at = [&](V p) { return V{p[0] + s[0], p[1] + s[1], p[2] + s[2]}; };
    return {tri(a, c, b), tri(at(a), at(b), at(c))};
}

TEST(Modes, DeepFacesOfSlabsAndBoxes) {
    const std::vector<Face> slab = box({0, 0, 0}, {64, 64, 8});
    const std::vector<Face> cube = box({0, 0, 0}, {64, 64, 64});
    // Planes x + z = 0 and x + z = 16: 11.3 apart along their normal.
    const std::vector<Face> slanted = two_sides({0, 0, 0}, {32, 0, -32}, {0, 64, 0}, {8, 0, 8});
    struct Row {
        const char* label;
        const std::vector<Face>& faces;
        Kind kind;
        std::int32_t depth;
        std::uint32_t deep;
        std::int32_t fit;
    };
    const Row rows[] = {
        // The top and bottom faces see the other side 8 away; the sides see
        // 64 units of slab.
        {"slab, face 16", slab, Kind::face, 16, 4, 8},
        {"slab, normal 16", slab, Kind::normal, 16, 4, 8},
        {"slab, as deep as it is thick", slab, Kind::face, 8, 0, 8},
        {"slab, a unit deeper", slab, Kind::face, 9, 4, 8},
        {"box, face 16", cube, Kind::face, 16, 0, 64},
        {"box, apex on the far side", cube, Kind::face, 64, 0, 64},
        {"box, apex beyond it", cube, Kind::normal, 65, 12, 64},
        {"slanted sides, along their normal", slanted, Kind::face, 12, 2, 11},
        {"slanted sides, within", slanted, Kind::face, 11, 0, 11},
        // Nothing behind an open sheet: any depth stays clear of the rest.
        {"open sheet", grid(4), Kind::face, 65536, 0, 0},
    };
    for (const Row& r : rows) {
        Built b = run(r.kind, r.depth, r.faces);
        EXPECT_EQ(b.deep_faces, r.deep) << r.label;
        EXPECT_EQ(b.deepest_fit, r.fit) << r.label;
    }
    // Height fields and direct brushes have no depth to measure.
    EXPECT_EQ(run(Kind::height_z, 16, slab).deep_faces, 0u);
    EXPECT_EQ(run(Kind::direct, 0, slab).deep_faces, 0u);
}

// The thickness at each face found by testing every other face, against
// which the grid's walk is checked.
std::vector<double> thickness_by_every_face(const std::vector<modes::Prepared>& f) {
    auto vec = [](const P& p) {
        return modes::Vec3{static_cast<double>(p[0]), static_cast<double>(p[1]),
                           static_cast<double>(p[2])};
    };
    std::vector<double> out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        modes::Vec3 o = (vec(f[i].c[0]) + vec(f[i].c[1]) + vec(f[i].c[2])) * (1.0 / 3.0);
        modes::Vec3 d = vec(f[i].n) * (-1.0 / modes::length(vec(f[i].n)));
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < f.size(); ++j) {
            if (j == i) continue;
            // Where the line meets plane j, and whether that point lies in
            // the triangle: on the same side of all three edges.
            modes::Vec3 a = vec(f[j].c[0]), n = vec(f[j].n);
            double along = modes::dot(n, d);
            if (along == 0) continue;
            double t = modes::dot(n, a - o) / along;
            modes::Vec3 x = o + d * t;
            int inside = 0;
            for (int k = 0; k < 3; ++k) {
                modes::Vec3 p = vec(f[j].c[k]), q = vec(f[j].c[(k + 1) % 3]);
                double side = modes::dot(modes::cross(q - p, x - p), n);
                inside += side >= 0 ? 1 : side < 0 ? -1 : 0;
            }
            if ((inside == 3 || inside == -3) && t > 1e-6 && t < best) best = t;
        }
        out.push_back(best);
    }
    return out;
}

TEST(Modes, DeepFacesFoundThroughTheGridAsByEveryFace) {
    const std::pair<const char*, std::vector<Face>> meshes[] = {
        {"random", random_triangles(300)},
        {"sphere", sphere(12, 16, 200.0f)},
        {"L", l_shape()},
        {"grid", grid(6)},
    };
    for (const auto& [label, faces] : meshes) {
        std::vector<modes::Prepared> f = prepared(faces);
        std::vector<double> t = thickness_by_every_face(f);
        for (std::int32_t depth : {1, 16, 40, 100, 400}) {
            std::uint32_t deep = 0;
            std::int32_t fit = std::numeric_limits<std::int32_t>::max();
            for (double v : t) {
                if (v == std::numeric_limits<double>::infinity()) continue;
                auto whole = static_cast<std::int32_t>(std::floor(v + 1e-6));
                deep += depth > whole ? 1 : 0;
                fit = std::min(fit, whole);
            }
            Built b;
            modes::find_deep_faces(depth, corners(f), b);
            EXPECT_EQ(b.deep_faces, deep) << label << " at " << depth;
            EXPECT_EQ(b.deepest_fit, fit == std::numeric_limits<std::int32_t>::max() ? 0 : fit)
                << label;
        }
    }
}

TEST(Modes, DeepFacesOfTheLargestObjectInLittleTime) {
    // 65,024 faces, 64,704 once rounded: each line crosses the sphere, close
    // to its 2,000 units of diameter (the rounded faces at the poles lean
    // a little), and every line finds the far side within its bounds.
    std::vector<modes::Prepared> f = prepared(sphere(128, 256, 1000.0f));
    ASSERT_GT(f.size(), 64000u);
    // Processor time, not the clock on the wall: a loaded machine must not
    // fail it.
    const std::clock_t start = std::clock();
    Built b;
    modes::find_deep_faces(16, corners(f), b);
    EXPECT_EQ(b.deep_faces, 0u);
    EXPECT_GE(b.deepest_fit, 1950);
    EXPECT_LE(b.deepest_fit, 2000);
    modes::find_deep_faces(2001, corners(f), b);
    EXPECT_EQ(b.deep_faces, f.size());
    // Large faces piled over each other fill every cell of any grid: the
    // bounds on the work stop the lines.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3000.0f, 3000.0f);
    std::vector<Face> pile;
    for (int i = 0; i < 65535; ++i)
        pile.push_back(
            tri({u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}));
    f = prepared(pile);
    modes::find_deep_faces(16, corners(f), b);
    EXPECT_GT(b.deep_faces, 0u);
    // Testing every face against every other would take minutes.
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 10.0);
}

} // namespace
