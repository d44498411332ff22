#pragma once

// The small parts of a stack column of the FX page: the header bar above the column (ear
// badge "S<n>", title "STACK <n>", the stack's unit count), the add row at the end of the
// column and the veil laid over a switched-off stack. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn
{
class StackHeader : public juce::Component
{
public:
    explicit StackHeader (int stackIndex);

    const int stack;
    int unitCount = 0;
    bool lit = false;   // the focused stack in the three-column view
    bool tab = false;   // the headers act as tabs (single-stack view)
    bool shown = false; // this tab's stack is the one shown

    std::function<void (int)> onSelect; // a click in tab mode

    juce::String title() const { return "STACK " + juce::String (stack + 1); }
    juce::String earText() const { return "S" + juce::String (stack + 1); }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
};

class AddRow : public juce::Component
{
public:
    explicit AddRow (int stackIndex) : stack (stackIndex) {}

    const int stack;
    std::function<bool()> isPoolFull;
    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
};

class StackVeil : public juce::Component
{
public:
    StackVeil() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override;
};
} // namespace varn
