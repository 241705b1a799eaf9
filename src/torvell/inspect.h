// The optimizer's rules and tables as the unit tests see them. Outside the
// module only the tests include this header.
#pragma once

#include <cstddef>

namespace torvell {

// The degenerate test on a triangle's corners: 1 when the optimizer drops
// it, else 0.
int degen_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
              float cz);
// The 1000-bucket function of the small vertex hash.
unsigned vert_bucket(float x, float y, float z);

// Read-only view of the current object's tables.
struct TablesView {
    int initialized;
    std::size_t vsize;
    std::size_t tsize;
    std::size_t tri_count;
    std::size_t vmax;
};
TablesView opt_tables();

} // namespace torvell
