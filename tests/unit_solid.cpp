// Solid mode on a table of closed meshes: the brushes fill each solid
// exactly, proved with rational arithmetic (exact_brush.h), beside the
// number of brushes each solid takes. The oracle and the meshes are tested
// first, on brushes and volumes worked out by hand.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "closed.h"
#include "exact_brush.h"
#include "face_planes.h"
#include "modes/geom.h"
#include "modes/modes.h"
#include "modes/parts.h"
#include "solids.h"

namespace {

using modes::Built;
using modes::Face;
using modes::Plane;
using solids::Mesh;
using P = std::array<std::int64_t, 3>;

Plane plane(P a, P b, P c, std::uint32_t texture = 1) {
    return modes::make_plane(a, b, c, texture);
}

// An axis-aligned box brush; its planes carry the textures of the sides of
// solids::box (bottom 1, top 2, y- 3, y+ 4, x- 5, x+ 6).
std::vector<Plane> box_brush(P lo, P hi) {
    return {
        plane({lo[0], 0, 0}, {lo[0], 1, 0}, {lo[0], 0, 1}, 5), // x-
        plane({hi[0], 0, 0}, {hi[0], 0, 1}, {hi[0], 1, 0}, 6), // x+
        plane({0, lo[1], 0}, {0, lo[1], 1}, {1, lo[1], 0}, 3), // y-
        plane({0, hi[1], 0}, {1, hi[1], 0}, {0, hi[1], 1}, 4), // y+
        plane({0, 0, lo[2]}, {1, 0, lo[2]}, {0, 1, lo[2]}, 1), // z-
        plane({0, 0, hi[2]}, {0, 1, hi[2]}, {1, 0, hi[2]}, 2), // z+
    };
}

Built built_of(const std::vector<std::vector<Plane>>& brushes) {
    Built b;
    for (const auto& brush : brushes) {
        b.planes.insert(b.planes.end(), brush.begin(), brush.end());
        b.ends.push_back(static_cast<std::uint32_t>(b.planes.size()));
    }
    return b;
}

exact::Body body(const std::vector<Plane>& planes) {
    return exact::body(std::span<const Plane>(planes));
}

mpq_class cube_of(std::int64_t side) {
    return mpq_class(side * side * side);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// --- the oracle --------------------------------------------------------------

TEST(ExactOracle, VolumesOfBrushesByHand) {
    // The unit cube cut along x = y into two wedges, and a corner of it.
    std::vector<Plane> unit = box_brush({0, 0, 0}, {1, 1, 1});
    const Plane diagonal = plane({0, 0, 0}, {0, 0, 1}, {1, 1, 0}); // x - y <= 0 behind it
    const Plane other_way = plane({1, 1, 0}, {0, 0, 1}, {0, 0, 0});
    std::vector<Plane> upper = {unit[0], unit[3], unit[4], unit[5], diagonal};
    std::vector<Plane> lower = {unit[1], unit[2], unit[4], unit[5], other_way};
    std::vector<Plane> corner = {unit[0], unit[2], unit[4], plane({0, 0, 1}, {0, 1, 0}, {1, 0, 0})};
    std::vector<Plane> tetra6 = {
        plane({0, 0, 0}, {6, 0, 0}, {0, 6, 0}), plane({0, 0, 0}, {0, 0, 6}, {6, 0, 0}),
        plane({0, 0, 0}, {0, 6, 0}, {0, 0, 6}), plane({6, 0, 0}, {0, 0, 6}, {0, 6, 0})};
    struct Row {
        const char* what;
        std::vector<Plane> brush;
        mpq_class volume;
    };
    const Row rows[] = {
        {"unit cube", unit, 1},
        {"wedge above x = y", upper, mpq_class(1, 2)},
        {"wedge below x = y", lower, mpq_class(1, 2)},
        {"corner of the unit cube", corner, mpq_class(1, 6)},
        {"tetrahedron of side 6", tetra6, 36},
        {"slanted box", box_brush({-3, 5, 7}, {4, 9, 8}), 28},
    };
    for (const Row& r : rows) {
        exact::Body b = body(r.brush);
        EXPECT_TRUE(b.bounded) << r.what;
        EXPECT_EQ(exact::volume(b.shape), r.volume) << r.what;
        EXPECT_EQ(exact::overlap(b, b), r.volume) << r.what;
    }

    // Each brush's corners, exactly: the wedge's six, the tetrahedron's four.
    std::vector<exact::Q3> want = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0},
                                   {0, 1, 1}, {1, 1, 0}, {1, 1, 1}};
    EXPECT_EQ(body(upper).corners, want);
    EXPECT_EQ(body(tetra6).corners.size(), 4u);

