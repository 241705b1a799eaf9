// Vector and matrix operations, and the whole-number text of a point.
#include "vect/vect.h"

#include <charconv>

namespace vect {

char* put_digits_long(char* p, unsigned long long v) {
    if (v < 100000000)
        return put_four(put_digits(p, v / 10000), static_cast<std::uint32_t>(v % 10000));
    return std::to_chars(p, p + 24, v).ptr;
}

char* format_fixed0(char* p, double d) {
    return std::to_chars(p, p + kMaxNumber, d, std::chars_format::fixed, 0).ptr;
}

void mat_identity(float (*mat)[4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mat[r][c] = 0.0f;
    for (int i = 0; i < 4; ++i) mat[i][i] = 1.0f;
}

} // namespace vect
