// The EXCITER response picture and the PITCH keyboard and FREQSHIFT spectrum pictures.
#include "../VisualsTestKit.h"

#include "ui/fx/visuals/builders/ExciterVisual.h"
#include "ui/fx/visuals/builders/PitchVisuals.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::test;

namespace
{
// FREQ (p1) and DRIVE (p8) sit at half travel, which the label cases below read as 3.16 kHz and 0
// dB. The mode p9 stays as snapshotOf leaves it until a test sets it.
UnitSnapshot exciter (float amount = 0.7f)
{
    auto s = snapshotOf (fxt::exciter);
    s.p0 = amount;
    s.p1 = 0.5f;
    s.p8 = 0.5f;
    return s;
}

// Both arguments are knob positions from 0 to 1, not musical units. Half travel is zero: semis 0
// and 1 read as -12 and +12 st, and fine covers 200 ct, so 0.65 gives (0.65 - 0.5) * 200 = +30 ct.
// The window p2 = 0 reads 25 ms, and p3 = 0.5 gives the feedback factor 0.3 that the dot count
// relies on.
UnitSnapshot pitch (float semis, float fine)
{
    auto s = snapshotOf (fxt::pitch);
    s.p0 = semis;
    s.p1 = fine;
    s.p2 = 0.0f;
    s.p3 = 0.5f;
    return s;
}

UnitSnapshot freqShift (float coarse, float fine, float split = 0.0f)
{
    auto s = snapshotOf (fxt::freqshift);
    s.p0 = coarse;
    s.p1 = fine;
    s.p2 = 0.5f;
    s.p3 = split;
    return s;
}

// Checks each edge by itself, so a failure names the one that moved. The tolerance absorbs float
// rounding in sums such as 85 + 5 - 2.9.
void expectNear (Rect a, Rect b)
{
    EXPECT_NEAR (a.getX(), b.getX(), 1e-4f);
    EXPECT_NEAR (a.getY(), b.getY(), 1e-4f);
    EXPECT_NEAR (a.getWidth(), b.getWidth(), 1e-4f);
    EXPECT_NEAR (a.getHeight(), b.getHeight(), 1e-4f);
}

// The keyboard the PITCH builder lays out in the default 280 x 110 panel.
PitchKeyboard keyboardOf (const FeedScene& scene)
{
    const auto& a = scene.plot;
    // The keys fill the lower 60 % of the plot and 17 white keys share its width, units -8 to 8
    // around the root. This repeats the builder's proportions, so a change of its layout must be
    // made here as well.
    return { a.getX(), a.getY() + 0.4f * a.getHeight(), a.getWidth(), a.getBottom() - (a.getY() + 0.4f * a.getHeight()),
             a.getWidth() / 17.0f };
}
} // namespace

TEST (FxExciterVisual, Labels)
{
    struct Case
    {
        float freq, drive, mode;
        const char* left;
        const char* right;
    };
    // FREQ runs logarithmically over one decade, so 0.5 gives 1000 * sqrt(10) = 3.16 kHz. DRIVE
    // covers 48 dB around the middle: 0.75 gives 0.25 * 48 = +12 dB. The last case pins that a
    // mode of exactly 0.5 already counts as PEAK.
    for (const auto& c : { Case { 0.0f, 0.5f, 0.0f, "1.00 KHZ", "SHELF  DRIVE 0 dB" },
                           Case { 0.5f, 0.0f, 0.0f, "3.16 KHZ", "SHELF  DRIVE -24 dB" },
                           Case { 1.0f, 1.0f, 1.0f, "10.00 KHZ", "PEAK  DRIVE +24 dB" },
                           Case { 0.5f, 0.75f, 0.5f, "3.16 KHZ", "PEAK  DRIVE +12 dB" } })
    {
        auto s = exciter();
        s.p1 = c.freq;
        s.p8 = c.drive;
        s.p9 = c.mode;
        const auto scene = sceneOf (s);
        EXPECT_EQ (labelOf (scene, 0), c.left);
        EXPECT_EQ (labelOf (scene, 1), c.right);
    }
}

