// The degenerate test: a face is dropped when the cross product of its
// edges, from its corners rounded to the decimal places, is shorter than
// 1e-8. Private to the module.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "torvell/state.h"
#include "vect/vect.h"

namespace torvell {

// floor(x), exactly, without a library call: magnitudes of 2^52 and more
// are whole already, and so are infinities; NaN stays NaN.
BRENNIK_INLINE double floor_exact(double x) {
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    auto t = static_cast<double>(static_cast<long long>(x));
    return t > x ? t - 1.0 : t;
}

BRENNIK_INLINE void round_point(float* r, const float* v) {
    double fact = opt.fact;
    for (int k = 0; k < 3; ++k)
        r[k] = static_cast<float>(floor_exact(static_cast<double>(v[k]) * fact + 0.5) / fact);
}

// Vertex i's point v rounded to the decimal places, rounded once per mesh
// vertex: from the mesh's cache, or into `scratch` for a vertex beyond it.
BRENNIK_INLINE const float* rounded_point(const float* v, std::uint32_t i, float* scratch) {
    ObjectTables& t = opt.obj;
    if (i >= t.vmap.size()) {
        round_point(scratch, v);
        return scratch;
    }
    float* r = t.rounded[i].v;
    if (t.vmap[i] == kNone) {
        round_point(r, v);
        t.vmap[i] = kRounded;
    }
    return r;
}

// The degenerate test on rounded corners: differences in float, the cross
// product in double rounded to float, its length in double rounded to
// float, below 1e-8. A squared length of 1e-15 or more has a root above
// 3e-8, whose float is above the limit, so the root is taken only below.
// Most faces are far from the limit and are kept on the cross product's
// double components alone: rounding each to float moves the squared
// length by a relative 2^-22 at most (a component that underflows adds
// less than 1e-75), so 2e-15 or more there is 1e-15 or more after. Not a
// number fails the comparison and takes the full test.
BRENNIK_INLINE bool degenerate_rounded(const float* a, const float* b, const float* c) {
    const double abx = a[0] - b[0], aby = a[1] - b[1], abz = a[2] - b[2];
    const double acx = a[0] - c[0], acy = a[1] - c[1], acz = a[2] - c[2];
    const double nx = aby * acz - abz * acy;
    const double ny = abz * acx - abx * acz;
    const double nz = abx * acy - aby * acx;
    if (nx * nx + ny * ny + nz * nz >= 2.0e-15) return false;
    const float norm[3] = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    double x = norm[0], y = norm[1], z = norm[2];
    double s = x * x + y * y + z * z;
    if (s >= 1.0e-15) return false;
    return static_cast<double>(vect::vect_mag(norm)) < 1.0e-8;
}

#if defined(__SSE2__) || defined(_M_X64)
// round_point on the six coordinates of two points, two at a time: the same
// operations on each lane (multiply, add, floor, divide, round to float),
// the floor through 32-bit integers. False, with nothing stored, when a
// value is out of that range (or not a number). Each float is stored by
// itself: stored in pairs and loaded back as points, they would stall.
inline bool round_two(float* out0, float* out1, const float* in0, const float* in1) {
    const __m128d fact = _mm_set1_pd(opt.fact);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d limit = _mm_set1_pd(2147483647.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128 in[3] = {_mm_setr_ps(in0[0], in0[1], 0.0f, 0.0f),
                          _mm_setr_ps(in0[2], in1[0], 0.0f, 0.0f),
                          _mm_setr_ps(in1[1], in1[2], 0.0f, 0.0f)};
    __m128d x[3];
    int ok = 3;
    for (int k = 0; k < 3; ++k) {
        x[k] = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(in[k]), fact), half);
        ok &= _mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, x[k]), limit));
    }
    if (ok != 3) return false;
    __m128 r[3];
    for (int k = 0; k < 3; ++k) {
        __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x[k]));
        t = _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, x[k]), one));
        r[k] = _mm_cvtpd_ps(_mm_div_pd(t, fact));
    }
    float* dst[6] = {out0, out0 + 1, out0 + 2, out1, out1 + 1, out1 + 2};
    for (int k = 0; k < 3; ++k) {
        _mm_store_ss(dst[2 * k], r[k]);
        _mm_store_ss(dst[2 * k + 1], _mm_shuffle_ps(r[k], r[k], 1));
    }
    return true;
}

#endif

} // namespace torvell
