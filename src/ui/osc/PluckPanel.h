#pragma once

#include "ui/osc/SourcePanel.h"

// The source panel of an operator that plays PLUCK: the EXCITE tabs, the DECAY, BRIGHT, PICK and
// STRETCH knobs, and a sketch of the string bent at the pick point with how long harmonics 1 and
// 8 of a C4 note ring, read from the engine's own string model. Message thread only.
namespace varn
{
// The DECAY knob's text: "250ms" below 1 s, else "1.5s".
juce::String pluckDecayValueText (double x);
// The PICK and STRETCH knobs' text: "OFF" or round(x × 100).
juce::String pluckOffOrPercentText (double x);

// The T60 in seconds of harmonic n of a C4 string with that decay and brightness (1000 when it
// does not decay).
float pluckT60 (float decay, float bright, int harmonic);
// How many cents the 8th harmonic of a C4 string lies sharp for that stiffness.
float pluckStretchCents (float decay, float bright, float stretch);

class PluckPanel : public juce::Component, public tips::Regions
{
public:
    static constexpr int wellWidth = 196;
    static constexpr int liveMask = 0xF0;
    static const ChoiceTabStrip tabs;

    PluckPanel (PALIXAudioProcessor& processor, int osc);
    ~PluckPanel() override;

    static void paintChrome (juce::Graphics& g, juce::Rectangle<float> area);
    // The decay line of one harmonic in the graph box: 49 points falling 60 dB at t = T.
    static juce::Path decayLinePath (juce::Rectangle<float> box, float span, float T);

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

    // The values the sketch draws (live modulation applied).
    struct Effective
    {
        float decay, bright, pick, stretch;
    };
    Effective effective() const noexcept;
    // Where the string is bent: the x of the pick point.
    float pickX() const noexcept;
    juce::String legendText() const;

    int getExcite() const noexcept { return excite; }
    int getHoveredTab() const noexcept { return hoveredTab; }
    VarnKnobCell& getKnob (int i) noexcept { return *knobs[(size_t) juce::jlimit (0, 3, i)]; }

private:
    void paintString (juce::Graphics& g, juce::Colour c) const;
    juce::String exciteName() const;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const int osc;
    const juce::String prefix;
    int excite = 0;
    float decay = 1.5f, bright = 0.5f, pick = 0.25f, stretch = 0.0f;
    int hoveredTab = -1;
    std::unique_ptr<juce::ParameterAttachment> exciteAttachment, decayAttachment, brightAttachment, pickAttachment,
        stretchAttachment;
    std::array<std::unique_ptr<VarnKnobCell>, 4> knobs; // DECAY, BRIGHT, PICK, STRETCH
    ModVisPoll poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluckPanel)
};
} // namespace varn
