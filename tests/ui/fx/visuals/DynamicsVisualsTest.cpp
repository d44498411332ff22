// The COMPRESSION and DYNAMICS pictures from fixed snapshots: layout, the gain-reduction
// bar, the curves' levels, which items appear in which state, the captions, and the data
// the live overlays read.
#include "../ScenePeek.h"

#include "engine/fx/units/Compressor.h"
#include "engine/fx/units/Dynamics.h"
#include "ui/fx/visuals/builders/DynamicsVisuals.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::peek;

namespace
{
// Normalised values for the knob readings the captions show.
const float ratio4p5 = (float) (std::log (4.5) / std::log (20.0));
const float attack1p2 = (float) (std::log (12.0) / std::log (1000.0));
const float release250 = (float) (std::log (25.0) / std::log (100.0));

float curveDbAtY (float y, const Rect& c) { return 72.0f * (1.0f - (y - c.getY()) / c.getHeight()) - 72.0f; }
} // namespace

TEST (FxCompressionVisual, LayoutBarAndTicks)
{
    const auto s = sceneOf (unit (fxt::compression, { { 0, 0.5f }, { 1, ratio4p5 } }), 200, 60);
    // Drawing area (4, 4, 192, 52): the 14 px bar column and a 4 px gap at the right.
    expectRect (s.plot, 4, 4, 174, 52, "plot");
    expectRect (s.curveArea, 4, 4, 174, 52, "curve area");
    expectRect (s.area, 4, 4, 192, 52, "the label frame stays");
    // bx = round(4 + 192 - 14 + 7 - 2.5) = 187, barH = 52 - 14.
    expectRect (s.data.grMeter, 187, 6, 5, 38, "bar");

    const auto ticks = subPathBounds (itemsOf (s, InkShade).at (0)->path);
    ASSERT_EQ (ticks.size(), 4u);
    const float tickY[] = { 7, 18, 29, 39 }; // round(36 x o / 20 + 7)
    for (size_t i = 0; i < 4; ++i)
        expectRect (ticks[i], 183.5f, tickY[i], 2.5f, 1, "tick");
    EXPECT_FLOAT_EQ (itemsOf (s, InkShade)[0]->opacity, 0.8f);

    const auto& gr = s.labels[2];
    EXPECT_EQ (gr.text, "GR");
    EXPECT_NEAR (gr.x, (189.5f - 4) / 192, 1e-5);
    EXPECT_NEAR (gr.y, (6 + 38 + 6 - 4.0f) / 52, 1e-5);
    EXPECT_EQ (gr.anchor, 0);
    EXPECT_EQ (gr.style, 0);
}

TEST (FxCompressionVisual, CaptionsTable)
{
    struct Case
    {
        float p0, p1, p2, p3;
        const char* top;
        const char* times;
    };
    const Case cases[] = {
        { 0.5f, ratio4p5, attack1p2, release250, "-24dB 4.5:1", "A 1.2ms R 250ms" },
        { 1.0f, 0.0f, 0.0f, 0.0f, "0dB 1.0:1", "A 0.1ms R 10ms" },
        { 0.0f, 0.98f, 1.0f, 1.0f, "-48dB LIMIT", "A 100ms R 1.0s" },
        { 0.25f, 1.0f, 0.5f, 0.5f, "-36dB LIMIT", "A 3.2ms R 100ms" },
        { 0.5f, 0.97f, 0.5f, 0.5f, "-24dB 18.3:1", "A 3.2ms R 100ms" },
    };
    for (const auto& c : cases)
    {
        const auto s = sceneOf (unit (fxt::compression, { { 0, c.p0 }, { 1, c.p1 }, { 2, c.p2 }, { 3, c.p3 } }));
        EXPECT_EQ (labelOf (s, 0), c.top);
        EXPECT_EQ (labelOf (s, 1), c.times);
        EXPECT_EQ (s.labels[0].anchor, -1);
        EXPECT_FLOAT_EQ (s.labels[0].y, 0.1f);
        EXPECT_FLOAT_EQ (s.labels[1].y, 0.3f);
    }
}

