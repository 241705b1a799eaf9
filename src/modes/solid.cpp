// Solid mode: the convex brushes that fill a closed mesh's volume exactly.
//
// Each closed part is cut by the planes of its own faces, as a map
// compiler cuts the world (a BSP whose splitting planes are the faces'
// planes): the faces, clipped to a cell, are the only surface in it, so a
// cell that no face crosses lies wholly inside the solid or wholly outside,
// and which of the two follows from the face that cut it off. The cells
// inside are convex and fill the part. The parts are then joined (a later
// part keeps only what no earlier one holds), parts turned inside out carve
// what they enclose, and neighbouring cells whose union is convex are
// merged. Every decision is exact; every plane is a face's plane, printed
// from the face's own whole-number corners.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "modes/geom.h"
#include "modes/parts.h"
#include "modes/polytope.h"

namespace modes {

namespace {

// Side tests the parts of one object may take, together, before the rest
// are left out (about a second), as many again for joining them, once more
// for carving their hollows, and again for merging.
constexpr std::uint64_t kBudget = 200'000'000;
// The most vertices, and planes, the exact geometry of one object may hold
// (about 250 MiB together): past it the parts left are too complex.
constexpr std::size_t kMaxVertices = 1'000'000;
bool too_big(const Geometry& g) {
    return g.vertices.size() > kMaxVertices || g.sides.size() > kMaxVertices;
}
// Splitting planes tried at each cell.
constexpr std::size_t kCandidates = 12;

// A 256-bit value in double precision: within 7 units in the last place,
// for it adds four limbs of one sign.
double approx(const Wide& v) {
    const Wide m = negative(v) ? -v : v;
    double r = 0;
    for (int i = 3; i >= 0; --i) r = r * 18446744073709551616.0 + static_cast<double>(m.w[i]);
    return negative(v) ? -r : r;
}

// A face clipped to a cell: a convex polygon in its face's plane, each
// corner with a plane that holds the edge to the next corner.
struct Fragment {
    std::uint32_t face; // index into the prepared faces
    std::uint32_t side; // the face's plane, as a side of the geometry
    struct Corner {
        HPoint p;
        HPlane edge;
        // A corner that is not a whole-number point, in double precision:
        // each coordinate within 9 units in the last place (approx, the
        // division by w and its conversion).
        double at[3];
    };
    std::vector<Corner> poly;
};

Fragment::Corner corner_at(const HPoint& p, const HPlane& edge) {
    Fragment::Corner c{p, edge, {0, 0, 0}};
    if (!p.whole) {
        const double w = static_cast<double>(p.w);
        c.at[0] = approx(p.x) / w;
        c.at[1] = approx(p.y) / w;
        c.at[2] = approx(p.z) / w;
    }
    return c;
}

struct Node {
    Polytope cell;
    std::vector<Fragment> frags;
};

struct Solver {
    Geometry g;
    std::span<const Prepared> faces;
    std::vector<std::uint32_t> face_side; // per prepared face
    std::vector<Polytope> cells;          // cells of the part being built
    bool failed = false;                  // a split went wrong, or the budget ran out
    std::uint64_t budget = 0;
    std::uint32_t pair_planes = 0;  // planes made through two reflex edges
    bool missed = false;            // build_part within a polytope that no face meets
    std::uint32_t hollow_parts = 0; // parts facing in

