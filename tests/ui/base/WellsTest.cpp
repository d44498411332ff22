// Wells, caps, LEDs, buttons, path helpers and the drag image of a modulation-source chip.
#include "ui/base/Wells.h"

#include "ui/base/Fonts.h"
#include "ui/base/TextPaint.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::changedBounds;
using varn::test::countChangedPixels;
using varn::test::paintToImage;

// paintOnGrey lays this opaque mid grey under the painter, and the tests read a pixel still equal
// to it as untouched.
const juce::Colour grey { 0xff808080 };

// The scale is fixed at 1, so one image pixel is one logical pixel and the coordinates handed to a
// painter can be looked up directly in the result.
juce::Image paintOnGrey (int w, int h, const varn::test::Painter& painter) { return paintToImage (w, h, 1.0f, painter, grey); }

// An exact comparison with no tolerance: one channel off by one in a single pixel makes the images
// differ.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Checked first because the loops below take their limits from a alone and would otherwise
    // read b outside its area.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (Wells, SmallStripTakesTheSquareForm)
{
    // 4 px high: the chamfer is ignored, so the square form paints the same pixels.
    const auto chamfered = paintOnGrey (80, 20, [] (juce::Graphics& g) { varn::paintChamferedWell (g, { 10, 8, 60, 4 }, 5, true); });
    // Only the chamfer argument differs from the call above, 0 instead of 5, so any differing
    // pixel would have to come from the cut.
    const auto square = paintOnGrey (80, 20, [] (juce::Graphics& g) { varn::paintChamferedWell (g, { 10, 8, 60, 4 }, 0, true); });
    EXPECT_TRUE (samePixels (chamfered, square));

    // The chamfered form leaves its top-left cut unpainted.
    const auto big = paintOnGrey (80, 60, [] (juce::Graphics& g) { varn::paintChamferedWell (g, { 10, 10, 60, 40 }, 8, true); });
    // The well covers x 10 to 69 and y 10 to 49. (10, 10) is the corner of its bounding box and
    // lies inside the 8 px cut, while (69, 10) is the top right corner, which stays square even
    // when two corners are cut.
    EXPECT_EQ (big.getPixelAt (10, 10), grey);
    EXPECT_NE (big.getPixelAt (69, 10), grey);
}

TEST (Wells, WarmLinesRunTheFullLengthWithOneCornerCut)
{
    // Returns the last painted column on row 50, or -1 if the row is untouched. The well starts at
    // y = 10 and is 40 high, so row 50 is the first one below it.
    const auto bounds = [] (bool both)
    {
        const auto img = paintOnGrey (80, 60, [&] (juce::Graphics& g) { varn::paintChamferedWell (g, { 10, 10, 60, 40 }, 8, both); });
        // The warm line below the well: its last painted pixel on row y + h.
        int last = -1;
        for (int x = 0; x < 80; ++x)
            if (img.getPixelAt (x, 50) != grey)
                last = x;
        return last;
    };
    // The last column of the well is 10 + 60 - 1 = 69. With one corner cut the line reaches it;
    // with both cut the bottom right corner is gone too and the line has to stop earlier.
    EXPECT_EQ (bounds (false), 69);
    EXPECT_LT (bounds (true), 69);
}

TEST (Wells, FlatWellOfOneColour)
{
    // Equal top and bottom colours fill flat: the centre is that colour exactly.
    const auto c = juce::Colour (0xff336699);
    // The pixel read afterwards is 30 px from each edge, so what the well draws along its border
    // should not reach it and the fill can be compared exactly.
    const auto img = paintOnGrey (60, 60, [&] (juce::Graphics& g) { varn::paintWell (g, { 0, 0, 60, 60 }, c, c); });
    EXPECT_EQ (img.getPixelAt (30, 30), c);
}

