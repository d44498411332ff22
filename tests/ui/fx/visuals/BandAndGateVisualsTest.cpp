// The MULTIBAND, GATE and TRANSIENT pictures from fixed snapshots: the rectangles the live
// overlays and the crossover editor use, the band rows, the modelled gate opening, the
// transient test hit and the captions.
#include "../ScenePeek.h"

#include "ui/fx/visuals/builders/GateTransientVisuals.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::peek;

//==============================================================================
TEST (FxMultibandVisual, RowsStripAndBoxes)
{
    const auto s = sceneOf (unit (fxt::multiband, { { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f }, { 6, 0.5f }, { 7, 0.5f } }));
    // Mix column at the left (4..7, gap to 10), the 90 px name column, 2 px off the top,
    // the 16 px axis strip at the bottom.
    expectRect (s.columnRect, 4, 4, 3, 102, "mix column");
    expectRect (s.data.axisStrip, 100, 90, 176, 16, "axis strip");
    expectRect (s.plot, 100, 6, 176, 84, "plot");
    // Rows 26 px high, 2 px apart: HIGH at the top (index 2), LOW at the bottom (index 0).
    expectRect (s.data.bandLanes[2], 100, 6, 176, 26, "high lane");
    expectRect (s.data.bandLanes[1], 100, 34, 176, 26, "mid lane");
    expectRect (s.data.bandLanes[0], 100, 62, 176, 26, "low lane");
    expectRect (s.data.bandMarkers[2], 84, 12, 14, 14, "high marker");
    expectRect (s.data.bandMarkers[0], 84, 68, 14, 14, "low marker");
    expectRect (s.data.crossoverBoxes[1], 37, 12.5f, 40, 13, "high crossover box in the H row");
    expectRect (s.data.crossoverBoxes[0], 37, 68.5f, 40, 13, "low crossover box in the L row");
    EXPECT_FLOAT_EQ (s.data.crossoverHz[0], 120.0f);
    EXPECT_FLOAT_EQ (s.data.crossoverHz[1], 2500.0f);

    EXPECT_EQ (kindsOf (s), (std::vector<int> { InkShade, AccentFill, GridLine, LightFill, Accent2Fill, Accent2Line,
                                              InkShade, AccentFill, InkFill, InkShade }));
    EXPECT_EQ (subPathBounds (itemsOf (s, GridLine)[0]->path).size(), 3u) << "one outline per row";

    // Crossover markers: dashed from the top of the HIGH row to 3 px into the strip.
    const auto markers = itemsOf (s, InkFill)[0]->path.getBounds();
    const float lowX = (float) std::round (std::log (6.0) / std::log (1000.0) * 176 + 100) + 0.5f;
    const float highX = (float) std::round (std::log (125.0) / std::log (1000.0) * 176 + 100) + 0.5f;
    EXPECT_NEAR (markers.getX(), lowX - 0.45f, 0.01f);
    EXPECT_NEAR (markers.getRight(), highX + 0.45f, 0.01f);
    EXPECT_NEAR (markers.getY(), 6, 0.01f);
    EXPECT_LE (markers.getBottom(), 93.0f + 0.01f);

    // The axis: baseline and ten ticks, the decades 4 px long, the last kept inside.
    const auto axis = subPathBounds (itemsOf (s, InkShade).back()->path);
    ASSERT_EQ (axis.size(), 11u);
    expectRect (axis[0], 100, 92, 176, 1, "baseline");
    expectRect (axis[1], 100, 92, 1, 2.5f, "20 Hz");
    EXPECT_FLOAT_EQ (axis[3].getHeight(), 4.0f) << "100 Hz";
    expectRect (axis[10], 275, 92, 1, 2.5f, "20 kHz");

    // The highest XOVER LOW keeps the high crossover an octave above it.
    const auto wide = sceneOf (unit (fxt::multiband, { { 6, 1.0f }, { 7, 0.0f } }));
    EXPECT_NEAR (wide.data.crossoverHz[0], 720.0f, 0.01f);
    EXPECT_NEAR (wide.data.crossoverHz[1], 1440.0f, 0.02f);
}

