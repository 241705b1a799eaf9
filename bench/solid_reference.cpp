// brennik's solid mode against an exact reference: CGAL's convex
// decomposition of Nef polyhedra (convex_decomposition_3) on the same
// whole-number meshes. For every solid of the unit table (tests/solids.h,
// in the order of unit_solid's rows), of the compile scenes and of small
// instances of the bench's closed meshes (closed.h), it prints the faces,
// brennik's brushes, CGAL's pieces and the time each took, and exits with 1
// when brennik needs more brushes than CGAL on any row (but those marked
// as known, which it reports), or when a row has no reference count.
//
// The reference solid is the one solid mode promises: the points round
// which the closed parts of the mesh wind a positive number of times
// (parts that overlap or touch make their union, a part facing in carves a
// hollow, one facing in alone holds nothing), with the open parts (edges
// that do not balance) left out, as solid mode leaves them out. The Nef
// polyhedron is built from the triangles themselves, so that it takes any
// closed mesh, manifold or not: the union of the triangles as flat
// polygons cuts space into volumes, a first decomposition gives a point
// strictly inside each of its convex pieces, an exact ray count gives the
// winding number there, and the pieces of positive winding are joined into
// the solid, which CGAL then decomposes and whose marked volumes, the
// outer one aside, are its count. That the pieces' volumes, each times its
// winding number, add up exactly to the mesh's signed volume checks the
// construction on every row.
//
//   solid_reference
//
// All arithmetic on the CGAL side is exact (an exact-constructions
// kernel); brennik's side calls the modes library as the object pass does.
// brennik's time is the fastest of a few runs of the whole decomposition;
// CGAL's is that of convex_decomposition_3 on the solid, and the Nef
// column the time it took to build that solid from the triangles.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Nef_nary_union_3.h>
#include <CGAL/Nef_polyhedron_3.h>
#include <CGAL/Polyhedron_3.h>
#include <CGAL/convex_decomposition_3.h>
// After Nef_polyhedron_3.h, which it includes in turn.
#include <CGAL/Nef_3/Mark_bounded_volumes.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "closed.h"
#include "modes/modes.h"
#include "solids.h"

namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Nef = CGAL::Nef_polyhedron_3<K>;
using Polyhedron = CGAL::Polyhedron_3<K>;
using Point = K::Point_3;
using Vector = K::Vector_3;
using FT = K::FT;
using solids::Mesh;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --- brennik ------------------------------------------------------------------

struct Brennik {
    std::size_t brushes = 0;
    double seconds = 0; // the fastest of a few runs
};

Brennik run_brennik(const Mesh& mesh) {
    const std::vector<modes::Face> faces = mesh.faces();
    modes::Mode mode;
    mode.kind = modes::Kind::solid;
    modes::Built built;
    Brennik out;
    double spent = 0;
    for (int run = 0; run < 20 && (run < 3 || spent < 0.2); ++run) {
        const auto start = std::chrono::steady_clock::now();
        modes::build(mode, faces, built);
        const double took = seconds_since(start);
        out.seconds = run == 0 ? took : std::min(out.seconds, took);
        spent += took;
    }
    out.brushes = built.ends.size();
    return out;
}

// --- the reference solid --------------------------------------------------------

using Tri = std::array<solids::P, 3>;

// The triangles of the closed parts: faces joined through an edge (either
// way round) are one part, and a part is closed when each of its edges is
// run as often one way as the other. `open` counts the parts left out.
std::vector<Tri> closed_triangles(const Mesh& m, std::size_t& open) {
    std::vector<std::size_t> root(m.t.size());
    std::iota(root.begin(), root.end(), std::size_t{0});
    const auto find = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> first_on; // by sorted ends
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> runs;             // by direction
    for (std::size_t i = 0; i < m.t.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t a = m.t[i].v[k], b = m.t[i].v[(k + 1) % 3];
            ++runs[{a, b}];
            const auto [it, added] = first_on.try_emplace({std::min(a, b), std::max(a, b)}, i);
            if (!added) root[find(i)] = find(it->second);
        }
    std::vector<bool> part_open(m.t.size(), false);
    for (const auto& [edge, n] : runs) {
        const auto back = runs.find({edge.second, edge.first});
        if (back == runs.end() || back->second != n)
            part_open[find(first_on.at(
                {std::min(edge.first, edge.second), std::max(edge.first, edge.second)}))] = true;
    }
    std::vector<Tri> out;
    for (std::size_t i = 0; i < m.t.size(); ++i) {
        if (part_open[find(i)]) continue;
        out.push_back({m.v[m.t[i].v[0]], m.v[m.t[i].v[1]], m.v[m.t[i].v[2]]});
    }
    open = 0;
    for (std::size_t i = 0; i < m.t.size(); ++i) open += find(i) == i && part_open[i];
    return out;
}

