// Face mode: a pyramid behind every face, its apex `amount` units behind
// the face's centre.

#include "modes/geom.h"

namespace modes {

void build_face(std::int32_t amount, std::span<const Face> faces, Built& out, CheckScratch& s) {
    // The depth measure needs every face at once; the brushes one at a time,
    // rounded again, so that only the corners are kept.
    find_deep_faces(amount, faces, out);

    Built counted_once; // the dropped faces are counted above
    Prepared p{};
    for (std::uint32_t i = 0; i < faces.size(); ++i) {
        if (!prepare(faces, i, p, counted_once)) continue;
        Vec3 centre = (to_vec(p.c[0]) + to_vec(p.c[1]) + to_vec(p.c[2])) * (1.0 / 3.0);
        Vec3 n = to_vec(p.n);
        I3 apex = round_point(centre - n * (static_cast<double>(amount) / length(n)));

        std::size_t first = out.planes.size();
        out.planes.push_back(face_plane(p));
        // Edge c[k] -> c[j] of the face: (c[j], c[k], apex) faces away from
        // the third corner while the apex lies behind the face.
        for (int k = 0; k < 3; ++k) {
            int j = k == 2 ? 0 : k + 1;
            out.planes.push_back(make_plane(p.c[j], p.c[k], apex, p.texture));
        }
        finish_brush(out, first, s);
    }
}

} // namespace modes