    bool over() {
        if (g.tests > budget || too_big(g)) failed = true;
        return failed;
    }
};

// The side of a corner that is not a whole-number point, as side() finds
// it: from the corner's double coordinates where the sum is further from 0
// than its rounding can reach (each coordinate within 9 units in the last
// place, the products, the conversion of d and the sums 5 more, all
// relative to the sum of the terms' sizes; 2^-45 is 256 units), and
// exactly where it is not.
int filtered_side(const Fragment::Corner& c, const HPlane& h) {
    const double t0 = static_cast<double>(h.n[0]) * c.at[0];
    const double t1 = static_cast<double>(h.n[1]) * c.at[1];
    const double t2 = static_cast<double>(h.n[2]) * c.at[2];
    const double d = static_cast<double>(h.d);
    const double v = t0 + t1 + t2 - d;
    const double reach = (std::fabs(t0) + std::fabs(t1) + std::fabs(t2) + std::fabs(d)) * 0x1p-45;
    if (v > reach) return 1;
    if (v < -reach) return -1;
    return side(c.p, h);
}

// -1 behind, 1 in front, 0 in the plane, 2 across it. With `offset`, also
// each whole-number corner's n.x - d as a double (0 for the other corners).
int classify(Solver& sv, const Fragment& f, const HPlane& h, std::vector<std::int8_t>& signs,
             std::vector<double>* offset = nullptr) {
    const std::size_t n = f.poly.size();
    signs.resize(n);
    if (offset != nullptr) offset->resize(n);
    // The whole-number corners are the mesh's, within kMaxCoord = 2^18: with
    // a normal below 2^40 and d below 2^61, as the planes of faces and
    // folds have, their test fits 64 bits.
    const auto below = [](std::int64_t v, std::int64_t limit) { return v < limit && -v < limit; };
    const bool narrow = below(h.n[0], std::int64_t{1} << 40) &&
                        below(h.n[1], std::int64_t{1} << 40) &&
                        below(h.n[2], std::int64_t{1} << 40) && below(h.d, std::int64_t{1} << 61);
    bool behind = false, in_front = false;
    for (std::size_t k = 0; k < n; ++k) {
        const Fragment::Corner& c = f.poly[k];
        ++sv.g.tests;
        int s;
        double at = 0;
        if (c.p.whole && narrow) {
            const std::int64_t v = h.n[0] * c.p.c[0] + h.n[1] * c.p.c[1] + h.n[2] * c.p.c[2] - h.d;
            s = v < 0 ? -1 : (v > 0 ? 1 : 0);
            at = static_cast<double>(v);
        } else if (c.p.whole) {
            // As side() tests a whole-number point.
            const I128 v =
                I128{h.n[0]} * c.p.c[0] + I128{h.n[1]} * c.p.c[1] + I128{h.n[2]} * c.p.c[2] - h.d;
            s = v < 0 ? -1 : (v > 0 ? 1 : 0);
            at = static_cast<double>(v);
        } else {
            s = filtered_side(c, h);
        }
        if (offset != nullptr) (*offset)[k] = at;
        signs[k] = static_cast<std::int8_t>(s);
        behind = behind || s < 0;
        in_front = in_front || s > 0;
    }
    if (behind && in_front) return 2;
    if (behind) return -1;
    if (in_front) return 1;
    return 0;
}

// Splits a fragment that lies across `h`.
void split_fragment(const Fragment& f, const HPlane& support, const HPlane& h,
                    const std::vector<std::int8_t>& signs, Fragment& back, Fragment& front) {
    back.side = front.side = f.side;
    back.face = front.face = f.face;
    back.poly.clear();
    front.poly.clear();
    const std::size_t n = f.poly.size();
    for (int keep = -1; keep <= 1; keep += 2) {
        Fragment& out = keep < 0 ? back : front;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const int qi = -keep * signs[i], qj = -keep * signs[j];
            if (qi <= 0) {
                out.poly.push_back(f.poly[i]);
                if (qi == 0 && qj > 0) out.poly.back().edge = h;
            }
            if ((qi < 0 && qj > 0) || (qi > 0 && qj < 0))
                out.poly.push_back(
                    corner_at(meet(support, f.poly[i].edge, h), qj > 0 ? h : f.poly[i].edge));
        }
    }
}

Fragment fragment_of(const Prepared& p, std::uint32_t face, std::uint32_t side) {
    // The edge a -> b lies in the plane through a, b and a step along the
    // axis nearest the face's normal, which is never the face's own plane.
    std::size_t axis = 0;
    for (std::size_t k = 1; k < 3; ++k)
        if (std::llabs(p.n[k]) > std::llabs(p.n[axis])) axis = k;
    Fragment f;
    f.side = side;
    f.face = face;
    for (int k = 0; k < 3; ++k) {
        const I3& a = p.c[k];
        const I3& b = p.c[(k + 1) % 3];
        I3 up = a;
        ++up[axis];
        f.poly.push_back(corner_at(whole_point(a), plane_through(a, b, up)));
    }
    return f;
}

// A fold between two faces that turns into the solid by less than this
// (in degrees) is cut across, not along either face: a face's plane cuts a
// wedge as thin as the fold off the other face's cell, which no compiler
// keeps.
constexpr double kShallowFold = 60.0;

struct Fold {
    std::uint32_t side;  // the plane across the fold
    std::uint32_t other; // the face on the other side of it
    // A plane through two parallel reflex edges: the faces of the other
    // edge, which must be in the cell too (kNone for a plane of one edge).
    std::uint32_t far[2] = {kNone, kNone};
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
};

// The shallow reflex folds of the part: for each, a plane through the fold's
// edge that leans out between the two faces' normals, through whole-number
// points, with one face strictly on either side of it.
enum class Lean : std::uint8_t { upright, across, between, level };

// The planes through two edges are the sides from the one returned on.
std::uint32_t find_folds(Solver& sv, std::span<const std::uint32_t> part, Lean lean, bool pairs,
                         std::vector<std::vector<Fold>>& folds) {
    struct E {
        I3 a, b;
        std::uint32_t face;
        int k; // the face's corner off the edge
    };
    std::vector<E> edges;
    for (std::uint32_t f : part)
        for (int k = 0; k < 3; ++k) {
            const I3& a = sv.faces[f].c[k];
            const I3& b = sv.faces[f].c[(k + 1) % 3];
            edges.push_back({std::min(a, b), std::max(a, b), f, (k + 2) % 3});
        }
    std::sort(edges.begin(), edges.end(), [](const E& x, const E& y) {
        return std::tie(x.a, x.b, x.face) < std::tie(y.a, y.b, y.face);
    });
    const double shallow = std::cos(kShallowFold * 3.14159265358979323846 / 180.0);
    constexpr double reach = 64.0; // how far the third point lies from the edge
    // The reflex edges: ends, the corner of each face off the edge, and
    // the two faces.
    struct Reflex {
        I3 a, b, dir;
        HPoint fx, gy;
        std::uint32_t f, g;
    };
    std::vector<Reflex> reflex;
    for (std::size_t i = 0; i + 1 < edges.size();) {
        std::size_t e = i;
        while (e < edges.size() && edges[e].a == edges[i].a && edges[e].b == edges[i].b) ++e;
        if (e - i == 2) {
            const E& x = edges[i];
            const E& y = edges[i + 1];
            const Prepared& f = sv.faces[x.face];
            const Prepared& g = sv.faces[y.face];
            const HPlane pf = plane_through(f.c[0], f.c[1], f.c[2]);
            const HPlane pg = plane_through(g.c[0], g.c[1], g.c[2]);
            const HPoint fx = whole_point(f.c[x.k]), gy = whole_point(g.c[y.k]);
            const Vec3 nf = to_vec(f.n) * (1.0 / length(to_vec(f.n)));
            const Vec3 ng = to_vec(g.n) * (1.0 / length(to_vec(g.n)));
            if (pairs && side(gy, pf) > 0 && side(fx, pg) > 0) {
                // The direction in lowest terms, pointing up the axes.
                I3 d = x.b - x.a;
                std::int64_t k =
                    std::gcd(std::gcd(std::llabs(d[0]), std::llabs(d[1])), std::llabs(d[2]));
                for (std::int64_t& c : d) c /= k;
                reflex.push_back({x.a, x.b, d, fx, gy, x.face, y.face});
            }
            if (side(gy, pf) > 0 && side(fx, pg) > 0 && dot(nf, ng) > shallow) {
                // The plane holds the fold's edge and a direction off it:
                // upright first (brushes with upright sides are what maps are
                // made of, and the folds along one line of a curved surface
                // then share their planes' direction), or the axis most
                // across the edge, or level (the level axis most across the
                // edge, then the other ones: the folds at one height of an
                // arch, or of arches side by side, share one level plane),
                // or half way between the two faces' normals; whichever
                // separates the two faces first.
                Vec3 u = nf + ng;
                const double len = length(u);
                Vec3 dirs[4] = {
                    {0, 0, reach}, {reach, 0, 0}, {0, reach, 0}, u * (reach / std::max(len, 1e-9))};
                const Vec3 along = to_vec(x.b - x.a);
                const auto more_across = [&](const Vec3& p, const Vec3& q) {
                    return std::fabs(dot(p, along)) < std::fabs(dot(q, along));
                };
                if (lean == Lean::level) {
                    std::rotate(dirs, dirs + 1, dirs + 3);
                    if (more_across(dirs[1], dirs[0])) std::swap(dirs[0], dirs[1]);
                }
                if (lean == Lean::across) std::sort(dirs, dirs + 3, more_across);
                const std::size_t from = lean == Lean::between ? 3 : 0;
                const std::size_t to = lean == Lean::upright ? 1 : 3;
                for (std::size_t d = from; d <= 3; d = d + 1 == to ? 3 : d + 1) {
                    const I3 step = round_point(dirs[d]);
                    I3 c = x.a;
                    for (std::size_t k = 0; k < 3; ++k) c[k] += step[k];
                    if (!in_range(c))
                        for (std::size_t k = 0; k < 3; ++k) c[k] = x.a[k] - step[k];
                    const HPlane t = plane_through(x.a, x.b, c);
                    if (!is_zero(plane_normal(x.a, x.b, c)) && side(fx, t) * side(gy, t) < 0) {
                        const std::uint32_t s = sv.g.add_side({t, {x.a, x.b, c}, f.texture, false});
                        folds[x.face].push_back({s, y.face});
                        folds[y.face].push_back({s, x.face});
                        break;
                    }
                }
            }
        }
        i = e;
    }
    // Planes through two parallel reflex edges that part the two faces of
    // each: one cut that settles both, as the steps of a prism's outline
    // often line up. Only among a few edges of one direction.
    constexpr std::size_t kPairGroup = 48;
    const auto first_pair = static_cast<std::uint32_t>(sv.g.sides.size());
    std::sort(reflex.begin(), reflex.end(), [](const Reflex& x, const Reflex& y) {
        return std::tie(x.dir, x.a, x.b) < std::tie(y.dir, y.a, y.b);
    });
    for (std::size_t i = 0; i < reflex.size();) {
        std::size_t e = i;
        while (e < reflex.size() && reflex[e].dir == reflex[i].dir) ++e;
        for (std::size_t p = i; p < e && e - i <= kPairGroup; ++p)
            for (std::size_t q = p + 1; q < e; ++q) {
                const Reflex& x = reflex[p];
                const Reflex& y = reflex[q];
                if (is_zero(plane_normal(x.a, x.b, y.a))) continue; // on one line
                const HPlane t = plane_through(x.a, x.b, y.a);
                if (side(x.fx, t) * side(x.gy, t) >= 0 || side(y.fx, t) * side(y.gy, t) >= 0)
                    continue;
                const Prepared& f = sv.faces[x.f];
                const std::uint32_t s = sv.g.add_side({t, {x.a, x.b, y.a}, f.texture, false});
                ++sv.pair_planes;
                folds[x.f].push_back({s, x.g, {y.f, y.g}});
                folds[x.g].push_back({s, x.f, {y.f, y.g}});
            }
        i = e;
    }
    return first_pair;
}

bool thin(const Geometry& g, const Polytope& p);
// Splitting planes tried in turn for one that leaves no child too thin.
constexpr std::size_t kTries = 8;
bool touches_box(const Geometry& g, const Polytope& p);

// One way of cutting an object's parts: how the folds' planes lean at the
// first attempt, where in a cell's list of fragments the planes tried
// start, and whether, among planes that cut as few fragments, the one that
// splits them most evenly goes first (a balanced tree), or the fewest cut
// alone decides (the cuts then follow the surface's own layers, which
// brushes can share).
struct Variant {
    Lean lean;
    int offset;
    bool balance;
    bool pairs = false; // planes through pairs of parallel reflex edges too
    bool carve = false; // hollows carved by their faces, not by their cells
};

// The cells of one closed part that lie inside it.
// With `within`, the cells of that polytope behind the part's faces: the
// faces are clipped to it, and what lies in front of them is left out.
void build_part(Solver& sv, std::span<const std::uint32_t> part, const I3& lo, const I3& hi,
                int attempt, const Variant& variant, const Polytope* within = nullptr) {
    std::vector<std::vector<Fold>> folds(sv.faces.size());
    // Each attempt leans the folds' planes a little differently and tries
    // other faces first.
    const Lean leans[] = {Lean::upright, Lean::across, Lean::between};
    const std::uint32_t first_pair = find_folds(
        sv, part, attempt == 0 ? variant.lean : leans[attempt % 3], variant.pairs, folds);
    const auto start = static_cast<std::size_t>(variant.offset + attempt);
    std::vector<std::uint32_t> present(sv.faces.size(), 0);
    std::uint32_t visit = 0;
    std::vector<Node> stack(1);
    make_box(sv.g, lo, hi, stack[0].cell);
    for (std::uint32_t f : part)
        stack[0].frags.push_back(fragment_of(sv.faces[f], f, sv.face_side[f]));

    std::vector<std::int8_t> signs;
    std::vector<double> offset;
    Fragment b, fr;
    if (within != nullptr) {
        // What of each face lies in the polytope: a face in one of its
        // sides stays where it faces into the polytope.
        stack[0].cell = *within;
        std::vector<Fragment> kept;
        for (const Polytope::Face& wall : within->faces) {
            const HPlane& h = sv.g.sides[wall.side].plane;
            kept.clear();
            for (Fragment& f : stack[0].frags) {
                const int c = classify(sv, f, h, signs);
                if (c == -1 || (c == 0 && sv.g.sides[f.side].plane == flipped(h)))
                    kept.push_back(std::move(f));
                if (c == 2) {
                    split_fragment(f, sv.g.sides[f.side].plane, h, signs, b, fr);
                    kept.push_back(b);
                }
            }
            stack[0].frags.swap(kept);
        }
        // The faces miss the polytope: it lies wholly on one side of them,
        // which the caller finds out.
        sv.missed = stack[0].frags.empty();
        if (sv.missed) return;
    }
    while (!stack.empty() && !sv.over()) {
        Node node = std::move(stack.back());
        stack.pop_back();
        // Planes of a few fragments spread over the cell's list.
        std::vector<std::uint32_t> cand;
        const std::size_t m = node.frags.size();
        for (std::size_t k = 0; k < kCandidates && k < m; ++k) {
            const std::uint32_t s = node.frags[(k * m / std::min(m, kCandidates) + start) % m].side;
            if (std::find(cand.begin(), cand.end(), s) == cand.end()) cand.push_back(s);
        }
        // Planes across the folds whose two faces are both in the cell.
        ++visit;
        for (const Fragment& f : node.frags) present[f.face] = visit;
        const std::size_t face_planes = cand.size();
        {
            std::vector<std::uint32_t> live;
            for (const Fragment& f : node.frags)
                for (const Fold& fold : folds[f.face])
                    if (present[fold.other] == visit && f.face < fold.other &&
                        (fold.far[0] == Fold::kNone ||
                         (present[fold.far[0]] == visit && present[fold.far[1]] == visit)))
                        live.push_back(fold.side);
            std::sort(live.begin(), live.end());
            live.erase(std::unique(live.begin(), live.end()), live.end());
            const std::size_t n = live.size();
            for (std::size_t k = 0; k < kCandidates && k < n; ++k)
                cand.push_back(live[k * n / std::min(n, kCandidates)]);
        }
        // Counts of each candidate: in front, behind, across.
        std::vector<std::uint32_t> hull;
        // Real splitters, best first: (rank, side, fragments reaching the front).
        std::vector<std::pair<std::tuple<long, bool, bool, long>, std::pair<std::uint32_t, bool>>>
            ranked;
        // Per ranked plane: fragments in it that face the other way (a wall
        // where two solids of the part meet), whose cell behind lies in
        // front of the plane.
        std::vector<std::pair<std::uint32_t, long>> facing_back;
        for (std::size_t ci = 0; ci < cand.size(); ++ci) {
            const std::uint32_t s = cand[ci];
            const bool is_fold = ci >= face_planes;
            const HPlane& h = sv.g.sides[s].plane;
            long front = 0, back = 0, across = 0, near = 0, opposite = 0;
            const double unit =
                length(Vec3{static_cast<double>(h.n[0]), static_cast<double>(h.n[1]),
                            static_cast<double>(h.n[2])});
            for (const Fragment& f : node.frags) {
                const int c = classify(sv, f, h, signs, &offset);
                front += c == 1;
                back += c == -1;
                across += c == 2;
                opposite += c == 0 && sv.g.sides[f.side].plane == flipped(h);
                // Corners of the mesh that the plane passes within half a
                // unit of, and edges from a corner on it that it meets at
                // under about three degrees: the cells there would be too
                // thin to keep.
                const std::size_t n = f.poly.size();
                for (std::size_t q = 0; q < n; ++q) {
                    const HPoint& here = f.poly[q].p;
                    const HPoint& next = f.poly[(q + 1) % n].p;
                    if (!here.whole) continue;
                    // Divided by the normal's length only where it tells:
                    // n.x - d, a whole number, is 0 or at least 1 in size,
                    // and at least `unit` in size puts the corner at least
                    // a unit away.
                    const double rh = offset[q];
                    if (rh != 0 && std::fabs(rh) < unit && std::fabs(rh / unit) < 0.5) ++near;
                    if (!next.whole) continue;
                    const double rn = offset[(q + 1) % n];
                    if ((rh == 0) == (rn == 0)) continue;
                    const double dh = rh / unit, dn = rn / unit;
                    const double len = length(Vec3{static_cast<double>(next.c[0] - here.c[0]),
                                                   static_cast<double>(next.c[1] - here.c[1]),
                                                   static_cast<double>(next.c[2] - here.c[2])});
                    if (std::fabs(dh + dn) < 0.05 * len) ++near;
                }
            }
            if (!is_fold && front == 0 && across == 0 && opposite == 0) {
                hull.push_back(s);
                continue;
            }
            if (is_fold && (front == 0 || back == 0)) continue;
            // A plane that passes fewest corners closely goes first, then a
            // fold's plane before a face's (one through two folds first),
            // then the fewest fragments cut and
            // (where the way of cutting balances) the most even split.
            const long score = variant.balance ? 8 * across + std::labs(front - back) : across;
            ranked.push_back({std::make_tuple(near, !is_fold, is_fold && s < first_pair, score),
                              {s, front + across + opposite > 0}});
            facing_back.push_back({s, opposite});
        }
        if (sv.over()) return;
        if (hull.empty() && ranked.empty()) {
            sv.failed = true;
            return;
        }

        if (!hull.empty()) {
            // Planes with every fragment behind them: what lies in front is
            // outside, and the cell goes on behind them all.
            Polytope cut;
            for (std::uint32_t s : hull) {
                if (!split(sv.g, node.cell, s, s, &cut, nullptr)) {
                    sv.failed = true;
                    return;
                }
                std::swap(node.cell, cut);
                const HPlane& h = sv.g.sides[s].plane;
                std::erase_if(node.frags,
                              [&](const Fragment& f) { return classify(sv, f, h, signs) == 0; });
            }
            if (node.cell.empty()) continue;
            if (node.frags.empty())
                sv.cells.push_back(std::move(node.cell));
            else
                stack.push_back(std::move(node));
            continue;
        }

        // Split by the best plane that leaves no face too small for the
        // compiler in a child that holds solid (the first, if none does);
        // the cell behind a face is inside, so a child that no fragment
        // reaches is inside behind and outside in front.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::uint32_t best = ranked.front().second.first;
        Node back_node, front_node;
        for (std::size_t k = 0; k < ranked.size() && k < kTries; ++k) {
            const auto [s, front_needed] = ranked[k].second;
            const std::uint32_t turned_side = sv.g.add_side(turned(sv.g.sides[s]));
            if (!split(sv.g, node.cell, s, turned_side, &back_node.cell,
                       front_needed ? &front_node.cell : nullptr)) {
                sv.failed = true;
                return;
            }
            if (!thin(sv.g, back_node.cell) && !(front_needed && thin(sv.g, front_node.cell))) {
                best = s;
                break;
            }
            best = ranked.front().second.first;
        }
        const HPlane h = sv.g.sides[best].plane;
        const std::uint32_t front_side = sv.g.add_side(turned(sv.g.sides[best]));
        for (Fragment& f : node.frags) {
            const int c = classify(sv, f, h, signs);
            if (c == -1) back_node.frags.push_back(std::move(f));
            if (c == 1) front_node.frags.push_back(std::move(f));
            if (c == 2) {
                split_fragment(f, sv.g.sides[f.side].plane, h, signs, b, fr);
                back_node.frags.push_back(b);
                front_node.frags.push_back(fr);
            }
        }
        // The child in front that no fragment reaches is inside when the
        // plane holds faces that face back into it.
        bool front_inside = false;
        for (const auto& [s, opposite] : facing_back)
            if (s == best) front_inside = opposite > 0 && front_node.frags.empty();
        const bool front_needed = !front_node.frags.empty() || front_inside;
        if (!split(sv.g, node.cell, best, front_side, &back_node.cell,
                   front_needed ? &front_node.cell : nullptr)) {
            sv.failed = true;
            return;
        }
        if (front_inside && !front_node.cell.empty())
            sv.cells.push_back(std::move(front_node.cell));
        else if (front_needed && !front_node.cell.empty())
            stack.push_back(std::move(front_node));
        if (back_node.cell.empty()) continue;
        if (back_node.frags.empty())
            sv.cells.push_back(std::move(back_node.cell));
        else
            stack.push_back(std::move(back_node));
        if (sv.cells.size() > 2 * kMaxBrushes) {
            sv.failed = true;
            return;
        }
    }
}

// True when no edge of the part is reflex: a closed surface that is convex
// at every edge bounds a convex solid.
bool is_convex(std::span<const Prepared> faces, std::span<const std::uint32_t> part) {
    struct E {
        I3 a, b;
        std::uint32_t face;
        int k; // the face's corner that is not on the edge
    };
    std::vector<E> edges;
    for (std::uint32_t f : part)
        for (int k = 0; k < 3; ++k) {
            const I3& a = faces[f].c[k];
            const I3& b = faces[f].c[(k + 1) % 3];
            edges.push_back({std::min(a, b), std::max(a, b), f, (k + 2) % 3});
        }
    std::sort(edges.begin(), edges.end(), [](const E& x, const E& y) {
        return std::tie(x.a, x.b, x.face) < std::tie(y.a, y.b, y.face);
    });
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t e = i;
        while (e < edges.size() && edges[e].a == edges[i].a && edges[e].b == edges[i].b) ++e;
        if (e - i != 2) return false;
        for (int t = 0; t < 2; ++t) {
            const E& x = edges[i + static_cast<std::size_t>(t)];
            const E& y = edges[i + static_cast<std::size_t>(1 - t)];
            const Prepared& p = faces[x.face];
            // The far corner of the neighbour lies in front: reflex.
            const I128 s = I128{p.n[0]} * (faces[y.face].c[y.k][0] - p.c[1][0]) +
                           I128{p.n[1]} * (faces[y.face].c[y.k][1] - p.c[1][1]) +
                           I128{p.n[2]} * (faces[y.face].c[y.k][2] - p.c[1][2]);
            if (s > 0) return false;
        }
        i = e;
    }
    return true;
}

