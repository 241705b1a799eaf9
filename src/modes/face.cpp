// Face mode: a pyramid behind every face, its apex `amount` units behind
// the face's centre.
#include <vector>

#include "modes/geom.h"

namespace modes {

void build_face(std::int32_t amount, std::span<const Face> faces, Built& out, CheckScratch& s) {
    std::vector<Prepared> prepared;
    prepared.reserve(faces.size());
    Prepared q{};
    for (std::uint32_t i = 0; i < faces.size(); ++i)
        if (prepare(faces, i, q, out)) prepared.push_back(q);
    find_deep_faces(amount, prepared, out);

    for (const Prepared& p : prepared) {
        Vec3 centre = (to_vec(p.c[0]) + to_vec(p.c[1]) + to_vec(p.c[2])) * (1.0 / 3.0);
        Vec3 n = to_vec(p.n);
        I3 apex = round_point(centre - n * (static_cast<double>(amount) / length(n)));

        std::size_t first = out.planes.size();
        out.planes.push_back(face_plane(p));
        // Edge c[i] -> c[j] of the face: (c[j], c[i], apex) faces away from
        // the third corner while the apex lies behind the face.
        for (int i = 0; i < 3; ++i) {
            int j = i == 2 ? 0 : i + 1;
            out.planes.push_back(make_plane(p.c[j], p.c[i], apex, p.texture));
        }
        finish_brush(out, first, s);
    }
}

} // namespace modes
