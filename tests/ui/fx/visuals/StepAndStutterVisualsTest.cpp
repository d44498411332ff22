// The GATER step picture (bars, gain lines, beat grid, the live overlay's step data) and the
// STUTTER loop picture (windows, repeats and grains, the model in the scene data, labels).
#include "../VisualsTestKit.h"

#include "ui/fx/visuals/builders/GaterStepsVisual.h"
#include "ui/fx/visuals/builders/StutterVisual.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::test;

namespace
{
UnitSnapshot steps (int count)
{
    auto s = snapshotOf (fxt::gater);
    s.p9 = 1.0f;
    s.p1 = 1.0f;
    s.p3 = 0.5f;
    s.p4 = 0.5f;
    s.p5 = 0.0f;
    s.gater.steps = count;
    for (int i = 0; i < 32; ++i)
        s.gater.levels[(size_t) i] = (uint8_t) ((i * 37) % 101);
    return s;
}

std::vector<Rect> bars (const FeedScene& scene) { return subPathBounds (itemsOf (scene, InkShade).front()->path); }

UnitSnapshot stutter (bool synced)
{
    auto s = snapshotOf (fxt::stutter);
    s.synced = synced ? 1 : 0;
    s.tempo = synced ? 120.0f : 0.0f;
    s.p1 = 1.0f;
    s.p2 = 1.0f;
    s.p7 = 7.0f / 12.0f; // REFRESH 2 s
    return s;
}
} // namespace

TEST (FxGaterStepsVisual, StepCountAndPlot)
{
    for (const auto& [count, shown] : { std::pair { 0, 1 }, std::pair { -3, 1 }, std::pair { 16, 16 }, std::pair { 40, 32 } })
    {
        const auto scene = sceneOf (steps (count));
        EXPECT_EQ (scene.data.stepCount, shown) << count;
        EXPECT_EQ ((int) bars (scene).size(), shown) << count;
        EXPECT_EQ (scene.data.stepPlot, Rect (4, 26, 272, 80));
        EXPECT_EQ (scene.plot, scene.data.stepPlot);
    }
    const auto scene = sceneOf (steps (8));
    const std::vector<int> expected { GridLine, GridFill, InkShade, AccentFill, GlowCurve };
    EXPECT_EQ (kindsOf (scene), expected);
    for (const auto& item : scene.items)
        EXPECT_FALSE (item.modelOnly);
}

TEST (FxGaterStepsVisual, BarsFollowSwingAndLevels)
{
    auto s = steps (8);
    s.gater.levels[3] = 0;
    const float sw = 272.0f / 8.0f;
    auto even = bars (sceneOf (s));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (even[(size_t) i].getWidth(), sw - 1, 1e-3f) << i;
        EXPECT_NEAR (even[(size_t) i].getX(), 4 + (float) i * sw + 0.5f, 1e-3f) << i;
    }
    EXPECT_FLOAT_EQ (even[3].getHeight(), 1.5f) << "a silent step still shows";
    EXPECT_NEAR (even[1].getHeight(), 37 * 80 / 100.0f, 1e-3f);

    s.p4 = 1.0f; // odd steps half a step late
    const auto swung = bars (sceneOf (s));
    EXPECT_NEAR (swung[1].getX(), 4 + 1.5f * sw + 0.5f, 1e-3f);
    EXPECT_NEAR (swung[1].getWidth(), 0.5f * sw - 1, 1e-3f);
    EXPECT_NEAR (swung[0].getWidth(), 1.5f * sw - 1, 1e-3f);
    EXPECT_NEAR (swung[7].getRight(), 4 + 272 - 0.5f, 1e-3f) << "the last bar ends at the right edge";
    EXPECT_FLOAT_EQ (sceneOf (s).data.stepSwing, 0.5f);
}