// Six times the volume the part's faces enclose, positive when they face out.
I128 volume6(std::span<const Prepared> faces, std::span<const std::uint32_t> part) {
    I128 v = 0;
    for (std::uint32_t f : part) {
        const I3* c = faces[f].c;
        const I128 x = I128{c[1][1]} * c[2][2] - I128{c[1][2]} * c[2][1];
        const I128 y = I128{c[1][2]} * c[2][0] - I128{c[1][0]} * c[2][2];
        const I128 z = I128{c[1][0]} * c[2][1] - I128{c[1][1]} * c[2][0];
        v -= c[0][0] * x + c[0][1] * y + c[0][2] * z;
    }
    return v;
}

// Rough bounds of a polytope, for skipping pairs that cannot meet.
struct Bounds {
    double lo[3], hi[3];
};

Bounds bounds_of(const Geometry& g, const Polytope& p) {
    Bounds b{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (const Polytope::Corner& c : p.corners) {
        const HPoint& x = g.vertices[c.vertex];
        const double w = static_cast<double>(x.w);
        const double v[3] = {approx(x.x) / w, approx(x.y) / w, approx(x.z) / w};
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], v[k] - 1);
            b.hi[k] = std::max(b.hi[k], v[k] + 1);
        }
    }
    return b;
}

