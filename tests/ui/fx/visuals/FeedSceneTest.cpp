// The feed scene: the dispatcher's layout of the drawing area, the kit every unit's builder
// shares, and the small maths and texts of the pictures.
#include "ui/fx/visuals/FeedScene.h"

#include "engine/fx/FxMappings.h"
#include "params/FxValueUnits.h"

#include "../SnapshotOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varn::fxfeed;
using varn::fxfeed::test::snapshotOf;
namespace fxt = palix::fxtype;

namespace
{
// Stands in for a broken width, mix, mode, frequency or curve value. The tests using it pin which
// fallback applies, since ordinary comparisons with NaN are false and can slip past a clamp.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The file picture needs irFile as well as p5 = 1: clearing irFile alone, as the built-in case
// below does, switches to the built-in response.
UnitSnapshot fileReverb (float mix)
{
    UnitSnapshot s = snapshotOf (fxt::reverb);
    s.p5 = 1.0f;
    s.irFile = 1;
    s.mix = mix;
    return s;
}

void expectRect (Rect r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ (r.getX(), x);
    EXPECT_FLOAT_EQ (r.getY(), y);
    EXPECT_FLOAT_EQ (r.getWidth(), w);
    EXPECT_FLOAT_EQ (r.getHeight(), h);
}
} // namespace

TEST (FxFeedScene, DrawingAreaAndMinimumSizes)
{
    struct Case
    {
        int type;
        float w, h;
        bool laidOut;
    };
    // The limits come from the 4 px margins: 48 x 24 leaves a drawing area of 40 x 16. A TRANSIENT
    // unit gives up 10 px more on its right, so its least width is 58. The types none and limiter
    // get no scene at any size listed here, and a NaN width must count as too small.
    const Case cases[] = {
        { fxt::compression, 47, 60, false }, { fxt::compression, 48, 60, true }, { fxt::compression, 100, 23, false },
        { fxt::compression, 100, 24, true }, { fxt::transient, 57, 60, false }, { fxt::transient, 58, 60, true },
        { fxt::none, 200, 100, false },      { fxt::limiter, 200, 100, false },  { fxt::compression, notANumber, 60, false },
    };
    for (const auto& c : cases)
    {
        const auto scene = buildFeedScene (snapshotOf (c.type), { 0, 0, c.w, c.h }, 0);
        EXPECT_EQ (! scene.area.isEmpty(), c.laidOut) << "type " << c.type << " " << c.w << " x " << c.h;
        if (! c.laidOut)
        {
            EXPECT_TRUE (scene.items.empty());
        }
    }

    const auto s = buildFeedScene (snapshotOf (fxt::compression), { 10, 20, 200, 100 }, 0);
    // An offset panel shows that the margins are added to its origin: 10 + 4 and 20 + 4. The plot
    // is 18 px narrower than the area.
    expectRect (s.area, 14, 24, 192, 92);
    expectRect (s.plot, 14, 24, 174, 92); // the compressor's curve, left of its gain-reduction bar
    EXPECT_FLOAT_EQ (s.yScale, 1.0f);
    EXPECT_FLOAT_EQ (s.dbRange, 18.0f);
    EXPECT_FALSE (s.clipToPlot);

    const auto t = buildFeedScene (snapshotOf (fxt::transient), { 0, 0, 200, 100 }, 0);
    // 200 - 8 - 10 = 182: the right column is already taken off the area itself, not just off the
    // plot.
    expectRect (t.area, 4, 4, 182, 92);
}

