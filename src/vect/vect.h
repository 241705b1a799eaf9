// Three-component vectors and 4x4 matrices of single-precision reals.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// For the few helpers of the per-face and per-number paths that must be
// inlined where they are used, whatever the compiler's size estimate says.
#if defined(__GNUC__)
#define BRENNIK_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define BRENNIK_INLINE __forceinline
#else
#define BRENNIK_INLINE inline
#endif

namespace vect {

using Vector = float[3];
using Matrix = float[4][4];

inline void vect_init(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

inline void vect_copy(float* v1, const float* v2) {
    v1[0] = v2[0];
    v1[1] = v2[1];
    v1[2] = v2[2];
}

// Length of v: squares summed and rooted in double precision, rounded once.
inline float vect_mag(const float* v) {
    double x = v[0], y = v[1], z = v[2];
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// v1 = v2 x v3; each component is formed in double precision and rounded
// once. v1 must not be v2 or v3.
inline void vect_cross(float* v1, const float* v2, const float* v3) {
    double ax = v2[0], ay = v2[1], az = v2[2];
    double bx = v3[0], by = v3[1], bz = v3[2];
    v1[0] = static_cast<float>(ay * bz - az * by);
    v1[1] = static_cast<float>(az * bx - ax * bz);
    v1[2] = static_cast<float>(ax * by - ay * bx);
}

inline constexpr int kMaxNumber = 48;

// The general "%.0f" text of d, for values beyond the integer fast path.
char* format_fixed0(char* p, double d);

inline constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                 "25262728293031323334353637383940414243444546474849"
                                 "50515253545556575859606162636465666768697071727374"
                                 "75767778798081828384858687888990919293949596979899";

// Writes v, below 10000, as exactly four digits at p and returns the end.
BRENNIK_INLINE char* put_four(char* p, std::uint32_t v) {
    std::memcpy(p, kPairs + 2 * (v / 100), 2);
    std::memcpy(p + 2, kPairs + 2 * (v % 100), 2);
    return p + 4;
}

// Writes v, 100000 or more, in decimal at p and returns the end. Out of
// line, so that the short numbers' path stays small enough to inline.
char* put_digits_long(char* p, unsigned long long v);

// The text of each number below 10000, its digits from the first byte on
// (the bytes after them are zero).
struct Digits4 {
    char text[10000][4];
};
inline constexpr Digits4 kDigits4 = [] {
    Digits4 t{};
    for (int v = 0; v < 10000; ++v) {
        char* q = t.text[v];
        if (v >= 1000) *q++ = static_cast<char>('0' + v / 1000);
        if (v >= 100) *q++ = static_cast<char>('0' + v / 100 % 10);
        if (v >= 10) *q++ = static_cast<char>('0' + v / 10 % 10);
        *q = static_cast<char>('0' + v % 10);
    }
    return t;
}();

// Writes v in decimal at p and returns the end. Below 10000, the common
// case, its text comes whole from the table and only its length is
// counted; 4 bytes from p are written whatever the length.
BRENNIK_INLINE char* put_digits(char* p, unsigned long long v) {
    if (v < 10000) {
        const auto w = static_cast<std::uint32_t>(v);
        std::uint32_t text;
        std::memcpy(&text, kDigits4.text[w], 4);
        std::memcpy(p, &text, 4);
        // The length is the place of the last digit's byte, which the
        // highest set bit tells on a little-endian machine.
        if constexpr (std::endian::native == std::endian::little)
            return p + (31 - std::countl_zero(text)) / 8 + 1;
        else
            return p + 1 + (w >= 10) + (w >= 100) + (w >= 1000);
    }
    if (v >= 100000) return put_digits_long(p, v);
    // Five digits: the first three, from the table, and the last two.
    const auto w = static_cast<std::uint32_t>(v);
    std::memcpy(p, kDigits4.text[w / 100], 4);
    std::memcpy(p + 3, kPairs + 2 * (w % 100), 2);
    return p + 5;
}

// Writes the text of "%.0f" applied to d at p and returns the end. d holds
// a float's value, so the text needs at most kMaxNumber bytes (-FLT_MAX
// takes 40).
inline char* format_whole(char* p, double d) {
    // Below 2^52 in magnitude, adding and subtracting 2^52 rounds d to an
    // integer, ties to even, as printf rounds; the integer then prints far
    // faster than through the general conversion. A negative value that
    // rounds to zero keeps its "-", as printf's does.
    constexpr double kShift = 4503599627370496.0; // 2^52
    if (d > -kShift && d < kShift) {
        double r = d >= 0 ? (d + kShift) - kShift : (d - kShift) + kShift;
        if (std::signbit(d)) {
            *p++ = '-';
            r = -r;
        }
        return put_digits(p, static_cast<unsigned long long>(static_cast<long long>(r)));
    }
    return format_fixed0(p, d);
}

// Writes "x<sep> y<sep> z", each component as a whole number, at p and
// returns the end. `dec` does not change the text. Needs at most
// kMaxPoint bytes.
BRENNIK_INLINE char* vect_print(char* p, const float* v, int /*dec*/, char sep) {
#if defined(__SSE2__) || defined(_M_X64)
    // The three components rounded at once. Converting a float below 2^31
    // in magnitude to an integer rounds to nearest, ties to even, as "%.0f"
    // does (in the default rounding mode, which nothing here changes); the
    // "-" comes from the sign bit, as printf's does for -0 and for small
    // negatives that round to 0. Larger values, infinities and NaN take the
    // general path below.
    const __m128 x = _mm_setr_ps(v[0], v[1], v[2], 0.0f);
    const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    if (_mm_movemask_ps(_mm_cmplt_ps(a, _mm_set1_ps(2147483648.0f))) == 0xF) {
        const __m128i r = _mm_cvtps_epi32(a);
        // All three taken out of the register first, so that nothing of it
        // lives across the digits' code.
        const auto rx = static_cast<unsigned>(_mm_cvtsi128_si32(r));
        const auto ry = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1)));
        const auto rz = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(r, 2)));
        const int neg = _mm_movemask_ps(x);
        *p = '-';
        p = put_digits(p + (neg & 1), rx);
        *p++ = sep;
        *p++ = ' ';
        *p = '-';
        p = put_digits(p + ((neg >> 1) & 1), ry);
        *p++ = sep;
        *p++ = ' ';
        *p = '-';
        return put_digits(p + ((neg >> 2) & 1), rz);
    }
#endif
    p = format_whole(p, v[0]);
    *p++ = sep;
    *p++ = ' ';
    p = format_whole(p, v[1]);
    *p++ = sep;
    *p++ = ' ';
    return format_whole(p, v[2]);
}
inline constexpr int kMaxPoint = 3 * kMaxNumber + 4;

void mat_identity(float (*mat)[4]);

} // namespace vect
