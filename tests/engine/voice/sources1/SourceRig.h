#pragma once

// Helpers for the NOISE, PLUCK and FORMANT tests: the parameter slots of those
// sources, a one-operator voice playing one of them, and spectrum measurements.

#include "../core/Analysis.h"
#include "../core/VoiceRig.h"
#include "support/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace sourcetest
{

// "op." L ".<name>" slots of the processor's table (+ operator index).
namespace slots
{
    constexpr int ncolour = 77, crunch = 81, tilt = 85;
    constexpr int pdecay = 110, pbright = 114, pexcite = 118, ppick = 122, pstretch = 126;
    constexpr int vowel = 130, fshift = 134, fres = 138, breath = 142;
} // namespace slots

// Modulation destinations (+ operator index).
namespace dests
{
    constexpr int vowel = 655, crunch = 668, tilt = 672, ppick = 692, pstretch = 696, fshift = 700;
} // namespace dests

enum Source
{
    wave = 0,
    noise = 1,
    pluck = 3,
    formant = 4
};

// Operator A plays `source` at a fixed frequency (HZ mode, x1) straight into its bus.
inline void fixedSource (voicetest::VoiceRig& rig, Source source, float hz, int op = 0)
{
    rig.set (palix::slot::src + op, (float) source);
    rig.set (palix::slot::tune + op, 2.0f);
    rig.set (palix::slot::multi + op, hz > 2000.0f ? 5.0f : 4.0f);
    rig.set (palix::slot::freq + op, hz > 2000.0f ? hz / 10.0f : hz);
    rig.set (palix::slot::out + op, 1.0f);
    rig.set (palix::slot::level + op, 1.0f);
}

inline std::vector<float> slice (const std::vector<float>& x, size_t start, size_t length)
{
    start = std::min (start, x.size());
    length = std::min (length, x.size() - start);
    return { x.begin() + (long) start, x.begin() + (long) (start + length) };
}

inline double rms (const std::vector<float>& x)
{
    double s = 0.0;
    for (const float v : x)
        s += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (s / (double) x.size());
}

// Power spectral density (arbitrary units) by Welch's method: Hann windows of `n`
// samples (a power of two) with half overlap. Bin b is b * sampleRate / n Hz.
inline std::vector<double> welch (const std::vector<float>& x, size_t n = 4096)
{
    std::vector<double> psd (n / 2 + 1, 0.0), window (n);
    for (size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos (2.0 * voicetest::pi * (double) i / (double) n);

    int frames = 0;
    std::vector<std::complex<double>> buf (n);
    for (size_t start = 0; start + n <= x.size(); start += n / 2, ++frames)
    {
        for (size_t i = 0; i < n; ++i)
            buf[i] = { (double) x[start + i] * window[i], 0.0 };
        fft::transform (buf);
        for (size_t b = 0; b <= n / 2; ++b)
            psd[b] += std::norm (buf[b]);
    }
    for (auto& p : psd)
        p /= std::max (frames, 1);
    return psd;
}

// Mean density between lo and hi Hz.
inline double bandDensity (const std::vector<double>& psd, double lo, double hi, double sampleRate)
{
    const double binHz = sampleRate / (2.0 * (double) (psd.size() - 1));
    const auto first = (size_t) std::ceil (lo / binHz), last = (size_t) std::floor (hi / binHz);
    double s = 0.0;
    for (size_t b = first; b <= last && b < psd.size(); ++b)
        s += psd[b];
    return s / (double) std::max<size_t> (1, last - first + 1);
}

inline double powerDb (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); }

// Frequency of the component near `guess` Hz from the phase it gains between two
// windows `gap` samples apart (good to a small fraction of a cent for a stable tone).
inline double measuredFrequency (const std::vector<float>& x, size_t start, size_t window, size_t gap, double guess,
                                 double sampleRate)
{
    auto phasor = [&] (size_t from)
    {
        std::complex<double> acc {};
        for (size_t i = 0; i < window; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * voicetest::pi * (double) i / (double) window);
            const double ph = -2.0 * voicetest::pi * guess * (double) (from + i) / sampleRate;
            acc += (double) x[from + i] * w * std::complex<double> (std::cos (ph), std::sin (ph));
        }
        return acc;
    };
    const double dphi = std::arg (phasor (start + gap) / phasor (start));
    return guess + dphi * sampleRate / (2.0 * voicetest::pi * (double) gap);
}

inline bool allFinite (const std::vector<std::vector<float>>& buses)
{
    for (const auto& c : buses)
        for (const float v : c)
            if (! std::isfinite (v))
                return false;
    return true;
}

} // namespace sourcetest
