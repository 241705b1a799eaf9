// Solid mode: the convex brushes that fill a closed mesh's volume exactly.
#include "modes/geom.h"

namespace modes {

void build_solid(std::span<const Face> faces, Built& out, CheckScratch& s) {
    (void)faces;
    (void)out;
    (void)s;
}

} // namespace modes
