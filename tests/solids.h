// Closed, outward-facing meshes of whole-number corners, for the tests of
// solid mode: boxes, prisms of 2D outlines, and rounded curved shapes.
//
// A mesh is an indexed list of points and triangles. Each triangle runs
// counter-clockwise as seen from outside, as a 3DS face does; faces() gives
// the corners in the order the brush line prints them (a, c, b), so that
// the printed normal (c0 - c1) x (c2 - c1) points out of the solid. Points
// are shared by position, so rounding two corners onto one point keeps the
// mesh closed: a triangle whose corners meet is left out, and its other two
// edges cancel each other.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "modes/modes.h"

namespace solids {

using P = std::array<std::int64_t, 3>;
using P2 = std::array<std::int64_t, 2>;

struct Tri {
    std::array<std::uint32_t, 3> v; // counter-clockwise from outside
    std::uint32_t texture = 0;
};

struct Mesh {
    std::vector<P> v;
    std::vector<Tri> t;
    std::map<P, std::uint32_t> index; // v by position

    // The index of the point at p, shared with an earlier one there.
    std::uint32_t at(const P& p) {
        auto [it, added] = index.try_emplace(p, static_cast<std::uint32_t>(v.size()));
        if (added) v.push_back(p);
        return it->second;
    }
    // The point nearest to a point of double coordinates.
    std::uint32_t rounded(double x, double y, double z) {
        return at({std::llround(x), std::llround(y), std::llround(z)});
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t texture) {
        if (a == b || b == c || c == a) return;
        t.push_back({{a, b, c}, texture});
    }
    // p, q, r, s counter-clockwise from outside, as (p, q, r) and (p, r, s).
    void quad(std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t s,
              std::uint32_t texture) {
        tri(p, q, r, texture);
        tri(p, r, s, texture);
    }
    // Adds another mesh's triangles (a second part, or the same part's
    // other half) to this one's.
    void add(const Mesh& m) {
        for (const Tri& f : m.t) tri(at(m.v[f.v[0]]), at(m.v[f.v[1]]), at(m.v[f.v[2]]), f.texture);
    }

    std::vector<modes::Face> faces() const {
        std::vector<modes::Face> out;
        for (const Tri& f : t) {
            modes::Face face{};
            const std::uint32_t order[3] = {f.v[0], f.v[2], f.v[1]};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j)
                    face.corner[k][j] =
                        static_cast<float>(v[order[k]][static_cast<std::size_t>(j)]);
            face.texture = f.texture;
            out.push_back(face);
        }
        return out;
    }
};

// The mesh with every point moved to f(point); f must be a rotation or a
// move, so that the triangles keep facing out.
template <class F> Mesh mapped(const Mesh& m, F f) {
    Mesh out;
    for (const Tri& t : m.t)
        out.tri(out.at(f(m.v[t.v[0]])), out.at(f(m.v[t.v[1]])), out.at(f(m.v[t.v[2]])), t.texture);
    return out;
}

inline Mesh moved(const Mesh& m, P by) {
    return mapped(m, [&](P p) { return P{p[0] + by[0], p[1] + by[1], p[2] + by[2]}; });
}

// Turned a quarter about x: what ran along y runs along z. A prism of an
// outline in x, y then stands on the outline's lowest y, extruded towards -y.
inline Mesh stood_up(const Mesh& m) {
    return mapped(m, [](P p) { return P{p[0], -p[2], p[1]}; });
}

// The axes taken round: x to y, y to z, z to x. What ran along z runs along x.
inline Mesh axes_turned(const Mesh& m) {
    return mapped(m, [](P p) { return P{p[2], p[0], p[1]}; });
}

// Every triangle reversed: the mesh faces in.
inline Mesh inside_out(const Mesh& m) {
    Mesh out = m;
    for (Tri& t : out.t) std::swap(t.v[1], t.v[2]);
    return out;
}

inline Mesh joined(const Mesh& a, const Mesh& b) {
    Mesh out = a;
    out.add(b);
    return out;
}

