// The alignment that lays a face's mapping coordinates on its plane under
// the compilers' texture projection, and the text of its five numbers.
//
// The projection: the plane's normal picks a base axis, which brings a
// pair of texture axes along two of the coordinates, sv and tv; the pair is
// turned by the rotation, divided by the scales, and the shifts are added.
// With (a, b) = (q[sv], q[tv]) for a point q, every base axis gives
//     s = ( cos * a + sin * b) / scale_s + shift_s
//     t = ( sin * a - cos * b) / scale_t + shift_t
// an affine map of (a, b) whose two rows are orthogonal. The wanted texel
// coordinates at three corners fix an affine map; when its rows are not
// orthogonal (the mapping shears on the base plane) no five numbers give
// it, and the fit is the nearest one.
//
// A miss is measured per coordinate: the miss at a corner is the larger of
// its misses in s and in t, taken modulo the image's width and height (the
// texture repeats). For a given rotation the two rows are then independent
// line fits through three points, each of which has a closed form; only the
// rotation is searched.
#include "texel/texel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

namespace texel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Below this miss a fit counts as exact.
constexpr double kExactMiss = 1.0 / 8;
// What the rounding of the five numbers may add to the miss of the fit it
// rounds: a quarter for the rotation, a quarter for each scale (each moves
// only its own row), the rest for the shifts.
constexpr double kRoundMiss = 1.0 / 64;
// Scales of smaller or larger magnitude are no texture anyone lays.
constexpr double kMinScale = 1e-4;
constexpr double kMaxScale = 1e4;
// A miss this small needs no search for a better rotation.
constexpr double kNoMiss = 1e-9;
// Plane points beyond this magnitude could overflow the normal's products.
constexpr std::int64_t kMaxPoint = std::int64_t{1} << 29;

// The most decimals each number is rounded to; the rounding stops at the
// fewest that fit. Six decimals of a degree still move the far side of a
// face a million texels across by a hundredth of a texel; a scale of 1e-4
// keeps eight significant digits.
constexpr int kRotateDecimals = 9;
constexpr int kScaleDecimals = 12;
constexpr int kShiftDecimals = 9;
constexpr int kPrintDecimals = 15;

