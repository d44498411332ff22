// The glide-curve pop-over's hint line: only its arrow takes the fallback font, and the line
// stays inside the 150 px pop-over.
#include "BarFixture.h"

#include "support/Gallery.h"
#include "ui/base/TextPaint.h"

#include <algorithm>
#include <map>

namespace
{
using varn::KeyboardBar;

class GlideHint : public varn::test::BarFixture
{
};
} // namespace

TEST_F (GlideHint, TheHintKeepsItsFontAndFitsThePopOver)
{
    KeyboardBar::GlideCurvePopup popup (processor->parameters.getParameter ("voice.glideCurve"));
    ASSERT_EQ (popup.getWidth(), 150);
    const auto background = juce::Colour (0xff141212);
    const auto img = varn::test::paintComponentToImage (popup, 4.0f, background);
    varn::test::writeGalleryImage (img, "keys-glidecurve", "hint", 4.0f);

    // the hint's row, 100..110 (the curve text ends above it)
    const auto row = img.getClippedImage ({ 0, 4 * 100 + 2, img.getWidth(), 4 * 10 - 2 }).createCopy();
    // the pop-over's own face under the line: the row's commonest colour
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth(); ++x)
            ++counts[row.getPixelAt (x, y).getARGB()];
    const auto face = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; });
    const auto inked = varn::test::changedBounds (row, juce::Colour (face->first), 40);
    ASSERT_FALSE (inked.isEmpty());
    EXPECT_GT (inked.getX(), 0) << "the line is not cut at the left";
    EXPECT_LT (inked.getRight(), img.getWidth()) << "nor at the right";

    const auto hint = juce::String::fromUTF8 ("DRAG \xe2\x86\x95 BEND \xc2\xb7 DBL-CLICK = TYPE \xc2\xb7 ALT-CLICK = LIN");
    const auto font = varn::cachedFont (varn::fontKind::tabular, 8.0f, false, 0.04f);
    const float width = juce::jmin (150.0f, varn::glyphFallbackLineWidth (font, hint));
    EXPECT_NEAR ((float) inked.getWidth() / 4.0f, width, 2.0f);
}
