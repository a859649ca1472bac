// Our sine and cosine: the nearest doubles, on every system alike.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "render/trig.h"

namespace {

struct trig_case {
    double radians, sine, cosine;
};

// The exact values rounded to the nearest double, worked out with 90 decimal
// digits: angles the cube turns through as it converts them (degrees times
// 1/180 times pi), among them arguments where a C library's sin or cos is one
// bit off, the quadrant edges, where the reduction must keep every bit of
// pi/2, and tiny, huge and negative arguments.
const trig_case reference[] = {
    {0x1.040cbd4b539d2p-3, 0x1.0359fd149342dp-3, 0x1.fbe0c3bca9613p-1},     // 7.27527 deg
    {0x1.52b71711207bfp-4, 0x1.52544c2a000c9p-4, 0x1.fe401961538dbp-1},     // 4.738025 deg
    {0x1.2bce5d7b67aacp-3, 0x1.2abc88601c2b9p-3, 0x1.fa8612c90ed7dp-1},     // 8.387512 deg
    {0x1.04717304c9adcp-2, 0x1.01a4f03214e39p-2, 0x1.ef87639fabf2fp-1},     // 14.57255 deg
    {0x1.d707508271c62p-3, 0x1.d2e30808fa5f7p-3, 0x1.f2849186b5d0ap-1},     // 13.17771 deg
    {0x1.2c952ab97b04fp-4, 0x1.2c501ebc61bb6p-4, 0x1.fe9f3a9705065p-1},     // 4.204619 deg
    {0x1.f46bb9c109324p-2, 0x1.e0bd274245079p-2, 0x1.c411b4f6d2708p-1},     // 28 deg
    {0x1.aa405511c7503p+1, -0x1.7fc1cd55e9559p-3, -0x1.f6ee5a6c9532dp-1},   // 190.8 deg
    {0x1.f46bb9c109324p-4, 0x1.f32d44c4f62d3p-4, 0x1.fc2f025a23e8bp-1},     // 7 deg
    {0x1.921fb54442d18p+0, 0x1.0000000000000p+0, 0x1.1a62633145c07p-54},    // 90 deg
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1.0000000000000p+0},   // 180 deg
    {0x1.2d97c7f3321d2p+2, -0x1.0000000000000p+0, -0x1.a79394c9e8a0ap-53},  // 270 deg
    {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 0x1.0000000000000p+0},   // 360 deg
    {-0x1.57254d115c1f9p-6, -0x1.571ee10497db8p-6, 0x1.ffe340f53e881p-1},   // -1.2 deg
    {-0x1.921fb54442d18p-1, -0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},   // -45 deg
    {-0x1.58bcc8770d8cbp+4, -0x1.b8d7e6a56d473p-2, -0x1.ce1fa88c445bcp-1},  // -1234.5 deg
    {-0x1.aef2024a45f48p+10, -0x1.a15a8041d4a1fp-1, -0x1.2894a0cfe6a1ap-1}, // -98765.4 deg
    {0x1.24d152faea14ap-16, 0x1.24d152faaa3b1p-16, 0x1.fffffffeb111dp-1},   // 0.001 deg
    {0x1.6a0c4e105bc72p-27, 0x1.6a0c4e105bc72p-27, 0x1.fffffffffffffp-1},
    {0x1.56e1fc2f8f359p-997, 0x1.56e1fc2f8f359p-997, 0x1.0000000000000p+0},
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
    {0x1.921fb54442d19p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {0x1.312d000000000p+23, 0x1.aea414a8a3352p-2, -0x1.d085be7a8f4a1p-1},
    {-0x1.ffffff0000000p+24, 0x1.62a40725b6bf4p-2, -0x1.e0505ed05495ep-1},
};

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(trig, the_nearest_doubles) {
    for (const trig_case& c : reference) {
        SCOPED_TRACE(c.radians);
        const trig_pair t = trig_sin_cos(c.radians);
        EXPECT_EQ(bits(t.sine), bits(c.sine)) << t.sine << " vs " << c.sine;
        EXPECT_EQ(bits(t.cosine), bits(c.cosine)) << t.cosine << " vs " << c.cosine;
        // Odd and even.
        const trig_pair n = trig_sin_cos(-c.radians);
        EXPECT_EQ(bits(n.sine), bits(-c.sine));
        EXPECT_EQ(bits(n.cosine), bits(c.cosine));
    }
}

// Every 4099th float angle from -1080 to 1080 degrees as the cube converts
// it: next to the C library's sine and cosine. Within a bit of 1.0, since
// the libraries themselves miss by more where the values are tiny.
TEST(trig, within_a_bit_of_the_library_over_the_cubes_angles) {
    const double pi = 3.14159265358979323846;
    const float top = 1080.0f;
    uint32_t top_bits;
    std::memcpy(&top_bits, &top, sizeof top_bits);
    int checked = 0;
    for (uint32_t b = 0; b < top_bits; b += 4099) {
        for (const uint32_t sign : {0u, 0x80000000u}) {
            const uint32_t angle_bits = b | sign;
            float angle;
            std::memcpy(&angle, &angle_bits, sizeof angle);
            const double radians = double(angle) * (1.0 / 180.0) * pi;
            const trig_pair t = trig_sin_cos(radians);
            const double s = std::sin(radians), c = std::cos(radians);
            ASSERT_LE(std::fabs(t.sine - s), 0x1p-52) << angle;
            ASSERT_LE(std::fabs(t.cosine - c), 0x1p-52) << angle;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500000);
}

TEST(trig, zeros_keep_their_sign_and_the_rest_is_the_librarys) {
    const trig_pair zero = trig_sin_cos(0.0), negative_zero = trig_sin_cos(-0.0);
    EXPECT_EQ(bits(zero.sine), bits(0.0));
    EXPECT_EQ(bits(negative_zero.sine), bits(-0.0));
    EXPECT_EQ(zero.cosine, 1.0);
    EXPECT_EQ(negative_zero.cosine, 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        const trig_pair t = trig_sin_cos(x);
        EXPECT_TRUE(std::isnan(t.sine) && std::isnan(t.cosine)) << x;
    }
    volatile double huge_argument = 0x1p40; // the library's at run time, not the compiler's
    const trig_pair huge = trig_sin_cos(huge_argument);
    EXPECT_EQ(huge.sine, std::sin(huge_argument));
    EXPECT_EQ(huge.cosine, std::cos(huge_argument));
}

} // namespace
