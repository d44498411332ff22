#pragma once

#include "ui/base/ChromeCache.h"
#include "ui/base/KnobCell.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/PressMotion.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The oscillator strip of one operator on the MAIN page (90 x 131): its tuning tabs RATIO /
// SEMI / HZ with the matching pitch knob pair, the pan slider, the unison detune knob and
// voice stepper, and the SYNC and RING indicators. It follows the operator's source: for a
// NOISE or AUDIO IN source a label takes the tabs' place and the pitch controls fade. A
// plain view over host parameters: every edit is a host gesture, so the processor's undo
// history records it as a parameter step. Message thread only.
namespace varn
{
// ---- value texts of the strip ---------------------------------------------------------------
// The name of the fixed multiplier at round(value) clamped into 0..5 ("×0" .. "×10").
juce::String multiplierName (double value);
// The multiplier index a typed text means: "x0.1", "×0.1" and "0.1" alike; a number picks the
// nearest multiplier on a log scale (0 or less gives ×0), a text without a number gives ×1.
int parseMultiplierText (const juce::String& text);
// The FINE text of the ratio mode: "+" and round(x × 100).
juce::String formatFineRatio (double x);

// The compact knob look of the oscillator panels: the caption small and tight under the knob,
// the value drawn inside the knob.
void styleCompactKnob (VarnKnobCell& cell);

// The SYNC or RING indicator of a strip: lit in the linked operator's colour while the
// operator is hard-synced to (ring-modulated with) another one; a click opens where the
// link is set.
class OscLinkLed : public juce::Component, public juce::TooltipClient
{
public:
    OscLinkLed (juce::AudioProcessorValueTreeState& tree, const juce::String& letter, bool ring);
    ~OscLinkLed() override;

    std::function<void()> onClick;

    // -1 while off, else the linked operator 0..3.
    int getLinkedOsc() const noexcept { return linkedOsc; }
    bool isRing() const noexcept { return ring; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

private:
    void valueChanged (float value);

    int oscIndex = 0;
    bool ring = false;
    juce::String letter;
    juce::String parameterId;
    int linkedOsc = -1;
    PressMotion motion;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscLinkLed)
};

class OscSection : public juce::Component, public ChromeLayer, public tips::Regions
{
public:
    // The look of the pan slider: a groove with ticks, a fill from the centre and a fader cap.
    class PanLnf : public VarnLookAndFeel
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    };

    OscSection (juce::AudioProcessorValueTreeState& tree, const juce::String& letter);
    ~OscSection() override;

    // Called with true from the RING indicator, false from the SYNC indicator.
    std::function<void (bool)> onOpenLink;

    // Replaces the pitch knob pair for mode 0 RATIO, 1 SEMI or 2 HZ (anything else: RATIO).
    void setPitchModeKnobs (int mode);

    // ---- for the owner and the tests --------------------------------------------------------
    int getShownPitchMode() const noexcept { return shownPitchMode; }
    int currentMode() const;
    int getHoveredTab() const noexcept { return hoveredTab; }
    bool isNoiseSource() const noexcept { return isNoise; }
    bool isAudioInSource() const noexcept { return isAudioIn; }
    int getPitchedKind() const noexcept { return pitchedKind; }
    VarnKnobCell* getPitchKnob (int i) const noexcept { return (i == 0 ? pitchA : pitchB).get(); }
    VarnKnobCell& getUnisonKnob() noexcept { return *unisonKnob; }
    VarnKnobCell& getUniStepper() noexcept { return *uniStepper; }
    ModDropSlider& getPanSlider() noexcept { return panSlider; }
    OscLinkLed& getSyncLed() noexcept { return *syncLed; }
    OscLinkLed& getRingLed() noexcept { return *ringLed; }
    // The tab under a point of the strip, -1 outside the tab band.
    int tabAt (juce::Point<int> point) const;

    static constexpr int tabTop = 14, tabHeight = 13;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void paintChrome (juce::Graphics&) override;
    void visitRegions (const Visitor& visit) override;

private:
    void sourceChanged (float value);
    void tuneChanged (float value);
    void noiseColourChanged (float value);
    void applySourceDimming();
    void repaintTabs();
    bool special() const noexcept { return isNoise || isAudioIn; }
    juce::Colour opColour() const;

    juce::AudioProcessorValueTreeState& tree;
    juce::String prefix;
    juce::String letter;
    std::atomic<float>* tuneValue = nullptr;
    std::unique_ptr<juce::ParameterAttachment> tuneAttachment, sourceAttachment, noiseColourAttachment;
    bool isNoise = false, isAudioIn = false;
    int pitchedKind = 0;
    int noiseColour = 0;
    int shownPitchMode = -1;
    std::unique_ptr<VarnKnobCell> pitchA, pitchB;
    std::unique_ptr<VarnKnobCell> unisonKnob, uniStepper;
    std::unique_ptr<OscLinkLed> syncLed, ringLed;
    int hoveredTab = -1;
    PanLnf panLnf;
    ModDropSlider panSlider;
    std::unique_ptr<SliderBinding> panAttachment;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OscSection)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscSection)
};
} // namespace varn
