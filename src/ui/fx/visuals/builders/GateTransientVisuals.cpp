/*
 * Builds two pictures from a settings snapshot by evaluating small models rather than reading
 * audio. The gate side turns the settings into a gain over time, which gateEnvelopeCurve samples
 * across the plot, while buildGate first splits off a level column and draws the threshold lines
 * there. The transient side runs a synthetic hit through the engine's detector once, and
 * buildTransient then draws its curves, dots and per-column positions from those same buffers with
 * one shared scale k. Both builders shrink the builder's area before they draw, so curves, grid
 * and markers must come after that step.
 */
#include "ui/fx/visuals/builders/GateTransientVisuals.h"

#include "engine/fx/units/Transient.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/LevelMaths.h"

namespace varn::fxfeed
{
using namespace levels;

namespace
{
// Maps 0..1 to -70..-6 dB, so a setting of 0.5 gives -38 dB.
float gateThresholdDb (const UnitSnapshot& s) noexcept { return 64.0f * clamp01 (s.p0) - 70.0f; }

// The gain 0..1 of one modelled opening at tau ms: shut for 20 ms, open with the attack
// until the hold ends, then closing with the release.
double gateGain (const UnitSnapshot& s, double tau) noexcept
{
    // The times in ms grow exponentially: the attack constant runs from 0.1 to 50, the release
    // constant from 5 to 1000. The hold ends between 120 and 620 ms.
    const double ta = std::max (0.1 * std::pow (500.0, (double) clamp01 (s.p1)), 0.001);
    const double holdEnd = 120.0 + 500.0 * clamp01 (s.p2);
    const double tr = std::max (5.0 * std::pow (200.0, (double) clamp01 (s.p3)), 0.001);
    if (tau < 20.0)
        return 0.0;
    if (tau < holdEnd)
        return 1.0 - std::exp (-(tau - 20.0) / ta);
    // The release starts from the level the attack had reached, not from 1, so the curve has no
    // jump at holdEnd. With a 50 ms attack and the hold ending at 120 ms that level is 1 -
    // exp(-2), about 0.86.
    return (1.0 - std::exp (-(holdEnd - 20.0) / ta)) * std::exp (-(tau - holdEnd) / tr);
}

// Zero lies on the baseline at 0.95 and larger values move up. The value must not be negative
// because of the square root.
float transientY (float value, float k) noexcept { return 0.95f - std::sqrt (2.0f * value) * k; }

// Starts from 0, so an empty buffer gives 0.
float peakOf (const std::vector<float>& v) noexcept
{
    float p = 0.0f;
    for (float x : v)
        p = std::max (p, x);
    return p;
}
} // namespace

//==============================================================================
juce::Path gateEnvelopeCurve (const SceneBuilder& b, float u0, float u1, float mix, const UnitSnapshot& s, float step)
{
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        // t runs 0..1 within u0..u1, so it is first mapped back to the whole 800 ms axis.
        const double g = gateGain (s, 800.0 * (u0 + (u1 - u0) * t));
        // Full gain lands at 0.04 and silence at 0.96. A shut gate at half mix still passes 0.5
        // dry and lands at 0.5.
        return (float) (0.96 - (mix * g + (1.0 - mix)) * 0.92);
    });
}

