// The echo pictures from fixed snapshots: DELAY taps, bars, envelope and texts; REVERB rooms,
// decay columns, modulation and shimmer; the impulse-response pictures (built-in pattern and
// a loaded file) with their labels and columns.
#include "ui/fx/visuals/builders/DelayReverbVisuals.h"
#include "ui/fx/visuals/builders/IrReverbVisuals.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Reverb.h"
#include "params/FxValueUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace varn::fxfeed;
namespace fxt = palix::fxtype;

namespace
{
// Fed in as a mix or a parameter. Ordered comparisons with NaN are false, so a plain min/max clamp
// may let it through; the tests using it pin the value a picture falls back to.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
const Rect panelBounds { 0, 0, 260, 72 }; // drawing area (4, 4, 252, 64)

// Sets only the type and the sample rate. The other fields keep the UnitSnapshot defaults, so a
// test that depends on one of them has to set it itself.
UnitSnapshot snapshotOf (int type)
{
    UnitSnapshot s;
    s.type = type;
    s.sampleRate = 44100.0f;
    return s;
}

// As the cases below use them, p0 is the delay time, p1 the feedback, p3 the ping-pong amount and
// p9 the pre-delay. p2 stays at its default.
UnitSnapshot delayWith (float p0, float p1, float p3, float p9, float mix = 1.0f)
{
    auto s = snapshotOf (fxt::delay);
    s.p0 = p0;
    s.p1 = p1;
    s.p3 = p3;
    s.p9 = p9;
    s.mix = mix;
    return s;
}

int countKind (const FeedScene& scene, int32_t kind)
{
    int n = 0;
    for (const auto& item : scene.items)
        n += item.kind == kind ? 1 : 0;
    return n;
}

// Makes no range check, so the slot must exist. An unused slot is expected to hold an empty text,
// which is how the tests check that a label is absent.
juce::String labelText (const FeedScene& scene, int i) { return scene.labels[(size_t) i].text; }

// Shared check for pictures that carry per-column data. The ASSERT lines return only from this
// helper, so the calling test runs on after a size mismatch. A NaN level or edge fails too,
// because comparisons with it are false.
void expectColumnsWellFormed (const FeedScene& scene)
{
    const auto& d = scene.data;
    // One column per whole pixel of width, and never fewer than one: 180.7 px gives 180 columns,
    // 0.4 px gives 1.
    const size_t n = (size_t) std::max (1, (int) std::floor (d.decayPlot.getWidth()));
    // The four sizes are settled first because the loops below index all the arrays with the same
    // n.
    ASSERT_EQ (d.decayTimes.size(), n);
    ASSERT_EQ (d.colTop.size(), n);
    ASSERT_EQ (d.colBottom.size(), n);
    ASSERT_EQ (d.colLevel.size(), n);
    for (size_t i = 1; i < n; ++i)
        EXPECT_GE (d.decayTimes[i], d.decayTimes[i - 1]) << i;
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_GE (d.colLevel[i], 0.0f);
        EXPECT_LE (d.colLevel[i], 1.0f);
        // y grows downwards, so the top edge has the smaller value; the small allowance absorbs
        // float rounding where both edges meet.
        EXPECT_LE (d.colTop[i], d.colBottom[i] + 0.001f) << i;
    }
}
} // namespace

