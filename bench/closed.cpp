// Closed meshes for the solid-mode rows: a wall of arched windows, a ring
// of a moulding, a block of carved dents, and boxes round hollows.
#include "closed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace closed {

namespace {

using P2 = std::array<std::int64_t, 2>;

const double kPi = std::acos(-1.0);

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_gen: %s\n", what);
    std::exit(1);
}

// Twice the signed area of a, b, c: > 0 when they turn counter-clockwise.
std::int64_t turn(const P2& a, const P2& b, const P2& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// A region of the x, z plane in counter-clockwise triangles of shared
// points, made into a slab between y = 0 (the side facing -y, which sees
// the region's x to the right and z up) and y = depth.
struct Region {
    std::vector<P2> v;
    std::vector<Tri> t;
    std::map<P2, std::uint32_t> index;

    std::uint32_t at(const P2& p) {
        auto [it, added] = index.try_emplace(p, static_cast<std::uint32_t>(v.size()));
        if (added) v.push_back(p);
        return it->second;
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (a == b || b == c || c == a) return;
        if (turn(v[a], v[b], v[c]) <= 0) fail("a triangle of a region turns the wrong way");
        t.push_back({a, b, c});
    }
};

Mesh slab(const Region& r, std::int64_t depth) {
    Mesh m;
    const auto front = [&](std::uint32_t i) { return m.at({r.v[i][0], 0, r.v[i][1]}); };
    const auto back = [&](std::uint32_t i) { return m.at({r.v[i][0], depth, r.v[i][1]}); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (const Tri& f : r.t) {
        m.tri(front(f[0]), front(f[1]), front(f[2]));
        m.tri(back(f[0]), back(f[2]), back(f[1]));
        for (std::size_t k = 0; k < 3; ++k) edges.push_back({f[k], f[(k + 1) % 3]});
    }
    std::sort(edges.begin(), edges.end());
    // The region's outline: edges no triangle runs the other way. Each
    // becomes a side facing away from the region.
    for (const auto& [a, b] : edges)
        if (!std::binary_search(edges.begin(), edges.end(), std::make_pair(b, a)))
            m.quad(front(b), front(a), back(a), back(b));
    return m;
}

// Fills the ring between two outlines that are both star-shaped about
// `c`, `inner` inside `outer`, each counter-clockwise from the same angle:
// each step takes the outline whose next point comes first round `c`.
void zip(Region& r, const std::vector<P2>& inner, const std::vector<P2>& outer, const P2& c) {
    const auto angle = [&](const P2& p, double from) {
        double a = std::atan2(static_cast<double>(p[1] - c[1]), static_cast<double>(p[0] - c[0]));
        while (a < from) a += 2 * kPi;
        while (a >= from + 2 * kPi) a -= 2 * kPi;
        return a;
    };
    const double from = angle(inner[0], -10.0) - 1e-9;
    const std::size_t n = inner.size(), m = outer.size();
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        const double ai = i < n ? (i + 1 < n ? angle(inner[i + 1], from) : from + 2 * kPi) : 1e300;
        const double aj = j < m ? (j + 1 < m ? angle(outer[j + 1], from) : from + 2 * kPi) : 1e300;
        const std::uint32_t here = r.at(inner[i % n]), there = r.at(outer[j % m]);
        if (aj <= ai) {
            r.tri(here, there, r.at(outer[(j + 1) % m]));
            ++j;
        } else {
            r.tri(here, there, r.at(inner[(i + 1) % n]));
            ++i;
        }
    }
}

std::int64_t round_int(double d) {
    return static_cast<std::int64_t>(std::llround(d));
}

// The outline of the rectangle [lo, hi] round `c` for zip(): where the
// rays from `c` through the inner outline's points meet it, and its
// corners, in order round `c` from the ray through inner[0]. The points
// are rounded away from `c` alike on either side of it, so that a
// symmetric inner outline gives a symmetric outline.
std::vector<P2> around(const std::vector<P2>& inner, const P2& c, const P2& lo, const P2& hi) {
    const auto away = [](double d) { return d < 0 ? -round_int(-d) : round_int(d); };
    std::vector<P2> out;
    for (const P2& p : inner) {
        const double dx = static_cast<double>(p[0] - c[0]), dy = static_cast<double>(p[1] - c[1]);
        double t = 1e300;
        if (dx != 0) t = std::min(t, static_cast<double>((dx > 0 ? hi[0] : lo[0]) - c[0]) / dx);
        if (dy != 0) t = std::min(t, static_cast<double>((dy > 0 ? hi[1] : lo[1]) - c[1]) / dy);
        out.push_back({c[0] + away(dx * t), c[1] + away(dy * t)});
    }
    for (const P2& corner : {lo, P2{hi[0], lo[1]}, hi, P2{lo[0], hi[1]}}) out.push_back(corner);
    const P2 start = out[0];
    const double from =
        std::atan2(static_cast<double>(start[1] - c[1]), static_cast<double>(start[0] - c[0]));
    const auto key = [&](const P2& p) {
        if (p == start) return -1.0;
        double a = std::atan2(static_cast<double>(p[1] - c[1]), static_cast<double>(p[0] - c[0]));
        while (a < from) a += 2 * kPi;
        while (a >= from + 2 * kPi) a -= 2 * kPi;
        return a - from;
    };
    std::sort(out.begin(), out.end(), [&](const P2& a, const P2& b) { return key(a) < key(b); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// splitmix64, as the scene generator's.
struct Rng {
    std::uint64_t s;
    double uniform(double lo, double hi) {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return lo + (hi - lo) * static_cast<double>(z >> 11) / 9007199254740992.0;
    }
};

} // namespace

std::uint32_t Mesh::at(const P& p) {
    auto [it, added] = index.try_emplace(p, static_cast<std::uint32_t>(v.size()));
    if (added) v.push_back(p);
    return it->second;
}

void Mesh::tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (a == b || b == c || c == a) return;
    t.push_back({a, b, c});
}

void Mesh::quad(std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t s) {
    tri(p, q, r);
    tri(p, r, s);
}

void Mesh::add(const Mesh& m) {
    for (const Tri& f : m.t) tri(at(m.v[f[0]]), at(m.v[f[1]]), at(m.v[f[2]]));
}

Mesh arcade(std::uint64_t faces, unsigned segments) {
    constexpr std::int64_t kBay = 96, kHeight = 192, kSill = 32, kSpring = 128, kRadius = 32;
    // Seen from the centre (48, 96), the sill's corners line up with the
    // bay's bottom corners, so the bay's outline needs no point of its own
    // on the bottom.
    const P2 c = {kBay / 2, 96};
    // The window, counter-clockwise from the sill's left end; the arch's
    // right half is mirrored onto its left so that the bay is symmetric.
    std::vector<P2> window = {{kBay / 2 - kRadius, kSill}, {kBay / 2 + kRadius, kSill}};
    std::vector<P2> half;
    for (unsigned k = 0; 2 * k <= segments; ++k) {
        const double a = kPi * k / segments;
        half.push_back(
            {round_int(kRadius * std::cos(a)), kSpring + round_int(kRadius * std::sin(a))});
    }
    for (const P2& p : half) window.push_back({c[0] + p[0], p[1]});
    for (std::size_t k = half.size() - (segments % 2 == 0 ? 1 : 0); k-- > 0;)
        window.push_back({c[0] - half[k][0], half[k][1]});
    const std::vector<P2> outline = around(window, c, {0, 0}, {kBay, kHeight});
    Region one;
    zip(one, window, outline, c);
    const std::uint64_t per_bay = 2 * one.t.size() + 2 * window.size() + 8;
    const std::uint64_t bays = std::max<std::uint64_t>(1, (faces + per_bay / 2) / per_bay);
    Region wall;
    for (std::uint64_t b = 0; b < bays; ++b) {
        const auto x = static_cast<std::int64_t>(b) * kBay;
        for (const Tri& f : one.t) {
            const auto at = [&](std::uint32_t i) {
                return wall.at({one.v[i][0] + x, one.v[i][1]});
            };
            wall.tri(at(f[0]), at(f[1]), at(f[2]));
        }
    }
    return slab(wall, 16);
}

Mesh ring(std::uint64_t faces) {
    // A cross-section of 4 * q + 4 sides, turned in 4 times as many steps.
    const double sides = std::sqrt(static_cast<double>(faces) / 8.0);
    const int q = std::max(1, static_cast<int>(std::lround((sides - 4.0) / 4.0)));
    const int across = 4 * q + 4, around = 4 * across;
    constexpr double kRadius = 1024, kHalfWidth = 80, kHalfHeight = 48, kRound = 32;
    // The cross-section in (r, z), counter-clockwise: a quarter circle of
    // radius kRound at each corner of the rectangle.
    std::vector<std::array<double, 2>> section;
    const double cr[4] = {kHalfWidth - kRound, -(kHalfWidth - kRound), -(kHalfWidth - kRound),
                          kHalfWidth - kRound};
    const double cz[4] = {kHalfHeight - kRound, kHalfHeight - kRound, -(kHalfHeight - kRound),
                          -(kHalfHeight - kRound)};
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k <= q; ++k) {
            const double a = kPi / 2 * (corner + static_cast<double>(k) / q);
            section.push_back(
                {kRadius + cr[corner] + kRound * std::cos(a), cz[corner] + kRound * std::sin(a)});
        }
    Mesh m;
    const auto at = [&](int i, int j) {
        const double th = 2 * kPi * (i % around) / around;
        const auto& s = section[static_cast<std::size_t>(j % across)];
        return m.at(
            {round_int(s[0] * std::cos(th)), round_int(s[0] * std::sin(th)), round_int(s[1])});
    };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j)
            m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return m;
}

