#pragma once

// Small measuring tools for rendered audio: the amplitude of one sinusoid at an exact
// frequency, the frequency of a spectral peak, and a windowed amplitude spectrum.

#include "../support/Fft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace probe
{
// Samples of one channel, or of the sum of both channels.
inline std::vector<double> samples (const juce::AudioBuffer<float>& audio, int channel, int start, int count)
{
    std::vector<double> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = channel >= 0 ? audio.getSample (channel, start + i)
                                     : (double) audio.getSample (0, start + i) + audio.getSample (1, start + i);
    return x;
}

// Peak amplitude of the component at hz on the first channel, through a Hann window of
// `length` frames from `start` (quick, for components far apart).
inline double hannLevel (const juce::AudioBuffer<float>& b, double sampleRate, double hz, int start, int length)
{
    double re = 0.0, im = 0.0, norm = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        const double x = b.getSample (0, start + i) * w;
        const double ph = 2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate;
        re += x * std::cos (ph);
        im -= x * std::sin (ph);
        norm += w;
    }
    return std::sqrt (re * re + im * im) * 2.0 / norm;
}

// Four-term Blackman-Harris window (side lobes below -92 dB, main lobe of +-4 bins).
inline std::vector<double> blackmanHarris4 (size_t n)
{
    std::vector<double> w (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * std::numbers::pi * (double) i / (double) n;
        w[i] = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
    }
    return w;
}

// Seven-term Blackman-Harris window (side lobes near -180 dB, main lobe of +-7 bins).
inline std::vector<double> blackmanHarris7 (size_t n)
{
    constexpr double a[] = { 0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                             0.01081174209837, 0.00077658482522, 0.00001388721735 };
    std::vector<double> w (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * std::numbers::pi * (double) i / (double) n;
        double v = 0.0;
        for (int k = 0; k < 7; ++k)
            v += (k % 2 == 0 ? a[k] : -a[k]) * std::cos (k * t);
        w[i] = v;
    }
    return w;
}

// Samples multiplied by the four-term window, with the window's sum.
struct Windowed
{
    explicit Windowed (const std::vector<double>& x) : values (x.size())
    {
        const auto w = blackmanHarris4 (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            values[i] = x[i] * w[i];
            sum += w[i];
        }
    }

    // Peak amplitude of the sinusoid at frequency f (Hz): exact for a frequency between
    // bins, as long as other components lie outside the window's main lobe.
    double amplitudeAt (double sampleRate, double f) const
    {
        const auto rotate = std::polar (1.0, -2.0 * std::numbers::pi * f / sampleRate);
        std::complex<double> acc, turn (1.0, 0.0);
        for (size_t i = 0; i < values.size(); ++i)
        {
            acc += values[i] * turn;
            turn *= rotate;
        }
        return 2.0 * std::abs (acc) / sum;
    }

    std::vector<double> values;
    double sum = 0.0;
};

inline double amplitudeAt (const std::vector<double>& x, double sampleRate, double f)
{
    return Windowed (x).amplitudeAt (sampleRate, f);
}

// Frequency of the strongest peak within +-span Hz of guess: a coarse scan in quarter
// bins, then a golden-section search on the amplitude inside the best quarter bin.
inline double peakFrequency (const std::vector<double>& x, double sampleRate, double guess, double span)
{
    const Windowed xw (x);
    const auto amp = [&] (double f) { return xw.amplitudeAt (sampleRate, f); };
    const double bin = sampleRate / (double) x.size();
    double best = guess, bestAmp = -1.0;
    for (double f = guess - span; f <= guess + span; f += 0.25 * bin)
        if (const double a = amp (f); a > bestAmp)
        {
            bestAmp = a;
            best = f;
        }

    const double g = (std::sqrt (5.0) - 1.0) / 2.0;
    double lo = best - 0.25 * bin, hi = best + 0.25 * bin;
    double c = hi - g * (hi - lo), d = lo + g * (hi - lo);
    double fc = amp (c), fd = amp (d);
    while (hi - lo > 1.0e-5)
    {
        if (fc > fd)
        {
            hi = d; d = c; fd = fc;
            c = hi - g * (hi - lo);
            fc = amp (c);
        }
        else
        {
            lo = c; c = d; fc = fd;
            d = lo + g * (hi - lo);
            fd = amp (d);
        }
    }
    return 0.5 * (lo + hi);
}

// Amplitude spectrum (bins 0..n/2) of a power-of-two run of samples through the
// seven-term window, scaled so that a sinusoid on a bin reads its peak amplitude.
inline std::vector<double> spectrum (const std::vector<double>& x)
{
    const size_t n = x.size();
    const auto w = blackmanHarris7 (n);
    double wsum = 0.0;
    std::vector<std::complex<double>> v (n);
    for (size_t i = 0; i < n; ++i)
    {
        v[i] = x[i] * w[i];
        wsum += w[i];
    }
    fft::transform (v);

    std::vector<double> mag (n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        mag[k] = 2.0 * std::abs (v[k]) / wsum;
    return mag;
}

inline double db (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace probe