//==============================================================================
TEST (FxDelayVisual, RepeatsByFeedbackPingPongAndWindow)
{
    struct Case
    {
        const char* name;
        UnitSnapshot s;
        size_t repeats;
    };
    // A p0 of 1 means 2 s between taps, so the third lands exactly on the 6 s edge and still
    // counts. The small pre-delay in the next row pushes that tap past the edge, which leaves two.
    const Case cases[] = {
        { "no feedback: one repeat", delayWith (0.5f, 0.0f, 0.0f, 0.0f), 1 },
        { "2 s: three repeats, the last on the edge", delayWith (1.0f, 0.9f, 0.0f, 0.0f), 3 },
        { "2 s with a pre-delay: two", delayWith (1.0f, 0.9f, 0.0f, 0.1f), 2 },
        { "dry: none", delayWith (0.5f, 0.9f, 0.0f, 0.0f, 0.0f), 0 },
        { "mix not a number: none", delayWith (0.5f, 0.9f, 0.0f, 0.0f, notANumber), 0 },
    };
    for (const auto& c : cases)
    {
        const auto scene = buildFeedScene (c.s, panelBounds, 0);
        EXPECT_EQ (scene.data.repeats.size(), c.repeats) << c.name;
        // The four items are expected even when there are no repeats; unused ones just carry an
        // empty path. That fixed order is what lets the checks below pick an item by its index.
        ASSERT_EQ (scene.items.size(), 4u) << c.name;
        EXPECT_EQ (scene.items[0].kind, InkFill);
        EXPECT_EQ (scene.items[1].kind, InkShade);
        EXPECT_EQ (scene.items[2].kind, AccentFill);
        EXPECT_EQ (scene.items[3].kind, LightShade);
    }

    // The three 2 s repeats at 2, 4 and 6 s of a 6 s window; the plot loses the 72 px label column.
    const auto scene = buildFeedScene (delayWith (1.0f, 0.9f, 0.0f, 0.0f), panelBounds, 0);
    EXPECT_FLOAT_EQ (scene.plot.getWidth(), 252.0f - 72.0f);
    const auto& r = scene.data.repeats;
    EXPECT_NEAR (r[2].seconds, 6.0f, 1e-5f);
    EXPECT_NEAR (r[2].leftBar.getRight(), scene.plot.getRight(), 1e-3f) << "pinned inside the plot";
    // The first repeat has full gain and each later one is multiplied by the feedback, so the
    // second is 0.9 of the 64 px height, or 57.6 px.
    EXPECT_NEAR (r[1].leftBar.getHeight(), 0.9f * 64.0f, 1e-3f);
    EXPECT_NEAR (r[1].leftGain, 0.9f, 1e-6f);
    EXPECT_TRUE (scene.items[1].path.isEmpty()) << "no ping-pong: nothing on the right";

    // A single repeat leaves the envelope a single point (nothing dashed).
    EXPECT_TRUE (buildFeedScene (delayWith (0.5f, 0.0f, 0.0f, 0.0f), panelBounds, 0).items[0].path.isEmpty());

    // Dry: the dry bar fills the whole height.
    const auto dry = buildFeedScene (delayWith (0.5f, 0.9f, 0.0f, 0.0f, 0.0f), panelBounds, 0);
    EXPECT_FLOAT_EQ (dry.items[3].path.getBounds().getHeight(), 64.0f);
}

TEST (FxDelayVisual, PingPongSides)
{
    struct Case
    {
        float p3;
        float left[3], right[3];
    };
    // The expected gains fit a cross-feed in which p3 is the share that changes sides at each
    // repeat. With feedback 0.5 and p3 0.5, tap 0 (1, 0) gives 0.25 on both sides, and that gives
    // 0.125 on both. The two sides always add up to 1, 0.5 and 0.25.
    const Case cases[] = {
        { 0.0f, { 1.0f, 0.5f, 0.25f }, { 0.0f, 0.0f, 0.0f } },
        { 1.0f, { 1.0f, 0.0f, 0.25f }, { 0.0f, 0.5f, 0.0f } },
        { 0.5f, { 1.0f, 0.25f, 0.125f }, { 0.0f, 0.25f, 0.125f } },
    };
    for (const auto& c : cases)
    {
        const auto scene = buildFeedScene (delayWith (0.6f, 0.5f, c.p3, 0.0f), panelBounds, 0);
        const auto& r = scene.data.repeats;
        // Stops the test before the loop reads three taps from a shorter list.
        ASSERT_GE (r.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (r[i].leftGain, c.left[i], 1e-6f) << c.p3 << " tap " << i;
            EXPECT_NEAR (r[i].rightGain, c.right[i], 1e-6f) << c.p3 << " tap " << i;
            // The exact comparison works because the expected zeros are literals: a side with no
            // gain must have no bar at all, not a bar of zero height.
            EXPECT_EQ (r[i].rightBar.isEmpty(), c.right[i] == 0.0f);
            // An offset exists only where both sides sound, which here means taps 1 and 2 of the
            // last row.
            if (! r[i].rightBar.isEmpty() && ! r[i].leftBar.isEmpty())
            {
                EXPECT_FLOAT_EQ (r[i].rightBar.getX() - r[i].leftBar.getX(), 3.0f) << "the right bar stands 3 px right";
            }
        }
    }
}

