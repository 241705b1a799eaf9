// The brush check's closed forms against clipping: on pyramids and prisms
// built as face, normal and height mode build them, and on random,
// degenerate and near-limit ones, the check must decide exactly as the
// clipping check does (the reason, and which planes make a face).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modes/geom.h"
#include "modes/modes.h"

namespace {

using modes::operator-;
using modes::I3;
using modes::Plane;
using modes::Reason;
using modes::Vec3;

constexpr std::int64_t kMax = modes::kMaxCoord;

// Face mode's pyramid: the face, then (c[j], c[i], apex) for each edge.
std::vector<Plane> pyramid(const I3 (&c)[3], const I3& apex) {
    std::vector<Plane> b{modes::make_plane(c[0], c[1], c[2], 0)};
    for (int i = 0; i < 3; ++i) b.push_back(modes::make_plane(c[(i + 1) % 3], c[i], apex, 0));
    return b;
}

// Normal mode's prism: each side through its edge and the back point of
// the edge's smaller end, then the back (b2, b1, b0).
std::vector<Plane> extrusion(const I3 (&c)[3], const I3 (&back)[3]) {
    std::vector<Plane> b{modes::make_plane(c[0], c[1], c[2], 0)};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const I3& m = c[j] < c[i] ? back[j] : back[i];
        b.push_back(modes::make_plane(c[j], c[i], m, 0));
    }
    b.push_back(modes::make_plane(back[2], back[1], back[0], 0));
    return b;
}

// Height mode's prism along z down (or up) to `level`: sides upright
// through each edge, turned away from the third corner, then the cap.
std::vector<Plane> height_prism(const I3 (&c)[3], std::int64_t level) {
    std::vector<Plane> b{modes::make_plane(c[0], c[1], c[2], 0)};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = 3 - i - j;
        I3 x = c[j] < c[i] ? c[j] : c[i];
        x[2] += x[2] >= 0 ? -1 : 1;
        const I3 n = modes::plane_normal(c[j], c[i], x);
        if (modes::dot(n, c[k] - c[i]) > 0)
            b.push_back(modes::make_plane(c[i], c[j], x, 0));
        else
            b.push_back(modes::make_plane(c[j], c[i], x, 0));
    }
    I3 cap[3];
    for (int k = 0; k < 3; ++k) {
        cap[k] = c[k];
        cap[k][2] = level;
    }
    b.push_back(modes::make_plane(cap[2], cap[1], cap[0], 0));
    return b;
}

class Random {
  public:
    explicit Random(std::uint64_t seed) : g_(seed) {}
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(g_);
    }
    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(g_);
    }
    I3 point(std::int64_t span) {
        return {between(-span, span), between(-span, span), between(-span, span)};
    }
    // A triangle of corners within `span` of a point within `at` of the
    // origin.
    void triangle(std::int64_t span, std::int64_t at, I3 (&c)[3]) {
        const I3 o = point(at);
        for (I3& p : c) {
            p = point(span);
            for (std::size_t j = 0; j < 3; ++j) p[j] = std::clamp(p[j] + o[j], -kMax, kMax);
        }
    }

  private:
    std::mt19937_64 g_;
};

Vec3 centre(const I3 (&c)[3]) {
    return (modes::to_vec(c[0]) + modes::to_vec(c[1]) + modes::to_vec(c[2])) * (1.0 / 3.0);
}
Vec3 unit_normal(const I3 (&c)[3]) {
    const Vec3 n = modes::to_vec(modes::plane_normal(c[0], c[1], c[2]));
    const double len = modes::length(n);
    return len > 0 ? n * (1.0 / len) : Vec3{};
}

// Compares the two checks on one brush, and counts the brushes that the
// closed forms decided.
struct Compare {
    modes::CheckScratch fast, clip;
    int brushes = 0, decided = 0, failures = 0;
    int reasons[modes::kReasons] = {};

