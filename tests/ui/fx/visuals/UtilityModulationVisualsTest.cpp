// The UTILITY picture (dial, meter tracks, the simulated estimate and its texts) and the
// LFO pictures of CHORUS, PHASER, FLANGER and GATER with the unit models behind them, from
// fixed snapshots.
#include "ui/fx/visuals/builders/ModulationVisuals.h"
#include "ui/fx/visuals/builders/UtilityVisual.h"

#include "engine/fx/FxMappings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varn::fxfeed;
namespace fxt = palix::fxtype;

namespace
{
UnitSnapshot snapshotOf (int type)
{
    UnitSnapshot s;
    s.type = type;
    s.sampleRate = 44100.0f;
    return s;
}

UnitSnapshot utilityWith (float width, float gain = 0.5f)
{
    auto s = snapshotOf (fxt::utility);
    s.p0 = width;
    s.p3 = gain;
    s.p4 = 0.5f;
    return s;
}

int countKind (const FeedScene& scene, int32_t kind)
{
    int n = 0;
    for (const auto& item : scene.items)
        n += item.kind == kind ? 1 : 0;
    return n;
}

const SceneItem* firstOf (const FeedScene& scene, int32_t kind, bool modelOnly = false)
{
    for (const auto& item : scene.items)
        if (item.kind == kind && item.modelOnly == modelOnly)
            return &item;
    return nullptr;
}

juce::String labelText (const FeedScene& scene, int i) { return scene.labels[(size_t) i].text; }
} // namespace

//==============================================================================
TEST (FxUtilityVisual, DialTracksAndLabels)
{
    const auto scene = buildFeedScene (utilityWith (0.5f), { 0, 0, 240, 60 }, 0);
    // Area (4, 4, 226, 52) after the mix column; the dial 46 px at a quarter of the panel.
    EXPECT_EQ (scene.data.liveArea, (Rect { 37, 7, 46, 46 }));
    const auto& r = scene.data.stereoRects;
    EXPECT_EQ (r[0], (Rect { 107, 19, 119, 5 }));
    EXPECT_EQ (r[1], (Rect { 107, 30, 119, 5 }));
    EXPECT_EQ (r[2], (Rect { 107, 38, 119, 5 }));
    EXPECT_EQ (labelText (scene, 0), "PHASE CORRELATION");
    EXPECT_NEAR (scene.labels[0].x, (107.0f - 4.0f) / 226.0f, 1e-6f);
    EXPECT_EQ (labelText (scene, 1), "WIDTH 100%");
    EXPECT_EQ (labelText (scene, 2), juce::String::fromUTF8 ("PAN C \xc2\xb7 GAIN 0.0dB"));
    EXPECT_TRUE (labelText (scene, 3).isEmpty()) << "no DC blocker";
    EXPECT_EQ (labelText (scene, 4), "L");
    EXPECT_EQ (scene.labels[4].anchor, 0);
    EXPECT_NEAR (scene.labels[4].x, (102.0f - 4.0f) / 226.0f, 1e-6f);
    EXPECT_NEAR (scene.labels[5].y, (40.5f - 4.0f) / 52.0f, 1e-6f);

    // The wedges at 100 %: 45 degrees each side of the vertical.
    const auto* wedges = firstOf (scene, InkBox);
    ASSERT_NE (wedges, nullptr);
    const auto b = wedges->path.getBounds();
    const float radius = 22.0f;
    EXPECT_NEAR (b.getWidth(), 2.0f * radius * std::sin (juce::MathConstants<float>::pi / 4.0f), 0.1f);
    EXPECT_NEAR (b.getHeight(), 2.0f * radius, 0.1f);

    // The estimate of a plain unit: correlated, in phase; both levels drawn as model-only bars.
    const auto e = simulateUtility (utilityWith (0.5f), 44100.0);
    EXPECT_GT (e.correlation, 0.2f);
    EXPECT_GT (e.levelDbL, -30.0f);
    EXPECT_GT (e.levelDbR, -30.0f);
    const auto* correlation = firstOf (scene, AccentFill, true);
    ASSERT_NE (correlation, nullptr);
    EXPECT_FLOAT_EQ (correlation->path.getBounds().getX(), 107.0f + 119.0f / 2.0f) << "right of the centre";
    EXPECT_EQ (countKind (scene, Accent2Fill), 0);
}

