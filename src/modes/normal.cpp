// Normal mode: a prism behind every face, its back corners `amount` units
// in along the vertex normals. A corner's normal and back point depend on
// its printed (rounded) position alone, so every face that shares an edge
// builds that edge's side plane from the same three points.
#include <algorithm>
#include <tuple>
#include <vector>

#include "modes/geom.h"

namespace modes {

namespace {

struct Corner {
    I3 pos;
    std::uint32_t face; // index into the prepared faces
    std::uint32_t k;    // which corner of it
};

// Back points of every corner of every face, 3 per face.
void back_points(std::int32_t amount, const std::vector<Prepared>& faces, std::vector<I3>& back) {
    std::vector<Vec3> unit(faces.size());
    std::vector<Corner> corners;
    corners.reserve(3 * faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        Vec3 n = to_vec(faces[f].n);
        unit[f] = n * (1.0 / length(n));
        for (std::uint32_t k = 0; k < 3; ++k)
            corners.push_back({faces[f].c[k], static_cast<std::uint32_t>(f), k});
    }
    // Grouped by position, faces in order: the sums do not depend on the
    // order the faces came in beyond that.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) {
        return std::tie(a.pos[0], a.pos[1], a.pos[2], a.face) <
               std::tie(b.pos[0], b.pos[1], b.pos[2], b.face);
    });
    back.resize(3 * faces.size());
    const double depth = static_cast<double>(amount);
    for (std::size_t g = 0; g < corners.size();) {
        std::size_t e = g;
        Vec3 sum{};
        while (e < corners.size() && corners[e].pos == corners[g].pos)
            sum = sum + unit[corners[e++].face];
        const Vec3 at = to_vec(corners[g].pos);
        const double len = length(sum);
        for (std::size_t i = g; i < e; ++i) {
            // Faces that cancel out (a sheet folded back on itself) leave
            // no normal: each face then goes straight in along its own.
            Vec3 dir = len > 1e-9 ? sum * (1.0 / len) : unit[corners[i].face];
            back[3 * corners[i].face + corners[i].k] = round_point(at - dir * depth);
        }
        g = e;
    }
}

} // namespace

void build_normal(std::int32_t amount, std::span<const Face> faces, Built& out, CheckScratch& s) {
    std::vector<Prepared> prepared;
    prepared.reserve(faces.size());
    Prepared p{};
    for (std::uint32_t i = 0; i < faces.size(); ++i)
        if (prepare(faces, i, p, out)) prepared.push_back(p);
    find_deep_faces(amount, prepared, out);
    std::vector<I3> back;
    back_points(amount, prepared, back);

    for (std::size_t f = 0; f < prepared.size(); ++f) {
        const Prepared& q = prepared[f];
        const I3* b = &back[3 * f];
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
