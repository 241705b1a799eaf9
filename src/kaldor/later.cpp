// Face arrays that run past their chunk. Small objects whose counts claim
// far more faces than their chunks hold read the objects after them as
// their faces, each object again nearly the same bytes; where the faces all
// come out degenerate, nothing of them is printed, and an object whose
// points are the same as the one before's, at every point those faces
// name, tests only the bytes that one did not.
#include "kaldor/later.h"

#include <algorithm>
#include <cstring>

#include "kaldor/chunk.h"
#include "kaldor/reader.h"
#include "torvell/abort.h"
#include "torvell/torvell.h"

namespace kaldor {

namespace {

// Faces are tested this many at a time, their points viewed together.
constexpr std::size_t kBlock = 4096;

void get_point(float* v, const unsigned char* q) {
    v[0] = get_float(q);
    v[1] = get_float(q + 4);
    v[2] = get_float(q + 8);
}

} // namespace

// Whether the points at file position `at` are, at every point the faces
// found so far name, those the faces were tested with. The mesh has point
// top_.
bool LaterFaces::same_points(std::uint64_t at) {
    if (at == points_) return true;
    const unsigned char* q = view(at, 12 * (std::size_t{top_} + 1));
    for (std::uint16_t i : named_) {
        float v[3];
        get_point(v, q + 12 * std::size_t{i});
        if (std::memcmp(v, raw_[i].v, sizeof v) != 0) return false;
    }
    return true;
}

// Point i of the points at `points` (in view) rounded for the degenerate
// test.
const float* LaterFaces::rounded(const unsigned char* points, unsigned i) {
    float* r = rounded_[i].v;
    if (stamps_[i] != stamp_) {
        float* v = raw_[i].v;
        get_point(v, points + 12 * std::size_t{i});
        torvell::opt_round_point(r, v);
        stamps_[i] = stamp_;
        named_.push_back(static_cast<std::uint16_t>(i));
    }
    return r;
}

bool LaterFaces::all_degenerate(const Mesh& mesh) {
    if (!mesh.vertex_later) return false;
    const std::uint64_t at = mesh.vertex_at;
    const std::uint64_t from = mesh.face_at;
    const std::uint64_t to = from + 8 * std::uint64_t{mesh.faces};
    torvell::or_abort("Out of memory allocating mesh", [&] {
        if (stamps_.empty()) {
            stamps_.assign(65536, 0);
            raw_.resize(65536);
            rounded_.resize(65536);
        }
        block_.resize(kBlock);
    });
    // What earlier objects found holds for these faces where they lie
    // among the faces found, as the same records, with the same points.
    const bool known = valid_ && from % 8 == first_ % 8 && from >= first_ && from <= end_ &&
                       top_ < mesh.vertices && same_points(at);
    if (!known) {
        valid_ = false;
        first_ = end_ = from;
        top_ = 0;
        named_.clear();
        // The rounded points are of other points.
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            stamp_ = 1;
        }
    }
    points_ = at;
    for (std::uint64_t pos = std::max(from, end_); pos < to;) {
        const auto k = static_cast<std::size_t>(std::min<std::uint64_t>((to - pos) / 8, kBlock));
        const unsigned char* q = view(pos, 8 * k);
        const unsigned top = std::max(top_, decode_faces(block_.data(), q, k));
        // A face that names a missing point is the caller's to report.
        if (top >= mesh.vertices) {
            valid_ = false;
            return false;
        }
        const unsigned char* pts = view(at, 12 * (std::size_t{top} + 1));
        for (std::size_t j = 0; j < k; ++j) {
            const Face& f = block_[j];
            // Corners a, c, b, as the brush takes them.
            if (!torvell::opt_degenerate_rounded(rounded(pts, f.a), rounded(pts, f.c),
                                                 rounded(pts, f.b))) {
                valid_ = false;
                return false;
            }
        }
        top_ = top;
        pos += 8 * k;
        end_ = pos;
        valid_ = true;
    }
    return true;
}

} // namespace kaldor