// Whether the brush check would turn the cell down: too little room inside
// (volume under 1/16 of the surface), or a face with fewer than three
// edges longer than a quarter unit. In double precision, as the check.
struct Measure {
    double area = 0, volume = 0;
    bool tiny_face = false;
};

Measure measure(const Geometry& g, const Polytope& p) {
    Measure m;
    std::vector<Vec3> at;
    for (const Polytope::Face& f : p.faces) {
        at.clear();
        for (std::uint32_t i = 0; i < f.count; ++i) {
            const HPoint& x = g.vertices[p.corners[f.first + i].vertex];
            const double w = static_cast<double>(x.w);
            at.push_back({approx(x.x) / w, approx(x.y) / w, approx(x.z) / w});
        }
        int long_edges = 0;
        Vec3 sum{};
        for (std::size_t i = 0; i < at.size(); ++i) {
            const Vec3 e = at[(i + 1) % at.size()] - at[i];
            if (dot(e, e) > 1.0 / 16) ++long_edges;
            sum = sum + cross(at[i], at[(i + 1) % at.size()]);
        }
        if (long_edges < 3) m.tiny_face = true;
        m.area += 0.5 * length(sum);
        m.volume += dot(at[0], sum) / 6.0;
    }
    return m;
}

bool thin(const Geometry& g, const Polytope& p) {
    const Measure m = measure(g, p);
    return m.tiny_face || m.volume < m.area / 16.0;
}

bool may_meet(const Bounds& a, const Bounds& b) {
    for (int k = 0; k < 3; ++k)
        if (a.hi[k] < b.lo[k] || b.hi[k] < a.lo[k]) return false;
    return true;
}

