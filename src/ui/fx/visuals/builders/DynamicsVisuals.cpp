/*
 * Draws two static transfer curves by turning dB levels into normalised y values that the builder
 * samples into paths. One picture asks the engine's curve function for each point; the other first
 * copies its curve into a per-thread table, and its lookups, live-dot data and shaded band read
 * from there. That table has to be loaded before a curve is sampled, because the lookup functions
 * take no snapshot and cannot tell whose curve they hold. Both pictures narrow the builder's area
 * before sampling, and both share the reduction bar at the right edge.
 */
#include "ui/fx/visuals/builders/DynamicsVisuals.h"

#include "engine/fx/units/Compressor.h"
#include "engine/fx/units/Dynamics.h"
#include "ui/fx/visuals/builders/LevelMaths.h"

#include <array>

namespace varn::fxfeed
{
using namespace levels;

namespace
{
// Transfer curves take the input -60..0 dB across their normalised x.
float inputAt (float u0, float u1, float t) noexcept { return (u0 + (u1 - u0) * t) * 60.0f - 60.0f; }

// DYNAMICS output levels run -72..0 dB up the curve area.
float outputY (float db) noexcept { return clampTo (1.0f - (clampTo (db, -72.0f, 0.0f) + 72.0f) / 72.0f, -0.04f, 1.04f); }

// Labels are placed as fractions of the scene area, so pixel positions are converted here. The
// floor of 1 on the span avoids a division by zero in an empty area.
float position (float v, float origin, float span) noexcept { return (v - origin) / std::max (span, 1.0f); }

// The bar at R's right edge (0 dB of reduction at its top, -20 at its bottom), its ticks
// every 6 dB and its caption.
void addGainReductionBar (SceneBuilder& b, Rect r)
{
    // The bar is 5 px wide, centred in a 14 px column: a right edge at 200 gives 200 - 14 + 7 -
    // 2.5 = 190.5, rounded to 191.
    const float bx = std::round (r.getX() + r.getWidth() - 14.0f + 7.0f - 2.5f);
    // 14 px of the height go to the 2 px above the bar and the caption under it: a height of 100
    // gives a bar from 2 to 88 and a caption at 94.
    const float barH = std::max (r.getHeight() - 14.0f, 8.0f);
    b.scene.data.grMeter = { bx, r.getY() + 2.0f, 5.0f, barH };

    auto& ticks = b.addItem (InkShade);
    ticks.opacity = 0.8f;
    // Each tick sits at o / 20 of the bar's height less 2 px. With an 86 px bar, 6 dB lands at 84
    // x 0.3 + 3 = 28.2, drawn at 28.
    for (float o : { 0.0f, 6.0f, 12.0f, 18.0f })
        ticks.path.addRectangle (bx - 3.5f, std::round ((barH - 2.0f) * o / 20.0f + r.getY() + 3.0f), 2.5f, 1.0f);

    const auto& sa = b.scene.area;
    b.setLabel (2, "GR", position (bx + 2.5f, sa.getX(), sa.getWidth()),
                position (r.getY() + 2.0f + barH + 6.0f, sa.getY(), sa.getHeight()), 0, 0);
}

float compressorGainDb (float p5) noexcept { return (2.0f * clamp01 (p5) - 1.0f) * 12.0f; }

juce::String ratioText (float p1)
{
    // The ratio is exponential in the knob: 0 gives 1.0:1 and 0.5 gives 4.5:1. Above 0.97, about
    // 18:1, the text changes to LIMIT.
    const float ratio = std::pow (20.0f, clamp01 (p1));
    if (p1 > 0.97f || ratio >= 1000.0f)
        return "LIMIT";
    return juce::String (ratio, 1) + ":1";
}

// The DYNAMICS scratch table: the drawn curve's output in dB for the inputs -96 + 0.1 i dB,
// one per building thread, refilled at the start of every build.
struct CurveTable
{
    std::array<float, palix::DynCurve::gainTableSize> levels {};
    std::array<float, palix::DynCurve::gainTableSize> gains {}; // the engine's gain table, unused here
};
// The lookups read whatever the last load on this thread left, so a load for another snapshot
// between two lookups would mix two curves.
thread_local CurveTable curveTable;
} // namespace

//==============================================================================
float UnitSnapshot::compressorOutDb (float inputDb) const noexcept
{
    const float r = palix::fx::compressorCurveDb (inputDb, p0, p1, p4, p5);
    const float m = clamp01 (mix);
    if (m >= 0.999f)
        return r;
    // Dry and wet are blended as linear gains, not as dB: -20 dB dry and -32 dB wet at half mix
    // give about -24 dB, where averaging the dB values would give -26.
    return dbOf (gainOf (inputDb) * (1.0f - m) + gainOf (r) * m);
}

float compressorLevelY (float levelDb, float p5) noexcept
{
    const float g = compressorGainDb (p5);
    // With p5 at 0.75 the gain is +6 dB, the axis runs -60..+6 and 0 dB sits at 1 - 60/66 = 0.09.
    // At 0.25 it runs -66..0. The span is at least 60 dB, so the division is safe from zero.
    const float lo = std::min (g, 0.0f) - 60.0f, hi = std::max (g, 0.0f);
    return 1.0f - (clampTo (levelDb, lo, hi) - lo) / (hi - lo);
}

juce::Path compressorCurve (const SceneBuilder& b, float u0, float u1, const UnitSnapshot& s, float step)
{
    // t runs 0..1 inside u0..u1, and inputAt maps it back to the whole axis, so a partial curve
    // keeps the same level at the same x.
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        return compressorLevelY (palix::fx::compressorCurveDb (inputAt (u0, u1, t), s.p0, s.p1, s.p4, s.p5), s.p5);
    });
}

