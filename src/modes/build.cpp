// Placeholder: the brush builders of the modes.
#include "modes/modes.h"

namespace modes {

void build(const Mode& /*mode*/, std::span<const Face> /*faces*/, Built& out) {
    out.clear();
}

Reason check_brush(std::span<const Plane> /*planes*/) {
    return Reason::ok;
}

} // namespace modes
