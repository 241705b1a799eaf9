// The map compilers' texture projection, as the tests' own reference: the
// texel coordinates that a plane line's five numbers give a point, by the
// compilers' rules rather than brennik's code.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "map.h"

namespace projection {

// The six base axes in the compilers' order, each with its texture axes s
// and t: +z (floor), -z (ceiling), +x, -x, +y, -y.
inline constexpr double kBase[6][3][3] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};
inline constexpr const char* kBaseName[6] = {"+z", "-z", "+x", "-x", "+y", "-y"};

// The base axis (an index into kBase) of the plane through pl.p: the first
// of the largest dot product with its normal, (p0 - p1) x (p2 - p1) made
// unit length.
inline int base_axis(const qmap::Plane& pl) {
    const qmap::Vec& a = pl.p[0];
    const qmap::Vec& b = pl.p[1];
    const qmap::Vec& c = pl.p[2];
    const double u[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
    const double w[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n) x /= len;
    int best = 0;
    double best_dot = 0;
    for (int i = 0; i < 6; ++i) {
        const double d = n[0] * kBase[i][0][0] + n[1] * kBase[i][0][1] + n[2] * kBase[i][0][2];
        if (d > best_dot) {
            best_dot = d;
            best = i;
        }
    }
    return best;
}

// The texel coordinates (s across the image, t down it) of `q` on the
// plane `pl`: its base axis's texture axes turned by the rotation, divided
// by the scales (0 counts as 1), plus the shifts.
inline std::array<double, 2> texel_at(const qmap::Plane& pl, const qmap::Vec& q) {
    const int best = base_axis(pl);
    double axis[2][3];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) axis[i][j] = kBase[best][1 + i][j];
    const double rot = pl.numbers[2];
    double sinv, cosv;
    if (rot == 0) {
        sinv = 0, cosv = 1;
    } else if (rot == 90) {
        sinv = 1, cosv = 0;
    } else if (rot == 180) {
        sinv = 0, cosv = -1;
    } else if (rot == 270) {
        sinv = -1, cosv = 0;
    } else {
        const double ang = rot / 180 * 3.14159265358979323846;
        sinv = std::sin(ang), cosv = std::cos(ang);
    }
    const int sv = axis[0][0] != 0 ? 0 : axis[0][1] != 0 ? 1 : 2;
    const int tv = axis[1][0] != 0 ? 0 : axis[1][1] != 0 ? 1 : 2;
    for (auto& v : axis) {
        const double ns = cosv * v[sv] - sinv * v[tv];
        const double nt = sinv * v[sv] + cosv * v[tv];
        v[sv] = ns;
        v[tv] = nt;
    }
    const double qv[3] = {q.x, q.y, q.z};
    std::array<double, 2> st{};
    for (std::size_t i = 0; i < 2; ++i) {
        const double scale = pl.numbers[3 + i] == 0 ? 1 : pl.numbers[3 + i];
        st[i] =
            (axis[i][0] * qv[0] + axis[i][1] * qv[1] + axis[i][2] * qv[2]) / scale + pl.numbers[i];
    }
    return st;
}

// How far `got` lies from `want` on a texture that repeats every `period`
// texels: the distance to the nearest repeat.
inline double miss(double got, double want, double period) {
    const double d = std::fmod(got - want, period);
    return std::min(std::fabs(d), period - std::fabs(d));
}

} // namespace projection