// An axis-aligned box; sides textured texture (bottom) to texture + 5.
inline Mesh box(P lo, P hi, std::uint32_t texture = 1) {
    Mesh m;
    std::uint32_t c[8];
    for (unsigned i = 0; i < 8; ++i)
        c[i] = m.at({(i & 1u) ? hi[0] : lo[0], (i & 2u) ? hi[1] : lo[1], (i & 4u) ? hi[2] : lo[2]});
    m.quad(c[0], c[2], c[3], c[1], texture);     // -z
    m.quad(c[4], c[5], c[7], c[6], texture + 1); // +z
    m.quad(c[0], c[1], c[5], c[4], texture + 2); // -y
    m.quad(c[2], c[6], c[7], c[3], texture + 3); // +y
    m.quad(c[0], c[4], c[6], c[2], texture + 4); // -x
    m.quad(c[1], c[3], c[7], c[5], texture + 5); // +x
    return m;
}

// --- prisms of outlines ----------------------------------------------------

// Twice the signed area of a, b, c: > 0 when they turn counter-clockwise.
inline std::int64_t turn(const P2& a, const P2& b, const P2& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// The outline without repeated points and without points on a straight run.
inline std::vector<P2> simplified(std::vector<P2> o) {
    for (bool changed = true; changed && o.size() >= 3;) {
        changed = false;
        for (std::size_t i = 0; i < o.size(); ++i) {
            const P2& a = o[(i + o.size() - 1) % o.size()];
            const P2& c = o[(i + 1) % o.size()];
            if (o[i] == c || turn(a, o[i], c) == 0) {
                o.erase(o.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    return o;
}

// Triangles (as indices into `o`) that fill a simple counter-clockwise
// outline without points on straight runs: ear clipping, exact.
inline std::vector<std::array<std::size_t, 3>> triangulated(const std::vector<P2>& o) {
    std::vector<std::size_t> left(o.size());
    for (std::size_t i = 0; i < o.size(); ++i) left[i] = i;
    std::vector<std::array<std::size_t, 3>> out;
    while (left.size() > 3) {
        bool clipped = false;
        for (std::size_t i = 0; i < left.size() && !clipped; ++i) {
            std::size_t a = left[(i + left.size() - 1) % left.size()], b = left[i],
                        c = left[(i + 1) % left.size()];
            if (turn(o[a], o[b], o[c]) <= 0) continue;
            bool empty = true;
            for (std::size_t k : left) {
                if (k == a || k == b || k == c) continue;
                if (turn(o[a], o[b], o[k]) >= 0 && turn(o[b], o[c], o[k]) >= 0 &&
                    turn(o[c], o[a], o[k]) >= 0)
                    empty = false;
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (!clipped) throw std::invalid_argument("outline is not simple");
    }
    out.push_back({left[0], left[1], left[2]});
    return out;
}

// The prism of a simple counter-clockwise outline in x, y from z0 up to z1:
// bottom textured `texture`, top texture + 1, sides texture + 2 onwards.
inline Mesh prism(std::vector<P2> outline, std::int64_t z0, std::int64_t z1,
                  std::uint32_t texture = 1) {
    outline = simplified(std::move(outline));
    Mesh m;
    std::vector<std::uint32_t> lo, hi;
    for (const P2& p : outline) {
        lo.push_back(m.at({p[0], p[1], z0}));
        hi.push_back(m.at({p[0], p[1], z1}));
    }
    for (const auto& [a, b, c] : triangulated(outline)) {
        m.tri(lo[a], lo[c], lo[b], texture);
        m.tri(hi[a], hi[b], hi[c], texture + 1);
    }
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = (i + 1) % n;
        m.quad(lo[i], lo[j], hi[j], hi[i], texture + 2 + static_cast<std::uint32_t>(i % 4));
    }
    return m;
}

// The prism of the ring between two counter-clockwise outlines of as many
// points, `inner` inside `outer`, each point of one facing the same point
// of the other, so that the quads between them fill the ring.
inline Mesh ring_prism(const std::vector<P2>& outer, const std::vector<P2>& inner, std::int64_t z0,
                       std::int64_t z1, std::uint32_t texture = 1) {
    Mesh m;
    const std::size_t n = outer.size();
    auto pt = [&](const P2& p, std::int64_t z) { return m.at({p[0], p[1], z}); };
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = (i + 1) % n;
        std::uint32_t ol = pt(outer[i], z0), olj = pt(outer[j], z0), oh = pt(outer[i], z1),
                      ohj = pt(outer[j], z1), il = pt(inner[i], z0), ilj = pt(inner[j], z0),
                      ih = pt(inner[i], z1), ihj = pt(inner[j], z1);
        m.quad(ol, il, ilj, olj, texture);     // bottom
        m.quad(oh, ohj, ihj, ih, texture + 1); // top
        m.quad(ol, olj, ohj, oh, texture + 2); // outer side
        m.quad(ilj, il, ih, ihj, texture + 3); // inner side, facing the hole
    }
    return m;
}

// A square outline, counter-clockwise from its lowest corner.
inline std::vector<P2> square(std::int64_t x0, std::int64_t y0, std::int64_t side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// --- the solids of the tests ------------------------------------------------

inline Mesh cube() {
    return box({0, 0, 0}, {64, 64, 64});
}

// An L of two arms 32 wide and 96 long, 32 high.
inline Mesh l_prism() {
    return prism({{0, 0}, {96, 0}, {96, 32}, {32, 32}, {32, 96}, {0, 96}}, 0, 32);
}

// Four steps 32 deep and 16 high, 64 wide, rising towards -x.
inline Mesh stairs() {
    std::vector<P2> profile = {{0, 0},   {128, 0}, {128, 16}, {96, 16}, {96, 32},
                               {64, 32}, {64, 48}, {32, 48},  {32, 64}, {0, 64}};
    return moved(stood_up(prism(profile, 0, 64)), {0, 64, 0});
}

// A plus of two bars 96 long and 32 wide crossing in the middle, 32 high.
inline Mesh plus_prism() {
    return prism({{32, 0},
                  {64, 0},
                  {64, 32},
                  {96, 32},
                  {96, 64},
                  {64, 64},
                  {64, 96},
                  {32, 96},
                  {32, 64},
                  {0, 64},
                  {0, 32},
                  {32, 32}},
                 0, 32);
}

// A square frame 128 wide with sides 16 wide, 16 thick.
inline Mesh frame() {
    return ring_prism(square(0, 0, 128), square(16, 16, 96), 0, 16);
}

// A 96 cube with a 32 square hole through its middle along x.
inline Mesh holed_cube() {
    return axes_turned(ring_prism(square(0, 0, 96), square(32, 32, 32), 0, 96));
}

inline Mesh two_loose_cubes() {
    return joined(cube(), box({128, 0, 0}, {192, 64, 64}, 11));
}

// Two 64 cubes overlapping in a 32 cube.
inline Mesh overlapping_cubes() {
    return joined(cube(), box({32, 32, 32}, {96, 96, 96}, 11));
}

// A 32 cube inside a 96 cube, both facing out.
inline Mesh nested_cubes() {
    return joined(box({0, 0, 0}, {96, 96, 96}), box({32, 32, 32}, {64, 64, 64}, 11));
}

// Two 64 cubes side by side, sharing the whole of a side.
inline Mesh touching_cubes() {
    return joined(cube(), box({64, 0, 0}, {128, 64, 64}, 11));
}

// The same, the second moved half a side along y: they share half a side.
inline Mesh offset_touching_cubes() {
    return joined(cube(), box({64, 32, 0}, {128, 96, 64}, 11));
}

// A 96 cube with a 32 cube facing in inside it: a hollow box.
inline Mesh hollow_box() {
    return joined(box({0, 0, 0}, {96, 96, 96}), inside_out(box({32, 32, 32}, {64, 64, 64}, 11)));
}

// The L-shaped prism with a hollow box in its long arm: one of its pieces
// meets the hollow, the other does not.
inline Mesh hollow_l() {
    return joined(l_prism(), inside_out(box({48, 8, 8}, {88, 24, 24}, 11)));
}

// A wall 192 wide, 160 high and 16 thick; a doorway 96 wide through it from
// the floor, straight up for 80, under a half of a 16-sided polygon of
// radius 48 (corners rounded). Centred on x = 0, standing on z = 0, from
// y = -16 to 0.
inline Mesh doorway() {
    const double pi = std::acos(-1.0);
    std::vector<P2> o = {{-96, 0}, {-48, 0}};
    for (int k = 8; k >= 0; --k) {
        double a = pi * k / 8;
        o.push_back({std::llround(48 * std::cos(a)), 80 + std::llround(48 * std::sin(a))});
    }
    o.insert(o.end(), {{48, 0}, {96, 0}, {96, 160}, {-96, 160}});
    return stood_up(prism(o, 0, 16));
}

// A square cup: 96 wide and 64 high outside, a hollow 64 wide and 48 deep,
// so that its bottom and its sides are all 16 thick.
inline Mesh cup() {
    Mesh m;
    std::vector<P2> outer = square(0, 0, 96), inner = square(16, 16, 64);
    std::uint32_t ob[4], ot[4], it[4], ib[4];
    for (std::size_t i = 0; i < 4; ++i) {
        ob[i] = m.at({outer[i][0], outer[i][1], 0});
        ot[i] = m.at({outer[i][0], outer[i][1], 64});
        it[i] = m.at({inner[i][0], inner[i][1], 64});
        ib[i] = m.at({inner[i][0], inner[i][1], 16});
    }
    m.quad(ob[0], ob[3], ob[2], ob[1], 1); // bottom, facing down
    m.quad(ib[0], ib[1], ib[2], ib[3], 2); // the hollow's floor, facing up
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t j = (i + 1) % 4;
        m.quad(ob[i], ob[j], ot[j], ot[i], 3); // outside
        m.quad(ot[i], ot[j], it[j], it[i], 4); // rim
        m.quad(ib[j], ib[i], it[i], it[j], 5); // inside, facing the hollow
    }
    return m;
}

// A torus of `around` x `across` quads (two triangles each) round the z
// axis through `centre`: the tube's centre line of radius `big`, the tube of
// radius `small`.
inline Mesh torus(P centre, double big, double small, int around = 16, int across = 8) {
    const double pi = std::acos(-1.0);
    Mesh m;
    auto at = [&](int i, int j) {
        double th = 2 * pi * (i % around) / around, ph = 2 * pi * (j % across) / across;
        double r = big + small * std::cos(ph);
        return m.rounded(static_cast<double>(centre[0]) + r * std::cos(th),
                         static_cast<double>(centre[1]) + r * std::sin(th),
                         static_cast<double>(centre[2]) + small * std::sin(ph));
    };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j)
            m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1),
                   1 + static_cast<std::uint32_t>(j % 2));
    return m;
}

// A box 192 x 192 x 96 with a hemisphere of radius 64 carved out of the
// middle of its top: 16 segments round, 4 rings down to the bottom point.
inline Mesh carved_box() {
    const double pi = std::acos(-1.0);
    constexpr int kAround = 16, kRings = 4;
    const double cx = 96, cy = 96, top = 96, r = 64;
    Mesh m;
    // Ring j at j quarter-turns / kRings below the rim; the last ring is a point.
    auto at = [&](int j, int k) {
        double down = pi / 2 * j / kRings, a = 2 * pi * (k % kAround) / kAround;
        return m.rounded(cx + r * std::cos(down) * std::cos(a),
                         cy + r * std::cos(down) * std::sin(a), top - r * std::sin(down));
    };
    // The top's corners, counter-clockwise from the one at +x +y.
    const P2 corner[4] = {{192, 192}, {0, 192}, {0, 0}, {192, 0}};
    std::uint32_t ct[4], cb[4];
    for (std::size_t q = 0; q < 4; ++q) {
        ct[q] = m.at({corner[q][0], corner[q][1], 96});
        cb[q] = m.at({corner[q][0], corner[q][1], 0});
    }
    m.quad(cb[0], cb[3], cb[2], cb[1], 1); // bottom
    for (std::size_t q = 0; q < 4; ++q) {
        std::size_t n = (q + 1) % 4;
        m.quad(cb[q], cb[n], ct[n], ct[q], 2); // sides
        // The top round the rim: a fan from each corner over the quarter of
        // the rim it faces, and a triangle between two corners.
        const int first = kAround / 4 * static_cast<int>(q);
        for (int k = first; k < first + kAround / 4; ++k) m.tri(ct[q], at(0, k + 1), at(0, k), 3);
        m.tri(at(0, first + kAround / 4), ct[q], ct[n], 3);
    }
    for (int j = 0; j < kRings; ++j)
        for (int k = 0; k < kAround; ++k)
            m.quad(at(j, k), at(j, k + 1), at(j + 1, k + 1), at(j + 1, k), 4);
    return m;
}

// The torus of the unit table: 16 x 8 quads, a tube of radius 32 round a
// circle of radius 96 about the z axis.
inline Mesh torus_96_32() {
    return torus({0, 0, 0}, 96, 32);
}

// A trim of a real model: a bar 28 long with bevelled wings above its
// ends and a notch between them, drawn out 8 deep. Its reflex edges line up
// in pairs, and one plane through each pair leaves three convex pieces.
inline Mesh trim() {
    return stood_up(prism({{28, 10},
                           {30, 14},
                           {10, 14},
                           {6, 10},
                           {-6, 10},
                           {-11, 14},
                           {-30, 14},
                           {-28, 10},
                           {-14, 6},
                           {-14, 0},
                           {14, 0},
                           {14, 6}},
                          0, 8));
}

// A wheel of a real model about the x axis, 16 segments round, its corners
// rounded to whole numbers: a tyre of rings (x, radius) from x = 0, its
// closed end a flat cap, its open end turned in to a dished hub of radius
// `hub`, `depth` deep, and the hub's flat floor. Rounding leaves shallow
// reflex folds all over the tyre besides the dish's.
inline Mesh wheel() {
    constexpr int around = 16;
    const double pi = std::acos(-1.0);
    const double ring[][2] = {{0, 58.5}, {12, 70}, {50, 77}, {89, 70}, {101, 58.5}};
    constexpr double kHubX = 94, kHub = 52;
    constexpr double cy = -99.4, cz = -221.3;
    Mesh m;
    auto at = [&](double x, double r, int k) {
        const double a = 2 * pi * (k % around) / around + 0.2;
        return m.rounded(x, cy + r * std::cos(a), cz + r * std::sin(a));
    };
    const std::uint32_t near_centre = m.rounded(0, cy, cz), hub_centre = m.rounded(kHubX, cy, cz);
    const std::size_t rings = std::size(ring);
    for (int k = 0; k < around; ++k) {
        m.tri(near_centre, at(0, ring[0][1], k + 1), at(0, ring[0][1], k), 1);
        for (std::size_t j = 0; j + 1 < rings; ++j)
            m.quad(at(ring[j][0], ring[j][1], k), at(ring[j][0], ring[j][1], k + 1),
                   at(ring[j + 1][0], ring[j + 1][1], k + 1), at(ring[j + 1][0], ring[j + 1][1], k),
                   2);
        const double rim_x = ring[rings - 1][0], rim = ring[rings - 1][1];
        m.quad(at(rim_x, rim, k), at(rim_x, rim, k + 1), at(kHubX, kHub, k + 1), at(kHubX, kHub, k),
               3);
        m.tri(hub_centre, at(kHubX, kHub, k), at(kHubX, kHub, k + 1), 4);
    }
    return m;
}

// Two 64 cubes side by side, the side they share split along its other
// diagonal in the second: the two walls are no pair of faces that cancel,
// and the cubes share the walls' edges, so they are one part in which two
// faces lie in one plane facing each other.
inline Mesh touching_cubes_other_diagonal() {
    Mesh second = box({64, 0, 0}, {128, 64, 64}, 11);
    // Its -x side: (c0, c4, c6) and (c0, c6, c2) become (c0, c4, c2) and
    // (c4, c6, c2).
    const std::uint32_t c0 = second.t[8].v[0], c4 = second.t[8].v[1], c6 = second.t[8].v[2],
                        c2 = second.t[9].v[2];
    second.t[8].v = {c0, c4, c2};
    second.t[9].v = {c4, c6, c2};
    return joined(cube(), second);
}

// --- meshes that are not solids ---------------------------------------------

// The cube with one triangle turned over: its three edges are each run
// twice the same way.
inline Mesh flipped_face() {
    Mesh m = cube();
    std::swap(m.t[5].v[1], m.t[5].v[2]);
    return m;
}

// A box without its top, beside a closed cube.
inline Mesh open_box_and_cube() {
    Mesh open = box({128, 0, 0}, {192, 64, 64}, 11);
    open.t.erase(open.t.begin() + 2, open.t.begin() + 4);
    return joined(open, cube());
}

inline Mesh inside_out_cube() {
    return inside_out(cube());
}

// --- the objects of the compile tests' scenes ----------------------------------

struct Object {
    std::string name, material;
    Mesh mesh;
};

// The boxes, 16 thick, that close a room 2 x `half` wide and 192 high
// inside, each named with `keyword` added.
inline std::vector<Object> room(std::int64_t half, const std::string& keyword = "") {
    const std::int64_t h = half, o = half + 16;
    const std::string wall = "wbrick1_5";
    return {{"floor" + keyword, "ground1_6", box({-o, -o, -16}, {o, o, 0})},
            {"ceiling" + keyword, "wood1_1", box({-o, -o, 192}, {o, o, 208})},
            {"wall_s" + keyword, wall, box({-o, -o, 0}, {o, -h, 192})},
            {"wall_n" + keyword, wall, box({-o, h, 0}, {o, o, 192})},
            {"wall_w" + keyword, wall, box({-o, -h, 0}, {-h, h, 192})},
            {"wall_e" + keyword, wall, box({h, -h, 0}, {o, h, 192})}};
}

// The L, the stairs, the plus and the frame, each over 64 units from the
// player start at 0 0 48 in room(256): 2 + 4 + 3 + 4 boxes.
inline std::vector<Object> prism_objects() {
    return {{"l_SOL_", "wood1_1", moved(l_prism(), {96, 96, 0})},
            {"stairs_SOL_", "ground1_6", moved(stairs(), {-224, 96, 0})},
            {"plus_SOL_", "bricka2_2", moved(plus_prism(), {96, -192, 0})},
            {"frame_SOL_", "wood1_1", moved(frame(), {-224, -224, 0})}};
}

// The torus of the unit table lying on the floor of room(384), and the
// carved box.
inline std::vector<Object> curved_objects() {
    return {{"ring_SOL_", "bricka2_2", torus({-208, 0, 32}, 96, 32)},
            {"basin_SOL_", "wood1_1", moved(carved_box(), {96, -96, 0})}};
}

// An L-shaped wall: arms 96 long and 16 thick, 128 high. Two boxes fill it.
inline Mesh l_wall() {
    return prism({{0, 0}, {96, 0}, {96, 16}, {16, 16}, {16, 96}, {0, 96}}, 0, 128);
}

// A scene whose every object is solid: the six boxes of room(256), the
// L-shaped wall at x, y 96..192 and the stairs at x -224..-96, y 96..160,
// each over 64 units from the player.
inline std::vector<Object> all_solid_objects() {
    std::vector<Object> objects = room(256, "_SOL_");
    objects.push_back({"wall_SOL_", "wbrick1_5", moved(l_wall(), {96, 96, 0})});
    objects.push_back({"stairs_SOL_", "ground1_6", moved(stairs(), {-224, 96, 0})});
    return objects;
}

} // namespace solids
