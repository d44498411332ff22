#pragma once

// One RESONATOR unit driven directly: prepared, linked to its own model feed and
// display, given p0..p9 and the rack's note context, and run in blocks at mix 1 with
// the slot fully on.

#include "engine/fx/FxRack.h"
#include "engine/fx/models/ResonatorPitches.h"
#include "engine/fx/units/Resonator.h"
#include "support/Fft.h"

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace restest
{
inline std::array<float, 10> defaults (int engine)
{
    std::array<float, 10> p {};
    for (int i = 0; i < 10; ++i)
        p[(size_t) i] = palix::fx::resonatorDefaultValue (i, engine);
    return p;
}

// The TUNED root value of a MIDI note 12..96.
inline float rootOf (int note) { return ((float) (note - 12) + 0.5f) / 85.0f; }

// A model of one note (offset 0) on both sides.
inline palix::ResonatorModel singleNote()
{
    palix::ResonatorModel m;
    m.count = 1;
    m.notes = {};
    m.shape = -1;
    return m;
}

struct Rig
{
    explicit Rig (double rate = 48000.0, const palix::ResonatorModel& model = {}, int engine = 0)
        : sampleRate (rate), p (defaults (engine))
    {
        unit->prepare (rate);
        unit->link (&feed, &display);
        feed.publish (model);
        unit->update (p.data());
    }

    void set (int k, float v)
    {
        p[(size_t) k] = v;
        unit->update (p.data());
    }

    // Runs left/right in place in blocks of `block`, syncing the notes before each.
    void run (float* left, float* right, int n, int block = 512)
    {
        for (int o = 0; o < n; o += block)
        {
            const int m = std::min (block, n - o);
            unit->syncNotes (notes);
            float ramp = 1.0f, mix = 1.0f;
            unit->process (left + o, right != nullptr ? right + o : nullptr, m, ramp, 1.0f, 1.0f, mix, 0.0f);
        }
    }

    // The response to an impulse of `height` on both channels: (left + right) per sample.
    std::vector<float> impulseResponse (int n, float height = 0.01f)
    {
        std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
        l[0] = r[0] = height;
        run (l.data(), r.data(), n);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] += r[i];
        return l;
    }

    double sampleRate;
    std::array<float, 10> p;
    palix::ResonatorFeed feed;
    palix::fx::ResonatorDisplayFeed display;
    palix::FxNoteContext notes;
    std::unique_ptr<palix::fx::Resonator> unit = std::make_unique<palix::fx::Resonator>();
};

// The frequency of the strongest peak within [lo, hi] Hz of x (from `start`, 2^order
// samples, Hann window, parabolic interpolation on the log magnitude).
inline double peakFrequency (const std::vector<float>& x, double rate, double lo, double hi, int start = 0,
                             int order = 17)
{
    const size_t n = (size_t) 1 << order;
    std::vector<std::complex<double>> v (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) (n - 1));
        const size_t j = (size_t) start + i;
        v[i] = j < x.size() ? x[j] * w : 0.0;
    }
    fft::transform (v);
    const auto bin = [&] (double hz) { return (size_t) std::lround (hz * (double) n / rate); };
    size_t best = bin (lo);
    for (size_t i = bin (lo); i <= bin (hi); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    const double a = std::log (std::abs (v[best - 1]) + 1e-30), c = std::log (std::abs (v[best]) + 1e-30),
                 d = std::log (std::abs (v[best + 1]) + 1e-30);
    const double offset = 0.5 * (a - d) / (a - 2.0 * c + d);
    return ((double) best + offset) * rate / (double) n;
}

inline double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

// RMS in dB of x over [from, from + length).
inline double rmsDb (const std::vector<float>& x, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return 10.0 * std::log10 (sum / length + 1e-300);
}

// The level in dB of the partial at hz in x over [from, from + length) (Hann window).
inline double toneDb (const std::vector<float>& x, double rate, double hz, int from, int length)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) (length - 1));
        sum += (double) x[(size_t) (from + i)] * w * std::polar (1.0, -2.0 * 3.141592653589793 * hz * i / rate);
    }
    return 20.0 * std::log10 (std::abs (sum) + 1e-300);
}

// The time in seconds the partial at hz takes to fall by 60 dB, from its level at two
// moments (50 ms windows).
inline double t60 (const std::vector<float>& x, double rate, double hz, double t1, double t2)
{
    const int w = (int) (0.05 * rate);
    const double a = toneDb (x, rate, hz, (int) (t1 * rate), w), b = toneDb (x, rate, hz, (int) (t2 * rate), w);
    return 60.0 * (t2 - t1) / (a - b);
}
} // namespace restest
