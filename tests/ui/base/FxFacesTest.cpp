// The FX page's faces: slot faces with their seeded grain, section faces, the type selector
// in every state, palette blocks with and without grips, and the block's drag image.
#include "ui/base/FxFaces.h"

#include "ui/base/DrawKit.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::countChangedPixels;
using varn::test::countDifferingPixels;
using varn::test::paintToImage;
using Rect = juce::Rectangle<float>;

const juce::Colour unitPlate = varn::fxUnitBadge (1).plate;
const juce::Colour unitAccent = varn::fxUnitBadge (1).accent;

juce::Image slotFace (bool grain, int seed, float height = 60.0f)
{
    return paintToImage (120, 60, 2.0f, [&] (juce::Graphics& g)
                         { varn::paintTintedChamferFace (g, { 0, 0, 120, height }, unitPlate, grain, seed, 8.0f); });
}

TEST (FxFaces, GrainIsTheSameForTheSameSeed)
{
    const auto seed0 = slotFace (true, 0);
    EXPECT_EQ (countDifferingPixels (seed0, slotFace (true, 0), 0), 0);
    EXPECT_GT (countDifferingPixels (seed0, slotFace (true, 1), 0), 50);
    EXPECT_GT (countDifferingPixels (seed0, slotFace (false, 0), 0), 50);

    // A face 0.4 px high has floor(0.8) = 0 grain lines.
    EXPECT_EQ (countDifferingPixels (slotFace (true, 0, 0.4f), slotFace (false, 0, 0.4f), 0), 0);

    // The generator: seed x 7919 + 24301 in 32-bit arithmetic, every line's strength below 0.03.
    EXPECT_EQ (varn::grainStart (0), 24301u);
    EXPECT_EQ (varn::grainStart (-1), (juce::uint64 (-7919 + 24301)) & ((juce::uint64 (1) << 48) - 1));
    EXPECT_EQ (varn::grainStart (1000000), (juce::uint64) (juce::int64) (juce::int32) (1000000u * 7919u + 24301u) & ((juce::uint64 (1) << 48) - 1));
    auto state = varn::grainStart (7);
    auto again = varn::grainStart (7);
    for (int i = 0; i < 200; ++i)
    {
        const float a = varn::grainStrength (state);
        EXPECT_GE (a, 0.0f);
        EXPECT_LT (a, 0.03f);
        EXPECT_EQ (a, varn::grainStrength (again));
    }
}

TEST (FxFaces, SlotFaceChamferAndEdges)
{
    // With a chamfer the top-left corner is cut; without one the face is square with edge lines.
    const auto chamfered = slotFace (false, 0);
    EXPECT_EQ (chamfered.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_GT (chamfered.getPixelAt (2 * 60, 2 * 30).getAlpha(), 250);
    const auto square = paintToImage (120, 60, 2.0f, [] (juce::Graphics& g) { varn::paintTintedChamferFace (g, { 0, 0, 120, 60 }, unitPlate, false, 0, 0.0f); });
    EXPECT_EQ (square.getPixelAt (0, 0).getAlpha(), 255);
    // The right edge line is black at alpha 102 over the face.
    EXPECT_LT (square.getPixelAt (2 * 120 - 1, 2 * 30).getBrightness(), square.getPixelAt (2 * 60, 2 * 30).getBrightness());
}

TEST (FxFaces, TypeSelectorStates)
{
    const auto selector = [] (int state, bool empty = false, const juce::String& text = "DELAY")
    {
        return paintToImage (18, 90, 2.0f, [&] (juce::Graphics& g)
                             { varn::paintTypeSelectFace (g, { 0, 0, 18, 90 }, text, varn::slot, unitAccent, empty, state); });
    };
    const auto normal = selector (0);
    const auto marked = selector (4);
    // State 4 hatches the inside (accent lines at a 6 px pitch) and strengthens the outline.
    int hatchRows = 0;
    for (int y = 2 * 10; y < 2 * 80; ++y)
        hatchRows += marked.getPixelAt (2 * 4, y) != normal.getPixelAt (2 * 4, y);
    EXPECT_GT (hatchRows, 10);
    EXPECT_LT (hatchRows, 2 * 70);
    EXPECT_GT (marked.getPixelAt (2 * 17, 2 * 45).getRed(), normal.getPixelAt (2 * 17, 2 * 45).getRed());

    // Every state looks different from the normal one; dimmed 3 and 5 look the same.
    for (const int state : { 1, 2, 3 })
        EXPECT_GT (countDifferingPixels (normal, selector (state), 2), 20) << state;
    EXPECT_EQ (countDifferingPixels (selector (3), selector (5), 0), 0);
    // The accent bar down the left edge.
    EXPECT_TRUE (normal.getPixelAt (1, 2 * 45) == unitAccent.interpolatedWith (varn::ink, 0.2f));

    // An empty selector's label switches to the 8 px font when it is longer than the selector.
    const juce::String longLabel ("DROP A UNIT HERE FROM THE PALETTE");
    ASSERT_GT (varn::cachedTextWidth (varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 1.0f / 6.0f), longLabel), 88.0f);
    const auto viaPainter = paintToImage (90, 18, 2.0f, [&] (juce::Graphics& g) { varn::drawEmptySlotLabel (g, { 0, 0, 90, 18 }, longLabel, 0); });
    const auto small = paintToImage (90, 18, 2.0f, [&] (juce::Graphics& g)
    {
        varn::drawEmbossedText (g, longLabel, { 0, 0, 90, 18 }, juce::Justification::centred, varn::mutedText,
                                varn::cachedFont (varn::fontKind::barlow, 8.0f, true, 0.0f));
    });
    EXPECT_EQ (countDifferingPixels (viaPainter, small, 0), 0);
}