TEST (FxDelayVisual, LabelsSyncAndNarrowAreas)
{
    // p0 at 0 gives the shortest delay, 1 ms. The square root undoes a squared pre-delay mapping:
    // 0.048 of 250 ms is the 12 ms expected below.
    auto s = delayWith (0.0f, 0.5f, 0.0f, std::sqrt (0.048f));
    auto scene = buildFeedScene (s, panelBounds, 0);
    EXPECT_EQ (labelText (scene, 0), "1.0ms");
    EXPECT_EQ (labelText (scene, 1), "HC 800HZ");
    EXPECT_EQ (labelText (scene, 2), "PRE 12ms");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (scene.labels[(size_t) i].x, 1.0f);
        EXPECT_EQ (scene.labels[(size_t) i].anchor, 1);
    }
    EXPECT_FLOAT_EQ (scene.labels[2].y, 0.86f);
    // The top of the range switches the text to kilohertz with one decimal, while the 800 above
    // stays in whole hertz.
    s.p2 = 1.0f;
    EXPECT_EQ (labelText (buildFeedScene (s, panelBounds, 0), 1), "HC 18.0KHZ");

    // Synced: the division's value spaces the taps and its name is the text.
    s = delayWith (0.5f, 0.5f, 0.0f, 0.0f);
    s.synced = 1;
    s.tempo = 120.0f;
    // Repeats the mapping from knob to division: 0.5 of 14 gives index 7. If the number of
    // divisions changes, this line has to follow, or the name and the time are compared with the
    // wrong division.
    const int d = (int) std::floor (0.5f * 14.0f);
    const auto value = palix::fx::syncedParamValue (fxt::delay, d, 120.0f, false);
    // Without a synced value the comparison with value.physical further down would prove nothing.
    ASSERT_NE (value.synced, 0);
    scene = buildFeedScene (s, panelBounds, 0);
    EXPECT_EQ (labelText (scene, 0), varn::fxSyncDivisionText (fxt::delay, d, 120.0f, true, false));
    EXPECT_NEAR (scene.data.repeats[0].seconds, value.physical, 1e-6f);

    // No tempo: the engine reports no value, the free time spaces the taps, the name stays.
    s.tempo = 0.0f;
    scene = buildFeedScene (s, panelBounds, 0);
    EXPECT_EQ (labelText (scene, 0), varn::fxSyncDivisionText (fxt::delay, d, 0.0f, true, false));
    // The free mapping is cubic: 0.5 cubed is 0.125, times 1.999 plus 0.001 gives 0.250875 s.
    EXPECT_NEAR (scene.data.repeats[0].seconds, 0.125f * 1.999f + 0.001f, 1e-6f);

    // 72 px or less: the plot has no width and every bar stands at its left edge.
    scene = buildFeedScene (delayWith (0.5f, 0.7f, 1.0f, 0.0f), { 0, 0, 80, 40 }, 0);
    // 80 px less the 4 px inset on both sides leaves 72, which the label column uses up
    // completely.
    EXPECT_FLOAT_EQ (scene.plot.getWidth(), 0.0f);
    // Keeps the loop below from passing merely because there was nothing to check.
    ASSERT_FALSE (scene.data.repeats.empty());
    for (const auto& r : scene.data.repeats)
        for (const auto& bar : { r.leftBar, r.rightBar })
            if (! bar.isEmpty())
            {
                // Full ping-pong puts bars on both sides, so this also shows that the right bars
                // lose their 3 px offset when there is no room for it.
                EXPECT_FLOAT_EQ (bar.getX(), 4.0f);
            }
}

//==============================================================================
namespace
{
// Puts p5 in the middle of one of five equal bands, so float rounding can't tip it into a
// neighbour: room 2 gives 0.5, inside 0.4 to 0.6. The top band is the IR algorithm, so only rooms
// 0 to 3 belong here.
UnitSnapshot reverbWith (int room, float size, float decay)
{
    auto s = snapshotOf (fxt::reverb);
    s.p5 = (float) room / 5.0f + 0.1f;
    s.p0 = size;
    s.p1 = decay;
    return s;
}
} // namespace

