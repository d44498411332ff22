#pragma once

// The rows the RESONATOR editor's popup menus are built of: a row that changes a value by
// dragging up and down (a note's GAIN or FINE in the key popup), a row with a right-aligned
// hint (the SHAPE presets) and an embossed caption that cannot be picked. Message thread only.

#include "ui/base/PressMotion.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn
{
class FxSlotStrip::ResDragRow : public juce::PopupMenu::CustomComponent
{
public:
    explicit ResDragRow (const juce::String& label);
    // A menu closed in the middle of a drag (released outside it, or its strip gone) still
    // ends the drag, so the change it made gets its undo step.
    ~ResDragRow() override;

    juce::String label;
    std::function<juce::String()> valueText;
    std::function<void()> onDragStart, onDragEnd, onAltClick, onDoubleClick;
    std::function<void (int)> onStep;

    float pressY = 0.0f;
    float stepRemainder = 0.0f;
    bool dragging = false;
    bool altAtPress = false;
    PressMotion motion;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // The value's well, in row coordinates.
    juce::Rectangle<float> valueWell() const;
};

class FxSlotStrip::ResMenuRow : public juce::PopupMenu::CustomComponent
{
public:
    ResMenuRow (const juce::String& label, const juce::String& hint, bool ticked);

    juce::String label, hint;
    bool ticked = false;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
};

class FxSlotStrip::ResMenuHeader : public juce::PopupMenu::CustomComponent
{
public:
    explicit ResMenuHeader (const juce::String& caption);

    juce::String caption;

    static juce::Font font();
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
};
} // namespace varn
