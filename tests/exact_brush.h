// Exact geometry of brushes and closed meshes, in GMP rationals, for the
// tests of solid mode: the convex body behind a brush's planes, its
// volume, the volume two bodies share, the signed volume of a closed mesh,
// and a solid written as signed convex pieces, so that the part of a brush
// that lies in the solid can be measured too.
//
// Nothing here is rounded or tested against a tolerance: a volume of 0 is
// 0, and one in a billion is not.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modes/modes.h"

namespace exact {

using Q3 = std::array<mpq_class, 3>;
using Z3 = std::array<mpz_class, 3>;

// The points x with n . x <= d.
struct Half {
    Z3 n;
    mpz_class d;
};

// The half-space behind a brush plane: (p0 - p1) x (p2 - p1) points out.
Half behind(const modes::Plane& p);

// The half-space bounded by the plane through a, b, c that holds `inside`
// (which must not lie on that plane).
Half holding(const Z3& a, const Z3& b, const Z3& c, const Z3& inside);

// A convex body as its faces: each a polygon without repeated or
// collinear corners, counter-clockwise seen from outside, with the index
// of the half-space that made it (-1: the starting box). No faces: empty,
// or flat.
struct Polytope {
    std::vector<std::vector<Q3>> faces;
    std::vector<int> made_by;

    bool empty() const { return faces.empty(); }
};

Polytope box(const Q3& lo, const Q3& hi);

// Cuts away the part of `p` in front of h. The new face, if any, is
// marked as made by `tag`.
void clip(Polytope& p, const Half& h, int tag);

mpq_class volume(const Polytope& p);

// The body's surface area, in double precision.
double surface(const Polytope& p);

// The distinct corners of the body.
std::vector<Q3> vertices(const Polytope& p);

// A brush's body, cut from a box 2^24 wide on every side of the origin,
// and its bounding box.
struct Body {
    std::vector<Half> halves;
    Polytope shape;
    bool bounded = false; // no face of the starting box is left
    std::vector<Q3> corners;
    Q3 lo, hi;
};

Body body(std::span<const modes::Plane> planes);
Body body(std::vector<Half> halves);

// The volume that two bodies share: 0 when they touch at most in a face.
mpq_class overlap(const Body& a, const Body& b);

// The signed volume that the mesh's faces enclose, of their corners
// rounded as the brush line prints them: the sum over the faces of
// det(c0, c2, c1) / 6. Positive for a closed mesh that faces out.
mpq_class mesh_volume(std::span<const modes::Face> faces);

// A solid as the sum of convex pieces, each counted +1 or -1: the solid's
// indicator is the sum of sign x the pieces' indicators, and it must come
// to 0 or 1 everywhere.
struct Piece {
    int sign = 1;
    Body shape;
};
using Region = std::vector<Piece>;

// A closed mesh's solid as the signed tetrahedra from a point (the middle
// of its bounding box) to each of its faces: their signed sum is the
// winding number of the faces round each point.
Region cones(std::span<const modes::Face> faces);

// An axis-aligned box counted `sign` times, for solids written by hand.
Piece box_piece(std::array<std::int64_t, 3> lo, std::array<std::int64_t, 3> hi, int sign = 1);

mpq_class volume(const Region& r);

// The volume of the part of b that lies in the solid.
mpq_class inside(const Body& b, const Region& solid);

// What is wrong with `built` as the brushes of the solid `solid` of
// volume `volume`, made of `faces`; empty when nothing is. The brushes
// must each pass modes::check_brush, be bounded, have room inside, lie
// within the faces' bounding box and wholly in the solid, share no volume
// with each other, and add up to `volume`; each plane must be the plane of
// one of the faces (either way round) and carry one of their textures.
std::vector<std::string> problems(const modes::Built& built, std::span<const modes::Face> faces,
                                  const Region& solid, const mpq_class& volume);

} // namespace exact
