#include "ui/mod/SourcePanel.h"

#include "processor/PluginProcessor.h"

namespace varn
{
SourcePanel::Rail::Rail (PALIXAudioProcessor& p) : processor (p) {}

void SourcePanel::Rail::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
}

void SourcePanel::Rail::paintChrome (juce::Graphics&) {}

void SourcePanel::Rail::visitRegions (const Visitor&) {}

SourcePanel::SourcePanel (PALIXAudioProcessor& p) : processor (p), editor (p), rail (p)
{
    addChildComponent (editor);
    setSource (0);
}

SourcePanel::~SourcePanel()
{
    stopTimer();
}

void SourcePanel::setSource (int newSource)
{
    source = juce::jlimit (0, 3, newSource);
    rail.source = source;
    if (source < 3)
    {
        editor.sourceIndex = 4 + source;
        editor.reloadFromProcessor();
    }
    editor.setVisible (source < 3);
    updateTimer();
    invalidateChrome (*this);
    invalidateChrome (rail);
}

void SourcePanel::updateTimer()
{
    if (isVisible() && live && source == 3)
    {
        if (! isTimerRunning())
            startTimer (33);
    }
    else
        stopTimer();
}

void SourcePanel::visibilityChanged()
{
    rail.setVisible (isVisible());
    updateTimer();
}

void SourcePanel::resized()
{
    editor.setBounds (getLocalBounds());
}

void SourcePanel::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
}

void SourcePanel::paintChrome (juce::Graphics&) {}

void SourcePanel::visitRegions (const Visitor&) {}

void SourcePanel::timerCallback() {}
} // namespace varn