TEST (FxMultibandVisual, BandsByDepthAndGain)
{
    // No depth: minimum blocks and box, the faintest opacities.
    auto s = sceneOf (unit (fxt::multiband, { { 0, 0.0f }, { 2, 1.0f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f } }));
    EXPECT_FLOAT_EQ (itemsOf (s, LightFill)[0]->opacity, 0.14f);
    EXPECT_FLOAT_EQ (itemsOf (s, Accent2Fill)[0]->opacity, 0.07f);
    EXPECT_FLOAT_EQ (itemsOf (s, Accent2Line)[0]->opacity, 0.22f);
    const auto blocks = subPathBounds (itemsOf (s, LightFill)[0]->path);
    // xEnd = 176 x 30 / 72 + 100 - 0.5 = 172.83: blocks from 101 every 9 px while they fit.
    ASSERT_EQ (blocks.size(), 3u * 8u);
    expectRect (blocks[0], 101, 19 - 5.75f / 2 - 1, 8, 5.75f, "first block, 0.25 x 23 high");
    EXPECT_FLOAT_EQ (blocks[7].getRight(), 172.0f) << "the last whole block before -42 dB";
    const auto box = subPathBounds (itemsOf (s, Accent2Fill)[0]->path);
    ASSERT_EQ (box.size(), 3u);
    expectRect (box[0], 100 + 176 * 48 / 72.0f, 19 - 5.75f / 2 - 1, 275 - (100 + 176 * 48 / 72.0f), 5.75f, "squash box");
    EXPECT_TRUE (itemsOf (s, AccentFill).size() == 2 && itemsOf (s, AccentFill)[1]->path.isEmpty()) << "no gain lines at 0 dB";
    EXPECT_EQ (labelOf (s, 0), "H");
    EXPECT_EQ (labelOf (s, 1), "M");
    EXPECT_EQ (labelOf (s, 2), "L");
    EXPECT_NEAR (s.labels[0].y, (19 - 4) / 102.0f, 1e-6);
    EXPECT_EQ (s.labels[0].anchor, -1);

    // Full depth and upward: tall blocks and box, the strongest opacities; the gains +18 and -18 dB.
    s = sceneOf (unit (fxt::multiband, { { 0, 1.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 0.0f }, { 4, 0.5833f }, { 5, 1.0f } }));
    EXPECT_NEAR (itemsOf (s, LightFill)[0]->opacity, 0.5f, 1e-6);
    EXPECT_NEAR (itemsOf (s, Accent2Fill)[0]->opacity, 0.23f, 1e-6);
    EXPECT_NEAR (itemsOf (s, Accent2Line)[0]->opacity, 0.72f, 1e-6);
    EXPECT_NEAR (subPathBounds (itemsOf (s, LightFill)[0]->path)[0].getHeight(), 23.0f, 1e-4);
    EXPECT_EQ (labelOf (s, 0), "H +18");
    EXPECT_EQ (labelOf (s, 1), "M +3");
    EXPECT_EQ (labelOf (s, 2), "L -18");
    EXPECT_EQ (labelOf (s, 3), "TIME 12/360ms");

    const float p = 176 * 39 / 72.0f + 100;
    const auto gains = subPathBounds (itemsOf (s, AccentFill)[1]->path);
    ASSERT_EQ (gains.size(), 3u);
    expectRect (gains[0], p, 6 + 26 - 2.5f, 176 * 18 / 72.0f, 2, "HIGH +18: -33 to -15 dB");
    expectRect (gains[2], p - 176 * 18 / 72.0f, 62 + 26 - 2.5f, 176 * 18 / 72.0f, 2, "LOW -18: -51 to -33 dB");
    const auto ticks = subPathBounds (itemsOf (s, InkShade)[1]->path);
    expectRect (ticks[1], p - 0.5f, 34 + 22, 1, 4, "the -33 dB tick of the MID row");

    // Hatching: 45-degree lines inside the box.
    for (const auto& line : subPathBounds (itemsOf (s, Accent2Line)[0]->path))
    {
        EXPECT_NEAR (line.getWidth(), line.getHeight(), 1e-3);
        EXPECT_GE (line.getX(), 100 + 176 * 48 / 72.0f - 1e-3);
        EXPECT_LE (line.getRight(), 275 + 1e-3);
    }

    s = sceneOf (unit (fxt::multiband, { { 1, 0.5f } }));
    EXPECT_EQ (labelOf (s, 3), "TIME 1.9/57ms");
    EXPECT_NEAR (s.labels[3].y, (8 + 90 - 4) / 102.0f, 1e-6) << "centred in the axis strip";
}