Mesh dents(std::uint64_t faces) {
    // Each cell of the grid: a square 32 wide at the top round a dent 24
    // wide, 18 faces on top (the rim, the dent's sides and its floor) and 2
    // under the block.
    constexpr std::int64_t kPitch = 32, kDent = 24, kTop = 96;
    const auto n = static_cast<std::int64_t>(
        std::max(1.0, std::floor(std::sqrt(static_cast<double>(faces) / 20.0))));
    Mesh m;
    const std::int64_t side = n * kPitch;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t x = i * kPitch, y = j * kPitch, in = (kPitch - kDent) / 2;
            const std::int64_t floor = kTop - 8 * (1 + (i * 3 + j * 5) % 8);
            // Corners counter-clockwise seen from above.
            const P2 sq[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            std::uint32_t o[4], t[4], b[4], u[4];
            for (int k = 0; k < 4; ++k) {
                o[k] = m.at({x + sq[k][0] * kPitch, y + sq[k][1] * kPitch, kTop});
                t[k] = m.at({x + in + sq[k][0] * kDent, y + in + sq[k][1] * kDent, kTop});
                b[k] = m.at({x + in + sq[k][0] * kDent, y + in + sq[k][1] * kDent, floor});
                u[k] = m.at({x + sq[k][0] * kPitch, y + sq[k][1] * kPitch, 0});
            }
            for (int k = 0; k < 4; ++k) {
                const int l = (k + 1) % 4;
                m.quad(o[k], o[l], t[l], t[k]); // the rim round the dent
                m.quad(t[k], t[l], b[l], b[k]); // the dent's side
            }
            m.quad(b[0], b[1], b[2], b[3]); // the dent's floor
            m.quad(u[0], u[3], u[2], u[1]); // under the block
        }
    // The block's four sides, a strip of one quad per cell each.
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t a = k * kPitch, b = a + kPitch;
        m.quad(m.at({a, 0, 0}), m.at({b, 0, 0}), m.at({b, 0, kTop}), m.at({a, 0, kTop}));
        m.quad(m.at({b, side, 0}), m.at({a, side, 0}), m.at({a, side, kTop}),
               m.at({b, side, kTop}));
        m.quad(m.at({0, b, 0}), m.at({0, a, 0}), m.at({0, a, kTop}), m.at({0, b, kTop}));
        m.quad(m.at({side, a, 0}), m.at({side, b, 0}), m.at({side, b, kTop}),
               m.at({side, a, kTop}));
    }
    return m;
}

