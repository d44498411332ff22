// The feed panel's live marks: where each unit's dots, pairs, LFO marks and meters go for
// a meter frame, what a frame that says nothing keeps, and how they look.
#include "../LiveKit.h"

#include "engine/fx/units/Gater.h"
#include "ui/fx/visuals/builders/DynamicsVisuals.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::live;

namespace
{
constexpr float loud = 0.5f;      // -6 dB: all 32 brightness steps
constexpr float tooQuiet = 5e-4f; // -66 dB: no step

// The y of a drawn curve at x: the nearest vertex of the item's path.
float curveYAt (const juce::Path& path, float x)
{
    float best = 1e9f, y = -1.0f;
    for (const auto& p : pointsOf (path))
        if (std::abs (p.x - x) < best)
        {
            best = std::abs (p.x - x);
            y = p.y;
        }
    return y;
}
} // namespace

TEST (FxLiveMarks, InputDotRidesTheTransferCurve)
{
    // COMPRESSION with a threshold and ratio, so the curve bends under the dot.
    LivePanel c (unit (fxt::compression, { { 0, 0.6f }, { 1, 0.5f } }));
    auto frame = frameAt (0.25f, loud);
    frame.value1 = -25.0f; // gainDbA
    frame.meterKind = 1;   // grValid
    c.panel.applyFeedFrame (frame);
    const auto& m = c.panel.markers;
    ASSERT_GE (m.inputX, 0);
    const auto& area = c.panel.scene.curveArea;
    EXPECT_NEAR (m.inputX, area.getX() + area.getWidth() * (20.0f * std::log10 (0.25f) + 60.0f) / 60.0f, 0.5f);
    const auto curves = itemsOf (c.panel.scene, GlowCurve);
    ASSERT_FALSE (curves.empty());
    EXPECT_NEAR ((float) m.inputY, curveYAt (curves.front()->path, (float) m.inputX), 1.5f);
    EXPECT_EQ (m.valueA, 40) << "25 dB of reduction is a full meter (20 dB)";
    EXPECT_EQ (m.stepsIn, 32);
    c.gallery ("fx-live-compression", "dot-and-full-gr");

    // Nothing below -60 dB of live level, and no meter value without a valid reduction.
    frame = frameAt (0.25f, tooQuiet);
    c.panel.applyFeedFrame (frame);
    EXPECT_EQ (c.panel.markers.inputX, -1);
    EXPECT_EQ (c.panel.markers.valueA, 0);

    // DYNAMICS: the dot sits on the per-column curve, grey while the gate is shut.
    LivePanel d (unit (fxt::dynamics));
    frame = frameAt (0.1f, loud);
    frame.levelA = 0.1f; // levelC: the level after INPUT
    frame.flag = false;  // gateOpen: shut
    d.panel.applyFeedFrame (frame);
    ASSERT_GE (d.panel.markers.inputX, 0);
    const auto& curveY = d.panel.scene.data.curveY;
    ASSERT_FALSE (curveY.empty());
    const auto& dArea = d.panel.scene.curveArea;
    const int column = (int) std::nearbyint (((float) d.panel.markers.inputX - dArea.getX()));
    EXPECT_NEAR ((float) d.panel.markers.inputY, curveY[(size_t) juce::jlimit (0, (int) curveY.size() - 1, column)], 1.0f);
    EXPECT_EQ (d.panel.markers.valueF, 1) << "the gate is shut";
    d.gallery ("fx-live-dynamics", "gate-shut");

    // DISTORTION: the dot is right of the middle for a positive peak.
    LivePanel s (unit (fxt::distortion, { { 0, 0.5f } }));
    s.panel.applyFeedFrame (frameAt (0.5f, loud));
    EXPECT_NEAR (s.panel.markers.inputX, s.panel.scene.curveArea.getX() + s.panel.scene.curveArea.getWidth() * 0.75f, 0.5f);
    s.gallery ("fx-live-distortion", "dot");
}

