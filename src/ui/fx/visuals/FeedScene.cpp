/*
 * Turns a parameter snapshot and a panel size into a finished scene, and supplies the drawing kit,
 * layouts, maths and texts that the per-kind builders share. buildFeedScene insets the bounds,
 * stops early when too little room is left, sets the area and plot, lets the impulse-response and
 * resonator kinds adjust the layout, and then calls the one function kindBuilder finds in its
 * table. That function draws through a SceneBuilder, which refers to the scene but holds its own
 * copy of the drawing rectangle, so a change of layout has to reach both.
 */
#include "ui/fx/visuals/FeedScene.h"

#include "engine/fx/FxMappings.h"
#include "params/FxValueUnits.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/DegradeVisuals.h"
#include "ui/fx/visuals/builders/DelayReverbVisuals.h"
#include "ui/fx/visuals/builders/DynamicsVisuals.h"
#include "ui/fx/visuals/builders/EqVisual.h"
#include "ui/fx/visuals/builders/ExciterVisual.h"
#include "ui/fx/visuals/builders/GateTransientVisuals.h"
#include "ui/fx/visuals/builders/GaterStepsVisual.h"
#include "ui/fx/visuals/builders/IrReverbVisuals.h"
#include "ui/fx/visuals/builders/ModulationVisuals.h"
#include "ui/fx/visuals/builders/MultibandVisual.h"
#include "ui/fx/visuals/builders/PitchVisuals.h"
#include "ui/fx/visuals/builders/ResonatorVisuals.h"
#include "ui/fx/visuals/builders/StutterVisual.h"
#include "ui/fx/visuals/builders/ToneVisuals.h"
#include "ui/fx/visuals/builders/UtilityVisual.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
// Limits by comparisons in this order, so that a value that is not a number gives lo.
float clampTo (float v, float lo, float hi) noexcept { return std::max (lo, std::min (v, hi)); }
// Lets a curve run 4 % of the height past either edge, so a slight overshoot leaves the plot
// instead of flattening on its border.
float clampV (float v) noexcept { return clampTo (v, -0.04f, 1.04f); }

// A sampled curve never holds more points than this, whatever step a caller passes.
constexpr int maxCurvePoints = 8192;

// A whole number as text, rounded with halves to even.
juce::String wholeText (double x)
{
    const double r = std::nearbyint (x);
    // Converting a NaN or an out-of-range value to long long is undefined, so only magnitudes
    // below 1e15 take that route; a NaN fails the comparison and is formatted as a double.
    return std::abs (r) < 1.0e15 ? juce::String ((long long) r) : juce::String (r, 0);
}

// The path must end at xEnd: the outline drops there, runs back along y to xStart and closes up to
// the path's start. With the two swapped the sides would cross.
juce::Path closedDownTo (const juce::Path& path, float xStart, float xEnd, float y)
{
    juce::Path p (path);
    // lineTo on an empty path would start from the origin and make a stray shape.
    if (p.isEmpty())
        return p;
    p.lineTo (xEnd, y);
    p.lineTo (xStart, y);
    p.closeSubPath();
    return p;
}
} // namespace

//==============================================================================
SceneItem& SceneBuilder::addItem (int32_t kind)
{
    auto& item = scene.items.emplace_back();
    item.kind = kind;
    return item;
}

// Only v is clamped; u may run past the sides.
juce::Path SceneBuilder::segment (float ua, float va, float ub, float vb) const
{
    juce::Path p;
    p.startNewSubPath (xOf (ua), yOf (clampV (va)));
    p.lineTo (xOf (ub), yOf (clampV (vb)));
    return p;
}

// A curve clamped at 1.04 dips 4 % below the area, 8 px for a height of 200, so the 60 px keep the
// closing edge under it.
juce::Path SceneBuilder::closeToBottom (const juce::Path& path, float uStart, float uEnd) const
{
    return closedDownTo (path, xOf (uStart), xOf (uEnd), area.getBottom() + 60.0f);
}

juce::Path SceneBuilder::closeToLevel (const juce::Path& path, float uStart, float uEnd, float v) const
{
    return closedDownTo (path, xOf (uStart), xOf (uEnd), yOf (clampV (v)));
}

