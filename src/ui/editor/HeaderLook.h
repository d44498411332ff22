#pragma once

#include "ui/base/LookAndFeel.h"
#include "ui/editor/HeaderBar.h"

// The header bar's look: the preset box as an LCD well with its unsaved-changes LED, the
// preset's number and its folder tag, the name between them; and the master volume as a
// bare knob face. Everything else (the menus among it) is the editor's look.
namespace varn
{
class HeaderBar::HeaderLnf : public VarnLookAndFeel
{
public:
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The fonts of the number and of the tag, and where the tag chip sits in a box of width w
    // and height h (empty without a tag).
    static juce::Font numberFont();
    static juce::Font tagFont();
    static juce::Rectangle<float> tagChipBounds (const juce::String& tag, int w, int h);
    // Where the name label goes in a box with these marks.
    static juce::Rectangle<int> labelBounds (const juce::String& num, const juce::String& tag, int w, int h);
};
} // namespace varn