constexpr double kPow10[kPrintDecimals + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// v to `d` decimals: the double nearest to a decimal of d places (the
// division is correctly rounded), which to_chars with precision d writes
// back exactly.
double round_to(double v, int d) {
    return std::round(v * kPow10[d]) / kPow10[d];
}

// cos and sin of a rotation in degrees, as the compilers take them: exact
// at the quarter turns. Rotations are kept in [0, 360), so that the quarter
// turns are the exact 0, 90, 180 and 270 and never a -90.
struct Turn {
    double c, s;
};
Turn turn_of(double degrees) {
    if (degrees == 0) return {1, 0};
    if (degrees == 90) return {0, 1};
    if (degrees == 180) return {-1, 0};
    if (degrees == 270) return {0, -1};
    const double ang = degrees / 180 * std::numbers::pi;
    return {std::cos(ang), std::sin(ang)};
}

// y = k * x + b through three points with the least largest miss.
struct Line {
    double k = 0, b = 0;
    double miss = kInf;
};

// The three points' largest miss is least when the line is parallel to the
// chord through the two outermost x and halfway between that chord and the
// middle point.
Line chebyshev(const double (&x)[3], const double (&y)[3]) {
    int lo = 0, hi = 0;
    for (int i = 1; i < 3; ++i) {
        if (x[i] < x[lo]) lo = i;
        if (x[i] > x[hi]) hi = i;
    }
    if (!(x[hi] > x[lo])) return {};
    const int mid = 3 - lo - hi;
    const double k = (y[hi] - y[lo]) / (x[hi] - x[lo]);
    const double r_end = y[lo] - k * x[lo];
    const double r_mid = y[mid] - k * x[mid];
    return {k, (r_end + r_mid) / 2, std::abs(r_mid - r_end) / 2};
}

// The largest miss of the row y = u * a + v * b + shift over the three
// corners when only its shift is free: halfway across the residuals.
struct Shifted {
    double shift;
    double miss;
};
Shifted fit_shift(const double (&a)[3], const double (&b)[3], double u, double v,
                  const double (&y)[3]) {
    double lo = kInf, hi = -kInf;
    for (int i = 0; i < 3; ++i) {
        const double r = y[i] - (a[i] * u + b[i] * v);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    return {(lo + hi) / 2, (hi - lo) / 2};
}

// The face on the base plane: the corners' (a, b), less corner 0's so that
// far from the origin the differences keep their digits, and the texel
// coordinates wanted there.
struct Face {
    double a[3], b[3];
    double s[3], t[3];
};

// Both rows' line fits under one rotation.
struct Rows {
    Line s, t;
    double miss() const { return std::max(s.miss, t.miss); }
};
Rows fit_rows(const Face& f, Turn r) {
    double xs[3], xt[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = r.c * f.a[i] + r.s * f.b[i];
        xt[i] = r.s * f.a[i] - r.c * f.b[i];
    }
    return {chebyshev(xs, f.s), chebyshev(xt, f.t)};
}

double miss_at(const Face& f, double radians) {
    return fit_rows(f, {std::cos(radians), std::sin(radians)}).miss();
}

// The turn of least miss between lo and hi, by golden sections: exact
// when the miss has one valley there.
struct Turned {
    double radians;
    double miss;
};
Turned narrow(const Face& f, double lo, double hi) {
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double m1 = miss_at(f, x1), m2 = miss_at(f, x2);
    for (int i = 0; i < 48; ++i) {
        if (m1 <= m2) {
            hi = x2, x2 = x1, m2 = m1;
            x1 = hi - g * (hi - lo);
            m1 = miss_at(f, x1);
        } else {
            lo = x1, x1 = x2, m1 = m2;
            x2 = lo + g * (hi - lo);
            m2 = miss_at(f, x2);
        }
    }
    return m1 <= m2 ? Turned{x1, m1} : Turned{x2, m2};
}

// The rotation (radians, in [0, pi): a half turn more only changes the
// scales' signs) whose fit misses least. The affine map M through the
// corners gives two candidates: the turn its s row points along, exact for
// s, and the one its t row gives, exact for t. A mapping that shears is
// exact for neither. While no two corners change places along either
// row's axis, each row's miss is |P cos + Q sin| / |R cos + S sin| (the
// middle corner's distance from the chord of the outer two), which falls
// and then rises or only falls or rises, and so does the larger of the
// two: between the turns where an edge of the face is square to a row's
// axis the golden sections find the least miss.
double best_turn(const Face& f, const double (&m)[2][2]) {
    constexpr double pi = std::numbers::pi;
    const auto half = [](double th) {
        th = std::fmod(th, pi);
        return th < 0 ? th + pi : th;
    };
    const double from_s = half(std::atan2(m[0][1], m[0][0]));
    const double from_t = half(std::atan2(m[1][0], -m[1][1]));
    Turned best = {from_s, miss_at(f, from_s)};
    if (const double miss = miss_at(f, from_t); miss < best.miss) best = {from_t, miss};
    if (best.miss <= kNoMiss) return best.radians;

    // s runs along (cos, sin), t along (sin, -cos): an edge (da, db) is
    // square to t at its own direction and to s a quarter turn on.
    constexpr int kEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    double cut[6];
    for (int e = 0; e < 3; ++e) {
        const int i = kEdge[e][0], j = kEdge[e][1];
        const double along = std::atan2(f.b[j] - f.b[i], f.a[j] - f.a[i]);
        cut[2 * e] = half(along);
        cut[2 * e + 1] = half(along + pi / 2);
    }
    std::sort(cut, cut + 6);
    for (int i = 0; i < 6; ++i) {
        const double lo = cut[i], hi = i < 5 ? cut[i + 1] : cut[0] + pi;
        if (!(hi > lo)) continue;
        const Turned t = narrow(f, lo, hi);
        if (t.miss < best.miss) best = {half(t.radians), t.miss};
    }
    return best.radians;
}

// The base axis of a normal: the first of +z, -z, +x, -x, +y, -y whose dot
// product with it is largest, decided on the whole numbers, as the
// compilers decide it on the normalised normal (where a tie is a tie too).
// Returns the coordinates (sv, tv) that its texture axes run along; every
// pair has s along +sv and t along -tv.
struct Plane {
    int sv, tv;
};
std::optional<Plane> base_plane(const std::int64_t (&p)[3][3]) {
    for (const auto& point : p)
        for (std::int64_t c : point)
            if (c > kMaxPoint || c < -kMaxPoint) return std::nullopt;
    std::int64_t u[3], v[3];
    for (int j = 0; j < 3; ++j) {
        u[j] = p[0][j] - p[1][j];
        v[j] = p[2][j] - p[1][j];
    }
    const std::int64_t n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
    const std::int64_t dot[6] = {n[2], -n[2], n[0], -n[0], n[1], -n[1]};
    int axis = -1;
    std::int64_t best = 0;
    for (int i = 0; i < 6; ++i)
        if (dot[i] > best) best = dot[i], axis = i;
    switch (axis) {
    case 0:
    case 1:
        return Plane{0, 1};
    case 2:
    case 3:
        return Plane{1, 2};
    case 4:
    case 5:
        return Plane{0, 2};
    default:
        return std::nullopt; // the points are on a line
    }
}

// Whether the 2x2 determinant of the columns (x1, y1), (x2, y2) is far from
// the noise of its two products: the triangle it spans has area.
bool has_area(double x1, double y1, double x2, double y2) {
    const double det = x1 * y2 - x2 * y1;
    return std::abs(det) > 1e-12 * (std::abs(x1 * y2) + std::abs(x2 * y1));
}

// `v` to the fewest decimals, up to `most`, under which `miss(rounded)` is
// within `limit`; else to those that miss least. A rounding to 0 is passed
// over when `nonzero`.
template <class Miss>
double round_within(double v, int most, double limit, bool nonzero, Miss miss) {
    double best = v, best_miss = kInf;
    for (int d = 0; d <= most; ++d) {
        const double r = round_to(v, d);
        if (nonzero && r == 0) continue;
        const double m = miss(r);
        if (m < best_miss) best = r, best_miss = m;
        if (best_miss <= limit) break;
    }
    return best;
}

// x taken to the repeat nearest 0: the miss modulo `size`.
double wrap(double x, double size) {
    return std::abs(x - size * std::round(x / size));
}

// A shift brought into [0, size), a zero as +0.
double into(double shift, double size) {
    double r = std::fmod(shift, size);
    if (r < 0) r += size;
    return r >= size || r == 0 ? 0 : r;
}

// The larger miss over the corners of the row y = A * u + B * v + shift as
// the compiler evaluates it, at the corners' own coordinates A, B.
double row_miss(const double (&a)[3], const double (&b)[3], double u, double v, double shift,
                const double (&y)[3], double size) {
    double miss = 0;
    for (int i = 0; i < 3; ++i)
        miss = std::max(miss, wrap(a[i] * u + b[i] * v + shift - y[i], size));
    return miss;
}

} // namespace

Fit fit_align(const std::int64_t (&p)[3][3], const double (&corner)[3][3], const double (&st)[3][2],
              ImageSize size) {
    if (size.width == 0 || size.height == 0) return {};
    const double width = size.width, height = size.height;
    for (int k = 0; k < 3; ++k) {
        for (double c : corner[k])
            if (!std::isfinite(c)) return {};
        for (double c : st[k])
            if (!std::isfinite(c)) return {};
    }
    const std::optional<Plane> plane = base_plane(p);
    if (!plane) return {};
    const int sv = plane->sv, tv = plane->tv;

    double a[3], b[3], s[3], t[3];
    Face f;
    for (int k = 0; k < 3; ++k) {
        a[k] = corner[k][sv];
        b[k] = corner[k][tv];
        s[k] = st[k][0];
        t[k] = st[k][1];
        f.a[k] = a[k] - a[0];
        f.b[k] = b[k] - b[0];
        f.s[k] = s[k];
        f.t[k] = t[k];
    }
    // The affine map through the corners, M = S D^-1 with D the corners'
    // and S the texel coordinates' differences from corner 0.
    if (!has_area(f.a[1], f.b[1], f.a[2], f.b[2])) return {};
    const double ds1 = s[1] - s[0], ds2 = s[2] - s[0];
    const double dt1 = t[1] - t[0], dt2 = t[2] - t[0];
    if (!has_area(ds1, dt1, ds2, dt2)) return {};
    const double det = f.a[1] * f.b[2] - f.a[2] * f.b[1];
    const double m[2][2] = {
        {(ds1 * f.b[2] - ds2 * f.b[1]) / det, (ds2 * f.a[1] - ds1 * f.a[2]) / det},
        {(dt1 * f.b[2] - dt2 * f.b[1]) / det, (dt2 * f.a[1] - dt1 * f.a[2]) / det}};
    for (const auto& row : m)
        for (double e : row)
            if (!std::isfinite(e)) return {};

    // The rotation, and which of it and the half turn more to print: both
    // scales positive where the mapping is not mirrored, else the turn
    // within a quarter of 0, which leaves one scale negative.
    const double th = best_turn(f, m);
    const Rows unrounded = fit_rows(f, {std::cos(th), std::sin(th)});
    const double base = unrounded.miss();
    if (!std::isfinite(base)) return {};
    double rotate = th * (180 / std::numbers::pi);
    if ((unrounded.s.k > 0) == (unrounded.t.k > 0)) {
        if (unrounded.s.k < 0) rotate += 180;
    } else if (rotate > 90) {
        rotate += 180;
    }
    for (double k : {unrounded.s.k, unrounded.t.k}) {
        const double scale = std::abs(1 / k);
        if (!(scale >= kMinScale && scale <= kMaxScale)) return {};
    }

    // Each number rounded in turn, the later ones fitted anew under the
    // rounded earlier ones: the scales under the printed rotation, the
    // shifts under the printed rotation and scales, at the corners' own
    // coordinates, so that the rounding of the axes does not grow with the
    // distance from the origin.
    Align al;
    al.rotate = round_within(rotate, kRotateDecimals, base + kRoundMiss / 4, false, [&](double r) {
        return fit_rows(f, turn_of(r >= 360 ? r - 360 : r)).miss();
    });
    if (al.rotate >= 360) al.rotate -= 360;
    const Turn r = turn_of(al.rotate);
    const Rows turned = fit_rows(f, r);
    const double scale_limit = base + kRoundMiss / 2;
    al.scale[0] = round_within(1 / turned.s.k, kScaleDecimals, scale_limit, true, [&](double v) {
        return fit_shift(f.a, f.b, r.c / v, r.s / v, f.s).miss;
    });
    al.scale[1] = round_within(1 / turned.t.k, kScaleDecimals, scale_limit, true, [&](double v) {
        return fit_shift(f.a, f.b, r.s / v, -r.c / v, f.t).miss;
    });

    // The texture axes as the compiler makes them: turned, then divided.
    const double us = r.c / al.scale[0], vs = r.s / al.scale[0];
    const double ut = r.s / al.scale[1], vt = -r.c / al.scale[1];
    const double shift_limit = base + kRoundMiss;
    const double shift_s = into(fit_shift(a, b, us, vs, s).shift, width);
    const double shift_t = into(fit_shift(a, b, ut, vt, t).shift, height);
    if (!std::isfinite(shift_s) || !std::isfinite(shift_t)) return {};
    al.shift[0] = into(round_within(shift_s, kShiftDecimals, shift_limit, false,
                                    [&](double v) { return row_miss(a, b, us, vs, v, s, width); }),
                       width);
    al.shift[1] = into(round_within(shift_t, kShiftDecimals, shift_limit, false,
                                    [&](double v) { return row_miss(a, b, ut, vt, v, t, height); }),
                       height);

    Fit fit;
    fit.align = al;
    fit.worst = std::max(row_miss(a, b, us, vs, al.shift[0], s, width),
                         row_miss(a, b, ut, vt, al.shift[1], t, height));
    if (!std::isfinite(fit.worst)) return {};
    fit.match = fit.worst < kExactMiss ? Match::exact : Match::nearest;
    return fit;
}

namespace {

// The room of one number, its blank aside: a sign, 16 digits before the
// point and 13 after it, or the like.
constexpr std::size_t kNumberRoom = kMaxAlign / 5 - 1;

// ` v`: the fewest decimals (up to kPrintDecimals) that give v back, as
// fit_align rounded it; else the shortest fixed text that gives it back.
// Numbers fit_align never yields, not finite or too long for the room, are
// written 0.
char* put_number(char* out, double v) {
    *out++ = ' ';
    if (v == 0 || !std::isfinite(v)) {
        *out++ = '0';
        return out;
    }
    for (int d = 0; d <= kPrintDecimals; ++d) {
        if (round_to(v, d) != v) continue;
        const std::to_chars_result r =
            std::to_chars(out, out + kNumberRoom, v, std::chars_format::fixed, d);
        if (r.ec == std::errc{}) return r.ptr;
        break;
    }
    const std::to_chars_result r =
        std::to_chars(out, out + kNumberRoom, v, std::chars_format::fixed);
    if (r.ec == std::errc{}) return r.ptr;
    *out++ = '0';
    return out;
}

} // namespace

char* print_align(char* out, const Align& a) {
    out = put_number(out, a.shift[0]);
    out = put_number(out, a.shift[1]);
    out = put_number(out, a.rotate);
    out = put_number(out, a.scale[0]);
    return put_number(out, a.scale[1]);
}

} // namespace texel
