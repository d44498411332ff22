/*
 * Keeps the panel's name as the juce component name and draws it from there, centred and muted,
 * with no text stored a second time.
 */
#include "ui/editor/Placeholder.h"

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"

namespace varn
{
PanelPlaceholder::PanelPlaceholder (const juce::String& panelName) : juce::Component (panelName)
{
    setInterceptsMouseClicks (false, false);
}

void PanelPlaceholder::paint (juce::Graphics& g)
{
    g.setColour (mutedText);
    g.setFont (cachedFont (fontKind::barlow, 9.0f, true, 0.1f));
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, false);
}
} // namespace varn