TEST (FxGaterStepsVisual, GainLines)
{
    auto s = steps (8);
    // DEPTH 0 or MIX 0: flat at the top.
    for (auto [depth, mix] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        s.p1 = depth;
        s.mix = mix;
        const auto scene = sceneOf (s);
        for (const auto& p : scene.data.stepCurve)
            EXPECT_FLOAT_EQ (p.y, scene.plot.getY());
    }
    s.p1 = 1.0f;
    s.mix = 1.0f;

    // The corners: start, two per inner step, end; SMOOTH 0 gives vertical edges.
    auto scene = sceneOf (s);
    const auto& c = scene.data.stepCurve;
    ASSERT_EQ (c.size(), 2u + 2u * 7u);
    EXPECT_EQ (c.front().x, scene.plot.getX());
    EXPECT_EQ (c.back().x, scene.plot.getRight());
    for (size_t i = 1; i + 1 < c.size(); i += 2)
        EXPECT_FLOAT_EQ (c[i].x, c[i + 1].x);
    EXPECT_NEAR (c[2].y, scene.plot.getBottom() - 0.37f * 80.0f, 1e-3f) << "step 1 at 37 %";
    s.p5 = 1.0f;
    scene = sceneOf (s);
    EXPECT_NEAR (scene.data.stepCurve[2].x - scene.data.stepCurve[1].x, 0.9f * 34.0f, 1e-3f);

    // OFFSET rotates the second channel; only an offset or ping-pong draws its line.
    s.p3 = 0.5f;
    EXPECT_TRUE (itemsOf (sceneOf (s), InkCurve).empty());
    for (auto [offset, shift] : { std::pair { 1.0f, 8 }, std::pair { 0.0f, -8 } })
    {
        s.p3 = offset;
        EXPECT_EQ (itemsOf (sceneOf (s), InkCurve).size(), 1u);
        const GaterStepGain gain (s);
        EXPECT_EQ (gain.offset, shift);
        auto wide = steps (16);
        wide.p3 = offset;
        const GaterStepGain g16 (wide);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ (g16 (i, true), g16 (((i + shift) % 16 + 16) % 16, false)) << i;
    }

    // PING-PONG: odd bars in the second colour, each channel blocked on the other's steps.
    s.p3 = 0.5f;
    s.p6 = 1.0f;
    scene = sceneOf (s);
    EXPECT_EQ (subPathCount (itemsOf (scene, AccentFill).front()->path), 4);
    EXPECT_EQ (itemsOf (scene, InkCurve).size(), 1u);
    const GaterStepGain gain (s);
    EXPECT_FLOAT_EQ (gain (1, false), 0.0f);
    EXPECT_FLOAT_EQ (gain (0, true), 0.0f);
}

TEST (FxGaterStepsVisual, BeatGrid)
{
    auto s = steps (16);
    s.p0 = 0.5f; // 16.075 steps a second at 120 BPM: about 2 beats a pass
    s.tempo = 120.0f;
    EXPECT_EQ (subPathCount (itemsOf (sceneOf (s), GridLine).front()->path), 1);
    s.p0 = 0.0f; // 0.1 steps a second: 320 beats, drawn every 4
    EXPECT_EQ (subPathCount (itemsOf (sceneOf (s), GridLine).front()->path), 79);
    s.gater.steps = 32;
    s.tempo = 600.0f; // 3200 beats: the grid stops at 399 lines
    EXPECT_EQ (subPathCount (itemsOf (sceneOf (s), GridLine).front()->path), 399);
}

TEST (FxStutterVisual, TooSmallShowsOnlyTheColumn)
{
    for (auto [w, h] : { std::pair { 111.0f, 110.0f }, std::pair { 280.0f, 41.0f } })
    {
        const auto scene = sceneOf (stutter (false), w, h);
        EXPECT_TRUE (scene.data.slots.empty());
        for (const auto& item : scene.items)
            EXPECT_TRUE (item.kind == InkShade || item.kind == AccentFill);
        EXPECT_LE (scene.items.size(), 2u);
    }
    EXPECT_FALSE (sceneOf (stutter (false), 112.0f, 42.0f).data.slots.empty());
}

