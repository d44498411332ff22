#pragma once

// Small signal-analysis helpers for the voice tests.

#include <cmath>
#include <complex>
#include <vector>

namespace voicetest
{

constexpr double pi = 3.14159265358979323846;

// Amplitude of the component at `hz`, measured with a 4-term Blackman-Harris
// window (side lobes below -92 dB) and normalised so that a sine of amplitude A
// reads A.
inline double amplitudeAt (const std::vector<float>& x, double hz, double sampleRate)
{
    const size_t n = x.size();
    std::complex<double> acc {};
    double wsum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * (double) i / (double) (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        const double ph = -2.0 * pi * hz * (double) i / sampleRate;
        acc += (double) x[i] * w * std::complex<double> (std::cos (ph), std::sin (ph));
        wsum += w;
    }
    return 2.0 * std::abs (acc) / wsum;
}

// Magnitudes of DFT bins 0..n/2 (rectangular window, normalised to sine amplitude),
// for signals that hold a whole number of periods.
inline std::vector<double> binAmplitudes (const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> c (n), s (n);
    for (size_t i = 0; i < n; ++i)
    {
        c[i] = std::cos (2.0 * pi * (double) i / (double) n);
        s[i] = std::sin (2.0 * pi * (double) i / (double) n);
    }
    std::vector<double> out (n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        size_t idx = 0;
        for (size_t i = 0; i < n; ++i)
        {
            re += (double) x[i] * c[idx];
            im -= (double) x[i] * s[idx];
            idx += k;
            if (idx >= n)
                idx -= n;
        }
        out[k] = 2.0 * std::sqrt (re * re + im * im) / (double) n;
    }
    return out;
}

// Amplitude of harmonic h of one cycle held in `cycle[0..n-1]`.
inline double harmonicAmplitude (const float* cycle, int n, int h)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double ph = 2.0 * pi * (double) h * i / n;
        re += cycle[i] * std::cos (ph);
        im += cycle[i] * std::sin (ph);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

// Fundamental frequency from rising zero crossings (interpolated), for clean
// periodic signals such as a sine.
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2)
        return 0.0;
    return (double) (count - 1) * sampleRate / (last - first);
}

inline double peakAbs (const std::vector<float>& x, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

inline double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

} // namespace voicetest
