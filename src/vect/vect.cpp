// Vector and matrix operations, and the whole-number text of a point.
#include "vect/vect.h"

#include <charconv>
#include <cmath>

namespace vect {

void vect_init(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void vect_copy(float* v1, const float* v2) {
    v1[0] = v2[0];
    v1[1] = v2[1];
    v1[2] = v2[2];
}

float vect_mag(const float* v) {
    double x = v[0], y = v[1], z = v[2];
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

void vect_cross(float* v1, const float* v2, const float* v3) {
    double ax = v2[0], ay = v2[1], az = v2[2];
    double bx = v3[0], by = v3[1], bz = v3[2];
    v1[0] = static_cast<float>(ay * bz - az * by);
    v1[1] = static_cast<float>(az * bx - ax * bz);
    v1[2] = static_cast<float>(ax * by - ay * bx);
}

char* format_whole(char* p, double d) {
    // Below 9e18 the value rounds (ties to even, as printf does) to an
    // integer that fits a long long; printing that integer is much faster
    // than the general conversion and gives the same bytes, provided a
    // negative value that rounds to zero keeps its "-".
    if (std::fabs(d) < 9e18) {
        double r = std::nearbyint(d);
        long long i = static_cast<long long>(r);
        if (i == 0 && std::signbit(r)) *p++ = '-';
        return std::to_chars(p, p + kMaxNumber, i).ptr;
    }
    return std::to_chars(p, p + kMaxNumber, d, std::chars_format::fixed, 0).ptr;
}

char* vect_print(char* p, const float* v, int /*dec*/, char sep) {
    p = format_whole(p, v[0]);
    *p++ = sep;
    *p++ = ' ';
    p = format_whole(p, v[1]);
    *p++ = sep;
    *p++ = ' ';
    return format_whole(p, v[2]);
}

void mat_identity(float (*mat)[4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mat[r][c] = 0.0f;
    for (int i = 0; i < 4; ++i) mat[i][i] = 1.0f;
}

} // namespace vect