TEST (FxUtilityVisual, StatesOfTheUnit)
{
    // Width 0: one vertical line, WIDTH 0%; mono beats the width; DC block labelled.
    auto s = utilityWith (0.0f);
    s.p8 = 1.0f;
    s.p9 = 1.0f;
    auto scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    EXPECT_FLOAT_EQ (firstOf (scene, InkBox)->path.getBounds().getWidth(), 0.0f);
    EXPECT_EQ (labelText (scene, 1), "MONO");
    EXPECT_EQ (labelText (scene, 3), "DC BLOCK");
    s.p8 = 0.0f;
    EXPECT_EQ (labelText (buildFeedScene (s, { 0, 0, 240, 60 }, 0), 1), "WIDTH 0%");

    // Gain off: silent estimate, no level bars, -INFdB.
    s = utilityWith (0.5f, 0.0f);
    const auto e = simulateUtility (s, 44100.0);
    EXPECT_FLOAT_EQ (e.levelDbL, -100.0f);
    EXPECT_FLOAT_EQ (e.levelDbR, -100.0f);
    EXPECT_FLOAT_EQ (e.correlation, 0.0f);
    scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    EXPECT_EQ (firstOf (scene, AccentFill, true), nullptr);
    EXPECT_TRUE (labelText (scene, 2).endsWith ("GAIN -INFdB"));

    // One side's phase inverted: negative correlation, second accent, left of the centre.
    s = utilityWith (0.5f);
    s.p5 = 1.0f;
    EXPECT_LT (simulateUtility (s, 44100.0).correlation, -0.3f);
    scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    const auto* bar = firstOf (scene, Accent2Fill, true);
    ASSERT_NE (bar, nullptr);
    EXPECT_FLOAT_EQ (bar->path.getBounds().getRight(), 107.0f + 119.0f / 2.0f);

    // Less than 78 px right of the dial: no meters and none of their labels.
    scene = buildFeedScene (utilityWith (0.5f), { 0, 0, 140, 60 }, 0);
    EXPECT_TRUE (scene.data.stereoRects[0].isEmpty());
    for (int i : { 0, 3, 4, 5 })
        EXPECT_TRUE (labelText (scene, i).isEmpty()) << i;
    EXPECT_EQ (labelText (scene, 1), "WIDTH 100%");
    EXPECT_FALSE (labelText (scene, 2).isEmpty());
    EXPECT_EQ (scene.data.liveArea.getWidth(), 40.0f);
}

TEST (FxUtilityVisual, WidthWedgesAndTheBaseBar)
{
    const Rect sq { 0, 0, 42, 42 };
    const float r = 20.0f;
    struct Case
    {
        float v, halfAngleDegrees;
    };
    for (const auto& c : { Case { 0.25f, 22.5f }, Case { 0.5f, 45.0f }, Case { 1.0f, 80.0f }, Case { 3.0f, 80.0f } })
    {
        const auto b = widthWedgePath (sq, c.v).getBounds();
        const float a = c.halfAngleDegrees * juce::MathConstants<float>::pi / 180.0f;
        EXPECT_NEAR (b.getWidth(), 2.0f * r * std::sin (a), 0.1f) << c.v;
    }
    EXPECT_FLOAT_EQ (widthWedgePath (sq, -1.0f).getBounds().getWidth(), 0.0f);

    FeedScene scene;
    scene.area = scene.plot = { 0, 0, 100, 50 };
    SceneBuilder builder { scene, scene.plot, scene.plot, {} };
    addWidthDial (builder, { 10, 5, 40, 40 }, 0.5f, true);
    ASSERT_EQ (scene.items.size(), 3u);
    EXPECT_EQ (scene.items[0].kind, GridLine);
    EXPECT_EQ (scene.items[0].path.getBounds(), (Rect { 12.5f, 5, 35, 35 })) << "the square shrinks by 5 px";
    EXPECT_EQ (scene.items[2].kind, InkShade);
    EXPECT_FLOAT_EQ (scene.items[2].opacity, 0.4f);
    EXPECT_EQ (scene.items[2].path.getBounds(), (Rect { 11, 42, 38, 3 }));
    EXPECT_EQ (scene.data.liveArea, (Rect { 10, 5, 40, 40 }));
}