// What of `piece` lies outside `other`, as convex pieces appended to
// `out`; false when they do not meet (the piece stays whole).
bool subtract(Solver& sv, const Polytope& piece, const Polytope& other,
              std::vector<Polytope>& out) {
    const std::size_t start = out.size();
    Polytope cur = piece, back, front;
    // Each face's turned side is new geometry: charged to the budget.
    sv.g.tests += other.faces.size();
    for (const Polytope::Face& f : other.faces) {
        const std::uint32_t flipped_side = sv.g.add_side(turned(sv.g.sides[f.side]));
        if (!split(sv.g, cur, f.side, flipped_side, &back, &front)) sv.failed = true;
        if (back.empty()) {
            out.resize(start);
            return false;
        }
        if (!front.empty()) out.push_back(front);
        std::swap(cur, back);
    }
    return true;
}

// Takes `other`, within `box`, out of every piece, whose bounds piece_box
// holds: each new piece's bounds are worked out once, when it is made.
// True when something was taken out; next and next_box are scratch.
bool subtract_from_pieces(Solver& sv, std::vector<Polytope>& pieces, std::vector<Bounds>& piece_box,
                          const Polytope& other, const Bounds& box, std::vector<Polytope>& next,
                          std::vector<Bounds>& next_box) {
    bool took = false;
    next.clear();
    next_box.clear();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (may_meet(piece_box[k], box) && subtract(sv, pieces[k], other, next)) {
            took = true;
        } else {
            next.push_back(std::move(pieces[k]));
            next_box.push_back(piece_box[k]);
        }
        while (next_box.size() < next.size())
            next_box.push_back(bounds_of(sv.g, next[next_box.size()]));
    }
    pieces.swap(next);
    piece_box.swap(next_box);
    return took;
}

// A polytope from sides: the box clipped by each in turn.
Polytope from_sides(Solver& sv, const std::vector<std::uint32_t>& sides, const I3& lo,
                    const I3& hi) {
    Polytope p, next;
    make_box(sv.g, lo, hi, p);
    for (std::uint32_t s : sides) {
        if (!split(sv.g, p, s, s, &next, nullptr)) sv.failed = true;
        std::swap(p, next);
        if (p.empty()) break;
    }
    return p;
}

// A plane up to its orientation, as a key that puts a plane and its
// reverse together.
struct PlaneKey {
    std::int64_t n[3], d;
    bool operator<(const PlaneKey& o) const {
        return std::tie(n[0], n[1], n[2], d) < std::tie(o.n[0], o.n[1], o.n[2], o.d);
    }
    bool operator==(const PlaneKey& o) const { return !(*this < o) && !(o < *this); }
};

std::pair<PlaneKey, bool> key_of(const HPlane& p) {
    bool positive = p.n[0] > 0 || (p.n[0] == 0 && (p.n[1] > 0 || (p.n[1] == 0 && p.n[2] > 0)));
    const HPlane q = positive ? p : flipped(p);
    return {{{q.n[0], q.n[1], q.n[2]}, q.d}, positive};
}

// Drops the cells that are not alive; the others keep their order.
void keep_alive(std::vector<Polytope>& cells, const std::vector<bool>& alive) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (alive[i]) {
            if (kept != i) cells[kept] = std::move(cells[i]);
            ++kept;
        }
    cells.resize(kept);
}

// Merges neighbouring cells whose union is convex, until none is left.
// Cells A behind a plane and B in front of it, each with a face on it,
// make a convex union exactly when B lies behind every other plane of A
// and A behind every other plane of B; the union is then what those
// planes enclose.
void merge_cells(Solver& sv, std::vector<Polytope>& cells, const I3& lo, const I3& hi) {
    std::vector<bool> alive(cells.size(), true);
    std::vector<std::vector<std::uint32_t>> verts(cells.size());
    std::vector<Bounds> box(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        vertices_of(cells[i], verts[i]);
        box[i] = bounds_of(sv.g, cells[i]);
    }
    struct Entry {
        PlaneKey key;
        bool behind; // the cell lies behind the key's plane
        std::uint32_t cell, face;
    };
    // Whether every plane of cell x but its face `skip` holds cell y.
    const auto others_hold = [&](std::uint32_t x, std::uint32_t skip, std::uint32_t y) {
        for (std::uint32_t f = 0; f < cells[x].faces.size(); ++f) {
            if (f == skip) continue;
            const HPlane& pl = sv.g.sides[cells[x].faces[f].side].plane;
            for (std::uint32_t v : verts[y])
                if (sv.g.side_of(v, pl) > 0) return false;
        }
        return true;
    };
    const std::uint64_t budget = sv.g.tests + kBudget;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> sides;
    bool changed = true;
    while (changed && sv.g.tests <= budget && !too_big(sv.g)) {
        changed = false;
        entries.clear();
        for (std::uint32_t c = 0; c < cells.size(); ++c) {
            if (!alive[c]) continue;
            for (std::uint32_t f = 0; f < cells[c].faces.size(); ++f) {
                auto [k, positive] = key_of(sv.g.sides[cells[c].faces[f].side].plane);
                entries.push_back({k, positive, c, f});
            }
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.key, a.behind, a.cell) < std::tie(b.key, b.behind, b.cell);
        });
        std::vector<bool> touched(cells.size(), false);
        for (std::size_t i = 0; i < entries.size();) {
            std::size_t e = i;
            while (e < entries.size() && entries[e].key == entries[i].key) ++e;
            for (std::size_t a = i; a < e; ++a) {
                if (!entries[a].behind) continue;
                for (std::size_t b = i; b < e; ++b) {
                    if (entries[b].behind) continue;
                    const std::uint32_t ca = entries[a].cell, cb = entries[b].cell;
                    if (touched[ca] || touched[cb] || !alive[ca] || !alive[cb] ||
                        !may_meet(box[ca], box[cb]) || !others_hold(ca, entries[a].face, cb) ||
                        !others_hold(cb, entries[b].face, ca))
                        continue;
                    sides.clear();
                    const auto add = [&](std::uint32_t x, std::uint32_t skip) {
                        for (std::uint32_t f = 0; f < cells[x].faces.size(); ++f) {
                            if (f == skip) continue;
                            const std::uint32_t s = cells[x].faces[f].side;
                            bool known = false;
                            for (std::uint32_t t : sides)
                                known = known || sv.g.sides[t].plane == sv.g.sides[s].plane;
                            if (!known) sides.push_back(s);
                        }
                    };
                    add(ca, entries[a].face);
                    add(cb, entries[b].face);
                    if (sides.size() > kMaxPlanes) continue;
                    Polytope merged = from_sides(sv, sides, lo, hi);
                    if (sv.failed || merged.empty()) {
                        sv.failed = false;
                        continue;
                    }
                    cells[ca] = std::move(merged);
                    vertices_of(cells[ca], verts[ca]);
                    box[ca] = bounds_of(sv.g, cells[ca]);
                    alive[cb] = false;
                    touched[ca] = touched[cb] = true;
                    changed = true;
                }
            }
            i = e;
        }
    }
    keep_alive(cells, alive);
}