TEST (FxCompressionVisual, AxisFollowsTheMakeUpGain)
{
    // +12 dB of make-up: the axis spans -60..+12, so 0 dB sits 12/72 below the top.
    EXPECT_NEAR (compressorLevelY (0.0f, 1.0f), 12.0f / 72.0f, 1e-6);
    EXPECT_NEAR (compressorLevelY (-60.0f, 1.0f), 1.0f, 1e-6);
    EXPECT_NEAR (compressorLevelY (12.0f, 1.0f), 0.0f, 1e-6);
    // -12 dB: the bottom drops to -72.
    EXPECT_NEAR (compressorLevelY (-60.0f, 0.0f), 60.0f / 72.0f, 1e-6);
    EXPECT_NEAR (compressorLevelY (0.0f, 0.5f), 0.0f, 1e-6);
    EXPECT_NEAR (compressorLevelY (-90.0f, 0.5f), 1.0f, 1e-6) << "clamped";

    auto u = unit (fxt::compression, { { 0, 0.5f }, { 1, ratio4p5 }, { 5, 1.0f } });
    EXPECT_NEAR (u.compressorOutDb (-50.0f), -38.0f, 1e-4) << "12 dB above the input below the threshold";
    const auto s = sceneOf (u, 200, 60);
    // The threshold line and the 1:1 line are dashed apart: nothing joins the 1:1 line's
    // end (1, 12/72) to the threshold line's top (0.52 at -28.8 dB).
    const auto apart = sceneOf (unit (fxt::compression, { { 0, 0.4f }, { 1, 1.0f }, { 5, 1.0f } }, 0.6f));
    for (const auto& dash : subPathBounds (itemsOf (apart, GridFill).at (0)->path))
        ASSERT_LE (std::max (dash.getWidth(), dash.getHeight()), 4.0f) << "every piece is one 3 px dash";
    // The curve starts 12 dB above -60 dB in: 12 / 72 of the height above the bottom.
    EXPECT_NEAR (pointsOf (itemsOf (s, GlowCurve)[0]->path).front().y, 4 + 52 * (1 - 12.0f / 72.0f), 1e-3);
}

TEST (FxCompressionVisual, CurvesByMix)
{
    // 100 % wet: the threshold line, the after-mix curve, no faint curve.
    auto u = unit (fxt::compression, { { 0, 0.5f }, { 1, ratio4p5 }, { 5, 0.5f } }, 1.0f);
    auto s = sceneOf (u, 200, 60);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { InkShade, GridFill, GlowCurve }));
    // 2 x 174 / 0.5 / 2 + 1 points, each at the compressor's output level.
    auto pts = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    ASSERT_EQ (pts.size(), 349u);
    for (size_t i = 0; i < pts.size(); i += 29)
    {
        const float input = (float) i / 348.0f * 60.0f - 60.0f;
        const float expected = palix::fx::compressorCurveDb (input, u.p0, u.p1, u.p4, u.p5);
        EXPECT_NEAR (pts[i].y, 4 + 52 * compressorLevelY (expected, u.p5), 1e-3) << input;
    }
    EXPECT_NEAR (pts.back().y, 4 + 52 * compressorLevelY (-24.0f + 24.0f / 4.5f, u.p5), 1e-3) << "4.5:1 above -24";

    // Limit: nearly flat above the threshold.
    u.p1 = 0.99f;
    s = sceneOf (u, 200, 60);
    pts = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    EXPECT_NEAR (pts.back().y, pts[(size_t) (348 * 36 / 60)].y, 0.2f);

    // Dry: the after-mix curve lies on the 1:1 line, the faint one is the compressor's.
    u = unit (fxt::compression, { { 0, 0.5f }, { 1, ratio4p5 }, { 5, 0.5f } }, 0.0f);
    s = sceneOf (u, 200, 60);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { InkShade, GridFill, AccentCurve, GlowCurve }));
    EXPECT_FLOAT_EQ (itemsOf (s, AccentCurve)[0]->opacity, 0.4f);
    pts = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    for (size_t i = 0; i < pts.size(); i += 17)
        EXPECT_NEAR (pts[i].y, 4 + 52 * (1.0f - (float) i / 348.0f), 1e-3);

    // Half wet: dry and compressed summed in amplitude.
    u.mix = 0.5f;
    const float r = palix::fx::compressorCurveDb (-6.0f, u.p0, u.p1, u.p4, u.p5);
    const float sum = 0.5f * std::pow (10.0f, -6.0f / 20) + 0.5f * std::pow (10.0f, r / 20);
    EXPECT_NEAR (u.compressorOutDb (-6.0f), 20 * std::log10 (sum), 1e-4);
}