TEST (Wells, BedTintMovesTenPercentTowardTheTint)
{
    // Pure red makes the direction of the shift visible in two channels: the tint pulls red up
    // toward 255 and green down toward 0.
    const auto red = juce::Colour (0xffff0000);
    const auto plain = paintOnGrey (100, 100, [] (juce::Graphics& g) { varn::paintBed (g, { 0, 0, 100, 100 }); });
    const auto tinted = paintOnGrey (100, 100, [&] (juce::Graphics& g) { varn::paintBed (g, { 0, 0, 100, 100 }, { red, true }); });
    // The gradient's centre is bedTop (or its tinted form).
    const auto centre = [] (const juce::Image& img) { return img.getPixelAt (50, 60); };
    // The tolerance of 2 leaves room for rounding and for the gradient having moved slightly away
    // from its centre colour at the sampled pixel.
    EXPECT_NEAR (centre (plain).getRed(), varn::bedTop.getRed(), 2);
    // A tenth of the way in each channel: on an opaque bed a channel value of 50 would become
    // about 70 in red (50 + 0.1 * 205) and 45 in green (50 - 0.1 * 50).
    const auto expected = varn::bedTop.interpolatedWith (red, 0.1f);
    EXPECT_NEAR (centre (tinted).getRed(), expected.getRed(), 2);
    EXPECT_NEAR (centre (tinted).getGreen(), expected.getGreen(), 2);
}

TEST (Wells, KeyCapStates)
{
    // A 20 x 20 key cuts 4 px corners.
    EXPECT_FLOAT_EQ (varn::chamferSize ({ 0, 0, 20, 20 }, 7), 4);

    // Up it casts a shadow below its bottom edge; down it has only the 1 px warm lip.
    const auto up = paintOnGrey (40, 40, [] (juce::Graphics& g) { varn::paintKeyCap (g, { 10, 5, 20, 20 }, false, false); });
    const auto down = paintOnGrey (40, 40, [] (juce::Graphics& g) { varn::paintKeyCap (g, { 10, 5, 20, 20 }, true, false); });
    // The cap ends at y = 25 and getBottom() is exclusive, so a value above 27 means the shadow
    // reaches at least row 27, three rows below the cap.
    EXPECT_GT (changedBounds (up, grey).getBottom(), 27);
    // Pressed, only row 25 is painted below the cap: 5 + 20 + 1 = 26. A shadow left on in this
    // state would push the value higher.
    EXPECT_EQ (changedBounds (down, grey).getBottom(), 26);

    // Hover brightens the top of the cap.
    const auto hover = paintOnGrey (40, 40, [] (juce::Graphics& g) { varn::paintKeyCap (g, { 10, 5, 20, 20 }, false, true); });
    // (20, 7) is in the middle column of the cap, two pixels below its top edge, where the hover
    // light has to show.
    EXPECT_GT (hover.getPixelAt (20, 7).getBrightness(), up.getPixelAt (20, 7).getBrightness());
}

TEST (Wells, LedButtonLightsOnlyWhenDownAndLit)
{
    // The button covers 3 to 26 in both directions, so the pixel (15, 15) that redAtCentre reads
    // is its centre.
    const auto paint = [] (bool down, bool lit)
    { return paintOnGrey (30, 30, [&] (juce::Graphics& g) { varn::paintLedButton (g, { 3, 3, 24, 24 }, down, lit); }); };
    const auto redAtCentre = [] (const juce::Image& img) { return img.getPixelAt (15, 15).getRed(); };
    // While the button is up the lit flag must change nothing at all, which is why whole images
    // are compared and not just the centre.
    EXPECT_TRUE (samePixels (paint (false, true), paint (false, false)));
    // The limits 200 and 120 lie far apart, so the lit and dark states have to be clearly
    // different and small changes of shade do not upset the test.
    EXPECT_GT (redAtCentre (paint (true, true)), 200);
    EXPECT_LT (redAtCentre (paint (true, false)), 120);
}

TEST (Wells, FaderCapIndexLength)
{
    // On a 10 px high cap the index line runs min(h - 6, 8) = 4 px from y + 3.
    const auto red = juce::Colour (0xffff0000);
    const auto img = paintToImage (30, 30, 1.0f, [&] (juce::Graphics& g) { varn::paintFaderCap (g, { 5, 5, 20, 10 }, red); });
    // The cap starts at x = 5 and is 20 wide, so its index line stands at 5 + 10 = 15.
    const int cx = 15;
    // With h = 10 the length is min(10 - 6, 8) = 4 and the line starts at 5 + 3 = 8, so it fills
    // rows 8 to 11. Both ends are checked, then row 12 as the first one past it.
    EXPECT_EQ (img.getPixelAt (cx, 8), red);
    EXPECT_EQ (img.getPixelAt (cx, 11), red);
    EXPECT_NE (img.getPixelAt (cx, 12), red);
}