void buildGate (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    b.area.removeFromTop (std::min (b.area.getHeight(), 12.0f));
    scene.plot = b.area;

    // The live column at the left, then an 8 px gap.
    const float x0 = b.area.getX();
    const float cw = std::min (b.area.getWidth(), 40.0f);
    // The gap takes only what the column left over: an area 44 px wide gives a 40 px column, a 4
    // px gap and an empty plot.
    const float gap = std::min (b.area.getWidth() - cw, 8.0f);
    b.area.removeFromLeft (cw + gap);
    scene.plot = b.area;
    auto& data = scene.data;
    data.markerRect = { x0, b.area.getY() + 3.0f, cw, std::max (b.area.getHeight() - 6.0f, 0.0f) };
    // At the full 40 px width these two offsets fall on the rails drawn below at 0.3 and 0.7.
    data.dotXA = x0 + 12.0f;
    data.dotXB = x0 + 28.0f;

    const float t = gateThresholdDb (s);
    {
        // The column's scale runs from 0 dB at the top to -70 dB at the bottom.
        SceneBuilder column { scene, data.markerRect, b.bounds, {} };
        juce::Path rails = column.segment (0.3f, 0.0f, 0.3f, 1.0f);
        rails.addPath (column.segment (0.7f, 0.0f, 0.7f, 1.0f));
        column.addItem (GridLine).path = rails;
        // This line sits 6 dB under the threshold: -38 dB gives -44 / -70, about 0.63. At the
        // lowest threshold the result passes 1 and is held at the bottom edge.
        const float closeV = (t - 6.0f) / -70.0f;
        const float vc = closeV >= 0.0f ? std::min (closeV, 1.0f) : 0.0f;
        column.addItem (GridFill).path = dashedPath (column.segment (0.0f, vc, 1.0f, vc));
        const float vo = clamp01 (t / -70.0f);
        column.addItem (InkFill).path = dashedPath (column.segment (0.0f, vo, 1.0f, vo));
    }

    juce::Path grid;
    for (int ms = 100; ms <= 700; ms += 100)
        grid.addPath (b.segment ((float) ms / 800.0f, 0.0f, (float) ms / 800.0f, 1.0f));
    b.addItem (GridLine).path = grid;

    // The first curve includes the dry share set by the mix, the second shows the gate alone at
    // full mix. They coincide when the mix is 1.
    b.addItem (InkCurve).path = gateEnvelopeCurve (b, 0.0f, 1.0f, clamp01 (s.mix), s, 0.25f);
    b.addItem (GlowCurve).path = gateEnvelopeCurve (b, 0.0f, 1.0f, 1.0f, s, 0.25f);

    b.setLabel (0, juce::String (roundEven (t)) + "dB", 0.0f, 0.07f, -1, 0);
    // The label gives only the adjustable part of the hold. A setting of 0.5 reads as 0.25 s,
    // while the model's hold ends at 370 ms.
    b.setLabel (1, "HOLD " + palix::formatSecondsAsTime (0.5 * clamp01 (s.p2)), 1.0f, 0.07f, 1, 0);
}

//==============================================================================
TransientHit simulateTransientHit (const UnitSnapshot& s)
{
    TransientHit hit;
    const auto n = (size_t) TransientHit::length;
    hit.in.resize (n);
    hit.wet.resize (n);
    hit.out.resize (n);
    hit.ref.resize (n);

    // The unit's own detector, and a reference one at +12 dB attack, 0 dB sustain and out.
    palix::fx::Transient unit, reference;
    unit.prepare (TransientHit::rate);
    reference.prepare (TransientHit::rate);
    unit.update (s.p0, s.p1, s.p2, s.p8, 0.0f);
    // The reference shares p8 with the unit, so only its attack, sustain and output settings are
    // fixed.
    reference.update (1.0f, 0.5f, 0.5f, s.p8, 0.0f);

    const float m = clamp01 (s.mix);
    for (size_t i = 0; i < n; ++i)
    {
        const double tau = (double) i / TransientHit::rate - 0.025;
        // After 25 ms of silence (400 samples) the hit starts at 0.5, then falls as a fast 30 ms
        // part and a slower 350 ms part.
        const float x = tau < 0.0 ? 0.0f : (float) (0.5 * (0.35 * std::exp (-tau / 0.03) + 0.65 * std::exp (-tau / 0.35)));
        hit.in[i] = x;
        // processSample changes its arguments in place, so each detector gets fresh copies of x.
        // Both channels carry the same signal and the left one is kept.
        float l = x, r = x;
        unit.processSample (l, r);
        hit.wet[i] = l;
        hit.out[i] = m * l + (1.0f - m) * x;
        float rl = x, rr = x;
        reference.processSample (rl, rr);
        hit.ref[i] = reference.getSmoothedGainDb();
    }
    return hit;
}