TEST (FxReverbVisual, RoomsAndTheirTexts)
{
    struct Case
    {
        int room;
        float size, decay, pre;
        const char *room0, *pre1;
    };
    // The pre-delay text is linear in p4 with 150 ms at the top: 0.08 gives 12 ms, 0.5 gives 75
    // ms. Decay times below one second are written in milliseconds, as in the second row.
    const Case cases[] = {
        { 0, 1.0f, 0.4145f, 0.08f, "HALL 2.4s", "PRE 12ms" },
        { 1, 0.0f, 0.0f, 0.0f, "PLATE 345ms", "PRE 0ms" },
        { 2, 0.5f, 1.0f, 1.0f, "ROOM 2.6s", "PRE 150ms" },
        { 3, 1.0f, 1.0f, 0.5f, "SPRING 7.2s", "PRE 75ms" },
    };
    for (const auto& c : cases)
    {
        auto s = reverbWith (c.room, c.size, c.decay);
        s.p4 = c.pre;
        const auto scene = buildFeedScene (s, panelBounds, 0);
        EXPECT_EQ (labelText (scene, 0), c.room0);
        EXPECT_EQ (labelText (scene, 1), c.pre1);
        EXPECT_TRUE (labelText (scene, 2).isEmpty()) << "no shimmer";
        EXPECT_EQ (countKind (scene, AccentCurve), 0);
        expectColumnsWellFormed (scene);
        const auto shape = reverbShape (s, scene.data.decayPlot.getWidth());
        // The time span covers the pre-delay as well as the decay, since the columns start at the
        // left edge of the plot and not at the onset.
        EXPECT_FLOAT_EQ (scene.data.decaySpan, (float) (shape.decay + shape.pre));
        // The pre-delay has its own horizontal scale, up to 18% of the width, whatever the decay.
        // 75 ms takes 0.09 of the plot even before a 7.2 s spring tail, where true proportion
        // would make it almost invisible.
        EXPECT_NEAR (shape.preX, c.pre * 0.18f, 1e-6f);
    }
}

TEST (FxReverbVisual, EnvelopeModulationAndColumns)
{
    // The shortest decay ends the tail before the right edge, which leaves silent columns on both
    // sides of the envelope to check.
    auto s = reverbWith (0, 0.5f, 0.0f);
    s.p4 = 0.5f; // 75 ms: preX 0.09
    s.p3 = 0.0f;
    auto scene = buildFeedScene (s, panelBounds, 0);
    // The mix column, the pre-delay line, the envelope and the high-frequency line.
    ASSERT_EQ (scene.items.size(), 5u);
    EXPECT_EQ (scene.items[2].kind, GridFill);
    EXPECT_EQ (scene.items[3].kind, GlowCurveFilled);
    EXPECT_FLOAT_EQ (scene.items[3].opacity, 1.0f);
    EXPECT_EQ (scene.items[4].kind, InkFill);
    EXPECT_EQ (countKind (scene, InkCurve), 0) << "no modulation line";

    // A reference into scene, not a copy: it shows new data once scene is assigned again. The
    // bowed picture below goes into its own variable, so d still describes the straight one there.
    const auto& d = scene.data;
    const auto shape = reverbShape (s, d.decayPlot.getWidth());
    EXPECT_NEAR (shape.preX, 0.09f, 1e-6f);
    EXPECT_GT (shape.tailX, shape.preX);
    EXPECT_LT (shape.tailX, 1.0f);
    EXPECT_GE (shape.hfX, shape.preX);
    EXPECT_LE (shape.hfX, shape.tailX);
    expectColumnsWellFormed (scene);
    // Straight from the top at the pre-delay to the bottom at the tail; level falls with it.
    const float w = d.decayPlot.getWidth(), h = d.decayPlot.getHeight();
    // Turns a fraction of the width into a column index. u must stay below 1, because 1 would give
    // an index past the last column.
    const auto column = [&] (float u) { return (size_t) std::floor (u * w); };
    const size_t mid = column ((shape.preX + shape.tailX) / 2.0f);
    // The column index was rounded down, so the expected value is taken at the column's centre. f
    // is the progress along the decay: at f = 0.5 the top edge is halfway down and the level is
    // 0.5.
    const float c = ((float) mid + 0.5f) / w, f = (c - shape.preX) / (shape.tailX - shape.preX);
    EXPECT_NEAR (d.colTop[mid], d.decayPlot.getY() + f * h, 1e-3f);
    EXPECT_NEAR (d.colLevel[mid], 1.0f - f, 1e-5f);
    EXPECT_FLOAT_EQ (d.colLevel[0], 0.0f) << "before the pre-delay";
    EXPECT_FLOAT_EQ (d.colLevel.back(), 0.0f) << "after the tail";
    // Before the onset, time runs linearly from 0 to the pre-delay, so half of preX is half of 75
    // ms. The 2 ms allow for a column centre that misses the exact midpoint.
    EXPECT_NEAR (d.decayTimes[column (shape.preX / 2.0f)], shape.pre / 2.0, 0.002);

    // Modulation: the line appears and the envelope bows above the straight decay.
    const float straight = d.colTop[mid];
    s.p3 = 1.0f;
    const auto bowed = buildFeedScene (s, panelBounds, 0);
    EXPECT_EQ (countKind (bowed, InkCurve), 1);
    // The bow is a half sine, zero at both ends and a tenth of the plot height at f = 0.5; it is
    // subtracted because y grows downwards. Reusing mid and f relies on modulation leaving preX
    // and tailX where they were.
    EXPECT_NEAR (bowed.data.colTop[mid], straight - 0.1f * h * (float) std::sin (f * 3.14159265f), 1e-3f);

    // Full decay: the tail reaches the right edge.
    s = reverbWith (0, 0.5f, 1.0f);
    const auto full = reverbShape (s, 200.0f);
    EXPECT_FLOAT_EQ (full.tailX, 1.0f);
    scene = buildFeedScene (s, panelBounds, 0);
    // The last column is sampled at its centre, half a column before the tail ends, so its level
    // is tiny but not zero: about 0.0025 with 200 columns and no pre-delay.
    EXPECT_GT (scene.data.colLevel.back(), 0.0f);
    EXPECT_LT (scene.data.colLevel.back(), 0.01f);

    // Not a number anywhere draws a picture all the same.
    s.p0 = s.p1 = s.p2 = s.p3 = s.p4 = s.p9 = notANumber;
    scene = buildFeedScene (s, panelBounds, 0);
    expectColumnsWellFormed (scene);
    // A shimmer amount that is not a number counts as no shimmer.
    EXPECT_TRUE (labelText (scene, 2).isEmpty());
}