TEST (FxFeedScene, FileReverbStartsRightOfTheLeftLimitAndDrawsItsMixColumn)
{
    // Left limit inside: the plot starts there; the mix column and its gap take 6 px of it.
    auto s = buildFeedScene (fileReverb (0.5f), { 0, 0, 200, 60 }, 50);
    // The column is 3 px wide with a 3 px gap, so the plot starts at 50 + 6 = 56 and ends at the
    // area's right edge, 196.
    expectRect (s.columnRect, 50, 4, 3, 52);
    expectRect (s.plot, 56, 4, 140, 52);
    expectRect (s.area, 4, 4, 192, 52); // set back to the whole drawing area
    ASSERT_EQ (s.items.size(), 2u);
    EXPECT_EQ (s.items[0].kind, InkShade);
    EXPECT_FLOAT_EQ (s.items[0].opacity, 0.45f);
    EXPECT_EQ (s.items[1].kind, AccentFill);
    // Half of the 52 px column is 26 px, filled upwards from the bottom at y = 56.
    expectRect (s.items[1].path.getBounds(), 50, 30, 3, 26);

    // Beyond the right minus 40 px: the plot starts 40 px from the right.
    s = buildFeedScene (fileReverb (0.0f), { 0, 0, 200, 60 }, 190);
    // The area ends at 196, and 196 - 40 = 156 is the furthest right the limit may push the start.
    EXPECT_FLOAT_EQ (s.columnRect.getX(), 156);
    ASSERT_EQ (s.items.size(), 1u) << "an empty column has no fill";

    // Left of the area: the area's own left edge.
    s = buildFeedScene (fileReverb (notANumber), { 0, 0, 200, 60 }, -10);
    EXPECT_FLOAT_EQ (s.columnRect.getX(), 4);
    EXPECT_EQ (s.items.size(), 1u) << "a NaN mix counts as 0";

    // The built-in impulse response moves its plot the same way and draws its own column
    // there; its labels keep the whole drawing area.
    UnitSnapshot builtIn = fileReverb (1.0f);
    builtIn.irFile = 0;
    s = buildFeedScene (builtIn, { 0, 0, 200, 60 }, 50);
    expectRect (s.columnRect, 50, 4, 3, 52);
    // Same left edge and width as the file picture; the decay takes just the lower 30 px, ending
    // on the area's bottom at 56.
    expectRect (s.data.decayPlot, 56, 26, 140, 30);
    expectRect (s.area, 4, 4, 192, 52);
}

TEST (FxFeedScene, ResonatorLayouts)
{
    UnitSnapshot tuned = snapshotOf (fxt::resonator);
    tuned.p9 = notANumber;
    // A tuned layout needs at least 120 x 50, and one pixel less either way yields no layout. The
    // NaN mode must select tuned here just as in the panel's help text.
    EXPECT_TRUE (resonatorLayoutFor (tuned, { 0, 0, 200, 50 }).has_value());
    EXPECT_FALSE (resonatorLayoutFor (tuned, { 0, 0, 200, 49 }).has_value());
    EXPECT_FALSE (resonatorLayoutFor (tuned, { 0, 0, 119, 80 }).has_value());
    const auto t = *resonatorLayoutFor (tuned, { 10, 20, 200, 80 });
    EXPECT_TRUE (t.tuned);
    // The origin of 10, 20 exposes coordinates that forget the offset: main ends at 210 and 100,
    // the right and bottom of the given rectangle. The two baselines lie between main's top at 40
    // and curveTop at 60.
    expectRect (t.main, 11, 40, 199, 60);
    expectRect (t.header, 89, 22, 120, 14);
    EXPECT_FLOAT_EQ (t.curveTop, 60);
    EXPECT_FLOAT_EQ (t.curveBottom, 100);
    EXPECT_FLOAT_EQ (t.baselineLow, 53.5f);
    EXPECT_FLOAT_EQ (t.baselineHigh, 44);

    UnitSnapshot free = snapshotOf (fxt::resonator);
    free.p9 = 0.5f;
    // The free layout stacks a strip above and one below the curve, so it needs more height than
    // the tuned one: 65 px is refused although 50 px is enough there.
    EXPECT_FALSE (resonatorLayoutFor (free, { 0, 0, 200, 65 }).has_value());
    const auto f = *resonatorLayoutFor (free, { 10, 20, 200, 80 });
    EXPECT_FALSE (f.tuned);
    EXPECT_TRUE (f.header.isEmpty());
    // From top to bottom: strip 38 to 47, curve 49 to 89, strip 90 to 100, the last ending exactly
    // on the rectangle's bottom.
    expectRect (f.main, 12, 49, 196, 40);
    expectRect (f.stripAbove, 12, 38, 196, 9);
    expectRect (f.stripBelow, 12, 90, 196, 10);
}

