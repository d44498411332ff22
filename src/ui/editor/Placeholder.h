#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The place of a panel that is not built yet: an empty, click-through component at the
// panel's rectangle, with the panel's name in faint letters so a reader of the window can
// tell what goes where.
namespace varn
{
class PanelPlaceholder : public juce::Component
{
public:
    explicit PanelPlaceholder (const juce::String& panelName);
    void paint (juce::Graphics& g) override;
};
} // namespace varn