//==============================================================================
TEST (FxDynamicsVisual, AreasBarAndHistory)
{
    const auto s = sceneOf (unit (fxt::dynamics));
    // Panel 280 x 110: W = 272 - 18, 30 px of axis labels, R = 224, the curve 0.6 R wide.
    expectRect (s.curveArea, 34, 4, 134, 88, "curve");
    expectRect (s.plot, 34, 4, 134, 88, "plot");
    expectRect (s.data.grMeter, 267, 6, 5, 88, "bar");
    // The side area starts 0.6 R + 7 in: (175, 4, 83, 102); the history sits under the figures.
    expectRect (s.data.grHistory, 175, 23, 83, 82, "history");
    EXPECT_EQ (labelOf (s, 2), "GR");

    // The curve's y per column: 135 entries from -60 dB (out -60) to 0 dB (the COMP
    // starter's -17 dB).
    ASSERT_EQ (s.data.curveY.size(), 135u);
    EXPECT_NEAR (s.data.curveY.front(), 4 + 88 * (60.0f / 72.0f), 1e-3);
    EXPECT_NEAR (s.data.curveY.back(), 4 + 88 * (17.0f / 72.0f), 1e-3);
    EXPECT_NEAR (curveDbAtY (s.data.curveY[(size_t) std::lround (134 * 36 / 60.0)], s.curveArea), -24.0f, 0.25f);

    // Too narrow for a curve (R = 0): two entries, for -60 and 0 dB, at the bottom-left x.
    const auto narrow = sceneOf (unit (fxt::dynamics), 50, 110);
    EXPECT_FLOAT_EQ (narrow.curveArea.getWidth(), 0.0f);
    EXPECT_EQ (narrow.data.curveY.size(), 2u);
}

TEST (FxDynamicsVisual, ItemsByState)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<int, float>> params;
        float mix;
        std::vector<int> kinds;
        const char* gate;
    };
    const Case cases[] = {
        { "stage off, gate off, 100 % wet", { { 5, 0.5f }, { 6, 0.5f } }, 1.0f,
          { InkShade, InkShade, GridFill, GlowCurve, InkShade, AccentCurve }, "" },
        { "gate on at -30 dB", { { 0, 0.505f }, { 5, 0.5f }, { 6, 0.5f } }, 1.0f,
          { InkShade, InkShade, GridFill, InkShade, AccentCurve, GlowCurve, InkShade, AccentCurve }, "GATE -30dB" },
        { "half wet: the heard curve", { { 5, 0.5f }, { 6, 0.5f } }, 0.5f,
          { InkShade, InkShade, GridFill, AccentCurve, GlowCurve, InkShade, AccentCurve }, "" },
        { "input gain: the heard curve", { { 5, 0.75f }, { 6, 0.5f } }, 1.0f,
          { InkShade, InkShade, GridFill, AccentCurve, GlowCurve, InkShade, AccentCurve }, "" },
        { "stage at -48 dB 4:1: band, dashed curve alone, full curve",
          { { 5, 0.5f }, { 6, 0.5f }, { 7, 0.2f }, { 8, 0.4628f } }, 1.0f,
          { InkShade, InkShade, GridFill, HouseAccentFill, InkFill, GlowCurve, InkShade, AccentCurve }, "" },
        { "stage above every output: no band", { { 5, 0.5f }, { 6, 0.5f }, { 7, 1.0f }, { 8, 0.5f } }, 1.0f,
          { InkShade, InkShade, GridFill, InkFill, GlowCurve, InkShade, AccentCurve }, "" },
        { "ratio not a number: stage off", { { 5, 0.5f }, { 6, 0.5f }, { 7, 0.2f }, { 8, std::nanf ("") } }, 1.0f,
          { InkShade, InkShade, GridFill, GlowCurve, InkShade, AccentCurve }, "" },
    };
    for (const auto& c : cases)
    {
        const auto s = sceneOf (unit (fxt::dynamics, c.params, c.mix));
        EXPECT_EQ (kindsOf (s), c.kinds) << c.what;
        EXPECT_EQ (labelOf (s, 4), c.gate) << c.what;
    }

    // The gate: shaded to its left, its line half a pixel in, its caption at the curve's corner.
    const auto s = sceneOf (unit (fxt::dynamics, { { 0, 0.505f } }));
    const float gx = std::round (30.0f / 60.0f * 134 + 34);
    expectRect (itemsOf (s, InkShade)[2]->path.getBounds(), 34, 4, gx - 34, 88, "shade");
    EXPECT_FLOAT_EQ (itemsOf (s, InkShade)[2]->opacity, 0.3f);
    expectRect (itemsOf (s, AccentCurve)[0]->path.getBounds(), gx + 0.5f, 4, 0, 88, "gate line");
    EXPECT_NEAR (s.labels[4].x, (34 + 4 - 4.0f) / 272, 1e-5);
    EXPECT_NEAR (s.labels[4].y, (4 + 6 - 4.0f) / 102, 1e-5);
    // Below the gate the curve sits on the floor.
    EXPECT_NEAR (s.data.curveY[10], 4 + 88, 1e-3);
}