TEST (FxFeedScene, KitOperations)
{
    FeedScene scene;
    // The kit works in fractions of this area, with v = 0 at the top. Its odd origin and unequal
    // sides make swapped axes or a missing offset show up in the numbers below.
    SceneBuilder b { scene, { 10, 20, 100, 50 }, {}, {} };

    auto seg = b.segment (0, -1, 1, 2).getBounds();
    // -0.04 * 50 = -2 gives y = 18, and 1.04 * 50 = 52 gives y = 72, so a curve may overshoot the
    // area by 2 px at either side.
    expectRect (seg, 10, 18, 100, 54); // v clamped to -0.04..1.04

    const auto closed = b.closeToBottom (b.segment (0, 0.5f, 1, 0.5f), 0, 1);
    // The line lies at 20 + 0.5 * 50 = 45 and the closing edge at 70 + 60 = 130, which makes 85
    // px.
    expectRect (closed.getBounds(), 10, 45, 100, 85); // down to 60 px below the bottom
    EXPECT_TRUE (closed.isEmpty() == false);
    const auto level = b.closeToLevel (b.segment (0, 0.2f, 1, 0.2f), 0, 1, 0.6f);
    expectRect (level.getBounds(), 10, 30, 100, 20);
    EXPECT_TRUE (b.closeToBottom ({}, 0, 1).isEmpty());

    // The bar is centred on u, 60 - 2 = 58, and reaches from v down to the area's bottom.
    expectRect (b.barRect (0.5f, 0.5f, 4, 0), 58, 45, 4, 25);
    expectRect (b.barRect (1.0f, 0.0f, 4, 10), 106, 20, 4, 50); // kept inside the area
    expectRect (b.barRect (-1.0f, 0.0f, 4, 0), 10, 20, 4, 50);
    // 0.005 * 50 = 0.25 px is dropped as too thin, whereas 0.01 * 50 = 0.5 px in the next check is
    // kept.
    EXPECT_TRUE (b.barRect (0.5f, 0.995f, 4, 0).isEmpty()) << "below 0.4 px";
    EXPECT_FALSE (b.barRect (0.5f, 0.99f, 4, 0).isEmpty());

    auto& item = b.addItem (GlowCurve);
    EXPECT_EQ (item.kind, GlowCurve);
    EXPECT_FLOAT_EQ (item.opacity, 1.0f);
    EXPECT_EQ (item.colour, 0u);
    EXPECT_FALSE (item.modelOnly);

    b.setLabel (3, "3 dB", 0.5f, 0.25f, 0, 2);
    // There are 16 label slots, 0 to 15. An index outside them must be ignored rather than written
    // past the array.
    b.setLabel (16, "never", 0, 0, 0, 0);
    b.setLabel (-1, "never", 0, 0, 0, 0);
    EXPECT_EQ (scene.labels[3].text, "3 dB");
    EXPECT_EQ (scene.labels[3].anchor, 0);
    EXPECT_EQ (scene.labels[3].style, 2);
    EXPECT_EQ (scene.labels[0].anchor, 1);
    EXPECT_TRUE (scene.labels[15].text.isEmpty());

    // A sampled curve: max(8, 100 / 5) = 20 segments, its values clamped.
    const auto curve = b.sampleCurve (0, 1, 5, [] (float t) { return t * 3 - 1; });
    int points = 0;
    for (juce::Path::Iterator it (curve); it.next();)
        ++points;
    // One starting point plus 20 line ends. The function runs from -1 to 2 here, so both clamps
    // are reached.
    EXPECT_EQ (points, 21);
    expectRect (curve.getBounds(), 10, 18, 100, 54);
    int few = 0;
    // A tenth of the width is 10 px, which at 5 px a step would give just 2 segments.
    const auto short_ = b.sampleCurve (0, 0.1f, 5, [] (float) { return 0.5f; });
    for (juce::Path::Iterator it (short_); it.next();)
        ++few;
    EXPECT_EQ (few, 9) << "never fewer than 8 segments";
    int capped = 0;
    // Dividing the width by a zero step has no finite result, so the count needs its upper bound
    // of 8192 segments; the start adds one point.
    const auto dense = b.sampleCurve (0, 1, 0.0f, [] (float) { return 0.5f; });
    for (juce::Path::Iterator it (dense); it.next();)
        ++capped;
    EXPECT_EQ (capped, 8193) << "a zero step stays bounded";
    const auto flat = b.sampleCurve (0, 1, 10, [] (float) { return notANumber; }).getBounds();
    EXPECT_FLOAT_EQ (flat.getY(), 18) << "a value that is not a number takes the lower clamp";
}

