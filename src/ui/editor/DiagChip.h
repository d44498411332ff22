#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The settings sheet's tick for the anonymous diagnostics: one setting for the whole
// computer (a file in the user's application data folder, written by the reporter), shown as
// an LED on a key cap whose caption shortens to the room it has. Message thread only.
namespace varn
{
class DiagChip : public juce::Button
{
public:
    DiagChip();

    bool ticked = false;
    juce::String caption { "SEND ANONYMOUS DIAGNOSTICS" };

    static constexpr int maxWidth = 240;
    static juce::String tooltipText();
    static juce::Font captionFont();

    // The longest caption whose chip fits in 240 px ("DIAGNOSTICS" when none does).
    void fitCaption();
    // Reads the opt-in again (and arms the reporter's overload watch); repaints on a change.
    void refresh();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// The width a chip needs for the caption: its text width, rounded up, plus 26.
int diagChipCaptionWidth (const juce::String& caption);
} // namespace varn