TEST (FxExciterVisual, MarkerCurveAndClip)
{
    // The expected places fit a logarithmic axis from 200 Hz to 20 kHz, two decades wide:
    // log10(1000 / 200) / 2 = 0.349, and 10 kHz lies half a width further right.
    for (auto [freq, u] : { std::pair { 0.0f, 0.349f }, std::pair { 1.0f, 0.849f } })
    {
        auto s = exciter();
        s.p1 = freq;
        const auto scene = sceneOf (s);
        const auto& P = scene.plot;
        // In the 280 x 110 panel this leaves 4 px at the left, right and bottom, and 16 px at the
        // top.
        EXPECT_EQ (P, Rect (4, 16, 272, 90));
        EXPECT_TRUE (scene.clipToPlot);
        EXPECT_EQ (scene.data.liveArea, P);
        const auto marker = itemsOf (scene, GridFill).front()->path.getBounds();
        EXPECT_NEAR ((marker.getCentreX() - P.getX()) / P.getWidth(), u, 0.002f);
    }

    // AMOUNT 0 or MIX 0: -120 dB everywhere, the curve below the plot.
    for (auto [amount, mix] : { std::pair { 0.0f, 1.0f }, std::pair { 0.7f, 0.0f } })
    {
        auto s = exciter (amount);
        s.mix = mix;
        EXPECT_NEAR (exciterResponseDb (s, 3000.0), -120.0f, 0.01f);
        const auto scene = sceneOf (s);
        // Points are held at 2.5 plot heights below the top, here y = 16 + 225 = 241. That is
        // finite yet far outside the plot, so with clipToPlot set no flat line shows along the
        // bottom edge.
        for (const auto& p : pointsOf (itemsOf (scene, GlowCurveFilled).front()->path))
            EXPECT_FLOAT_EQ (p.y, scene.plot.getY() + 2.5f * scene.plot.getHeight());
    }

    // SHELF rises toward FREQ and stays up; PEAK forms a band around it.
    auto s = exciter();
    s.p2 = 0.0f;
    // 3162 Hz is FREQ at half travel, so 300 Hz lies about a decade below the corner.
    EXPECT_LT (exciterResponseDb (s, 300.0), exciterResponseDb (s, 3162.0) - 6.0f);
    EXPECT_NEAR (exciterResponseDb (s, 15000.0), exciterResponseDb (s, 10000.0), 1.5f);
    s.p9 = 1.0f;
    EXPECT_GT (exciterResponseDb (s, 3162.0), exciterResponseDb (s, 300.0) + 10.0f);
    EXPECT_GT (exciterResponseDb (s, 3162.0), exciterResponseDb (s, 19000.0) + 6.0f);

    // Above 0.49 x the rate the model is flat.
    s.sampleRate = 32000.0f;
    // 0.49 * 32000 = 15680 Hz, so both frequencies lie past the limit and must give the same
    // value, although PEAK is still selected and would otherwise fall with frequency.
    EXPECT_FLOAT_EQ (exciterResponseDb (s, 16000.0), exciterResponseDb (s, 20000.0));
}

TEST (FxPitchVisual, KeyNumbering)
{
    struct Case
    {
        int k;
        bool black;
        float units;
    };
    // k counts semitones from the root D, and units count white key widths from the root's centre.
    // Black keys fall on halves. Negative k must wrap into the octave correctly: -1 is C sharp,
    // and -14 is the C at the left end, 8 white keys down.
    for (const auto& c : { Case { 0, false, 0.0f }, Case { 1, true, 0.5f }, Case { -1, true, -0.5f },
                           Case { -14, false, -8.0f }, Case { 14, false, 8.0f }, Case { 13, true, 7.5f },
                           Case { 12, false, 7.0f }, Case { -2, false, -1.0f } })
    {
        EXPECT_EQ (isBlackKey (c.k), c.black) << c.k;
        EXPECT_FLOAT_EQ (keyCentreUnits (c.k), c.units) << c.k;
    }
    const PitchKeyboard kb { 0, 0, 170, 50, 10 };
    const auto d = kb.keyShape (0, 0); // D: notched on both sides
    // The root is centred at 170 / 2 = 85. Black keys are 0.58 of a white key wide and 60 % of the
    // height, so those centred at 80 and 90 leave D an upper part from 82.9 to 87.1.
    expectNear (d.lower, { 80, 30, 10, 20 });
    expectNear (d.upper, { 82.9f, 0, 4.2f, 30 });
    const auto c = kb.keyShape (-14, 1); // the first C: no left notch
    // With no black key on its left, the upper part begins at the key's own edge, x = 0, plus the
    // inset of 1 given as the second argument.
    EXPECT_EQ (c.upper.getX(), 1.0f);
    const auto black = kb.keyShape (1, 0);
    // A black key has no notch, so its whole shape is in lower and upper stays empty.
    expectNear (black.lower, { 87.1f, 0, 5.8f, 30 });
    EXPECT_TRUE (black.upper.isEmpty());
}

