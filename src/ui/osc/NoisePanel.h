#pragma once

#include "ui/osc/SourcePanel.h"

// The source panel of an operator that plays NOISE: the COLOUR tabs, the CRUNCH and TILT knobs
// and a sketch of the noise's spectrum with the aliasing zone of the sample-and-hold, drawn
// with the live modulation of CRUNCH and TILT. Message thread only.
namespace varn
{
// The CRUNCH knob's text: the hold rate ("1.5k") or "OFF".
juce::String crunchValueText (double x);
// The TILT knob's text: "FLAT", "+25", "-40".
juce::String tiltValueText (double x);
// Where a frequency lies on the sketch's 20 Hz .. 20 kHz axis, 0..1.
float noiseLogX (float hz) noexcept;
// The tilt shelf around middle C at the frequency, in dB (0 for |tilt| <= 0.001).
float noiseTiltShelfDb (float hz, float tilt) noexcept;
// The sketch's level in dB at the frequency for a colour, hold rate (0 = none) and tilt.
float noiseSketchDb (int colour, float holdRate, float tilt, float hz) noexcept;

class NoisePanel : public juce::Component, public tips::Regions
{
public:
    static constexpr int wellWidth = 260;
    static constexpr int liveMask = 0x3;
    static const ChoiceTabStrip tabs;

    NoisePanel (PALIXAudioProcessor& processor, int osc);
    ~NoisePanel() override;

    // The labels and wells, into the host's chrome layer; the area is the panel's bounds there.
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

    // What the sketch draws now (live modulation applied).
    float effectiveCrunch() const noexcept;
    float effectiveTilt() const noexcept;
    float holdRate() const noexcept;
    juce::String legendText() const;

    int getColour() const noexcept { return colour; }
    int getHoveredTab() const noexcept { return hoveredTab; }
    VarnKnobCell& getCrunchKnob() noexcept { return *crunchKnob; }
    VarnKnobCell& getTiltKnob() noexcept { return *tiltKnob; }

private:
    void paintSpectrum (juce::Graphics& g, juce::Colour c) const;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const int osc;
    const juce::String prefix;
    int colour = 0;
    float crunch = 0.0f, tilt = 0.0f;
    int hoveredTab = -1;
    std::unique_ptr<juce::ParameterAttachment> colourAttachment, crunchAttachment, tiltAttachment;
    std::unique_ptr<VarnKnobCell> crunchKnob, tiltKnob;
    // Last: the poll stops before anything it calls back into goes.
    ModVisPoll poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoisePanel)
};
} // namespace varn
