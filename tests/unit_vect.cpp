// Vector arithmetic, the identity matrix, and the whole-number text of a
// point, which must match printf's "%.0f" byte for byte.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vect/vect.h"

namespace {

// format_whole returns one past the last character written, so the string is built from that range
// and needs no terminating zero.
std::string whole(double d) {
    char buf[vect::kMaxNumber];
    char* end = vect::format_whole(buf, d);
    return std::string(buf, end);
}

// glibc's "%.0f": the text the converter writes on every platform. The
// Windows runtime's printf drops the sign of a NaN, so that one is spelt
// out here.
std::string printf_whole(double d) {
#ifdef _WIN32
    // A NaN compares false with everything, so only signbit can tell the two spellings apart.
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
#endif
    // The longest "%.0f" text of a double is that of -DBL_MAX: a sign and 309 digits. With the
    // terminator that is 311 bytes, so nothing is cut off and n, which counts the untruncated
    // text, stays within buf.
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.0f", d);
    return std::string(buf, static_cast<std::size_t>(n));
}

// The buffer has exactly kMaxPoint characters, so each point printed through here relies on that
// constant being large enough.
std::string print_point(float x, float y, float z, int dec, char sep) {
    float v[3] = {x, y, z};
    char buf[vect::kMaxPoint];
    char* end = vect::vect_print(buf, v, dec, sep);
    return std::string(buf, end);
}

// Builds the expected text from three separate printf conversions. Widening a float to double is
// exact, so printf rounds the very value the point holds. With a blank as sep the gap is two
// blanks.
std::string printf_point(float x, float y, float z, char sep) {
    const std::string gap = std::string(1, sep) + " ";
    return printf_whole(static_cast<double>(x)) + gap + printf_whole(static_cast<double>(y)) + gap +
           printf_whole(static_cast<double>(z));
}

// The squares add up to 25, 0 and 49, whose roots are exact, so plain equality is the right check.
TEST(VectMag, LengthOfExamples) {
    float v[3];
    vect::vect_init(v, 3.0f, 4.0f, 0.0f);
    EXPECT_EQ(vect::vect_mag(v), 5.0f);
    vect::vect_init(v, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vect::vect_mag(v), 0.0f);
    vect::vect_init(v, -2.0f, 3.0f, -6.0f);
    EXPECT_EQ(vect::vect_mag(v), 7.0f);
}

TEST(VectMag, SquaresAreSummedInDoublePrecision) {
    // Each square overflows a float, so a single-precision sum would give
    // infinity; in double precision the length is sqrt(2) * 1e20.
    float v[3] = {1e20f, 1e20f, 0.0f};
    // The square of 1e20 is 1e40, while the largest float is about 3.4e38. The expected value
    // starts from 1e20f widened to double, because that float is not exactly 1e20.
    EXPECT_EQ(vect::vect_mag(v), static_cast<float>(std::sqrt(2.0) * static_cast<double>(1e20f)));
    // Squares below the smallest float would vanish in single precision.
    float tiny[3] = {3e-30f, 4e-30f, 0.0f};
    // The squares are about 9e-60 and 16e-60, far below the smallest subnormal float of about
    // 1.4e-45. The root of their sum is about 5e-30, which a float holds, so only the intermediate
    // steps need double.
    EXPECT_EQ(
        vect::vect_mag(tiny),
        static_cast<float>(std::sqrt(static_cast<double>(3e-30f) * static_cast<double>(3e-30f) +
                                     static_cast<double>(4e-30f) * static_cast<double>(4e-30f))));
}

TEST(VectCross, AxesAndParallelVectors) {
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, r[3];
    vect::vect_cross(r, x, y);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 1.0f);
    vect::vect_cross(r, y, x);
    EXPECT_EQ(r[2], -1.0f);

    // b is twice a, so every component subtracts equal products, for example 2*6 - 3*4 = 0.
    float a[3] = {1, 2, 3}, b[3] = {2, 4, 6};
    vect::vect_cross(r, a, b);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 0.0f);
}

TEST(VectCross, ComponentsInOrderXYZ) {
    // (1,2,3) x (4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4)
    float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, r[3] = {9, 9, 9};
    // r starts out as nines, so a component the call failed to write would not pass for a result.
    vect::vect_cross(r, a, b);
    EXPECT_EQ(r[0], -3.0f);
    EXPECT_EQ(r[1], 6.0f);
    EXPECT_EQ(r[2], -3.0f);
}