juce::Path compressorOutCurve (const SceneBuilder& b, float u0, float u1, const UnitSnapshot& s, float step)
{
    return b.sampleCurve (u0, u1, step,
                          [&] (float t) { return compressorLevelY (s.compressorOutDb (inputAt (u0, u1, t)), s.p5); });
}

void buildCompression (SceneBuilder& b, const UnitSnapshot& s)
{
    // The bar column and a 4 px gap at the right; the curves get the rest.
    const Rect r = b.area;
    // The nested minimums keep the remaining width from going negative: 200 px leaves 182 for the
    // curves, while 16 px gives 14 to the bar, 2 to the gap and 0 to the curves.
    const float e = std::min (r.getWidth(), 14.0f);
    b.area.setWidth (r.getWidth() - (e + std::min (r.getWidth() - e, 4.0f)));
    b.scene.plot = b.scene.curveArea = b.area;

    addGainReductionBar (b, r);

    // p0 covers -48..0 dB on an input axis that starts at -60, so 0.5 means -24 dB and a vertical
    // line at x = 0.6.
    const float thresholdDb = 48.0f * clamp01 (s.p0) - 48.0f;
    // The unity line goes through the same level mapping as the curves, so it moves with them when
    // the make-up gain stretches the axis.
    juce::Path reference = b.segment (0.0f, compressorLevelY (-60.0f, s.p5), 1.0f, compressorLevelY (0.0f, s.p5));
    const float uT = (thresholdDb + 60.0f) / 60.0f;
    reference.addPath (b.segment (uT, 0.0f, uT, 1.0f));
    b.addItem (GridFill).path = dashedPath (reference);

    // At full mix the wet curve would lie exactly under the bright one, so it is added just when
    // the two differ.
    if (s.mix < 0.999f)
    {
        auto& wet = b.addItem (AccentCurve);
        wet.path = compressorCurve (b, 0.0f, 1.0f, s, 0.5f);
        wet.opacity = 0.4f;
    }
    b.addItem (GlowCurve).path = compressorOutCurve (b, 0.0f, 1.0f, s, 0.5f);

    // Both times are exponential in their knobs: attack 0.1..100 ms (0.5 is about 3.2 ms), release
    // 10..1000 ms (0.5 is 100 ms).
    const double attackMs = 0.1 * std::pow (1000.0, (double) clamp01 (s.p2));
    const double releaseMs = 10.0 * std::pow (100.0, (double) clamp01 (s.p3));
    b.setLabel (0, juce::String (roundEven (thresholdDb)) + "dB " + ratioText (s.p1), 0.0f, 0.1f, -1, 0);
    b.setLabel (1, "A " + formatMs (attackMs) + " R " + formatMs (releaseMs), 0.0f, 0.3f, -1, 0);
}