TEST (FxPitchVisual, UnisonLightsOnlyTheRoot)
{
    const auto scene = sceneOf (pitch (0.5f, 0.5f));
    EXPECT_EQ (labelOf (scene, 0), "UNISON");
    EXPECT_EQ (labelOf (scene, 1), "25.0 ms");
    EXPECT_EQ (labelOf (scene, 2), "ROOT");
    EXPECT_TRUE (itemsOf (scene, AccentFillB).empty()) << "no dots";
    const auto lit = itemsOf (scene, AccentFill);
    ASSERT_EQ (lit.size(), 2u) << "the mix column and the root key";
    const auto kb = keyboardOf (scene);
    // The lit shape is drawn 1 px inside the key. Growing it by 1.01 px must cover the full key,
    // the extra 0.01 being for rounding.
    EXPECT_TRUE (lit[1]->path.getBounds().expanded (1.01f).contains (kb.keyShape (0, 0).lower));
}

TEST (FxPitchVisual, ShiftBleedAndDots)
{
    // Up an octave and a hundred cents: key 13 (D sharp) lit whole in six slices.
    auto scene = sceneOf (pitch (1.0f, 1.0f));
    EXPECT_EQ (labelOf (scene, 0), "+12 st +100 ct");
    auto kb = keyboardOf (scene);
    auto fills = itemsOf (scene, AccentFill);
    ASSERT_EQ (fills.size(), 8u); // column, key 12, six slices
    Rect bleed;
    for (size_t i = 2; i < fills.size(); ++i)
    {
        bleed = bleed.isEmpty() ? fills[i]->path.getBounds() : bleed.getUnion (fills[i]->path.getBounds());
        // Slices must fade away from the lit key. For i = 2 the element before is key 12 itself,
        // not a slice, so the added 1.0 lifts that comparison out of the way.
        EXPECT_LT (fills[i]->opacity, fills[i - 1]->opacity + (i == 2 ? 1.0f : 0.0f));
    }
    EXPECT_NEAR (bleed.getWidth(), kb.keyShape (13, 1).lower.getWidth(), 1e-3f);
    auto dots = itemsOf (scene, AccentFillB);
    ASSERT_EQ (dots.size(), 3u) << "F = 0.3: 1, 0.3, 0.09, then below 0.05";
    const float cX = kb.x + kb.w / 2;
    // The first dot marks the sounding pitch, 12 st + 100 ct = key 13, whose centre is 7.5 white
    // keys right of the root.
    EXPECT_NEAR (dots[0]->path.getBounds().getCentreX(), keyCentreUnits (13) * kb.keyWidth + cX, 1e-3f);
    EXPECT_LT (dots[1]->path.getBounds().getCentreX(), dots[0]->path.getBounds().getCentreX()) << "toward the root";

    // Down in cents from +12: the bleed starts at the right edge of key 11 and runs left.
    scene = sceneOf (pitch (1.0f, 0.25f));
    EXPECT_EQ (labelOf (scene, 0), "+12 st -50 ct");
    kb = keyboardOf (scene);
    fills = itemsOf (scene, AccentFill);
    EXPECT_NEAR (fills[2]->path.getBounds().getRight(), kb.keyShape (11, 1).lower.getRight(), 1e-3f);
    EXPECT_LT (fills[3]->path.getBounds().getRight(), fills[2]->path.getBounds().getRight());

    // Fine only: the root lit, key 1 bleeds 30 %, dots run left to the root.
    scene = sceneOf (pitch (0.5f, 0.65f));
    EXPECT_EQ (labelOf (scene, 0), "0 st +30 ct");
    kb = keyboardOf (scene);
    fills = itemsOf (scene, AccentFill);
    float width = 0.0f;
    // Items 0 and 1 are the mix column and the lit root, so the bleed slices start at 2.
    for (size_t i = 2; i < fills.size(); ++i)
        width += fills[i]->path.getBounds().getWidth();
    EXPECT_NEAR (width, 0.3f * kb.keyShape (1, 1).lower.getWidth(), 1e-3f);
    dots = itemsOf (scene, AccentFillB);
    EXPECT_LT (dots[1]->path.getBounds().getCentreX(), dots[0]->path.getBounds().getCentreX());

    // Feedback: one dot at 0, six at 1; the window sets the spacing.
    for (auto [fb, count] : { std::pair { 0.0f, 1u }, std::pair { 1.0f, 6u } })
    {
        auto s = pitch (0.8f, 0.5f);
        s.p3 = fb;
        s.p2 = 1.0f;
        scene = sceneOf (s);
        dots = itemsOf (scene, AccentFillB);
        EXPECT_EQ (dots.size(), count);
        EXPECT_EQ (labelOf (scene, 1), "120.0 ms");
        // With feedback 0 there is a single dot, and dots[1] would be out of range.
        if (count > 1)
        {
            EXPECT_NEAR (dots[0]->path.getBounds().getCentreX() - dots[1]->path.getBounds().getCentreX(), 22.0f, 1e-3f);
        }
    }
    EXPECT_EQ (labelOf (sceneOf (pitch (0.0f, 0.25f)), 0), "-12 st -50 ct");
}