TEST (FxFaces, RotatedLabelRunsBottomToTop)
{
    // The painter sees a rectangle h wide and w high, turned so its x axis points up.
    Rect seen;
    const auto image = paintToImage (20, 80, 1.0f, [&] (juce::Graphics& g)
    {
        varn::drawRotatedLabel (g, { 0, 0, 20, 80 }, [&] (juce::Graphics& rg, Rect r)
        {
            seen = r;
            rg.setColour (juce::Colours::white);
            rg.fillRect (r.getX(), r.getY(), 10.0f, r.getHeight()); // the start of the text run
        });
    });
    EXPECT_EQ (seen, Rect (-30, 30, 80, 20));
    EXPECT_EQ (varn::test::changedBounds (image), juce::Rectangle<int> (0, 70, 20, 10)); // at the bottom
}

juce::Image block (float band, int state = 0, const juce::String& text = "DELAY")
{
    return paintToImage (80, 24, 2.0f, [&] (juce::Graphics& g)
                         { varn::paintPaletteBlock (g, { 0, 0, 80, 24 }, unitAccent, text, state, band, varn::cachedFont (varn::fontKind::tabular, 9, true)); });
}

TEST (FxFaces, PaletteBlockGrips)
{
    // Band 14: 4 x 9 grips centred in the margins; band 3: none.
    const auto withGrips = block (14);
    const int left = juce::roundToInt (1 + 7 - 2.0f), top = juce::roundToInt (12 - 4.5f);
    const auto gripPixel = withGrips.getPixelAt (2 * (left + 2), 2 * (top + 4));
    EXPECT_TRUE (std::abs (gripPixel.getRed() - varn::slot.getRed()) <= 2) << gripPixel.toString();
    // Outside the grip (2 px further left) the plate shows.
    EXPECT_GT (std::abs (withGrips.getPixelAt (2 * (left - 2), 2 * (top + 4)).getBrightness() - gripPixel.getBrightness()), 0.01f);

    const auto noGrips = block (3);
    for (int x = 2 * 2; x < 2 * 4; ++x)
        EXPECT_NE (noGrips.getPixelAt (x, 2 * 12), juce::Colour (varn::slot)) << x;

    // Band 5: the small 2 x 7 grips.
    const auto small = block (5);
    EXPECT_GT (countDifferingPixels (small, block (3.99f), 2), 10);

    // Nothing at all for an empty rectangle.
    EXPECT_EQ (countChangedPixels (paintToImage (10, 10, 1.0f, [] (juce::Graphics& g)
                                                 { varn::paintPaletteBlock (g, { 0, 0, 0, 10 }, unitAccent, "X", 0, 5, varn::cachedFont (2, 9, true)); })),
               0);
}

