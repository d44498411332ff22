/*
 * Turns a unit snapshot into the transfer curve of a distortion and the response of a filter. Each
 * builder first scans its signal at two points per pixel for the highest value and stores the
 * resulting scale in the scene. The main curves are then drawn with that scale, so the scan has to
 * come first. The curve functions take a horizontal range and a step, so a part of a picture
 * follows the same maths as the whole.
 */
#include "ui/fx/visuals/builders/ToneVisuals.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Distortion.h"
#include "params/ChoiceNames.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/LevelMaths.h"

#include <complex>

namespace varn::fxfeed
{
using namespace levels;

namespace
{
float shaper (const UnitSnapshot& s, float x) noexcept { return palix::fx::distortionCurve (s.p0, s.p2, s.p3, x, s.p9); }

// Zero output lies at 0.5, +yScale at the top edge (0) and -yScale at the bottom (1): an output of
// 0.5 at yScale 1 gives 0.25. yScale must not be zero; buildDistortion keeps it at 0.05 or more.
float transferY (float out, float yScale) noexcept { return 0.5f - out * 0.5f / yScale; }
} // namespace

//==============================================================================
float UnitSnapshot::distortionOut (float x) const noexcept
{
    const float m = clamp01 (mix);
    return shaper (*this, x) * m + (1.0f - m) * x;
}

DistortionFilters DistortionFilters::of (const UnitSnapshot& s)
{
    // The rate is settled first because the coefficients below depend on it. A rate under 1000, or
    // one that is not a number, fails the comparison and becomes 44100.
    DistortionFilters f;
    f.sampleRate = s.sampleRate >= 1000.0f ? (double) s.sampleRate : 44100.0;
    f.cl = palix::fx::distortionLowCutCoeff (s.p4, (float) f.sampleRate);
    f.ch = palix::fx::distortionHighCutCoeff (s.p5, (float) f.sampleRate);
    f.tilt = 2.0 * clamp01 (s.p1) - 1.0;
    // Coefficient of a one-pole low-pass at 800 Hz, which splits the signal for the tilt; at 44100
    // it is about 0.102.
    const double wt = 2.0 * pi * 800.0 / f.sampleRate;
    f.ct = wt / (1.0 + wt);
    // The trim spans 10^-0.3 to 10^0.3, about -6 to +6 dB, with 0.5 giving a gain of 1.
    f.out = std::pow (10.0, (2.0 * clamp01 (s.p3) - 1.0) * 0.3);
    return f;
}

double DistortionFilters::levelDb (double hz) const noexcept
{
    // The frequency is held just below half the sample rate, where a digital response ends: at
    // 32000 nothing above 15680 Hz is evaluated. z below is the delay of one sample at this
    // frequency.
    const double w = 2.0 * pi * std::min (0.49 * sampleRate, hz) / sampleRate;
    const std::complex<double> z = std::polar (1.0, -w);
    const auto toneLow = ct / (1.0 - (1.0 - ct) * z);
    const auto highCut = ch / (1.0 - (1.0 - ch) * z);
    const auto lowCut = onePoleHighPassResponse (cl, w);
    // Far below the split toneLow is near 1 and the gain 1 - tilt/2; far above it the gain
    // approaches 1 + tilt/2. At tilt 1 the lows are halved and the highs come to about 1.5.
    const auto tiltGain = 1.0 + (tilt / 2.0) * (1.0 - 2.0 * toneLow);
    return 20.0 * std::log10 (std::max (std::abs (highCut * lowCut * tiltGain) * out, 0.000001));
}

juce::Path distortionFilterCurve (SceneBuilder& b, float u0, float u1, const DistortionFilters& filters, float step)
{
    b.scene.clipToPlot = true;
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        const double x = u0 + (u1 - u0) * t;
        // The plot spans +12 dB at the top to -24 dB at the bottom, so 0 dB lies a third of the
        // way down. Across, x = 0.5 is about 632 Hz.
        return responseClamp ((float) ((12.0 - filters.levelDb (20.0 * std::pow (1000.0, x))) / 36.0));
    }, -0.5f, 2.5f);
}

juce::Path distortionWetCurve (const SceneBuilder& b, float u0, float u1, const UnitSnapshot& s, float yScale, float step)
{
    return b.sampleCurve (u0, u1, step,
                          [&] (float t) { return transferY (shaper (s, 2.0f * (u0 + (u1 - u0) * t) - 1.0f), yScale); });
}

juce::Path distortionMixedCurve (const SceneBuilder& b, float u0, float u1, const UnitSnapshot& s, float yScale, float step)
{
    return b.sampleCurve (u0, u1, step,
                          [&] (float t) { return transferY (s.distortionOut (2.0f * (u0 + (u1 - u0) * t) - 1.0f), yScale); });
}