//==============================================================================
TEST (FxGateVisual, ColumnLinesAndCaptions)
{
    struct Case
    {
        float p0, p2;
        float openV, closeV;
        const char* threshold;
        const char* hold;
    };
    const Case cases[] = {
        { 1.0f, 0.5f, 6 / 70.0f, 12 / 70.0f, "-6dB", "HOLD 250ms" },
        { 0.0f, 0.0f, 1.0f, 1.0f, "-70dB", "HOLD 0.0ms" },
        { 0.5f, 1.0f, 38 / 70.0f, 44 / 70.0f, "-38dB", "HOLD 500ms" },
    };
    for (const auto& c : cases)
    {
        const auto s = sceneOf (unit (fxt::gate, { { 0, c.p0 }, { 2, c.p2 } }));
        // 12 px label row; the 40 px live column and an 8 px gap at the left.
        expectRect (s.plot, 52, 16, 224, 90, "plot");
        expectRect (s.data.markerRect, 4, 19, 40, 84, "live column");
        EXPECT_FLOAT_EQ (s.data.dotXA, 16);
        EXPECT_FLOAT_EQ (s.data.dotXB, 32);
        EXPECT_EQ (kindsOf (s), (std::vector<int> { GridLine, GridFill, InkFill, GridLine, InkCurve, GlowCurve }));

        const auto rails = subPathBounds (itemsOf (s, GridLine)[0]->path);
        ASSERT_EQ (rails.size(), 2u);
        expectRect (rails[0], 16, 19, 0, 84, "rail through dot A");
        expectRect (rails[1], 32, 19, 0, 84, "rail through dot B");
        EXPECT_NEAR (itemsOf (s, InkFill)[0]->path.getBounds().getCentreY(), 19 + 84 * c.openV, 0.01f) << c.threshold;
        EXPECT_NEAR (itemsOf (s, GridFill)[0]->path.getBounds().getCentreY(), 19 + 84 * c.closeV, 0.01f) << c.threshold;
        EXPECT_EQ (subPathBounds (itemsOf (s, GridLine)[1]->path).size(), 7u) << "a line every 100 ms";

        EXPECT_EQ (labelOf (s, 0), c.threshold);
        EXPECT_EQ (labelOf (s, 1), c.hold);
        EXPECT_EQ (s.labels[1].anchor, 1);
        EXPECT_FLOAT_EQ (s.labels[1].x, 1.0f);
    }
}

TEST (FxGateVisual, ModelledOpening)
{
    // Attack 0.1 ms, hold to 120 ms, release 5 ms; half wet.
    const auto s = sceneOf (unit (fxt::gate, { { 0, 0.5f } }, 0.5f));
    const auto bright = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    const auto grey = pointsOf (itemsOf (s, InkCurve)[0]->path);
    ASSERT_EQ (bright.size(), 897u); // 224 / 0.25 + 1
    const auto yAt = [&] (const std::vector<juce::Point<float>>& pts, double ms) { return pts[(size_t) std::lround (ms / 800 * 896)].y; };
    EXPECT_NEAR (yAt (bright, 10), 16 + 90 * 0.96f, 1e-3) << "shut before 20 ms";
    EXPECT_NEAR (yAt (bright, 60), 16 + 90 * 0.04f, 1e-3) << "open";
    EXPECT_NEAR (yAt (bright, 400), 16 + 90 * 0.96f, 1e-3) << "closed again after the release";
    EXPECT_NEAR (yAt (grey, 10), 16 + 90 * (0.96f - 0.5f * 0.92f), 1e-3) << "the dry half passes";
    EXPECT_NEAR (yAt (grey, 60), 16 + 90 * 0.04f, 1e-3);

    // Dry: the grey curve is flat at the top.
    const auto dry = sceneOf (unit (fxt::gate, { { 0, 0.5f } }, 0.0f));
    for (const auto& p : pointsOf (itemsOf (dry, InkCurve)[0]->path))
        ASSERT_NEAR (p.y, 16 + 90 * 0.04f, 1e-3);

    // A long release runs off the right edge still open-ish; the hold ends at 620 ms.
    const auto slow = sceneOf (unit (fxt::gate, { { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f } }));
    const auto pts = pointsOf (itemsOf (slow, GlowCurve)[0]->path);
    const double g = (1 - std::exp (-(600.0 - 20) / 50.0));
    EXPECT_NEAR (yAt (pts, 600), 16 + 90 * (0.96 - g * 0.92), 1e-2);
    EXPECT_LT (pts.back().y, 16 + 90 * 0.5f);
}

