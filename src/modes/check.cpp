// The brush check: the solid behind a brush's planes, found as a compiler
// finds it, by clipping a box far beyond kMaxCoord with every plane in turn.
// Polygons are kept in double precision; the planes themselves are exact.
#include <algorithm>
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
        s.order.emplace_back(std::atan2(dot(d, v), dot(d, u)), i);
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

} // namespace

Reason analyse_brush(std::span<const Plane> planes, CheckScratch& s) {
    s.has_face.assign(planes.size(), 0);
    if (planes.size() < 4) return Reason::too_few_planes;
    if (planes.size() > kMaxPlanes) return Reason::too_many_planes;
    for (const Plane& pl : planes)
        for (int k = 0; k < 3; ++k)
            if (!in_range(point(pl, k))) return Reason::out_of_range;
    s.normal.clear();
    s.offset.clear();
    for (const Plane& pl : planes) {
        I3 n = plane_normal(point(pl, 0), point(pl, 1), point(pl, 2));
        if (is_zero(n)) return Reason::collinear;
        Vec3 v = to_vec(n);
        double len = length(v);
        s.normal.push_back(v * (1.0 / len));
        s.offset.push_back(static_cast<double>(dot(n, point(pl, 1))) / len);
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
