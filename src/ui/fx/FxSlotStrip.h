#pragma once

// One unit of the FX rack as the FX page shows it. The page builds exactly 30 strips, strip s
// bound for good to slot s; moving a unit moves slot contents inside the processor, never a
// strip. Whatever unit the slot holds, the strip shows it with one fixed set of children: a
// hidden type list that mirrors "fx.<slot>.type", the MIX knob and ten unit knobs bound to the
// slot's parameters (host gestures through their attachments), and the live visual. The knob
// places follow the unit's knob layout; the number of its rows is the strip's height in rack
// units. Message thread only.

#include "ui/base/AttachedSlider.h"
#include "ui/base/TipRegions.h"
#include "ui/fx/FeedPanel.h"
#include "ui/fx/KnobLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// The type list order: for each category in the given order the types 1..25 of that category
// (the aliased types left out; with full false also COMPRESSION, FREQSHIFT and GATE), each
// category's run sorted by unit code, equal codes in ascending type order.
std::vector<int> fxTypeMenuOrder (const std::vector<int>& categories, bool full);
bool unitCodeBefore (int a, int b);
const juce::String& fxPoolFullCaption();

// The type a strip shows for a slot's raw type: a PITCH in its FREQ mode shows as FREQSHIFT,
// CONVOLUTION as REVERB, LIMITER as COMPRESSION, SATURATOR as DISTORTION, RINGMOD as NONE.
int fxDisplayedType (int rawType, float pitchModeValue);

class FxSlotStrip : public juce::Component, public tips::Regions
{
public:
    FxSlotStrip (PALIXAudioProcessor& processor, int slot);
    ~FxSlotStrip() override;

    class TipSlider : public AttachedSlider
    {
    public:
        int knobIndex = -1; // -1 = MIX
    };

    const int slot;

    // The shown type (type list id - 1; -1 when nothing is selected) and whether the slot
    // holds a unit.
    int shownType() const { return typeList.getSelectedId() - 1; }
    bool isOccupied() const { return typeList.getSelectedId() >= 2; }
    juce::RangedAudioParameter* powerParameter() const noexcept { return power; }

    const KnobLayout& currentKnobLayout() const noexcept { return knobLayout; }
    int rackUnits() const noexcept { return juce::jlimit (1, 3, knobLayout.rows); }

    // Written by the page.
    juce::String earLabel { "-" };
    bool bypassed = false;

    // Rebuilds the knob layout from the shown type, the unit's values and sync state.
    void relayoutKnobs();
    // The label row for the unit's current values; relayouts when it changed.
    void refreshSyncDisplay();
    // Bypassed = occupied and its power below 0.5; true when the flag changed.
    bool refreshBypassState();
    void handleTypeChanged();

    juce::String removeKeyTip() const;

    void visitRegions (const Visitor& visit) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Results of the last knob build, per knob index 0..9.
    KnobLabelRow labelRow {};
    std::array<bool, 10> knobVisible {};
    std::array<juce::Rectangle<int>, 10> captionRects {};
    std::array<juce::String, 10> captions {};
    juce::Rectangle<int> mixCaptionRect;
    bool ownMeters = false; // COMPRESSION and DYNAMICS draw their own level meters

    juce::ComboBox typeList;
    TipSlider mixKnob;
    std::array<TipSlider, 10> unitKnobs;
    fxfeed::FeedPanel visual;

    TipSlider& knob (int index) { return index < 0 ? mixKnob : unitKnobs[(size_t) index]; }

private:
    void setUpUnitKnob (TipSlider& knob);
    void onTypeParameterChanged (float rawValue);
    std::array<float, 10> unitValues() const;
    bool synced() const;
    bool layoutMode (int type, const std::array<float, 10>& v) const;
    void placeKnobs();
    void placeVisual();
    juce::String captionFor (int knobIndex, const juce::String& caption, int width) const;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const juce::String prefix;

    juce::AudioParameterChoice* type = nullptr;
    juce::RangedAudioParameter* power = nullptr;
    juce::RangedAudioParameter* sync = nullptr;
    juce::RangedAudioParameter* mix = nullptr;
    juce::RangedAudioParameter* pitchMode = nullptr;
    std::array<juce::RangedAudioParameter*, 10> values {};

    std::unique_ptr<juce::ParameterAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 10> knobAttachments;

    KnobLayout knobLayout;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> legendLabels;
    float lastTypeValue = -1.0f;
    bool syncGuard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxSlotStrip)
};
} // namespace varn