//==============================================================================
DynamicsStage DynamicsStage::of (const UnitSnapshot& s) noexcept
{
    // The stage keeps the snapshot's address, so the snapshot must outlive it. A NaN or infinite
    // ratio switches the stage off before it can reach the knee formula.
    return { std::isfinite (s.p8) && s.p8 >= 0.004f, &s };
}

float DynamicsStage::gainDb (float levelDb) const noexcept
{
    if (! on || snapshot == nullptr)
        return 0.0f;
    // p7 covers -60..0 dB, and the knee formula receives the level relative to that threshold. The
    // knee width, 0..12 dB from p4, is the same one loadDynamicsCurve uses, so the two must change
    // together.
    const float thresholdDb = 60.0f * clamp01 (snapshot->p7) - 60.0f;
    return palix::fx::kneeGainDb (levelDb - thresholdDb, palix::fx::ratioFromNorm (snapshot->p8),
                                  12.0f * clamp01 (snapshot->p4));
}

void loadDynamicsCurve (const UnitSnapshot& s)
{
    s.dynCurve.buildGainTable (12.0f * clamp01 (s.p4), curveTable.levels.data(), curveTable.gains.data());
}

float dynamicsCurveDb (float inputDb) noexcept
{
    const auto& table = curveTable.levels;
    // Entry 360 is -96 + 36 = -60 dB. The negated comparison also sends a NaN input here, which
    // would otherwise reach the index conversion.
    if (! (inputDb >= -60.0f))
        return table[360];
    // An input of -30.05 dB gives a = 659.5, halfway between entries 659 and 660. The cap on i
    // keeps the read of i + 1 within entry 1200.
    const float a = (std::min (inputDb, 0.0f) + 96.0f) / 0.1f;
    const int i = std::clamp ((int) a, 0, 1199);
    return table[(size_t) i] + (a - (float) i) * (table[(size_t) i + 1] - table[(size_t) i]);
}

float dynamicsFullDb (float gateDb, const DynamicsStage& stage, float inputDb) noexcept
{
    if (inputDb < gateDb)
        return -72.0f;
    // The stage works on the curve's output, not on the raw input, while the gate test above
    // compares the input itself.
    const float c = dynamicsCurveDb (inputDb);
    return std::max (c + stage.gainDb (c), -72.0f);
}

// Holds a reference to s, and the stage a pointer to it, so a context must not outlive its
// snapshot. The -1000 dB of a closed-off gate lies below the lowest level tested, so the
// comparisons with gateDb need no separate flag.
DynamicsContext::DynamicsContext (const UnitSnapshot& s) noexcept
    : snapshot (s),
      stage (DynamicsStage::of (s)),
      gateDb (s.p0 >= 0.01f ? palix::fx::dynamicsInputDb (s.p0) : -1000.0f),
      mix (clamp01 (s.mix)),
      inputGainDb ((2.0f * clamp01 (s.p5) - 1.0f) * 24.0f),
      outputGainDb ((2.0f * clamp01 (s.p6) - 1.0f) * 12.0f)
{
}

juce::Path dynamicsHeardCurve (const SceneBuilder& b, float u0, float u1, const DynamicsContext& c, float step)
{
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        const float x = inputAt (u0, u1, t);
        // INPUT shifts the level that the gate and the curve see, but the dry part keeps x. With
        // p5 at 0.75 (+12 dB) an input of -30 dB is looked up at -18.
        const float e = x + c.inputGainDb;
        const float curve = dynamicsCurveDb (e);
        // -200 dB is practically silence, so below the gate just the dry share remains: -30 dB at
        // half mix is drawn at about -36.
        const float l = e < c.gateDb ? -200.0f : curve + c.stage.gainDb (curve) + c.outputGainDb;
        return outputY (dbOf (gainOf (x) * (1.0f - c.mix) + gainOf (l) * c.mix));
    });
}