    void operator()(const std::vector<Plane>& b, const std::string& what) {
        ++brushes;
        Reason closed = Reason::ok;
        if (modes::decided_in_closed_form(b, fast, closed)) ++decided;
        const Reason got = modes::analyse_brush(b, fast);
        const Reason want = modes::analyse_clipped(b, clip);
        ++reasons[static_cast<int>(want)];
        bool same = got == want;
        if (same && (want == Reason::ok || want == Reason::plane_without_face))
            same = fast.has_face == clip.has_face;
        if (same || ++failures > 10) return;
        std::string text;
        for (const Plane& pl : b) {
            text += "\n  ";
            for (const auto& p : pl.p)
                text += "(" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                        std::to_string(p[2]) + ") ";
        }
        ADD_FAILURE() << what << ": closed form " << static_cast<int>(got) << ", clipped "
                      << static_cast<int>(want) << text;
    }
};

// How many of the brushes each family must leave to the closed forms, at
// least: the families that stay off the limits are nearly all decided so.
void expect_decided(const Compare& c, double share, const char* what) {
    EXPECT_EQ(c.failures, 0) << what;
    EXPECT_GE(c.decided, static_cast<int>(share * c.brushes))
        << what << ": " << c.decided << " of " << c.brushes << " decided in closed form";
}

TEST(CheckClosedForm, PyramidsDecideAsClipping) {
    Random rnd(0x70797261);
    struct Family {
        const char* what;
        std::int64_t span, at; // of the face's corners
        double depth;          // of the apex behind the centre; < 0: anywhere within span
        double decided;        // the share left to the closed form, at least
    };
    const Family families[] = {
        {"face mode, faces of 8 units", 8, 4096, 16, 0.95},
        {"face mode, faces of 64 units, 1 deep", 64, 4096, 1, 0.95},
        {"face mode, faces of 2 units, 1 deep", 2, 64, 1, 0.9},
        {"face mode, faces of 3 units, half a unit deep", 3, 64, 0.5, 0.8},
        {"face mode, huge faces, 1 deep", kMax / 2, kMax / 2, 1, 0.9},
        {"face mode, huge faces, 100 deep", kMax / 2, kMax / 2, 100, 0.9},
        {"face mode, faces at the range's edge, 16 deep", 200, kMax, 16, 0.95},
        {"apex anywhere, small", 3, 8, -1, 0.9},
        {"apex anywhere, mid-sized", 100, 1000, -1, 0.9},
        {"apex anywhere, huge", kMax, 0, -1, 0.9},
    };
    for (const Family& f : families) {
        Compare cmp;
        for (int n = 0; n < 3000; ++n) {
            I3 c[3];
            rnd.triangle(f.span, f.at, c);
            I3 apex;
            if (f.depth < 0) {
                apex = rnd.point(f.span);
            } else {
                apex = modes::round_point(centre(c) - unit_normal(c) * f.depth);
            }
            cmp(pyramid(c, apex), f.what);
        }
        expect_decided(cmp, f.decided, f.what);
    }
}

// Every pyramid of corners on a small lattice: flat ones, ones whose apex
// lies on a side's line, and volumes on both sides of a sixteenth of the
// surface, many within a hair of it.
TEST(CheckClosedForm, SmallPyramidsDecideAsClipping) {
    Random rnd(0x736d616c);
    Compare cmp;
    for (int n = 0; n < 40000; ++n) {
        I3 c[3];
        for (I3& p : c) p = {rnd.between(0, 3), rnd.between(0, 3), rnd.between(0, 1)};
        const I3 apex = {rnd.between(-1, 4), rnd.between(-1, 4), rnd.between(-2, 2)};
        cmp(pyramid(c, apex), "small pyramid");
    }
    expect_decided(cmp, 0.7, "small pyramids");
    // Both sides of every limit came up.
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::ok)], 1000);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::no_room)], 1000);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::collinear)], 100);
}