TEST (Wells, LitDotOffIgnoresItsSize)
{
    // Only the size varies between calls; position, colour and the off state stay fixed.
    const auto off = [] (float size)
    { return paintOnGrey (40, 40, [&] (juce::Graphics& g) { varn::paintLitDot (g, { 20, 20 }, false, size, varn::accent); }); };
    EXPECT_TRUE (samePixels (off (3), off (12)));
    // Size 0 still paints the unlit dot. That differs from a lit dot of size 0, which paints
    // nothing.
    EXPECT_TRUE (samePixels (off (3), off (0)));
    // The unlit dot has a fixed extent of 8 px centred on its point: 20 - 4 = 16 on both axes.
    EXPECT_EQ (changedBounds (off (3), grey), juce::Rectangle<int> (16, 16, 8, 8));

    // On, it grows with the size and its outer ring.
    const auto on = paintOnGrey (40, 40, [] (juce::Graphics& g) { varn::paintLitDot (g, { 20, 20 }, true, 6, varn::accent); });
    // The dot is only 6 px wide itself, so a painted width above 16 has to come from what is drawn
    // around it.
    EXPECT_GT (changedBounds (on, grey).getWidth(), 16);
    // An empty dot that is on paints nothing.
    const auto none = paintOnGrey (40, 40, [] (juce::Graphics& g) { varn::paintLitDot (g, { 20, 20 }, true, 0, varn::accent); });
    EXPECT_EQ (countChangedPixels (none, grey), 0);
}

TEST (Wells, StepperArrowsAndGripDots)
{
    // The pair is centred on the given point: two arrows of 4 px and a 4 px gap make 12 rows
    // starting at 20 - 6 = 14, and the width of 8 starts at 20 - 4 = 16. On a transparent
    // background the alpha alone tells whether the gap, rows 18 to 21, was painted.
    const auto arrows = paintToImage (40, 40, 1.0f, [] (juce::Graphics& g) { varn::paintStepperArrows (g, { 20, 20 }, 8, 4, 4, juce::Colours::red); });
    EXPECT_EQ (changedBounds (arrows, juce::Colours::transparentBlack), juce::Rectangle<int> (16, 14, 8, 12));
    EXPECT_EQ (arrows.getPixelAt (20, 20).getAlpha(), 0); // the gap

    // Unlike the arrows, the dots take their point as the top left corner. The width is 4.4 + 2.6
    // = 7 and the height 2 * 4.6 + 2.6 = 11.8, whose last partly covered row makes 12.
    const auto dots = paintToImage (40, 40, 1.0f, [] (juce::Graphics& g) { varn::paintGripDots (g, { 10, 10 }, juce::Colours::red); });
    // Two columns 4.4 apart and three rows 4.6 apart of 2.6 px squares.
    EXPECT_EQ (changedBounds (dots, juce::Colours::transparentBlack), juce::Rectangle<int> (10, 10, 7, 12));
}

