// Signal measurements for the sound tests: spectrum, pitch, level, aliasing.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

// One side (0 left, 1 right) of interleaved stereo frames, from `first` on.
inline std::vector<double> dsp_side(const std::vector<int16_t>& frames, int side,
                                    size_t first = 0) {
    std::vector<double> out;
    for (size_t i = 2 * first + side; i < frames.size(); i += 2) out.push_back(frames[i]);
    return out;
}

inline void dsp_fft(std::vector<std::complex<double>>* data) {
    std::vector<std::complex<double>>& a = *data;
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = -2.0 * M_PI / static_cast<double>(len);
        std::complex<double> w_len(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= w_len;
            }
        }
    }
}

// Power spectrum (bins 0..n/2) of the first n samples (n a power of two) under
// a 4-term Blackman-Harris window, whose side lobes stay below -92 dB.
inline std::vector<double> dsp_power_spectrum(const std::vector<double>& x, size_t n) {
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        double t = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    dsp_fft(&a);
    std::vector<double> power(n / 2 + 1);
    for (size_t i = 0; i <= n / 2; ++i) power[i] = std::norm(a[i]);
    return power;
}

// The strongest frequency, refined between bins.
inline double dsp_peak_hz(const std::vector<double>& x, double rate) {
    size_t n = 1;
    while (n * 2 <= x.size()) n *= 2;
    std::vector<double> p = dsp_power_spectrum(x, n);
    size_t best = 1;
    for (size_t i = 2; i + 1 < p.size(); ++i)
        if (p[i] > p[best]) best = i;
    double l = std::log(p[best - 1] + 1e-30), c = std::log(p[best]),
           r = std::log(p[best + 1] + 1e-30);
    double offset = 0.5 * (l - r) / (l - 2 * c + r);
    return (static_cast<double>(best) + offset) * rate / static_cast<double>(n);
}

inline double dsp_rms(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// How far (dB) everything that is not a harmonic of f0 stays below the
// strongest harmonic.
inline double dsp_alias_rejection_db(const std::vector<double>& x, double rate, double f0) {
    size_t n = 1;
    while (n * 2 <= x.size()) n *= 2;
    std::vector<double> p = dsp_power_spectrum(x, n);
    const double bin_hz = rate / static_cast<double>(n);
    const double guard = 6.0; // bins around a harmonic that belong to it under the window
    std::vector<bool> harmonic(p.size(), false);
    for (size_t i = 0; i < p.size(); ++i) {
        double f = static_cast<double>(i) * bin_hz;
        double k = std::round(f / f0);
        if (std::fabs(f - k * f0) <= guard * bin_hz) harmonic[i] = true; // k = 0 is DC
    }
    double strongest = 0, other = 1e-30;
    for (size_t i = 0; i < p.size(); ++i) {
        if (harmonic[i])
            strongest = std::max(strongest, p[i]);
        else
            other = std::max(other, p[i]);
    }
    return 10.0 * std::log10(strongest / other);
}