juce::Path transientCurve (const SceneBuilder& b, float u0, float u1, const std::vector<float>& buffer, float k, float step)
{
    const int size = (int) buffer.size();
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        if (size == 0)
            return 0.95f;
        const float x = u0 + (u1 - u0) * t;
        // Picks the sample at or before the position without interpolation: x = 0.5 reads sample
        // 2559 of 5120.
        const int i = std::clamp ((int) ((float) (size - 1) * x), 0, size - 1);
        return transientY (buffer[(size_t) i], k);
    });
}

void buildTransient (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    const auto hit = simulateTransientHit (s);
    const float pk = std::max (peakOf (hit.wet), peakOf (hit.in));
    // A peak of 2 gives k = 0.45 and touches y = 0.05. Up to a peak of 1.125 the cap of 0.6
    // applies, so quiet results are not blown up to full height.
    const float k = std::min (0.9f / std::sqrt (2.0f * std::max (pk, 0.000001f)), 0.6f);

    b.area.removeFromTop (std::min (b.area.getHeight(), 12.0f));
    scene.plot = b.area;
    const Rect a = b.area;

    auto& input = b.addItem (InkBox);
    input.path = b.closeToLevel (transientCurve (b, 0.0f, 1.0f, hit.in, k, 0.25f), 0.0f, 1.0f, 0.95f);

    // Where the live dot pair rides: the y of the input and of the output per pixel column.
    auto& data = scene.data;
    data.markerRect = a;
    const float wc = std::ceil (a.getWidth());
    const size_t n = wc >= 2.0f ? (size_t) wc : 1;
    // One entry more than there are columns, so that the right edge has its own.
    data.hitInY.assign (n + 1, 0.0f);
    data.hitOutY.assign (n + 1, 0.0f);
    const int last = TransientHit::length - 1;
    for (size_t c = 0; c <= n; ++c)
    {
        // The last column can lie past a fractional width, as 101 does at 100.5 px, so the ratio
        // is capped at 1.
        const int i = std::clamp ((int) (std::min ((float) c / a.getWidth(), 1.0f) * (float) last), 0, last);
        data.hitInY[c] = a.getY() + a.getHeight() * clampTo (transientY (hit.in[(size_t) i], k), -0.04f, 1.04f);
        data.hitOutY[c] = a.getY() + a.getHeight() * clampTo (transientY (hit.out[(size_t) i], k), -0.04f, 1.04f);
    }

    auto& dots = b.addItem (AccentFillB);
    dots.opacity = 0.6f;
    for (int j = 0; j < 32; ++j)
    {
        const float u = 0.032f * (float) j;
        // Marks where the reference gain is above 6 dB, half its +12 dB setting. The 32 dots are
        // about 10 ms apart along the bottom edge.
        if (hit.ref[(size_t) std::clamp ((int) (u * (float) last), 0, last)] > 6.0f)
            dots.path.addEllipse (a.getX() + u * a.getWidth() - 1.0f, a.getY() + a.getHeight() - 1.0f, 2.0f, 2.0f);
    }

    // At full mix the wet curve would lie under the output curve, so it is left out.
    if (s.mix < 0.999f)
    {
        auto& wet = b.addItem (AccentCurve);
        wet.path = transientCurve (b, 0.0f, 1.0f, hit.wet, k, 0.25f);
        wet.opacity = 0.4f;
    }
    b.addItem (GlowCurve).path = transientCurve (b, 0.0f, 1.0f, hit.out, k, 0.25f);

    const double attackDb = (2.0 * clamp01 (s.p0) - 1.0) * 12.0;
    const double sustainDb = (2.0 * clamp01 (s.p1) - 1.0) * 12.0;
    // Runs from 0.25 to 4, with 1 at the middle setting.
    const double speed = std::pow (4.0, 2.0 * clamp01 (s.p8) - 1.0);
    b.setLabel (0, "A " + palix::formatDecibels (attackDb), 0.0f, 0.07f, -1, 0);
    b.setLabel (1, "S " + palix::formatDecibels (sustainDb), 0.5f, 0.07f, 0, 0);
    b.setLabel (2, "SPEED x" + juce::String (speed, 2), 1.0f, 0.07f, 1, 0);
}
} // namespace varn::fxfeed
