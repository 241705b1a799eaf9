// Whole-number points and double vectors for the brush builders, and the
// pieces that every mode shares: rounding a corner as the brush line prints
// it, the plane of three points, and handing a finished brush to `Built`.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "modes/modes.h"

namespace modes {

using I3 = std::array<std::int64_t, 3>;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 to_vec(const I3& p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

inline I3 operator-(const I3& a, const I3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
// Exact for points within kMaxCoord: differences stay below 2^19, so the
// components of a normal stay below 2^39 and its product with a point
// below 2^59.
inline I3 cross(const I3& a, const I3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline std::int64_t dot(const I3& a, const I3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline bool is_zero(const I3& a) {
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

// The outward normal of the plane through p0, p1, p2 as a map prints it.
inline I3 plane_normal(const I3& p0, const I3& p1, const I3& p2) {
    return cross(p0 - p1, p2 - p1);
}

inline bool in_range(const I3& p) {
    for (std::int64_t c : p)
        if (c > kMaxCoord || c < -kMaxCoord) return false;
    return true;
}

// The nearest whole number to v, ties to even, as std::nearbyint gives it
// in the default rounding mode, for |v| below 2^51: adding and taking away
// 1.5 * 2^52 leaves no bits below the units (IEEE arithmetic, which no
// compiler folds away without a fast-math option). Far beyond, or not a
// number, the result is far beyond too, or not a number.
inline double round_even(double v) {
    constexpr double kShift = 6755399441055744.0;
    return (v + kShift) - kShift;
}

// A float corner as the brush line prints it ("%.0f": nearest, ties to
// even). False when a coordinate is not a number or beyond kMaxCoord.
inline bool round_corner(const float* c, I3& out) {
    for (int j = 0; j < 3; ++j) {
        double v = round_even(static_cast<double>(c[j]));
        if (!(std::fabs(v) <= static_cast<double>(kMaxCoord))) return false;
        out[static_cast<std::size_t>(j)] = static_cast<std::int64_t>(v);
    }
    return true;
}

// A point of double coordinates rounded the same way; clamped far beyond
// kMaxCoord so that the conversion stays defined, which the brush check
// then reports as out of range.
inline I3 round_point(Vec3 v) {
    auto r = [](double d) {
        constexpr double kFar = 4.0 * static_cast<double>(kMaxCoord);
        d = std::nearbyint(d);
        if (!(d > -kFar)) d = -kFar; // NaN lands here too
        if (d > kFar) d = kFar;
        return static_cast<std::int64_t>(d);
    };
    return {r(v.x), r(v.y), r(v.z)};
}

inline Plane make_plane(const I3& a, const I3& b, const I3& c, std::uint32_t texture) {
    Plane pl{};
    for (std::size_t j = 0; j < 3; ++j) {
        pl.p[0][j] = a[j];
        pl.p[1][j] = b[j];
        pl.p[2][j] = c[j];
    }
    pl.texture = texture;
    return pl;
}

inline I3 point(const Plane& pl, int k) {
    const std::int64_t* p = pl.p[k];
    return {p[0], p[1], p[2]};
}

// A face whose corners all round into range and do not lie on one line.
struct Prepared {
    I3 c[3];
    I3 n; // outward normal, (c0 - c1) x (c2 - c1)
    std::uint32_t texture;
    std::uint32_t face; // its index among the faces handed to build()
};

// The plane of a prepared face through its corners as given, or turned
// round (its corners in reverse order).
inline Plane face_plane(const Prepared& q, bool turned = false) {
    Plane pl = turned ? make_plane(q.c[2], q.c[1], q.c[0], q.texture)
                      : make_plane(q.c[0], q.c[1], q.c[2], q.texture);
    pl.face = q.face;
    return pl;
}

// Rounds faces[i] and counts it in `out` when it is dropped.
bool prepare(std::span<const Face> faces, std::uint32_t i, Prepared& p, Built& out);

// A prepared face's corners alone, in 32 bits (they lie within kMaxCoord):
// what the measures over a whole object keep of each face.
struct Corners {
    std::int32_t c[3][3];

    I3 corner(int k) const { return {c[k][0], c[k][1], c[k][2]}; }
    I3 normal() const { return plane_normal(corner(0), corner(1), corner(2)); }
};

inline Corners corners_of(const Prepared& p) {
    Corners out{};
    for (int k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < 3; ++j) out.c[k][j] = static_cast<std::int32_t>(p.c[k][j]);
    return out;
}

// Working memory of the brush check, kept between brushes.
struct CheckScratch {
    std::vector<Vec3> pool; // polygon corners
    struct Poly {
        std::int32_t plane; // index into the brush, or -1 for the outer box
        std::uint32_t first, count;
        Vec3 centre;
        double radius;
    };
    std::vector<Poly> polys, next_polys;
    std::vector<Vec3> cut;
    std::vector<double> side;
    std::vector<std::pair<double, std::uint32_t>> order;
    std::vector<I3> exact_normal; // per plane, (p0 - p1) x (p2 - p1)
    std::vector<Vec3> normal;     // per plane, unit length
    std::vector<double> offset;
    std::vector<std::uint8_t> has_face; // per plane, after the check
};

// check_brush, also telling which planes make a face of the solid. A
// brush whose only fault is planes that make no face (or one too small
// for the compiler to keep) returns Reason::plane_without_face. `has_face`
// holds which planes make one where the check returns Reason::ok or
// Reason::plane_without_face.
Reason analyse_brush(std::span<const Plane> planes, CheckScratch& s);

// analyse_brush without its closed forms for pyramids and prisms: every
// brush is clipped from a box. The closed forms must decide as it does.
Reason analyse_clipped(std::span<const Plane> planes, CheckScratch& s);

// Whether the closed forms decide the brush (one that passes the first,
// exact tests of the check), and if so, `r`: how analyse_brush decides it
// without clipping.
bool decided_in_closed_form(std::span<const Plane> planes, CheckScratch& s, Reason& r);

// The planes from `first` on are one brush: drop the planes that make no
// face, then keep the brush or take it out and count its reason. A kept
// brush that fills a batch hands the batch to the sink.
void finish_brush(Built& out, std::size_t first, CheckScratch& s);

// Hands the brushes in `out` to its sink, if it has one, and drops those
// it takes.
void hand_over(Built& out);

// Face and normal mode: counts in `out.deep_faces` the faces whose brush,
// `depth` deep, reaches through the object, and puts in `out.deepest_fit`
// the largest depth at which none does. A face's brush reaches through
// where the line from its centre straight in along its normal meets
// another face of the object nearer than `depth`: that distance is the
// object's thickness there, taken in whole units. Faces whose line meets
// no other face (an open sheet) never reach through, and with no such
// line at all the fit is 0.
void find_deep_faces(std::int32_t depth, std::span<const Corners> faces, Built& out);
// find_deep_faces on the faces as prepare() rounds them, the dropped ones
// counted in `out`: the first pass of face and normal mode, which keeps
// only the corners.
void find_deep_faces(std::int32_t depth, std::span<const Face> faces, Built& out);

void build_direct(std::span<const Face> faces, Built& out, CheckScratch& s);
void build_face(std::int32_t amount, std::span<const Face> faces, Built& out, CheckScratch& s);
void build_normal(std::int32_t amount, std::span<const Face> faces, Built& out, CheckScratch& s);
void build_height(int axis, std::int32_t amount, std::span<const Face> faces, Built& out,
                  CheckScratch& s);
void build_solid(std::span<const Face> faces, Built& out, CheckScratch& s);

} // namespace modes
