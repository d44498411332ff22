/*
 * Draws a header tab as an accent chip while its toggle state is on, and otherwise as embossed
 * text over a faint warm gradient that answers to hover and press.
 */
#include "ui/editor/MenuTab.h"

#include "ui/base/DrawKit.h"

namespace varn
{
MenuTab::MenuTab() : juce::TextButton (juce::String())
{
    setChamfer (*this, -1.0);
}

float MenuTab::unlitSheen (bool isMouseOver, bool isButtonDown) noexcept
{
    // Pressed wins over hover, so a tab darkens when it is clicked.
    return isButtonDown ? 0.02f : (isMouseOver ? 0.09f : 0.05f);
}

void MenuTab::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto r = getLocalBounds().toFloat();
    const auto font = cachedFont (fontKind::barlow, 9.0f, true, 0.1f);
    if (getToggleState())
    {
        paintAccentChip (g, r, isButtonDown, false, false);
        g.setColour (onAccentText);
        g.setFont (fontForText (font, getButtonText()));
        g.drawText (getButtonText(), r, juce::Justification::centred, false);
        return;
    }

    // Turns the opacity into a byte: 0.05 gives 13 at rest, 0.09 gives 23 under the mouse and 0.02
    // gives 5 when pressed.
    const int alpha = juce::roundToInt (255.0f * unlitSheen (isMouseOver, isButtonDown));
    fillVerticalGradient (g, r, { { 0.0f, withAlphaByte (warm, alpha) }, { 1.0f, warm.withAlpha ((juce::uint8) 0) } });
    drawEmbossedText (g, getButtonText(), r, juce::Justification::centred, isMouseOver ? ink : softText, font);
}
} // namespace varn
