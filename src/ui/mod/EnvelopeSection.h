#pragma once

// The editor of one ADSR envelope in the modulation column: an operator's amplitude
// envelope (ENV1 of A to D) or one of the modulation envelopes ENV2 to ENV4. It owns the
// four knob cells ATTACK, DECAY, SUSTAIN and RELEASE; the modulation section makes them its
// own children and places them in its left column. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/KnobCell.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
class EnvelopeSection : public juce::Component, public ChromeLayer, public tips::Regions, public juce::Timer
{
public:
    // modEnvIndex -1: the amplitude envelope of operator oscIndex; 0..2: ENV2..ENV4, drawn in
    // the colour given (an operator envelope takes its source's colour instead).
    EnvelopeSection (PALIXAudioProcessor& processor, int oscIndex, const juce::String& title, int modEnvIndex,
                     juce::Colour colour);
    ~EnvelopeSection() override;

    // The four knob cells in the order ATTACK, DECAY, SUSTAIN, RELEASE (owned here).
    std::vector<VarnKnobCell*> knobs() const;

    // "env.A.amp." .. "env.D.amp." or "menv.2." .. "menv.4.".
    juce::String idPrefix() const;
    const juce::String& getTitle() const noexcept { return title; }
    int getOscIndex() const noexcept { return oscIndex; }
    int getModEnvIndex() const noexcept { return modEnvIndex; }
    juce::Colour getColour() const noexcept { return colour; }

    // Whether the owner is on screen; with the component's own visibility it decides
    // whether the live timer runs.
    bool hostShowing = true;
    void updateLiveWatch();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

private:
    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    int oscIndex = 0;
    juce::String title;
    int modEnvIndex = -1;
    juce::Colour colour;
    std::vector<std::unique_ptr<VarnKnobCell>> knobCells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeSection)
};
} // namespace varn
