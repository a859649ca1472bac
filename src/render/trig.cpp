#include "render/trig.h"

#include <cmath>

// Worked in double-double arithmetic (a value is an unevaluated sum hi + lo,
// about 106 bits): the argument is reduced by a 159-bit pi/2 and the series
// summed to far below a double's last bit, so the final rounding gives the
// nearest double. Only additions and multiplications of doubles are used,
// which round the same everywhere; this file is built without contraction
// into fused multiply-adds, which would change the error terms.

namespace {

struct dd {
    double hi, lo;
};

constexpr dd quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

constexpr dd two_sum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

// Veltkamp's split into two halves of 26 bits each.
constexpr dd split(double a) {
    const double t = 134217729.0 * a; // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// The exact product (Dekker).
constexpr dd two_prod(double a, double b) {
    const double p = a * b;
    const dd x = split(a), y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr dd add(dd a, dd b) {
    dd s = two_sum(a.hi, b.hi);
    const dd t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

constexpr dd mul(dd a, dd b) {
    dd p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quick_two_sum(p.hi, p.lo);
}

// a / n for a small positive integer n: the quotient's first part, the exact
// remainder, and the remainder's quotient.
constexpr dd div(dd a, double n) {
    const double q1 = a.hi / n;
    const dd r = add(a, dd{-two_prod(q1, n).hi, -two_prod(q1, n).lo});
    const double q2 = r.hi / n;
    const dd r2 = add(r, dd{-two_prod(q2, n).hi, -two_prod(q2, n).lo});
    return add(two_sum(q1, q2), dd{r2.hi / n, 0.0});
}

// pi/2 = half_pi_1 + half_pi_2 + half_pi_3, each the nearest double to what
// the previous parts leave.
constexpr double half_pi_1 = 0x1.921fb54442d18p+0;
constexpr double half_pi_2 = 0x1.1a62633145c07p-54;
constexpr double half_pi_3 = -0x1.f1976b7ed8fbcp-110;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;

// For |y| <= pi/4 the terms beyond y^29 / 29! are below 2^-110 of the sum.
constexpr int series_terms = 15;

struct series {
    dd sine[series_terms];   // (-1)^k / (2k + 1)!
    dd cosine[series_terms]; // (-1)^k / (2k)!
};

constexpr series make_series() {
    series s{};
    dd factorial_inverse = {1.0, 0.0}; // 1 / n!
    for (int n = 0; n < 2 * series_terms; ++n) {
        if (n > 0) factorial_inverse = div(factorial_inverse, double(n));
        const int k = n / 2;
        const dd term =
            k % 2 ? dd{-factorial_inverse.hi, -factorial_inverse.lo} : factorial_inverse;
        if (n % 2)
            s.sine[k] = term;
        else
            s.cosine[k] = term;
    }
    return s;
}

constexpr series coefficients = make_series();

dd polynomial(const dd* c, dd y2) {
    dd sum = c[series_terms - 1];
    for (int k = series_terms - 2; k >= 0; --k) sum = add(mul(sum, y2), c[k]);
    return sum;
}

} // namespace

trig_pair trig_sin_cos(double radians) {
    if (!(std::fabs(radians) < 0x1p26)) return {std::sin(radians), std::cos(radians)};
    if (radians == 0.0) return {radians, 1.0}; // the sine keeps the zero's sign
    // radians = y + quadrant * pi/2 with |y| <= pi/4 (a little more at worst,
    // which the series still covers).
    const double quadrant = std::nearbyint(radians * two_over_pi);
    dd y = {radians, 0.0};
    if (quadrant != 0.0) {
        y = add(y, two_prod(-quadrant, half_pi_1));
        y = add(y, two_prod(-quadrant, half_pi_2));
        y = add(y, two_prod(-quadrant, half_pi_3));
    }
    const dd y2 = mul(y, y);
    const dd s = mul(polynomial(coefficients.sine, y2), y);
    const dd c = polynomial(coefficients.cosine, y2);
    const double sine = s.hi + s.lo, cosine = c.hi + c.lo;
    switch (int(std::fmod(quadrant, 4.0) + 4.0) % 4) {
    case 0:
        return {sine, cosine};
    case 1:
        return {cosine, -sine};
    case 2:
        return {-sine, -cosine};
    default:
        return {-cosine, sine};
    }
}
