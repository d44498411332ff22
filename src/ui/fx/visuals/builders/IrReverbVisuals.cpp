/*
 * Draws a reverb either from the engine's early tap table with a modelled tail or from a loaded
 * response's envelope. irShape converts the snapshot into times and factors that both builders
 * use, though the file picture replaces its span with the file's length plus the pre-delay. Each
 * builder also fills equally long per-column arrays for time, top, bottom and level, which must
 * describe the same geometry as the drawn paths. addIrLabels finishes both pictures, starting
 * after the label slots the builder has already used.
 */
#include "ui/fx/visuals/builders/IrReverbVisuals.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/IrEngine.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <array>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
// The engine's early reflections: delays in samples at 44100 Hz and their gains.
constexpr const auto& tapDelay = palix::fx::IrEngine::earlyTapDelays;
constexpr const auto& tapGain = palix::fx::IrEngine::earlyTapGains;

// How far the built-in tail has fallen at normalised x (1 at the first tap, 0.001 after rt).
float tailLevel (const IrShape& shape, float x0, float fraction) noexcept
{
    // The exponent is -3 times the seconds since the first tap over rt. If 0.12 s remain after
    // that tap and rt is 0.72 s, the right edge is at 10^-0.5, about 0.32.
    return (float) std::pow (10.0, -3.0 * fraction * (1.0 - x0) * shape.span / shape.rt);
}
} // namespace

double irPreDelaySeconds (const UnitSnapshot& s)
{
    if (s.synced != 0 && s.tempo > 0.0f)
    {
        // Picks one of 11 divisions, 0..10. The limit of 0.999 keeps a full setting on index 10
        // instead of 11.
        const int d = (int) std::floor (limit (s.p7, 0.0f, 0.999f) * 11.0f);
        const auto synced = palix::fx::syncedParamValue (palix::fxtype::reverbIr, d, s.tempo, false);
        // If the mapping reports no synced value, the free-running time below is used instead.
        if (synced.synced != 0)
            return synced.physical;
    }
    // Invalid or negative settings mean no pre-delay. This keeps the span in irShape positive.
    if (! std::isfinite (s.p7) || s.p7 < 0.0f)
        return 0.0;
    const double p = std::min (s.p7, 1.0f);
    // The square spreads out short times: 0.5 gives 0.125 s, 1 gives 0.5 s.
    return p * p * 0.5;
}

float IrShape::tilt (float x) const noexcept
{
    // The tilt turns around x = 0.2, where the factor is 1. A tone of 1 gives 0.89 at the left
    // edge and 1.44 at the right.
    return tone == 0.0f ? 1.0f : std::max (1.0f + 0.55f * tone * (x - 0.2f), 0.25f);
}

float IrShape::earlyTapX (int k) const noexcept
{
    const int i = std::clamp (k, 0, 11);
    // The scale stretches only the tap's own delay, and the pre-delay is added unscaled. The span
    // must already be set.
    return (float) ((tapDelay[(size_t) i] * (double) scale / 44100.0 + pre) / span);
}

IrShape irShape (const UnitSnapshot& s)
{
    IrShape shape;
    shape.scale = palix::fx::irEngineScale (s.p0, s.p1);
    shape.early = unit (s.p3);
    // Runs from 0.5, both sides equal, to 1, the tap on one side only.
    shape.spread = unit (s.p4) * 0.5f + 0.5f;
    shape.tone = palix::fx::irToneAmount (s.p6);
    shape.feedback = palix::fx::irFeedbackAmount (s.p8);
    shape.pre = irPreDelaySeconds (s);
    // Feedback widens the view for its repeats, up to double from 1/3 on: no pre-delay shows 0.13
    // s without feedback and 0.26 s at 0.5. It reads feedback and pre, so they must be set first.
    shape.span = (std::min (3.0 * shape.feedback, 1.0) + 1.0) * (shape.pre + 0.13);
    // Time for a loop to fall to 0.001: its length in seconds times ln(0.001) / ln(gain per trip).
    // At scale 1 the loop lasts about 0.081 s, so a gain of 0.5 gives about 0.8 s. The formula
    // needs a gain between 0 and 1, both excluded.
    shape.rt = std::log (0.001) * (limit (shape.scale, 0.3f, 1.0f) * 3557.4001 / 44100.0)
               / std::log ((double) palix::fx::irEngineFeedback (s.p2));
    return shape;
}