TEST (FxReverbVisual, ShimmerArcsAndTheirLabels)
{
    struct Case
    {
        float amount, interval;
        int arcs;
        const char *amountText, *intervalText;
    };
    // The number of arcs goes up as the amount passes a third: 0.3 draws one and 0.34 draws two,
    // with three at full amount.
    const Case cases[] = {
        { 1.0f, 0.3f, 3, "SHIMMER 100%", "+7 ST" },
        { 0.3f, 0.0f, 1, "SHIMMER 30%", "-12 ST" },
        { 0.34f, 0.5f, 2, "SHIMMER 34%", "+12 ST" },
        { 0.5f, 1.0f, 2, "SHIMMER 50%", "+24 ST" },
    };
    for (const auto& c : cases)
    {
        auto s = reverbWith (0, 0.5f, 0.5f);
        s.p9 = c.amount;
        s.p6 = c.interval;
        const auto scene = buildFeedScene (s, panelBounds, 0);
        EXPECT_EQ (countKind (scene, AccentCurve), c.arcs) << c.amount;
        ASSERT_EQ (countKind (scene, AccentFillB), 1);
        // The AccentFillB item comes last and never fades out completely: an amount of 0.3 gives
        // opacity 0.5, full amount gives 0.85.
        EXPECT_FLOAT_EQ (scene.items.back().opacity, 0.5f * c.amount + 0.35f);
        EXPECT_EQ (labelText (scene, 2), c.amountText);
        EXPECT_EQ (labelText (scene, 3), c.intervalText);
        EXPECT_FLOAT_EQ (scene.labels[3].y, 0.72f);

        // Arcs rise for an upward interval and fall for a downward one, from the envelope.
        const auto& first = scene.items[scene.items.size() - (size_t) c.arcs - 1];
        // The arcs are stored just before the closing AccentFillB item, so with three arcs the
        // first is fourth from the end. The kind is checked because a change in that order would
        // make the bounds below belong to something else.
        ASSERT_EQ (first.kind, AccentCurve);
        const auto bounds = first.path.getBounds();
        const auto shape = reverbShape (s, scene.plot.getWidth());
        // The first arc starts a tenth of the way into the decay, not at the onset: with preX 0.09
        // and tailX 1 that is 0.181 of the width.
        EXPECT_NEAR (bounds.getX(), scene.plot.getX() + scene.plot.getWidth() * (shape.preX + 0.1f * (shape.tailX - shape.preX)), 0.01f);
    }
}