TEST(VectCross, ProductsAndDifferenceRoundedOnce) {
    // (1 + 2^-12)^2 - 1 = 2^-11 + 2^-24 exactly. Rounding the product to a
    // float first would lose the 2^-24 term.
    const float e = 1.0f + std::ldexp(1.0f, -12);
    // This sum is 2^-11 * (1 + 2^-13), which a float holds exactly. The square of e is 1 + 2^-11 +
    // 2^-24, but floats just above 1 are 2^-23 apart, so a float product would round to 1 + 2^-11
    // and leave only 2^-11. Each vector pair below puts e*e - 1 into a different component.
    const float want = std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24);
    float r[3];
    float a[3] = {0, e, 1}, b[3] = {0, 1, e};
    vect::vect_cross(r, a, b);
    EXPECT_EQ(r[0], want);
    float c[3] = {1, 0, e}, d[3] = {e, 0, 1};
    vect::vect_cross(r, c, d);
    EXPECT_EQ(r[1], want);
    float f[3] = {e, 1, 0}, g[3] = {1, e, 0};
    vect::vect_cross(r, f, g);
    EXPECT_EQ(r[2], want);
}

TEST(VectCopy, CopiesAllThreeComponents) {
    float a[3], b[3] = {1.5f, -2.25f, 1e30f};
    vect::vect_init(a, 0, 0, 0);
    vect::vect_copy(a, b);
    EXPECT_EQ(a[0], 1.5f);
    EXPECT_EQ(a[1], -2.25f);
    EXPECT_EQ(a[2], 1e30f);
}

TEST(MatIdentity, OverwritesWhateverTheMatrixHeld) {
    float m[4][4];
    // NaN equals nothing, not even itself, so a cell left untouched fails the comparison below.
    for (auto& row : m)
        for (float& x : row) x = std::numeric_limits<float>::quiet_NaN();
    // A negative zero off the diagonal compares equal to 0, so if it were left in place only the
    // signbit check would notice.
    m[1][2] = -0.0f;
    m[3][3] = 7.0f;
    vect::mat_identity(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "mat[" << r << "][" << c << "]");
            EXPECT_EQ(m[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_FALSE(std::signbit(m[r][c]));
        }
}

// One point, its separator and the exact text expected for it.
struct PointRow {
    float x, y, z;
    char sep;
    const char* text;
};

// Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -3.5 gives -4. A
// negative value that rounds to zero keeps its sign, so -0.4 gives -0.
TEST(VectPrint, WholeNumbersSeparatedBySepAndBlank) {
    const PointRow rows[] = {
        {12.4f, -7.6f, 100.0f, ',', "12, -8, 100"},  {0.0f, 0.0f, 0.0f, ',', "0, 0, 0"},
        {64.0f, -32.4f, 0.6f, ',', "64, -32, 1"},    {-0.4f, 0.5f, 1.5f, ',', "-0, 0, 2"},
        {2.5f, -2.5f, -3.5f, ',', "2, -2, -4"},      {1.0f, 2.0f, 3.0f, ';', "1; 2; 3"},
        {-1.0f, 99.7f, -12.6f, ' ', "-1  100  -13"},
    };
    for (const PointRow& r : rows) {
        // The expected text is the same for every dec, including -1 and 100: the argument must not
        // change how these points are printed.
        for (int dec : {0, 1, 4, 9, -1, 100}) {
            SCOPED_TRACE(testing::Message() << r.text << " dec=" << dec);
            EXPECT_EQ(print_point(r.x, r.y, r.z, dec, r.sep), r.text);
        }
    }
}

TEST(VectPrint, NonFiniteAndExtremeComponents) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(print_point(inf, -inf, nan, 4, ','), printf_point(inf, -inf, nan, ','));
    EXPECT_EQ(print_point(-nan, nan, 0.0f, 4, ','), printf_point(-nan, nan, 0.0f, ','));
    // The longest text a point can have fits the documented room.
    std::string big = print_point(-FLT_MAX, -FLT_MAX, -FLT_MAX, 4, ',');
    // FLT_MAX has 39 digits, so each component takes 40 characters with its sign. Three of them
    // and two gaps of two characters make 124.
    EXPECT_EQ(big, printf_point(-FLT_MAX, -FLT_MAX, -FLT_MAX, ','));
    EXPECT_LE(big.size(), static_cast<std::size_t>(vect::kMaxPoint));
}

TEST(VectPrint, MatchesPrintfOnRandomPoints) {
    // The fixed seed gives the same sequence on every run, so a mismatch can be reproduced.
    std::mt19937 gen(20240611u);
    // Stopping after ten mismatches keeps a systematic error from flooding the log with one
    // failure per point.
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        float v[3];
        // Random bits reach every exponent, subnormals, infinities and NaNs, which a range of
        // values would hardly touch. The generator's result type may be wider than 32 bits, and
        // bit_cast needs equal sizes, hence the inner cast.
        for (float& c : v) c = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
        const char sep = (i % 2 == 0) ? ',' : ' ';
        std::string got = print_point(v[0], v[1], v[2], 4, sep);
        std::string want = printf_point(v[0], v[1], v[2], sep);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << "got " << got << " want " << want;
        }
    }
}