TEST (FxStutterVisual, ChanceAndReverseAreFixed)
{
    auto s = stutter (false);
    s.p1 = 0.0f;
    auto scene = sceneOf (s);
    EXPECT_EQ (subPathCount (itemsOf (scene, InkShade)[1]->path), 2) << "both windows as hairlines";
    EXPECT_TRUE (itemsOf (scene, AccentFill).back()->path.isEmpty());
    s.p1 = 1.0f;
    scene = sceneOf (s);
    EXPECT_TRUE (itemsOf (scene, InkShade)[1]->path.isEmpty());
    for (const auto& r : scene.data.slots)
        EXPECT_TRUE (r.fires);

    // A chance in between fires a window when it beats that window's hash value.
    const float h0 = stutterUnit (0x9E3779B1u ^ 0x6D02Eu), h1 = stutterUnit ((2u * 0x9E3779B1u) ^ 0x6D02Eu);
    s.p1 = (h0 + h1) / 2;
    scene = sceneOf (s);
    EXPECT_EQ (scene.data.slots.front().fires, s.p1 > h0);
    EXPECT_EQ (scene.data.slots.back().fires, s.p1 > h1);
    EXPECT_NE (scene.data.slots.front().fires, scene.data.slots.back().fires);

    // REVERSE 0 marks nothing; the first repeat is never reversed, pitched or lowered.
    s.p1 = 1.0f;
    s.p5 = 0.0f;
    EXPECT_EQ (itemsOf (sceneOf (s), LightShade).size(), 1u) << "loop markers only";
    s.p5 = 1.0f;
    s.p3 = 1.0f;
    s.p4 = 1.0f;
    scene = sceneOf (s);
    EXPECT_EQ (itemsOf (scene, LightShade).size(), 2u);
    for (const auto& r : scene.data.slots)
        if (r.x == scene.data.slotRows[(size_t) r.window].getX())
        {
            EXPECT_FALSE (r.reversed);
            EXPECT_FLOAT_EQ (r.gain, 1.0f);
            EXPECT_FLOAT_EQ (r.phaseSpan, 1.0f);
        }
        else
            EXPECT_TRUE (r.reversed);
    EXPECT_EQ (stutterMix32 (1u), 0x0c3b6adeu ^ stutterMix32 (1u) ^ 0x0c3b6adeu); // a pure function
}

TEST (FxStutterVisual, RepeatsGainsAndPitch)
{
    // Free: 400 copies in a 2 s REFRESH; repeats never closer than 3 px.
    auto s = stutter (false);
    s.p0 = 0.0f;
    EXPECT_EQ (stutterCopies (s), 400);
    auto scene = sceneOf (s, 288, 110); // plot 200 px: windows of 100 px
    EXPECT_EQ (scene.data.sliceLane.getWidth(), 200.0f);
    int first = 0;
    for (const auto& r : scene.data.slots)
        first += r.window == 0 ? 1 : 0;
    EXPECT_EQ (first, 34);

    // Free DECAY 1: -12 dB for the second repeat and every later one.
    s.p0 = 0.6f; // about 18 copies
    s.p3 = 1.0f;
    scene = sceneOf (s);
    ASSERT_GE (scene.data.slots.size(), 4u);
    EXPECT_FLOAT_EQ (scene.data.slots[0].gain, 1.0f);
    EXPECT_NEAR (scene.data.slots[1].gain, 0.2512f, 1e-3f);
    EXPECT_NEAR (scene.data.slots[3].gain, 0.2512f, 1e-3f);

    // PITCH 1 in free mode: the slot replays faster and wraps; the grains' phases too.
    s.p4 = 1.0f;
    s.p2 = 0.5f;
    scene = sceneOf (s);
    const auto& second = scene.data.slots[1];
    const float gate = 0.05f + 0.95f * 0.5f;
    EXPECT_FLOAT_EQ (second.lengthFraction, gate);
    EXPECT_FLOAT_EQ (second.phaseSpan, 2.0f * gate);
    EXPECT_FLOAT_EQ (scene.data.slots[2].phaseSpan, 4.0f * gate) << "limited to +24 semitones";
    for (float p : scene.data.slots[2].grainPhase)
        EXPECT_TRUE (p >= 0.0f && p < 1.0f);

    // Synced: each repeat a further 12 dB x DECAY down, no floor; pitch shortens the slot.
    auto t = stutter (true);
    t.p0 = 0.99f; // 1/64: four repeats in a quarter-beat window of a one-beat cell
    t.p7 = 0.0f;
    t.p3 = 1.0f;
    t.p4 = 1.0f;
    scene = sceneOf (t);
    ASSERT_GE (scene.data.slots.size(), 3u);
    EXPECT_NEAR (scene.data.slots[2].gain, std::pow (10.0f, -24.0f / 20.0f), 1e-4f);
    EXPECT_FLOAT_EQ (scene.data.slots[1].lengthFraction, 0.5f);
    EXPECT_FLOAT_EQ (scene.data.slots[1].phaseSpan, 1.0f);

    // GATE 0: each repeat sounds 5 % of its slot, with at least one grain.
    t.p2 = 0.0f;
    for (const auto& r : sceneOf (t).data.slots)
    {
        EXPECT_LE (r.lengthFraction, 0.05f);
        EXPECT_GE (r.grainX.size(), 1u);
    }
}

