#include "ui/filter/FilterResponse.h"

#include <algorithm>
#include <cmath>

namespace varn::fresp
{
namespace
{
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

enum Type
{
    lowpass = 0, highpass, bandpass, notch, peak, lowShelf, highShelf, allpass,
    ladderType, diodeType, combType, phaserType, ringModType, screamLp, screamBp, sampleHold,
    formantType, vowelMorph
};

// NaN reads as the low end, so that no non-finite setting reaches a design.
float clamp01 (float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

// The values every model reads, taken from a state once: ranges as the engine's filter
// holds them, a usable sample rate, and the evaluation point as a frequency and an angle.
struct Setting
{
    int type = 0, slope = 1;
    double sr = 44100.0;
    float srf = 44100.0f;
    float cutoff = 1.0f, res = 0.0f, special = 0.0f;
    float fc = 20000.0f;   // cutoff in Hz, as the engine designs it
    double f = 20000.0;    // evaluation frequency in Hz
    double w = 0.0;        // its angle per sample
    Complex z1 { 1.0, 0.0 }; // z^-1 at that angle
};

Setting settingOf (const FilterState& s, float x) noexcept
{
    Setting k;
    k.type = s.type;
    k.slope = s.slope;
    k.srf = (std::isfinite (s.sampleRate) && s.sampleRate > 1000.0f) ? s.sampleRate : 44100.0f;
    k.sr = (double) k.srf;
    k.cutoff = clamp01 (s.cutoff);
    k.res = clamp01 (s.res);
    k.special = clamp01 (s.special);
    k.fc = palix::filterCutoffHz (k.cutoff);
    k.f = 20.0 * std::pow (1000.0, (double) clamp01 (x));
    k.w = std::min (0.49 * k.sr, k.f) * 2.0 * kPi / k.sr;
    k.z1 = std::polar (1.0, -k.w);
    return k;
}

Complex delay (double samples, double w) noexcept
{
    return std::polar (1.0, -w * samples);
}

float limitHz (float hz, float low, float sr) noexcept
{
    return std::clamp (hz, low, 0.45f * sr);
}

// Types 0..6: the cascade of the engine's stage design, the resonant stage last.
Complex biquadCascade (const Setting& k) noexcept
{
    const float q = 18.0f * k.res * k.res + 0.5f;
    const float gainDb = 16.0f * k.res + 2.0f;

    constexpr float fourPole[3] = { 0.5411961f, 1.3065629f, 0.70710677f };
    constexpr float twoPole[1] = { 0.70710677f };

    const float* fixedQ = nullptr;
    int fixedCount = 0;
    const bool oneStage = (k.type >= peak && k.type <= highShelf) || k.slope <= 0;
    if (! oneStage)
    {
        fixedQ = k.slope == 1 ? twoPole : fourPole;
        fixedCount = k.slope == 1 ? 1 : 3;
    }

    Complex h { 1.0, 0.0 };
    for (int i = 0; i < fixedCount; ++i)
        h *= biquadResponse (palix::makeBiquad (k.type, k.fc, fixedQ[i], 0.0f, k.srf), k.w);
    return h * biquadResponse (palix::makeBiquad (k.type, k.fc, q, gainDb, k.srf), k.w);
}

// Types 8 and 9: four one-pole stages in a feedback loop, tapped after two or four poles,
// or (slope 2) followed by a second loop of a third of the feedback.
Complex ladder (const Setting& k) noexcept
{
    const double fc = std::min ((double) k.fc, 0.45 * k.sr);
    const double g = std::exp (-2.0 * kPi * fc / k.sr);
    const Complex pole = (1.0 - g) / (1.0 - g * k.z1);
    const Complex p2 = pole * pole;
    const Complex p4 = p2 * p2;
    const double fb = k.type == diodeType ? std::clamp (7.5 * k.res, 0.0, 7.0) : std::clamp (4.0 * k.res, 0.0, 3.95);
    const Complex loop = 1.0 / (1.0 + fb * k.z1 * p4);

    if (k.slope == 0)
        return loop * p2;
    if (k.slope == 2)
        return loop * p4 * p4 / (1.0 + 0.3 * fb * k.z1 * p4);
    return loop * p4;
}

// The comb's delay line holds 1/20 s: the smallest 2^n - 1 not below ceil(sr / 20) + 7.
double combLineBound (double sr) noexcept
{
    const double wanted = std::ceil (std::max (sr, 1.0) / 20.0) + 7.0;
    double bound = 1.0;
    while (bound < wanted)
        bound = bound * 2.0 + 1.0;
    return bound;
}

Complex comb (const Setting& k) noexcept
{
    const double d = std::clamp (k.sr / (double) k.fc, 1.0, combLineBound (k.sr));
    const double n = std::ceil (d);
    const double i = std::max (n - 1.0, 1.0);
    const double u = n - d;
    const Complex zd = (1.0 - u) * delay (n, k.w) + u * delay (i, k.w);

    const double a = 1.0 - 0.9 * (double) k.special;
    const Complex damping = a / (1.0 - (1.0 - a) * k.z1);
    const double g = std::min (0.5 * (double) k.res + 0.45, 0.97);
    const Complex loop = g * damping * zd;

    switch (k.slope)
    {
        case 2: return 0.6 * (1.0 + loop);
        case 1: return 1.0 / (1.0 + loop);
        default: return 1.0 / (1.0 - loop);
    }
}

Complex phaser (const Setting& k) noexcept
{
    const int stages = 4 + 2 * std::clamp ((int) k.slope, 0, 2);
    const double fc = std::min ((double) k.fc, 0.45 * k.sr);
    const double t = std::tan (kPi * fc / k.sr);
    const double a = (1.0 - t) / (1.0 + t);
    const Complex stage = (k.z1 - a) / (1.0 - a * k.z1);

    Complex chain { 1.0, 0.0 };
    for (int i = 0; i < stages; ++i)
        chain *= stage;

    const double fb = std::clamp (0.95 * (double) k.res, 0.0, 0.95);
    return 0.5 * (1.0 + chain / (1.0 - fb * k.z1 * chain));
}

Complex scream (const Setting& k) noexcept
{
    const auto kind = k.type == screamLp ? palix::biquadLowpass : palix::biquadBandpass;
    const float hz = limitHz (k.fc, 40.0f, k.srf);
    return biquadResponse (palix::makeBiquad (kind, hz, 12.0f * k.res + 0.7f, 0.0f, k.srf), k.w);
}

// Three vowels per variant, three formants per vowel: centre in Hz and linear gain.
constexpr const auto& kFormants = palix::filterFormants;

// Types 16 and 17: three band-passes in parallel. Formant morphs between the first two
// vowels by Vowel and shifts them by the cutoff; Vowel Morph walks all three vowels by
// the cutoff (wrapping back to the first) and tilts the formant gains.
Complex formantBank (const Setting& k) noexcept
{
    const int variant = std::clamp ((int) k.slope, 0, 2);
    const bool morph = k.type == vowelMorph;

    const float t = morph ? 3.0f * k.cutoff : 2.0f * k.special;
    const int i = std::min ((int) t, morph ? 2 : 1);
    const int j = morph ? (i + 1) % 3 : i + 1;
    const float q = t - (float) i;
    const float scale = morph ? 1.0f : std::pow (2.0f, 4.0f * (k.cutoff - 0.5f));
    const float bandQ = 25.0f * k.res + 8.0f;

    Complex sum { 0.0, 0.0 };
    for (int band = 0; band < 3; ++band)
    {
        const auto& from = kFormants[variant][i][band];
        const auto& to = kFormants[variant][j][band];
        const float hz = limitHz ((from.hz + (to.hz - from.hz) * q) * scale, 40.0f, k.srf);
        float gain = from.gain + (to.gain - from.gain) * q;
        if (morph)
            gain *= 1.0f + 0.7f * k.special * (float) (band - 1);
        sum += (double) gain * biquadResponse (palix::makeBiquad (palix::biquadBandpass, hz, bandQ, 0.0f, k.srf), k.w);
    }
    return 1.4 * sum;
}

bool complexOf (const Setting& k, Complex& out) noexcept
{
    switch (k.type)
    {
        case lowpass: case highpass: case bandpass: case notch: case peak: case lowShelf: case highShelf:
            out = biquadCascade (k);
            return true;
        case ladderType: case diodeType:
            out = ladder (k);
            return true;
        case combType:
            out = comb (k);
            return true;
        case phaserType:
            out = phaser (k);
            return true;
        case screamLp: case screamBp:
            out = scream (k);
            return true;
        case formantType: case vowelMorph:
            out = formantBank (k);
            return true;
        default:
            return false;
    }
}

float approxOf (const Setting& k) noexcept
{
    const double r = k.f / (double) k.fc;
    switch (k.type)
    {
        case allpass:
        {
            const double n = k.slope == 0 ? 1.0 : (k.slope == 1 ? 2.0 : 4.0);
            return (float) (10.0 * std::cos (2.0 * n * std::atan (r)) - 4.0 * (double) k.res);
        }
        case ringModType:
        {
            const double carrier = k.slope == 0 ? 0.5 : (k.slope == 2 ? 2.0 : 1.0);
            const double fm = std::max (carrier * (double) k.fc, 20.0);
            const double key = std::log10 (std::max (k.f, 20.0));
            const auto bump = [key, fm] (double harmonic)
            {
                const double d = key - std::log10 (harmonic * fm);
                return std::exp (-900.0 * d * d);
            };
            const double s = bump (1.0) + (0.55 * bump (3.0) + 0.35 * bump (5.0)) * (double) k.special;
            return (float) (std::min (s, 1.0) * (0.65 * (double) k.res + 0.35) * 44.0 - 32.0);
        }
        case sampleHold:
        {
            double s = 1.0;
            if (r >= 0.001)
            {
                const double a = kPi * r / 2.0;
                s = std::abs (std::sin (a) / a);
            }
            const double level = 20.0 * std::log10 (std::max (1e-4, std::max (0.22 * (double) k.special, s)));
            if (k.slope == 0)
                return (float) (level - 5.0 * std::log2 (std::max (r, 1.0)));
            if (k.slope == 2)
                return (float) std::max (level, -20.0);
            return (float) level;
        }
        default:
            return -0.5f;
    }
}

double toDb (double linear) noexcept
{
    return 20.0 * std::log10 (std::max (1e-6, linear));
}
} // namespace

std::complex<double> biquadResponse (const palix::BiquadCoefs& c, double w) noexcept
{
    const Complex z1 = std::polar (1.0, -w);
    const Complex z2 = z1 * z1;
    const Complex n = (double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2;
    const Complex d = 1.0 + (double) c.a1 * z1 + (double) c.a2 * z2;
    return n / d;
}

float biquadMagnitudeDb (const palix::BiquadCoefs& c, float w) noexcept
{
    const float cw = std::cos (w), sw = std::sin (w);
    const float c2 = std::cos (2.0f * w), s2 = std::sin (2.0f * w);
    // z^-1 = cos w - j sin w
    const float nRe = c.b0 + c.b1 * cw + c.b2 * c2;
    const float nIm = -(c.b1 * sw + c.b2 * s2);
    const float dRe = 1.0f + c.a1 * cw + c.a2 * c2;
    const float dIm = -(c.a1 * sw + c.a2 * s2);
    const float num = nRe * nRe + nIm * nIm;
    const float den = std::max (dRe * dRe + dIm * dIm, 1e-12f);
    return 10.0f * std::log10 (std::max (num / den, 1e-12f));
}

bool complexResponse (const FilterState& state, float x, std::complex<double>& out) noexcept
{
    return complexOf (settingOf (state, x), out);
}

float approxMagnitudeDb (const FilterState& state, float x) noexcept
{
    return approxOf (settingOf (state, x));
}

float responseDb (const FilterState& state, float x) noexcept
{
    const auto k = settingOf (state, x);
    const double m = (double) clamp01 (finiteOr (state.mix, 1.0f));
    const double wet = (double) finiteOr (state.wetGain, 1.0f);

    Complex h;
    if (! complexOf (k, h))
    {
        // Closed-form curves know no phase: magnitudes mix.
        const double level = std::pow (10.0, (double) approxOf (k) / 20.0);
        return (float) toDb (std::abs (level * m * wet + (1.0 - m)));
    }

    if (k.type == screamLp || k.type == screamBp)
    {
        // The screaming filters' drive flattens the peak: the dB value shrinks with Scream,
        // and the dry path adds as a magnitude.
        const double db = toDb (std::abs (h)) / (1.0 + 1.5 * (double) k.special);
        const double level = std::pow (10.0, db / 20.0);
        return (float) toDb (level * m * wet + (1.0 - m));
    }

    // The dry path adds to the wet one as complex values, so mixing shows the real comb
    // and phase interactions.
    return (float) toDb (std::abs ((1.0 - m) + m * wet * h));
}
} // namespace varn::fresp