Point point(const solids::P& p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// Six times the signed volume that the triangles (counter-clockwise seen
// from outside) enclose.
FT six_volume(const std::vector<Tri>& tris) {
    FT sum = 0;
    const Point o(0, 0, 0);
    for (const Tri& t : tris)
        sum += CGAL::determinant(point(t[0]) - o, point(t[1]) - o, point(t[2]) - o);
    return sum;
}

// Directions for the rays of the winding count, far from any axis or
// diagonal that a modelled mesh holds.
const long kRays[][3] = {{1000003, 1009, 17},    {17, 1000033, 1013},  {1019, 23, 1000037},
                         {-999979, 10007, 3011}, {4001, -999961, 577}, {709, 8009, -999959}};

// How many times the triangles wind round q: the sum, over the triangles
// that a ray from q crosses, of +1 where it leaves through the outside of
// a triangle and -1 where it enters. q lies on no triangle. A ray that
// meets an edge, a corner or runs in a triangle's plane is tried again in
// another direction; nullopt when every direction does.
std::optional<int> winding(const std::vector<Tri>& tris, const Point& q) {
    for (const auto& r : kRays) {
        const Vector d(static_cast<double>(r[0]), static_cast<double>(r[1]),
                       static_cast<double>(r[2]));
        const Point q2 = q + d;
        int w = 0;
        bool clean = true;
        for (const Tri& t : tris) {
            const Point a = point(t[0]), b = point(t[1]), c = point(t[2]);
            const CGAL::Sign towards = CGAL::sign(CGAL::cross_product(b - a, c - a) * d);
            const CGAL::Orientation side = CGAL::orientation(a, b, c, q);
            if (towards == CGAL::ZERO) {
                if (side != CGAL::COPLANAR) continue; // parallel to the plane
                clean = false;                        // in the plane
                break;
            }
            // The plane lies ahead when q is behind it as the ray runs.
            if (side == CGAL::COPLANAR || static_cast<int>(side) == static_cast<int>(towards))
                continue;
            // The line through q and q2 meets the triangle inside when it
            // passes each edge the same way round.
            const CGAL::Orientation s[3] = {CGAL::orientation(q, q2, a, b),
                                            CGAL::orientation(q, q2, b, c),
                                            CGAL::orientation(q, q2, c, a)};
            const auto has = [&](CGAL::Orientation o) { return std::find(s, s + 3, o) != s + 3; };
            if (has(CGAL::POSITIVE) && has(CGAL::NEGATIVE)) continue; // passes by
            if (has(CGAL::COPLANAR)) {
                clean = false; // through an edge or a corner
                break;
            }
            w += towards == CGAL::POSITIVE ? 1 : -1;
        }
        if (clean) return w;
    }
    return std::nullopt;
}

// A point strictly inside a convex polyhedron: the mean of its corners.
Point centre(const Polyhedron& p) {
    FT x = 0, y = 0, z = 0;
    for (auto v = p.vertices_begin(); v != p.vertices_end(); ++v) {
        x += v->point().x();
        y += v->point().y();
        z += v->point().z();
    }
    const FT n = static_cast<int>(p.size_of_vertices());
    return {x / n, y / n, z / n};
}

// The volume of a convex polyhedron, in cones from a point inside it.
FT volume(const Polyhedron& p, const Point& inside) {
    FT sum = 0;
    for (auto f = p.facets_begin(); f != p.facets_end(); ++f) {
        auto h = f->facet_begin();
        const Point& first = h->vertex()->point();
        for (++h; std::next(h) != f->facet_begin(); ++h)
            sum +=
                CGAL::volume(inside, first, h->vertex()->point(), std::next(h)->vertex()->point());
    }
    return CGAL::abs(sum);
}

// The convex pieces of the marked volumes of `n`, the outer volume aside.
std::vector<Polyhedron> pieces(Nef& n) {
    std::vector<Polyhedron> out;
    auto v = n.volumes_begin();
    for (++v; v != n.volumes_end(); ++v) {
        if (!v->mark()) continue;
        out.emplace_back();
        n.convert_inner_shell_to_polyhedron(v->shells_begin(), out.back());
    }
    return out;
}

struct Reference {
    std::size_t pieces = 0;
    std::size_t open_parts = 0;
    double build_seconds = 0, seconds = 0;
    std::string failure; // why there is no count
};

Reference run_cgal(const Mesh& mesh) {
    Reference out;
    auto start = std::chrono::steady_clock::now();
    const std::vector<Tri> tris = closed_triangles(mesh, out.open_parts);

    // Space cut by the triangles, every bounded volume marked and cut into
    // convex pieces, each piece kept where the mesh winds round it.
    CGAL::Nef_nary_union_3<Nef> walls;
    for (const Tri& t : tris) {
        const std::vector<Point> corners = {point(t[0]), point(t[1]), point(t[2])};
        walls.add_polyhedron(Nef(corners.begin(), corners.end()));
    }
    Nef cells = tris.empty() ? Nef() : walls.get_union();
    // Not simplified: that would drop the walls between marked volumes,
    // and with them the walls between volumes of different winding.
    CGAL::Mark_bounded_volumes<Nef> mark(true);
    cells.delegate(mark, false, false);
    CGAL::convex_decomposition_3(cells);
    CGAL::Nef_nary_union_3<Nef> kept;
    bool any = false;
    FT wound = 0, solid_volume = 0;
    for (Polyhedron& p : pieces(cells)) {
        const Point inside = centre(p);
        const std::optional<int> w = winding(tris, inside);
        if (!w) {
            out.failure = "every ray from a piece's centre met an edge";
            return out;
        }
        wound += *w * volume(p, inside);
        if (*w <= 0) continue;
        solid_volume += volume(p, inside);
        kept.add_polyhedron(Nef(p));
        any = true;
    }
    if (wound * 6 != six_volume(tris)) {
        out.failure = "the pieces do not add up to the mesh's volume";
        return out;
    }
    Nef solid = any ? kept.get_union() : Nef();
    out.build_seconds = seconds_since(start);

    start = std::chrono::steady_clock::now();
    CGAL::convex_decomposition_3(solid);
    out.seconds = seconds_since(start);
    FT pieces_volume = 0;
    for (Polyhedron& p : pieces(solid)) {
        pieces_volume += volume(p, centre(p));
        ++out.pieces;
    }
    if (pieces_volume != solid_volume) out.failure = "CGAL's pieces do not fill the solid";
    return out;
}

// --- the solids -------------------------------------------------------------------

struct Row {
    std::string name;
    Mesh mesh;
    // brennik is known to need more brushes than CGAL here: reported, not
    // failed, until it needs no more (and the mark must go).
    bool known_more = false;
};

Mesh from_closed(const closed::Mesh& c) {
    Mesh m;
    for (const closed::Tri& t : c.t) m.tri(m.at(c.v[t[0]]), m.at(c.v[t[1]]), m.at(c.v[t[2]]), 1);
    return m;
}

// The solids of unit_solid's table, of solid_compile's scenes and small
// instances of the bench's closed meshes.
std::vector<Row> rows() {
    std::vector<Row> out = {
        {"cube", solids::cube()},
        {"l", solids::l_prism()},
        {"stairs", solids::stairs()},
        {"plus", solids::plus_prism()},
        {"frame", solids::frame()},
        {"holed_cube", solids::holed_cube()},
        {"two_loose_cubes", solids::two_loose_cubes()},
        {"overlapping_cubes", solids::overlapping_cubes()},
        {"nested_cubes", solids::nested_cubes()},
        {"touching_cubes", solids::touching_cubes()},
        {"touching_cubes_other_diagonal", solids::touching_cubes_other_diagonal()},
        {"offset_touching_cubes", solids::offset_touching_cubes()},
        {"hollow_box", solids::hollow_box()},
        {"hollow_l", solids::hollow_l()},
        {"doorway", solids::doorway()},
        {"cup", solids::cup()},
        {"torus", solids::torus_96_32()},
        {"carved_box", solids::carved_box()},
        {"flipped_face", solids::flipped_face()},
        {"open_box_and_cube", solids::open_box_and_cube()},
        {"inside_out_cube", solids::inside_out_cube()},
    };
    const std::pair<const char*, std::vector<solids::Object>> scenes[] = {
        {"prisms", solids::prism_objects()},
        {"curves", solids::curved_objects()},
        {"assimp_solids", solids::all_solid_objects()},
    };
    for (const auto& [scene, objects] : scenes)
        for (const solids::Object& o : objects)
            out.push_back({std::string(scene) + "/" + o.name, o.mesh});
    out.push_back({"closed/arcade_2_bays_2_sides", from_closed(closed::arcade(96, 2))});
    out.push_back({"closed/arcade_2_bays_8_sides", from_closed(closed::arcade(150, 8))});
    out.push_back({"closed/dents_3x3", from_closed(closed::dents(180))});
    out.push_back({"closed/cavity_2x2", from_closed(closed::cavity(48, 0, 0))});
    out.push_back({"closed/ring", from_closed(closed::ring(256))});
    // Objects of real models, rebuilt in whole numbers.
    out.push_back({"real/trim", solids::trim()});
    out.push_back({"real/wheel", solids::wheel(), true});
    return out;
}

} // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: solid_reference\n");
        return 2;
    }
    std::printf("%-34s %6s %8s %6s %11s %9s %9s  %s\n", "solid", "faces", "brennik", "CGAL",
                "brennik ms", "CGAL ms", "Nef ms", "note");
    std::vector<std::string> worse, failed;
    for (const Row& row : rows()) {
        const Brennik b = run_brennik(row.mesh);
        Reference r;
        try {
            r = run_cgal(row.mesh);
        } catch (const std::exception& e) {
            r.failure = std::string("CGAL failed: ") + e.what();
        }
        std::string note;
        if (r.open_parts != 0)
            note = std::to_string(r.open_parts) + " open part(s) left out on both sides";
        if (!r.failure.empty()) {
            std::printf("%-34s %6zu %8zu %6s %11.2f %9s %9s  %s\n", row.name.c_str(),
                        row.mesh.t.size(), b.brushes, "-", b.seconds * 1e3, "-", "-",
                        r.failure.c_str());
            failed.push_back(row.name);
            continue;
        }
        if (b.brushes > r.pieces && !row.known_more) {
            worse.push_back(row.name);
            note = note.empty() ? "MORE THAN CGAL" : "MORE THAN CGAL; " + note;
        } else if (b.brushes > r.pieces) {
            note = note.empty() ? "more than CGAL (known)" : "more than CGAL (known); " + note;
        } else if (row.known_more) {
            worse.push_back(row.name + " (no longer more: drop its mark)");
        }
        std::printf("%-34s %6zu %8zu %6zu %11.2f %9.1f %9.1f  %s\n", row.name.c_str(),
                    row.mesh.t.size(), b.brushes, r.pieces, b.seconds * 1e3, r.seconds * 1e3,
                    r.build_seconds * 1e3, note.c_str());
    }
    for (const std::string& name : worse)
        std::printf("solid_reference: brennik needs more brushes than CGAL on %s\n", name.c_str());
    for (const std::string& name : failed)
        std::printf("solid_reference: no reference count for %s\n", name.c_str());
    return worse.empty() && failed.empty() ? 0 : 1;
}