TEST (FxFaces, PaletteBlockStates)
{
    const auto normal = block (6);
    for (const int state : { 1, 2, 3 })
        EXPECT_GT (countDifferingPixels (normal, block (6, state), 2), 20) << state;
    EXPECT_EQ (countDifferingPixels (block (6, 3), block (6, 5), 0), 0);
    // The caption is drawn in every state.
    EXPECT_GT (countDifferingPixels (block (6, 2, "DELAY"), block (6, 2, {}), 2), 20);
}

TEST (FxFaces, DragImageIsTwiceTheDisplayScale)
{
    const auto atOne = varn::makePaletteBlockImage ("DELAY", 80, 24, 1.0f, unitAccent, 6);
    EXPECT_EQ (atOne.getImage().getWidth(), 160);
    EXPECT_EQ (atOne.getImage().getHeight(), 48);
    EXPECT_EQ (atOne.getScale(), 2.0);
    const auto atOneAndAHalf = varn::makePaletteBlockImage ("DELAY", 80.3f, 24, 1.5f, unitAccent, 6);
    EXPECT_EQ (atOneAndAHalf.getImage().getWidth(), static_cast<int> (std::ceil (3.0f * 80.3f)));
    EXPECT_EQ (atOneAndAHalf.getImage().getHeight(), 72);
    EXPECT_EQ (varn::makePaletteBlockImage ("", 0, 0, 1.0f, unitAccent, 6).getImage().getWidth(), 1);
    // The hovered block with an accent outline: the top edge's middle is in the unit's accent.
    const auto edge = atOne.getImage().getPixelAt (80, 1);
    EXPECT_LT (std::abs (edge.getBlue() - unitAccent.getBlue()), 40);
    EXPECT_LT (std::abs (edge.getRed() - unitAccent.getRed()), 40);
}

TEST (FxFaces, Gallery)
{
    const auto sheet = [] (juce::Graphics& g)
    {
        float x = 10;
        for (const int type : { 1, 2, 7, 10, 16, 25 })
        {
            const auto badge = varn::fxUnitBadge (type);
            varn::paintTintedChamferFace (g, { x, 10, 90, 120 }, badge.plate, true, type, 8.0f);
            varn::paintSegmentFace (g, { x + 4, 90, 40, 16 }, true);
            varn::paintSegmentFace (g, { x + 46, 90, 40, 16 }, false);
            x += 100;
        }
        varn::paintTintedChamferFace (g, { 610, 10, 90, 120 }, varn::fxPlateGrey, false, 0, 0.0f);

        x = 10;
        for (const int state : { 0, 1, 2, 3, 4, 5 })
        {
            varn::paintTypeSelectFace (g, { x, 150, 18, 100 }, "DELAY", varn::slot, unitAccent, false, state);
            varn::paintTypeSelectFace (g, { x + 24, 150, 18, 100 }, "EMPTY", varn::slot, unitAccent, true, state);
            x += 56;
        }
        float y = 150;
        for (const int state : { 0, 1, 2, 3 })
        {
            varn::paintPaletteBlock (g, { 360, y, 90, 24 }, varn::fxUnitBadge (2).accent, "REVERB", state, 3, varn::cachedFont (2, 9, true));
            varn::paintPaletteBlock (g, { 460, y, 90, 24 }, varn::fxUnitBadge (7).accent, "COMP", state, 6, varn::cachedFont (2, 9, true));
            varn::paintPaletteBlock (g, { 560, y, 90, 24 }, varn::fxUnitBadge (16).accent, "GATER", state, 14, varn::cachedFont (2, 9, true));
            y += 30;
        }
        const auto drag = varn::makePaletteBlockImage ("DELAY", 90, 24, 1.0f, unitAccent, 6);
        g.drawImage (drag.getImage(), { 660, 150, 90, 24 });
    };
    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("fx-faces", "all", 760, 270, scale, sheet, varn::chassis);
}
} // namespace