//==============================================================================
TEST (FxTransientVisual, NeutralSettingsPassTheHitUnchanged)
{
    const auto u = unit (fxt::transient, { { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 8, 0.5f } });
    const auto hit = simulateTransientHit (u);
    for (size_t i = 0; i < hit.in.size(); i += 97)
        ASSERT_NEAR (hit.wet[i], hit.in[i], 1e-6) << i;
    EXPECT_FLOAT_EQ (hit.in[399], 0.0f) << "silent before 25 ms";
    EXPECT_NEAR (hit.in[400], 0.5f, 1e-6) << "the hit's peak";

    const auto s = sceneOf (u);
    // The area loses 10 px for the gain meter, then the 12 px label row.
    expectRect (s.plot, 4, 16, 262, 90, "plot");
    expectRect (s.data.markerRect, 4, 16, 262, 90, "marker rect");
    EXPECT_EQ (kindsOf (s), (std::vector<int> { InkBox, AccentFillB, GlowCurve })) << "no faint curve at 100 % wet";
    ASSERT_EQ (s.data.hitInY.size(), 263u);
    ASSERT_EQ (s.data.hitOutY.size(), 263u);
    for (size_t c = 0; c < 263; c += 13)
        EXPECT_NEAR (s.data.hitInY[c], s.data.hitOutY[c], 1e-3);
    // The loudest point (0.5) stands 0.9 above the 0.95 baseline.
    const float k = std::min (0.9f / std::sqrt (1.0f), 0.6f);
    EXPECT_NEAR (*std::min_element (s.data.hitInY.begin(), s.data.hitInY.end()), 16 + 90 * (0.95f - k), 0.5f);
    EXPECT_NEAR (s.data.hitInY[0], 16 + 90 * 0.95f, 1e-3);

    EXPECT_EQ (labelOf (s, 0), "A 0.0dB");
    EXPECT_EQ (labelOf (s, 1), "S 0.0dB");
    EXPECT_EQ (labelOf (s, 2), "SPEED x1.00");
    EXPECT_EQ (s.labels[1].anchor, 0);
    EXPECT_EQ (s.labels[2].anchor, 1);

    // Attack dots sit on the bottom edge where the reference detector counts attack.
    const auto dots = subPathBounds (itemsOf (s, AccentFillB)[0]->path);
    ASSERT_FALSE (dots.empty());
    expectRect (itemsOf (s, AccentFillB)[0]->path.getBounds().withX (0).withWidth (2), 0, 105, 2, 2, "on the bottom edge");
    EXPECT_LT (dots.size(), 32u);
}

TEST (FxTransientVisual, BoostsAndMix)
{
    // +12 dB attack, half wet, fastest speed: the boosted peak sets the scale.
    const auto u = unit (fxt::transient, { { 0, 1.0f }, { 1, 0.25f }, { 2, 0.5f }, { 8, 1.0f } }, 0.5f);
    const auto hit = simulateTransientHit (u);
    const float wetPeak = *std::max_element (hit.wet.begin(), hit.wet.end());
    EXPECT_GT (wetPeak, 0.5f);
    for (size_t i = 0; i < hit.in.size(); i += 101)
        ASSERT_NEAR (hit.out[i], 0.5f * hit.wet[i] + 0.5f * hit.in[i], 1e-6);

    const auto s = sceneOf (u);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { InkBox, AccentFillB, AccentCurve, GlowCurve }));
    EXPECT_FLOAT_EQ (itemsOf (s, AccentCurve)[0]->opacity, 0.4f);
    const float k = std::min (0.9f / std::sqrt (2.0f * wetPeak), 0.6f);
    EXPECT_LT (k, 0.9f);
    EXPECT_NEAR (itemsOf (s, InkBox)[0]->path.getBounds().getY(), 16 + 90 * (0.95f - std::sqrt (1.0f) * k), 0.5f)
        << "the input drawn smaller to keep the boosted peak inside";
    EXPECT_EQ (labelOf (s, 0), "A +12.0dB");
    EXPECT_EQ (labelOf (s, 1), "S -6.0dB");
    EXPECT_EQ (labelOf (s, 2), "SPEED x4.00");

    const auto slow = sceneOf (unit (fxt::transient, { { 8, 0.0f } }));
    EXPECT_EQ (labelOf (slow, 2), "SPEED x0.25");
    EXPECT_EQ (labelOf (slow, 0), "A -12.0dB");
}