TEST (FxDynamicsVisual, CurveLookupAndStage)
{
    auto u = unit (fxt::dynamics);
    loadDynamicsCurve (u);
    EXPECT_NEAR (dynamicsCurveDb (-24.0f), -24.0f, 1e-3);
    EXPECT_NEAR (dynamicsCurveDb (-60.0f), -60.0f, 1e-3);
    EXPECT_NEAR (dynamicsCurveDb (-80.0f), -60.0f, 1e-3) << "below -60 reads -60";
    EXPECT_NEAR (dynamicsCurveDb (6.0f), -17.0f, 1e-3) << "above 0 reads 0";
    EXPECT_NEAR (dynamicsCurveDb (std::nanf ("")), -60.0f, 1e-3);

    // The stage at -48 dB, 4:1, no knee.
    u.p7 = 0.2f;
    u.p8 = (float) (std::log (4.0) / std::log (20.0));
    const auto stage = DynamicsStage::of (u);
    ASSERT_TRUE (stage.on);
    EXPECT_NEAR (stage.gainDb (-40.0f), -6.0f, 1e-3);
    EXPECT_NEAR (stage.gainDb (-50.0f), 0.0f, 1e-6);
    EXPECT_NEAR (dynamicsFullDb (-1000.0f, stage, -24.0f), -24.0f - 18.0f, 1e-3);
    EXPECT_FLOAT_EQ (dynamicsFullDb (-30.0f, stage, -40.0f), -72.0f) << "shut below the gate";
    EXPECT_FALSE (DynamicsStage::of (unit (fxt::dynamics, { { 8, 0.003f } })).on);

    // The full curve runs 18 dB under the dashed one at -24 dB in.
    const auto s = sceneOf (u);
    const auto full = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    const size_t at = full.size() * 36 / 60;
    EXPECT_NEAR (curveDbAtY (full[at].y, s.curveArea), -42.0f, 0.5f);
}

TEST (FxDynamicsVisual, EnvelopeSketch)
{
    // Attack 0, hold off, release 0: 3 + 0 + 8 px; depth round(0.55 x 82) = 45.
    auto s = sceneOf (unit (fxt::dynamics, { { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f } }));
    auto line = itemsOf (s, AccentCurve).back();
    EXPECT_FLOAT_EQ (line->opacity, 0.55f);
    auto pts = pointsOf (line->path);
    ASSERT_EQ (pts.size(), 3u + 8u);
    EXPECT_EQ (pts[0], juce::Point<float> (178, 24));
    EXPECT_EQ (pts[1], juce::Point<float> (181, 69));
    EXPECT_EQ (pts[2], juce::Point<float> (181, 69));
    EXPECT_NEAR (pts.back().x, 189, 1e-4);
    EXPECT_NEAR (pts.back().y, 24 + 45 * std::exp (-4.0f), 1e-4);
    const auto shade = itemsOf (s, InkShade).back();
    EXPECT_FLOAT_EQ (shade->opacity, 0.22f);
    const auto shaded = pointsOf (shade->path);
    ASSERT_EQ (shaded.size(), pts.size() + 1) << "the sketch, back up to its start line";
    EXPECT_EQ (shaded.back(), juce::Point<float> (189, 24));

    // Everything long: 16 + 16 + 38 = 70 px fits 77; in a narrower side area they shrink to fit.
    s = sceneOf (unit (fxt::dynamics, { { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f } }), 220, 110);
    const float avail = std::max (s.data.grHistory.getWidth() - 6, 8.0f);
    pts = pointsOf (itemsOf (s, AccentCurve).back()->path);
    EXPECT_NEAR (pts.back().x - pts.front().x, avail, 1e-3);

    // A history strip under 8 px: no sketch.
    s = sceneOf (unit (fxt::dynamics), 280, 30);
    EXPECT_LT (s.data.grHistory.getHeight(), 8.0f);
    for (const auto* item : itemsOf (s, AccentCurve))
        EXPECT_NE (item->opacity, 0.55f);
}
