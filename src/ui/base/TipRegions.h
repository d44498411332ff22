#pragma once

// Tooltips by region: a panel that draws several controls of its own (cells, keys, handles)
// lists the regions it draws with their tips, and the framework's tooltip window asks it
// for the tip under the mouse. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn::tips
{
class Regions : public juce::TooltipClient
{
public:
    // Called once per region: its bounds in the panel's coordinates, a key that names it (a
    // parameter id or a name, for the panel's own use) and its tip.
    using Visitor = std::function<void (juce::Rectangle<int> bounds, const juce::String& key, const juce::String& tip)>;

    ~Regions() override = default;

    // The tip under the mouse, when the object is a component; else none.
    juce::String getTooltip() override
    {
        if (auto* component = dynamic_cast<juce::Component*> (this))
            return tooltipAt (component->getMouseXYRelative());
        return {};
    }

    // Every region the panel draws, in the panel's own order.
    virtual void visitRegions (const Visitor& visit) = 0;

    // The tip of the first region, in the panel's order, that contains the point and has a
    // tip; a containing region without one does not end the search.
    juce::String tooltipAt (juce::Point<int> point)
    {
        juce::String result;
        visitRegions ([&result, point] (juce::Rectangle<int> bounds, const juce::String&, const juce::String& tip)
        {
            if (result.isEmpty() && bounds.contains (point))
                result = tip;
        });
        return result;
    }
};
} // namespace varn::tips