//==============================================================================
namespace
{
// A tone of 0.5 is neutral, 0 and 1 are the two extremes. p7, the pre-delay, is left alone, so
// tests that need one set it afterwards.
UnitSnapshot irWith (float feedback, float tone)
{
    auto s = snapshotOf (fxt::reverb);
    s.p5 = 1.0f; // the IR algorithm
    s.p0 = 0.5f;
    s.p1 = 0.5f;
    s.p2 = 0.5f;
    s.p3 = 0.8f;
    s.p4 = 0.5f;
    s.p6 = tone;
    s.p8 = feedback;
    return s;
}

// Builds a response that is loudest at its first point and falls to about 0.37 of that after 40
// points, with the right side at half the left. Both sides are filled even for one channel, so a
// mono wave also draws a right half.
std::shared_ptr<const palix::IrWave> waveOf (int channels, double seconds)
{
    auto w = std::make_shared<palix::IrWave>();
    for (int i = 0; i < palix::IrWave::numPoints; ++i)
    {
        w->envelopeLeft[(size_t) i] = (float) std::exp (-i / 40.0);
        w->envelopeRight[(size_t) i] = 0.5f * (float) std::exp (-i / 40.0);
    }
    w->channels = channels;
    w->seconds = seconds;
    return w;
}
} // namespace

TEST (FxIrVisual, PreDelayMappings)
{
    auto s = irWith (0.0f, 0.5f);
    struct Case
    {
        float p7;
        double seconds;
    };
    // The free mapping is half a second times p7 squared, so 0.5 gives 0.125 s. The row with -0.5
    // shows that the range is limited before squaring; otherwise it would give 0.125 as well.
    for (const auto& c : { Case { 0.0f, 0.0 }, Case { 0.5f, 0.125 }, Case { 1.0f, 0.5 }, Case { 2.0f, 0.5 },
                           Case { -0.5f, 0.0 }, Case { notANumber, 0.0 } })
    {
        s.p7 = c.p7;
        EXPECT_NEAR (irPreDelaySeconds (s), c.seconds, 1e-9) << c.p7;
    }
    s.p7 = 0.5f;
    s.synced = 1;
    s.tempo = 0.0f;
    EXPECT_NEAR (irPreDelaySeconds (s), 0.125, 1e-9) << "no tempo: the free mapping";
    s.tempo = 120.0f;
    // The same knob value of 0.5 that picks division 7 for DELAY picks 5 here, so the two units
    // can't share an index calculation.
    const auto v = palix::fx::syncedParamValue (fxt::reverbIr, 5, 120.0f, false);
    EXPECT_NEAR (irPreDelaySeconds (s), v.physical, 1e-9);
}

TEST (FxIrVisual, BuiltInPatternItemsSpanAndLabels)
{
    // No feedback: no repeats, the span is pre + 0.13 s; the level column, tail, two bar paths.
    auto s = irWith (0.0f, 0.5f);
    auto scene = buildFeedScene (s, panelBounds, 0);
    EXPECT_FLOAT_EQ (scene.data.decaySpan, 0.13f);
    // The first two items are the mix column drawn by the dispatcher, so the picture's own items
    // start at index 2.
    ASSERT_EQ (scene.items.size(), 5u);
    EXPECT_EQ (scene.items[2].kind, InkFill);
    EXPECT_EQ (scene.items[3].kind, InkShade);
    EXPECT_EQ (scene.items[4].kind, AccentFill);
    EXPECT_FLOAT_EQ (scene.items[4].opacity, 1.0f);
    EXPECT_TRUE (labelText (scene, 0).startsWith ("RT "));
    EXPECT_EQ (labelText (scene, 1), "EARLY 80%");
    EXPECT_TRUE (labelText (scene, 2).isEmpty()) << "no pre-delay, feedback or tone";
    EXPECT_FLOAT_EQ (scene.area.getX(), 4.0f) << "labels keep the whole area";
    EXPECT_FLOAT_EQ (scene.data.decayPlot.getY(), 4.0f + 22.0f) << "under the label band";
    expectColumnsWellFormed (scene);

    // Feedback at a third or more doubles the span and adds the repeats at 0.55.
    s = irWith (0.6f, 1.0f);
    s.p7 = 0.2f; // 20 ms
    scene = buildFeedScene (s, panelBounds, 0);
    // p7 of 0.2 squares to 0.04, half of which is 0.02 s; with 0.13 s added and the whole doubled,
    // the span is 0.3 s.
    EXPECT_NEAR (scene.data.decaySpan, 2.0f * (0.02f + 0.13f), 1e-6f);
    ASSERT_EQ (scene.items.size(), 7u);
    EXPECT_EQ (scene.items[3].kind, GridFill) << "the pre-delay line";
    EXPECT_EQ (scene.items[4].kind, InkShade);
    EXPECT_FLOAT_EQ (scene.items[4].opacity, 0.55f);
    EXPECT_FALSE (scene.items[4].path.isEmpty());
    EXPECT_EQ (labelText (scene, 2), "PRE 20ms");
    // The text shows the feedback after scaling by 0.95, not the knob position: 0.6 reads as 57%.
    EXPECT_EQ (labelText (scene, 3), "FB 57%");
    EXPECT_EQ (labelText (scene, 4), "TONE +100%");
    EXPECT_FLOAT_EQ (scene.labels[4].y, 0.5f + 2 * 0.18f);
    EXPECT_FLOAT_EQ (scene.labels[4].x, 0.27f);

    // Tone not a number reads as -1.
    s.p6 = notANumber;
    EXPECT_EQ (labelText (buildFeedScene (s, panelBounds, 0), 4), "TONE -100%");
}