TEST(VectPrint, MatchesPrintfAtTiesSignsAndTheLimitOfThePointPath) {
    // A point whose components all lie below 2^31 in magnitude is rounded
    // as a whole; any other component sends the point down the general
    // path. Triples mix both sides of that limit with ties and signed zeros.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2147483520 is 2^31 - 128, the largest float below 2^31, so it and 2147483648 lie on either
    // side of the limit. 8388607.5 is the largest float with a fraction. 9999.5 and -99999.5 gain
    // a digit by rounding, to 10000 and -100000.
    const std::vector<float> values = {
        0.0f,           -0.0f,         0.5f,          -0.5f,         1.5f,
        -2.5f,          9999.5f,       -99999.5f,     1e-30f,        -1e-30f,
        8388607.5f,     -8388608.0f,   2147483520.0f, 2147483648.0f, -2147483520.0f,
        -2147483648.0f, 4294967296.0f, FLT_MAX,       inf,           nan};
    std::mt19937 gen(31u);
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    int mismatches = 0;
    for (int i = 0; i < 20000 && mismatches < 10; ++i) {
        const float x = values[pick(gen)], y = values[pick(gen)], z = values[pick(gen)];
        std::string got = print_point(x, y, z, 4, ',');
        std::string want = printf_point(x, y, z, ',');
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << "got " << got << " want " << want;
        }
    }
}

// Whole numbers of every length from 1 to 10 digits, where the digit
// writer takes a different branch at each power of ten: triples of both
// signs, with ties and the values on either side of each power.
TEST(VectPrint, MatchesPrintfAtEveryDigitCount) {
    std::vector<float> values;
    for (int k = 0; k <= 9; ++k) {
        const double ten = std::pow(10.0, k);
        for (double d : {ten, ten - 1, ten - 0.5, ten + 0.5, ten * 2.5, ten * 9.99})
            values.push_back(static_cast<float>(d));
    }
    // Near 10^8 floats are 8 apart, so the loop's ten - 1, ten - 0.5 and ten + 0.5 all collapse to
    // 100000000 there. The real neighbours on both sides are therefore added by hand.
    values.insert(values.end(), {99999992.0f, 100000000.0f, 100000008.0f, 0.49f, 0.5f, 1.5f});
    std::mt19937 gen(7u);
    std::uniform_int_distribution<int> digits(0, 9);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    // A factor from 1 to 10 times a random power of ten makes each digit count about equally
    // likely: 3.2 * 10^4 has five digits. A uniform draw up to 10^10 would give ten digits nine
    // times out of ten.
    for (int i = 0; i < 400; ++i)
        values.push_back(static_cast<float>(unit(gen) * std::pow(10.0, digits(gen))));
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    int mismatches = 0;
    for (int i = 0; i < 50000 && mismatches < 10; ++i) {
        float v[3];
        // The sign is drawn apart from the value, so the zero in the list (ten - 1 at k = 0) also
        // turns up as -0.
        for (float& c : v) c = values[pick(gen)] * ((gen() & 1) != 0 ? -1.0f : 1.0f);
        std::string got = print_point(v[0], v[1], v[2], 4, ',');
        std::string want = printf_point(v[0], v[1], v[2], ',');
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << "got " << got << " want " << want;
        }
    }
}