    // The halves share only the diagonal face, and make up the cube.
    EXPECT_EQ(exact::overlap(body(upper), body(lower)), 0);
    EXPECT_EQ(exact::volume(body(upper).shape) + exact::volume(body(lower).shape), 1);
    // Boxes side by side share a face; boxes that overlap share a box.
    exact::Body a = body(box_brush({0, 0, 0}, {4, 4, 4}));
    EXPECT_EQ(exact::overlap(a, body(box_brush({4, 0, 0}, {8, 4, 4}))), 0);
    EXPECT_EQ(exact::overlap(a, body(box_brush({4, 4, 4}, {8, 8, 8}))), 0);
    EXPECT_EQ(exact::overlap(a, body(box_brush({2, 1, 3}, {6, 5, 7}))), 2 * 3 * 1);
    EXPECT_EQ(exact::overlap(body(box_brush({2, 1, 3}, {6, 5, 7})), a), 2 * 3 * 1);
    // A slanted cut through the box: what the corner tetrahedron of side 6
    // (x + y + z <= 6) shares with the 4 box is the tetrahedron less the
    // three corners of side 2 that stick out past x, y or z = 4.
    EXPECT_EQ(exact::overlap(a, body(tetra6)), 36 - 3 * mpq_class(4, 3));
    // The 6 cube less that corner: the cut runs through three of the cube's
    // corners and takes the fourth, and the two make up the cube.
    std::vector<Plane> rest = box_brush({0, 0, 0}, {6, 6, 6});
    rest.push_back(plane({0, 6, 0}, {0, 0, 6}, {6, 0, 0}));
    EXPECT_EQ(exact::volume(body(rest).shape), 216 - 36);
    EXPECT_EQ(body(rest).corners.size(), 7u);
    EXPECT_EQ(exact::overlap(body(rest), body(tetra6)), 0);
}

TEST(ExactOracle, BodiesThatAreNotBounded) {
    std::vector<Plane> cube = box_brush({0, 0, 0}, {64, 64, 64});
    EXPECT_TRUE(body(cube).bounded);
    EXPECT_FALSE(body({cube.begin(), cube.begin() + 5}).bounded);
    EXPECT_FALSE(body({cube[0], cube[2], cube[4], cube[3]}).bounded);
    // Inside out: the top below the bottom leaves nothing.
    exact::Body flat = body(box_brush({0, 0, 8}, {64, 64, 0}));
    EXPECT_TRUE(flat.shape.empty());
    EXPECT_EQ(exact::volume(flat.shape), 0);
}

TEST(ExactOracle, MeshVolumesAndWhatLiesInTheSolid) {
    std::vector<Face> cube = solids::cube().faces();
    EXPECT_EQ(exact::mesh_volume(cube), cube_of(64));
    EXPECT_EQ(exact::mesh_volume(solids::inside_out(solids::cube()).faces()), -cube_of(64));
    std::vector<Face> l = solids::l_prism().faces();
    const mpq_class l_volume = 96 * 32 * 32 + 32 * 64 * 32;
    EXPECT_EQ(exact::mesh_volume(l), l_volume);

    // The signed cones of a mesh add up to its volume, and measure the part
    // of a brush inside it: all of a brush in the L, none of one in its
    // notch, half of one that sticks out.
    exact::Region solid = exact::cones(l);
    EXPECT_EQ(exact::volume(solid), l_volume);
    struct Row {
        const char* what;
        std::vector<Plane> brush;
        mpq_class inside;
    };
    const Row rows[] = {
        {"an arm", box_brush({0, 0, 0}, {96, 32, 32}), 96 * 32 * 32},
        {"in the corner", box_brush({8, 8, 8}, {24, 24, 24}), 16 * 16 * 16},
        {"in the notch", box_brush({32, 32, 0}, {96, 96, 32}), 0},
        {"half out over the top", box_brush({0, 0, 16}, {32, 32, 48}), 32 * 32 * 16},
        {"the L's box", box_brush({0, 0, 0}, {96, 96, 32}), l_volume},
    };
    for (const Row& r : rows) EXPECT_EQ(exact::inside(body(r.brush), solid), r.inside) << r.what;

    // A solid written by hand: two boxes less their overlap.
    exact::Region two = {exact::box_piece({0, 0, 0}, {4, 4, 4}),
                         exact::box_piece({2, 2, 2}, {6, 6, 6}),
                         exact::box_piece({2, 2, 2}, {4, 4, 4}, -1)};
    EXPECT_EQ(exact::volume(two), 64 + 64 - 8);
    EXPECT_EQ(exact::inside(body(box_brush({0, 0, 0}, {6, 6, 6})), two), 64 + 64 - 8);
    EXPECT_EQ(exact::inside(body(box_brush({3, 3, 3}, {5, 5, 5})), two), 8);
}

