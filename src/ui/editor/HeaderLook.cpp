/*
 * Draws the preset box and the volume knob of the header and places the box's name label. The box
 * carries its marks as component properties: num, tag and dirty are read from it at each call, so
 * this look holds no copy of them. Drawing and label placement take the tag chip from the same
 * helper, which keeps the name clear of the marks. The combo box overrides first test for PatchBox
 * and hand every other box to VarnLookAndFeel.
 */
#include "ui/editor/HeaderLook.h"

#include "ui/base/DrawKit.h"
#include "ui/base/Styling.h"
#include "ui/editor/PatchBox.h"

namespace varn
{
namespace
{
// The keys of the box's properties are built once, on first use, so a repaint doesn't create the
// identifiers again.
const juce::Identifier& numId()
{
    static const juce::Identifier id ("num");
    return id;
}
const juce::Identifier& tagId()
{
    static const juce::Identifier id ("tag");
    return id;
}
const juce::Identifier& dirtyId()
{
    static const juce::Identifier id ("dirty");
    return id;
}
} // namespace

juce::Font HeaderBar::HeaderLnf::numberFont() { return cachedFont (fontKind::tabular, 9.0f, true, 0.02f); }
juce::Font HeaderBar::HeaderLnf::tagFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.14f); }

// The chip is the tag's text plus 10 px on each side, 17 px high, centred vertically and ending 5
// px before the right edge. A 30 px text in a 200 by 24 box gives x 145, y 3.5 and width 50.
juce::Rectangle<float> HeaderBar::HeaderLnf::tagChipBounds (const juce::String& tag, int w, int h)
{
    if (tag.isEmpty())
        return {};
    const float width = cachedTextWidth (tagFont(), tag) + 20.0f;
    return { static_cast<float> (w) - 5.0f - width, (static_cast<float> (h) - 17.0f) / 2.0f, width, 17.0f };
}

// The name's text runs from b to c; the label reaches 5 px further on both sides to make up for
// the side border of a juce::Label. With no marks in a 200 px box, b is 14 and c is 192, so the
// label starts at 9 and is 188 wide. A long number or tag can't push the width below 10.
juce::Rectangle<int> HeaderBar::HeaderLnf::labelBounds (const juce::String& num, const juce::String& tag, int w, int h)
{
    const float b = num.isEmpty() ? 14.0f : cachedTextWidth (numberFont(), num) + 9.0f + 14.0f;
    const float c = tag.isEmpty() ? static_cast<float> (w) - 8.0f : tagChipBounds (tag, w, h).getX() - 6.0f;
    return { static_cast<int> (b - 5.0f), 1, std::max (static_cast<int> (c - b) + 10, 10), h - 2 };
}

// Only the preset box wears the header's face; other combo boxes that take this look (those
// of the header's dialogs) keep the editor's.
void HeaderBar::HeaderLnf::drawComboBox (juce::Graphics& g, int width, int height, bool down, int bx, int by, int bw,
                                         int bh, juce::ComboBox& box)
{
    if (dynamic_cast<PatchBox*> (&box) == nullptr)
    {
        VarnLookAndFeel::drawComboBox (g, width, height, down, bx, by, bw, bh, box);
        return;
    }
    const juce::Rectangle<float> r (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    paintChamferedWellFill (g, r, chamferSize (r, 7.0f), lcdTop, glass);

    // The LED is centred at x 7.5, left of the 14 px where the number, or else the name, begins.
    if (flagProperty (box, dirtyId()))
        paintLed (g, { 7.5f, static_cast<float> (height) / 2.0f }, 5.0f, true, 1.0f);

    const auto num = textProperty (box, numId());
    if (num.isNotEmpty())
    {
        // The same font and the same 14 px start as in labelBounds, which measures this text to
        // find where the name begins; change them together.
        g.setFont (numberFont());
        g.setColour (dimText);
        g.drawText (num, juce::Rectangle<float> (14.0f, 0.0f, 40.0f, static_cast<float> (height)),
                    juce::Justification::centredLeft, false);
    }

    const auto tag = textProperty (box, tagId());
    if (tag.isNotEmpty())
    {
        const auto chip = tagChipBounds (tag, width, height);
        g.setColour (withAlphaByte (accent, 0x24));
        g.fillRect (chip);
        g.setColour (withAlphaByte (accent, 0x4c));
        g.drawRect (chip, 1.0f);
        g.setColour (accent);
        g.setFont (fontForText (tagFont(), tag));
        g.drawText (tag, chip, juce::Justification::centred, false);
    }
}

juce::Font HeaderBar::HeaderLnf::getComboBoxFont (juce::ComboBox& box)
{
    if (dynamic_cast<PatchBox*> (&box) == nullptr)
        return VarnLookAndFeel::getComboBoxFont (box);
    return cachedFont (fontKind::tabular, 12.0f, false, 0.01f);
}

// JUCE calls this when the box is laid out, not at each repaint, so after a change of num or tag
// the label moves only with a new layout.
void HeaderBar::HeaderLnf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (dynamic_cast<PatchBox*> (&box) == nullptr)
    {
        VarnLookAndFeel::positionComboBoxText (box, label);
        return;
    }
    label.setBounds (labelBounds (textProperty (box, numId()), textProperty (box, tagId()), box.getWidth(),
                                  box.getHeight()));
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, brightText);
}

void HeaderBar::HeaderLnf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    // Only the face: the volume shows by its pointer, with no value arc.
    KnobFaceStyle style;
    style.enabled = slider.isEnabled();
    style.valueArc = false;
    const juce::Point<float> centre (static_cast<float> (x) + static_cast<float> (width) / 2.0f,
                                     static_cast<float> (y) + static_cast<float> (height) / 2.0f);
    // The shorter side sets the radius, less a 5 px margin: a 40 by 50 area gives 15.
    const float radius = static_cast<float> (std::min (width, height)) / 2.0f - 5.0f;
    paintKnobFace (g, slider, centre, radius, position, startAngle, endAngle, style);
}
} // namespace varn
