#include "ui/mod/MacroColumn.h"

#include "processor/PluginProcessor.h"

namespace varn
{
MacroColumn::MacroColumn (PALIXAudioProcessor& p) : processor (p) {}

MacroColumn::~MacroColumn()
{
    disconnectModStoreClient (*this);
}

void MacroColumn::selectMacro (int i)
{
    i = juce::jlimit (0, 7, i);
    if (i == selected)
        return;
    setSelectedMacro (i);
    if (onMacroSelected)
        onMacroSelected (selected);
}

void MacroColumn::setSelectedMacro (int i)
{
    selected = juce::jlimit (-1, 7, i);
    repaint();
}

void MacroColumn::parentHierarchyChanged()
{
    connectModStoreClient (*this, *this, *this);
}

void MacroColumn::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
}

void MacroColumn::paintChrome (juce::Graphics&) {}

void MacroColumn::visitRegions (const Visitor&) {}

void MacroColumn::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
} // namespace varn