TEST (FxStutterVisual, Labels)
{
    auto s = stutter (false);
    s.p6 = 1.0f;
    auto scene = sceneOf (s);
    EXPECT_EQ (labelOf (scene, 0), "REFRESH 2.0s");
    EXPECT_EQ (labelOf (scene, 1), juce::String (stutterCopies (s)) + " COPIES");
    EXPECT_EQ (labelOf (scene, 2), "");
    EXPECT_EQ (labelOf (scene, 3), "SLICE 5ms");
    EXPECT_EQ (labelOf (scene, 4), "REFRESH");
    EXPECT_EQ (labelOf (scene, 5), "KEYS HELD");
    s.p0 = 1.0f;
    s.p7 = 0.0f;
    EXPECT_EQ (labelOf (sceneOf (s), 1), "1 COPY");

    auto t = stutter (true);
    t.p7 = 0.0f;
    t.p8 = 0.0f;
    t.p9 = 0.3f;
    t.p0 = 0.0f;
    scene = sceneOf (t);
    EXPECT_EQ (labelOf (scene, 0), "RATE 1/4");
    EXPECT_EQ (labelOf (scene, 1), "OFFSET 0/16");
    EXPECT_EQ (labelOf (scene, 2), "LENGTH 1/4");
    EXPECT_TRUE (labelOf (scene, 3).startsWith ("SLICE "));
    EXPECT_EQ (labelOf (scene, 4), "INTERVAL");
    EXPECT_EQ (labelOf (scene, 5), "ALWAYS ON");
    // The label row points: 24 px below the area's top, the slice label under the plot.
    EXPECT_NEAR (scene.labels[0].y * scene.area.getHeight() + scene.area.getY(), scene.area.getY() + 24, 1e-3f);
    const auto& P = scene.data.sliceLane;
    EXPECT_NEAR (scene.labels[3].x * scene.area.getWidth() + scene.area.getX(), P.getRight() - 2, 1e-3f);

    // A division that the engine had to limit shows a star.
    t.tempo = 20.0f;
    t.p0 = 0.0f; // a quarter note lasts 3 s
    EXPECT_TRUE (labelOf (sceneOf (t), 3).endsWith ("*")) << labelOf (sceneOf (t), 3);
}

TEST (FxStepAndStutterVisuals, Gallery)
{
    auto g = steps (16);
    g.gater = palix::GaterPattern::fromPreset (0);
    g.p3 = 0.7f;
    g.p4 = 0.7f;
    g.p5 = 0.3f;
    g.p0 = 0.5f;
    g.tempo = 120.0f;
    galleryPicture (g, "fx-visual-gater-steps", "offset-swing");
    g.p6 = 1.0f;
    g.p3 = 0.5f;
    galleryPicture (g, "fx-visual-gater-steps", "ping-pong");

    auto s = stutter (false);
    s.p0 = 0.45f;
    s.p3 = 0.5f;
    s.p4 = 0.75f;
    s.p5 = 0.5f;
    s.p2 = 0.7f;
    galleryPicture (s, "fx-visual-stutter", "free");
    auto t = stutter (true);
    t.p0 = 0.5f;
    t.p1 = 0.6f;
    t.p3 = 0.3f;
    t.p5 = 0.4f;
    t.p7 = 0.4f;
    t.p8 = 0.3f;
    t.p9 = 0.4f;
    galleryPicture (t, "fx-visual-stutter", "synced");
}