void buildDistortion (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    scene.curveArea = b.area;

    // Scaled so that the tallest output (of the faint 100 % wet curve too) fits.
    const int n = 2 * (int) b.area.getWidth();
    float peak = 0.0f;
    for (int i = 0; i <= n && n > 0; ++i)
    {
        const float x = 2.0f * (float) i / (float) n - 1.0f;
        peak = std::max (peak, std::abs (s.distortionOut (x)));
        // The pure wet curve counts only when it is drawn too, hence the same 0.999 limit here and
        // below.
        if (s.mix < 0.999f)
            peak = std::max (peak, std::abs (shaper (s, x)));
    }
    // Five percent of headroom; the floor keeps transferY from dividing by zero when the output is
    // silent.
    scene.yScale = std::max (1.05f * peak, 0.05f);

    b.addItem (GridFill).path = dashedPath (b.segment (0.0f, 0.5f, 1.0f, 0.5f));
    b.addItem (InkCurve).path = distortionFilterCurve (b, 0.0f, 1.0f, DistortionFilters::of (s), 1.0f);
    if (s.mix < 0.999f)
    {
        auto& wet = b.addItem (AccentCurve);
        wet.path = distortionWetCurve (b, 0.0f, 1.0f, s, scene.yScale, 0.35f);
        wet.opacity = 0.4f;
    }
    b.addItem (GlowCurve).path = distortionMixedCurve (b, 0.0f, 1.0f, s, scene.yScale, 0.35f);
}

//==============================================================================
float filterDriveGain (float drive) noexcept
{
    const float dr = clamp01 (drive);
    // k / tanh(k) is the slope at zero of tanh(kx) / tanh(k), with k running from 1 to 5. At full
    // drive that is about 5, divided by 2.5, so a gain of 2. A drive of 0.0001 or less, or zero,
    // gives exactly 1.
    const float q = dr > 0.0001f ? (4.0f * dr + 1.0f) / std::tanh (4.0f * dr + 1.0f) : 1.0f;
    return q / (1.5f * dr + 1.0f);
}

fresp::FilterState filterUnitState (const UnitSnapshot& s)
{
    fresp::FilterState state;
    state.on = true;
    state.type = palix::decodeFilterType (s.p0);
    state.slope = palix::decodeChoice3 (s.p4);
    state.cutoff = clamp01 (s.p1);
    state.res = clamp01 (s.p2);
    state.special = 0.0f;
    state.sampleRate = s.sampleRate >= 1000.0f ? s.sampleRate : 44100.0f;
    state.drive = 0.0f;
    state.pan = 0.0f;
    state.keytrack = 0.0f;
    state.wetGain = filterDriveGain (s.p3);
    state.mix = 1.0f;
    return state;
}

juce::Path filterResponseCurve (SceneBuilder& b, float u0, float u1, float dbRange, const fresp::FilterState& state,
                                float step)
{
    b.scene.clipToPlot = true;
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        const float r = fresp::responseDb (state, u0 + (u1 - u0) * t);
        // dbRange is the top edge and -36 dB the bottom: with a range of 18, 0 dB falls at 18 /
        // 54, a third of the way down.
        return responseClamp ((dbRange - r) / (dbRange + 36.0f));
    }, -0.5f, 2.5f);
}

void buildFilter (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    auto wet = filterUnitState (s);
    auto mixed = wet;
    mixed.mix = clamp01 (s.mix);

    // The range reaches up to the response's highest peak, at least +18 dB.
    float range = 18.0f;
    const int n = 2 * (int) b.area.getWidth();
    for (const auto* state : { &wet, &mixed })
        for (int j = 0; j <= n && n > 0; ++j)
            range = std::max (range, fresp::responseDb (*state, (float) j / (float) n));
    scene.dbRange = range;

    b.area.removeFromTop (std::min (b.area.getHeight(), 12.0f));
    scene.plot = b.area;

    const float c = clamp01 (s.p1);
    b.addItem (GridFill).path = dashedPath (b.segment (c, 0.0f, c, 1.0f));
    b.addItem (InkCurve).path = filterResponseCurve (b, 0.0f, 1.0f, range, wet, 0.5f);
    auto& bright = b.addItem (GlowCurveFilled);
    bright.path = filterResponseCurve (b, 0.0f, 1.0f, range, mixed, 0.5f);
    bright.fillPath = b.closeToBottom (bright.path, 0.0f, 1.0f);

    b.setLabel (0, palix::formatHzKhz (20.0 * std::pow (1000.0, (double) c)), clampTo (c, 0.06f, 0.94f), 0.07f, 0, 0);
    const int type = wet.type;
    juce::String name = type >= 0 && type < palix::filterTypeNames.size() ? palix::filterTypeNames[type] : juce::String();
    if (type != 4 && type != 5 && type != 6)
    {
        const auto& choices = palix::filterSpecialChoices (type);
        name << " " << choices[wet.slope];
    }
    // The name takes the side away from the cutoff label, which moves with c, so that the two do
    // not collide.
    if (c > 0.36f)
        b.setLabel (1, name, 0.0f, 0.07f, -1, 0);
    else
        b.setLabel (1, name, 1.0f, 0.07f, 1, 0);
}
} // namespace varn::fxfeed