TEST (Wells, SourceDragImage)
{
    // The image holds two pixels per logical pixel, so 92 x 24 becomes 184 x 48. Coordinates into
    // getImage() are doubled as well: the pixel (12, 20) read for the band is logical (6, 10).
    const auto chip = varn::makeSourceDragImage ("MOD 1", varn::modGeneratorPalette[0]);
    EXPECT_DOUBLE_EQ (chip.getScale(), 2.0);
    EXPECT_EQ (chip.getImage().getWidth(), 184);
    EXPECT_EQ (chip.getImage().getHeight(), 48);
    EXPECT_EQ (chip.getScaledBounds().toNearestInt(), juce::Rectangle<int> (0, 0, 92, 24));
    // The colour band at (5, 5, 3, 14).
    EXPECT_EQ (chip.getImage().getPixelAt (12, 20), varn::modGeneratorPalette[0]);

    // A long name is cut at the 64 px box: nothing of it beyond x = 89.
    const auto longChip = varn::makeSourceDragImage ("A VERY LONG MODULATION SOURCE NAME THAT CANNOT FIT", varn::accent);
    // The same chip in the same accent colour serves as the reference, so any pixel that differs
    // belongs to the name.
    const auto background = varn::makeSourceDragImage ("", varn::accent);
    // These are image pixels: logical x = 89 is column 178, and the loop starts one further on,
    // then stops short of the chip's right, top and bottom edges. ASSERT ends the test at the
    // first difference instead of reporting each pixel.
    for (int y = 4; y < 44; ++y)
        for (int x = 2 * 89 + 1; x < 182; ++x)
            ASSERT_EQ (longChip.getImage().getPixelAt (x, y), background.getImage().getPixelAt (x, y)) << x << "," << y;
    // Proves that the long name was drawn at all; without this the loop above would also pass for
    // a chip with no text.
    EXPECT_FALSE (samePixels (longChip.getImage(), background.getImage()));
}

TEST (Wells, PathHelpers)
{
    // A horizontal line at y = 20; the embossed stroke is sampled at x = 30, halfway along and
    // clear of both ends.
    juce::Path line;
    line.startNewSubPath (10, 20);
    line.lineTo (50, 20);

    // Embossed: a dark copy 1 px above.
    const auto embossed = paintOnGrey (60, 40, [&] (juce::Graphics& g) { varn::strokePathEmbossed (g, line, 1, juce::Colours::red); });
    // The 1 px line spans y 19.5 to 20.5 and does not touch row 18. Its copy, one pixel higher,
    // spans 18.5 to 19.5 and covers half of that row, so any darkening there is the copy's.
    EXPECT_LT (embossed.getPixelAt (30, 18).getBrightness(), grey.getBrightness());

    // A halo is wider than its line; an empty path draws nothing.
    const auto halo = paintOnGrey (60, 40, [&] (juce::Graphics& g) { varn::strokePathWithHalo (g, line, 1, 1.5f, juce::Colours::red); });
    // A bare 1 px stroke at y = 20 touches only rows 19 and 20, so seven changed rows can only
    // come from the halo.
    EXPECT_GE (changedBounds (halo, grey).getHeight(), 7);
    const auto empty = paintOnGrey (60, 40, [] (juce::Graphics& g) { varn::strokePathWithHalo (g, juce::Path(), 1, 1.5f, juce::Colours::red); });
    EXPECT_EQ (countChangedPixels (empty, grey), 0);

    // Etched line: dark, then warm below.
    const auto etched = paintOnGrey (60, 40, [] (juce::Graphics& g) { varn::drawEtchedLine (g, 5, 10, 40, true); });
    // Two rows, one for each tone, over the full length of 40 and with nothing beyond the ends.
    EXPECT_EQ (changedBounds (etched, grey), juce::Rectangle<int> (5, 10, 40, 2));
    const auto warmLine = paintOnGrey (60, 40, [] (juce::Graphics& g) { varn::drawWarmLine (g, 9.6f, 5, 25, true, 0.5f); });
    // The position 9.6 is snapped to column 10. Unsnapped, a 1 px line would spread over columns 9
    // and 10 and the changed width would be 2. The run from 5 to 25 gives 20 rows.
    EXPECT_EQ (changedBounds (warmLine, grey), juce::Rectangle<int> (10, 5, 1, 20));
}