Rect SceneBuilder::barRect (float u, float v, float width, float offset) const
{
    const float top = yOf (clampV (v));
    const float height = area.getBottom() - top;
    // Written as a negation so that a NaN height also gives the empty rectangle.
    if (! (height >= 0.4f))
        return {};
    // In an area from 0 to 100, a 10 px bar at u = 1 would start at 95 and is moved to 90. A bar
    // wider than the area starts at its left edge, since clampTo lets lo win.
    const float x = clampTo (xOf (u) - width / 2 + offset, area.getX(), area.getRight() - width);
    return { x, top, width, height };
}

// Takes up to 3 px for the column and up to 3 px for a gap beside the plot: a 100 px area leaves
// 94, starting 6 px further right when the column is on the left. The minima keep the width from
// going negative in a narrow area. Builders that call this must do so before they place anything
// by xOf.
void SceneBuilder::addLevelColumn (float level, bool atRight)
{
    float x = area.getX(), w = area.getWidth();
    const float y = area.getY(), h = area.getHeight();
    const float c = std::min (w, 3.0f);
    w -= c;
    Rect column;
    if (atRight)
        column = { x + w, y, c, h };
    else
    {
        column = { x, y, c, h };
        x += c;
    }
    const float gap = std::min (w, 3.0f);
    if (! atRight)
        x += gap;
    w -= gap;

    area = { x, y, w, h };
    scene.columnRect = column;
    scene.plot = area;
    // The scene's area may be wider than the builder's, so it is only trimmed at the column's side
    // and never widened.
    auto& sa = scene.area;
    if (atRight)
        sa.setRight (std::min (sa.getRight(), area.getRight()));
    else
        sa.setLeft (std::min (std::max (sa.getX(), area.getX()), sa.getRight()));

    // The shade is completed before the next addItem, which may reallocate the items and leave
    // this reference dangling.
    auto& shade = addItem (InkShade);
    shade.path.addRectangle (column);
    shade.opacity = 0.45f;
    // The fill grows from the bottom: level 0.25 in a 100 px column fills the lowest 25 px. A NaN
    // level counts as 0, and under half a pixel no fill is added.
    const float filled = h * clampTo (level, 0.0f, 1.0f);
    if (filled >= 0.5f)
        addItem (AccentFill).path.addRectangle (column.getX(), y + h - filled, c, filled);
}

void SceneBuilder::setLabel (int index, const juce::String& text, float x, float y, int32_t anchor, int32_t style)
{
    // An index outside the label array is ignored; a repeated index replaces the earlier label.
    if (index < 0 || index >= (int) scene.labels.size())
        return;
    scene.labels[(size_t) index] = { text, x, y, anchor, style };
}