//==============================================================================
TEST (FxChorusVisual, EchoesDepthAndLabels)
{
    struct Case
    {
        float p2;
        int echoes;
    };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.1f, 1 }, Case { 1.0f, 8 } })
    {
        auto s = snapshotOf (fxt::chorus);
        s.p1 = 0.5f;
        s.p2 = c.p2;
        const auto scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
        EXPECT_EQ (countKind (scene, AccentCurve), c.echoes) << c.p2;
        EXPECT_EQ (scene.items.back().kind, GlowCurve);
        EXPECT_EQ (scene.items[scene.items.size() - 2].kind, InkCurve);
    }

    // Depth 0: flat curves at the base delay's level; the text names both.
    auto s = snapshotOf (fxt::chorus);
    s.p4 = 0.5f; // 13.5 ms: offset 0, the level of the centre
    s.p1 = 0.0f;
    auto scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    const auto main = scene.items.back().path.getBounds();
    EXPECT_FLOAT_EQ (main.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (main.getY(), scene.plot.getCentreY());
    EXPECT_EQ (labelText (scene, 1), "13.5 +/-0ms");
    EXPECT_EQ (labelText (scene, 0), "0.02HZ") << "the slowest rate";
    EXPECT_FLOAT_EQ (scene.data.lfoSpan, std::sqrt (0.04f * 0.04f + 1.0f));

    // Full depth swings 6.5 px about the line.
    s.p1 = 1.0f;
    scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    EXPECT_NEAR (scene.items.back().path.getBounds().getHeight(), 13.0f, 0.05f);
    EXPECT_EQ (labelText (scene, 1), "13.5 +/-6ms");

    // A short base delay at a low rate limits the depth to the delay minus two samples.
    s.p4 = 0.0f;
    s.sampleRate = 2000.0f;
    const auto shape = chorusShape (s);
    EXPECT_NEAR (shape.depth, 0.001f, 1e-6f);
    EXPECT_NEAR (shape.offsetPx, -5.0f, 1e-5f);
    EXPECT_EQ (labelText (buildFeedScene (s, { 0, 0, 240, 60 }, 0), 1), "2 +/-1ms");
}