// Values where the fast path, the general path, ties, signs and the
// special values meet.
std::vector<double> edge_values() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.49999999999999994 is the largest double below 0.5: adding 0.5 and truncating would give 1
    // instead of 0. 4503599627370495.5 is 2^52 - 0.5, the largest double with a fraction, and ties
    // up to 2^52. 9007199254740993 is 2^53 + 1, which no double holds, so the literal becomes
    // 9007199254740992.
    std::vector<double> v = {
        0.0,
        -0.0,
        -0.4,
        0.4,
        0.5,
        -0.5,
        1.5,
        -1.5,
        2.5,
        -2.5,
        99.7,
        -12.6,
        0.49999999999999994,
        -0.49999999999999994,
        4503599627370495.5,
        -4503599627370495.5,
        4503599627370497.0,
        9007199254740993.0,
        inf,
        -inf,
        nan,
        -nan,
        FLT_MAX,
        -FLT_MAX,
        FLT_MIN,
        -FLT_MIN,
        std::numeric_limits<float>::denorm_min(),
        -static_cast<double>(std::numeric_limits<float>::denorm_min()),
        1e19,
        -1e19,
        static_cast<double>(1e19f),
        -static_cast<double>(1e19f),
        9223372036854775808.0, // 2^63
        -9223372036854775808.0,
        std::nextafter(9223372036854775808.0, 0.0),
        std::nextafter(-9223372036854775808.0, 0.0),
        18446744073709551616.0, // 2^64
        1e30,
        -1e38,
    };
    // 9e18 is exact as a double but not as a float, so the two starting points differ. Each is
    // entered with both signs and with its nearest double on either side.
    for (double e : {9e18, static_cast<double>(9e18f)}) {
        for (double s : {1.0, -1.0}) {
            v.push_back(s * e);
            v.push_back(std::nextafter(s * e, 0.0));
            v.push_back(std::nextafter(s * e, s * inf));
        }
    }
    // Neighbouring floats here are 2^39 apart, while neighbouring doubles are 1024 apart, so these
    // steps land much farther from the limit than those above.
    for (float s : {1.0f, -1.0f}) {
        v.push_back(static_cast<double>(std::nextafter(s * 9e18f, 0.0f)));
        v.push_back(static_cast<double>(std::nextafter(s * 9e18f, s * HUGE_VALF)));
    }
    return v;
}

TEST(FormatWhole, MatchesPrintfOnEdgeValues) {
    for (double d : edge_values()) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << d);
        std::string want = printf_whole(d);
        EXPECT_EQ(whole(d), want);
        // The longest entry is -FLT_MAX with 40 characters. Values beyond the range of a float
        // need more room (1e50 has 51 digits), so compare with kMaxNumber before adding one to the
        // list.
        EXPECT_LE(want.size(), static_cast<std::size_t>(vect::kMaxNumber));
    }
}

// These texts are written out by hand, so they hold independently of the printf that the other
// tests compare with.
TEST(FormatWhole, ExamplesFromTheRules) {
    EXPECT_EQ(whole(-0.4), "-0");
    EXPECT_EQ(whole(0.5), "0");
    EXPECT_EQ(whole(1.5), "2");
    EXPECT_EQ(whole(2.5), "2");
    EXPECT_EQ(whole(99.7), "100");
    EXPECT_EQ(whole(-12.6), "-13");
    EXPECT_EQ(whole(-0.0), "-0");
    EXPECT_EQ(whole(1e19), "10000000000000000000");
    EXPECT_EQ(whole(static_cast<double>(FLT_MAX)), "340282346638528859811704183484516925440");
}

TEST(FormatWhole, EveryHalfIntegerTiesToEven) {
    int mismatches = 0;
    for (int k = -70000; k <= 70000 && mismatches < 10; ++k) {
        // Both numbers are exact in a double. For k = 2 the tie 2.5 gives 2, for k = 3 the tie 3.5
        // gives 4, and for k = -1 the tie -0.5 gives -0.
        for (double d : {k + 0.5, static_cast<double>(k)}) {
            std::string got = whole(d);
            std::string want = printf_whole(d);
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << d << ": got " << got << " want " << want;
            }
        }
    }
}

TEST(FormatWhole, MatchesPrintfOnRandomFloatBitPatterns) {
    std::mt19937 gen(7u);
    int mismatches = 0;
    for (int i = 0; i < 4000000 && mismatches < 10; ++i) {
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
        const auto d = static_cast<double>(f);
        std::string got = whole(d);
        std::string want = printf_whole(d);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << d << ": got " << got << " want " << want;
        }
    }
}

TEST(FormatWhole, MatchesPrintfOnRandomMagnitudesAroundTheFastPathLimit) {
    // Floats between 1e17 and 1e20 cross the 9e18 switch between integer
    // printing and the general conversion.
    std::mt19937 gen(11u);
    // The bit patterns of positive floats, read as integers, rise with their values, so a uniform
    // draw between two patterns yields only floats between the two limits. It also spreads them
    // evenly over the powers of two, which puts about two thirds below 9e18 and one third above.
    std::uniform_int_distribution<std::uint32_t> bits(std::bit_cast<std::uint32_t>(1e17f),
                                                      std::bit_cast<std::uint32_t>(1e20f));
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        auto f = std::bit_cast<float>(bits(gen));
        // The drawn patterns are all positive, so the negative side is tested by negating each
        // value.
        for (double d : {static_cast<double>(f), -static_cast<double>(f)}) {
            std::string got = whole(d);
            std::string want = printf_whole(d);
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << d << ": got " << got << " want " << want;
            }
        }
    }
}

} // namespace