juce::Path irTailCurve (const SceneBuilder& b, const IrShape& shape, float a, float bEnd, float step)
{
    const float x0 = shape.earlyTapX (0);
    // At least 8 segments keep the curve's bend when the range is narrow.
    const int count = std::max (8, (int) ((bEnd - a) * b.area.getWidth() / step));
    juce::Path p;
    for (int i = 0; i <= count; ++i)
    {
        const float f = (float) i / (float) count;
        // tailLevel reads f as the fraction from the first tap to the right edge, so levels match
        // the axis when a is that tap and bEnd is 1, as in buildIrEarly. The curve starts at y =
        // 0.46.
        const juce::Point<float> point { b.xOf (a + (bEnd - a) * f),
                                         b.yOf (limit (1.0f - 0.54f * tailLevel (shape, x0, f), -0.04f, 1.04f)) };
        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }
    return p;
}

void fillIrEarlyColumns (SceneBuilder& b, const IrShape& shape, const std::vector<IrTapRecord>& records)
{
    auto& data = b.scene.data;
    const float w = b.area.getWidth();
    // One entry per whole pixel, and at least one, so the arrays are never empty.
    const size_t n = (size_t) std::max (1, (int) std::floor (w));
    for (auto* column : { &data.decayTimes, &data.colTop, &data.colBottom, &data.colLevel })
        column->assign (n, 0.0f);
    data.decayPlot = b.area;

    const float x0 = shape.earlyTapX (0);
    float latest = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float c = ((float) i + 0.5f) / std::max (w, 1.0f);
        // Columns before the first tap stay at the bottom, which means level 0.
        float y = 1.0f;
        // The position is turned into the fraction of the way from the first tap to the right
        // edge. The floor on the divisor matters when that tap sits at the edge.
        if (x0 <= c)
            y = 1.0f - 0.54f * tailLevel (shape, x0, (c - x0) / std::max (1.0f - x0, 0.0001f));
        const float px = b.area.getX() + c * w;
        for (const auto& r : records)
            if (r.bar.getWidth() > 0.0f && r.bar.getHeight() > 0.0f && px >= r.bar.getX() && px < r.bar.getRight())
                y = std::min (y, 1.0f - r.level);
        latest = std::max (latest, (float) (c * shape.span));
        // The running maximum guarantees times that never go backwards along the columns.
        data.decayTimes[i] = latest;
        data.colTop[i] = b.yOf (limit (y, -0.04f, 1.04f));
        data.colBottom[i] = b.area.getBottom();
        data.colLevel[i] = unit (1.0f - y);
    }
    data.decaySpan = (float) shape.span;
}

void addIrLabels (SceneBuilder& b, const UnitSnapshot& s, const IrShape& shape, int n, float y, float x, float step,
                  int32_t anchor)
{
    const auto place = [&] (const juce::String& text) {
        // A label that is not needed takes neither an index nor a row, so those that follow close
        // up.
        if (n >= 6)
            return;
        b.setLabel (n, text, x, y, anchor, 0);
        ++n;
        y += step;
    };
    if (shape.pre > 0.0)
        place ("PRE " + formatSeconds (shape.pre));
    float f = std::isfinite (s.p8) ? unit (s.p8) * 0.95f : 0.0f;
    // Feedback this small counts as off and gets no label.
    if (f < 0.0005f)
        f = 0.0f;
    if (f > 0.0f)
        place ("FB " + palix::formatPercentInt (f) + "%");
    if (shape.tone != 0.0f)
        place ("TONE " + juce::String (shape.tone > 0.0f ? "+" : "") + palix::formatPercentInt (shape.tone) + "%");
}

