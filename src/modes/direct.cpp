// Direct mode: one brush of the object, a plane from every face whose
// plane no earlier face gave.
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <vector>

#include "modes/geom.h"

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

void build_direct(std::span<const Face> faces, Built& out, CheckScratch& s) {
    std::vector<Prepared> prepared;
    prepared.reserve(faces.size());
    Prepared p{};
    for (const Face& f : faces)
        if (prepare(f, p, out)) prepared.push_back(p);

    std::vector<Key> keys;
    keys.reserve(prepared.size());
    for (std::size_t i = 0; i < prepared.size(); ++i)
        keys.push_back(key_of(prepared[i], static_cast<std::uint32_t>(i)));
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

    for (const Key& k : planes) {
        const Prepared& q = prepared[k.face];
        out.planes.push_back(make_plane(q.c[0], q.c[1], q.c[2], q.texture));
    }
    finish_brush(out, 0, s);

    // Only a brush that is written can be cut to the convex shape.
    if (out.ends.empty()) return;
    std::vector<I3> corners;
    corners.reserve(3 * prepared.size());
    for (const Prepared& q : prepared) corners.insert(corners.end(), q.c, q.c + 3);
    out.not_convex = any_corner_outside(planes, corners);
}

} // namespace modes
