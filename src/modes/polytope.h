// Exact convex polytopes for solid mode: cells cut from a box by planes of
// the mesh, split by further planes, and tested for a convex union.
//
// A polytope is a list of faces, each a loop of corners. Vertices live in
// a shared pool and are named by index, so that the two faces on an edge
// name its ends alike and a split computes each new vertex once. Every
// vertex is where three planes of the mesh (or of the box) meet, so its
// coordinates stay within the bounds that exact.h works out.
#pragma once

#include <cstdint>
#include <vector>

#include "modes/exact.h"

namespace modes {

// A plane as a brush prints it: the half-space behind `plane`, written as
// the three whole-number points `p` with the texture `texture`.
struct Side {
    HPlane plane;
    I3 p[3];
    std::uint32_t texture;
    bool box; // a side of the starting box, never printed
};

// The same plane facing the other way.
inline Side turned(const Side& s) {
    return {flipped(s.plane), {s.p[2], s.p[1], s.p[0]}, s.texture, s.box};
}

struct Polytope {
    struct Corner {
        std::uint32_t vertex;
        // A plane other than the face's own that holds the edge from this
        // corner to the next: the neighbouring face's, or the plane that
        // cut it. Where a later plane crosses the edge, the three meet.
        std::uint32_t edge_side;
    };
    struct Face {
        std::uint32_t side; // index into the geometry's sides
        std::uint32_t first, count;
    };
    std::vector<Face> faces;
    std::vector<Corner> corners;

    bool empty() const { return faces.empty(); }
    void clear() {
        faces.clear();
        corners.clear();
    }
};

// The sides, the vertex pool and the scratch of the splits, for one
// object. Every side test is counted, so that the caller can stop a part
// that would take too long.
struct Geometry {
    std::vector<Side> sides;
    std::vector<HPoint> vertices;
    std::uint64_t tests = 0;

    std::uint32_t add_side(const Side& s);
    std::uint32_t add_vertex(const HPoint& p);
    int side_of(std::uint32_t vertex, const HPlane& p) {
        ++tests;
        return side(vertices[vertex], p);
    }
    void clear() {
        sides.clear();
        vertices.clear();
        tests = 0;
    }

    // Split scratch.
    std::vector<std::int8_t> sign;
    std::vector<std::uint32_t> stamp;
    std::uint32_t now = 0;
    struct Cut {
        std::uint32_t a, b, vertex;
    };
    std::vector<Cut> cuts;
    struct Link {
        std::uint32_t from, to, edge_side;
    };
    std::vector<Link> back_links, front_links;
};

// The box [lo, hi] (whole numbers, lo < hi on every axis).
void make_box(Geometry& g, const I3& lo, const I3& hi, Polytope& out);

// Splits `p` by side `s` (a side of `g`): `back` gets the part behind it,
// `front` the part in front, with `front_side` (the same plane turned
// round) as its new face. Either output may be null when it is not wanted.
// A part with no room is left empty. False when the polytope is not whole
// (a face loop that does not close), which exact arithmetic rules out for
// the polytopes made here; callers treat it as a failure of the part.
bool split(Geometry& g, const Polytope& p, std::uint32_t s, std::uint32_t front_side,
           Polytope* back, Polytope* front);

// Which side of the plane the polytope lies on: -1 all behind or on it,
// 1 all in front or on it, 0 on both sides.
int classify(Geometry& g, const Polytope& p, const HPlane& plane);

// The distinct vertices of `p`.
void vertices_of(const Polytope& p, std::vector<std::uint32_t>& out);

} // namespace modes