// The whole check on the L, with decompositions made by hand: the right
// one passes, and each wrong one is caught for what is wrong with it.
TEST(ExactOracle, ProblemsOfDecompositionsByHand) {
    std::vector<Face> l = solids::l_prism().faces();
    const exact::Region solid = exact::cones(l);
    const mpq_class volume = exact::mesh_volume(l);
    std::vector<Plane> long_arm = box_brush({0, 0, 0}, {96, 32, 32});
    std::vector<Plane> short_arm = box_brush({0, 32, 0}, {32, 96, 32});
    std::vector<Plane> whole_arm = box_brush({0, 0, 0}, {32, 96, 32});
    std::vector<Plane> low_half = box_brush({0, 0, 0}, {96, 32, 16});
    std::vector<Plane> high_half = box_brush({0, 0, 16}, {96, 32, 32});
    std::vector<Plane> retextured = long_arm;
    retextured[2].texture = 99;
    struct Row {
        const char* what;
        std::vector<std::vector<Plane>> brushes;
        std::vector<const char*> caught; // a piece of each problem, in order
    };
    const Row rows[] = {
        {"the two arms", {long_arm, short_arm}, {}},
        {"the same, the other way", {box_brush({32, 0, 0}, {96, 32, 32}), whole_arm}, {}},
        {"arms that overlap", {long_arm, whole_arm}, {"share", "add up to"}},
        {"an arm left out", {long_arm}, {"add up to"}},
        {"a brush over the notch",
         {box_brush({0, 0, 0}, {96, 96, 32})},
         {"partly outside", "add up to"}},
        {"a brush past the faces",
         {long_arm, box_brush({0, 32, 0}, {32, 128, 32})},
         {"no face's plane", "bounding box", "partly outside", "add up to"}},
        {"an arm cut at a height that no face has",
         {low_half, high_half, short_arm},
         {"brush 0 plane 5 is no face's plane", "brush 1 plane 4 is no face's plane"}},
        {"a texture that no face has", {retextured, short_arm}, {"has texture 99"}},
        {"an open brush",
         {{long_arm.begin(), long_arm.begin() + 5}, short_arm},
         {"fails the brush check", "not bounded", "add up to"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> found = exact::problems(built_of(r.brushes), l, solid, volume);
        ASSERT_EQ(found.size(), r.caught.size()) << r.what << ":\n" << joined(found);
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NE(found[i].find(r.caught[i]), std::string::npos) << r.what << ": " << found[i];
    }
    // The solid's pieces must make up the volume they are said to have.
    EXPECT_EQ(exact::problems(built_of({long_arm, short_arm}), l, solid, volume + 1).size(), 2u);
}

// --- the meshes --------------------------------------------------------------

// Every edge, between the corners as the brush line prints them, is run as
// often one way as the other, and no face is flat.
std::vector<std::string> open_or_flat(const std::vector<Face>& faces) {
    std::map<std::pair<P, P>, int> runs;
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < faces.size(); ++i) {
        modes::Prepared p;
        Built counts;
        if (!modes::prepare(faces, i, p, counts)) {
            out.push_back("a flat face");
            continue;
        }
        for (int k = 0; k < 3; ++k) ++runs[{p.c[k], p.c[(k + 1) % 3]}];
    }
    for (const auto& [edge, n] : runs) {
        auto back = runs.find({edge.second, edge.first});
        if (back == runs.end() || back->second != n) out.push_back("an open edge");
    }
    return out;
}

// The parts of a mesh: faces joined through an edge (whichever way each
// runs it) are one part, and a part is closed when every edge, by its
// ends, runs as often one way as the other.
TEST(SolidParts, FacesThroughSharedEdgesAndTheEdgesThatDoNotBalance) {
    struct Row {
        const char* name;
        Mesh mesh;
        std::vector<std::uint32_t> sizes; // faces per part, in the order of their first faces
        std::vector<std::uint32_t> open;  // unbalanced edges per part
    };
    Mesh flipped = solids::cube();
    std::swap(flipped.t[0].v[1], flipped.t[0].v[2]);
    Mesh holed = solids::cube();
    holed.t.erase(holed.t.begin());
    // Two cubes that share one edge only: one part, still closed.
    Mesh edge_to_edge = solids::joined(solids::box({0, 0, 0}, {64, 64, 64}),
                                       solids::box({64, 64, 0}, {128, 128, 64}));
    const std::vector<Row> rows = {
        {"a cube", solids::cube(), {12}, {0}},
        {"two loose cubes", solids::two_loose_cubes(), {12, 12}, {0, 0}},
        {"a face turned the wrong way", flipped, {12}, {3}},
        {"a face missing", holed, {11}, {3}},
        {"cubes that share an edge", edge_to_edge, {24}, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<modes::Prepared> prepared;
        modes::Built counts;
        const std::vector<Face> faces = row.mesh.faces();
        for (std::uint32_t i = 0; i < faces.size(); ++i) {
            modes::Prepared p;
            if (modes::prepare(faces, i, p, counts)) prepared.push_back(p);
        }
        modes::Parts parts;
        modes::find_parts(prepared, parts);
        std::vector<std::uint32_t> sizes;
        for (std::size_t i = 0; i < parts.ends.size(); ++i)
            sizes.push_back(parts.ends[i] - (i == 0 ? 0 : parts.ends[i - 1]));
        EXPECT_EQ(sizes, row.sizes);
        EXPECT_EQ(parts.open_edges, row.open);
        // Every face once, each part in face order.
        std::vector<std::uint32_t> all = parts.faces;
        std::sort(all.begin(), all.end());
        for (std::uint32_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], i);
    }
}

TEST(Solids, MeshesAreClosedFaceOutAndHoldWhatTheyShould) {
    struct Row {
        const char* name;
        Mesh mesh;
        std::int64_t volume; // by hand; 0 for the rounded shapes
    };
    const Row rows[] = {
        {"cube", solids::cube(), 64 * 64 * 64},
        {"l", solids::l_prism(), (96 * 32 + 32 * 64) * 32},
        {"stairs", solids::stairs(), 32 * (16 + 32 + 48 + 64) * 64},
        {"plus", solids::plus_prism(), (96 * 32 + 2 * 32 * 32) * 32},
        {"frame", solids::frame(), (128 * 128 - 96 * 96) * 16},
        {"holed cube", solids::holed_cube(), (96 * 96 - 32 * 32) * 96},
        {"two loose cubes", solids::two_loose_cubes(), 2 * 64 * 64 * 64},
        {"touching cubes", solids::touching_cubes(), 2 * 64 * 64 * 64},
        {"offset touching cubes", solids::offset_touching_cubes(), 2 * 64 * 64 * 64},
        {"hollow box", solids::hollow_box(), 96 * 96 * 96 - 32 * 32 * 32},
        {"hollow l", solids::hollow_l(), (96 * 32 + 32 * 64) * 32 - 40 * 16 * 16},
        {"cup", solids::cup(), 96 * 96 * 64 - 64 * 64 * 48},
        {"doorway", solids::doorway(), 0},
        {"torus", solids::torus_96_32(), 0},
        {"carved box", solids::carved_box(), 0},
        {"trim", solids::trim(), 502 * 8},
        {"wheel", solids::wheel(), 0},
    };
    for (const Row& r : rows) {
        std::vector<Face> faces = r.mesh.faces();
        EXPECT_EQ(open_or_flat(faces), std::vector<std::string>{}) << r.name;
        mpq_class v = exact::mesh_volume(faces);
        if (r.volume != 0) {
            EXPECT_EQ(v, r.volume) << r.name;
        } else {
            EXPECT_GT(v, 0) << r.name;
        }
        EXPECT_EQ(exact::volume(exact::cones(faces)), v) << r.name;
    }
    // The rounded shapes hold about what the polygons they round would: a
    // ring of n sides round a circle holds n sin(2 pi / n) / (2 pi) of it.
    const double pi = std::acos(-1.0);
    auto part = [&](double n) { return n * std::sin(2 * pi / n) / (2 * pi); };
    auto about = [](const mpq_class& v, double want) { return std::abs(v.get_d() / want - 1); };
    EXPECT_LT(about(exact::mesh_volume(solids::torus_96_32().faces()),
                    2 * pi * pi * 96 * 32 * 32 * part(8) * part(16)),
              0.02);
    EXPECT_LT(about(exact::mesh_volume(solids::carved_box().faces()),
                    192.0 * 192 * 96 - 2.0 / 3 * pi * 64 * 64 * 64),
              0.02);
    EXPECT_LT(about(exact::mesh_volume(solids::doorway().faces()),
                    16 * (192.0 * 160 - 96 * 80 - pi * 48 * 48 / 2 * part(16))),
              0.01);
    EXPECT_EQ(solids::torus_96_32().t.size(), 16u * 8 * 2);
}

// --- solid mode ---------------------------------------------------------------

struct Row {
    const char* name;
    Mesh (*mesh)();
    std::size_t brushes;
    bool at_most = false; // brushes is an upper bound
    // The solid by hand, where the faces wind round some of it more than
    // once, with its volume by hand.
    exact::Region (*by_hand)() = nullptr;
    std::int64_t hand_volume = 0;
    // Else the solid of these faces: the part that comes out, when that is
    // not the whole mesh.
    Mesh (*kept)() = nullptr;
    std::uint32_t open_parts = 0, open_edges = 0;
    int inside_out_parts = 0; // -1: not checked
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

// Both cubes, less the cube they share.
exact::Region overlapping_by_hand() {
    return {exact::box_piece({0, 0, 0}, {64, 64, 64}), exact::box_piece({32, 32, 32}, {96, 96, 96}),
            exact::box_piece({32, 32, 32}, {64, 64, 64}, -1)};
}

exact::Region nested_by_hand() {
    return {exact::box_piece({0, 0, 0}, {96, 96, 96})};
}

Mesh nothing() {
    return {};
}

// Small instances of the bench's closed meshes (bench/closed.h).
Mesh from_closed(const closed::Mesh& c) {
    Mesh m;
    for (const closed::Tri& t : c.t) m.tri(m.at(c.v[t[0]]), m.at(c.v[t[1]]), m.at(c.v[t[2]]), 1);
    return m;
}
Mesh pointed_arcade() {
    return from_closed(closed::arcade(96, 2));
}
Mesh round_arcade() {
    return from_closed(closed::arcade(150, 8));
}
Mesh dents_3x3() {
    return from_closed(closed::dents(180));
}
Mesh cavity_2x2() {
    return from_closed(closed::cavity(48, 0, 0));
}

const Row kRows[] = {
    {.name = "cube", .mesh = solids::cube, .brushes = 1},
    {.name = "l", .mesh = solids::l_prism, .brushes = 2},
    {.name = "stairs", .mesh = solids::stairs, .brushes = 4},
    {.name = "plus", .mesh = solids::plus_prism, .brushes = 3},
    {.name = "frame", .mesh = solids::frame, .brushes = 4},
    {.name = "holed_cube", .mesh = solids::holed_cube, .brushes = 4},
    {.name = "two_loose_cubes", .mesh = solids::two_loose_cubes, .brushes = 2},
    // One cube, and the rest of the other in three boxes.
    {.name = "overlapping_cubes",
     .mesh = solids::overlapping_cubes,
     .brushes = 4,
     .at_most = true,
     .by_hand = overlapping_by_hand,
     .hand_volume = 2 * 64 * 64 * 64 - 32 * 32 * 32},
    {.name = "nested_cubes",
     .mesh = solids::nested_cubes,
     .brushes = 1,
     .at_most = true,
     .by_hand = nested_by_hand,
     .hand_volume = 96 * 96 * 96},
    {.name = "touching_cubes", .mesh = solids::touching_cubes, .brushes = 2, .at_most = true},
    {.name = "touching_cubes_other_diagonal",
     .mesh = solids::touching_cubes_other_diagonal,
     .brushes = 2,
     .at_most = true},
    {.name = "offset_touching_cubes",
     .mesh = solids::offset_touching_cubes,
     .brushes = 2,
     .at_most = true},
    // Six slabs round the hollow. The inner part faces in, but it is no
    // part to leave out: it makes the hollow.
    {.name = "hollow_box",
     .mesh = solids::hollow_box,
     .brushes = 6,
     .at_most = true,
     .inside_out_parts = -1},
    // A hollow in one of an L's two pieces, which the other misses: CGAL
    // has 7 pieces.
    {.name = "hollow_l", .mesh = solids::hollow_l, .brushes = 7, .at_most = true},
    // At most the pieces of CGAL's exact convex decomposition of the same
    // mesh, as bench/solid_reference counts them.
    {.name = "doorway", .mesh = solids::doorway, .brushes = 11, .at_most = true},
    {.name = "cup", .mesh = solids::cup, .brushes = 5, .at_most = true},
    {.name = "torus", .mesh = solids::torus_96_32, .brushes = 156, .at_most = true},
    {.name = "carved_box", .mesh = solids::carved_box, .brushes = 96, .at_most = true},
    // Two bays of a wall, each with a pointed window (2-sided arch), and
    // with a round one (8-sided): the folds at one height share a level
    // plane. A block with a 3 x 3 grid of pits of many depths.
    {.name = "pointed_arcade", .mesh = pointed_arcade, .brushes = 8, .at_most = true},
    {.name = "round_arcade", .mesh = round_arcade, .brushes = 17, .at_most = true},
    {.name = "dents_3x3", .mesh = dents_3x3, .brushes = 24, .at_most = true},
    // A box round a hollow sphere of 48 faces facing in, carved by the
    // sphere's faces: 36 brushes, where CGAL has 44 pieces.
    {.name = "cavity_2x2", .mesh = cavity_2x2, .brushes = 36, .at_most = true},
    // Objects of real models. The trim takes one plane through each pair
    // of reflex edges that line up: three brushes, where CGAL has 4. The
    // wheel's shallow folds all round take more than CGAL's 38 pieces.
    {.name = "trim", .mesh = solids::trim, .brushes = 3},
    {.name = "wheel", .mesh = solids::wheel, .brushes = 58, .at_most = true},
    // Parts left out: nothing of them comes out, the closed cube beside one
    // does.
    {.name = "flipped_face",
     .mesh = solids::flipped_face,
     .brushes = 0,
     .kept = nothing,
     .open_parts = 1,
     .open_edges = 3},
    {.name = "open_box_and_cube",
     .mesh = solids::open_box_and_cube,
     .brushes = 1,
     .kept = solids::cube,
     .open_parts = 1,
     .open_edges = 4},
    {.name = "inside_out_cube",
     .mesh = solids::inside_out_cube,
     .brushes = 0,
     .kept = nothing,
     .inside_out_parts = 1},
};

class SolidMode : public ::testing::TestWithParam<Row> {};

TEST_P(SolidMode, BrushesFillTheSolidExactly) {
    const Row& row = GetParam();
    const Mesh mesh = row.mesh();
    const std::vector<Face> faces = mesh.faces();
    modes::Mode mode;
    mode.kind = modes::Kind::solid;
    Built built;
    modes::build(mode, faces, built);

    exact::Region solid;
    mpq_class volume;
    if (row.by_hand != nullptr) {
        solid = row.by_hand();
        volume = row.hand_volume;
    } else {
        const std::vector<Face> kept = row.kept != nullptr ? row.kept().faces() : faces;
        solid = exact::cones(kept);
        volume = exact::mesh_volume(kept);
    }

    if (row.at_most) {
        EXPECT_LE(built.ends.size(), row.brushes);
    } else {
        EXPECT_EQ(built.ends.size(), row.brushes);
    }
    EXPECT_EQ(built.open_parts, row.open_parts);
    EXPECT_EQ(built.open_edges, row.open_edges);
    if (row.inside_out_parts >= 0) {
        EXPECT_EQ(built.inside_out_parts, static_cast<std::uint32_t>(row.inside_out_parts));
    }
    EXPECT_EQ(built.collinear_faces, 0u);
    EXPECT_EQ(built.out_of_range_faces, 0u);
    EXPECT_EQ(built.too_many_brushes_parts, 0u);
    EXPECT_EQ(built.too_complex_parts, 0u);
    for (int r = 0; r < modes::kReasons; ++r) EXPECT_EQ(built.left_out[r], 0u) << "reason " << r;

    std::vector<std::string> found = exact::problems(built, faces, solid, volume);
    EXPECT_TRUE(found.empty()) << joined(found);
    EXPECT_EQ(face_planes::strays(built, faces), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Solids, SolidMode, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// --- pieces too thin for the compiler --------------------------------------------

// A prism of 16 corners round (2, -4), sheared so that three of its corners
// stand higher, its bottom dented up to a point at z = -1 and its top
// peaked to z = 0 (a mesh the solid-mode fuzz target made). Some of its
// cells are thin, and one that holds about 50 units counts as thin only for
// a face too small to keep: it went into a neighbour whose brush then stood
// 75 units out of the solid.
Mesh dented_prism() {
    struct Corner {
        std::int64_t x, y, bottom, top;
    };
    const Corner ring[] = {{3, -4, -4, 4},  {10, 0, -1, 7},  {7, 1, -3, 3},   {6, 4, -4, -3},
                           {2, -3, -4, -3}, {1, -2, -4, -3}, {1, -3, -4, -3}, {0, -3, -4, -3},
                           {1, -4, -4, -3}, {0, -5, -4, -3}, {1, -5, -4, -3}, {1, -6, -4, -3},
                           {2, -5, -4, -3}, {3, -6, -4, -3}, {3, -5, -4, -3}, {4, -5, -4, -3}};
    Mesh m;
    const std::uint32_t low = m.at({2, -4, -1}), high = m.at({2, -4, 0});
    constexpr std::size_t n = std::size(ring);
    for (std::size_t i = 0; i < n; ++i) {
        const Corner& a = ring[i];
        const Corner& b = ring[(i + 1) % n];
        const std::uint32_t la = m.at({a.x, a.y, a.bottom}), lb = m.at({b.x, b.y, b.bottom});
        const std::uint32_t ha = m.at({a.x, a.y, a.top}), hb = m.at({b.x, b.y, b.top});
        m.tri(low, lb, la, 1);
        m.tri(high, ha, hb, 2);
        m.quad(la, lb, hb, ha, 3);
    }
    return m;
}

// A thin piece goes into the neighbour whose brush holds both with the
// least to spare, where that is at most a unit or four times the piece,
// and a thin piece holds less than a sixteenth of its surface: so no
// brush may stand out of the solid, or overlap the others, by more than
// a quarter of its own surface (or a unit).
TEST(SolidThinPieces, GoIntoNeighboursWithNoMoreThanAThinPieceToSpare) {
    const std::vector<Face> faces = dented_prism().faces();
    ASSERT_EQ(faces.size(), 64u);
    modes::Mode mode;
    mode.kind = modes::Kind::solid;
    Built built;
    modes::build(mode, faces, built);
    ASSERT_EQ(built.open_parts, 0u);
    const exact::Region solid = exact::cones(faces);
    EXPECT_EQ(exact::volume(solid), exact::mesh_volume(faces));

    std::vector<exact::Body> bodies;
    std::uint32_t first = 0;
    for (std::uint32_t end : built.ends) {
        bodies.push_back(
            body(std::vector<Plane>(built.planes.begin() + first, built.planes.begin() + end)));
        first = end;
    }
    mpq_class total = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        mpq_class spare = exact::volume(bodies[i].shape) - exact::inside(bodies[i], solid);
        for (std::size_t j = 0; j < bodies.size(); ++j)
            if (j != i) spare += exact::overlap(bodies[i], bodies[j]);
        EXPECT_LE(spare.get_d(), std::max(1.0, exact::surface(bodies[i].shape) / 4))
            << "brush " << i;
        total += exact::volume(bodies[i].shape);
    }
    EXPECT_GE(total, exact::mesh_volume(faces));
}

} // namespace
