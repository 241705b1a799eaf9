// Exact convex polytopes: the starting box, the split by a plane, and the
// side a polytope lies on.
#include "modes/polytope.h"

#include <algorithm>

namespace modes {

// Growth can move the elements, so callers should hold the returned index, not a reference into
// `sides`.
std::uint32_t Geometry::add_side(const Side& s) {
    sides.push_back(s);
    return static_cast<std::uint32_t>(sides.size() - 1);
}

// Appends without looking for an equal point: sharing a vertex between faces is up to the caller,
// as `cut_vertex` does through `cuts`.
std::uint32_t Geometry::add_vertex(const HPoint& p) {
    vertices.push_back(p);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void make_box(Geometry& g, const I3& lo, const I3& hi, Polytope& out) {
    out.clear();
    std::uint32_t v[8];
    for (std::uint32_t i = 0; i < 8; ++i)
        v[i] = g.add_vertex(whole_point({(i & 1) != 0 ? hi[0] : lo[0], (i & 2) != 0 ? hi[1] : lo[1],
                                         (i & 4) != 0 ? hi[2] : lo[2]}));
    // Per face: its outward plane and its corners counter-clockwise seen
    // from outside (bit 1 is x, 2 is y, 4 is z).
    struct BoxFace {
        HPlane plane;
        std::uint32_t c[4];
    };
    // A point is behind a plane when n.x - d < 0, so the low x side is n = (-1, 0, 0), d = -lo[0]:
    // any x above lo[0] gives a negative value.
    const BoxFace faces[6] = {
        {{{-1, 0, 0}, -lo[0]}, {0, 4, 6, 2}}, {{{1, 0, 0}, hi[0]}, {1, 3, 7, 5}},
        {{{0, -1, 0}, -lo[1]}, {0, 1, 5, 4}}, {{{0, 1, 0}, hi[1]}, {2, 6, 7, 3}},
        {{{0, 0, -1}, -lo[2]}, {0, 2, 3, 1}}, {{{0, 0, 1}, hi[2]}, {4, 5, 7, 6}},
    };
    std::uint32_t side[6];
    // All six sides are added before any corner, since a corner may name the side of a face later
    // in the table.
    for (int f = 0; f < 6; ++f) side[f] = g.add_side({faces[f].plane, {}, 0, true});
    for (int f = 0; f < 6; ++f) {
        const auto first = static_cast<std::uint32_t>(out.corners.size());
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t a = faces[f].c[k], b = faces[f].c[(k + 1) % 4];
            // The other face with the edge b -> a.
            std::uint32_t other = side[f];
            // Face 0 runs 0 -> 4 and face 2 closes its loop with 4 -> 0, so that edge gets the low
            // y side.
            for (int o = 0; o < 6; ++o)
                for (int m = 0; m < 4; ++m)
                    if (o != f && faces[o].c[m] == b && faces[o].c[(m + 1) % 4] == a)
                        other = side[o];
            out.corners.push_back({v[a], other});
        }
        out.faces.push_back({side[f], first, 4});
    }
}

namespace {

// The vertex where the plane cuts the edge a -> b of a face, made once for
// the two faces on the edge.
std::uint32_t cut_vertex(Geometry& g, std::uint32_t a, std::uint32_t b, std::uint32_t face_side,
                         std::uint32_t edge_side, std::uint32_t s) {
    // The two faces run the edge in opposite directions, so the ends are ordered to give both the
    // same key.
    const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
    for (const Geometry::Cut& c : g.cuts)
        if (c.a == lo && c.b == hi) return c.vertex;
    const HPoint x = meet(g.sides[face_side].plane, g.sides[edge_side].plane, g.sides[s].plane);
    const std::uint32_t id = g.add_vertex(x);
    // `sign` and `stamp` run parallel to `vertices`, so each new vertex extends them too. Its sign
    // is 0 because it lies on the cutting plane, which `clip_face` relies on to find the new edge.
    g.sign.push_back(0);
    g.stamp.push_back(g.now);
    g.cuts.push_back({lo, hi, id});
    return id;
}

// The part of face `f` on the kept side (`keep` -1: behind, 1: in front)
// into `out`; the edge it gains on the plane goes to `links`, turned round,
// for the new face.
void clip_face(Geometry& g, const Polytope& p, const Polytope::Face& f, std::uint32_t s, int keep,
               Polytope& out, std::vector<Geometry::Link>& links) {
    const auto first = static_cast<std::uint32_t>(out.corners.size());
    for (std::uint32_t i = 0; i < f.count; ++i) {
        const Polytope::Corner& ci = p.corners[f.first + i];
        const Polytope::Corner& cj = p.corners[f.first + (i + 1) % f.count];
        // Multiplying by -keep makes negative mean kept and positive mean dropped for either half,
        // so the rest of the loop serves both.
        const int qi = -keep * g.sign[ci.vertex], qj = -keep * g.sign[cj.vertex];
        if (qi <= 0) out.corners.push_back({ci.vertex, qi == 0 && qj > 0 ? s : ci.edge_side});
        if ((qi < 0 && qj > 0) || (qi > 0 && qj < 0)) {
            const std::uint32_t x = cut_vertex(g, ci.vertex, cj.vertex, f.side, ci.edge_side, s);
            // Where the loop leaves the kept side, the next edge runs along the cut; where it
            // comes back, the rest of the old edge follows. With q = -1, -1, 1, 1 the output is
            // corner 0, corner 1, the cut of 1 -> 2 with side `s`, and the cut of 3 -> 0 with
            // corner 3's old side.
            out.corners.push_back({x, qj > 0 ? s : ci.edge_side});
        }
    }
    const auto count = static_cast<std::uint32_t>(out.corners.size()) - first;
    // The face only touches the kept side at a point or along an edge. Its corners are rolled back
    // and it adds no link; an edge in the plane is linked by the neighbour that survives.
    if (count < 3) {
        out.corners.resize(first);
        return;
    }
    out.faces.push_back({f.side, first, count});
    for (std::uint32_t i = 0; i < count; ++i) {
        Polytope::Corner& a = out.corners[first + i];
        const Polytope::Corner& b = out.corners[first + (i + 1) % count];
        // This also catches an old edge that already lay in the plane, where no vertex was cut.
        if (g.sign[a.vertex] == 0 && g.sign[b.vertex] == 0) {
            a.edge_side = s;
            links.push_back({b.vertex, a.vertex, f.side});
        }
    }
}

// The new face on the cutting plane, from the edges the faces gained.
bool close_face(std::vector<Geometry::Link>& links, std::uint32_t side, Polytope& out) {
    // No links means there is no face to add, which is fine; one or two cannot bound a face.
    if (links.size() < 3) return links.empty();
    const auto first = static_cast<std::uint32_t>(out.corners.size());
    std::uint32_t at = 0;
    for (std::size_t n = 0; n < links.size(); ++n) {
        out.corners.push_back({links[at].from, links[at].edge_side});
        const std::uint32_t to = links[at].to;
        std::size_t next = links.size();
        for (std::size_t k = 0; k < links.size(); ++k)
            if (links[k].from == to) next = k;
        if (next == links.size()) return false;
        at = static_cast<std::uint32_t>(next);
    }
    // After one step per link the walk must be back at link 0. On failure the corners already
    // pushed stay in `out` without a face, so the polytope is not usable.
    if (at != 0) return false;
    out.faces.push_back({side, first, static_cast<std::uint32_t>(links.size())});
    return true;
}

} // namespace

// Neither output may be `p` itself: each is cleared before the faces of `p` are read.
bool split(Geometry& g, const Polytope& p, std::uint32_t s, std::uint32_t front_side,
           Polytope* back, Polytope* front) {
    const HPlane plane = g.sides[s].plane;
    // A new number makes every older stamp stale without clearing the array.
    ++g.now;
    g.sign.resize(g.vertices.size());
    g.stamp.resize(g.vertices.size(), 0);
    bool any_behind = false, any_in_front = false;
    for (const Polytope::Corner& c : p.corners) {
        if (g.stamp[c.vertex] == g.now) continue;
        g.stamp[c.vertex] = g.now;
        const int sd = g.side_of(c.vertex, plane);
        g.sign[c.vertex] = static_cast<std::int8_t>(sd);
        any_behind = any_behind || sd < 0;
        any_in_front = any_in_front || sd > 0;
    }
    // Nothing is cut, so the polytope goes whole to its side and gains no face. If every vertex is
    // on the plane, both outputs end up empty.
    if (!any_behind || !any_in_front) {
        const bool keep_back = !any_in_front && any_behind;
        const bool keep_front = !any_behind && any_in_front;
        if (back != nullptr) {
            if (keep_back)
                *back = p;
            else
                back->clear();
        }
        if (front != nullptr) {
            if (keep_front)
                *front = p;
            else
                front->clear();
        }
        return true;
    }
    // Cleared once for both halves, so back and front name the same new vertices.
    g.cuts.clear();
    g.back_links.clear();
    g.front_links.clear();
    bool ok = true;
    if (back != nullptr) {
        back->clear();
        for (const Polytope::Face& f : p.faces) clip_face(g, p, f, s, -1, *back, g.back_links);
        ok = close_face(g.back_links, s, *back) && ok;
    }
    if (front != nullptr) {
        front->clear();
        for (const Polytope::Face& f : p.faces) clip_face(g, p, f, s, 1, *front, g.front_links);
        // `close_face` stands before `ok` so that the front is closed even when the back failed.
        ok = close_face(g.front_links, front_side, *front) && ok;
    }
    return ok;
}

int classify(Geometry& g, const Polytope& p, const HPlane& plane) {
    bool behind = false, in_front = false;
    for (const Polytope::Corner& c : p.corners) {
        const int sd = g.side_of(c.vertex, plane);
        behind = behind || sd < 0;
        in_front = in_front || sd > 0;
        if (behind && in_front) return 0;
    }
    // A polytope wholly in the plane, or one without corners, also gives -1.
    return in_front ? 1 : -1;
}

void vertices_of(const Polytope& p, std::vector<std::uint32_t>& out) {
    out.clear();
    for (const Polytope::Corner& c : p.corners) out.push_back(c.vertex);
    // Sorting first is needed because `unique` drops only adjacent repeats; the result is in
    // ascending index order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace modes
