#pragma once

// Signals and level measures for the dynamics units' tests: square waves have a
// constant |x|, so a level detector sits exactly at their level.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace fxtest
{
inline float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }
inline double gainToDb (double g) { return 20.0 * std::log10 (std::max (g, 1.0e-12)); }

// A square wave of the given level (dB) and period (samples), appended to `v`.
inline void appendSquare (std::vector<float>& v, int n, double levelDb, int period = 96)
{
    const float a = dbToGain (levelDb);
    const size_t start = v.size();
    for (int i = 0; i < n; ++i)
        v.push_back (((start + (size_t) i) / (size_t) (period / 2)) % 2 == 0 ? a : -a);
}

inline std::vector<float> square (int n, double levelDb, int period = 96)
{
    std::vector<float> v;
    appendSquare (v, n, levelDb, period);
    return v;
}

inline std::vector<float> sine (int n, double hz, double amplitude, double sampleRate)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate));
    return v;
}

// The peak |x| over [start, start + length).
inline float peakOf (const std::vector<float>& v, int start, int length)
{
    float p = 0.0f;
    for (int i = start; i < start + length && i < (int) v.size(); ++i)
        p = std::max (p, std::abs (v[(size_t) i]));
    return p;
}

// The amplitude of one frequency over [start, start + length) (a single DFT bin; use a
// whole number of cycles).
inline double toneAmplitude (const std::vector<float>& v, double hz, double sampleRate, int start, int length)
{
    if (start < 0 || start + length > (int) v.size() || length <= 0)
        return std::nan (""); // outside the signal: fails any comparison
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = 2.0 * std::numbers::pi * hz * (start + i) / sampleRate;
        re += v[(size_t) (start + i)] * std::cos (w);
        im += v[(size_t) (start + i)] * std::sin (w);
    }
    return 2.0 * std::hypot (re, im) / length;
}
} // namespace fxtest