TEST (FxLiveMarks, GatePairAndWhatAQuietFrameKeeps)
{
    LivePanel g (unit (fxt::gate));
    const auto R = g.panel.scene.data.markerRect;
    ASSERT_FALSE (R.isEmpty());
    auto frame = frameAt (0.3f, loud);
    frame.levelA = 0.1f; // levelC: the detector at -20 dB
    frame.fastInput = 0.0f;
    frame.flag = true;
    g.panel.applyFeedFrame (frame);
    const auto& m = g.panel.markers;
    EXPECT_EQ (m.valueA, 1);
    EXPECT_EQ (m.valueB, (int) std::nearbyint (R.getY() + R.getHeight() * 20.0f / 70.0f) + 1);
    EXPECT_EQ (m.valueC, m.valueB) << "no level before the gate: the output dot at the detector's height";

    // The gate takes 20 dB off: the output dot drops 20 dB further.
    frame.fastInput = 1.0f;   // levelA
    frame.fastOutput = 0.1f;  // levelB
    g.panel.applyFeedFrame (frame);
    EXPECT_EQ (m.valueC, (int) std::nearbyint (R.getY() + R.getHeight() * 40.0f / 70.0f) + 1);
    g.gallery ("fx-live-gate", "open-pair");

    // A frame with a level but no detector value keeps the pair; silence clears it.
    const int b = m.valueB, c = m.valueC;
    auto bare = frameAt (0.3f, loud);
    g.panel.applyFeedFrame (bare);
    EXPECT_EQ (m.valueB, b);
    EXPECT_EQ (m.valueC, c);
    g.panel.applyFeedFrame (frameAt (0.0f, 0.0f));
    EXPECT_EQ (m.valueB, 0);

    frame.flag = false;
    g.panel.applyFeedFrame (frame);
    g.gallery ("fx-live-gate", "shut-pair");
}

TEST (FxLiveMarks, TransientPairGlidesAndItsGainMeter)
{
    LivePanel t (unit (fxt::transient, { { 0, 0.8f } }));
    const auto R = t.panel.scene.data.markerRect;
    ASSERT_FALSE (R.isEmpty());
    auto frame = frameAt (0.3f, loud);
    frame.fastInput = 0.5f;       // levelA: the shaper is active
    frame.transientDisplay = 1.0f; // hitPos: in the attack
    frame.value1 = 6.0f;          // gainDbA
    t.panel.applyFeedFrame (frame);
    auto& m = t.panel.markers;
    const int D = (int) std::nearbyint (0.1f * R.getWidth() + R.getX()) + 1;
    EXPECT_EQ (m.valueD, D);
    EXPECT_EQ (m.valueB, 60);
    EXPECT_EQ (m.valueA, (int) std::nearbyint ((110.0f - 4.0f) * 0.25f));
    const auto& in = t.panel.scene.data.hitInY;
    EXPECT_EQ (m.valueE, (int) std::nearbyint (in[(size_t) (D - 1 - (int) R.getX())]) + 1);
    EXPECT_FLOAT_EQ (m.glideX, (float) (D - 1)) << "a pair that appears starts in place";
    t.gallery ("fx-live-transient", "attack-boost");

    // Into the sustain: the pair glides right with a 50 ms time constant.
    frame.transientDisplay = 0.0f;
    frame.value1 = -6.0f;
    t.panel.applyFeedFrame (frame);
    const float target = (float) (m.valueD - 1), start = (float) (D - 1);
    EXPECT_FLOAT_EQ (m.glideTarget, target);
    ASSERT_TRUE (t.panel.isAnimating());
    t.panel.tickAnimations (0.05f);
    EXPECT_NEAR (m.glideX, start + (target - start) * (1.0f - std::exp (-1.0f)), 0.01f);
    for (int i = 0; i < 20; ++i)
        t.panel.tickAnimations (0.05f);
    EXPECT_FLOAT_EQ (m.glideX, target);
    EXPECT_FALSE (t.panel.isAnimating());
    t.gallery ("fx-live-transient", "sustain-cut");
}