TEST (FxPhaserFlangerVisual, CurvesLanesAndLabels)
{
    auto s = snapshotOf (fxt::phaser);
    s.p1 = 0.5f;
    s.p3 = 1.0f;
    s.p4 = 1.0f;
    auto scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    ASSERT_EQ (scene.items.size(), 4u);
    EXPECT_EQ (scene.items[0].kind, GridFill);
    EXPECT_EQ (scene.items[1].kind, InkCurve);
    EXPECT_EQ (scene.items[2].kind, InkCurve);
    EXPECT_EQ (scene.items[3].kind, GlowCurve);
    EXPECT_EQ (labelText (scene, 1), "8 STG 2.4KHZ");
    EXPECT_EQ (scene.data.lfoLane, (Rect { 4, 30 - 18, 232, 4 }));
    // Response curves stay within 16 px below and 12 px above the centre.
    for (size_t i = 1; i < 4; ++i)
    {
        const auto b = scene.items[i].path.getBounds();
        EXPECT_GE (b.getY(), 30.0f - 12.0f - 0.01f);
        EXPECT_LE (b.getBottom(), 30.0f + 16.0f + 0.01f);
        EXPECT_GT (b.getHeight(), 4.0f) << "notches show";
    }
    s.p3 = 0.3f;
    s.p4 = 0.5f;
    EXPECT_EQ (labelText (buildFeedScene (s, { 0, 0, 240, 60 }, 0), 1), "4 STG 537HZ");

    // A dry mix draws the middle curve flat.
    s.mix = 0.0f;
    scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    EXPECT_FLOAT_EQ (scene.items[3].path.getBounds().getHeight(), 0.0f);

    auto f = snapshotOf (fxt::flanger);
    f.p3 = 0.0f;
    f.p4 = 0.5f;
    EXPECT_EQ (labelText (buildFeedScene (f, { 0, 0, 240, 60 }, 0), 1), "0.2ms");
    f.p3 = 1.0f;
    f.p4 = 1.0f;
    const auto model = makeFlangerModel (f, 0.5f);
    EXPECT_NEAR (model.totalDelay, 0.012 * 44100.0 + 1.0, 1e-3);
    EXPECT_EQ (labelText (buildFeedScene (f, { 0, 0, 240, 60 }, 0), 1), "12.0ms");
}

TEST (FxPhaserFlangerVisual, ModelsAndNotches)
{
    // Two all-pass stages turn the phase by 180 degrees at the centre: the wet mix cancels there.
    auto s = snapshotOf (fxt::phaser);
    const auto phaser = makePhaserModel (s, 0.0f);
    EXPECT_EQ (phaser.stages, 2);
    EXPECT_LT (phaser.responseDb (std::log (120.0 / 20.0) / std::log (1000.0), 1.0), -20.0);
    EXPECT_GT (phaser.responseDb (1.0, 1.0), -1.0);
    EXPECT_NEAR (phaser.responseDb (0.5, 0.0), 0.0, 1e-9) << "dry is flat";

    std::array<int, 32> notches {};
    const Rect plot { 10, 0, 200, 40 };
    const int n = notchPositions (s, plot, 0.25f, notches);
    ASSERT_GE (n, 1);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_GE (notches[(size_t) i], 10);
        EXPECT_LE (notches[(size_t) i], 210);
        if (i > 0)
        {
            EXPECT_GT (notches[(size_t) i], notches[(size_t) i - 1]);
        }
    }

    // The flanger's comb: notches at odd multiples of half the inverse delay.
    auto f = snapshotOf (fxt::flanger);
    f.p3 = 1.0f;
    f.p4 = 1.0f;
    const auto comb = makeFlangerModel (f, 1.0f);
    const double first = 44100.0 / (2.0 * comb.totalDelay);
    EXPECT_LT (comb.responseDb (first / 1500.0, 1.0), -20.0);
    const int m = notchPositions (f, plot, 0.25f, notches);
    EXPECT_GE (m, 5);
    EXPECT_NEAR (notches[0], 10 + first / 1500.0 * 200.0, 1.5);

    EXPECT_EQ (notchPositions (snapshotOf (fxt::chorus), plot, 0.25f, notches), 0);
    EXPECT_EQ (notchPositions (f, { 0, 0, 1.5f, 40 }, 0.25f, notches), 0);

    // Many notches stop at 32.
    f.p2 = 0.0f;
    EXPECT_LE (notchPositions (f, { 0, 0, 2000, 40 }, 0.25f, notches), 32);
}