Mesh cavity(std::uint64_t faces, double noise, std::uint64_t seed) {
    // The sphere is a cube's six sides, each an n x n grid of quads, every
    // point pushed out onto the sphere and then in or out by its own
    // amount: 12 * n * n faces. Moved along its ray, no point passes
    // another, so the surface never crosses itself.
    const auto n = static_cast<std::int64_t>(
        std::max(1.0, std::round(std::sqrt(static_cast<double>(faces) / 12.0))));
    constexpr double kRadius = 512;
    constexpr std::int64_t kBox = 640;
    Mesh sphere;
    std::map<P, std::uint32_t> lattice; // a grid point on the cube -> its point
    const auto point = [&](const P& q) {
        auto [it, added] = lattice.try_emplace(q, 0);
        if (added) {
            // The amount from the grid point alone, so that the sides share
            // their edges' points.
            const auto span = static_cast<std::uint64_t>(2 * n + 1);
            Rng rng{seed ^ (((static_cast<std::uint64_t>(q[0] + n) * span +
                              static_cast<std::uint64_t>(q[1] + n)) *
                                 span +
                             static_cast<std::uint64_t>(q[2] + n)) *
                            0xD1B54A32D192ED03ull)};
            const double r = kRadius + rng.uniform(-noise, noise);
            const double x = static_cast<double>(q[0]), y = static_cast<double>(q[1]),
                         z = static_cast<double>(q[2]);
            const double s = r / std::sqrt(x * x + y * y + z * z);
            it->second = sphere.at({round_int(x * s), round_int(y * s), round_int(z * s)});
        }
        return it->second;
    };
    // Per side of the cube: the axis it faces along (+ on the even sides, -
    // on the odd ones) and two directions along it whose cross product
    // points out.
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    for (int side = 0; side < 6; ++side) {
        const int normal = axes[side][0];
        const std::int64_t out = side % 2 == 0 ? n : -n;
        const int e1 = axes[side][1], e2 = axes[side][2];
        const auto at = [&](std::int64_t a, std::int64_t b) {
            P q{};
            q[static_cast<std::size_t>(normal)] = out;
            q[static_cast<std::size_t>(e1)] = a;
            q[static_cast<std::size_t>(e2)] = b;
            return point(q);
        };
        for (std::int64_t a = -n; a < n; a += 2)
            for (std::int64_t b = -n; b < n; b += 2)
                // Facing in: clockwise as seen from outside the sphere.
                sphere.quad(at(a, b), at(a, b + 2), at(a + 2, b + 2), at(a + 2, b));
    }
    Mesh m;
    // The box, counter-clockwise from outside.
    std::uint32_t c[8];
    for (unsigned i = 0; i < 8; ++i)
        c[i] = m.at({(i & 1u) ? kBox : -kBox, (i & 2u) ? kBox : -kBox, (i & 4u) ? kBox : -kBox});
    m.quad(c[0], c[2], c[3], c[1]);
    m.quad(c[4], c[5], c[7], c[6]);
    m.quad(c[0], c[1], c[5], c[4]);
    m.quad(c[2], c[6], c[7], c[3]);
    m.quad(c[0], c[4], c[6], c[2]);
    m.quad(c[1], c[3], c[7], c[5]);
    m.add(sphere);
    return m;
}

bool is_closed(const Mesh& m) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> edges;
    double volume = 0;
    for (const Tri& f : m.t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t a = f[k], b = f[(k + 1) % 3];
            edges.push_back(a < b ? std::make_tuple(a, b, 1) : std::make_tuple(b, a, -1));
        }
        const P &a = m.v[f[0]], &b = m.v[f[1]], &c = m.v[f[2]];
        volume += static_cast<double>(a[0] * (b[1] * c[2] - b[2] * c[1]) +
                                      a[1] * (b[2] * c[0] - b[0] * c[2]) +
                                      a[2] * (b[0] * c[1] - b[1] * c[0]));
    }
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t e = i;
        int balance = 0;
        while (e < edges.size() && std::get<0>(edges[e]) == std::get<0>(edges[i]) &&
               std::get<1>(edges[e]) == std::get<1>(edges[i]))
            balance += std::get<2>(edges[e++]);
        if (balance != 0) return false;
        i = e;
    }
    return volume > 0;
}

} // namespace closed
