#pragma once

#include "ui/osc/SourcePanel.h"

// The source panel of an operator that plays AUDIO IN (the sidechain input): whether the host
// feeds the sidechain, the input level on a -60..0 dB meter with its peak, and the IN GAIN and
// FOLLOW knobs. Message thread only; the meter values are atomics the audio thread writes once
// a block.
namespace varn
{
// The IN GAIN knob's text ("0", "-6", "+6") and the FOLLOW knob's ("OFF", "50").
juce::String inGainValueText (double x);
juce::String followValueText (double x);

class AudioInPanel : public juce::Component, public tips::Regions, public juce::Timer
{
public:
    static constexpr int liveMask = 0xC;
    static constexpr int silentTicksForNoSignal = 60;

    AudioInPanel (PALIXAudioProcessor& processor, int osc);
    ~AudioInPanel() override;

    static void paintChrome (juce::Graphics& g, juce::Rectangle<float> area);

    // Runs the meter timer at 33 ms while the panel and all its parents are visible.
    void syncMeterTimer();
    // One reading of the sidechain (the meter timer's tick).
    void timerCallback() override;

    void onLiveModulation (int changedBits);
    ModVisPoll& getPoll() noexcept { return poll; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;

    // "GAIN 3.0 dB · FOLLOW 50%" with the live modulation applied.
    juce::String liveReadout() const;
    // "SIDECHAIN: STEREO", "SIDECHAIN: MONO" or "SIDECHAIN: NOT CONNECTED", " · NO SIGNAL" added.
    juce::String statusText() const;

    int getSidechainChannels() const noexcept { return sidechainChannels; }
    bool hasNoSignal() const noexcept { return noSignal; }
    int getLevelSteps() const noexcept { return levelSteps; }
    int getPeakSteps() const noexcept { return peakSteps; }
    VarnKnobCell& getGainKnob() noexcept { return *gainKnob; }
    VarnKnobCell& getFollowKnob() noexcept { return *followKnob; }

private:
    struct Reading
    {
        int channels = 0, level = 0, peak = 0;
    };
    Reading readInput() const;
    bool inputLive() const noexcept { return sidechainChannels > 0 && ! noSignal; }
    juce::Rectangle<int> noInputArea() const noexcept;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const int osc;
    const juce::String prefix;
    std::unique_ptr<VarnKnobCell> gainKnob, followKnob;
    int sidechainChannels = 0;
    int levelSteps = 0, peakSteps = 0;
    bool noSignal = false;
    int silentTicks = 0;
    ModVisPoll poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioInPanel)
};
} // namespace varn