TEST (FxFreqShiftVisual, LabelsAndFolding)
{
    struct Case
    {
        float coarse, fine, split;
        const char* text;
    };
    // 0.749 gives 0.249 * 40 = 9.96 Hz, which must read +10 and not 10.0. The split 0.25 reads as
    // 75/25, the first figure being what remains.
    for (const auto& c : { Case { 0.5f, 0.5f, 0.0f, "0 HZ  R 100/0" }, Case { 0.75f, 0.5f, 0.0f, "+250 HZ  R 100/0" },
                           Case { 0.5f, 0.4375f, 0.5f, "-2.5 HZ  R 50/50" }, Case { 0.5f, 0.749f, 1.0f, "+10 HZ  R 0/100" },
                           Case { 0.0f, 0.0f, 0.25f, "-1020 HZ  R 75/25" } })
        EXPECT_EQ (labelOf (sceneOf (freqShift (c.coarse, c.fine, c.split)), 0), c.text);

    // H = 0: every first copy lands on its reference bar.
    auto scene = sceneOf (freqShift (0.5f, 0.5f));
    const auto reference = subPathBounds (itemsOf (scene, InkShade)[1]->path);
    const auto copies = subPathBounds (itemsOf (scene, AccentFill).back()->path);
    ASSERT_EQ (reference.size(), 4u);
    for (const auto& r : reference)
        EXPECT_TRUE (std::any_of (copies.begin(), copies.end(),
                                  [&r] (const Rect& c) { return std::abs (c.getCentreX() - r.getCentreX()) < 0.01f; }));

    // H = -1020: the first copies of 400 and 800 Hz fold to 620 and 220 Hz.
    scene = sceneOf (freqShift (0.0f, 0.0f));
    const auto& P = scene.plot;
    const auto folded = subPathBounds (itemsOf (scene, AccentFill).back()->path);
    // A negative frequency is mirrored at 0: 400 - 1020 = -620 shows at 620 Hz, and 800 - 1020 =
    // -220 at 220 Hz. The axis is linear from 0 to 2400 Hz, so 620 Hz lies at 0.258 of the plot's
    // width.
    for (float hz : { 620.0f, 220.0f })
        EXPECT_TRUE (std::any_of (folded.begin(), folded.end(), [&] (const Rect& c) {
            return std::abs (c.getCentreX() - (P.getX() + P.getWidth() * hz / 2400.0f)) < 0.01f;
        })) << hz;

    // The dial square at the right: the live area, with the spectrum left of it.
    EXPECT_EQ (scene.data.liveArea, Rect (186, 16, 90, 90));
    EXPECT_EQ (P.getRight(), 180.0f);
}

TEST (FxFreqShiftVisual, NarrowAreaGivesTheDialEverything)
{
    const auto scene = sceneOf (freqShift (0.7f, 0.5f), 60, 110);
    EXPECT_EQ (scene.plot.getWidth(), 0.0f);
    // 60 px less two 4 px margins is 52, and the 6 px gap leaves 46 for the dial.
    EXPECT_EQ (scene.data.liveArea.getWidth(), 46.0f);
}

TEST (FxExciterPitchVisuals, Gallery)
{
    // One snapshot serves both pictures, so p2 = 0.3 carries over from the shelf to the peak.
    auto e = exciter();
    e.p2 = 0.3f;
    galleryPicture (e, "fx-visual-exciter", "shelf");
    e.p9 = 1.0f;
    e.p8 = 0.8f;
    galleryPicture (e, "fx-visual-exciter", "peak");
    galleryPicture (pitch (0.5f, 0.5f), "fx-visual-pitch", "unison");
    auto p = pitch (0.8f, 0.6f);
    p.p3 = 0.8f;
    p.p2 = 0.5f;
    galleryPicture (p, "fx-visual-pitch", "fifth-up-fine");
    galleryPicture (freqShift (0.62f, 0.5f, 0.3f), "fx-visual-freqshift", "shift-up");
    galleryPicture (freqShift (0.0f, 0.0f, 0.8f), "fx-visual-freqshift", "fold-down");
}
