// Exact geometry on whole-number planes for solid mode: planes through
// whole-number points, the points where three of them meet, and the side of
// a plane such a point lies on, decided without rounding.
//
// How wide the numbers get, for corners within kMaxCoord = 2^18:
// - a plane's normal is the cross product of two differences (each below
//   2^19): components below 2^39; its offset n.p below 3 * 2^57 < 2^59;
// - where three planes meet: the denominator det(n1, n2, n3) is a sum of
//   three products of a component (2^39) and a 2x2 minor (2^79): below
//   2^121, an __int128; the numerators sum three offsets times a minor:
//   below 2^140;
// - the side of such a point against a fourth plane, n.X - d * W: below
//   2^181. Numerators and side tests are held in 256 bits.
#pragma once

#include <cstdint>
#include <numeric>

#include "modes/geom.h"

namespace modes {

__extension__ using I128 = __int128;
__extension__ using U128 = unsigned __int128;

// A signed 256-bit integer in two's complement, four 64-bit limbs, least
// significant first. Just what the side tests need: sums and products by a
// 64-bit factor, exact while the result stays below 2^255.
struct Wide {
    std::uint64_t w[4] = {0, 0, 0, 0};
};

inline Wide wide(I128 v) {
    Wide r;
    const auto u = static_cast<U128>(v);
    r.w[0] = static_cast<std::uint64_t>(u);
    r.w[1] = static_cast<std::uint64_t>(u >> 64);
    const std::uint64_t fill = v < 0 ? ~std::uint64_t{0} : 0;
    r.w[2] = fill;
    r.w[3] = fill;
    return r;
}

inline Wide operator+(const Wide& a, const Wide& b) {
    Wide r;
    U128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        U128 s = U128{a.w[i]} + b.w[i] + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

inline Wide operator-(const Wide& a) {
    Wide r;
    U128 carry = 1;
    for (int i = 0; i < 4; ++i) {
        U128 s = U128{~a.w[i]} + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

inline Wide operator-(const Wide& a, const Wide& b) {
    return a + (-b);
}

inline bool negative(const Wide& a) {
    return (a.w[3] >> 63) != 0;
}

inline int sign(const Wide& a) {
    if (negative(a)) return -1;
    return (a.w[0] | a.w[1] | a.w[2] | a.w[3]) != 0 ? 1 : 0;
}

inline Wide operator*(const Wide& a, std::int64_t b) {
    const bool neg = negative(a) != (b < 0);
    const Wide m = negative(a) ? -a : a;
    const std::uint64_t f =
        b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    Wide r;
    U128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        U128 p = U128{m.w[i]} * f + carry;
        r.w[i] = static_cast<std::uint64_t>(p);
        carry = p >> 64;
    }
    return neg ? -r : r;
}

inline bool operator==(const Wide& a, const Wide& b) {
    return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2] && a.w[3] == b.w[3];
}

// The closed half-space n.x <= d; n points out of it.
struct HPlane {
    std::int64_t n[3];
    std::int64_t d;
};

inline HPlane flipped(const HPlane& p) {
    return {{-p.n[0], -p.n[1], -p.n[2]}, -p.d};
}

// The plane through three whole-number points, its normal
// (a - b) x (c - b) as a map prints it, in lowest terms so that equal
// planes are equal.
inline HPlane plane_through(const I3& a, const I3& b, const I3& c) {
    const I3 n = plane_normal(a, b, c);
    const auto abs64 = [](std::int64_t v) { return v < 0 ? -v : v; };
    std::int64_t g = std::gcd(std::gcd(abs64(n[0]), abs64(n[1])), abs64(n[2]));
    if (g == 0) g = 1;
    const I3 m{n[0] / g, n[1] / g, n[2] / g};
    return {{m[0], m[1], m[2]}, dot(m, b)};
}

inline bool operator==(const HPlane& a, const HPlane& b) {
    return a.n[0] == b.n[0] && a.n[1] == b.n[1] && a.n[2] == b.n[2] && a.d == b.d;
}

// A point (x / w, y / w, z / w) with w > 0. A whole-number point keeps
// its coordinates in `c` too, for the cheaper test.
struct HPoint {
    Wide x, y, z;
    I128 w = 1;
    bool whole = false;
    std::int64_t c[3] = {0, 0, 0};
};

inline HPoint whole_point(const I3& p) {
    return {wide(p[0]), wide(p[1]), wide(p[2]), 1, true, {p[0], p[1], p[2]}};
}

// Where three planes meet, by Cramer's rule; w is 0 when they do not meet
// in one point.
inline HPoint meet(const HPlane& p, const HPlane& q, const HPlane& r) {
    const auto cross128 = [](const std::int64_t* a, const std::int64_t* b, I128* out) {
        out[0] = I128{a[1]} * b[2] - I128{a[2]} * b[1];
        out[1] = I128{a[2]} * b[0] - I128{a[0]} * b[2];
        out[2] = I128{a[0]} * b[1] - I128{a[1]} * b[0];
    };
    I128 qr[3], rp[3], pq[3];
    cross128(q.n, r.n, qr);
    cross128(r.n, p.n, rp);
    cross128(p.n, q.n, pq);
    HPoint x;
    x.w = p.n[0] * qr[0] + p.n[1] * qr[1] + p.n[2] * qr[2];
    Wide* c[3] = {&x.x, &x.y, &x.z};
    for (int k = 0; k < 3; ++k) *c[k] = wide(qr[k]) * p.d + wide(rp[k]) * q.d + wide(pq[k]) * r.d;
    if (x.w < 0) {
        x.w = -x.w;
        x.x = -x.x;
        x.y = -x.y;
        x.z = -x.z;
    }
    return x;
}

// The side of `x` against the plane: -1 inside (behind), 0 on it, 1 out.
inline int side(const HPoint& x, const HPlane& p) {
    if (x.whole) {
        // Below 2^59 + 2^59: the 128-bit test is exact.
        const I128 s = I128{p.n[0]} * x.c[0] + I128{p.n[1]} * x.c[1] + I128{p.n[2]} * x.c[2] - p.d;
        return s < 0 ? -1 : (s > 0 ? 1 : 0);
    }
    return sign(x.x * p.n[0] + x.y * p.n[1] + x.z * p.n[2] - wide(x.w) * p.d);
}

} // namespace modes
