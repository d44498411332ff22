// The DEGRADE pictures: the crush staircase, its bit and hold labels and noise specks, and
// the tape model with its wow and flutter labels, dropouts and hiss.
#include "../VisualsTestKit.h"

#include "ui/fx/visuals/builders/DegradeVisuals.h"

#include <cmath>
#include <set>

using namespace varn::fxfeed;
using namespace varn::fxfeed::test;

namespace
{
// The arguments are knob positions from 0 to 1, not bits or samples: bits 0 reads "16.0 bit" and 1
// reads "1.0 bit", rate 0 reads "/1" and 1 reads "/64".
UnitSnapshot crush (float bits, float rate, float mix = 1.0f)
{
    auto s = snapshotOf (fxt::degrade);
    s.p0 = bits;
    s.p1 = rate;
    s.mix = mix;
    return s;
}

// Setting p9 to 1 is what turns the crush picture into the tape one; the other settings keep the
// values snapshotOf gives them.
UnitSnapshot tape()
{
    auto s = snapshotOf (fxt::degrade);
    s.p9 = 1.0f;
    return s;
}

// The specks are spread over several items of different opacity, with one sub-path per speck, so
// the total is summed over every AccentFillB item.
int speckCount (const FeedScene& scene)
{
    int n = 0;
    for (const auto* item : itemsOf (scene, AccentFillB))
        n += subPathCount (item->path);
    return n;
}

// The y of every step of the staircase (one per sample, at its right end).
std::vector<float> stairLevels (const FeedScene& scene)
{
    const auto glow = itemsOf (scene, GlowCurve);
    std::vector<float> out;
    // A scene without the curve gives an empty list, which the callers' size checks catch, instead
    // of front() on an empty vector.
    if (glow.empty())
        return out;
    const auto points = pointsOf (glow.front()->path);
    // A flat step has a left and a right point at the same level, so taking the odd indices yields
    // one level per sample: 640 points give 320 levels.
    for (size_t i = 1; i < points.size(); i += 2)
        out.push_back (points[i].y);
    return out;
}
} // namespace

TEST (FxDegradeVisuals, CrushLabels)
{
    struct Case
    {
        float bits, rate;
        const char* bitText;
        const char* holdText;
    };
    // The hold grows geometrically with the knob: 0.5 gives 8, the square root of 64. The NAN row
    // must read exactly like the 0 row.
    for (const auto& c : { Case { 0.0f, 0.0f, "16.0 bit", "/1" }, Case { 0.5f, 0.5f, "12.3 bit", "/8" },
                           Case { 1.0f, 1.0f, "1.0 bit", "/64" }, Case { NAN, NAN, "16.0 bit", "/1" } })
    {
        const auto scene = sceneOf (crush (c.bits, c.rate));
        EXPECT_EQ (labelOf (scene, 0), c.bitText) << c.bits;
        EXPECT_EQ (labelOf (scene, 1), c.holdText) << c.rate;
        EXPECT_FLOAT_EQ (scene.labels[0].x, 1.0f);
        EXPECT_FLOAT_EQ (scene.labels[0].y, 0.12f);
        EXPECT_EQ (scene.labels[0].anchor, 1);
        EXPECT_FLOAT_EQ (scene.labels[1].y, 0.30f);
    }
}

TEST (FxDegradeVisuals, CrushItemsAndTheirOrder)
{
    auto s = crush (0.3f, 0.2f);
    // Noise has to be on here, or the three AccentFillB speck items in the expected list would not
    // be drawn.
    s.p4 = 0.5f;
    const auto scene = sceneOf (s);
    const std::vector<int> expected { GridFill, InkFaintLine, AccentFillB, AccentFillB, AccentFillB, InkCurve, GlowCurve };
    EXPECT_EQ (kindsOf (scene), expected);
    for (size_t i = 1; i < scene.items.size(); ++i)
        EXPECT_TRUE (scene.items[i].modelOnly) << i;
    EXPECT_FALSE (scene.items[0].modelOnly) << "the centre line stays under the live picture";
    EXPECT_FLOAT_EQ (scene.items[2].opacity, 0.35f);
    EXPECT_FLOAT_EQ (scene.items[4].opacity, 0.8f);
    EXPECT_EQ (scene.data.liveArea, scene.plot);
    EXPECT_EQ (scene.plot, Rect (4, 4, 272, 102));
}

