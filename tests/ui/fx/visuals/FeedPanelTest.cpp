// The feed panel: visuals levels and their badge, label layout, echo hits, the crush
// picture's freeze and fade back, the animations and the help regions.
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxMappings.h"
#include "params/ParameterHelp.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace varn::fxfeed;
namespace fxt = palix::fxtype;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr double rate = 44100.0;

struct Panel
{
    FeedPanel panel;

    Panel (int type, int w = 200, int h = 60)
    {
        panel.snapshot.type = type;
        panel.snapshot.sampleRate = (float) rate;
        panel.setSize (w, h);
    }
};

// Writes hits into one slot of a feed the way the rack does: one click every 150 ms.
struct HitWriter
{
    palix::FxFeed& feed;
    int slot = 0;

    void clicks (int count)
    {
        const int spacing = (int) std::lround (0.15 * rate);
        std::vector<float> in ((size_t) (spacing * count), 0.0f);
        for (int k = 0; k < count; ++k)
            in[(size_t) (k * spacing + spacing / 2)] = 1.0f;
        play (in);
    }

    void play (const std::vector<float>& in)
    {
        for (int o = 0; o < (int) in.size(); o += 512)
        {
            const int n = std::min (512, (int) in.size() - o);
            const float* p = in.data() + o;
            feed.countBlock();
            const uint32_t c = feed.beginBlock (slot, n);
            feed.pushScope (slot, p, p, n, 0);
            feed.updateMeters (slot, p, p, n, (int) c);
            feed.pushScope (slot, p, p, n, 2);
            feed.endBlock (slot, c, n);
        }
    }
};

void fillScope (FeedPanel& panel, int n, float out)
{
    for (int i = 0; i < n; ++i)
    {
        float* f = panel.scopeIncoming.data() + (size_t) i * 4;
        f[0] = f[1] = out;
        f[2] = f[3] = (i % 2 == 0) ? out : -out;
    }
}
} // namespace

//==============================================================================
TEST (FxFeedPanel, VisualsLevelsAndTheirBadge)
{
    Panel p (fxt::compression);
    auto& panel = p.panel;
    panel.scene.labels = {}; // the badge's own corner, with no caption in the way
    EXPECT_TRUE (panel.badgeBounds().isEmpty());

    panel.setVisualsLevel (2);
    EXPECT_EQ (panel.getVisualsLevel(), 2);
    auto badge = panel.badgeBounds();
    EXPECT_FLOAT_EQ (badge.getWidth(), labelTextWidth ("VISUALS OFF") + 8.0f);
    EXPECT_FLOAT_EQ (badge.getHeight(), 11.0f);
    // Bottom right: x = (200 - 6) + 3 - w, y = 60 - 3 - 12.
    EXPECT_FLOAT_EQ (badge.getRight(), 197.0f);
    EXPECT_FLOAT_EQ (badge.getY(), 45.0f);

    panel.setVisualsLevel (9);
    EXPECT_EQ (panel.getVisualsLevel(), 2) << "clamped";
    panel.setVisualsLevel (1);
    EXPECT_FLOAT_EQ (panel.badgeBounds().getWidth(), labelTextWidth ("VISUALS REDUCED") + 8.0f);

    // The same level again does nothing (the marks it would clear stay).
    panel.curveMarks[5] = 7;
    panel.setVisualsLevel (1);
    EXPECT_EQ (panel.curveMarks[5], 7);
    panel.setVisualsLevel (0);
    panel.setVisualsLevel (1);
    EXPECT_EQ (panel.curveMarks[5], 0);

    // An EQ strip keeps the badge above its band strip: 100 px high, 12 px above y = 60.
    Panel eq (fxt::eq, 200, 100);
    eq.panel.setVisualsLevel (1);
    EXPECT_FLOAT_EQ (eq.panel.badgeBounds().getY(), 48.0f);

    // A label in the corner pushes the badge left of it.
    Panel labelled (fxt::compression);
    labelled.panel.scene.labels[0] = { "-60 dB", 1.0f, 0.85f, 1, 1 };
    labelled.panel.setVisualsLevel (1);
    const auto label = labelled.panel.labelBounds (0, "-60 dB");
    badge = labelled.panel.badgeBounds();
    EXPECT_FLOAT_EQ (badge.getRight(), label.getX() - 9.0f);
    EXPECT_FALSE (badge.intersects (label));
}

