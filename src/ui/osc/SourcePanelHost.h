#pragma once

#include "ui/osc/SourcePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PALIXAudioProcessor;

// Making and hosting the source panel of an operator whose source is not WAVE: one factory for
// the panels, their static chrome and their polls, and a slot component that keeps the panel of
// the selected operator's current source, re-making it when the operator or its source changes.
// Message thread only.
namespace varn
{
// The values of op.X.src.
namespace oscSource
{
inline constexpr int wave = 0, noise = 1, audioIn = 2, pluck = 3, formant = 4, sample = 5, granular = 6, wavetable = 7;
}

// The panel of a source for operator osc; null for WAVE and for sources without a panel.
std::unique_ptr<juce::Component> makeSourcePanel (PALIXAudioProcessor& processor, int osc, int source);
// Paints the static chrome of the source's panel into the area (the panel's bounds there).
void paintSourcePanelChrome (int source, juce::Graphics& g, juce::Rectangle<float> area);
// The live-modulation poll of a panel made by makeSourcePanel (null for anything else).
ModVisPoll* sourcePanelPoll (juce::Component* panel);
// Where the panel goes in a section of height H with its top at t: (8, t, 384, max(60, H - t - 7)).
juce::Rectangle<int> sourcePanelArea (int sectionHeight, int top);

// A transparent layer over the harmonic section's area that shows the source panel of the
// selected operator, with its chrome painted beneath it; it takes no clicks of its own.
class SourcePanelSlot : public juce::Component, private juce::Timer
{
public:
    static constexpr int panelTop = 42;

    explicit SourcePanelSlot (PALIXAudioProcessor& processor);
    ~SourcePanelSlot() override;

    // Shows the operator's panel (a repeated request for the same operator and source does
    // nothing).
    void setOperator (int osc);
    // Re-reads the source of the operator and re-makes the panel when it changed.
    void refresh();

    juce::Component* getPanel() const noexcept { return panel.get(); }
    int getShownSource() const noexcept { return shownSource; }
    int getShownOperator() const noexcept { return shownOsc; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // The 33 ms tick: follows the source, keeps the panel's poll and meter timers in line
    // with its visibility.
    void timerCallback() override;

private:
    int currentSource() const;
    void rebuild (int osc, int source);
    // The meter and animation timers of the panels that have them.
    void syncPanelTimers();
    // The WAVETABLE panel's IMPORT WAV…: one WAV file, a table of frames through the picker.
    void importWav (int osc);

    PALIXAudioProcessor& processor;
    std::unique_ptr<juce::Component> panel;
    std::unique_ptr<juce::FileChooser> chooser;
    int selectedOsc = 0;
    int shownOsc = -1, shownSource = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourcePanelSlot)
};
} // namespace varn