juce::Path SceneBuilder::sampleCurve (float u0, float u1, float step, const std::function<float (float)>& v, float lo,
                                      float hi) const
{
    juce::Path p;
    if (! v)
        return p;
    // 200 px sampled at a step of 2 px gives 100 segments. A zero step over a positive span gives
    // infinity, which the cap below catches before the cast to int.
    const double wanted = (double) (u1 - u0) * area.getWidth() / step;
    int count = 8;
    if (wanted > 8.0) // false for a NaN
        count = wanted >= maxCurvePoints ? maxCurvePoints : (int) wanted;
    for (int i = 0; i <= count; ++i)
    {
        const float t = (float) i / (float) count;
        const float x = area.getX() + area.getWidth() * (u0 + (u1 - u0) * t);
        // v receives t, the position within u0..u1, not u itself. A NaN sample lands on lo, so the
        // path holds no NaN height.
        const float y = area.getY() + area.getHeight() * clampTo (v (t), lo, hi);
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

//==============================================================================
KindBuilder kindBuilder (int32_t kind, bool resonatorTuned) noexcept
{
    // One line per picture; a kind without one keeps its laid-out scene with nothing drawn
    // in it (and its mix column, for a file IR). RESONATOR has one per mode.
    struct Entry
    {
        int32_t kind;
        // Compared only for the resonator; the value in the other rows has no effect.
        bool tuned;
        KindBuilder build;
    };
    static constexpr Entry table[] = {
        { visual::delay, true, buildDelay },
        { visual::reverb, true, buildReverb },
        { visual::reverbBuiltInIr, true, buildIrEarly },
        { visual::reverbFileIr, true, buildIrFile },
        { visual::utility, true, buildUtility },
        { visual::chorus, true, buildChorus },
        { visual::phaser, true, buildPhaser },
        { visual::flanger, true, buildFlanger },
        { visual::gaterLfo, true, buildGaterLfo },
        { visual::degradeCrush, true, buildDegradeCrush },
        { visual::degradeTape, true, buildDegradeTape },
        { visual::gaterSteps, true, buildGaterSteps },
        { visual::stutter, true, buildStutter },
        { visual::exciter, true, buildExciter },
        { visual::pitch, true, buildPitch },
        { visual::freqShift, true, buildFreqShift },
        { visual::resonator, true, buildResonatorNotes },
        { visual::resonator, false, buildResonatorComb },
        { visual::compression, true, buildCompression },
        { visual::distortion, true, buildDistortion },
        { visual::eq, true, buildEq },
        { visual::filter, true, buildFilter },
        { visual::multiband, true, buildMultiband },
        { visual::gate, true, buildGate },
        { visual::transient, true, buildTransient },
        { visual::dynamics, true, buildDynamics },
    };
    for (const auto& entry : table)
        if (entry.kind == kind && (kind != visual::resonator || entry.tuned == resonatorTuned))
            return entry.build;
    return nullptr;
}

std::optional<ResonatorLayout> resonatorLayoutFor (const UnitSnapshot& snapshot, Rect p)
{
    if (! (p.getWidth() >= 120.0f))
        return std::nullopt;
    const float x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight(), b = y + h;
    ResonatorLayout layout;
    // The clamp turns a NaN into 0, which selects the tuned mode.
    layout.tuned = clampTo (snapshot.p9, 0.0f, 1.0f) < 0.5f;
    if (layout.tuned)
    {
        if (! (h >= 50.0f))
            return std::nullopt;
        // At the minimum height of 50 px, main covers y + 20 to y + 50 and the curve keeps the
        // last 10 px.
        layout.main = { x + 1, y + 20, w - 1, h - 20 };
        layout.header = { x + 79, y + 2, w - 80, 14 };
        layout.curveTop = y + 40;
        layout.curveBottom = b;
        layout.baselineLow = y + 33.5f;
        layout.baselineHigh = y + 24;
    }
    else
    {
        if (! (h >= 70.0f))
            return std::nullopt;
        // At 70 px the strips cover y + 18 to 27 and y + 60 to 70, with main from y + 29 to 59
        // between them.
        layout.main = { x + 2, y + 29, w - 4, (b - 11) - (y + 29) };
        layout.stripAbove = { x + 2, y + 18, w - 4, 9 };
        layout.stripBelow = { x + 2, b - 10, w - 4, 10 };
    }
    return layout;
}

// The snapshot is taken by value, so replacing its sample rate does not reach the caller.
FeedScene buildFeedScene (UnitSnapshot snapshot, Rect bounds, float leftLimit)
{
    FeedScene scene;
    const int32_t k = visualKindOf (snapshot);
    if (k == visual::none)
        return scene;
    // Also replaces a NaN rate, because the comparison is negated.
    if (! (snapshot.sampleRate >= 1000.0f))
        snapshot.sampleRate = 44100.0f;

    Rect drawing { bounds.getX() + 4, bounds.getY() + 4, std::max (bounds.getWidth() - 8, 0.0f),
                   std::max (bounds.getHeight() - 8, 0.0f) };
    if (k == visual::transient)
        drawing.setWidth (drawing.getWidth() - std::min (drawing.getWidth(), 10.0f));
    // With the insets, bounds under 48 by 24 px give an empty scene; TRANSIENT needs 58 px of
    // width because of the 10 px taken above.
    if (! (drawing.getWidth() >= 40.0f) || ! (drawing.getHeight() >= 16.0f))
        return scene;

    scene.area = scene.plot = drawing;
    if (k == visual::reverbBuiltInIr || k == visual::reverbFileIr)
    {
        const float x = drawing.getX(), right = drawing.getRight();
        // The plot keeps at least 40 px: with a drawing from 4 to 204 and a limit of 190, it
        // starts at 164.
        const float left = x > leftLimit ? x : std::min (right - 40.0f, leftLimit);
        scene.plot = { left, drawing.getY(), std::max (right - left, 0.0f), drawing.getHeight() };
    }

    // The builder's area starts as a copy of the plot; from here on, narrowing one does not narrow
    // the other.
    SceneBuilder builder { scene, scene.plot, bounds, {} };
    bool tuned = true;
    if (k == visual::reverbFileIr)
    {
        builder.addLevelColumn (clampTo (snapshot.mix, 0.0f, 1.0f), false);
        // addLevelColumn trimmed the scene's area; this restores it, while the plot and the
        // builder's area stay narrowed.
        scene.area = drawing;
    }
    else if (k == visual::resonator)
    {
        const auto layout = resonatorLayoutFor (snapshot, scene.plot);
        // The scene returned here has its area and plot but no items, so isEmpty is false for it.
        if (! layout)
            return scene;
        builder.resonator = *layout;
        tuned = layout->tuned;
    }

    if (auto* build = kindBuilder (k, tuned))
        build (builder, snapshot);
    return scene;
}

//==============================================================================
float logFreqToX (Rect area, float hz) noexcept
{
    // Equal frequency ratios take equal widths: about 548 Hz, the geometric mean of the limits,
    // falls in the middle. The clamp also keeps zero and negative values away from the logarithm.
    return area.getX() + area.getWidth() * std::log (clampTo (hz, 30.0f, 10000.0f) / 30.0f) / std::log (10000.0f / 30.0f);
}

// Magnitude of a second-order filter at the ratio r of hz to cutoff. At r = 1 the low-pass and
// high-pass give 0.7071, the band-pass 1 and the notch 0; an unknown type is treated as low-pass.
float resonatorInputFilterGain (int type, float cutoffHz, float hz) noexcept
{
    const double r = (double) hz / std::max ((double) cutoffHz, 1.0);
    const double q = type == 1 ? 1.0 : 0.7071;
    const double a = 1.0 - r * r;
    const double d = r / q;
    const double m = std::sqrt (a * a + d * d);
    if (m <= 1e-9)
        return type == 3 ? 0.0f : 1.0f;
    switch (type)
    {
        case 1: return (float) (d / m);
        case 2: return (float) (r * r / m);
        case 3: return (float) (std::abs (a) / m);
        default: return (float) (1.0 / m);
    }
}

juce::Point<float> resonatorCutoffPoint (const ResonatorLayout& layout, int type, float cutoffHz) noexcept
{
    const float x = logFreqToX (layout.main, cutoffHz);
    const float g = resonatorInputFilterGain (type, cutoffHz, cutoffHz);
    // The floor of 1e-6 keeps the notch's zero gain out of the logarithm: it becomes 120 dB of
    // loss, limited to 36, which is the bottom of the curve. A low-pass loses about 3 dB and sits
    // a twelfth of the way down.
    const float level = clampTo (-20.0f * std::log10 (std::max (g, 1e-6f)), -12.0f, 36.0f);
    const float top = layout.curveTop, bottom = layout.curveBottom;
    return { x, std::min (top + (bottom - top) * level / 36.0f, bottom) };
}

juce::String noteName (int midiNote)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Limiting first keeps the table index from going negative; the ends are C-1 for 0 and G9 for
    // 127.
    const int n = juce::jlimit (0, 127, midiNote);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

std::complex<double> onePoleHighPassResponse (double a, double w) noexcept
{
    // This is z to the power of -1 at w radians per sample. The response is 0 at w = 0 and 2a / (1
    // + a) at pi, so about 0.947 for a = 0.9.
    const std::complex<double> z = std::polar (1.0, -w);
    return a * (1.0 - z) / (1.0 - a * z);
}

juce::String formatTrimmed (double x)
{
    auto text = juce::String (x, 1);
    // Only the decimal's zero goes, then the point: "10.0" becomes "10", and "2.5" stays.
    if (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

juce::String formatHz (double hz)
{
    // Testing the rounded value avoids "1000HZ": 999.5 already reads "1.0KHZ".
    if (std::round (hz) < 1000.0)
        return wholeText (hz) + "HZ";
    return juce::String (hz / 1000.0, 1) + "KHZ";
}

juce::String formatSeconds (double s)
{
    // From 0.9995 s the milliseconds would round to 1000, so the text changes to "1.0s" there.
    if (s < 0.9995)
        return wholeText (s * 1000.0) + "ms";
    return juce::String (s, 1) + "s";
}

juce::String formatMs (double ms)
{
    // From 9.95 one decimal would round to 10.0, so whole milliseconds take over: 9.9 reads
    // "9.9ms" and 12.3 reads "12ms".
    if (ms < 9.95)
        return formatTrimmed (ms) + "ms";
    return formatSeconds (ms / 1000.0);
}

// The result is the outline of the dashes, to be filled rather than stroked again.
juce::Path dashedPath (const juce::Path& path)
{
    // Each sub-path is dashed on its own: the framework's dashing carries a dash that is on
    // at the end of one open sub-path over to the start of the next, drawing a solid line
    // between them.
    juce::Path out;
    const float dashes[] = { 3.0f, 2.0f };
    const juce::PathStrokeType stroke (0.9f);
    juce::Path piece;
    const auto flush = [&] {
        if (piece.isEmpty())
            return;
        juce::Path dashed;
        stroke.createDashedStroke (dashed, piece, dashes, 2);
        out.addPath (dashed);
        piece.clear();
    };
    for (juce::Path::Iterator i (path); i.next();)
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                flush();
                piece.startNewSubPath (i.x1, i.y1);
                break;
            case juce::Path::Iterator::lineTo: piece.lineTo (i.x1, i.y1); break;
            case juce::Path::Iterator::quadraticTo: piece.quadraticTo (i.x1, i.y1, i.x2, i.y2); break;
            case juce::Path::Iterator::cubicTo: piece.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3); break;
            case juce::Path::Iterator::closePath: piece.closeSubPath(); break;
            default: break;
        }
    // The last sub-path has no successor to flush it.
    flush();
    return out;
}

RateText rateReadout (const UnitSnapshot& s, float hz, bool spaced)
{
    RateText result { hz, {} };
    if (s.synced != 0)
    {
        // The limit of 0.999 keeps the index within 0 to 13: 0.5 gives 7, and 1.0 gives 13 instead
        // of 14.
        const int d = (int) std::floor (clampTo (s.p0, 0.0f, 0.999f) * 14.0f);
        const bool steps = s.type == palix::fxtype::gater && s.p9 >= 0.5f;
        const auto synced = palix::fx::syncedParamValue (s.type, d, s.tempo, steps);
        // When the lookup reports no synced value, the rate stays at hz although the text still
        // names the division.
        if (synced.synced != 0)
            result.rate = synced.physical;
        result.text = varn::fxSyncDivisionText (s.type, d, s.tempo, true, steps);
        return result;
    }
    result.text = palix::formatHzAdaptive (hz);
    if (spaced)
        result.text = result.text.replace ("HZ", " HZ");
    return result;
}

// For bounds 208 by 108 at the origin the curve starts at x = 34 and is 91 px wide and 86 high.
Rect dynamicsCurveArea (Rect b) noexcept
{
    const float inner = std::max (b.getWidth() - 8, 0.0f);
    const float W = inner - std::min (inner, 18.0f);
    const float c = std::min (W, 30.0f);
    const float R = W - c;
    const float H = std::max (b.getHeight() - 8, 0.0f);
    return { b.getX() + 4 + c, b.getY() + 4, std::min (R, std::floor (0.6f * R)), H - std::min (H, 14.0f) };
}

// Repeats the sums of dynamicsCurveArea, so the two must change together. In the same 208 px the
// side area starts at 132, 7 px after the curve ends at 125, and is 54 px wide.
Rect dynamicsSideArea (Rect b) noexcept
{
    const float inner = std::max (b.getWidth() - 8, 0.0f);
    const float W = inner - std::min (inner, 18.0f);
    const float c = std::min (W, 30.0f);
    const float R = W - c;
    const float d = std::min (R, std::floor (0.6f * R) + 7);
    return { b.getX() + 4 + c + d, b.getY() + 4, R - d, std::max (b.getHeight() - 8, 0.0f) };
}
} // namespace varn::fxfeed
