#pragma once

#include "ui/base/HideWatch.h"
#include "ui/base/PressMotion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small LCD value box for stepped settings that are not host parameters: the value text in
// a recessed well with up/down arrows, changed by dragging vertically (one step per 9 px),
// by the wheel (one step per 0.05 of wheel movement), by typing after a double-click, or
// reset by an alt-click. The owner supplies the text and every action. Message thread only.
namespace varn
{
struct DragBox : public juce::Component, public juce::SettableTooltipClient
{
    static constexpr int pixelsPerStep = 9;
    static constexpr float wheelPerStep = 0.05f;

    DragBox() = default;
    ~DragBox() override = default;

    juce::String caption;                                   // shown before the value when not empty
    std::function<juce::String()> getText;                  // the value text
    std::function<void (int)> onStep;                       // +1 or -1 per step
    std::function<juce::Colour()> getColour;                // the text colour (accent when missing)
    std::function<void (const juce::MouseEvent&)> onClick;  // a click without movement
    bool compact = false;                                   // the value alone, centred, no arrows
    int maxHeight = 0;                                      // drawing limited to this height, centred
    std::function<bool (const juce::String&)> onTypedValue; // enables typed entry
    std::function<void (const juce::MouseEvent&)> onAltClick;

    float wheelAccumulator = 0.0f;
    int dragStepsTaken = 0;
    bool altClickArmed = false;

    // The well's area (limited to maxHeight).
    juce::Rectangle<float> wellArea() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::MouseCursor getMouseCursor() override;

    // A press still held ends here (when the box or a parent is hidden, at an undo key): the
    // steps taken stay, the rest of the drag and the release do nothing.
    virtual void endOpenPress();

private:
    void step (int direction);

    PressMotion motion;
    bool held = false; // from the press to its release or its end
    HideWatch pressWatch { [this] { endOpenPress(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragBox)
};
} // namespace varn
