/*
 * Builds the two DEGRADE pictures by computing a short test signal sample by sample and turning it
 * into paths. Each builder maps the normalised parameters to the model's values, fills an array
 * with the mixed output, then adds the items from back to front: grid, clean curve, specks, output
 * curve. The specks are scattered about that same output array, so it must be complete before they
 * are made. The array lengths, the vertical centre and the scale appear both in the curves and in
 * the speck rules and have to stay equal.
 */
#include "ui/fx/visuals/builders/DegradeVisuals.h"

#include "engine/fx/FxMappings.h"
#include "ui/fx/visuals/builders/ModulationVisuals.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <cmath>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
constexpr float tau = juce::MathConstants<float>::twoPi;
constexpr int crushSamples = 320;
constexpr int tapePoints = 361;
constexpr float speckOpacity[3] = { 0.35f, 0.55f, 0.8f };

// Ties the specks to one picture: the length of its signal and the centre and scale by which its
// curve is drawn.
struct SpeckRule
{
    uint32_t seed;
    int samples;
    float centre, scale;
};

void scatterSpecks (std::array<juce::Path, 3>& layers, Rect area, int count, float spread, const float* signal,
                    const SpeckRule& rule)
{
    // A xorshift generator: the seed must not be zero, or it would stay at zero for good.
    uint32_t x = rule.seed;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Keeps the low 24 bits, which a float holds exactly, so the result lies in 0 up to but
        // not including 1.
        return (float) (x & 0xFFFFFFu) / 16777216.0f;
    };
    for (int i = 0; i < count; ++i)
    {
        // Three draws per speck in a fixed order: place, offset, layer. With the other inputs
        // unchanged, a larger count keeps the earlier specks where they were and only adds new
        // ones.
        const float a = next();
        const float o = 2.0f * next() - 1.0f;
        const float g = next();
        const int j = juce::jlimit (0, rule.samples - 1, (int) std::floor (a * (float) rule.samples));
        // About 45% of the specks go to the faintest layer, 35% to the middle one and 20% to the
        // strongest.
        const int layer = g < 0.45f ? 0 : (g < 0.8f ? 1 : 2);
        // The signed square crowds the specks near the curve: an offset of 0.5 moves a speck by
        // only a quarter of the spread.
        const float v = limit (rule.centre - rule.scale * signal[j] + std::abs (o) * o * spread, 0.02f, 0.98f);
        layers[(size_t) layer].addRectangle (std::floor (area.getX() + area.getWidth() * a),
                                             std::floor (area.getY() + area.getHeight() * v), 1.0f, 1.0f);
    }
}

void addSpeckItems (SceneBuilder& b, std::array<juce::Path, 3>& layers)
{
    for (size_t l = 0; l < 3; ++l)
    {
        auto& item = b.addItem (AccentFillB);
        item.path = std::move (layers[l]);
        item.opacity = speckOpacity[l];
        item.modelOnly = true;
    }
}

// Lets a curve overshoot the area by 4% of its height at either end before it is cut flat.
float yAt (Rect area, float v) noexcept { return area.getY() + limit (v, -0.04f, 1.04f) * area.getHeight(); }
} // namespace

void crushNoiseSpecks (std::array<juce::Path, 3>& layers, Rect area, int count, float spread, const float* signal)
{
    scatterSpecks (layers, area, count, spread, signal, { 1984045206u, crushSamples, 0.5f, 0.36f });
}

void tapeHissSpecks (std::array<juce::Path, 3>& layers, Rect area, int count, float spread, const float* signal)
{
    scatterSpecks (layers, area, count, spread, signal, { 3027431159u, tapePoints, 0.6f, 0.17f });
}

// Two cycles at level 0.8, drawn at scale 0.36: the same sine that buildDegradeCrush computes as
// its dry signal, so the two curves coincide where nothing is crushed.
juce::Path crushSineCurve (const SceneBuilder& b)
{
    return b.sampleCurve (0, 1, 0.5f, [] (float t) { return 0.5f - 0.36f * 0.8f * std::sin (2.0f * tau * t); });
}

// At depth 1 the curve runs from 0.03 to 0.97 of the height; at depth 0 it is a flat line in the
// middle.
juce::Path crushAmCurve (const SceneBuilder& b, float depth, float cycles)
{
    return b.sampleCurve (0, 1, 0.4f,
                          [depth, cycles] (float t) { return 0.5f - std::sin (tau * cycles * t) * 0.47f * depth; });
}

