// The alignment that lays a face's mapping coordinates on its plane under
// the compilers' texture projection.
#include "texel/texel.h"

namespace texel {

Fit fit_align(const std::int64_t (&)[3][3], const double (&)[3][3], const double (&)[3][2],
              ImageSize) {
    return {};
}

char* print_align(char* out, const Align&) {
    return out;
}

} // namespace texel
