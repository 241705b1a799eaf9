// Normal mode: a prism behind every face, its back corners `amount` units
// in along the vertex normals. A corner's normal and back point depend on
// its printed (rounded) position alone, so every face that shares an edge
// builds that edge's side plane from the same three points.
#include <algorithm>
#include <limits>
#include <vector>

#include "modes/geom.h"

namespace modes {

namespace {

Vec3 unit(const I3& n) {
    const Vec3 v = to_vec(n);
    return v * (1.0 / length(v));
}

// The mean normal of every printed position, and then its back point: an
// open-addressed table of the object's positions, each summing the unit
// normals of the faces around it in face order.
class BackPoints {
  public:
    // The faces that prepare() keeps.
    BackPoints(std::int32_t amount, std::span<const Face> faces) : depth_(amount) {
        std::size_t size = 64;
        while (size < faces.size()) size *= 2;
        slots_.assign(size, Slot{});
        Built uncounted;
        Prepared p{};
        for (std::uint32_t i = 0; i < faces.size(); ++i) {
            if (!prepare(faces, i, p, uncounted)) continue;
            const Corners f = corners_of(p);
            const Vec3 u = unit(p.n);
            for (const auto& c : f.c) {
                Slot& s = find(c);
                if (s.key[0] == kEmpty) {
                    std::copy(c, c + 3, s.key);
                    if (++used_ * 10 > slots_.size() * 7) {
                        grow();
                        find(c).add(u);
                        continue;
                    }
                }
                s.add(u);
            }
        }
        // Where the normals cancel out (a sheet folded back on itself)
        // there is no mean: each face goes straight in along its own.
        for (Slot& s : slots_) {
            if (s.key[0] == kEmpty) continue;
            const Vec3 sum{s.v[0], s.v[1], s.v[2]};
            const double len = length(sum);
            s.cancels = !(len > 1e-9);
            if (s.cancels) continue;
            const I3 b = round_point(at(s) - sum * (1.0 / len) * depth());
            for (std::size_t j = 0; j < 3; ++j) s.v[j] = static_cast<double>(b[j]);
        }
    }

    // The back point of corner `c` of the face of normal `n`.
    I3 of(const I3& c, const I3& n) {
        const std::int32_t key[3] = {static_cast<std::int32_t>(c[0]),
                                     static_cast<std::int32_t>(c[1]),
                                     static_cast<std::int32_t>(c[2])};
        const Slot& s = find(key);
        if (s.cancels) return round_point(at(s) - unit(n) * depth());
        return {static_cast<std::int64_t>(s.v[0]), static_cast<std::int64_t>(s.v[1]),
                static_cast<std::int64_t>(s.v[2])};
    }

  private:
    // No corner lies this far out.
    static constexpr std::int32_t kEmpty = std::numeric_limits<std::int32_t>::min();

    struct Slot {
        std::int32_t key[3] = {kEmpty, 0, 0};
        bool cancels = false;
        // The sum of the unit normals, then the back point.
        double v[3] = {0, 0, 0};

        void add(Vec3 u) {
            v[0] += u.x;
            v[1] += u.y;
            v[2] += u.z;
        }
    };

    static Vec3 at(const Slot& s) {
        return {static_cast<double>(s.key[0]), static_cast<double>(s.key[1]),
                static_cast<double>(s.key[2])};
    }
    double depth() const { return static_cast<double>(depth_); }

    Slot& find(const std::int32_t* c) {
        std::uint64_t h = static_cast<std::uint32_t>(c[0]) * 0x9E3779B97F4A7C15ull;
        h = (h ^ static_cast<std::uint32_t>(c[1])) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ static_cast<std::uint32_t>(c[2])) * 0x165667B19E3779F9ull;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h >> 20) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.key[0] == kEmpty || std::equal(c, c + 3, s.key)) return s;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.key[0] != kEmpty) find(s.key) = s;
    }

    std::int32_t depth_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace

void build_normal(std::int32_t amount, std::span<const Face> faces, Built& out, CheckScratch& s) {
    // The depth measure and the vertex normals need every face at once, the
    // brushes one at a time: each pass rounds the faces again, so that only
    // the corners are kept, and only for the depth.
    find_deep_faces(amount, faces, out);
    BackPoints back(amount, faces);

    Built counted_once; // the dropped faces are counted above
    Prepared q{};
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!prepare(faces, f, q, counted_once)) continue;
        const I3 b[3] = {back.of(q.c[0], q.n), back.of(q.c[1], q.n), back.of(q.c[2], q.n)};
        std::size_t first = out.planes.size();
        out.planes.push_back(face_plane(q));
        // Edge c[i] -> c[j]: through both ends and the back point of the
        // smaller end. The neighbour across the edge runs it j -> i and so
        // prints the same points with the opposite normal.
        for (int i = 0; i < 3; ++i) {
            int j = i == 2 ? 0 : i + 1;
            const I3& m = q.c[j] < q.c[i] ? b[j] : b[i];
            out.planes.push_back(make_plane(q.c[j], q.c[i], m, q.texture));
        }
        out.planes.push_back(make_plane(b[2], b[1], b[0], q.texture));
        finish_brush(out, first, s);
    }
}

} // namespace modes
