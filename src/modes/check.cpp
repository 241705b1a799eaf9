// The brush check: the solid behind a brush's planes, found as a compiler
// finds it, by clipping a box far beyond kMaxCoord with every plane in turn.
// Polygons are kept in double precision; the planes themselves are exact.
//
// The brushes that face, normal and height mode make by the thousand, a
// pyramid of 4 planes and a prism of 5, are decided in closed form first:
// their corners are known from how their planes are printed, so exact
// integer tests tell whether the planes close that solid, and its volume,
// surface and edges come from its corners. Where a quantity lies too near
// a limit for the closed form to be sure that clipping decides the same,
// or the planes do not have that shape, the brush is clipped.
#include <algorithm>
#include <array>
#include <cmath>

#include "modes/geom.h"

namespace modes {

namespace {

// Half the side of the starting box. A solid that still touches it is
// unbounded (or reaches so far that no compiler would keep it).
constexpr double kBox = 4.0 * static_cast<double>(kMaxCoord);
// A corner this close to a plane lies on it.
constexpr double kOn = 1e-6;
// A face needs 3 edges at least this long, or the compiler crunches it
// away as too small (it uses 0.2).
constexpr double kMinEdge = 0.25;
// Room inside: volume over surface area. A convex solid with V >= t * A
// holds a ball of radius t, so this keeps slivers out.
constexpr double kMinThickness = 1.0 / 16.0;

using Poly = CheckScratch::Poly;

void bound(Poly& p, const std::vector<Vec3>& pool) {
    Vec3 c{};
    for (std::uint32_t i = 0; i < p.count; ++i) c = c + pool[p.first + i];
    c = c * (1.0 / static_cast<double>(p.count));
    double r2 = 0;
    for (std::uint32_t i = 0; i < p.count; ++i) {
        Vec3 d = pool[p.first + i] - c;
        r2 = std::max(r2, dot(d, d));
    }
    p.centre = c;
    p.radius = std::sqrt(r2);
}

void add_poly(CheckScratch& s, std::int32_t plane, std::uint32_t first) {
    Poly p{plane, first, static_cast<std::uint32_t>(s.pool.size()) - first, {}, 0};
    if (p.count < 3) {
        s.pool.resize(first);
        return;
    }
    bound(p, s.pool);
    s.next_polys.push_back(p);
}

void start_box(CheckScratch& s) {
    s.pool.clear();
    s.polys.clear();
    s.next_polys.clear();
    const double b = kBox;
    // Corners of each side of the box, x- x+ y- y+ z- z+.
    const Vec3 sides[6][4] = {
        {{-b, -b, -b}, {-b, -b, b}, {-b, b, b}, {-b, b, -b}},
        {{b, -b, -b}, {b, b, -b}, {b, b, b}, {b, -b, b}},
        {{-b, -b, -b}, {b, -b, -b}, {b, -b, b}, {-b, -b, b}},
        {{-b, b, -b}, {-b, b, b}, {b, b, b}, {b, b, -b}},
        {{-b, -b, -b}, {-b, b, -b}, {b, b, -b}, {b, -b, -b}},
        {{-b, -b, b}, {b, -b, b}, {b, b, b}, {-b, b, b}},
    };
    for (const auto& side : sides) {
        auto first = static_cast<std::uint32_t>(s.pool.size());
        for (const Vec3& v : side) s.pool.push_back(v);
        add_poly(s, -1, first);
    }
    s.polys.swap(s.next_polys);
}

// A number that grows with the angle atan2(y, x) gives, from -2 at -pi to
// 2 at pi, cut where atan2 is cut and signed as it is at zeros: sorting by
// it sorts as by the angle, without computing one.
double pseudo_angle(double y, double x) {
    const double a = std::fabs(x) + std::fabs(y);
    const double p = a == 0 ? (std::signbit(x) ? 2.0 : 0.0) : 1.0 - x / a;
    return std::signbit(y) ? -p : p;
}

// The cut points of one plane, in order around it, as a new polygon.
void close_cut(CheckScratch& s, std::int32_t plane, Vec3 n) {
    if (s.cut.size() < 3) return;
    Vec3 c{};
    for (const Vec3& p : s.cut) c = c + p;
    c = c * (1.0 / static_cast<double>(s.cut.size()));
    Vec3 a = std::fabs(n.x) < 0.6 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 u = cross(n, a);
    u = u * (1.0 / length(u));
    Vec3 v = cross(n, u);
    s.order.clear();
    for (std::uint32_t i = 0; i < s.cut.size(); ++i) {
        Vec3 d = s.cut[i] - c;
        s.order.emplace_back(pseudo_angle(dot(d, v), dot(d, u)), i);
    }
    std::sort(s.order.begin(), s.order.end());
    auto first = static_cast<std::uint32_t>(s.pool.size());
    auto near = [](Vec3 p, Vec3 q) {
        Vec3 d = p - q;
        return dot(d, d) < kOn * kOn;
    };
    for (const auto& o : s.order) {
        const Vec3 p = s.cut[o.second];
        if (s.pool.size() > first && near(s.pool.back(), p)) continue;
        s.pool.push_back(p);
    }
    while (s.pool.size() > first + 1 && near(s.pool.back(), s.pool[first])) s.pool.pop_back();
    add_poly(s, plane, first);
}

void clip(CheckScratch& s, std::int32_t plane, Vec3 n, double d) {
    s.next_polys.clear();
    s.cut.clear();
    for (const Poly& p : s.polys) {
        double sc = dot(n, p.centre) - d;
        if (sc < -(p.radius + kOn)) {
            s.next_polys.push_back(p);
            continue;
        }
        if (sc > p.radius + kOn) continue;
        s.side.clear();
        bool any_in = false, any_out = false;
        for (std::uint32_t i = 0; i < p.count; ++i) {
            double si = dot(n, s.pool[p.first + i]) - d;
            s.side.push_back(si);
            if (si < -kOn) any_in = true;
            if (si > kOn) any_out = true;
            if (si >= -kOn && si <= kOn) s.cut.push_back(s.pool[p.first + i]);
        }
        // Outside, or lying in the plane: the new plane's face replaces it.
        if (!any_in) continue;
        if (!any_out) {
            s.next_polys.push_back(p);
            continue;
        }
        auto first = static_cast<std::uint32_t>(s.pool.size());
        for (std::uint32_t i = 0; i < p.count; ++i) {
            std::uint32_t j = i + 1 == p.count ? 0 : i + 1;
            double sa = s.side[i], sb = s.side[j];
            Vec3 a = s.pool[p.first + i];
            if (sa <= kOn) s.pool.push_back(a);
            if ((sa < -kOn && sb > kOn) || (sa > kOn && sb < -kOn)) {
                Vec3 b = s.pool[p.first + j];
                Vec3 x = a + (b - a) * (sa / (sa - sb));
                s.pool.push_back(x);
                s.cut.push_back(x);
            }
        }
        add_poly(s, p.plane, first);
    }
    close_cut(s, plane, n);
    s.polys.swap(s.next_polys);

    // Polygons that were cut leave their old corners behind in the pool.
    std::size_t live = 0;
    for (const Poly& p : s.polys) live += p.count;
    if (s.pool.size() > 2 * live + 4096) {
        s.cut.clear();
        for (Poly& p : s.polys) {
            auto first = static_cast<std::uint32_t>(s.cut.size());
            for (std::uint32_t i = 0; i < p.count; ++i) s.cut.push_back(s.pool[p.first + i]);
            p.first = first;
        }
        s.pool.swap(s.cut);
        s.cut.clear();
    }
}

bool is_tiny(const Poly& p, const std::vector<Vec3>& pool) {
    int long_edges = 0;
    for (std::uint32_t i = 0; i < p.count; ++i) {
        std::uint32_t j = i + 1 == p.count ? 0 : i + 1;
        Vec3 e = pool[p.first + j] - pool[p.first + i];
        if (dot(e, e) > kMinEdge * kMinEdge) ++long_edges;
    }
    return long_edges < 3;
}

double area(const Poly& p, const std::vector<Vec3>& pool) {
    Vec3 sum{};
    const Vec3 o = pool[p.first];
    for (std::uint32_t i = 1; i + 1 < p.count; ++i)
        sum = sum + cross(pool[p.first + i] - o, pool[p.first + i + 1] - o);
    return 0.5 * length(sum);
}

// The closed forms.

__extension__ using Wide = __int128;
using W3 = std::array<Wide, 3>;

// Exact for normals of points within kMaxCoord: components below 2^40, so
// a cross product's below 2^81 and its product with a normal below 2^123.
W3 wide_cross(const I3& a, const I3& b) {
    return {Wide{a[1]} * b[2] - Wide{a[2]} * b[1], Wide{a[2]} * b[0] - Wide{a[0]} * b[2],
            Wide{a[0]} * b[1] - Wide{a[1]} * b[0]};
}
Wide wide_dot(const I3& a, const W3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double to_double(Wide w) {
    return static_cast<double>(w);
}

// How far from a limit a measure must be, relative to it, before the
// closed form decides: clipping in double precision computes the same
// measures with errors many times smaller.
constexpr double kSure = 1e-7;
// A solid with no point at this distance inside all of its planes is one
// that clipping surely finds empty.
constexpr double kSurelyEmpty = 1e-3;

int next(int i) {
    return i == 2 ? 0 : i + 1;
}

// 1 where 16 * volume is surely at least the area, 0 where surely below.
int room(double volume, double area) {
    if (16.0 * volume > area * (1 + kSure)) return 1;
    if (16.0 * volume < area * (1 - kSure)) return 0;
    return -1;
}

// Face mode's pyramid: the face (c0, c1, c2), then for each edge c[i] ->
// c[j] the plane (c[j], c[i], apex). Its planes are the sides of the
// tetrahedron c0 c1 c2 apex, each printed from three of its corners.
bool pyramid(std::span<const Plane> planes, const CheckScratch& s, Reason& r) {
    const I3 c[3] = {point(planes[0], 0), point(planes[0], 1), point(planes[0], 2)};
    const I3 apex = point(planes[1], 2);
    for (int i = 0; i < 3; ++i) {
        const Plane& side = planes[static_cast<std::size_t>(1 + i)];
        if (point(side, 0) != c[next(i)] || point(side, 1) != c[i] || point(side, 2) != apex)
            return false;
    }
    // Where each plane's opposite corner lies: all strictly inside, the
    // tetrahedron; all strictly outside, planes that face into it and so
    // hold no point at all.
    const I3* n = s.exact_normal.data();
    std::int64_t opposite[4] = {dot(n[0], apex - c[1]), 0, 0, 0};
    for (int i = 0; i < 3; ++i) opposite[1 + i] = dot(n[1 + i], c[next(next(i))] - c[i]);
    const bool inside = std::all_of(opposite, opposite + 4, [](std::int64_t v) { return v < 0; });
    const bool outside = std::all_of(opposite, opposite + 4, [](std::int64_t v) { return v > 0; });
    if (!inside && !outside) return false;
    // Six times the volume, and twice the area. Every edge joins two whole
    // points, a unit long at least, so every side makes a face.
    const double six_volume = std::fabs(static_cast<double>(opposite[0]));
    double twice_area = 0;
    for (int i = 0; i < 4; ++i) twice_area += length(to_vec(n[i]));
    if (inside) {
        const int ok = room(six_volume / 6.0, twice_area / 2.0);
        if (ok < 0) return false;
        r = ok == 1 ? Reason::ok : Reason::no_room;
        return true;
    }
    // The areas times each plane's distance add up to three times the
    // volume, the same at every point: every point lies outside some plane
    // by at least 3 V / A.
    if (six_volume < kSurelyEmpty * twice_area) return false;
    r = Reason::no_room;
    return true;
}

// Normal and height mode's prism: the face (c0, c1, c2), then for each edge
// c[i] -> c[j] a plane printed from its two ends (in either order) and a
// point behind, then a back plane. Corner c[k] lies on the face and on the
// sides of the two edges that meet there; the line where those sides
// meet runs back from it to the back plane. Where every such corner, front
// and back, lies strictly inside the two planes it is not on, the planes
// close exactly the prism of those six corners: each is a vertex whose
// three edges lead to three others of them.
bool prism(std::span<const Plane> planes, const CheckScratch& s, Reason& r) {
    const I3 c[3] = {point(planes[0], 0), point(planes[0], 1), point(planes[0], 2)};
    for (int i = 0; i < 3; ++i) {
        const Plane& side = planes[static_cast<std::size_t>(1 + i)];
        const I3 a = point(side, 0), b = point(side, 1);
        if (!((a == c[i] && b == c[next(i)]) || (a == c[next(i)] && b == c[i]))) return false;
    }
    const I3* n = s.exact_normal.data();
    const I3 on_back = point(planes[4], 1);
    Vec3 front[3], back[3];
    for (int k = 0; k < 3; ++k) {
        // Side k - 1 runs into c[k], side k out of it, side k + 1 faces it.
        const int into = next(next(k)), across = next(k);
        const I3& n_across = n[1 + across];
        const std::int64_t in_across =
            dot(n_across, point(planes[static_cast<std::size_t>(1 + across)], 1) - c[k]);
        const std::int64_t in_back = dot(n[4], on_back - c[k]);
        if (in_across <= 0 || in_back <= 0) return false;
        // The back corner c[k] + t line, t = in_back / (n_back . line).
        const W3 line = wide_cross(n[1 + into], n[1 + k]);
        const Wide to_face = wide_dot(n[0], line), to_back = wide_dot(n[4], line);
        // A corner where the planes meet in a line has no vertex there; a
        // back corner in front of the face lies outside it.
        if (to_face == 0 || to_back == 0 || (to_face > 0) == (to_back > 0)) return false;
        // Strictly inside the side across: in_across > t (n_across . line).
        const double lhs = static_cast<double>(in_across) * to_double(to_back);
        const double rhs = static_cast<double>(in_back) * to_double(wide_dot(n_across, line));
        const double over = to_back > 0 ? lhs - rhs : rhs - lhs;
        if (!(over > kSure * (std::fabs(lhs) + std::fabs(rhs)))) return false;
        const double t = static_cast<double>(in_back) / to_double(to_back);
        front[k] = to_vec(c[k] - c[0]);
        back[k] =
            front[k] + Vec3{to_double(line[0]) * t, to_double(line[1]) * t, to_double(line[2]) * t};
        // Clipping starts from a box: a corner near or beyond it is the
        // box's to decide.
        const Vec3 at = back[k] + to_vec(c[0]);
        constexpr double kInBox = 0.5 * kBox;
        if (!(std::fabs(at.x) < kInBox && std::fabs(at.y) < kInBox && std::fabs(at.z) < kInBox))
            return false;
    }
    // Every side makes a face where its polygon has 3 edges over a quarter
    // unit. The front edges join whole points; the back and side edges
    // must all be surely long (a short one is clipped).
    constexpr double kQuarter2 = kMinEdge * kMinEdge;
    for (int k = 0; k < 3; ++k) {
        const Vec3 side = back[k] - front[k], edge = back[next(k)] - back[k];
        if (!(dot(side, side) > kQuarter2 * (1 + 1e-3)) ||
            !(dot(edge, edge) > kQuarter2 * (1 + 1e-3)))
            return false;
    }
    // The prism as three tetrahedra, all turned the same way.
    auto six = [](Vec3 a, Vec3 b, Vec3 c2, Vec3 d) { return dot(b - a, cross(c2 - a, d - a)); };
    const double t0 = six(front[0], front[1], front[2], back[0]);
    const double t1 = six(front[1], front[2], back[0], back[1]);
    const double t2 = six(front[2], back[0], back[1], back[2]);
    if (!((t0 > 0 && t1 > 0 && t2 > 0) || (t0 < 0 && t1 < 0 && t2 < 0))) return false;
    const double volume = std::fabs(t0 + t1 + t2) / 6.0;
    double twice_area = length(to_vec(n[0])) + length(cross(back[1] - back[0], back[2] - back[0]));
    for (int i = 0; i < 3; ++i) {
        const int j = next(i);
        twice_area += length(cross(back[j] - front[i], back[i] - front[j]));
    }
    const int ok = room(volume, twice_area / 2.0);
    if (ok < 0) return false;
    r = ok == 1 ? Reason::ok : Reason::no_room;
    return true;
}

// Decides a pyramid or prism brush without clipping, where it can: true
// with the reason, or false where the brush is to be clipped.
bool closed_form(std::span<const Plane> planes, const CheckScratch& s, Reason& r) {
    if (planes.size() == 4) return pyramid(planes, s, r);
    if (planes.size() == 5) return prism(planes, s, r);
    return false;
}

// What every check tests first, exactly: the number of planes, the range
// of their points, and three points on one line. Reason::ok when the brush
// passes, with every plane's normal in s.exact_normal.
Reason screen(std::span<const Plane> planes, CheckScratch& s) {
    s.has_face.assign(planes.size(), 0);
    if (planes.size() < 4) return Reason::too_few_planes;
    if (planes.size() > kMaxPlanes) return Reason::too_many_planes;
    for (const Plane& pl : planes)
        for (int k = 0; k < 3; ++k)
            if (!in_range(point(pl, k))) return Reason::out_of_range;
    s.exact_normal.clear();
    for (const Plane& pl : planes) {
        I3 n = plane_normal(point(pl, 0), point(pl, 1), point(pl, 2));
        if (is_zero(n)) return Reason::collinear;
        s.exact_normal.push_back(n);
    }
    return Reason::ok;
}

Reason clipped(std::span<const Plane> planes, CheckScratch& s) {
    s.normal.clear();
    s.offset.clear();
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const I3& n = s.exact_normal[i];
        Vec3 v = to_vec(n);
        double len = length(v);
        s.normal.push_back(v * (1.0 / len));
        s.offset.push_back(static_cast<double>(dot(n, point(planes[i], 1))) / len);
    }

    start_box(s);
    for (std::size_t i = 0; i < planes.size() && !s.polys.empty(); ++i)
        clip(s, static_cast<std::int32_t>(i), s.normal[i], s.offset[i]);
    if (s.polys.empty()) return Reason::no_room;

    Vec3 ref{};
    std::size_t corners = 0;
    for (const Poly& p : s.polys) {
        if (p.plane < 0) return Reason::unbounded;
        ref = ref + p.centre * static_cast<double>(p.count);
        corners += p.count;
    }
    ref = ref * (1.0 / static_cast<double>(corners));
    double total_area = 0, volume = 0;
    for (const Poly& p : s.polys) {
        auto i = static_cast<std::size_t>(p.plane);
        double a = area(p, s.pool);
        total_area += a;
        volume += a * (s.offset[i] - dot(s.normal[i], ref)) / 3.0;
        if (!is_tiny(p, s.pool)) s.has_face[i] = 1;
    }
    if (!(volume > 0) || volume < kMinThickness * total_area) return Reason::no_room;
    for (std::uint8_t f : s.has_face)
        if (f == 0) return Reason::plane_without_face;
    return Reason::ok;
}

} // namespace

Reason analyse_clipped(std::span<const Plane> planes, CheckScratch& s) {
    const Reason r = screen(planes, s);
    return r == Reason::ok ? clipped(planes, s) : r;
}

bool decided_in_closed_form(std::span<const Plane> planes, CheckScratch& s, Reason& r) {
    return screen(planes, s) == Reason::ok && closed_form(planes, s, r);
}

Reason analyse_brush(std::span<const Plane> planes, CheckScratch& s) {
    Reason r = screen(planes, s);
    if (r != Reason::ok) return r;
    if (closed_form(planes, s, r)) {
        if (r == Reason::ok) s.has_face.assign(planes.size(), 1);
        return r;
    }
    return clipped(planes, s);
}

Reason check_brush(std::span<const Plane> planes) {
    CheckScratch s;
    return analyse_brush(planes, s);
}

void finish_brush(Built& out, std::size_t first, CheckScratch& s) {
    for (;;) {
        std::span<const Plane> brush(out.planes.data() + first, out.planes.size() - first);
        Reason r = analyse_brush(brush, s);
        if (r == Reason::ok) {
            out.ends.push_back(static_cast<std::uint32_t>(out.planes.size()));
            ++out.brushes;
            if (out.planes.size() >= kBatchPlanes) hand_over(out);
            return;
        }
        if (r != Reason::plane_without_face) {
            out.planes.resize(first);
            ++out.left_out[static_cast<int>(r)];
            return;
        }
        std::size_t kept = first;
        for (std::size_t i = first; i < out.planes.size(); ++i)
            if (s.has_face[i - first] != 0) out.planes[kept++] = out.planes[i];
        out.planes.resize(kept);
    }
}

} // namespace modes
