#pragma once

// The small parts of a stack column of the FX page: the header bar above the column (ear
// badge "S<n>", title "STACK <n>", the stack's unit count and its power key; a drop target
// that puts a dragged unit at the stack's end), the add row at the end of the column and the
// veil laid over a switched-off stack. Message thread only.

#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varn
{
class StackHeader : public juce::Component, public juce::DragAndDropTarget, public tips::Regions
{
public:
    explicit StackHeader (int stackIndex);

    const int stack;
    std::function<void (int slot)> onDropSlot;
    std::function<void (int type)> onDropType;
    std::function<void (int stack)> onSelect; // a click in tab mode
    std::function<void()> onPowerToggle;
    std::function<void()> onPowerMenu;
    std::function<void (int)> onPowerChanged;
    bool powerOn = true;  // mirrors "fx.stack<k>.on" >= 0.5
    bool tabMode = false; // the headers act as tabs (single-stack view)
    bool shown = false;   // this tab's stack is the one shown
    bool lit = false;     // the focused stack in the three-column view
    int unitCount = 0;
    bool dragOver = false;
    std::unique_ptr<juce::ParameterAttachment> power;

    // Binds the power mirror to the stack's switch; the attachment reports the value at once.
    void attachPower (juce::RangedAudioParameter& parameter);

    juce::String title() const { return "STACK " + juce::String (stack + 1); }
    float chamfer() const;
    juce::Rectangle<float> powerKeyBounds() const;
    float earWidth() const;
    float titleWidth() const;
    juce::Rectangle<float> countTextArea() const;
    juce::String countText() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    juce::MouseCursor getMouseCursor() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void visitRegions (const Visitor& visit) override;

private:
    void setDragOver (bool on);
};

class AddRow : public juce::Component, public tips::Regions
{
public:
    explicit AddRow (int stackIndex) : stack (stackIndex) {}

    const int stack;
    std::function<void (int stack)> onClick;
    std::function<bool()> isPoolFull;
    bool armed = false; // a drag's insertion line sits after the stack's last unit

    bool poolFull() const { return isPoolFull != nullptr && isPoolFull(); }
    juce::String caption() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visitRegions (const Visitor& visit) override;
};

class StackVeil : public juce::Component
{
public:
    StackVeil() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override;
};
} // namespace varn