//==============================================================================
void buildDegradeCrush (SceneBuilder& b, const UnitSnapshot& s)
{
    // From 16 bits down to 1, with the square giving finer control at the top: p0 = 0.5 gives
    // 12.25 bits. Fractions are kept, so the number of levels changes smoothly.
    const float bits = 16.0f - 15.0f * unit (s.p0) * unit (s.p0);
    const float levels = std::pow (2.0f, bits - 1.0f);
    const float rate = unit (s.p1);
    // The cube keeps low settings gentle: 0.5 holds 8 samples, 1 holds 64, and 0 holds 1, which is
    // no holding at all.
    const int hold = 1 + (int) std::floor (63.0f * rate * rate * rate);
    const float wet = unit (s.mix);

    // The test signal, held every `hold` samples and rounded to the levels, then mixed.
    std::array<float, crushSamples> out {};
    float held = 0.0f;
    int counter = 0;
    for (int i = 0; i < crushSamples; ++i)
    {
        const float dry = 0.8f * std::sin (tau * (float) i / 160.0f);
        // The counter starts at 0 so that sample 0 is captured. With a hold of 8 the next captures
        // fall on samples 8, 16 and so on.
        if (counter <= 0)
        {
            counter += hold;
            held = dry;
        }
        --counter;
        out[(size_t) i] = wet * std::round (held * levels) / levels + (1.0f - wet) * dry;
    }

    const Rect area = b.area;
    b.scene.plot = area;
    b.scene.data.liveArea = area;

    juce::Path stairs;
    for (int i = 0; i < crushSamples; ++i)
    {
        // Two points per sample: a level run across its slot, then a vertical jump at the start of
        // the next.
        const float y = yAt (area, 0.5f - 0.36f * out[(size_t) i]);
        const float x0 = area.getX() + (float) i / (float) crushSamples * area.getWidth();
        const float x1 = area.getX() + (float) (i + 1) / (float) crushSamples * area.getWidth();
        if (i == 0)
            stairs.startNewSubPath (x0, y);
        else
            stairs.lineTo (x0, y);
        stairs.lineTo (x1, y);
    }

    b.addItem (GridFill).path = dashedPath (b.segment (0, 0.5f, 1, 0.5f));
    auto& sine = b.addItem (InkFaintLine);
    sine.path = crushSineCurve (b);
    sine.modelOnly = true;

    const float noise = unit (s.p4);
    if (noise > 0.001f)
    {
        std::array<juce::Path, 3> layers;
        // From 40 specks up to 300, and the spread grows with them: noise 0.5 gives 170 specks
        // within 0.125 of the height.
        crushNoiseSpecks (layers, area, juce::roundToInt (260.0f * noise + 40.0f), 0.25f * noise, out.data());
        addSpeckItems (b, layers);
    }

    auto& am = b.addItem (InkCurve);
    am.path = crushAmCurve (b, unit (s.p3), crushToneCycles (s.p2));
    am.modelOnly = true;

    auto& glow = b.addItem (GlowCurve);
    glow.path = std::move (stairs);
    glow.modelOnly = true;

    b.setLabel (0, juce::String (std::round (bits * 10.0f) / 10.0f, 1) + " bit", 1.0f, 0.12f, 1, 0);
    b.setLabel (1, "/" + juce::String (hold), 1.0f, 0.30f, 1, 0);
}