// Cells too thin for the brush check, each merged into the neighbour that
// makes the smallest brush holding both: the planes of either that hold
// the other enclose the two and, where their union is not quite convex, a
// little more, which overlaps a neighbour or stands out of the solid by
// about the thin cell's thickness. Better than the hole that leaving the
// cell out would open. A thin cell that no neighbour takes stays as it is.
void absorb_thin(Solver& sv, std::vector<Polytope>& cells, const I3& lo, const I3& hi) {
    std::vector<std::uint32_t> thin_cells;
    for (std::uint32_t i = 0; i < cells.size(); ++i)
        if (thin(sv.g, cells[i])) thin_cells.push_back(i);
    if (thin_cells.empty()) return;
    std::vector<bool> alive(cells.size(), true);
    std::vector<Bounds> box(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) box[i] = bounds_of(sv.g, cells[i]);
    std::vector<std::uint32_t> vw, vn, sides;
    const auto holds = [&](const HPlane& pl, const std::vector<std::uint32_t>& verts) {
        for (std::uint32_t v : verts)
            if (sv.g.side_of(v, pl) > 0) return false;
        return true;
    };
    const std::uint64_t budget = sv.g.tests + kBudget;
    for (std::uint32_t w : thin_cells) {
        if (!alive[w] || sv.g.tests > budget) continue;
        vertices_of(cells[w], vw);
        const Measure mw = measure(sv.g, cells[w]);
        const double vol_w = mw.volume;
        // A cell may count as thin for a face too small to keep while it
        // holds much room: what it may add when it goes into a neighbour is
        // bounded by what a thin cell of its surface holds, a sixteenth of
        // the surface.
        const double thin_w = std::min(vol_w, mw.area / 16);
        Polytope best;
        std::uint32_t best_n = 0;
        double best_excess = 0;
        for (std::uint32_t n = 0; n < cells.size(); ++n) {
            if (n == w || !alive[n] || !may_meet(box[w], box[n])) continue;
            // A neighbour across a face: a plane of one that is the other's
            // turned round.
            bool across = false;
            for (const Polytope::Face& a : cells[w].faces)
                for (const Polytope::Face& b : cells[n].faces)
                    across =
                        across || flipped(sv.g.sides[a.side].plane) == sv.g.sides[b.side].plane;
            if (!across) continue;
            vertices_of(cells[n], vn);
            sides.clear();
            const auto add = [&](const Polytope& c, const std::vector<std::uint32_t>& other) {
                for (const Polytope::Face& f : c.faces) {
                    const HPlane& pl = sv.g.sides[f.side].plane;
                    if (!holds(pl, other)) continue;
                    bool known = false;
                    for (std::uint32_t t : sides) known = known || sv.g.sides[t].plane == pl;
                    if (!known) sides.push_back(f.side);
                }
            };
            add(cells[w], vn);
            add(cells[n], vw);
            if (sides.size() > kMaxPlanes) continue;
            Polytope h = from_sides(sv, sides, lo, hi);
            if (sv.failed) {
                sv.failed = false;
                continue;
            }
            if (h.empty() || touches_box(sv.g, h) || thin(sv.g, h)) continue;
            const double excess = measure(sv.g, h).volume - vol_w - measure(sv.g, cells[n]).volume;
            if (best.empty() || excess < best_excess) {
                best = std::move(h);
                best_n = n;
                best_excess = excess;
            }
        }
        if (best.empty() || best_excess > std::max(1.0, 4 * thin_w)) continue;
        cells[best_n] = std::move(best);
        box[best_n] = bounds_of(sv.g, cells[best_n]);
        alive[w] = false;
    }
    keep_alive(cells, alive);
}

bool touches_box(const Geometry& g, const Polytope& p) {
    for (const Polytope::Face& f : p.faces)
        if (g.sides[f.side].box) return true;
    return false;
}

// Takes out pairs of faces with the same corners that run opposite ways:
// where two solids of one object meet face to face, neither face bounds
// their union. Such a pair adds nothing to any edge's balance.
void cancel_pairs(std::vector<Prepared>& faces) {
    struct Key {
        I3 c[3];   // the corners in order
        bool even; // the faces' order is an even turn of the sorted one
        std::uint32_t face;
    };
    std::vector<Key> keys;
    keys.reserve(faces.size());
    for (std::uint32_t i = 0; i < faces.size(); ++i) {
        Key k{{faces[i].c[0], faces[i].c[1], faces[i].c[2]}, true, i};
        // Sort three corners, counting the swaps.
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2 - a; ++b)
                if (k.c[b + 1] < k.c[b]) {
                    std::swap(k.c[b], k.c[b + 1]);
                    k.even = !k.even;
                }
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        return std::tie(x.c[0], x.c[1], x.c[2], x.even, x.face) <
               std::tie(y.c[0], y.c[1], y.c[2], y.even, y.face);
    });
    std::vector<bool> gone(faces.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t e = i;
        while (e < keys.size() && std::equal(keys[e].c, keys[e].c + 3, keys[i].c)) ++e;
        // [i, m) run one way, [m, e) the other; pair them off.
        std::size_t m = i;
        while (m < e && !keys[m].even) ++m;
        for (std::size_t a = i, b = m; a < m && b < e; ++a, ++b) {
            gone[keys[a].face] = gone[keys[b].face] = true;
            any = true;
        }
        i = e;
    }
    if (!any) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (!gone[i]) faces[kept++] = faces[i];
    faces.resize(kept);
}

