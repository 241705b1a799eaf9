// The degenerate test on a triangle's unrounded corners: the quick accept,
// else the corners rounded and tested exactly.
#include <algorithm>
#include <cmath>

#include "torvell/degenerate.h"
#include "torvell/inspect.h"
#include "torvell/state.h"
#include "torvell/torvell.h"

namespace torvell {

namespace {

// Whether the triangle is certainly not degenerate, judged from its
// unrounded corners. Rounding a coordinate v to the decimal places and
// storing it back as a float moves it by at most move = 0.5 / fact +
// 2^-24 * (|v| + 1), so each edge component moves by at most eps, and each
// cross product component by at most 2 * D * eps + eps^2 (D the largest
// edge component) before its own last roundings. Asking for twice the
// bound over all three components, plus the limit, leaves a wide margin.
// Not a number or infinity is never certain.
bool clearly_not_degenerate(float ax, float ay, float az, float bx, float by, float bz, float cx,
                            float cy, float cz) {
    double abx = double(ax) - bx, aby = double(ay) - by, abz = double(az) - bz;
    double acx = double(ax) - cx, acy = double(ay) - cy, acz = double(az) - cz;
    double nx = aby * acz - abz * acy;
    double ny = abz * acx - abx * acz;
    double nz = abx * acy - aby * acx;
    double m = std::max({std::fabs(ax), std::fabs(ay), std::fabs(az), std::fabs(bx), std::fabs(by),
                         std::fabs(bz), std::fabs(cx), std::fabs(cy), std::fabs(cz)});
    double d = std::max({std::fabs(abx), std::fabs(aby), std::fabs(abz), std::fabs(acx),
                         std::fabs(acy), std::fabs(acz)});
    double move = 0.5 / opt.fact + (m + 1.0) * 0x1p-24;
    double eps = 2 * move + (d + 2 * move) * 0x1p-24;
    double bound = 2 * (2 * d * eps + eps * eps) + 1.0e-8;
    return nx * nx + ny * ny + nz * nz > 4 * 3 * bound * bound;
}

} // namespace

void opt_round_point(float* rounded, const float* point) {
    round_point(rounded, point);
}

bool opt_degenerate_rounded(const float* a, const float* b, const float* c) {
    return degenerate_rounded(a, b, c);
}

int degen_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
              float cz) {
    if (clearly_not_degenerate(ax, ay, az, bx, by, bz, cx, cy, cz)) return 0;
    const float a[3] = {ax, ay, az}, b[3] = {bx, by, bz}, c[3] = {cx, cy, cz};
    float ra[3], rb[3], rc[3];
    round_point(ra, a);
    round_point(rb, b);
    round_point(rc, c);
    return degenerate_rounded(ra, rb, rc) ? 1 : 0;
}

} // namespace torvell