TEST (FxDegradeVisuals, CrushStaircase)
{
    const auto plot = sceneOf (crush (0, 0)).plot;
    const auto vOf = [&plot] (float y) { return (y - plot.getY()) / plot.getHeight(); };

    // One bit: every held value rounds to -1, 0 or 1.
    std::set<int> levels;
    for (float y : stairLevels (sceneOf (crush (1.0f, 0.0f))))
        levels.insert (juce::roundToInt (vOf (y) * 1000.0f));
    // In thousandths of the plot height, so that the levels compare as whole numbers: the middle
    // is 500 and full scale lies 360 either side, giving 140 for +1 and 860 for -1.
    EXPECT_EQ (levels, (std::set<int> { 140, 500, 860 }));

    // RATE 1 holds each value for 64 samples: five values across the picture.
    const auto held = stairLevels (sceneOf (crush (0.0f, 1.0f)));
    ASSERT_EQ (held.size(), 320u);
    int changes = 0;
    for (size_t i = 1; i < held.size(); ++i)
        changes += held[i] != held[i - 1] ? 1 : 0;
    // 320 samples / 64 = 5 runs, so 4 changes. The samples held are 0, 64, 128, 192 and 256 of a
    // sine with a period of 160, and no two neighbours among them are equal, so no change goes
    // uncounted.
    EXPECT_EQ (changes, 4);

    // MIX 0: the staircase is the clean sine sample by sample.
    const auto clean = stairLevels (sceneOf (crush (1.0f, 1.0f, 0.0f)));
    ASSERT_EQ (clean.size(), 320u);
    // Bits and rate are both at full, so a trace of the crushed signal would show. The sine peaks
    // at 0.8 of full scale, 0.5 - 0.36 x 0.8 = 0.212 of the height; steps of 17 samples visit
    // varied phases of its two periods.
    for (int i = 0; i < 320; i += 17)
        EXPECT_NEAR (vOf (clean[(size_t) i]), 0.5f - 0.36f * 0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 160.0f), 1e-4f) << i;
}

TEST (FxDegradeVisuals, NoiseSpecksStandStill)
{
    auto s = crush (0.4f, 0.3f);
    // A knob barely off zero (0.001) still counts as no noise. The 0.5 entry must not be replaced
    // by a silent one at the end of the list: s keeps the last value, and the checks below need
    // specks to compare.
    for (const auto& [noise, count] : { std::pair { 0.0f, 0 }, std::pair { 0.001f, 0 }, std::pair { 1.0f, 300 },
                                        std::pair { 0.5f, 170 } })
    {
        s.p4 = noise;
        EXPECT_EQ (speckCount (sceneOf (s)), count) << noise;
    }
    // Two builds of one snapshot must match point for point; positions drawn from a changing
    // random source would make the specks flicker at each rebuild.
    const auto a = sceneOf (s), b = sceneOf (s);
    for (size_t i = 0; i < a.items.size(); ++i)
        EXPECT_EQ (pointsOf (a.items[i].path), pointsOf (b.items[i].path)) << i;
    // Specks are whole pixels inside the plot.
    for (const auto* item : itemsOf (a, AccentFillB))
        for (const auto& r : subPathBounds (item->path))
        {
            EXPECT_EQ (r.getWidth(), 1.0f);
            EXPECT_EQ (r.getX(), std::floor (r.getX()));
            EXPECT_TRUE (a.plot.expanded (1).contains (r)) << r.toString();
        }
}