// The convex cells that fill the object, cut one way: into `sv` (empty),
// with what was left out counted in `out`.
std::vector<Polytope> decompose(Solver& sv, std::span<const Prepared> prepared, const Parts& parts,
                                const I3& lo, const I3& hi, const Variant& variant, Built& out) {
    sv.faces = prepared;
    sv.budget = kBudget;
    // One side per distinct oriented plane, printed from its first face.
    {
        std::vector<std::pair<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>,
                              std::uint32_t>>
            keys;
        for (std::uint32_t i = 0; i < prepared.size(); ++i) {
            const HPlane h = plane_through(prepared[i].c[0], prepared[i].c[1], prepared[i].c[2]);
            keys.push_back({{h.n[0], h.n[1], h.n[2], h.d}, i});
        }
        std::sort(keys.begin(), keys.end());
        sv.face_side.assign(prepared.size(), 0);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i == 0 || keys[i].first != keys[i - 1].first) {
                const std::uint32_t f = keys[i].second;
                const Prepared& q = prepared[f];
                sv.face_side[f] = sv.g.add_side({plane_through(q.c[0], q.c[1], q.c[2]),
                                                 {q.c[0], q.c[1], q.c[2]},
                                                 q.texture,
                                                 false});
            } else {
                sv.face_side[keys[i].second] = sv.face_side[keys[i - 1].second];
            }
        }
    }

    std::vector<Polytope> solid;            // cells of the parts facing out, joined
    std::vector<Polytope> hollows;          // cells enclosed by parts facing in
    std::vector<std::uint32_t> hollow_part; // per hollow cell: which hollow part
    std::uint32_t hollow_parts = 0;
    std::vector<std::vector<std::uint32_t>> hollow_faces; // per hollow part
    // Joining and carving have a budget of their own.
    const std::uint64_t join_budget = kBudget + kBudget;
    bool joins_late = false;
    for (std::size_t part = 0; part < parts.ends.size(); ++part) {
        const std::uint32_t begin = part == 0 ? 0 : parts.ends[part - 1];
        std::span<const std::uint32_t> fs(parts.faces.data() + begin, parts.ends[part] - begin);
        if (parts.open_edges[part] > 0) {
            ++out.open_parts;
            out.open_edges += parts.open_edges[part];
            continue;
        }
        const I128 v = volume6(prepared, fs);
        const bool inward = v < 0;
        if (v == 0) {
            ++out.inside_out_parts;
            continue;
        }
        // A part facing in is built from its faces turned round.
        std::vector<Prepared> reversed;
        std::vector<std::uint32_t> turned_side;
        if (inward) {
            reversed.assign(prepared.begin(), prepared.end());
            turned_side.assign(sv.face_side.begin(), sv.face_side.end());
            constexpr std::uint32_t kNotYet = 0xFFFFFFFFu;
            std::vector<std::uint32_t> made(sv.g.sides.size(), kNotYet); // side -> turned side
            for (std::uint32_t f : fs) {
                std::swap(reversed[f].c[0], reversed[f].c[2]);
                reversed[f].n = {-reversed[f].n[0], -reversed[f].n[1], -reversed[f].n[2]};
                const std::uint32_t old = sv.face_side[f];
                if (made[old] == kNotYet) made[old] = sv.g.add_side(turned(sv.g.sides[old]));
                turned_side[f] = made[old];
            }
        }
        const std::span<const Prepared> use =
            inward ? std::span<const Prepared>(reversed) : sv.faces;
        std::vector<std::uint32_t> saved_side;
        if (inward) {
            saved_side.swap(sv.face_side);
            sv.face_side = turned_side;
        }
        const std::span<const Prepared> saved_faces = sv.faces;
        sv.faces = use;

        sv.cells.clear();
        sv.failed = false;
        if (is_convex(use, fs)) {
            std::vector<std::uint32_t> sides;
            std::vector<bool> seen(sv.g.sides.size(), false);
            for (std::uint32_t f : fs)
                if (!seen[sv.face_side[f]]) {
                    seen[sv.face_side[f]] = true;
                    sides.push_back(sv.face_side[f]);
                }
            if (sides.size() > kMaxPlanes) {
                ++out.left_out[static_cast<int>(Reason::too_many_planes)];
            } else {
                Polytope p = from_sides(sv, sides, lo, hi);
                if (!p.empty()) sv.cells.push_back(std::move(p));
            }
        } else {
            // Cells too thin for the brush check come of planes that pass
            // close by each other; other planes often avoid them.
            std::vector<Polytope> best_cells;
            std::size_t best_thin = 0;
            for (int attempt = 0; attempt < 3; ++attempt) {
                sv.cells.clear();
                build_part(sv, fs, lo, hi, attempt, variant);
                if (sv.failed) break;
                std::size_t n = 0;
                for (const Polytope& c : sv.cells)
                    if (thin(sv.g, c)) ++n;
                if (attempt == 0 || n < best_thin ||
                    (n == best_thin && sv.cells.size() < best_cells.size())) {
                    best_cells.swap(sv.cells);
                    best_thin = n;
                }
                if (best_thin == 0) break;
            }
            if (!sv.failed) sv.cells.swap(best_cells);
        }
        sv.faces = saved_faces;
        if (inward) sv.face_side.swap(saved_side);
        bool bad = false;
        for (const Polytope& c : sv.cells) bad = bad || touches_box(sv.g, c);
        if (sv.failed) {
            ++(sv.cells.size() > 2 * kMaxBrushes ? out.too_many_brushes_parts
                                                 : out.too_complex_parts);
            continue;
        }
        if (bad) {
            ++out.inside_out_parts;
            continue;
        }
        if (sv.cells.size() > kMaxBrushes) {
            merge_cells(sv, sv.cells, lo, hi);
            if (sv.cells.size() > kMaxBrushes) {
                ++out.too_many_brushes_parts;
                continue;
            }
        }
        if (inward) {
            for (Polytope& c : sv.cells) {
                hollows.push_back(std::move(c));
                hollow_part.push_back(hollow_parts);
            }
            hollow_faces.emplace_back(fs.begin(), fs.end());
            ++hollow_parts;
            ++sv.hollow_parts;
            continue;
        }
        // Join: a new cell keeps only what no earlier cell holds. Each
        // piece's bounds are worked out once, when it is made.
        std::vector<Polytope> pieces, next;
        std::vector<Bounds> piece_box, next_box;
        const std::size_t earlier = solid.size();
        std::vector<Bounds> eb;
        for (std::size_t i = 0; i < earlier; ++i) eb.push_back(bounds_of(sv.g, solid[i]));
        for (Polytope& c : sv.cells) {
            pieces.clear();
            piece_box.clear();
            piece_box.push_back(bounds_of(sv.g, c));
            pieces.push_back(std::move(c));
            for (std::size_t i = 0; i < earlier && !pieces.empty() && !joins_late; ++i) {
                // The scan over the earlier cells is charged to the budget,
                // and so is the geometry it makes.
                sv.g.tests += pieces.size();
                if (sv.g.tests > join_budget || too_big(sv.g)) {
                    // Out of time: what is left is written as it is, over
                    // the earlier parts, and the part is reported.
                    joins_late = true;
                    ++out.too_complex_parts;
                    break;
                }
                subtract_from_pieces(sv, pieces, piece_box, solid[i], eb[i], next, next_box);
            }
            for (Polytope& p : pieces) solid.push_back(std::move(p));
        }
    }
    // Carve the hollows. A part facing in that carves nothing encloses no
    // solid: it is a part turned inside out.
    if (hollow_parts > 0) {
        std::vector<bool> carves(hollow_parts, false);
        bool carves_late = false;
        std::vector<Polytope> next, carved, pieces;
        // The bounds of each hollow cell and of each piece, worked out once.
        std::vector<Bounds> hollow_box, piece_box, next_box;
        for (const Polytope& h : hollows) hollow_box.push_back(bounds_of(sv.g, h));
        // Takes hollow part `hp` out of `in` by its cells.
        const auto subtract_part = [&](std::uint32_t hp, std::vector<Polytope>& in) {
            piece_box.clear();
            for (const Polytope& p : in) piece_box.push_back(bounds_of(sv.g, p));
            for (std::size_t h = 0; h < hollows.size(); ++h)
                if (hollow_part[h] == hp && subtract_from_pieces(sv, in, piece_box, hollows[h],
                                                                 hollow_box[h], next, next_box))
                    carves[hp] = true;
        };
        // Or, one hollow part after another, each piece cut by the hollow's
        // faces themselves, as a part is cut from its box: no cuts between
        // the hollow's own cells. A piece that the faces miss, or that
        // fails, is carved by the cells.
        if (variant.carve) {
            std::vector<Polytope> one, done;
            sv.budget = join_budget + kBudget;
            for (Polytope& c : solid) {
                pieces.clear();
                pieces.push_back(std::move(c));
                for (std::uint32_t hp = 0; hp < hollow_parts && !carves_late; ++hp) {
                    done.clear();
                    for (Polytope& p : pieces) {
                        if (sv.g.tests > join_budget + kBudget || too_big(sv.g)) {
                            if (!carves_late) ++out.too_complex_parts;
                            carves_late = true;
                        }
                        sv.cells.clear();
                        sv.failed = false;
                        if (!carves_late) build_part(sv, hollow_faces[hp], lo, hi, 0, variant, &p);
                        if (carves_late || sv.failed || sv.missed) {
                            one.clear();
                            one.push_back(std::move(p));
                            if (!carves_late) subtract_part(hp, one);
                            for (Polytope& q : one) done.push_back(std::move(q));
                            continue;
                        }
                        carves[hp] = true;
                        for (Polytope& q : sv.cells) done.push_back(std::move(q));
                    }
                    pieces.swap(done);
                }
                for (Polytope& p : pieces) carved.push_back(std::move(p));
            }
        } else {
            for (Polytope& c : solid) {
                pieces.clear();
                piece_box.clear();
                piece_box.push_back(bounds_of(sv.g, c));
                pieces.push_back(std::move(c));
                for (std::size_t h = 0; h < hollows.size(); ++h) {
                    if (sv.g.tests > join_budget + kBudget || too_big(sv.g)) {
                        // Out of time: the hollows not yet carved are left out.
                        if (!carves_late) ++out.too_complex_parts;
                        carves_late = true;
                        break;
                    }
                    if (subtract_from_pieces(sv, pieces, piece_box, hollows[h], hollow_box[h], next,
                                             next_box))
                        carves[hollow_part[h]] = true;
                }
                for (Polytope& p : pieces) carved.push_back(std::move(p));
            }
        }
        sv.failed = false;
        sv.cells.clear();
        solid.swap(carved);
        if (!carves_late)
            for (bool c : carves) out.inside_out_parts += c ? 0 : 1;
    }
    merge_cells(sv, solid, lo, hi);
    absorb_thin(sv, solid, lo, hi);
    return solid;
}

