// The modes' entry point and what they share: rounding a face as it is
// printed, dropping the faces that make no plane, and clearing what a mode
// made of the previous object.
#include "modes/geom.h"

namespace modes {

// Returns true with `p` filled, or false after adding the face to one counter in `out`. On false
// `p` may be partly overwritten, so it must not be used.
bool prepare(std::span<const Face> faces, std::uint32_t i, Prepared& p, Built& out) {
    const Face& f = faces[i];
    for (int k = 0; k < 3; ++k)
        if (!round_corner(f.corner[k], p.c[k])) {
            // Returning at the first bad corner counts a face once, even if all three are out of
            // range.
            ++out.out_of_range_faces;
            return false;
        }
    // Taken from the rounded corners, so a thin face whose corners round onto one line is dropped
    // here.
    p.n = plane_normal(p.c[0], p.c[1], p.c[2]);
    if (is_zero(p.n)) {
        ++out.collinear_faces;
        return false;
    }
    p.texture = f.texture;
    p.face = i;
    return true;
}

// Both lists are emptied together, and only when the sink takes them; otherwise the brushes stay
// and more are added behind them. The counters are left alone, so they cover the whole object.
void hand_over(Built& out) {
    if (out.sink != nullptr && !out.ends.empty() && out.sink->take(out)) {
        out.planes.clear();
        out.ends.clear();
    }
}

void Built::clear() {
    planes.clear();
    ends.clear();
    brushes = 0;
    collinear_faces = 0;
    parallel_faces = 0;
    out_of_range_faces = 0;
    for (auto& n : left_out) n = 0;
    not_convex = false;
    open_parts = 0;
    open_edges = 0;
    inside_out_parts = 0;
    too_many_brushes_parts = 0;
    too_complex_parts = 0;
    deep_faces = 0;
    deepest_fit = 0;
}

void build(const Mode& mode, std::span<const Face> faces, Built& out, BrushSink* sink) {
    out.clear();
    out.sink = sink;
    // Clears the sink pointer however build is left, by an exception too, so `out` never keeps a
    // pointer to the caller's sink.
    struct Detach {
        Built& out;
        ~Detach() { out.sink = nullptr; }
    } detach{out};
    CheckScratch s;
    switch (mode.kind) {
    case Kind::direct:
        build_direct(faces, out, s);
        break;
    case Kind::face:
        build_face(mode.amount, faces, out, s);
        break;
    case Kind::normal:
        build_normal(mode.amount, faces, out, s);
        break;
    case Kind::height_x:
        build_height(0, mode.amount, faces, out, s);
        break;
    case Kind::height_y:
        build_height(1, mode.amount, faces, out, s);
        break;
    case Kind::height_z:
        build_height(2, mode.amount, faces, out, s);
        break;
    case Kind::solid:
        build_solid(faces, out, s);
        break;
    case Kind::none:
        break;
    }
    // Passes on the last brushes, which finish_brush left below kBatchPlanes. It runs before
    // `detach` is destroyed, while the sink is still set.
    hand_over(out);
}

} // namespace modes
