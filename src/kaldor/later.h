// Face arrays that run past their chunk, tested for degenerate faces
// without being decoded into the mesh, the bytes that an earlier object
// with the same points tested not tested again. Private to the module.
#pragma once

#include <cstdint>
#include <vector>

#include "kaldor/kaldor.h"

namespace kaldor {

// What earlier objects found: the faces at file positions first + 8k
// below `end` all come out degenerate with the points those objects had,
// which are those of the latest one (at file position `points`) at every
// point those faces name.
class LaterFaces {
  public:
    // Whether every face of `mesh`, whose face and point arrays both run
    // past their chunks, comes out degenerate and names a point the mesh
    // has. True means the faces need not be read: the object keeps no
    // face. Cheap when an earlier object with the same points tested most
    // of these bytes.
    bool all_degenerate(const Mesh& mesh);

  private:
    bool same_points(std::uint64_t at);
    const float* rounded(const unsigned char* points, unsigned i);

    bool valid_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    unsigned top_ = 0; // the highest point number those faces name
    std::uint64_t points_ = 0;
    // The points those faces name: their numbers, and by number the point
    // as it was and rounded, valid where the stamp is stamp_.
    std::vector<std::uint16_t> named_;
    std::vector<Point3> raw_;
    std::vector<Point3> rounded_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
    std::vector<Face> block_;
};

} // namespace kaldor
