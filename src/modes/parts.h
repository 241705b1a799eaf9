// The parts of a mesh (faces joined through shared edges) and whether each
// one is closed, for solid and direct mode.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modes/geom.h"

namespace modes {

struct Parts {
    // Face indices grouped by part, each part's faces in face order, the
    // parts in the order of their first face.
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> ends; // one past each part's last entry in `faces`
    // Per part: edges (by their printed ends) used more often one way than
    // the other. A part is closed when it has none.
    std::vector<std::uint32_t> open_edges;

    // Scratch kept between calls.
    // An edge of a face, in the group of its lower end (the ends numbered
    // by position): its upper end, and the face with, in the top bit,
    // whether it runs the edge from the upper end to the lower.
    struct Edge {
        std::uint32_t hi;
        std::uint32_t face;
    };
    std::vector<Edge> edges;
    std::vector<std::uint32_t> root;
};

// Splits `faces` into parts: two faces are in one part when they share an
// edge, whichever way each runs it. O(n log n).
void find_parts(std::span<const Prepared> faces, Parts& out);

// The same for the faces faces[kept[0]], faces[kept[1]], ... (each one that
// prepare() keeps), rounded as they are read: `out.faces` holds indices
// into `kept`.
void find_parts(std::span<const Face> faces, std::span<const std::uint32_t> kept, Parts& out);

} // namespace modes