TEST (FxIrVisual, ToneTiltAndTapColumns)
{
    // The three shapes differ only in tone, so a difference in tilt comes from p6 alone.
    const auto flat = irShape (irWith (0.0f, 0.5f));
    const auto bright = irShape (irWith (0.0f, 1.0f));
    const auto dark = irShape (irWith (0.0f, 0.0f));
    for (float x : { 0.0f, 0.2f, 0.6f, 1.0f })
        EXPECT_FLOAT_EQ (flat.tilt (x), 1.0f);
    EXPECT_FLOAT_EQ (bright.tilt (0.2f), 1.0f);
    // The tilt turns around x = 0.2 with a slope of 0.55 at full tone: at x = 1 that is 0.8 times
    // 0.55, so 1.44 for bright and 0.56 for dark.
    EXPECT_FLOAT_EQ (bright.tilt (1.0f), 1.44f);
    EXPECT_LT (bright.tilt (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (dark.tilt (1.0f), 0.56f);
    // The straight line would be at about -4.4 here, and a negative factor would turn levels
    // upside down; the floor of 0.25 takes over.
    EXPECT_GE (dark.tilt (10.0f), 0.25f) << "never below a quarter";
    // Tap numbers outside 0 to 11 are held at the nearest end instead of reading past the twelve
    // taps.
    EXPECT_FLOAT_EQ (flat.earlyTapX (-3), flat.earlyTapX (0));
    EXPECT_FLOAT_EQ (flat.earlyTapX (40), flat.earlyTapX (11));

    // Where a tap stands, the column rises to its level; between taps it follows the tail.
    auto s = irWith (0.0f, 0.5f);
    const auto scene = buildFeedScene (s, panelBounds, 0);
    const auto& d = scene.data;
    const float x0 = flat.earlyTapX (0);
    const size_t tapColumn = (size_t) std::floor (x0 * d.decayPlot.getWidth());
    // The 0.8 is the early level set through p3; the product is 0.552. The tolerance leaves room
    // for the column not being centred on the tap.
    EXPECT_NEAR (d.colLevel[tapColumn], 0.8f * 0.92f * 0.75f, 0.02f) << "the first tap's louder side";
    EXPECT_NEAR (d.colLevel[0], 0.0f, 1e-6f);
}

TEST (FxIrVisual, BuiltInPatternInAShallowArea)
{
    // The label band takes every pixel: the bars are empty, the tail is a flat line.
    const auto scene = buildFeedScene (irWith (0.6f, 0.5f), { 0, 0, 200, 30 }, 0);
    ASSERT_GE (scene.items.size(), 5u);
    for (const auto& item : scene.items)
        if (item.kind == AccentFill && item.opacity < 1.0f)
            ADD_FAILURE() << "unexpected";
    // The bar paths are found from the end of the list because feedback and pre-delay add items
    // before them.
    EXPECT_TRUE (scene.items.back().path.isEmpty());
    EXPECT_TRUE (scene.items[scene.items.size() - 2].path.isEmpty());
    EXPECT_FLOAT_EQ (scene.data.decayPlot.getHeight(), 0.0f);
}

TEST (FxIrVisual, FileEnvelope)
{
    auto s = irWith (0.0f, 0.5f);
    s.irFile = 1;
    s.mix = 0.5f;

    // No response in the snapshot: only the dispatcher's mix column.
    auto scene = buildFeedScene (s, panelBounds, 0);
    EXPECT_EQ (scene.items.size(), 2u);

    s.ir = waveOf (1, 1.24);
    scene = buildFeedScene (s, panelBounds, 0);
    ASSERT_EQ (scene.items.size(), 4u);
    EXPECT_EQ (scene.items[2].kind, GridLine);
    EXPECT_EQ (scene.items[3].kind, GlowCurveFilled);
    EXPECT_EQ (labelText (scene, 0), "1.2s");
    EXPECT_TRUE (labelText (scene, 1).isEmpty());
    const auto& d = scene.data;
    EXPECT_EQ (d.irPlotRect, scene.plot);
    EXPECT_EQ (d.decayPlot, scene.plot);
    // Half the plot height less a 1 px margin, so 31 px in a plot 64 px high; it is the reach of a
    // full-level peak from the centre line.
    const float cy = d.irPlotRect.getCentreY(), half = d.irPlotRect.getHeight() / 2.0f - 1.0f;
    // The loudest step sits at the start: the left peak above, the right (half) below.
    EXPECT_NEAR (d.colTop[0], cy - half, 0.5f);
    // Heights follow the square root of the level, which keeps quiet parts visible: the right side
    // at 0.5 reaches about 0.71 of the half height, not 0.5.
    EXPECT_NEAR (d.colBottom[0], cy + std::sqrt (0.5f) * half, 0.5f);
    EXPECT_NEAR (d.colLevel[0], 1.0f, 0.02f);
    EXPECT_LT (d.colLevel.back(), 0.05f);
    EXPECT_NEAR (d.decaySpan, 1.24f, 1e-6f);
    EXPECT_NEAR (d.decayTimes.back(), 1.24f, 0.01f);
    expectColumnsWellFormed (scene);

    // Stereo with feedback and a pre-delay: the length, then PRE and FB.
    s.ir = waveOf (2, 1.24);
    s.p7 = 0.2f;
    s.p8 = 0.6f;
    scene = buildFeedScene (s, panelBounds, 0);
    EXPECT_EQ (labelText (scene, 0), "1.2s ST");
    EXPECT_EQ (labelText (scene, 1), "PRE 20ms");
    EXPECT_EQ (labelText (scene, 2), "FB 57%");
    EXPECT_FLOAT_EQ (scene.labels[2].y, 0.54f);
    // Feedback adds the faded repeats and the pre-delay adds its line, both ahead of the main
    // curve, so the four items become six.
    ASSERT_EQ (scene.items.size(), 6u);
    EXPECT_EQ (scene.items[3].kind, AccentCurve);
    EXPECT_FLOAT_EQ (scene.items[3].opacity, 0.55f);
    EXPECT_EQ (scene.items[4].kind, GridFill);
    EXPECT_NEAR (scene.data.colLevel[0], 0.0f, 1e-6f) << "silent during the pre-delay";

    // A pre-delay filling nearly the whole span still leaves the last steps for the response.
    s.ir = waveOf (1, 0.001);
    s.p7 = 1.0f;
    s.p8 = 0.0f;
    scene = buildFeedScene (s, panelBounds, 0);
    const auto& level = scene.data.colLevel;
    const size_t n = level.size();
    EXPECT_FLOAT_EQ (level[n * 9 / 10], 0.0f);
    // Searches only the last 3% of the columns, from index 194 if there are 200. The peak is
    // sought rather than a fixed column, since its exact place depends on the width.
    EXPECT_GT (*std::max_element (level.begin() + (long) (n * 97 / 100), level.end()), 0.6f)
        << "the whole response squeezed into the last steps";
}

TEST (FxIrVisual, FileEnvelopeNeedsEightPixels)
{
    auto s = irWith (0.0f, 0.5f);
    s.irFile = 1;
    // A valid response is supplied, so the empty result can only come from the height of 7 px.
    s.ir = waveOf (2, 1.0);
    FeedScene scene;
    scene.area = scene.plot = { 0, 0, 100, 7 };
    // Calls the file picture directly, without the dispatcher, so the mix column isn't drawn and
    // the item list can be expected to be completely empty.
    SceneBuilder b { scene, scene.plot, scene.plot, {} };
    buildIrFile (b, s);
    EXPECT_TRUE (scene.items.empty());
    EXPECT_TRUE (scene.data.colTop.empty());
    EXPECT_TRUE (labelText (scene, 0).isEmpty());
}