// The ways of cutting an object tried in turn, the first alone on an object
// that takes much work: upright folds and balanced splits, which suit
// curved surfaces; level folds, which suit arches; splits by the fewest
// fragments cut, which suit blocks with pits and steps; then the same with
// planes through pairs of parallel reflex edges, which suit outlines drawn
// out into prisms (mouldings, letters, trims); and, last, with the hollows
// carved by their faces. The second way through pairs runs only where the
// first finds such planes, and the carving only on an object with hollows.
constexpr Variant kVariants[] = {
    {Lean::upright, 0, true},        {Lean::level, 2, true},
    {Lean::upright, 0, false},       {Lean::level, 0, false},
    {Lean::upright, 1, true},        {Lean::upright, 0, true, true},
    {Lean::upright, 0, false, true}, {Lean::upright, 0, true, false, true},
};
// Side tests past which no further way is tried (about a tenth of a
// second): the first way's count foretells each other's, so a way runs
// only while the ways after the first stay within it.
constexpr std::uint64_t kSearch = 4'000'000;

// What a way of cutting left out, then how many of its cells are too thin
// for the brush check, then how many cells: the fewer the better.
struct Score {
    std::uint32_t failed, thin;
    std::size_t cells;
    bool operator<(const Score& o) const {
        return std::tie(failed, thin, cells) < std::tie(o.failed, o.thin, o.cells);
    }
};

Score score_of(const Geometry& g, const std::vector<Polytope>& cells, const Built& counts) {
    Score r{counts.too_complex_parts + counts.too_many_brushes_parts + counts.inside_out_parts +
                counts.left_out[static_cast<int>(Reason::too_many_planes)],
            0, cells.size()};
    for (const Polytope& c : cells) r.thin += thin(g, c) ? 1u : 0u;
    return r;
}

} // namespace

void build_solid(std::span<const Face> faces, Built& out, CheckScratch& s) {
    std::vector<Prepared> prepared;
    prepared.reserve(faces.size());
    {
        Prepared p{};
        for (std::uint32_t i = 0; i < faces.size(); ++i)
            if (prepare(faces, i, p, out)) prepared.push_back(p);
    }
    cancel_pairs(prepared);
    if (prepared.empty()) return;

    Parts parts;
    find_parts(prepared, parts);

    // The bounds of the whole object, one unit beyond its corners.
    I3 lo = prepared[0].c[0], hi = lo;
    for (const Prepared& p : prepared)
        for (const I3& c : p.c)
            for (std::size_t k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k] - 1);
                hi[k] = std::max(hi[k], c[k] + 1);
            }

    // Each way of cutting is exact; the one that leaves the fewest brushes
    // is kept (the first of those that tie).
    Solver sv;
    Built counts;
    std::vector<Polytope> solid = decompose(sv, prepared, parts, lo, hi, kVariants[0], counts);
    Score kept = score_of(sv.g, solid, counts);
    std::uint64_t spent = 0;
    // The ways through pairs of reflex edges are tried only while the
    // first of them finds such planes, and the carving only where the
    // object has hollows: without, each repeats a way before.
    bool pairs_found = true, hollows_found = sv.hollow_parts > 0;
    for (std::size_t v = 1; v < std::size(kVariants); ++v) {
        if (spent + sv.g.tests > kSearch) break;
        if ((kVariants[v].pairs && !pairs_found) || (kVariants[v].carve && !hollows_found))
            continue;
        Solver other;
        Built other_counts;
        std::vector<Polytope> cells =
            decompose(other, prepared, parts, lo, hi, kVariants[v], other_counts);
        spent += other.g.tests;
        if (kVariants[v].pairs) pairs_found = other.pair_planes > 0;
        const Score score = score_of(other.g, cells, other_counts);
        if (score < kept) {
            kept = score;
            std::swap(sv, other);
            solid.swap(cells);
            counts = other_counts;
        }
    }
    out.open_parts += counts.open_parts;
    out.open_edges += counts.open_edges;
    out.inside_out_parts += counts.inside_out_parts;
    out.too_many_brushes_parts += counts.too_many_brushes_parts;
    out.too_complex_parts += counts.too_complex_parts;
    for (int r = 0; r < kReasons; ++r) out.left_out[r] += counts.left_out[r];

    // A plane of a brush is printed from the first face on it that lies in
    // the brush's side there (turned round where the brush lies in front of
    // the face), so that it takes that face's texture and a convex part
    // prints as direct mode prints it; from the nearest face on it where no
    // face's middle lies in that side; a fold's plane from its own points.
    struct OnPlane {
        std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> key;
        std::uint32_t face;
        Vec3 centre;
    };
    std::vector<OnPlane> on_plane;
    on_plane.reserve(prepared.size());
    for (std::uint32_t i = 0; i < prepared.size(); ++i) {
        const Prepared& q = prepared[i];
        const HPlane h = plane_through(q.c[0], q.c[1], q.c[2]);
        on_plane.push_back({{h.n[0], h.n[1], h.n[2], h.d},
                            i,
                            (to_vec(q.c[0]) + to_vec(q.c[1]) + to_vec(q.c[2])) * (1.0 / 3.0)});
    }
    std::sort(on_plane.begin(), on_plane.end(), [](const OnPlane& a, const OnPlane& b) {
        return std::tie(a.key, a.face) < std::tie(b.key, b.face);
    });
    std::vector<Vec3> corner;
    // Whether p lies in the convex polygon `corner` of plane normal n.
    const auto inside = [&](const HPlane& h, Vec3 p) {
        const Vec3 n{static_cast<double>(h.n[0]), static_cast<double>(h.n[1]),
                     static_cast<double>(h.n[2])};
        const double scale = length(n);
        for (std::size_t k = 0; k < corner.size(); ++k) {
            const Vec3 a = corner[k], b = corner[(k + 1) % corner.size()];
            // Outside the edge a -> b by more than a hair.
            if (dot(cross(b - a, p - a), n) < -1e-6 * scale * length(b - a)) return false;
        }
        return true;
    };
    // `h`: the plane looked up; `facing`: the brush's side, whose corners
    // run counter-clockwise about its normal.
    const auto pick = [&](const HPlane& h, const HPlane& facing, Vec3 at) -> const OnPlane* {
        const auto key = std::make_tuple(h.n[0], h.n[1], h.n[2], h.d);
        auto it = std::lower_bound(on_plane.begin(), on_plane.end(), key,
                                   [](const OnPlane& a, const auto& k) { return a.key < k; });
        const OnPlane* best = nullptr;
        double best_d = 0;
        for (; it != on_plane.end() && it->key == key; ++it) {
            if (inside(facing, it->centre)) return &*it;
            const Vec3 d = it->centre - at;
            if (best == nullptr || dot(d, d) < best_d) {
                best = &*it;
                best_d = dot(d, d);
            }
        }
        return best;
    };
    for (const Polytope& c : solid) {
        const std::size_t first = out.planes.size();
        for (const Polytope::Face& f : c.faces) {
            const Side& side = sv.g.sides[f.side];
            Vec3 at{};
            corner.clear();
            for (std::uint32_t k = 0; k < f.count; ++k) {
                const HPoint& x = sv.g.vertices[c.corners[f.first + k].vertex];
                const double w = static_cast<double>(x.w);
                corner.push_back({approx(x.x) / w, approx(x.y) / w, approx(x.z) / w});
                at = at + corner.back();
            }
            at = at * (1.0 / static_cast<double>(f.count));
            if (const OnPlane* o = pick(side.plane, side.plane, at); o != nullptr) {
                const Prepared& q = prepared[o->face];
                out.planes.push_back(face_plane(q));
            } else if (const OnPlane* r = pick(flipped(side.plane), side.plane, at); r != nullptr) {
                const Prepared& q = prepared[r->face];
                out.planes.push_back(face_plane(q, true));
            } else {
                out.planes.push_back(make_plane(side.p[0], side.p[1], side.p[2], side.texture));
            }
        }
        finish_brush(out, first, s);
    }
}

} // namespace modes
