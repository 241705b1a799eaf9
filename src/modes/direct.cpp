// Direct mode: one brush of the object, a plane from every face whose
// plane no earlier face gave.
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "modes/geom.h"
#include "modes/parts.h"

namespace modes {

namespace {

// A plane in lowest terms: the normal divided by the gcd of its
// components, and the offset with it, so that equal planes are equal keys.
struct Key {
    std::int64_t n[3];
    std::int64_t d;
    std::uint32_t face; // index into the prepared faces

    auto tie() const { return std::tie(n[0], n[1], n[2], d, face); }
};

Key key_of(const Prepared& p, std::uint32_t face) {
    std::int64_t g = std::gcd(std::gcd(std::llabs(p.n[0]), std::llabs(p.n[1])), std::llabs(p.n[2]));
    Key k{{p.n[0] / g, p.n[1] / g, p.n[2] / g}, dot(p.n, p.c[1]) / g, face};
    return k;
}

// Whether a corner lies more than half a unit outside one of the planes.
bool any_corner_outside(const std::vector<Key>& planes, std::vector<I3>& corners) {
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    for (const Key& k : planes) {
        const I3 n{k.n[0], k.n[1], k.n[2]};
        __extension__ using Wide = __int128;
        const Wide nn = Wide{n[0]} * n[0] + Wide{n[1]} * n[1] + Wide{n[2]} * n[2];
        for (const I3& c : corners) {
            // Distance s / |n| > 1/2, exactly: 4 s^2 > n.n with s > 0.
            const std::int64_t over = dot(n, c) - k.d;
            if (over > 0 && 4 * Wide{over} * over > nn) return true;
        }
    }
    return false;
}

} // namespace

namespace {

// One brush of the faces `part` (indices into `prepared`): a plane from
// every face whose plane no earlier face of the part gave.
void direct_brush(const std::vector<Prepared>& prepared, std::span<const std::uint32_t> part,
                  Built& out, CheckScratch& s) {
    std::vector<Key> keys;
    keys.reserve(part.size());
    for (std::uint32_t i : part) keys.push_back(key_of(prepared[i], i));
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.tie() < b.tie(); });
    // The first face of every plane, back in face order.
    std::vector<Key> planes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        if (i > 0 && std::equal(k.n, k.n + 3, keys[i - 1].n) && k.d == keys[i - 1].d) continue;
        planes.push_back(k);
    }
    std::sort(planes.begin(), planes.end(),
              [](const Key& a, const Key& b) { return a.face < b.face; });

    const std::size_t first = out.planes.size();
    const std::uint32_t brushes = out.brushes;
    for (const Key& k : planes) {
        const Prepared& q = prepared[k.face];
        out.planes.push_back(face_plane(q));
    }
    finish_brush(out, first, s);

    // Only a brush that is written can be cut to the convex shape.
    if (out.brushes == brushes) return;
    std::vector<I3> corners;
    corners.reserve(3 * part.size());
    for (std::uint32_t i : part) corners.insert(corners.end(), prepared[i].c, prepared[i].c + 3);
    out.not_convex = any_corner_outside(planes, corners) || out.not_convex;
}

} // namespace

void build_direct(std::span<const Face> faces, Built& out, CheckScratch& s) {
    std::vector<Prepared> prepared;
    prepared.reserve(faces.size());
    Prepared p{};
    for (std::uint32_t i = 0; i < faces.size(); ++i)
        if (prepare(faces, i, p, out)) prepared.push_back(p);

    // Faces that share no edge are separate solids: one brush each. Parts
    // whose bounds meet stay one brush, so that a solid whose faces meet at
    // a corner of another's edge, rather than along a whole edge, is not
    // torn into pieces that are no solids.
    if (prepared.empty()) {
        direct_brush(prepared, {}, out, s); // left out: fewer than 4 planes
        return;
    }
    Parts parts;
    find_parts(prepared, parts);
    const std::size_t n = parts.ends.size();
    struct Box {
        I3 lo, hi;
        std::uint32_t part;
    };
    std::vector<Box> boxes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t begin = i == 0 ? 0 : parts.ends[i - 1];
        Box& b = boxes[i];
        b.lo = b.hi = prepared[parts.faces[begin]].c[0];
        for (std::uint32_t k = begin; k < parts.ends[i]; ++k)
            for (const I3& c : prepared[parts.faces[k]].c)
                for (std::size_t j = 0; j < 3; ++j) {
                    b.lo[j] = std::min(b.lo[j], c[j]);
                    b.hi[j] = std::max(b.hi[j], c[j]);
                }
        b.part = static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t> root(n);
    std::iota(root.begin(), root.end(), 0u);
    const auto find = [&](std::uint32_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    // Sweep along x: each box meets the ones that start before it ends.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return std::tie(a.lo[0], a.part) < std::tie(b.lo[0], b.part);
    });
    // Bounds that overlap a great many others (long faces lying across each
    // other) make the object one brush, as if it were one part.
    constexpr std::size_t kMaxTests = 64 * 1024 * 1024;
    std::size_t tests = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n && boxes[j].lo[0] <= boxes[i].hi[0]; ++j) {
            if (++tests > kMaxTests) {
                for (std::uint32_t& r : root) r = 0;
                i = n;
                break;
            }
            const Box &a = boxes[i], &b = boxes[j];
            if (a.lo[1] > b.hi[1] || b.lo[1] > a.hi[1] || a.lo[2] > b.hi[2] || b.lo[2] > a.hi[2])
                continue;
            const std::uint32_t x = find(a.part), y = find(b.part);
            if (x != y) root[std::max(x, y)] = std::min(x, y);
        }
    // One brush per group, the groups in the order of their first faces
    // (a part's root is its group's first part), each in face order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order; // group, face
    order.reserve(prepared.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t begin = i == 0 ? 0 : parts.ends[i - 1];
        const std::uint32_t g = find(static_cast<std::uint32_t>(i));
        for (std::uint32_t k = begin; k < parts.ends[i]; ++k) order.emplace_back(g, parts.faces[k]);
    }
    std::sort(order.begin(), order.end());
    std::vector<std::uint32_t> group;
    for (std::size_t i = 0; i < order.size();) {
        group.clear();
        std::size_t e = i;
        while (e < order.size() && order[e].first == order[i].first)
            group.push_back(order[e++].second);
        direct_brush(prepared, group, out, s);
        i = e;
    }
}

} // namespace modes
