// Direct mode: one brush of the object, a plane from every face whose
// plane no earlier face gave.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "modes/geom.h"
#include "modes/parts.h"
#include "modes/table.h"

namespace modes {

namespace {

using PlaneKey = std::array<std::int64_t, 4>;

// A plane in lowest terms: the normal divided by the gcd of its
// components, and the offset with it, so that equal planes are equal keys.
// Faces in a row often lie in one plane: the last plane is kept.
class Keys {
  public:
    const PlaneKey& of(const Prepared& p) {
        const std::int64_t d = dot(p.n, p.c[1]);
        if (p.n[0] != last_n_[0] || p.n[1] != last_n_[1] || p.n[2] != last_n_[2] || d != last_d_) {
            const std::int64_t g =
                std::gcd(std::gcd(std::llabs(p.n[0]), std::llabs(p.n[1])), std::llabs(p.n[2]));
            last_n_ = p.n;
            last_d_ = d;
            key_ = {p.n[0] / g, p.n[1] / g, p.n[2] / g, d / g};
        }
        return key_;
    }

  private:
    I3 last_n_{};
    std::int64_t last_d_ = 0;
    PlaneKey key_{};
};

// A corner as one number, for sorting: each coordinate, within kMaxCoord,
// moved to be positive in 20 bits.
std::uint64_t packed(const I3& c) {
    auto part = [](std::int64_t v) { return static_cast<std::uint64_t>(v + kMaxCoord); };
    return part(c[0]) << 40 | part(c[1]) << 20 | part(c[2]);
}
I3 unpacked(std::uint64_t p) {
    auto part = [&](int shift) {
        return static_cast<std::int64_t>((p >> shift) & 0xFFFFFu) - kMaxCoord;
    };
    return {part(40), part(20), part(0)};
}

// Whether corner c lies more than half a unit outside the plane k.
bool outside(const PlaneKey& k, const I3& c) {
    const I3 n{k[0], k[1], k[2]};
    __extension__ using Wide = __int128;
    // Distance s / |n| > 1/2, exactly: 4 s^2 > n.n with s > 0.
    const std::int64_t over = dot(n, c) - k[3];
    if (over <= 0) return false;
    const Wide nn = Wide{n[0]} * n[0] + Wide{n[1]} * n[1] + Wide{n[2]} * n[2];
    return 4 * Wide{over} * over > nn;
}

// Tests of every corner against every plane, at most, that are made as the
// faces come; beyond, the corners are gathered and each tested once.
constexpr std::size_t kDirectTests = std::size_t{1} << 24;

// Whether a corner of the faces faces[kept[i]] for i in `part` lies more
// than half a unit outside one of the planes.
bool any_corner_outside(std::span<const Face> faces, std::span<const std::uint32_t> kept,
                        std::span<const std::uint32_t> part, const std::vector<PlaneKey>& planes) {
    Built uncounted;
    Prepared q{};
    if (3 * part.size() * planes.size() <= kDirectTests) {
        for (std::uint32_t i : part) {
            prepare(faces, kept[i], q, uncounted);
            for (const I3& c : q.c)
                for (const PlaneKey& k : planes)
                    if (outside(k, c)) return true;
        }
        return false;
    }
    std::vector<std::uint64_t> corners;
    corners.reserve(3 * part.size());
    for (std::uint32_t i : part) {
        prepare(faces, kept[i], q, uncounted);
        for (const I3& c : q.c) corners.push_back(packed(c));
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    for (const PlaneKey& k : planes)
        for (std::uint64_t p : corners)
            if (outside(k, unpacked(p))) return true;
    return false;
}

// One brush of the faces faces[kept[i]] for i in `part`, in face order: a
// plane from every face whose plane no earlier face of the part gave. The
// faces are rounded again as they are read.
void direct_brush(std::span<const Face> faces, std::span<const std::uint32_t> kept,
                  std::span<const std::uint32_t> part, Built& out, CheckScratch& s) {
    Built uncounted; // build_direct counted the dropped faces
    Prepared q{};
    Keys keys;
    // The first face of every plane (its place in `part`, plus one).
    Table<std::int64_t, 4, std::uint32_t> first_of;
    for (std::uint32_t i = 0; i < part.size(); ++i) {
        prepare(faces, kept[part[i]], q, uncounted);
        std::uint32_t& first = first_of[keys.of(q)];
        if (first == 0) first = i + 1;
    }
    std::vector<std::uint32_t> firsts;
    firsts.reserve(first_of.size());
    first_of.each([&](const PlaneKey&, std::uint32_t i) { firsts.push_back(i - 1); });
    std::sort(firsts.begin(), firsts.end());

    const std::size_t first = out.planes.size();
    const std::uint32_t brushes = out.brushes;
    std::vector<PlaneKey> planes;
    planes.reserve(firsts.size());
    for (std::uint32_t i : firsts) {
        prepare(faces, kept[part[i]], q, uncounted);
        out.planes.push_back(face_plane(q));
        planes.push_back(keys.of(q));
    }
    finish_brush(out, first, s);

    // Only a brush that is written can be cut to the convex shape.
    if (out.brushes == brushes) return;
    out.not_convex = any_corner_outside(faces, kept, part, planes) || out.not_convex;
}

} // namespace

void build_direct(std::span<const Face> faces, Built& out, CheckScratch& s) {
    // The faces that round to a plane, by their index; each pass below
    // rounds them again rather than keep every rounded face at once.
    std::vector<std::uint32_t> kept;
    kept.reserve(faces.size());
    {
        Prepared p{};
        for (std::uint32_t i = 0; i < faces.size(); ++i)
            if (prepare(faces, i, p, out)) kept.push_back(i);
    }

    // Faces that share no edge are separate solids: one brush each. Parts
    // whose bounds meet stay one brush, so that a solid whose faces meet at
    // a corner of another's edge, rather than along a whole edge, is not
    // torn into pieces that are no solids.
    if (kept.empty()) {
        direct_brush(faces, kept, {}, out, s); // left out: fewer than 4 planes
        return;
    }
    Parts parts;
    find_parts(faces, kept, parts);
    std::vector<Parts::Edge>().swap(parts.edges);
    std::vector<std::uint32_t>().swap(parts.root);
    const std::size_t n = parts.ends.size();
    struct Box {
        I3 lo, hi;
        std::uint32_t part;
    };
    std::vector<Box> boxes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t begin = i == 0 ? 0 : parts.ends[i - 1];
        Box& b = boxes[i];
        I3 c[3];
        for (std::uint32_t k = begin; k < parts.ends[i]; ++k) {
            for (int m = 0; m < 3; ++m) round_corner(faces[kept[parts.faces[k]]].corner[m], c[m]);
            if (k == begin) b.lo = b.hi = c[0];
            for (const I3& p : c)
                for (std::size_t j = 0; j < 3; ++j) {
                    b.lo[j] = std::min(b.lo[j], p[j]);
                    b.hi[j] = std::max(b.hi[j], p[j]);
                }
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
    order.reserve(kept.size());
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
        direct_brush(faces, kept, group, out, s);
        i = e;
    }
}

} // namespace modes