TEST (FxFeedScene, LevelColumnAtEitherSide)
{
    FeedScene scene;
    scene.area = scene.plot = { 10, 20, 100, 50 };
    SceneBuilder right { scene, scene.plot, {}, {} };
    // The column takes 3 px at the right plus a 3 px gap: 100 - 6 = 94. Builder area, scene area
    // and plot all shrink together, so whatever is drawn afterwards keeps clear of it. A builder
    // wanting the full area for its labels has to restore it, as the reverb ones do.
    right.addLevelColumn (0.25f, true);
    expectRect (scene.columnRect, 107, 20, 3, 50);
    expectRect (scene.plot, 10, 20, 94, 50);
    expectRect (right.area, 10, 20, 94, 50);
    expectRect (scene.area, 10, 20, 94, 50);
    ASSERT_EQ (scene.items.size(), 2u);
    // 0.25 * 50 = 12.5 px, standing on the bottom at y = 70.
    expectRect (scene.items[1].path.getBounds(), 107, 57.5f, 3, 12.5f);

    // A sliver of an area: the column and the gap take what there is.
    FeedScene thin;
    thin.area = thin.plot = { 0, 0, 4, 50 };
    SceneBuilder left { thin, thin.plot, {}, {} };
    // With 4 px available the column takes 3 and the gap gets the last one. The remaining width
    // must stop at 0, not go to -2.
    left.addLevelColumn (2.0f, false);
    expectRect (thin.columnRect, 0, 0, 3, 50);
    expectRect (thin.plot, 4, 0, 0, 50);
    EXPECT_FLOAT_EQ (thin.area.getWidth(), 0);
}