TEST (FxLiveMarks, MultibandLaneMarks)
{
    LivePanel mb (unit (fxt::multiband));
    const auto lane = mb.panel.scene.data.bandLanes[0];
    ASSERT_GT (lane.getWidth(), 0.0f);
    auto frame = frameAt (0.3f, loud);
    frame.band1 = 0.1f;   // LOW at -20 dB
    frame.value1 = -12.0f; // squashed by 12 dB
    frame.band3 = 0.01f;  // HIGH at -40 dB
    frame.value3 = 9.0f;  // lifted
    mb.panel.applyFeedFrame (frame);
    const auto laneX = [&lane] (float db) {
        return (int) std::nearbyint (lane.getX() + 1.0f + (db + 72.0f) * (lane.getWidth() - 2.0f) / 72.0f);
    };
    const auto& m = mb.panel.markers;
    EXPECT_EQ (m.valueA, laneX (-20.0f) + 1);
    EXPECT_EQ (m.valueD, laneX (-32.0f) + 1);
    EXPECT_EQ (m.valueB, 0) << "MID has no level";
    EXPECT_GT (m.valueF, m.valueC);
    mb.gallery ("fx-live-multiband", "low-down-high-up");
}

TEST (FxLiveMarks, LfoMarks)
{
    auto frame = frameAt (0.3f, loud);
    frame.lfoPhase = 0.5f;

    // GATER steps: the step under the LFO is lit and the dot rides the gain line.
    LivePanel steps (unit (fxt::gater, { { 9, 1.0f } }));
    steps.panel.applyFeedFrame (frame);
    const auto& d = steps.panel.scene.data;
    const int n = std::max (d.stepCount, 1);
    EXPECT_EQ (steps.panel.markers.highlightedStep, palix::fx::gaterStepAt (0.5f * (float) n, n, d.stepSwing));
    EXPECT_FLOAT_EQ (steps.panel.markers.lfoDotX, d.stepPlot.getX() + d.stepPlot.getWidth() * 0.5f);
    steps.gallery ("fx-live-gater-steps", "step-lit");

    // PHASER: arrows over the notches, in a band clear of the labels.
    LivePanel phaser (unit (fxt::phaser, { { 1, 0.8f }, { 2, 0.6f } }));
    phaser.panel.applyFeedFrame (frame);
    ASSERT_GT (phaser.panel.markers.notchCount, 0);
    const auto band = phaser.panel.notchBand();
    for (int i = 0; i < 16; ++i)
    {
        const auto l = phaser.panel.labelBounds (i, phaser.panel.scene.labels[(size_t) i].text);
        EXPECT_FALSE (! l.isEmpty() && l.expanded (1.0f).intersects (band)) << "label " << i;
    }
    for (int i = 0; i < phaser.panel.markers.notchCount; ++i)
    {
        EXPECT_GE (phaser.panel.markers.notchX[(size_t) i], phaser.panel.scene.plot.getX());
        EXPECT_LE (phaser.panel.markers.notchX[(size_t) i], phaser.panel.scene.plot.getRight());
    }
    phaser.gallery ("fx-live-phaser", "notch-arrows");

    // CHORUS and GATER LFO: a dot inside the plot; none without input.
    for (int type : { fxt::chorus, fxt::gater })
    {
        LivePanel lfo (unit (type, { { 1, 0.7f } }));
        lfo.panel.applyFeedFrame (frame);
        EXPECT_TRUE (lfo.panel.scene.plot.expanded (8.0f).contains (lfo.panel.markers.lfoDotX, lfo.panel.markers.lfoDotY))
            << type;
        lfo.gallery (type == fxt::chorus ? "fx-live-chorus" : "fx-live-gater-lfo", "lfo-dot");
        lfo.panel.applyFeedFrame (frameAt (0.0f, loud));
        EXPECT_LT (lfo.panel.markers.lfoDotX, 0.0f);
    }
}

