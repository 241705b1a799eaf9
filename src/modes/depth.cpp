// How deep the brushes of face and normal mode may go: the object's
// thickness behind each face, measured along the line from the face's
// centre straight in along its normal to the first other face it meets.
// A brush deeper than that reaches through the object, into the brushes of
// its other side.
//
// The faces are sorted into a uniform grid over the object's box, and each
// line walks the grid's cells from its face outwards, so that a line meets
// only the faces near it. Bounds keep the work linear whatever the mesh:
// the grid grows coarser until it holds a few references per face, a line
// gives up after a fixed number of faces, keeping the nearest it has met,
// and all the lines together stop after a fixed amount of work per face.
// On a closed mesh a line takes about a hundred steps and tests; a mesh of
// large faces piled over each other runs out, and its last faces go
// unmeasured.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "modes/geom.h"

namespace modes {

namespace {

// References to faces that the grid holds, at most, per face.
constexpr std::uint64_t kRefsPerFace = 16;
// Faces that one line is tested against, at most.
constexpr std::uint32_t kTestsPerLine = 4096;
// Cells walked and faces tested by all the lines, at most, per face.
constexpr std::uint64_t kWorkPerFace = 256;
// The finest grid along one axis.
constexpr double kMaxCells = 512;
// Lines meet faces further than this, so that a face's neighbours in its
// own plane, and faces that only touch its centre, do not count.
constexpr double kNear = 1e-6;

double axis(const Vec3& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

struct Grid {
    Vec3 lo;
    std::int64_t dim[3] = {1, 1, 1};
    double size[3] = {1, 1, 1};       // of a cell, per axis
    std::vector<std::uint32_t> start; // per cell, into `items`; one more at the end
    std::vector<std::uint32_t> items;

    std::int64_t cell_of(double v, int a) const {
        double c = std::floor((v - axis(lo, a)) / size[a]);
        if (!(c >= 0)) return 0;
        return std::min(static_cast<std::int64_t>(c), dim[a] - 1);
    }
    std::size_t index(const std::int64_t c[3]) const {
        return static_cast<std::size_t>((c[2] * dim[1] + c[1]) * dim[0] + c[0]);
    }
};

struct Box {
    std::int64_t lo[3], hi[3]; // cells, inclusive
};

Box cells_of(const Grid& g, const Corners& f) {
    Box b{};
    for (int a = 0; a < 3; ++a) {
        const auto k = static_cast<std::size_t>(a);
        std::int64_t mn = std::min({f.c[0][k], f.c[1][k], f.c[2][k]});
        std::int64_t mx = std::max({f.c[0][k], f.c[1][k], f.c[2][k]});
        b.lo[a] = g.cell_of(static_cast<double>(mn), a);
        b.hi[a] = g.cell_of(static_cast<double>(mx), a);
    }
    return b;
}

std::uint64_t refs_of(const Box& b) {
    std::uint64_t n = 1;
    for (int a = 0; a < 3; ++a) n *= static_cast<std::uint64_t>(b.hi[a] - b.lo[a] + 1);
    return n;
}

void set_dims(Grid& g, const double extent[3], const std::int64_t dim[3]) {
    for (int a = 0; a < 3; ++a) {
        g.dim[a] = dim[a];
        g.size[a] = extent[a] / static_cast<double>(dim[a]);
    }
}

void build_grid(std::span<const Corners> faces, Grid& g) {
    I3 lo = faces[0].corner(0), hi = lo;
    for (const Corners& f : faces)
        for (const auto& c : f.c)
            for (std::size_t a = 0; a < 3; ++a) {
                lo[a] = std::min<std::int64_t>(lo[a], c[a]);
                hi[a] = std::max<std::int64_t>(hi[a], c[a]);
            }
    // Half a unit of room on every side: no corner lies on the box's edge.
    g.lo = to_vec(lo) - Vec3{0.5, 0.5, 0.5};
    double extent[3];
    for (std::size_t a = 0; a < 3; ++a) extent[a] = static_cast<double>(hi[a] - lo[a]) + 1.0;

    // About two cells per face, cut in proportion to the box.
    const double cells = 2.0 * static_cast<double>(faces.size());
    const double side = std::cbrt(extent[0] * extent[1] * extent[2] / cells);
    std::int64_t dim[3];
    for (int a = 0; a < 3; ++a)
        dim[a] = static_cast<std::int64_t>(std::clamp(std::ceil(extent[a] / side), 1.0, kMaxCells));
    set_dims(g, extent, dim);

    // Each face's cells, kept from the pass that counts them: under
    // kMaxCells on every axis, they fit 16 bits.
    struct Cells {
        std::uint16_t lo[3], hi[3];
    };
    std::vector<Cells> cells_of_face(faces.size());
    const std::uint64_t max_refs = kRefsPerFace * faces.size();
    std::uint64_t refs = 0;
    for (;;) {
        refs = 0;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const Box b = cells_of(g, faces[i]);
            refs += refs_of(b);
            for (int a = 0; a < 3; ++a) {
                cells_of_face[i].lo[a] = static_cast<std::uint16_t>(b.lo[a]);
                cells_of_face[i].hi[a] = static_cast<std::uint16_t>(b.hi[a]);
            }
        }
        if (refs <= max_refs) break;
        // Large faces over a fine grid: halve it. At one cell the grid
        // holds each face once.
        for (std::int64_t& d : dim) d = (d + 1) / 2;
        set_dims(g, extent, dim);
    }

    const auto count = static_cast<std::size_t>(g.dim[0] * g.dim[1] * g.dim[2]);
    g.start.assign(count + 1, 0);
    auto each_cell = [&](const Cells& b, auto&& f) {
        std::int64_t c[3];
        for (c[2] = b.lo[2]; c[2] <= b.hi[2]; ++c[2])
            for (c[1] = b.lo[1]; c[1] <= b.hi[1]; ++c[1])
                for (c[0] = b.lo[0]; c[0] <= b.hi[0]; ++c[0]) f(g.index(c));
    };
    for (const Cells& b : cells_of_face) each_cell(b, [&](std::size_t k) { ++g.start[k + 1]; });
    for (std::size_t k = 0; k < count; ++k) g.start[k + 1] += g.start[k];
    // Filled from the back, the faces last to first: start[k + 1] counts
    // down to where cell k begins, each cell's faces in order; then the
    // starts move down one place.
    g.items.resize(static_cast<std::size_t>(refs));
    for (std::size_t i = faces.size(); i-- > 0;)
        each_cell(cells_of_face[i], [&](std::size_t k) {
            g.items[--g.start[k + 1]] = static_cast<std::uint32_t>(i);
        });
    std::copy(g.start.begin() + 1, g.start.end(), g.start.begin());
    g.start[count] = static_cast<std::uint32_t>(refs);
}

Vec3 to_vec(const std::int32_t* p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// Where the line o + t d meets the face, or infinity where it misses.
// Edges count as inside, so that a line through a shared edge meets one of
// the two faces.
double meet(const Corners& f, Vec3 o, Vec3 d) {
    const Vec3 a = to_vec(f.c[0]);
    const Vec3 e1 = to_vec(f.c[1]) - a, e2 = to_vec(f.c[2]) - a;
    const Vec3 p = cross(d, e2);
    const double det = dot(e1, p);
    constexpr double kMiss = std::numeric_limits<double>::infinity();
    if (det == 0) return kMiss; // the line runs along the face's plane
    const double inv = 1.0 / det;
    const Vec3 s = o - a;
    const double u = dot(s, p) * inv;
    constexpr double kEdge = 1e-9;
    if (u < -kEdge || u > 1 + kEdge) return kMiss;
    const Vec3 q = cross(s, e1);
    const double v = dot(d, q) * inv;
    if (v < -kEdge || u + v > 1 + kEdge) return kMiss;
    return dot(e2, q) * inv;
}

// The distance from face i's centre, straight in, to the nearest other face
// its line meets: infinity when it meets none. Each cell and each test
// takes one from `work`; at 0 the line stops where it is.
double thickness(std::span<const Corners> faces, const Grid& g, std::uint32_t i,
                 std::vector<std::uint32_t>& seen, std::uint64_t& work) {
    const Corners& f = faces[i];
    const Vec3 o = (to_vec(f.c[0]) + to_vec(f.c[1]) + to_vec(f.c[2])) * (1.0 / 3.0);
    const Vec3 n = modes::to_vec(f.normal());
    const Vec3 d = n * (-1.0 / length(n));

    // Walk the cells along the line (Amanatides and Woo): `next` is where
    // it leaves the current cell across each axis, `step` the length of a
    // cell along it.
    std::int64_t c[3], dir[3];
    double next[3], step[3];
    for (int a = 0; a < 3; ++a) {
        const double oa = axis(o, a), da = axis(d, a);
        c[a] = g.cell_of(oa, a);
        const double base = axis(g.lo, a) + static_cast<double>(c[a]) * g.size[a];
        if (da > 0) {
            dir[a] = 1;
            next[a] = (base + g.size[a] - oa) / da;
            step[a] = g.size[a] / da;
        } else if (da < 0) {
            dir[a] = -1;
            next[a] = (base - oa) / da;
            step[a] = -g.size[a] / da;
        } else {
            dir[a] = 0;
            next[a] = step[a] = std::numeric_limits<double>::infinity();
        }
    }
    double best = std::numeric_limits<double>::infinity();
    std::uint32_t tests = 0;
    for (;;) {
        if (work == 0) return best;
        --work;
        const std::size_t k = g.index(c);
        for (std::uint32_t r = g.start[k]; r < g.start[k + 1]; ++r) {
            const std::uint32_t j = g.items[r];
            if (j == i || seen[j] == i + 1) continue;
            seen[j] = i + 1;
            const double t = meet(faces[j], o, d);
            if (t > kNear && t < best) best = t;
            if (++tests >= kTestsPerLine || --work == 0) return best;
        }
        const int a =
            next[0] <= next[1] ? (next[0] <= next[2] ? 0 : 2) : (next[1] <= next[2] ? 1 : 2);
        // A face met within this cell is nearer than any in the cells beyond.
        if (best <= next[a]) return best;
        c[a] += dir[a];
        if (dir[a] == 0 || c[a] < 0 || c[a] >= g.dim[a]) return best;
        next[a] += step[a];
    }
}

} // namespace

void find_deep_faces(std::int32_t depth, std::span<const Corners> faces, Built& out) {
    out.deep_faces = 0;
    out.deepest_fit = 0;
    if (faces.size() < 2) return;
    Grid g;
    build_grid(faces, g);
    std::vector<std::uint32_t> seen(faces.size(), 0);
    std::uint64_t work = kWorkPerFace * faces.size();
    bool met = false;
    std::int32_t fit = 0;
    for (std::uint32_t i = 0; i < faces.size(); ++i) {
        const double t = thickness(faces, g, i, seen, work);
        if (!(t < std::numeric_limits<double>::infinity())) continue;
        // Whole units: a brush of `depth` stays inside while depth <= t.
        const auto whole = static_cast<std::int32_t>(std::floor(std::min(t, 1e9) + kNear));
        if (depth > whole) ++out.deep_faces;
        if (!met || whole < fit) fit = whole;
        met = true;
    }
    out.deepest_fit = fit;
}

void find_deep_faces(std::int32_t depth, std::span<const Face> faces, Built& out) {
    std::vector<Corners> corners;
    corners.reserve(faces.size());
    Prepared p{};
    for (std::uint32_t i = 0; i < faces.size(); ++i)
        if (prepare(faces, i, p, out)) corners.push_back(corners_of(p));
    find_deep_faces(depth, corners, out);
}

} // namespace modes
