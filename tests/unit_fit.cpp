// fit_align and print_align: the text printed for a face, read back and
// laid on the face by this file's own copy of the compilers' projection,
// must give the wanted texel coordinates at its corners.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "projection.h"
#include "texel/texel.h"

namespace {

using texel::Align;
using texel::Fit;
using texel::ImageSize;
using texel::Match;

using Points = std::int64_t[3][3];

// A plane line of the points p and the five numbers, as the projection
// of the tests reads it.
qmap::Plane line_of(const Points& p, const double (&five)[5]) {
    qmap::Plane pl;
    for (std::size_t k = 0; k < 3; ++k)
        pl.p[k] = {static_cast<double>(p[k][0]), static_cast<double>(p[k][1]),
                   static_cast<double>(p[k][2])};
    for (std::size_t i = 0; i < 5; ++i) pl.numbers[i] = five[i];
    return pl;
}

int base_axis(const Points& p) {
    return projection::base_axis(line_of(p, {0, 0, 0, 1, 1}));
}

// The texel coordinates of q under "sx sy rot scx scy" on the plane p.
void project(const double (&five)[5], const Points& p, const double (&q)[3], double (&st)[2]) {
    const auto at = projection::texel_at(line_of(p, five), {q[0], q[1], q[2]});
    st[0] = at[0];
    st[1] = at[1];
}

// A number as a map editor writes it: digits, and a point only with a
// last digit other than 0 after it; no exponent, no "-0".
bool plain_number(std::string_view n) {
    if (n == "-0") return false;
    if (!n.empty() && n[0] == '-') n.remove_prefix(1);
    const std::size_t point = n.find('.');
    const std::string_view whole = n.substr(0, point);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    if (point == std::string_view::npos) return true;
    const std::string_view part = n.substr(point + 1);
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos &&
           part.back() != '0';
}

std::string printed(const Align& a) {
    char buf[texel::kMaxAlign];
    const char* end = texel::print_align(buf, a);
    return std::string(buf, static_cast<std::size_t>(end - buf));
}

// The five numbers of print_align's text read back; false when it is not
// five plain numbers, each after one blank.
bool read_five(const std::string& text, double (&five)[5]) {
    std::size_t at = 0;
    for (double& v : five) {
        if (at >= text.size() || text[at] != ' ') return false;
        const std::size_t end = std::min(text.find(' ', at + 1), text.size());
        const std::string n = text.substr(at + 1, end - at - 1);
        if (!plain_number(n)) return false;
        v = std::strtod(n.c_str(), nullptr);
        at = end;
    }
    return at == text.size();
}

// A face: its corners, whole numbers, and the plane through them (in
// reverse order for the plane facing the other way), whose normal must pick
// `facing`. The wanted texel coordinates are mapping coordinates (u, v up
// the image), texel coordinates (s, t down it), or those that the numbers
// an editor wrote, `editor`, give under the projection.
enum class Given { uv, texels, editor };

struct FaceCase {
    const char* name;
    double corner[3][3];
    bool reverse = false;
    const char* facing;
    ImageSize size = {64, 64};
    Given given = Given::uv;
    double map[3][2] = {};
    double editor[5] = {};
    Match match = Match::exact;
    double most = 1.0 / 64;     // the largest miss allowed at a corner
    const char* text = nullptr; // what print_align must write, when fixed
};

// Corners of a floor or ceiling, a wall facing x and a wall facing y, 64
// units across; the forward order faces the negative axis.
// clang-format off
#define FLAT {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}
#define XWALL {{64, 0, 0}, {64, 64, 0}, {64, 0, 64}}
#define YWALL {{0, 64, 0}, {0, 64, 64}, {64, 64, 0}}
// clang-format on

constexpr double kSqrt2 = std::numbers::sqrt2;

const FaceCase kFaces[] = {
    {.name = "floor",
     .corner = {{32, 32, 16}, {96, 32, 16}, {32, 96, 16}},
     .reverse = true,
     .facing = "+z",
     .map = {{0.625, 0.5625}, {1.625, 0.5625}, {0.625, 1.5625}},
     .text = " 8 60 0 1 1"},
    // The texture turned a half turn: both scales stay positive.
    {.name = "ceiling_half_turn",
     .corner = {{0, 0, 128}, {64, 0, 128}, {0, 64, 128}},
     .facing = "-z",
     .map = {{0, 0}, {-1, 0}, {0, -1}},
     .text = " 0 0 180 1 1"},
    {.name = "wall_plus_x",
     .corner = XWALL,
     .reverse = true,
     .facing = "+x",
     .map = {{0.25, 0}, {1.25, 0}, {0.25, 1}},
     .text = " 16 0 0 1 1"},
    // Seen from outside, the texture runs against the s axis.
    {.name = "wall_minus_x_seen_from_outside",
     .corner = {{0, 0, 0}, {0, 64, 0}, {0, 0, 64}},
     .facing = "-x",
     .map = {{0.75, 0}, {-0.25, 0}, {0.75, 1}}},
    {.name = "wall_plus_y",
     .corner = YWALL,
     .reverse = true,
     .facing = "+y",
     .map = {{0, 0.5}, {0, 1.5}, {1, 0.5}},
     .text = " 0 32 0 1 1"},
    {.name = "wall_minus_y_quarter_turn",
     .corner = {{0, 0, 0}, {0, 0, 64}, {64, 0, 0}},
     .facing = "-y",
     .map = {{0, 1}, {1, 1}, {0, 0}},
     .text = " 0 0 90 1 1"},
    // z = y + 37 ties the floor with the wall facing -y (and, facing down,
    // the ceiling with +y); the first wins. The two project 37 units apart
    // in t, so the wrong one misses by 37 texels. The mapping runs along the
    // slope: t is stretched by the square root of 2.
    {.name = "slope_floor_wins_tie",
     .corner = {{0, 0, 37}, {64, 0, 37}, {0, 64, 101}},
     .reverse = true,
     .facing = "+z",
     .map = {{0, 0}, {1, 0}, {0, kSqrt2}}},
    {.name = "slope_ceiling_wins_tie",
     .corner = {{0, 0, 37}, {64, 0, 37}, {0, 64, 101}},
     .facing = "-z",
     .map = {{0, 0}, {1, 0}, {0, kSqrt2}}},
    // x + y = 64 ties the walls facing x and y; the x one wins, under which
    // the other one's s runs backwards.
    {.name = "diagonal_wall_x_wins_tie",
     .corner = {{64, 0, 0}, {0, 64, 0}, {64, 0, 64}},
     .reverse = true,
     .facing = "+x",
     .map = {{0, 0}, {kSqrt2, 0}, {0, 1}}},
    {.name = "diagonal_wall_minus_x_wins_tie",
     .corner = {{64, 0, 0}, {0, 64, 0}, {64, 0, 64}},
     .facing = "-x",
     .map = {{0, 0}, {kSqrt2, 0}, {0, 1}}},
    // Normal (4, 1, 1); mapped straight along x, two texels a unit across.
    {.name = "slanted_wall",
     .corner = {{64, 0, 0}, {48, 64, 0}, {56, 0, 32}},
     .reverse = true,
     .facing = "+x",
     .map = {{0, 0}, {2, 0}, {0, 0.5}},
     .text = " 0 0 0 0.5 1"},
    {.name = "rotated_30_degrees",
     .corner = FLAT,
     .reverse = true,
     .facing = "+z",
     .given = Given::texels,
     .map = {{0, 0}, {55.425625842204074, 32}, {32, -55.425625842204074}},
     .text = " 0 0 30 1 1"},
    // Two texels a unit across, a quarter of one down.
    {.name = "texel_density_2_and_quarter",
     .corner = FLAT,
     .reverse = true,
     .facing = "+z",
     .given = Given::texels,
     .map = {{0, 16}, {128, 16}, {0, 0}},
     .text = " 0 16 0 0.5 4"},
    {.name = "scales_2_and_quarter",
     .corner = YWALL,
     .reverse = true,
     .facing = "+y",
     .given = Given::texels,
     .map = {{5, 8}, {5, -248}, {37, 8}},
     .text = " 5 8 0 2 0.25"},
    // 8100 texels a unit: the scale keeps its digits.
    {.name = "tiny_scale",
     .corner = FLAT,
     .reverse = true,
     .facing = "+z",
     .given = Given::texels,
     .map = {{0, 64}, {518428.51356824625, 64}, {0, 0}},
     .text = " 0 0 0 0.00012345 1"},
    // s along y, t along -x: a quarter turn and t mirrored.
    {.name = "mirrored",
     .corner = FLAT,
     .reverse = true,
     .facing = "+z",
     .given = Given::texels,
     .map = {{0, 0}, {0, -64}, {64, 0}}},
    {.name = "texture_256_by_128",
     .corner = {{0, -32, 0}, {0, -32, 64}, {64, -32, 0}},
     .facing = "-y",
     .size = {256, 128},
     .map = {{2.34375, 0.25}, {2.34375, 0.75}, {2.84375, 0.25}},
     .text = " 88 96 0 0.5 1"},
    // Four texels a unit at 12.5 degrees, a million texels from the origin.
    {.name = "far_from_origin",
     .corner = {{262000, -200000, 199000}, {262000, -199936, 199000}, {262000, -200000, 199064}},
     .facing = "-x",
     .given = Given::editor,
     .editor = {3.25, 7.5, 12.5, 0.25, 0.25},
     .text = " 3.25 7.5 12.5 0.25 0.25"},
    // A turn that prints rounded (by about 1e-4 degree): shifts taken at
    // the unrounded turn would miss by two texels this far out.
    {.name = "far_from_origin_turn_rounded",
     .corner = {{-200000, 199000, 0}, {-199936, 199000, 0}, {-200000, 199064, 0}},
     .reverse = true,
     .facing = "+z",
     .given = Given::editor,
     .editor = {10, 20, 12.3456789, 0.25, 0.25}},
    // s = x + y/2 shears. The best of all rotations (a scan of every
    // 0.00005 degree, with each row's best line) misses by 7.0152 texels.
    {.name = "sheared",
     .corner = FLAT,
     .reverse = true,
     .facing = "+z",
     .given = Given::texels,
     .map = {{0, 64}, {64, 64}, {32, 0}},
     .match = Match::nearest,
     .most = 7.0152 + 1.0 / 64},
    // Stretched twice along x before the 30-degree turn, not after: no
    // scale holds that. The best fit misses by 11.9720 texels.
    {.name = "stretched_across_the_turn",
     .corner = FLAT,
     .reverse = true,
     .facing = "+z",
     .given = Given::texels,
     .map = {{0, 0}, {110.85125168440815, 64}, {32, -55.425625842204074}},
     .match = Match::nearest,
     .most = 11.9720 + 1.0 / 64},
};

#undef FLAT
#undef XWALL
#undef YWALL

void PrintTo(const FaceCase& c, std::ostream* os) {
    *os << c.name;
}

class FitFace : public testing::TestWithParam<FaceCase> {};

TEST_P(FitFace, PrintedAlignmentLaysTheMappingOnTheCorners) {
    const FaceCase& c = GetParam();
    const double width = c.size.width, height = c.size.height;
    Points p;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            p[k][j] = static_cast<std::int64_t>(c.corner[c.reverse ? 2 - k : k][j]);
    ASSERT_STREQ(projection::kBaseName[base_axis(p)], c.facing)
        << "the table's plane faces elsewhere";

    double st[3][2];
    for (int k = 0; k < 3; ++k) {
        switch (c.given) {
        case Given::uv:
            st[k][0] = c.map[k][0] * width;
            st[k][1] = (1 - c.map[k][1]) * height;
            break;
        case Given::texels:
            st[k][0] = c.map[k][0];
            st[k][1] = c.map[k][1];
            break;
        case Given::editor:
            project(c.editor, p, c.corner[k], st[k]);
            break;
        }
    }

    const Fit fit = texel::fit_align(p, c.corner, st, c.size);
    const std::string text = printed(fit.align);
    SCOPED_TRACE(text);
    EXPECT_EQ(fit.match, c.match);
    if (c.text) {
        EXPECT_EQ(text, c.text);
    }

    double five[5];
    ASSERT_TRUE(read_five(text, five));
    // The text holds the numbers exactly, and the shifts are within the
    // image.
    EXPECT_EQ(five[0], fit.align.shift[0]);
    EXPECT_EQ(five[1], fit.align.shift[1]);
    EXPECT_EQ(five[2], fit.align.rotate);
    EXPECT_EQ(five[3], fit.align.scale[0]);
    EXPECT_EQ(five[4], fit.align.scale[1]);
    EXPECT_GE(five[0], 0);
    EXPECT_LT(five[0], width);
    EXPECT_GE(five[1], 0);
    EXPECT_LT(five[1], height);
    EXPECT_GE(five[2], 0);
    EXPECT_LT(five[2], 360);
    for (int i = 3; i < 5; ++i) {
        EXPECT_TRUE(std::isfinite(five[i]));
        EXPECT_NE(five[i], 0);
    }

    double worst = 0;
    for (int k = 0; k < 3; ++k) {
        double at[2];
        project(five, p, c.corner[k], at);
        const double miss_s = projection::miss(at[0], st[k][0], width);
        const double miss_t = projection::miss(at[1], st[k][1], height);
        EXPECT_LE(miss_s, c.most) << "s at corner " << k;
        EXPECT_LE(miss_t, c.most) << "t at corner " << k;
        worst = std::max({worst, miss_s, miss_t});
    }
    EXPECT_NEAR(fit.worst, worst, 1e-6);
    std::ostringstream measured;
    measured.precision(6);
    measured << std::scientific << worst;
    RecordProperty("worst", measured.str());
    RecordProperty("text", text);
}

INSTANTIATE_TEST_SUITE_P(Faces, FitFace, testing::ValuesIn(kFaces),
                         [](const testing::TestParamInfo<FaceCase>& row) {
                             return std::string(row.param.name);
                         });

// Faces that leave the plane unaligned.
struct NoneCase {
    const char* name;
    Points p;
    double corner[3][3];
    double st[3][2];
    ImageSize size = {64, 64};
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A floor: its plane points and its corners.
// clang-format off
#define FLOOR_P {{0, 64, 0}, {64, 0, 0}, {0, 0, 0}}
#define FLOOR_C {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}
// clang-format on

const NoneCase kNone[] = {
    {"plane_points_in_a_line",
     {{0, 0, 0}, {32, 0, 0}, {64, 0, 0}},
     FLOOR_C,
     {{0, 0}, {64, 0}, {0, 64}}},
    {"corners_in_a_line",
     FLOOR_P,
     {{0, 0, 0}, {32, 32, 0}, {64, 64, 0}},
     {{0, 0}, {64, 0}, {0, 64}}},
    {"one_texel_for_all_corners", FLOOR_P, FLOOR_C, {{5, 5}, {5, 5}, {5, 5}}},
    {"texel_triangle_without_area", FLOOR_P, FLOOR_C, {{0, 0}, {32, 16}, {64, 32}}},
    {"corner_not_a_number",
     FLOOR_P,
     {{0, 0, 0}, {64, kNaN, 0}, {0, 64, 0}},
     {{0, 0}, {64, 0}, {0, 64}}},
    {"texel_not_a_number", FLOOR_P, FLOOR_C, {{0, 0}, {64, 0}, {kNaN, 64}}},
    {"texel_infinite", FLOOR_P, FLOOR_C, {{0, 0}, {kInf, 0}, {0, 64}}},
    // Scales 1e-5 and 1e5.
    {"scale_too_small", FLOOR_P, FLOOR_C, {{0, 0}, {6.4e6, 0}, {0, -6.4e6}}},
    {"scale_too_large", FLOOR_P, FLOOR_C, {{0, 0}, {6.4e-4, 0}, {0, -6.4e-4}}},
    {"image_without_size", FLOOR_P, FLOOR_C, {{0, 0}, {64, 0}, {0, 64}}, {0, 64}},
};

#undef FLOOR_P
#undef FLOOR_C

void PrintTo(const NoneCase& c, std::ostream* os) {
    *os << c.name;
}

class FitNone : public testing::TestWithParam<NoneCase> {};

TEST_P(FitNone, LeavesThePlaneUnaligned) {
    const NoneCase& c = GetParam();
    const Fit fit = texel::fit_align(c.p, c.corner, c.st, c.size);
    EXPECT_EQ(fit.match, Match::none);
    EXPECT_EQ(printed(fit.align), " 0 0 0 1 1");
    EXPECT_EQ(fit.worst, 0);
}

INSTANTIATE_TEST_SUITE_P(Degenerate, FitNone, testing::ValuesIn(kNone),
                         [](const testing::TestParamInfo<NoneCase>& row) {
                             return std::string(row.param.name);
                         });

// The face that the rows above spoil, one thing each, is aligned.
TEST(FitControl, UnspoiltFaceIsAligned) {
    const Points p = {{0, 64, 0}, {64, 0, 0}, {0, 0, 0}};
    const double corner[3][3] = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
    const double st[3][2] = {{0, 0}, {64, 0}, {0, 64}};
    EXPECT_EQ(texel::fit_align(p, corner, st, {64, 64}).match, Match::exact);
}

struct PrintCase {
    Align align;
    const char* text;
};

const PrintCase kPrints[] = {
    {{{0.5, -0.25}, 1, {-0.0, 1e-5}}, " 0.5 -0.25 1 0 0.00001"},
    {{{255.75, 0.125}, 359.999999, {0.00012345, 10000}},
     " 255.75 0.125 359.999999 0.00012345 10000"},
    {{{4294967295.5, -1e-9}, 0.1, {-2.5e-10, 1e20}},
     " 4294967295.5 -0.000000001 0.1 -0.00000000025 100000000000000000000"},
    // No decimal of 15 places or fewer holds these: the shortest that
    // gives them back.
    {{{1.0 / 3, 2.0 / 3}, 0.1 + 0.2, {1e-7 / 3, -0.001}},
     " 0.3333333333333333 0.6666666666666666 0.30000000000000004 0.000000033333333333333334 "
     "-0.001"},
};

TEST(PrintAlign, FewestDecimalsThatHoldTheValue) {
    for (const PrintCase& c : kPrints) {
        const std::string text = printed(c.align);
        EXPECT_EQ(text, c.text);
        double five[5];
        ASSERT_TRUE(read_five(text, five)) << text;
        const double want[5] = {c.align.shift[0], c.align.shift[1], c.align.rotate,
                                c.align.scale[0], c.align.scale[1]};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(five[i], want[i]) << text;
    }
}

TEST(PrintAlign, NeverWritesPastItsRoomNorAnExponent) {
    const Align extremes[] = {
        {{DBL_MAX, -DBL_MAX}, kNaN, {-kInf, DBL_MIN}},
        {{-DBL_MIN, DBL_TRUE_MIN}, -1e29, {1e-29, -0.1 - 0.2}},
        {{-1e15 - 0.3, 1e16 / 3}, -0.3e-13, {-1.0 / 3e14, 1e-25 / 3}},
    };
    for (const Align& a : extremes) {
        char buf[texel::kMaxAlign + 1];
        buf[texel::kMaxAlign] = '\x7f';
        const std::size_t n = static_cast<std::size_t>(texel::print_align(buf, a) - buf);
        EXPECT_LE(n, texel::kMaxAlign);
        EXPECT_EQ(buf[texel::kMaxAlign], '\x7f');
        const std::string text(buf, n);
        double five[5];
        EXPECT_TRUE(read_five(text, five)) << text;
    }
}

} // namespace