//==============================================================================
void buildDegradeTape (SceneBuilder& b, const UnitSnapshot& s)
{
    const float wowAmount = finiteUnit (s.p5), flutterAmount = finiteUnit (s.p6);
    const float sat = finiteUnit (s.p7), age = finiteUnit (s.p8), drops = finiteUnit (s.p3);
    const float wow = 0.8f * wowAmount * wowAmount;
    const float flutterDepth = 0.22f * flutterAmount * flutterAmount;
    // Cycles across the picture, not Hz; the FLUTTER label has its own formula.
    const float flutterCycles = 8.0f + 6.0f * flutterAmount;
    const bool saturate = sat > 0.0005f;
    const float drive = 7.0f * sat + 0.2f;
    // Makes up the level so that an input of 0.9 comes out as 0.9 at any drive. The 0.2 in the
    // drive keeps the divisor above zero.
    const float makeup = 0.9f / std::tanh (0.9f * drive);
    const float wet = unit (s.mix);

    float g1 = 1.0f, g3 = 1.0f, g5 = 1.0f;
    if (age > 0.0005f)
    {
        // Age lowers the cutoff from 20 kHz to 2.4 kHz. The partials are weighed as if at 1, 3 and
        // 5 kHz: at full age they keep about 0.85, 0.39 and 0.19 of their level, so the wave gets
        // rounder as well as smaller.
        const float cutoff = 20000.0f * std::pow (0.12f, age);
        const auto gain = [cutoff] (float hz) { return 1.0f / (1.0f + (hz / cutoff) * (hz / cutoff)); };
        g1 = gain (1000.0f);
        g3 = gain (3000.0f);
        g5 = gain (5000.0f);
    }

    static constexpr float dropoutAt[] = { 0.22f, 0.62f, 0.42f, 0.84f, 0.05f, 0.74f };
    // The limit of 5 also keeps the index inside the table. The places are out of order, so added
    // dropouts spread over the picture instead of filling it from the left.
    const int dropouts = juce::jlimit (0, 5, juce::roundToInt (0.8f * palix::fx::degradeRateHz (s.p3)));
    // The level inside a dropout: 6 dB down at the lowest setting, 30 dB down at the highest.
    const float floorGain = std::pow (10.0f, -(24.0f * drops + 6.0f) / 20.0f);
    // 1 inside the dropout, falling in a straight line to 0 at its edge: a distance of 0.041 gives
    // 0.5.
    const auto window = [] (float d) {
        if (d <= 0.035f)
            return 1.0f;
        if (d >= 0.047f)
            return 0.0f;
        return 1.0f - (d - 0.035f) / 0.012f;
    };

    std::array<float, tapePoints> dry {}, wetOut {};
    constexpr float norm = 0.7407407f * 0.9f;
    for (int i = 0; i < tapePoints; ++i)
    {
        const float u = (float) i / 360.0f;
        const float p0 = tau * 6.0f * u;
        dry[(size_t) i] = (std::sin (p0) + 0.3f * std::sin (3.0f * p0) + 0.18f * std::sin (5.0f * p0)) * norm;
        // Wow and flutter shift the phase, counted in cycles, and every partial uses the same
        // shifted phase, so the wave bends as a whole. Both shifts are 0 at the left edge, where
        // the two curves start together.
        const float phi = tau
                          * (6.0f * u + wow * std::sin (10.6814156f * u)
                             + flutterDepth * std::sin (tau * flutterCycles * u));
        float t = (g1 * std::sin (phi) + 0.3f * g3 * std::sin (3.0f * phi) + 0.18f * g5 * std::sin (5.0f * phi)) * norm;
        if (saturate)
            t = std::tanh (t * drive) * makeup;
        float gain = 1.0f;
        for (int d = 0; d < dropouts; ++d)
            gain = std::min (gain, 1.0f - (1.0f - floorGain) * window (std::abs (u - dropoutAt[d])));
        // The dropouts cut only the wet part, so the dry share shows through them.
        wetOut[(size_t) i] = gain * t * wet + dry[(size_t) i] * (1.0f - wet);
    }

    const Rect area = b.area;
    b.scene.plot = area;
    b.scene.data.liveArea = area;
    b.scene.data.reelBox = { area.getX() + 4, area.getY() + 19, 64, 22 };

    const auto pathOf = [&area] (const std::array<float, tapePoints>& values) {
        juce::Path p;
        for (int i = 0; i < tapePoints; ++i)
        {
            const float x = area.getX() + (float) i / 360.0f * area.getWidth();
            const float y = yAt (area, 0.6f - 0.17f * values[(size_t) i]);
            if (i == 0)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        return p;
    };

    b.addItem (GridFill).path = dashedPath (b.segment (0, 0.6f, 1, 0.6f));
    auto& clean = b.addItem (InkFaintLine);
    clean.path = pathOf (dry);
    clean.modelOnly = true;

    if (palix::fx::degradeLevelDb (s.p4) > -999.0f)
    {
        const float hiss = finiteUnit (s.p4);
        std::array<juce::Path, 3> layers;
        // Even the faintest hiss that passes the level check gets 30 specks with a spread of 0.04;
        // full hiss gets 250 with 0.24.
        tapeHissSpecks (layers, area, juce::roundToInt (220.0f * hiss) + 30, 0.2f * hiss + 0.04f, wetOut.data());
        addSpeckItems (b, layers);
    }

    auto& glow = b.addItem (GlowCurve);
    glow.path = pathOf (wetOut);
    glow.modelOnly = true;

    const float wowPercent = std::round (1.6f * wowAmount * wowAmount * 10.0f) / 10.0f;
    b.setLabel (0, "WOW " + juce::String (wowPercent, 1) + "%", 1.0f, 0.10f, 1, 0);
    b.setLabel (1, "FLUTTER " + formatHz (6.0f * flutterAmount + 4.5f), 1.0f, 0.26f, 1, 0);
    b.setLabel (2, "TAPE 15 IPS", 0.0f, 0.93f, -1, 0);
}
} // namespace varn::fxfeed
