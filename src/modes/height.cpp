// Height modes: a prism under (or over) every face, its sides along the
// axis and its cap across it, `amount` beyond the object's extent.
#include <algorithm>

#include "modes/geom.h"

namespace modes {

void build_height(int axis, std::int32_t amount, std::span<const Face> faces, Built& out,
                  CheckScratch& s) {
    const auto a = static_cast<std::size_t>(axis);
    // The object's extent along the axis, over every corner in range.
    std::int64_t lo = kMaxCoord, hi = -kMaxCoord;
    for (const Face& f : faces) {
        I3 c[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) ok = round_corner(f.corner[k], c[k]);
        if (!ok) continue;
        for (const I3& q : c) {
            lo = std::min(lo, q[a]);
            hi = std::max(hi, q[a]);
        }
    }

    Prepared p{};
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!prepare(faces, f, p, out)) continue;
        if (p.n[a] == 0) {
            ++out.parallel_faces;
            continue;
        }
        // A face looking towards +axis stands on a cap below the object,
        // one looking towards -axis hangs from a cap above it.
        const std::int64_t level = p.n[a] > 0 ? lo - amount : hi + amount;
        I3 cap[3];
        for (int k = 0; k < 3; ++k) {
            cap[k] = p.c[k];
            cap[k][a] = level;
        }

        std::size_t first = out.planes.size();
        out.planes.push_back(face_plane(p));
        // Edge c[i] -> c[j]: the plane along the axis through it, its third
        // point one unit along the axis from the smaller end, so that the
        // face across the edge prints the same points. Turned to face away
        // from the third corner; the face is not parallel to the axis, so
        // that corner never lies in the plane.
        for (int i = 0; i < 3; ++i) {
            int j = i == 2 ? 0 : i + 1;
            int k = 3 - i - j;
            I3 x = p.c[j] < p.c[i] ? p.c[j] : p.c[i];
            x[a] += x[a] >= 0 ? -1 : 1;
            I3 n = plane_normal(p.c[j], p.c[i], x);
            if (dot(n, p.c[k] - p.c[i]) > 0)
                out.planes.push_back(make_plane(p.c[i], p.c[j], x, p.texture));
            else
                out.planes.push_back(make_plane(p.c[j], p.c[i], x, p.texture));
        }
        // The projected face turned over: its normal points away from it.
        out.planes.push_back(make_plane(cap[2], cap[1], cap[0], p.texture));
        finish_brush(out, first, s);
    }
}

} // namespace modes