juce::Path dynamicsBaseCurve (const SceneBuilder& b, float u0, float u1, const DynamicsContext& c, float step)
{
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        const float x = inputAt (u0, u1, t);
        return outputY (x < c.gateDb ? -72.0f : clampTo (dynamicsCurveDb (x), -72.0f, 0.0f));
    });
}

juce::Path dynamicsFullCurve (const SceneBuilder& b, float u0, float u1, const DynamicsContext& c, float step)
{
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        return outputY (std::min (dynamicsFullDb (c.gateDb, c.stage, inputAt (u0, u1, t)), 0.0f));
    });
}

void buildDynamics (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    const Rect sa = scene.area;
    // The panel rectangle before the dispatcher's 4 px inset.
    const Rect f { sa.getX() - 4.0f, sa.getY() - 4.0f, sa.getWidth() + 8.0f, sa.getHeight() + 8.0f };
    const Rect cArea = dynamicsCurveArea (f);
    const Rect side = dynamicsSideArea (f);
    b.area = scene.plot = scene.curveArea = cArea;
    const float cx = cArea.getX(), cy = cArea.getY(), cw = cArea.getWidth(), ch = cArea.getHeight();

    addGainReductionBar (b, sa);
    loadDynamicsCurve (s);
    const DynamicsContext c (s);

    auto& grid = b.addItem (InkShade);
    grid.opacity = 0.16f;
    for (float u : { -48.0f, -36.0f, -24.0f, -12.0f })
    {
        // The axes differ, 60 dB across and 72 dB up, so one level has two fractions: -12 dB is
        // 0.8 of the width but 12/72 = 0.17 of the height.
        grid.path.addRectangle (std::round ((u + 60.0f) / 60.0f * cw + cx), cy, 1.0f, ch);
        grid.path.addRectangle (cx, std::round (cy + outputY (u) * ch), cw, 1.0f);
    }

    juce::Path unity;
    // Output -60 dB lies at 60/72 = 0.8333 of the height, which is where the unity line has to
    // start for input -60.
    unity.startNewSubPath (cx, cy + 0.8333333f * ch);
    unity.lineTo (cx + cw, cy);
    b.addItem (GridFill).path = dashedPath (unity);

    if (c.gateDb > -1000.0f)
    {
        const float gx = std::round ((c.gateDb + 60.0f) / 60.0f * cw + cx);
        auto& shut = b.addItem (InkShade);
        // A threshold left of the plot would give a negative width, so the shaded part is floored
        // at zero.
        shut.path.addRectangle (cx, cy, std::max (gx - cx, 0.0f), ch);
        shut.opacity = 0.3f;
        auto& line = b.addItem (AccentCurve);
        line.path.startNewSubPath (gx + 0.5f, cy);
        line.path.lineTo (gx + 0.5f, cy + ch);
        b.setLabel (4, "GATE " + juce::String (roundEven (c.gateDb)) + "dB", position (cx + 4.0f, sa.getX(), sa.getWidth()),
                    position (cy + 6.0f, sa.getY(), sa.getHeight()), -1, 0);
    }

    if (c.mix < 0.999f || std::abs (c.inputGainDb) >= 0.05f || std::abs (c.outputGainDb) >= 0.05f)
    {
        auto& heard = b.addItem (AccentCurve);
        heard.path = dynamicsHeardCurve (b, 0.0f, 1.0f, c, 0.5f);
        heard.opacity = 0.45f;
    }

    if (c.stage.on)
    {
        // The band between the curve with the stage and the curve alone.
        juce::Path band;
        bool reduces = false;
        // The outline runs left to right along the curve with the stage, then back along the curve
        // alone. Both sides use the same 97 inputs and the same gate floor, so the band has no
        // thickness where the gate is shut.
        for (int i = 0; i <= 96; ++i)
        {
            const float x = (float) i / 96.0f * 60.0f - 60.0f;
            const float curve = dynamicsCurveDb (x);
            const float gain = c.stage.gainDb (curve);
            reduces = reduces || gain < -0.05f;
            const float level = x < c.gateDb ? -72.0f : clampTo (std::max (curve + gain, -72.0f), -72.0f, 0.0f);
            const juce::Point<float> p { cx + (float) i / 96.0f * cw, cy + ch * outputY (level) };
            if (i == 0)
                band.startNewSubPath (p);
            else
                band.lineTo (p);
        }
        for (int i = 96; i >= 0; --i)
        {
            const float x = (float) i / 96.0f * 60.0f - 60.0f;
            const float level = x < c.gateDb ? -72.0f : clampTo (dynamicsCurveDb (x), -72.0f, 0.0f);
            band.lineTo (cx + (float) i / 96.0f * cw, cy + ch * outputY (level));
        }
        band.closeSubPath();
        // A stage that takes away no more than 0.05 dB at the sampled inputs leaves the band out.
        if (reduces)
        {
            auto& fill = b.addItem (HouseAccentFill);
            fill.path = band;
            fill.opacity = 0.34f;
        }
        b.addItem (InkFill).path = dashedPath (dynamicsBaseCurve (b, 0.0f, 1.0f, c, 0.5f));
        b.addItem (GlowCurve).path = dynamicsFullCurve (b, 0.0f, 1.0f, c, 0.5f);
    }
    else
        b.addItem (GlowCurve).path = dynamicsBaseCurve (b, 0.0f, 1.0f, c, 0.5f);

    // The curve's y at each pixel column, for the live dot.
    const size_t n = (size_t) std::max (std::ceil (cw), 1.0f) + 1;
    // A width of 181.4 px gives 183 entries, and the last column is clamped to 0 dB input. The
    // values are absolute pixels on the curve with gate and stage, without INPUT, OUTPUT and MIX.
    auto& curveY = scene.data.curveY;
    curveY.assign (n, cy + ch);
    for (size_t k = 0; k < n; ++k)
    {
        const float x = clamp01 ((float) k / std::max (cw, 1.0f)) * 60.0f - 60.0f;
        curveY[k] = cy + ch * outputY (clampTo (dynamicsFullDb (c.gateDb, c.stage, x), -72.0f, 0.0f));
    }

    // Under the 14 px figure line and a 5 px gap: the gain history, with the envelope sketch.
    const Rect e { side.getX(), side.getY() + 19.0f, side.getWidth(),
                   std::max (sa.getBottom() - (side.getY() + 19.0f) - 1.0f, 4.0f) };
    scene.data.grHistory = e;

    // The segments are widths in pixels, not times: attack 3..16, hold 0..16 and release 8..38. If
    // their sum exceeds the strip they shrink together: 70 px into 54 scales each by 0.77, keeping
    // the proportions.
    float attack = clamp01 (s.p1) * 13.0f + 3.0f;
    float hold = s.p3 >= 0.004f ? clamp01 (s.p3) * 16.0f : 0.0f;
    float release = clamp01 (s.p2) * 30.0f + 8.0f;
    const float avail = std::max (e.getWidth() - 6.0f, 8.0f);
    const float total = attack + hold + release;
    if (total > avail)
    {
        const float k = avail / total;
        attack *= k;
        hold *= k;
        release *= k;
    }
    const float depth = std::round (0.55f * e.getHeight());
    if (e.getHeight() >= 8.0f && depth >= 3.0f)
    {
        const float x0 = e.getX() + 3.0f, y0 = e.getY() + 1.0f;
        juce::Path sketch;
        sketch.startNewSubPath (x0, y0);
        sketch.lineTo (x0 + attack, y0 + depth);
        sketch.lineTo (x0 + attack + hold, y0 + depth);
        // About one point per pixel, and at least 4, so that the exponential looks smooth. It ends
        // at e^-4, about 2 % of the depth.
        const int count = (int) release > 4 ? (int) release : 4;
        for (int i = 1; i <= count; ++i)
            sketch.lineTo (x0 + attack + hold + release * (float) i / (float) count,
                           y0 + depth * std::exp (-4.0f * (float) i / (float) count));
        auto& shade = b.addItem (InkShade);
        shade.path = sketch;
        // The release stops just short of the top edge, so the fill needs this corner before
        // closing. The stroked line uses the open path without it.
        shade.path.lineTo (x0 + attack + hold + release, y0);
        shade.path.closeSubPath();
        shade.opacity = 0.22f;
        auto& line = b.addItem (AccentCurve);
        line.path = sketch;
        line.opacity = 0.55f;
    }
}
} // namespace varn::fxfeed
