/*
 * Checks, in GMP integers and rationals so that nothing is rounded, whether a set of brushes fills
 * a solid: inside it, sharing no volume and leaving no gap. A brush's planes become half-spaces,
 * and body() cuts a large starting cube by them one after another to get the brush's faces,
 * corners and bounds. The solid is a Region, convex pieces with signs whose volumes add up to its
 * own, so a brush can be measured against it piece by piece. problems() puts this together and
 * returns one message for each fault found, or an empty list. Only surface() and the decimals in
 * messages use floating point.
 */
#include "exact_brush.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "modes/geom.h"

namespace exact {

namespace {

// Corners are widened before any arithmetic, so that the products in cross and dot cannot
// overflow.
Z3 z3(const modes::I3& p) {
    return {mpz_class(p[0]), mpz_class(p[1]), mpz_class(p[2])};
}

Z3 minus(const Z3& a, const Z3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Z3 cross(const Z3& a, const Z3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

mpz_class dot(const Z3& a, const Z3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// n . x - d: > 0 in front of the half-space's plane, < 0 behind it.
mpq_class side(const Half& h, const Q3& x) {
    mpq_class s = h.n[0] * x[0] + h.n[1] * x[1] + h.n[2] * x[2];
    s -= h.d;
    return s;
}

// Whether the cross product of a to b and b to c is zero. Equal points give a zero vector and so
// count as collinear, which lets tidy drop repeated corners by the same test.
bool collinear(const Q3& a, const Q3& b, const Q3& c) {
    mpq_class u[3], w[3];
    for (std::size_t i = 0; i < 3; ++i) {
        u[i] = b[i] - a[i];
        w[i] = c[i] - b[i];
    }
    return u[1] * w[2] == u[2] * w[1] && u[2] * w[0] == u[0] * w[2] && u[0] * w[1] == u[1] * w[0];
}

// The polygon without corners that repeat their predecessor or lie on the
// line through their neighbours.
void tidy(std::vector<Q3>& poly) {
    // Erasing moves the next corner into slot i, which ++i then passes over, and it can make
    // corners already passed collinear. So whole passes are repeated until one changes nothing.
    for (bool changed = true; changed && poly.size() >= 3;) {
        changed = false;
        for (std::size_t i = 0; i < poly.size() && poly.size() >= 3; ++i) {
            const Q3& a = poly[(i + poly.size() - 1) % poly.size()];
            const Q3& c = poly[(i + 1) % poly.size()];
            if (poly[i] == c || collinear(a, poly[i], c)) {
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
    // Fewer than three corners hold no area. The empty polygon tells clip to drop the face.
    if (poly.size() < 3) poly.clear();
}

// The corners of a convex polygon in the plane of normal n, counter-
// clockwise round n: the convex hull of `points` in the plane with the
// largest part of n dropped.
std::vector<Q3> hull_in_plane(std::vector<Q3> points, const Z3& n) {
    // The normal's largest part is not 0 for a real plane, so dropping that axis cannot flatten
    // the polygon to a line. For n = (0, 0, -5), k is 2 and (u, v) is (x, y).
    std::size_t k = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (abs(n[i]) > abs(n[k])) k = i;
    const std::size_t u = (k + 1) % 3, v = (k + 2) % 3;
    std::sort(points.begin(), points.end(), [&](const Q3& a, const Q3& b) {
        return a[u] < b[u] || (a[u] == b[u] && a[v] < b[v]);
    });
    // clip hands over each corner once for every face that meets there. The copies are exactly
    // equal, since the arithmetic is exact, and sorting has put them side by side.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return {};
    auto turn = [&](const Q3& o, const Q3& a, const Q3& b) {
        mpq_class t = (a[u] - o[u]) * (b[v] - o[v]) - (a[v] - o[v]) * (b[u] - o[u]);
        return sgn(t);
    };
    // Andrew's monotone chain: counter-clockwise in (u, v), collinear
    // points left out.
    std::vector<Q3> h(2 * points.size());
    std::size_t m = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (m >= 2 && turn(h[m - 2], h[m - 1], points[i]) <= 0) --m;
        h[m++] = points[i];
    }
    // The way back over the points builds the other half of the hull. t keeps it from popping
    // corners of the first half.
    for (std::size_t i = points.size() - 1, t = m + 1; i-- > 0;) {
        while (m >= t && turn(h[m - 2], h[m - 1], points[i]) <= 0) --m;
        h[m++] = points[i];
    }
    // The way back ends on the starting point, which is then in the list twice.
    h.resize(m - 1);
    if (h.size() < 3) return {};
    // (u, v, k) is right-handed: counter-clockwise in (u, v) goes round +k.
    if (sgn(n[k]) < 0) std::reverse(h.begin(), h.end());
    return h;
}

// Six times the signed volume of the tetrahedron from the origin to a, b and c: positive when they
// run counter-clockwise seen from the side away from the origin.
mpq_class det(const Q3& a, const Q3& b, const Q3& c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Whether every corner lies on or in front of h: then the body behind h
// meets them in at most a face.
bool all_in_front(const Half& h, const std::vector<Q3>& corners) {
    return std::all_of(corners.begin(), corners.end(),
                       [&](const Q3& x) { return sgn(side(h, x)) >= 0; });
}

// Whether the bodies can share volume: their boxes overlap and no plane
// of either has the other wholly in front of it.
bool may_meet(const Body& a, const Body& b) {
    // Boxes that only touch share no volume, hence <= and not <.
    for (std::size_t i = 0; i < 3; ++i)
        if (a.hi[i] <= b.lo[i] || b.hi[i] <= a.lo[i]) return false;
    for (const Half& h : a.halves)
        if (all_in_front(h, b.corners)) return false;
    for (const Half& h : b.halves)
        if (all_in_front(h, a.corners)) return false;
    return true;
}

// The volume of a's shape cut by b's half-spaces.
mpq_class shared(const Body& a, const Body& b) {
    // An empty shape has no corners to set its bounds from, so it is ruled out before may_meet
    // compares them.
    if (a.shape.empty() || b.shape.empty() || !may_meet(a, b)) return 0;
    Polytope p = a.shape;
    for (const Half& h : b.halves) {
        // The tag does not matter here: only the volume of the cut copy is used.
        clip(p, h, 0);
        if (p.empty()) return 0;
    }
    return volume(p);
}

// A fraction is followed by its decimal value, as in "1/2 (0.500000)"; a whole number stands
// alone.
std::string str(const mpq_class& q) {
    std::string s = q.get_str();
    if (q.get_den() != 1) s += " (" + std::to_string(q.get_d()) + ")";
    return s;
}

// A plane as its normal over the greatest common divisor of its parts,
// turned so that its first part that is not 0 is positive, and its offset.
using PlaneKey = std::array<mpz_class, 4>;

// Gives the same key for a plane whichever way it faces and whichever of its points name it.
// (0,0,8), (0,64,8), (64,64,8) have the normal (0,0,4096), which becomes (0,0,1) with offset 8; in
// reverse order the normal is (0,0,-4096) and the key is the same. Points on one line give all
// zeros.
PlaneKey key(const modes::I3& p0, const modes::I3& p1, const modes::I3& p2) {
    Z3 n = cross(minus(z3(p0), z3(p1)), minus(z3(p2), z3(p1)));
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), n[0].get_mpz_t(), n[1].get_mpz_t());
    mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n[2].get_mpz_t());
    if (g == 0) return {};
    for (mpz_class& c : n) c /= g;
    int s = sgn(n[0]) != 0 ? sgn(n[0]) : sgn(n[1]) != 0 ? sgn(n[1]) : sgn(n[2]);
    if (s < 0)
        for (mpz_class& c : n) c = -c;
    // The offset is taken from the normal after it is reduced and turned, so that the two stay
    // consistent.
    return {n[0], n[1], n[2], dot(n, z3(p1))};
}

} // namespace

// The plane's points run clockwise seen from its front, so this cross product points out of the
// brush, and the half-space is n . x <= d.
Half behind(const modes::Plane& p) {
    Z3 a = z3(modes::point(p, 0)), b = z3(modes::point(p, 1)), c = z3(modes::point(p, 2));
    Half h;
    h.n = cross(minus(a, b), minus(c, b));
    h.d = dot(h.n, b);
    return h;
}

// The half-space bounded by the plane through a, b and c that has `inside` in it, whatever the
// order of the three. `inside` must lie off the plane, or the side is left to that order.
Half holding(const Z3& a, const Z3& b, const Z3& c, const Z3& inside) {
    Half h;
    h.n = cross(minus(b, a), minus(c, a));
    h.d = dot(h.n, a);
    if (dot(h.n, inside) > h.d) {
        for (mpz_class& x : h.n) x = -x;
        h.d = -h.d;
    }
    return h;
}

// Bit 0 of a corner's number picks x, bit 1 y and bit 2 z, from lo when clear and hi when set:
// corner 5 is (hi x, lo y, hi z). The -1 in made_by marks a side that no half-space made, which
// body looks for to tell whether a shape is bounded.
Polytope box(const Q3& lo, const Q3& hi) {
    auto at = [&](unsigned i) {
        return Q3{(i & 1u) ? hi[0] : lo[0], (i & 2u) ? hi[1] : lo[1], (i & 4u) ? hi[2] : lo[2]};
    };
    // Each side counter-clockwise from outside: -z +z -y +y -x +x.
    const unsigned sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    Polytope p;
    for (const auto& s : sides) {
        p.faces.push_back({at(s[0]), at(s[1]), at(s[2]), at(s[3])});
        p.made_by.push_back(-1);
    }
    return p;
}

// Keeps the part of p with n . x <= d and closes the cut with a new face marked `tag`. faces and
// made_by run in parallel and must change together. The polytope must be convex, since the new
// face is a convex hull.
void clip(Polytope& p, const Half& h, int tag) {
    std::vector<std::vector<mpq_class>> s(p.faces.size());
    bool before = false, beyond = false;
    for (std::size_t f = 0; f < p.faces.size(); ++f)
        for (const Q3& x : p.faces[f]) {
            s[f].push_back(side(h, x));
            int g = sgn(s[f].back());
            before = before || g < 0;
            beyond = beyond || g > 0;
        }
    // This also covers a plane that only touches p or repeats one of its faces: the face keeps its
    // earlier tag. An empty p stays empty.
    if (!beyond) return; // wholly behind the plane
    if (!before) {       // nothing behind it but a face at most
        p.faces.clear();
        p.made_by.clear();
        return;
    }
    Polytope out;
    std::vector<Q3> on; // corners on the plane: the new face's
    for (std::size_t f = 0; f < p.faces.size(); ++f) {
        const std::vector<Q3>& poly = p.faces[f];
        std::vector<Q3> kept;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            std::size_t j = (i + 1) % poly.size();
            int gi = sgn(s[f][i]), gj = sgn(s[f][j]);
            if (gi <= 0) kept.push_back(poly[i]);
            if (gi == 0) on.push_back(poly[i]);
            // A strict change of sign, so a corner on the plane, already kept above, is not added
            // again as a crossing. With sides -16 and 48, t is -16 / -64 = 1/4 of the way from i
            // to j. The neighbouring face walks the same edge the other way and gets exactly the
            // same point.
            if (gi * gj < 0) {
                mpq_class t = s[f][i] / (s[f][i] - s[f][j]);
                Q3 x;
                for (std::size_t k = 0; k < 3; ++k)
                    x[k] = poly[i][k] + (poly[j][k] - poly[i][k]) * t;
                kept.push_back(x);
                on.push_back(x);
            }
        }
        // A face that meets the kept side in only an edge or a corner is left with fewer than
        // three corners and goes.
        tidy(kept);
        if (kept.empty()) continue;
        out.faces.push_back(std::move(kept));
        out.made_by.push_back(p.made_by[f]);
    }
    std::vector<Q3> cap = hull_in_plane(std::move(on), h.n);
    if (!cap.empty()) {
        out.faces.push_back(std::move(cap));
        out.made_by.push_back(tag);
    }
    p = std::move(out);
}

// Adds up the cross products of each face's triangle fan and takes half the length of the sum. The
// differences are exact and only then turned into doubles, so a small face far from the origin
// loses no precision.
double surface(const Polytope& p) {
    double total = 0;
    for (const std::vector<Q3>& f : p.faces) {
        double sum[3] = {0, 0, 0};
        for (std::size_t i = 1; i + 1 < f.size(); ++i) {
            double u[3], w[3];
            for (std::size_t k = 0; k < 3; ++k) {
                u[k] = mpq_class(f[i][k] - f[0][k]).get_d();
                w[k] = mpq_class(f[i + 1][k] - f[0][k]).get_d();
            }
            sum[0] += u[1] * w[2] - u[2] * w[1];
            sum[1] += u[2] * w[0] - u[0] * w[2];
            sum[2] += u[0] * w[1] - u[1] * w[0];
        }
        total += 0.5 * std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    }
    return total;
}

// Adds the signed tetrahedra from the origin to each face's triangle fan, so the faces must run
// counter-clockwise from outside. For a cube from 0 to 64 the three sides through the origin add 0
// and the others 2 * 64^3 each: 6 * 64^3 / 6 = 262144.
mpq_class volume(const Polytope& p) {
    mpq_class v = 0;
    for (const std::vector<Q3>& f : p.faces)
        for (std::size_t i = 1; i + 1 < f.size(); ++i) v += det(f[0], f[i], f[i + 1]);
    return v / 6;
}

std::vector<Q3> vertices(const Polytope& p) {
    std::vector<Q3> out;
    for (const std::vector<Q3>& f : p.faces) out.insert(out.end(), f.begin(), f.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Each half-space cuts with its own index as the tag. A side of the starting cube that survives
// still has -1, so a shape that reaches 2^24 along some axis counts as not bounded. A shape cut
// away to nothing has no faces left and counts as bounded; callers tell it by its volume of 0.
Body body(std::vector<Half> halves) {
    Body b;
    const mpq_class wide = mpq_class(1 << 24);
    b.shape = box({-wide, -wide, -wide}, {wide, wide, wide});
    for (std::size_t i = 0; i < halves.size() && !b.shape.empty(); ++i)
        clip(b.shape, halves[i], static_cast<int>(i));
    b.halves = std::move(halves);
    b.bounded =
        std::none_of(b.shape.made_by.begin(), b.shape.made_by.end(), [](int m) { return m < 0; });
    b.corners = vertices(b.shape);
    if (!b.corners.empty()) {
        b.lo = b.hi = b.corners[0];
        for (const Q3& x : b.corners)
            for (std::size_t i = 0; i < 3; ++i) {
                if (x[i] < b.lo[i]) b.lo[i] = x[i];
                if (x[i] > b.hi[i]) b.hi[i] = x[i];
            }
    }
    return b;
}

Body body(std::span<const modes::Plane> planes) {
    std::vector<Half> halves;
    for (const modes::Plane& p : planes) halves.push_back(behind(p));
    return body(std::move(halves));
}

mpq_class overlap(const Body& a, const Body& b) {
    return shared(a, b);
}

// Faces run clockwise from outside, so the last two corners are swapped to make the volume
// positive. One corner that cannot be rounded makes the whole result 0, whereas cones leaves out
// only that face.
mpq_class mesh_volume(std::span<const modes::Face> faces) {
    mpq_class v = 0;
    for (const modes::Face& f : faces) {
        Q3 c[3];
        for (int k = 0; k < 3; ++k) {
            modes::I3 p{};
            if (!modes::round_corner(f.corner[k], p)) return 0;
            for (std::size_t j = 0; j < 3; ++j) c[k][j] = mpq_class(p[j]);
        }
        v += det(c[0], c[2], c[1]);
    }
    return v / 6;
}

// Splits the solid into one tetrahedron per face, all sharing the apex. A face turned away from
// the apex adds its tetrahedron, one turned towards it subtracts, so for a closed mesh the signs
// sum to 1 inside the solid and 0 outside, even when it is not convex.
Region cones(std::span<const modes::Face> faces) {
    std::vector<std::array<modes::I3, 3>> tris;
    for (const modes::Face& f : faces) {
        std::array<modes::I3, 3> t{};
        bool ok = true;
        for (std::size_t k = 0; k < 3; ++k) ok = ok && modes::round_corner(f.corner[k], t[k]);
        if (ok) tris.push_back({t[0], t[2], t[1]}); // counter-clockwise from outside
    }
    if (tris.empty()) return {};
    modes::I3 lo = tris[0][0], hi = tris[0][0];
    for (const auto& t : tris)
        for (const modes::I3& p : t)
            for (std::size_t i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
    // Any apex gives the same sums, so it does not matter that the division drops a half; the
    // middle keeps the pieces small.
    Z3 apex = z3({(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2});
    Region r;
    for (const auto& t : tris) {
        Z3 a = z3(t[0]), b = z3(t[1]), c = z3(t[2]);
        mpz_class d = dot(minus(a, apex), cross(minus(b, apex), minus(c, apex)));
        if (d == 0) continue; // flat: no volume
        // Each side's plane, turned to hold the corner off it.
        Piece piece;
        piece.sign = sgn(d);
        piece.shape = body({holding(a, b, c, apex), holding(apex, b, c, a), holding(a, apex, c, b),
                            holding(a, b, apex, c)});
        r.push_back(std::move(piece));
    }
    return r;
}

// For an axis from 8 to 24 the half-spaces are x <= 24 and -x <= -8. If lo is not below hi on some
// axis, the cuts leave nothing.
Piece box_piece(std::array<std::int64_t, 3> lo, std::array<std::int64_t, 3> hi, int sign) {
    std::vector<Half> h;
    for (std::size_t i = 0; i < 3; ++i) {
        Half up, down;
        up.n = {0, 0, 0};
        up.n[i] = 1;
        up.d = hi[i];
        down.n = {0, 0, 0};
        down.n[i] = -1;
        down.d = -lo[i];
        h.push_back(up);
        h.push_back(down);
    }
    return {sign, body(std::move(h))};
}

mpq_class volume(const Region& r) {
    mpq_class v = 0;
    for (const Piece& p : r) v += p.sign * volume(p.shape.shape);
    return v;
}

// Pieces may overlap, but their signs cancel wherever they do so outside the solid. The sum is
// thus the volume of b within it, and equals b's own volume exactly when no part of b sticks out.
mpq_class inside(const Body& b, const Region& solid) {
    mpq_class v = 0;
    for (const Piece& p : solid) v += p.sign * shared(b, p.shape);
    return v;
}

// `want` is the volume that both the solid's pieces and the brushes must add up to. All
// comparisons are exact, with no tolerance.
std::vector<std::string> problems(const modes::Built& built, std::span<const modes::Face> faces,
                                  const Region& solid, const mpq_class& want) {
    std::vector<std::string> out;
    // The solid is checked first, because the tests of each brush below measure against it.
    if (mpq_class v = volume(solid); v != want)
        out.push_back("the solid's pieces add up to " + str(v) + ", not " + str(want));

    std::set<PlaneKey> planes;
    // A plane that is no face's must split the solid through one of its
    // edges: two of its three points are the ends of an edge of a face.
    std::set<std::pair<modes::I3, modes::I3>> edges;
    std::set<std::uint32_t> textures;
    bool any = false;
    modes::I3 lo{}, hi{};
    for (const modes::Face& f : faces) {
        modes::I3 c[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) ok = ok && modes::round_corner(f.corner[k], c[k]);
        if (!ok) continue;
        textures.insert(f.texture);
        // A face whose corners lie on one line has no plane to record, but its texture, edges and
        // corners still count.
        if (PlaneKey k = key(c[0], c[1], c[2]); k[0] != 0 || k[1] != 0 || k[2] != 0)
            planes.insert(k);
        // Ordering the two ends makes an edge one entry, though neighbouring faces run along it in
        // opposite directions.
        for (int k = 0; k < 3; ++k) edges.insert(std::minmax(c[k], c[(k + 1) % 3]));
        for (const modes::I3& p : c) {
            if (!any) lo = hi = p;
            any = true;
            for (std::size_t i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
        }
    }

    // Each entry of ends is one past its brush's last plane, so the last must equal the number of
    // planes. With ends 6 and 11, brush 1 has planes 6 to 10.
    if (built.ends.empty() ? !built.planes.empty() : built.ends.back() != built.planes.size())
        out.push_back("the brushes end at plane " +
                      std::to_string(built.ends.empty() ? 0 : built.ends.back()) + " of " +
                      std::to_string(built.planes.size()));
    std::vector<Body> bodies; // the bounded brushes
    std::vector<std::size_t> numbers;
    mpq_class total = 0;
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < built.ends.size(); ++i) {
        const std::uint32_t end = built.ends[i];
        const std::string name = "brush " + std::to_string(i);
        // Without a usable end, neither this brush nor the start of the next can be found, so the
        // walk stops.
        if (end < first || end > built.planes.size()) {
            out.push_back(name + " ends at plane " + std::to_string(end));
            break;
        }
        std::span<const modes::Plane> pl(built.planes.data() + first, end - first);
        first = end;
        if (modes::Reason r = modes::check_brush(pl); r != modes::Reason::ok)
            out.push_back(name + " fails the brush check: reason " +
                          std::to_string(static_cast<int>(r)));
        for (std::size_t k = 0; k < pl.size(); ++k) {
            const modes::Plane& p = pl[k];
            const modes::I3 a = modes::point(p, 0), b = modes::point(p, 1), c = modes::point(p, 2);
            if (!planes.contains(key(a, b, c)) && !edges.contains(std::minmax(a, b)) &&
                !edges.contains(std::minmax(b, c)) && !edges.contains(std::minmax(a, c)))
                out.push_back(name + " plane " + std::to_string(k) +
                              " is no face's plane and holds no edge");
            if (!textures.contains(p.texture))
                out.push_back(name + " plane " + std::to_string(k) + " has texture " +
                              std::to_string(p.texture) + ", no face's");
        }
        Body b = body(pl);
        mpq_class v = volume(b.shape);
        // Its volume would be that of a piece of the starting cube, so it is left out of the total
        // and of the pairs below.
        if (!b.bounded) {
            out.push_back(name + " is not bounded");
            continue;
        }
        if (sgn(v) <= 0) out.push_back(name + " has no room inside");
        auto beyond = [&](const Q3& x) {
            for (std::size_t j = 0; j < 3; ++j)
                if (x[j] < mpq_class(lo[j]) || x[j] > mpq_class(hi[j])) return true;
            return false;
        };
        if (std::any_of(b.corners.begin(), b.corners.end(), beyond))
            out.push_back(name + " has a corner beyond the faces' bounding box");
        if (mpq_class in = inside(b, solid); in != v)
            out.push_back(name + " lies partly outside the solid: " + str(in) + " of its " +
                          str(v) + " inside");
        total += v;
        bodies.push_back(std::move(b));
        // bodies skips the unbounded brushes, so each one's number in `built` is kept for the
        // messages.
        numbers.push_back(i);
    }
    // Pairs in order of their lowest x, each with those that start before
    // it ends along x: the others cannot meet it.
    std::vector<std::size_t> by_x(bodies.size());
    for (std::size_t i = 0; i < by_x.size(); ++i) by_x[i] = i;
    std::sort(by_x.begin(), by_x.end(),
              [&](std::size_t a, std::size_t b) { return bodies[a].lo[0] < bodies[b].lo[0]; });
    for (std::size_t i = 0; i < by_x.size(); ++i)
        for (std::size_t j = i + 1; j < by_x.size(); ++j) {
            const Body &a = bodies[by_x[i]], &b = bodies[by_x[j]];
            // The order by lowest x means that every later brush starts at least as far along, so
            // none of them can reach a either.
            if (b.lo[0] >= a.hi[0]) break;
            if (mpq_class v = overlap(a, b); sgn(v) != 0) {
                std::size_t m = std::min(numbers[by_x[i]], numbers[by_x[j]]),
                            n = std::max(numbers[by_x[i]], numbers[by_x[j]]);
                out.push_back("brushes " + std::to_string(m) + " and " + std::to_string(n) +
                              " share " + str(v));
            }
        }
    // Brushes that stay inside the solid and share nothing can still leave a gap; only the sum of
    // their volumes shows it.
    if (total != want)
        out.push_back("the brushes' volumes add up to " + str(total) + ", not " + str(want));
    return out;
}

} // namespace exact