TEST (FxDegradeVisuals, TapeLabelsAndReels)
{
    auto s = tape();
    struct Case
    {
        float wow, flutter;
        const char* wowText;
        const char* flutterText;
    };
    // Wow follows the square of its knob, 1.6 x 0.5 x 0.5 = 0.4 %. Flutter is not linear either:
    // half way reads 8, not the 7 midway between 4 and 10. Infinity is treated like NAN, as 0.
    for (const auto& c : { Case { 0.0f, 0.0f, "WOW 0.0%", "FLUTTER 4HZ" }, Case { 0.5f, 1.0f, "WOW 0.4%", "FLUTTER 10HZ" },
                           Case { 1.0f, 0.5f, "WOW 1.6%", "FLUTTER 8HZ" }, Case { NAN, INFINITY, "WOW 0.0%", "FLUTTER 4HZ" } })
    {
        s.p5 = c.wow;
        s.p6 = c.flutter;
        const auto scene = sceneOf (s);
        EXPECT_EQ (labelOf (scene, 0), c.wowText);
        EXPECT_EQ (labelOf (scene, 1), c.flutterText);
        EXPECT_EQ (labelOf (scene, 2), "TAPE 15 IPS");
        EXPECT_EQ (scene.labels[2].anchor, -1);
        EXPECT_FLOAT_EQ (scene.labels[2].y, 0.93f);
    }
    // s still holds the NAN and INFINITY of the last case, so the reel box is also shown not to
    // depend on those settings.
    const auto scene = sceneOf (s);
    EXPECT_EQ (scene.data.reelBox, Rect (8, 23, 64, 22));
    EXPECT_EQ (scene.data.liveArea, scene.plot);
}

TEST (FxDegradeVisuals, TapeDropoutsAndHiss)
{
    // Largest distance of the curve from its rest line, at 0.6 of the plot height, within 0.03
    // either side of u. A window is used because a single point could be a zero crossing and look
    // like a dropout. For u = 0.22 it covers points 68 to 90 of 0 to 360.
    const auto swingNear = [] (const FeedScene& scene, float u) {
        const auto points = pointsOf (itemsOf (scene, GlowCurve).front()->path);
        const float base = scene.plot.getY() + 0.6f * scene.plot.getHeight();
        float most = 0.0f;
        for (int i = juce::roundToInt ((u - 0.03f) * 360); i <= juce::roundToInt ((u + 0.03f) * 360); ++i)
            if (i >= 0 && i <= 360)
                most = std::max (most, std::abs (points[(size_t) i].y - base));
        return most;
    };
    auto s = tape();
    s.p3 = 0.0f;
    const auto clear = sceneOf (s);
    s.p3 = 1.0f;
    const auto dropped = sceneOf (s);
    // Each swing is compared with the same stretch of the undropped curve, so the test does not
    // depend on the signal's own height there.
    for (float u : { 0.22f, 0.62f, 0.42f, 0.84f, 0.05f })
        EXPECT_LT (swingNear (dropped, u), 0.1f * swingNear (clear, u)) << u;
    EXPECT_NEAR (swingNear (dropped, 0.74f), swingNear (clear, 0.74f), 0.01f) << "only five dropouts";

    // Hiss: none at 0 or for a value that is not a number, 30..250 specks otherwise.
    s.p4 = 0.0f;
    EXPECT_TRUE (itemsOf (sceneOf (s), AccentFillB).empty());
    s.p4 = NAN;
    EXPECT_TRUE (itemsOf (sceneOf (s), AccentFillB).empty());
    s.p4 = 1.0f;
    EXPECT_EQ (speckCount (sceneOf (s)), 250);

    // Settings that are not numbers draw as 0.
    auto plain = tape();
    auto odd = tape();
    // The plain curve is the reference: exact equality of the points shows that NAN leaves no
    // trace in any of the four settings.
    odd.p5 = odd.p6 = odd.p7 = odd.p8 = NAN;
    EXPECT_EQ (pointsOf (itemsOf (sceneOf (plain), GlowCurve).front()->path),
               pointsOf (itemsOf (sceneOf (odd), GlowCurve).front()->path));
}

TEST (FxDegradeVisuals, Gallery)
{
    // No expectations here: these calls only produce pictures to look at, named by panel and
    // state.
    auto s = crush (0.55f, 0.35f);
    s.p2 = 0.4f;
    s.p3 = 0.6f;
    s.p4 = 0.5f;
    galleryPicture (s, "fx-visual-degrade-crush", "noise");
    galleryPicture (crush (1.0f, 1.0f), "fx-visual-degrade-crush", "one-bit-hold-64");
    auto t = tape();
    t.p3 = 0.8f;
    t.p4 = 0.6f;
    t.p5 = 0.6f;
    t.p6 = 0.5f;
    t.p7 = 0.5f;
    t.p8 = 0.4f;
    galleryPicture (t, "fx-visual-degrade-tape", "worn");
    galleryPicture (tape(), "fx-visual-degrade-tape", "clean");
}
