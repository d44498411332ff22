#pragma once

#include "ui/osc/SourcePanel.h"

#include <array>

// The source panel of an operator that plays FORMANT: the vowel tabs A E I O U, the VOWEL,
// SHIFT, RES and BREATH knobs, and the formant curve of the engine's own five bands with the
// first two formants marked. The tab of the vowel nearest the live (modulated) vowel is lit.
// Message thread only.
namespace varn
{
// The VOWEL knob's text: the letter of the nearest vowel.
juce::String vowelLetterText (double x);
// The SHIFT knob's text: "0", "+1.5", "-2.0".
juce::String formantShiftValueText (double x);
// The BREATH knob's text: "OFF" or round(x × 100).
juce::String breathValueText (double x);

class FormantPanel : public juce::Component, public tips::Regions
{
public:
    static constexpr int wellWidth = 194;
    static constexpr int liveMask = 0x20700;
    static constexpr int responsePoints = 97;
    static const ChoiceTabStrip tabs;

    FormantPanel (PALIXAudioProcessor& processor, int osc);
    ~FormantPanel() override;

    static void paintChrome (juce::Graphics& g, juce::Rectangle<float> area);

    void onLiveModulation (int changedBits);
    ModVisPoll& getPoll() noexcept { return poll; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;

    // What the curve shows (live modulation applied).
    float liveVowel() const noexcept;
    float liveShift() const noexcept;
    float liveRes() const noexcept;
    // The vowel tab lit: round(live vowel) in 0..4.
    int litTab() const noexcept;
    // The response of the bands, in dB below its peak, at the 97 points from 100 Hz to 10 kHz.
    std::array<float, responsePoints> responseDb() const;
    // F1 and F2 of the current bands.
    std::pair<float, float> firstFormants() const;
    juce::String legendText() const;

    float getVowel() const noexcept { return vowel; }
    int getHoveredTab() const noexcept { return hoveredTab; }
    VarnKnobCell& getKnob (int i) noexcept { return *knobs[(size_t) juce::jlimit (0, 3, i)]; }

private:
    void paintFormants (juce::Graphics& g, juce::Colour c) const;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const int osc;
    const juce::String prefix;
    float vowel = 0.0f, shift = 0.0f, res = 0.33333334f, breath = 0.0f;
    int hoveredTab = -1;
    std::unique_ptr<juce::ParameterAttachment> vowelAttachment, shiftAttachment, resAttachment, breathAttachment;
    std::array<std::unique_ptr<VarnKnobCell>, 4> knobs; // VOWEL, SHIFT, RES, BREATH
    ModVisPoll poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormantPanel)
};
} // namespace varn