TEST (FxFeedScene, FormatsOfFiguresAndTimes)
{
    struct Case
    {
        juce::String got, want;
    };
    // Several cases sit where rounding crosses a unit. 999.6 Hz would print as 1000HZ, so the
    // change to KHZ has to look at the rounded figure; 0.9995 s and 9.96 ms are alike. 440.5 goes
    // to the even 440. Notes are held to 0..127, so -5 reads as note 0, C-1.
    const Case cases[] = {
        { formatHz (999.6), "1.0KHZ" },   { formatHz (999.4), "999HZ" },   { formatHz (440.5), "440HZ" },
        { formatHz (12345.0), "12.3KHZ" }, { formatSeconds (0.9994), "999ms" }, { formatSeconds (0.25), "250ms" },
        { formatSeconds (0.9995), "1.0s" }, { formatSeconds (1.5), "1.5s" }, { formatMs (9.96), "10ms" },
        { formatMs (2.0), "2ms" },         { formatMs (2.5), "2.5ms" },     { formatMs (0.04), "0ms" },
        { formatTrimmed (2.5), "2.5" },    { formatTrimmed (2.0), "2" },    { formatTrimmed (10.0), "10" },
        { noteName (60), "C4" },           { noteName (0), "C-1" },         { noteName (127), "G9" },
        { noteName (-5), "C-1" },          { noteName (61), "C#4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.want);
}

TEST (FxFeedScene, ResonatorFilterAndFrequencyAxis)
{
    // The first argument picks the shape: 0 low pass, 1 band pass, 2 high pass, 3 notch. At the
    // cutoff the low and high pass are 3 dB down, 1 / sqrt(2).
    EXPECT_NEAR (resonatorInputFilterGain (0, 800, 800), 0.7071f, 1e-4f);
    EXPECT_NEAR (resonatorInputFilterGain (1, 800, 800), 1.0f, 1e-6f);
    EXPECT_NEAR (resonatorInputFilterGain (2, 800, 800), 0.7071f, 1e-4f);
    EXPECT_NEAR (resonatorInputFilterGain (3, 800, 800), 0.0f, 1e-6f);
    // The cutoff comes before the frequency: 10 kHz is 100 times the 100 Hz cutoff, and a
    // second-order slope gives 1 / 100^2. Swapped arguments would give nearly 1.
    EXPECT_NEAR (resonatorInputFilterGain (0, 100, 10000), 1.0f / 10000.0f, 2e-6f);
    EXPECT_FLOAT_EQ (resonatorInputFilterGain (2, 0, 0), 0.0f) << "a zero cutoff counts as 1 Hz";
    EXPECT_FLOAT_EQ (resonatorInputFilterGain (0, 0, 0), 1.0f);

    const Rect r { 100, 0, 300, 10 };
    // The axis covers 30 Hz to 10 kHz. Frequencies beyond it stick to the nearer end and NaN goes
    // to the left; the geometric mean of the ends, about 548 Hz, falls in the middle.
    EXPECT_FLOAT_EQ (logFreqToX (r, 10), 100);
    EXPECT_FLOAT_EQ (logFreqToX (r, 20000), 400);
    EXPECT_FLOAT_EQ (logFreqToX (r, notANumber), 100);
    EXPECT_NEAR (logFreqToX (r, std::sqrt (30.0f * 10000.0f)), 250, 1e-3);

    ResonatorLayout layout;
    layout.main = r;
    // A curve height of 36 px makes 1 px equal 1 dB, so the low pass, 3.01 dB down at its cutoff,
    // lies 3.01 px below the top. The notch has no finite level in dB and has to rest on
    // curveBottom.
    layout.curveTop = 40;
    layout.curveBottom = 76;
    const auto notch = resonatorCutoffPoint (layout, 3, 1000);
    EXPECT_FLOAT_EQ (notch.y, 76);
    const auto low = resonatorCutoffPoint (layout, 0, 1000);
    EXPECT_NEAR (low.y, 40 + 3.0103f, 1e-3);
    EXPECT_FLOAT_EQ (low.x, logFreqToX (r, 1000));
    EXPECT_FLOAT_EQ (resonatorCutoffPoint (layout, 1, 1000).y, 40);
}

TEST (FxFeedScene, OnePoleHighPassAndDashes)
{
    const double a = 0.9;
    // The angle is in radians per sample: 0 is DC, which must be blocked fully, and pi is half the
    // sample rate, where the gain is 1.8 / 1.9 = 0.947.
    EXPECT_NEAR (std::abs (onePoleHighPassResponse (a, 0.0)), 0.0, 1e-12);
    EXPECT_NEAR (std::abs (onePoleHighPassResponse (a, juce::MathConstants<double>::pi)), 2 * a / (1 + a), 1e-12);

    juce::Path line;
    line.startNewSubPath (0, 0);
    line.lineTo (100, 0);
    const auto dashed = dashedPath (line);
    int pieces = 0;
    for (juce::Path::Iterator it (dashed); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++pieces;
    EXPECT_NEAR (pieces, 20, 1) << "3 px dashes with 2 px gaps over 100 px";
    // The result is an outline to be filled, not a line to be stroked, so a flat line gains the
    // dash thickness of 0.9 px as height.
    EXPECT_NEAR (dashed.getBounds().getHeight(), 0.9f, 1e-4f);

    // Two open sub-paths, the first ending inside a dash: nothing is drawn between them.
    juce::Path two;
    two.startNewSubPath (0, 0);
    // 6 px hold a dash, a gap and 1 px of the next dash, so the pattern is unfinished when this
    // sub-path ends.
    two.lineTo (6, 0);
    two.startNewSubPath (0, 50);
    two.lineTo (6, 50);
    const auto apart = dashedPath (two);
    EXPECT_TRUE (apart.contains (1.5f, 50.0f)) << "the second starts with a dash of its own";
    std::vector<juce::Point<float>> corners;
    // Corners are gathered afresh for each dash outline. Within one, heights may differ by the 0.9
    // px thickness, far below the 50 px that a dash joining the two lines would span.
    for (juce::Path::Iterator it (apart); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            corners.clear(), corners.push_back ({ it.x1, it.y1 });
        else if (it.elementType == juce::Path::Iterator::lineTo)
        {
            corners.push_back ({ it.x1, it.y1 });
            EXPECT_LT (std::abs (corners.back().y - corners.front().y), 2.0f) << "no dash from one sub-path to the next";
        }
}

TEST (FxFeedScene, RateReadouts)
{
    UnitSnapshot s = snapshotOf (fxt::chorus);
    auto r = rateReadout (s, 2.5f, false);
    EXPECT_FLOAT_EQ (r.rate, 2.5f);
    EXPECT_EQ (r.text, "2.50HZ");
    // The last argument only sets the spacing of the text, with or without a blank before HZ.
    EXPECT_EQ (rateReadout (s, 2.5f, true).text, "2.50 HZ");

    s.synced = 1;
    s.tempo = 120.0f;
    s.p0 = 0.0f;
    r = rateReadout (s, 2.5f, true);
    const auto expected = palix::fx::syncedParamValue (fxt::chorus, 0, 120.0f, false);
    // Without this the test could pass for nothing: if the mapping gave no division at this
    // position, the comparisons below would not be about a synced rate. Taking the expected rate
    // from the engine's mapping ties the picture to what is heard.
    ASSERT_TRUE (expected.synced != 0);
    EXPECT_FLOAT_EQ (r.rate, expected.physical);
    EXPECT_FALSE (r.text.containsIgnoreCase ("HZ"));
    EXPECT_EQ (r.text, varn::fxSyncDivisionText (fxt::chorus, 0, 120.0f, true, false));

    // Without a tempo the free rate stays.
    s.tempo = 0.0f;
    // synced is still 1 here; the missing tempo alone brings back the free rate.
    EXPECT_FLOAT_EQ (rateReadout (s, 3.0f, false).rate, 3.0f);
}

TEST (FxFeedScene, DynamicsAreas)
{
    // 200 x 100: W = 192 - 18 = 174, c = 30, R = 144; curve 86 wide, side from 93.
    expectRect (dynamicsCurveArea ({ 0, 0, 200, 100 }), 34, 4, 86, 78);
    // The side area starts at 4 + 30 + 93 = 127 and takes the remaining 144 - 93 = 51 px. It uses
    // the full 92 px of height, while the curve leaves 14 px free below it.
    expectRect (dynamicsSideArea ({ 0, 0, 200, 100 }), 127, 4, 51, 92);
    // Too narrow for anything but the axis.
    expectRect (dynamicsCurveArea ({ 0, 0, 40, 10 }), 18, 4, 0, 0);
    // 40 - 8 - 18 leaves 14 px, all of it taken by the axis, hence x = 4 + 14. Sizes that would
    // turn negative must end at 0, and the 2 px of height are what the margins leave of 10.
    expectRect (dynamicsSideArea ({ 0, 0, 40, 10 }), 18, 4, 0, 2);
}