TEST (FxLiveMarks, DynamicsGainHistory)
{
    LivePanel d (unit (fxt::dynamics, { { 4, 0.5f } }));
    ASSERT_FALSE (d.panel.scene.data.grHistory.isEmpty());
    auto frame = frameAt (0.3f, loud);
    frame.value1 = -10.0f;
    frame.meterKind = 1;
    frame.flag = true;
    d.panel.applyFeedFrame (frame);
    EXPECT_EQ (d.panel.markers.valueA, 20);
    EXPECT_TRUE (d.panel.hasLiveCurveMarks());
    d.panel.tickAnimations (0.11f); // three marks of 1/30 s
    const auto& marks = d.panel.curveMarks;
    EXPECT_EQ (marks[59], 20);
    EXPECT_EQ (marks[57], 20);
    EXPECT_EQ (marks[56], 0);
    const auto before = d.picture();
    d.gallery ("fx-live-dynamics", "gain-history");

    // Reduced visuals drop the history and its strip.
    d.panel.setVisualsLevel (1);
    EXPECT_EQ (marks[59], 0);
    EXPECT_FALSE (d.panel.hasLiveCurveMarks());
    EXPECT_GT (varn::test::countDifferingPixels (before, d.picture(), 8), 50);
}

namespace
{
// Records what the panel asks to repaint.
struct RepaintLog : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;
    bool all = false;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        all = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}
    void clear()
    {
        areas.clear();
        all = false;
    }
};

RepaintLog& watch (FeedPanel& panel)
{
    auto log = std::make_unique<RepaintLog>();
    auto& ref = *log;
    panel.setVisible (true);
    panel.setCachedComponentImage (log.release());
    return ref;
}
} // namespace

TEST (FxLiveMarks, RepaintsOnlyWhatMoved)
{
    LivePanel c (unit (fxt::compression, { { 0, 0.6f }, { 1, 0.5f } }));
    auto& log = watch (c.panel);
    auto frame = frameAt (0.25f, loud);
    frame.value1 = -6.0f;
    frame.meterKind = 1;
    c.panel.applyFeedFrame (frame);
    const auto first = c.panel.markers;
    log.clear();

    // The dot moves and the meter changes: two 12 px boxes and the meter grown by 2 px.
    frame.inputLeft = 0.1f;
    frame.value1 = -9.0f;
    c.panel.applyFeedFrame (frame);
    EXPECT_FALSE (log.all);
    const auto meter = c.panel.scene.data.grMeter.expanded (2.0f).getSmallestIntegerContainer();
    const auto box = [] (int x, int y) { return juce::Rectangle<int> (x - 6, y - 6, 12, 12); };
    juce::RectangleList<int> allowed;
    allowed.add (meter);
    allowed.add (box (first.inputX, first.inputY));
    allowed.add (box (c.panel.markers.inputX, c.panel.markers.inputY));
    ASSERT_FALSE (log.areas.empty());
    for (const auto& a : log.areas)
        EXPECT_TRUE (allowed.containsRectangle (a)) << a.toString();

    // The same frame again repaints nothing.
    log.clear();
    c.panel.applyFeedFrame (frame);
    EXPECT_TRUE (log.areas.empty() && ! log.all);

    // The live area repaints only when the digest of what it shows changes.
    LivePanel eq (unit (fxt::eq, { { 4, 1.0f } }));
    auto& eqLog = watch (eq.panel);
    const auto tone = [] (int i) { return std::array<float, 4> { sine (i, 800.0f), sine (i, 800.0f), sine (i, 800.0f), sine (i, 800.0f) }; };
    eq.scope (1024, tone);
    ASSERT_EQ (eqLog.areas.size(), 1u);
    EXPECT_TRUE (eq.panel.scene.data.liveArea.expanded (6.0f).toNearestInt().contains (eqLog.areas[0]));
    eqLog.clear();
    eq.scope (1024, tone);
    EXPECT_TRUE (eqLog.areas.empty());
}
