#pragma once

// The settings of the note-derived modulation sources VEL, NOTE, AT and RND: a display in the
// middle of the modulation section (a response curve, or the RND distribution) and a rail of
// controls that the section places in its left column. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/TipRegions.h"
#include "ui/mod/ModCurveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PALIXAudioProcessor;

namespace varn
{
class SourcePanel : public juce::Component, public ChromeLayer, public tips::Regions, public juce::Timer
{
public:
    // The value rail of the left column: a child of the section, shown and hidden with the panel.
    class Rail : public juce::Component, public ChromeLayer, public tips::Regions
    {
    public:
        explicit Rail (PALIXAudioProcessor& processor);
        int source = 0;

        void paint (juce::Graphics& g) override;
        void paintChrome (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

    private:
        PALIXAudioProcessor& processor;
    };

    explicit SourcePanel (PALIXAudioProcessor& processor);
    ~SourcePanel() override;

    // 0 VEL, 1 NOTE, 2 AT, 3 RND.
    int getSource() const noexcept { return source; }
    void setSource (int newSource);

    Rail& getRail() noexcept { return rail; }
    ModCurveEditor& getEditor() noexcept { return editor; }

    // The section's visibility; the live timer runs only while it and the panel are visible.
    bool live = true;
    void updateTimer();

    void visibilityChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

private:
    PALIXAudioProcessor& processor;
    ModCurveEditor editor;
    Rail rail;
    int source = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourcePanel)
};
} // namespace varn