//==============================================================================
void buildIrEarly (SceneBuilder& b, const UnitSnapshot& s)
{
    const auto shape = irShape (s);
    const float mix = unit (s.mix);
    // The scene's area is saved and restored around the level column, while the builder's own area
    // keeps whatever that call made of it.
    const auto fullArea = b.scene.area;
    b.addLevelColumn (mix, false);
    b.scene.area = fullArea;
    b.area.removeFromTop (std::min (b.area.getHeight(), 22.0f));

    const float sp = shape.spread;
    // Even taps are louder on the left, odd ones on the right, and the two shares add up to 1. A
    // spread of 0.75 gives tap 0 a left share of 0.75 and tap 1 one of 0.25.
    const auto share = [sp] (int k, bool left) { return (k % 2 == 0) == left ? sp : 1.0f - sp; };
    const auto tapLevel = [&shape] (int k) {
        // The cap keeps a tap lifted by the tilt from rising above the plot.
        return std::min (shape.early * tapGain[(size_t) k] * shape.tilt (shape.earlyTapX (k)), 1.0f);
    };

    juce::Path leftBars, rightBars;
    std::vector<IrTapRecord> records;
    records.reserve (24);
    for (int k = 0; k < 12; ++k)
    {
        const float x = shape.earlyTapX (k), L = tapLevel (k);
        const float left = L * share (k, true), right = L * share (k, false);
        const auto leftBar = b.barRect (x, 1.0f - left, 2.0f, 0.0f);
        const auto rightBar = b.barRect (x, 1.0f - right, 2.0f, 2.0f);
        if (! leftBar.isEmpty())
            leftBars.addRectangle (leftBar);
        if (! rightBar.isEmpty())
            rightBars.addRectangle (rightBar);
        // Recorded even when the bar is empty; fillIrEarlyColumns skips those by their size.
        records.push_back ({ leftBar, left });
        records.push_back ({ rightBar, right });
    }

    b.addItem (InkFill).path = dashedPath (irTailCurve (b, shape, shape.earlyTapX (0), 1.0f, 1.0f));
    if (shape.pre > 0.0)
    {
        const float u = (float) (shape.pre / shape.span);
        b.addItem (GridFill).path = dashedPath (b.segment (u, 0.0f, u, 1.0f));
    }

    if (shape.feedback > 0.0f)
    {
        // Each trip round the feedback loop plays the pattern again, one first-tap time later
        // and quieter, until it fades below 5 % or leaves the picture.
        const double G = 233.0 * shape.scale / 44100.0 + shape.pre;
        juce::Path repeats;
        float K = 1.0f;
        for (int i = 1; i <= 8; ++i)
        {
            // With feedback 0.5 the factors are 0.5, 0.25, 0.125 and 0.0625; the next, 0.031, ends
            // the loop after four repeats.
            K *= shape.feedback;
            if (K < 0.05f)
                break;
            const float shift = (float) (i * G / shape.span);
            if (shift > 0.97f)
                break;
            for (int j = 0; j < 12; ++j)
            {
                const float x = shape.earlyTapX (j) + shift;
                // Skips just this tap, so the loop does not depend on the delays being in rising
                // order.
                if (x > 0.995f)
                    continue;
                // Repeats are drawn with the left share only, which keeps the picture readable as
                // one set of faint bars.
                const auto bar = b.barRect (x, 1.0f - tapLevel (j) * K * share (j, true), 2.0f, 0.0f);
                if (! bar.isEmpty())
                    repeats.addRectangle (bar);
            }
        }
        auto& item = b.addItem (InkShade);
        item.path = repeats;
        item.opacity = 0.55f;
    }

    // The columns see the first pass and the tail. The feedback repeats are not in the records.
    fillIrEarlyColumns (b, shape, records);
    b.addItem (InkShade).path = rightBars;
    auto& left = b.addItem (AccentFill);
    left.path = leftBars;
    // The left bars fade with the mix but keep an opacity of 0.35 at zero mix.
    left.opacity = mix * 0.65f + 0.35f;

    b.setLabel (0, "RT " + formatSeconds (shape.rt), 0.0f, 0.62f, -1, 0);
    b.setLabel (1, "EARLY " + palix::formatPercentInt (shape.early) + "%", 0.0f, 0.86f, -1, 0);
    addIrLabels (b, s, shape, 2, 0.5f, 0.27f, 0.18f, -1);
}

