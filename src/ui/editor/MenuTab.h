#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A column tab of the header (OSC, FX, ROUTE; MODS, MATRIX): a text button that is lit while
// its page shows. The lit state follows the editor's pane state; a click only asks for it.
namespace varn
{
class MenuTab : public juce::TextButton
{
public:
    MenuTab();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    // The opacity of the warm top gradient of an unlit tab.
    static float unlitSheen (bool isMouseOver, bool isButtonDown) noexcept;
};
} // namespace varn
