// Sine and cosine of our own, so that the cube turns by the same numbers on
// every system: the C libraries' sin and cos differ in the last bit for some
// arguments, and a last bit can move a vertex across a pixel.
#pragma once

struct trig_pair {
    double sine;
    double cosine;
};

// Both rounded to the nearest double (ties aside that no argument here comes
// near), for |radians| below 2^26; beyond that, and for infinities and NaN,
// the C library's values.
trig_pair trig_sin_cos(double radians);