TEST (FxGaterVisual, CurvesPhaseAndLabels)
{
    auto s = snapshotOf (fxt::gater);
    s.p1 = 1.0f;
    s.p3 = 0.0f;
    auto scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    ASSERT_EQ (scene.items.size(), 3u);
    EXPECT_EQ (scene.items[1].kind, InkCurve);
    EXPECT_EQ (scene.items[2].kind, GlowCurve);
    EXPECT_EQ (scene.items[1].path.getBounds(), scene.items[2].path.getBounds()) << "no offset: they coincide";
    EXPECT_EQ (labelText (scene, 0), "0 deg");
    EXPECT_EQ (labelText (scene, 1), "0.10 HZ");
    EXPECT_FLOAT_EQ (scene.plot.getY(), 4.0f + 22.0f);
    EXPECT_FLOAT_EQ (scene.labels[1].x, 0.3f);
    EXPECT_GE (scene.labels[0].x, 0.42f);
    // Full depth swings 23 px.
    EXPECT_NEAR (scene.items[2].path.getBounds().getHeight(), 23.0f, 0.5f);

    s.p3 = 1.0f;
    scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    EXPECT_EQ (labelText (scene, 0), "180 deg");

    // Dry: both flat on the centre line.
    s.mix = 0.0f;
    scene = buildFeedScene (s, { 0, 0, 240, 60 }, 0);
    for (size_t i : { 1u, 2u })
    {
        const auto b = scene.items[i].path.getBounds();
        EXPECT_FLOAT_EQ (b.getHeight(), 0.0f);
        EXPECT_FLOAT_EQ (b.getY(), scene.plot.getCentreY());
    }
    EXPECT_FLOAT_EQ (gaterLfoOffset (s, 0.3f, 0.01f), 0.0f);
}

TEST (FxModulationVisuals, CrushToneCycles)
{
    EXPECT_NEAR (crushToneCycles (0.0f), 1.0f, 1e-5f);
    EXPECT_NEAR (crushToneCycles (1.0f), 8.0f, 1e-5f);
    EXPECT_NEAR (crushToneCycles (-4.0f), 1.0f, 1e-5f);
    EXPECT_NEAR (crushToneCycles (std::nanf ("")), 1.0f, 1e-5f);
    EXPECT_NEAR (crushToneCycles (0.1f), 5.016f, 0.001f) << "logarithmic: fast at first";
}

TEST (FxPhaserFlangerVisual, ResponseCurvesRefineWhereTheyBend)
{
    const auto points = [] (const juce::Path& p) {
        int n = 0;
        for (juce::Path::Iterator it (p); it.next();)
            ++n;
        return n;
    };
    FeedScene scene;
    scene.area = scene.plot = { 0, 0, 200, 40 };
    SceneBuilder b { scene, scene.plot, scene.plot, {} };
    auto f = snapshotOf (fxt::flanger);
    f.p2 = 1.0f;
    f.p3 = 0.5f;
    const auto model = makeFlangerModel (f, 0.5f);
    // Two samples per pixel by default. With coarse samples a flat (dry) curve needs nothing
    // more, while the comb is refined where it bends (up to 127 points between two samples).
    EXPECT_EQ (points (adaptiveResponseCurve (b, 0.0f, 1.0f, model, 1.0)), 401);
    EXPECT_EQ (points (adaptiveResponseCurve (b, 0.0f, 1.0f, model, 0.0, 20.0f)), 11);
    const int refined = points (adaptiveResponseCurve (b, 0.0f, 1.0f, model, 1.0, 20.0f));
    EXPECT_GT (refined, 11 + 20);
    EXPECT_LE (refined, 11 + 10 * 127);
    // Every point lies within the clamp of the averaged response.
    const auto bounds = adaptiveResponseCurve (b, 0.0f, 1.0f, model, 1.0).getBounds();
    EXPECT_GE (bounds.getY(), 20.0f - 12.0f - 0.01f);
    EXPECT_LE (bounds.getBottom(), 20.0f + 16.0f + 0.01f);
    EXPECT_NEAR (pixelAveragedResponse (b, model, 0.0, 0.5f), 0.0f, 1e-5f);
}