TEST (FxFeedPanel, FramesAreIgnoredWhileVisualsAreOff)
{
    Panel p (fxt::gate);
    SlotFeedFrame frame {};
    frame.inputLeft = 0.5f;
    frame.unitIndex = 4;
    p.panel.setVisualsLevel (2);
    p.panel.applyFeedFrame (frame);
    EXPECT_EQ (inPeakL (p.panel.lastFrame), 0.0f);
    p.panel.setVisualsLevel (0);
    p.panel.applyFeedFrame (frame);
    EXPECT_EQ (inPeakL (p.panel.lastFrame), 0.5f);
    EXPECT_EQ (scopeSource (p.panel.lastFrame), 4);
    p.panel.setVisualsLevel (2);
    EXPECT_EQ (inPeakL (p.panel.lastFrame), 0.0f) << "level 2 clears the live state";
}

TEST (FxFeedPanel, LabelLayout)
{
    Panel p (fxt::compression);
    auto& panel = p.panel;
    const juce::String text = "100";
    const float w = std::ceil (labelTextWidth (text)) + 2.0f;

    // Anchored at its end on the area's right edge...
    panel.scene.labels[0] = { text, 1.0f, 0.5f, 1, 0 };
    auto r = panel.labelBounds (0, text);
    EXPECT_FLOAT_EQ (r.getRight(), 196.0f);
    EXPECT_FLOAT_EQ (r.getY(), 30.0f - 4.5f);
    EXPECT_FLOAT_EQ (r.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (r.getWidth(), w);
    // ...but never closer than 2 px to the panel's edge, nor above 1 px or below height - 10.
    panel.scene.area = { 0, 0, 200, 60 };
    panel.scene.labels[0] = { text, 1.0f, 0.0f, 1, 0 };
    r = panel.labelBounds (0, text);
    EXPECT_FLOAT_EQ (r.getRight(), 198.0f);
    EXPECT_FLOAT_EQ (r.getY(), 1.0f);
    panel.scene.labels[0] = { text, 0.0f, 1.0f, -1, 0 };
    r = panel.labelBounds (0, text);
    EXPECT_FLOAT_EQ (r.getX(), 2.0f);
    EXPECT_FLOAT_EQ (r.getY(), 50.0f);
    EXPECT_TRUE (panel.labelBounds (0, {}).isEmpty());
    EXPECT_TRUE (panel.labelBounds (16, text).isEmpty());

    // Two labels on one line are pushed 3 px apart; on different lines they never interact.
    panel.scene.labels[0] = { text, 0.5f, 0.5f, 0, 0 };
    panel.scene.labels[1] = { text, 0.5f, 0.5f, 0, 0 };
    const auto first = panel.labelBounds (0, text), second = panel.labelBounds (1, text);
    EXPECT_FLOAT_EQ (second.getRight(), first.getX() - 3.0f);
    panel.scene.labels[1] = { text, 0.55f, 0.5f, 0, 0 };
    EXPECT_FLOAT_EQ (panel.labelBounds (1, text).getX(), first.getRight() + 3.0f) << "right of centre goes right";
    panel.scene.labels[1] = { text, 0.5f, 0.6f, 0, 0 };
    EXPECT_FLOAT_EQ (panel.labelBounds (1, text).getCentreX(), 100.0f);

    // The strip's own controls push a label to their left.
    panel.legendBox = { 90, 25, 30, 10 };
    EXPECT_FLOAT_EQ (panel.labelBounds (0, text).getRight(), 88.0f);

    // No scene area: nothing to place in.
    panel.scene.area = {};
    EXPECT_TRUE (panel.labelBounds (0, text).isEmpty());
}

TEST (FxFeedPanel, EchoHitsBecomePings)
{
    auto feed = std::make_unique<palix::FxFeed>();
    feed->prepare (rate);
    HitWriter writer { *feed, 3 };
    writer.play (std::vector<float> ((size_t) (0.2 * rate), 0.0f));

    Panel p (fxt::delay);
    auto& panel = p.panel;
    writer.clicks (2);
    panel.pullEchoEvents (*feed, 3);
    EXPECT_EQ (panel.pingCount, 0) << "the first read after a change of slot shows nothing";
    EXPECT_TRUE (panel.echoInitialised);

    writer.clicks (3);
    panel.pullEchoEvents (*feed, 3);
    ASSERT_EQ (panel.pingCount, 3);
    EXPECT_TRUE (panel.pings[2].fresh);
    EXPECT_FLOAT_EQ (panel.pings[2].level, 1.0f);
    EXPECT_GT (panel.pings[0].age, panel.pings[2].age);
    EXPECT_EQ (panel.pingSerial, 3u);

    // More than 16: the oldest go; more than 32 behind: only the newest 32 are read.
    writer.clicks (40);
    panel.pullEchoEvents (*feed, 3);
    EXPECT_EQ (panel.pingCount, 16);
    EXPECT_EQ (panel.pingSerial, 3u + 32u);
    EXPECT_LT (panel.pings[15].age, 0.1f);

    // Another source slot starts over.
    panel.pullEchoEvents (*feed, 4);
    EXPECT_EQ (panel.pingSerial, 35u);

    // A rebuild for a kind without echoes clears them.
    panel.snapshot.type = fxt::compression;
    panel.rebuildScene();
    EXPECT_EQ (panel.pingCount, 0);
    EXPECT_FALSE (panel.echoInitialised);

    // No hits are taken at the reduced level.
    panel.snapshot.type = fxt::delay;
    panel.rebuildScene();
    panel.setVisualsLevel (1);
    panel.pullEchoEvents (*feed, 3);
    EXPECT_FALSE (panel.echoInitialised);
}

TEST (FxFeedPanel, PingsAgeAndLeaveTheDelayPicture)
{
    Panel p (fxt::delay);
    auto& panel = p.panel;
    panel.snapshot.mix = 0.0f; // a dry delay draws no repeat
    panel.rebuildScene();
    ASSERT_TRUE (panel.scene.data.repeats.empty());
    // With no drawn repeat the flash is 0.12 s wide: pings live 0.132 s.
    panel.pings[0] = { 0.05f, 1.0f, true };
    panel.pings[1] = { 0.10f, 0.5f, false };
    panel.pingCount = 2;
    ASSERT_TRUE (panel.isAnimating());

    panel.tickAnimations (0.02f);
    ASSERT_EQ (panel.pingCount, 2);
    EXPECT_FALSE (panel.pings[0].fresh);
    EXPECT_FLOAT_EQ (panel.pings[0].age, 0.05f) << "a fresh ping only loses its flag";
    EXPECT_FLOAT_EQ (panel.pings[1].age, 0.12f);

    panel.tickAnimations (0.02f);
    ASSERT_EQ (panel.pingCount, 1);
    EXPECT_FLOAT_EQ (panel.pings[0].age, 0.07f);

    panel.tickAnimations (5.0f); // clamped to 0.25 s
    EXPECT_EQ (panel.pingCount, 0);
}

TEST (FxFeedPanel, CrushPictureFreezesAndFadesBack)
{
    Panel p (fxt::degrade);
    auto& panel = p.panel;
    panel.scene.data.liveArea = { 10, 10, 100, 40 };

    // Loud input is taken and shown.
    fillScope (panel, 1024, 0.5f);
    panel.pushScopeFrames (1024);
    EXPECT_EQ (panel.framesShown, 1024);
    EXPECT_FLOAT_EQ (panel.runningPeak, 0.5f);
    EXPECT_NE (panel.liveDigest, 0u);
    EXPECT_TRUE (panel.canStartCrushDemo());

    // Input below 0.2 of the running peak freezes the picture and starts the fade back.
    fillScope (panel, 1024, 0.05f);
    panel.pushScopeFrames (1024);
    EXPECT_TRUE (panel.quiet);
    EXPECT_TRUE (panel.fadeBack);
    EXPECT_FLOAT_EQ (panel.scopeDisplay[2], 0.5f) << "frozen";

    // New input during the fade ends it at once.
    fillScope (panel, 512, 0.4f);
    panel.pushScopeFrames (512);
    EXPECT_FALSE (panel.fadeBack);
    EXPECT_FALSE (panel.quiet);
    EXPECT_EQ (panel.framesShown, 512);

    // A fade back runs half a second, then the model picture is back.
    fillScope (panel, 1024, 0.0f);
    panel.pushScopeFrames (1024);
    ASSERT_TRUE (panel.fadeBack);
    const auto frames = panel.crushFrames;
    panel.tickAnimations (0.25f);
    EXPECT_TRUE (panel.fadeBack);
    EXPECT_EQ (panel.crushFrames, frames + 1);
    panel.tickAnimations (0.25f);
    EXPECT_FALSE (panel.fadeBack);
    EXPECT_EQ (panel.framesShown, 0);
    EXPECT_EQ (panel.liveDigest, 0u);
}

TEST (FxFeedPanel, CrushNeeds64FramesBeforeItFreezes)
{
    Panel p (fxt::degrade);
    auto& panel = p.panel;
    panel.scene.data.liveArea = { 10, 10, 100, 40 };
    fillScope (panel, 32, 0.5f);
    panel.pushScopeFrames (32);
    fillScope (panel, 32, 0.01f);
    panel.pushScopeFrames (32);
    EXPECT_FALSE (panel.fadeBack);
    EXPECT_FALSE (panel.quiet);
    EXPECT_FLOAT_EQ (panel.runningPeak, 0.45f) << "the peak follows the signal down";
    EXPECT_FLOAT_EQ (panel.scopeDisplay[2], 0.01f) << "the live picture follows";

    // At the reduced level frames are taken as none.
    panel.setVisualsLevel (1);
    fillScope (panel, 256, 0.5f);
    panel.pushScopeFrames (256);
    EXPECT_EQ (panel.framesShown, 0);
    panel.pushScopeFrames (5000);
    EXPECT_EQ (panel.framesShown, 0);
}

TEST (FxFeedPanel, EqFadeAndCurveMarks)
{
    Panel eq (fxt::eq);
    eq.panel.eqFade = true;
    eq.panel.eqFadeTime = 1.0f;
    eq.panel.tickAnimations (0.125f);
    EXPECT_FLOAT_EQ (eq.panel.eqFadeTime, 0.5f);
    eq.panel.tickAnimations (0.125f);
    EXPECT_FALSE (eq.panel.eqFade);
    EXPECT_FLOAT_EQ (eq.panel.eqFadeTime, 1.0f);

    Panel dyn (fxt::dynamics);
    auto& panel = dyn.panel;
    EXPECT_FALSE (panel.hasLiveCurveMarks());
    panel.markers.valueA = 12;
    ASSERT_TRUE (panel.hasLiveCurveMarks());
    panel.tickAnimations (0.11f);
    EXPECT_EQ (panel.curveMarks[59], 12);
    EXPECT_EQ (panel.curveMarks[57], 12);
    EXPECT_EQ (panel.curveMarks[56], 0) << "three marks in 0.11 s";
    panel.markers.valueA = 0;
    EXPECT_TRUE (panel.hasLiveCurveMarks()) << "while marks remain";
    panel.setVisualsLevel (1);
    EXPECT_FALSE (panel.hasLiveCurveMarks());

    panel.setVisualsLevel (0);
    panel.curveMarks[3] = 2;
    panel.clearLiveState();
    EXPECT_FALSE (panel.hasLiveCurveMarks());
}

TEST (FxFeedPanel, RightClickOpensTheStripsMenu)
{
    Panel p (fxt::delay);
    int calls = 0;
    p.panel.onRightClick = [&calls] { ++calls; };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (source, { 10, 10 }, mods, 1.0f, 0, 0, 0, 0, &p.panel, &p.panel, juce::Time::getCurrentTime(),
                                 { 10, 10 }, juce::Time::getCurrentTime(), 1, false);
    };
    static_cast<juce::Component&> (p.panel).mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (calls, 0);
    static_cast<juce::Component&> (p.panel).mouseDown (event (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (calls, 1);
}

//==============================================================================
namespace
{
struct Region
{
    juce::Rectangle<int> bounds;
    juce::String title, tip;
};

std::vector<Region> regionsOf (FeedPanel& panel)
{
    std::vector<Region> out;
    panel.visitRegions ([&out] (juce::Rectangle<int> r, const juce::String& key, const juce::String& tip) {
        out.push_back ({ r, key, tip });
    });
    return out;
}
} // namespace

TEST (FxFeedPanelHelp, RegionsByKind)
{
    Panel empty (fxt::none), convolution (fxt::convolution);
    EXPECT_TRUE (regionsOf (empty.panel).empty());
    EXPECT_TRUE (regionsOf (convolution.panel).empty());

    // Too small for a scene: the meter region and the picture region are there but empty.
    Panel small (fxt::compression, 40, 20);
    auto r = regionsOf (small.panel);
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0].title, "GR");
    EXPECT_TRUE (r[0].bounds.isEmpty());
    EXPECT_TRUE (r[0].tip.startsWith ("GR" + varn::tipSeparator() + "GAIN REDUCTION: "));
    EXPECT_EQ (r[1].title, "TRANSFER");
    EXPECT_TRUE (r[1].bounds.isEmpty());

    // A loaded impulse response reports over the whole panel even without a scene.
    Panel file (fxt::reverb, 30, 20);
    file.panel.snapshot.p5 = 1.0f;
    file.panel.snapshot.irFile = 1;
    r = regionsOf (file.panel);
    ASSERT_EQ (r.size(), 1u);
    EXPECT_EQ (r[0].title, "FILE IR");
    EXPECT_EQ (r[0].bounds, juce::Rectangle<int> (0, 0, 30, 20));

    // The meter of a TRANSIENT unit is its right column; the picture covers the panel.
    Panel transient (fxt::transient, 200, 60);
    r = regionsOf (transient.panel);
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0].bounds, juce::Rectangle<int> (186, 2, 12, 56));
    EXPECT_TRUE (r[0].tip.startsWith ("TRANSIENT GAIN" + varn::tipSeparator()));
    EXPECT_EQ (r[1].bounds, juce::Rectangle<int> (0, 0, 200, 60));
    EXPECT_TRUE (r[1].tip.startsWith ("HIT" + varn::tipSeparator() + "a test hit: "));
    EXPECT_EQ (transient.panel.tooltipAt ({ 190, 30 }), r[0].tip);
    EXPECT_EQ (transient.panel.tooltipAt ({ 50, 30 }), r[1].tip);

    // STUTTER follows its sync switch without a rebuild; a NaN mode counts as tuned.
    Panel stutter (fxt::stutter);
    EXPECT_EQ (regionsOf (stutter.panel).back().title, "CONTINUOUS LOOP");
    stutter.panel.snapshot.synced = 1;
    EXPECT_EQ (regionsOf (stutter.panel).back().title, "BEAT REPEAT GRID");
    Panel resonator (fxt::resonator);
    resonator.panel.snapshot.p9 = notANumber;
    EXPECT_EQ (regionsOf (resonator.panel).back().title, "WHAT RINGS");
    resonator.panel.snapshot.p9 = 0.5f;
    EXPECT_EQ (regionsOf (resonator.panel).back().title, "COMB RESPONSE");

    // Every kind has a title and a help text.
    for (int type = 1; type <= 25; ++type)
    {
        Panel unit (type);
        for (const auto& region : regionsOf (unit.panel))
        {
            EXPECT_TRUE (region.title.isNotEmpty()) << type;
            EXPECT_GT (region.tip.length(), region.title.length() + 20) << type;
        }
    }
}