// Pyramids whose volume is a sixteenth of their surface, or next to it:
// a thin right-angled tetrahedron is 16 V = A where its height h solves
// 16 a b h / 6 = (a b + a sqrt(b^2 + h^2) + ...) / 2; whole corners come
// as near as they can around that height, and the range's edge too.
TEST(CheckClosedForm, PyramidsAtTheLimits) {
    Compare cmp;
    for (std::int64_t a = 1; a <= 24; ++a)
        for (std::int64_t b = 1; b <= 24; ++b)
            for (std::int64_t h = -3; h <= 3; ++h)
                for (std::int64_t x = -1; x <= 2; ++x) {
                    const I3 c[3] = {I3{0, 0, 0}, I3{0, b, 0}, I3{a, 0, 0}};
                    cmp(pyramid(c, {x, x, h}), "right-angled");
                }
    // Corners at, and one past, the range's edge.
    for (std::int64_t e : {kMax - 1, kMax, kMax + 1}) {
        const I3 c[3] = {I3{-e, -e, 0}, I3{-e, e, 0}, I3{e, -e, 0}};
        for (std::int64_t h : {std::int64_t{-1}, std::int64_t{1}, -e, e})
            cmp(pyramid(c, {0, 0, h}), "range's edge");
    }
    EXPECT_EQ(cmp.failures, 0);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::ok)], 100);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::no_room)], 100);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::out_of_range)], 0);
}

TEST(CheckClosedForm, PrismsDecideAsClipping) {
    Random rnd(0x70726973);
    struct Family {
        const char* what;
        std::int64_t span, at; // of the face's corners
        double depth;          // of the back points, along the face's normal
        double scatter;        // of the back points around that, each way
        double decided;
    };
    const Family families[] = {
        {"normal mode, faces of 8 units, 16 deep", 8, 4096, 16, 0, 0.95},
        {"normal mode, bent normals", 8, 4096, 16, 6, 0.6},
        {"normal mode, twisted backs", 8, 4096, 16, 20, 0.15},
        {"normal mode, faces of 2 units, 1 deep", 2, 64, 1, 0.5, 0.6},
        {"normal mode, backs near the front", 16, 64, 0.5, 0.5, 0.15},
        {"normal mode, huge faces, 2 deep", kMax / 2, kMax / 2, 2, 0, 0.95},
        {"normal mode, huge faces, bent", kMax / 2, kMax / 2, 64, 64, 0.8},
        {"normal mode, backs in front", 16, 64, -4, 4, 0},
        {"backs anywhere, small", 3, 4, 0, 4, 0.03},
        {"backs anywhere, huge", kMax / 4, 0, 0, kMax / 2, 0.03},
    };
    for (const Family& f : families) {
        Compare cmp;
        for (int n = 0; n < 3000; ++n) {
            I3 c[3];
            rnd.triangle(f.span, f.at, c);
            const Vec3 in = unit_normal(c) * f.depth;
            I3 back[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 off{rnd.uniform(-f.scatter, f.scatter),
                               rnd.uniform(-f.scatter, f.scatter),
                               rnd.uniform(-f.scatter, f.scatter)};
                back[k] = modes::round_point(modes::to_vec(c[k]) - in + off);
            }
            cmp(extrusion(c, back), f.what);
        }
        expect_decided(cmp, f.decided, f.what);
    }
}

TEST(CheckClosedForm, HeightPrismsDecideAsClipping) {
    Random rnd(0x68656967);
    struct Family {
        const char* what;
        std::int64_t span, at;
        std::int64_t below; // the cap's distance below the lowest corner
        double decided;
    };
    const Family families[] = {
        {"terrain faces, cap 16 below", 8, 4096, 16, 0.9},
        {"terrain faces, cap at the lowest corner", 8, 4096, 0, 0},
        {"steep faces, cap 1 below", 64, 64, 1, 0.9},
        {"small faces, cap 1 below", 1, 8, 1, 0.5},
        {"cap above the lowest corner", 8, 64, -3, 0},
        {"huge faces, cap 2 below", kMax / 2, kMax / 2, 2, 0.9},
    };
    for (const Family& f : families) {
        Compare cmp;
        for (int n = 0; n < 3000; ++n) {
            I3 c[3];
            rnd.triangle(f.span, f.at, c);
            const std::int64_t lo = std::min({c[0][2], c[1][2], c[2][2]});
            const std::int64_t hi = std::max({c[0][2], c[1][2], c[2][2]});
            const I3 n3 = modes::plane_normal(c[0], c[1], c[2]);
            const std::int64_t level = n3[2] >= 0 ? lo - f.below : hi + f.below;
            cmp(height_prism(c, std::clamp(level, -kMax, kMax)), f.what);
        }
        expect_decided(cmp, f.decided, f.what);
    }
}