TEST (Wells, EveryPainterOfThisLayerPaintsNothingForAnEmptyArea)
{
    // The paintTextTab entry captures this by reference, so it has to be declared before the table
    // and live as long as it.
    const auto font = varn::cachedFont (varn::fontKind::barlow, 9.0f, true);
    // Each entry adapts one painter to a common graphics-and-rectangle signature, so that a single
    // loop can try them all. The names are more than labels: the loop uses them to pick out
    // painters that need an exception, so renaming an entry can change which cases run.
    const std::vector<std::pair<const char*, std::function<void (juce::Graphics&, juce::Rectangle<float>)>>> painters {
        { "paintChamferedWell", [] (auto& g, auto r) { varn::paintChamferedWell (g, r, 6, true); } },
        { "paintChamferedWell square", [] (auto& g, auto r) { varn::paintChamferedWell (g, r, 0, true); } },
        { "paintWell", [] (auto& g, auto r) { varn::paintWell (g, r, varn::lcdTop, varn::glass); } },
        { "paintChamferedWellFill", [] (auto& g, auto r) { varn::paintChamferedWellFill (g, r, 5, varn::slot, varn::slot); } },
        { "paintBed", [] (auto& g, auto r) { varn::paintBed (g, r, { varn::accent, true }); } },
        { "paintGlass", [] (auto& g, auto r) { varn::paintGlass (g, r); } },
        { "paintCornerSheen", [] (auto& g, auto r) { varn::paintCornerSheen (g, r); } },
        { "paintKeyCap", [] (auto& g, auto r) { varn::paintKeyCap (g, r, false, true); } },
        { "paintKeyCap down", [] (auto& g, auto r) { varn::paintKeyCap (g, r, true, false); } },
        { "paintSmallCap", [] (auto& g, auto r) { varn::paintSmallCap (g, r); } },
        { "paintDarkSlab", [] (auto& g, auto r) { varn::paintDarkSlab (g, r, 3); } },
        { "paintAccentChip", [] (auto& g, auto r) { varn::paintAccentChip (g, r, false, true, true); } },
        { "paintFaderCap", [] (auto& g, auto r) { varn::paintFaderCap (g, r, varn::accent); } },
        { "paintFaderThumb", [] (auto& g, auto r) { varn::paintFaderThumb (g, r, varn::accent, true); } },
        { "paintTextTab", [&] (auto& g, auto r) { varn::paintTextTab (g, r, "LFO", true, font, true, varn::accent); } },
        { "paintLedButton", [] (auto& g, auto r) { varn::paintLedButton (g, r, true, true); } },
        { "paintPowerButton", [] (auto& g, auto r) { varn::paintPowerButton (g, r, true); } },
        { "paintCloseButton", [] (auto& g, auto r) { varn::paintCloseButton (g, r, true, false); } },
        { "paintArrowButton", [] (auto& g, auto r) { varn::paintArrowButton (g, r, true, true); } },
        { "paintLed", [] (auto& g, auto r) { varn::paintLed (g, r.getPosition(), r.getWidth(), true, 1); } },
        { "paintLitDot on", [] (auto& g, auto r) { varn::paintLitDot (g, r.getPosition(), true, r.getWidth(), varn::accent); } },
        { "drawEtchedLine", [] (auto& g, auto r) { varn::drawEtchedLine (g, r.getX(), r.getY(), r.getWidth(), true); } },
        { "drawWarmLine", [] (auto& g, auto r) { varn::drawWarmLine (g, r.getY(), r.getX(), r.getRight(), false, 1); } },
        { "paintLogo", [] (auto& g, auto r) { varn::paintLogo (g, r); } },
    };
    // Zero width, zero height, negative width, negative height and both zero. The negative ones
    // catch a painter that only compares a side with 0 for equality.
    const juce::Rectangle<float> empties[] { { 20, 20, 0, 30 }, { 20, 20, 30, 0 }, { 20, 20, -10, 30 }, { 20, 20, 30, -4 }, { 20, 20, 0, 0 } };
    for (const auto& [name, paint] : painters)
        for (const auto& r : empties)
        {
            // Painters of points and lines read the width as their size or length.
            const std::string n (name);
            // paintLed, for example, receives the width as its diameter, so {20, 20, 30, 0} is a
            // real 30 px LED to it and not an empty area. These painters are still tried with the
            // widths 0 and -10. The names are compared in full, so paintLedButton is not skipped.
            if (r.getWidth() > 0 && (n == "paintLed" || n == "paintLitDot on" || n.starts_with ("draw")))
                continue;
            const auto& painter = paint; // a named reference: lambdas cannot capture a binding everywhere
            const auto img = paintOnGrey (80, 80, [&] (juce::Graphics& g) { painter (g, r); });
            EXPECT_EQ (countChangedPixels (img, grey), 0) << name << " " << r.toString();
        }
}
} // namespace