//==============================================================================
void buildIrFile (SceneBuilder& b, const UnitSnapshot& s)
{
    const auto& area = b.area;
    // The negated comparisons also reject a NaN size. Nothing is added to the scene in these
    // cases.
    if (s.ir == nullptr || ! (area.getWidth() >= 8.0f) || ! (area.getHeight() >= 8.0f))
        return;
    const auto& wave = *s.ir;
    auto& data = b.scene.data;
    data.irPlotRect = area;

    const auto shape = irShape (s);
    const double pre = shape.pre;
    const double span = wave.seconds + pre;
    // The 1 px margin keeps a full-scale envelope inside the area.
    const float cy = area.getY() + area.getHeight() / 2.0f, half = area.getHeight() / 2.0f - 1.0f;

    juce::Path centre;
    centre.startNewSubPath (area.getX(), cy);
    centre.lineTo (area.getRight(), cy);
    b.addItem (GridLine).path = centre;

    const int N = std::max (8, juce::roundToInt (area.getWidth()));
    int preCols = 0;
    if (pre > 0.0)
        preCols = std::clamp ((int) std::lround (pre / span * N), 0, N - 2);
    const int body = N - preCols;

    // The envelope per step: the loudest peak of the file's 256 under each step, tilted.
    constexpr int points = palix::IrWave::numPoints;
    std::vector<float> eL ((size_t) N + 1, 0.0f), eR ((size_t) N + 1, 0.0f);
    std::vector<juce::Point<float>> upper ((size_t) N + 1), lower ((size_t) N + 1);
    for (int i = 0; i <= N; ++i)
    {
        float l = 0.0f, r = 0.0f;
        if (i >= preCols)
        {
            const int j = i - preCols;
            // The steps divide the stored peaks without gaps, so a short spike is not lost. With
            // body = 180 the last step covers peaks 254 and 255.
            const int lo = std::min (points * j / (body + 1), points - 1);
            // When there are more steps than peaks a range could be empty, so it is widened to one
            // peak and neighbours may share it.
            const int hi = std::max (std::min ((points * j + points) / (body + 1), points), lo + 1);
            for (int q = lo; q < hi; ++q)
            {
                l = std::max (l, wave.envelopeLeft[(size_t) q]);
                r = std::max (r, wave.envelopeRight[(size_t) q]);
            }
        }
        const float tilt = shape.tilt ((float) i / (float) N);
        eL[(size_t) i] = std::min (l * tilt, 1.0f);
        eR[(size_t) i] = std::min (r * tilt, 1.0f);
        const float x = area.getX() + area.getWidth() * (float) i / (float) N;
        // The square root lifts quiet parts: a level of 0.25 reaches half the height.
        upper[(size_t) i] = { x, cy - std::sqrt (eL[(size_t) i]) * half };
        lower[(size_t) i] = { x, cy + std::sqrt (eR[(size_t) i]) * half };
    }

    const size_t columns = (size_t) std::max (1, (int) std::floor (area.getWidth()));
    for (auto* column : { &data.decayTimes, &data.colTop, &data.colBottom, &data.colLevel })
        column->assign (columns, 0.0f);
    data.decayPlot = area;
    for (size_t c = 0; c < columns; ++c)
    {
        const float p = limit (((float) c + 0.5f) / area.getWidth() * (float) N, 0.0f, (float) N);
        // Stopping at N - 1 keeps k + 1 a valid point when p reaches the right edge.
        const int k = std::min ((int) std::floor (p), N - 1);
        const float f = p - (float) k;
        const float top = upper[(size_t) k].y + (upper[(size_t) k + 1].y - upper[(size_t) k].y) * f;
        const float bottom = lower[(size_t) k].y + (lower[(size_t) k + 1].y - lower[(size_t) k].y) * f;
        // Time is taken at the column's centre and counts from the start of the pre-delay.
        data.decayTimes[c] = (float) (((double) c + 0.5) * span / area.getWidth());
        data.colTop[c] = top;
        data.colBottom[c] = bottom;
        // The louder of the two channels sets the level, as a share of the half height.
        data.colLevel[c] = unit (std::max (bottom - cy, cy - top) / std::max (half, 1.0f));
    }
    data.decaySpan = (float) span;

    if (shape.feedback > 0.0f)
    {
        // The feedback loop replays the response one loop time later, F quieter each trip.
        const double F = shape.feedback;
        // One loop lasts 64 samples plus the pre-delay: at 48 kHz with 0.1 s, a 1 s span and 200
        // steps, that is 20 steps. At least one step is needed so that a repeat never falls on its
        // own source.
        const int period = std::max (1, (int) std::lround ((64.0 / std::max ((double) s.sampleRate, 8000.0) + pre) / span * N));
        juce::Path ghostUpper, ghostLower;
        for (int i = 0; i <= N; ++i)
        {
            double aL = 0.0, aR = 0.0, gain = 1.0;
            for (int k = 1; k <= 12; ++k)
            {
                // Sums the earlier points that feed this one. Feedback 0.5 stops after five trips,
                // as the sixth would be 0.016; strong feedback such as 0.95 runs to the limit of
                // 12.
                gain *= F;
                const int from = i - k * period;
                if (gain < 0.03 || from < 0)
                    break;
                // eL and eR already include the tilt, so the repeats inherit it from their source
                // position.
                aL += gain * eL[(size_t) from];
                aR += gain * eR[(size_t) from];
            }
            const float x = upper[(size_t) i].x;
            const juce::Point<float> up { x, cy - std::sqrt ((float) std::min (aL, 1.0)) * half };
            const juce::Point<float> down { x, cy + std::sqrt ((float) std::min (aR, 1.0)) * half };
            if (i == 0)
            {
                ghostUpper.startNewSubPath (up);
                ghostLower.startNewSubPath (down);
            }
            else
            {
                ghostUpper.lineTo (up);
                ghostLower.lineTo (down);
            }
        }
        auto& ghost = b.addItem (AccentCurve);
        ghost.path = ghostUpper;
        ghost.path.addPath (ghostLower);
        ghost.opacity = 0.55f;
    }

    if (pre > 0.0)
    {
        // Uses the rounded step count instead of the exact time, so the line meets the point where
        // the envelope begins.
        const float x = area.getX() + (float) preCols * area.getWidth() / (float) N;
        juce::Path line;
        line.startNewSubPath (x, area.getY());
        line.lineTo (x, area.getBottom());
        b.addItem (GridFill).path = dashedPath (line);
    }

    auto& main = b.addItem (GlowCurveFilled);
    juce::Path top, bottom, fill;
    for (int i = 0; i <= N; ++i)
    {
        if (i == 0)
        {
            top.startNewSubPath (upper[0]);
            bottom.startNewSubPath (lower[0]);
            fill.startNewSubPath (upper[0]);
        }
        else
        {
            top.lineTo (upper[(size_t) i]);
            bottom.lineTo (lower[(size_t) i]);
            fill.lineTo (upper[(size_t) i]);
        }
    }
    // Returns along the lower edge from right to left, so the fill is a single outline that does
    // not cross itself.
    for (int i = N; i >= 0; --i)
        fill.lineTo (lower[(size_t) i]);
    fill.closeSubPath();
    main.path = top;
    main.path.addPath (bottom);
    main.fillPath = fill;

    // Shows the file's own length without the pre-delay, which addIrLabels lists separately.
    b.setLabel (0, formatSeconds (wave.seconds) + (wave.channels > 1 ? " ST" : ""), 1.0f, 0.14f, 1, 0);
    addIrLabels (b, s, shape, 1, 0.34f, 1.0f, 0.2f, 1);
}
} // namespace varn::fxfeed