// Every prism of corners on a small lattice, whose back and side edges
// pass a quarter unit, and whose volume passes a sixteenth of the
// surface, in every way and near both.
TEST(CheckClosedForm, SmallPrismsDecideAsClipping) {
    Random rnd(0x736d7072);
    Compare cmp;
    for (int n = 0; n < 40000; ++n) {
        I3 c[3], back[3];
        for (I3& p : c) p = {rnd.between(0, 3), rnd.between(0, 3), rnd.between(0, 1)};
        for (I3& p : back) p = {rnd.between(-1, 4), rnd.between(-1, 4), rnd.between(-2, 0)};
        cmp(extrusion(c, back), "small prism");
    }
    expect_decided(cmp, 0.02, "small prisms");
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::ok)], 1000);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::no_room)], 1000);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::unbounded)], 100);
    EXPECT_GT(cmp.reasons[static_cast<int>(Reason::plane_without_face)], 100);
}

// The modes' own brushes, through finish_brush: brushes it drops planes
// from come back to the check with 4 planes, which must not take them for
// pyramids they are not.
TEST(CheckClosedForm, ModesKeepTheirBrushes) {
    Random rnd(0x6d6f6465);
    std::vector<modes::Face> faces;
    for (int n = 0; n < 2000; ++n) {
        modes::Face f{};
        const float x = static_cast<float>(rnd.between(-200, 200)),
                    y = static_cast<float>(rnd.between(-200, 200));
        for (int k = 0; k < 3; ++k) {
            f.corner[k][0] = x + static_cast<float>(rnd.uniform(-6, 6));
            f.corner[k][1] = y + static_cast<float>(rnd.uniform(-6, 6));
            f.corner[k][2] = static_cast<float>(rnd.uniform(-3, 3));
        }
        faces.push_back(f);
    }
    for (const char* name :
         {"a_FAC1_", "a_FAC_", "a_NEX1_", "a_NEX_", "a_HFC_", "a_HFC-2_", "a_HEW4_", "a_HNS_"}) {
        modes::Built built;
        modes::build(modes::mode_from_name(name), faces, built);
        Compare cmp;
        std::uint32_t first = 0;
        for (std::uint32_t end : built.ends) {
            cmp({built.planes.begin() + first, built.planes.begin() + end}, name);
            first = end;
        }
        EXPECT_EQ(cmp.failures, 0) << name;
        // Every brush kept passes.
        EXPECT_EQ(cmp.reasons[static_cast<int>(Reason::ok)], cmp.brushes) << name;
    }
}

// round_corner rounds as std::nearbyint does (ties to even) on every
// half unit across the range and past its ends, on floats between them,
// and drops what is not a number or lies out of range.
TEST(CheckClosedForm, CornersRoundAsNearbyint) {
    for (std::int64_t twice = -2 * kMax - 8; twice <= 2 * kMax + 8; ++twice) {
        const double v = static_cast<double>(twice) / 2.0;
        ASSERT_EQ(modes::round_even(v), std::nearbyint(v)) << v;
    }
    Random rnd(0x726f756e);
    for (int n = 0; n < 200000; ++n) {
        const auto f =
            static_cast<float>(rnd.uniform(-300000.0, 300000.0) / (1 << rnd.between(0, 20)));
        ASSERT_EQ(modes::round_even(f), std::nearbyint(static_cast<double>(f))) << f;
    }
    const float beyond[] = {std::nanf(""), INFINITY, -INFINITY,
                            1e30f,         -1e30f,   static_cast<float>(kMax) + 1.0f};
    for (float b : beyond) {
        const float c[3] = {0.0f, b, 0.0f};
        I3 out;
        EXPECT_FALSE(modes::round_corner(c, out)) << b;
    }
    const float edge[3] = {static_cast<float>(kMax) + 0.25f, -static_cast<float>(kMax), 2.5f};
    I3 out;
    ASSERT_TRUE(modes::round_corner(edge, out));
    EXPECT_EQ(out, (I3{kMax, -kMax, 2}));
}

} // namespace
