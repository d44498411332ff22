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

class FxSlotStrip : public juce::Component, public juce::DragAndDropTarget, public tips::Regions
{
public:
    FxSlotStrip (PALIXAudioProcessor& processor, int slot);
    ~FxSlotStrip() override;

    class TipSlider : public AttachedSlider
    {
    public:
        int knobIndex = -1; // -1 = MIX
        juce::String parameterId;

        // The engine's modulated value while the FX page shows live values.
        float liveValue = 0.0f;
        bool liveValid = false;
        int liveRepaints = 0;
        // The number of steps the knob snaps to; 0 or 1 = continuous.
        int stepperCount = 0;

        // Stores the engine's value; repaints when a modulation row drives the knob.
        void setLiveValue (float x);
        // Forgets the live value; true when it had one.
        bool clearLiveValue();
        bool hasModulationRow() const;

        double snapValue (double attempted, juce::Slider::DragMode mode) override;
    };

    // The words inside a small rack tag that stands on the picture while the unit is off.
    class BypTag : public juce::Component, public tips::Regions
    {
    public:
        BypTag() { setInterceptsMouseClicks (false, false); }
        juce::Colour textColour { 0xffffb400 };
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // The strip's output meters, fed by the FX page's feed tick.
    struct MeterState
    {
        float levelL = 0.0f, levelR = 0.0f;
        float targetL = 0.0f, targetR = 0.0f;
        bool newPeak = false;
        bool hidden = false;
        int drawnL = 0, drawnR = 0;
        bool clipL = false, clipR = false;
    };

    // What the tempo-sync display last showed.
    struct SyncDisplayState
    {
        int type = -999;
        bool synced = false;
        int division = -1;
        bool warn = false;
        int syncedKnob = 0;
    };

    const int slot;

    // The shown type (type list id - 1; -1 when nothing is selected) and whether the slot
    // holds a unit.
    int listedType() const { return typeList.getSelectedId() - 1; }
    bool isOccupied() const { return typeList.getSelectedId() >= 2; }
    juce::RangedAudioParameter* powerParameter() const noexcept { return power; }

    const KnobLayout& currentKnobLayout() const noexcept { return knobLayout; }
    int rackUnits() const noexcept { return juce::jlimit (1, 3, knobLayout.rows); }

    // Written by the page.
    juce::String earLabel { "-" };
    bool bypassed = false;

    // Set by the page; an empty callback is skipped.
    std::function<void (const juce::String&, juce::Point<int>)> onDragOverStrip, onDropOnStrip;
    std::function<void()> onDragLeftStrip;
    std::function<void (int slot, int type, bool byStrip)> onTypeChosen;

    // Rebuilds the knob layout from the shown type, the unit's values and sync state.
    void relayoutKnobs();
    // Relayouts when the label row for the unit's current values changed; a PITCH unit's
    // shown type follows its p4 first.
    void refreshLabelRow();
    // The tempo-synced knob's division face and the STUTTER knob faces.
    void refreshSyncDisplay();
    void refreshStutterKnobFaces();
    // Bypassed = occupied and its power below 0.5; true when the flag changed.
    bool refreshBypassState();
    void placeBypassTag();
    void handleTypeChanged();

    // Live feed (the page's feed tick).
    void syncFromModel();
    void pushFeedFrame (const fxfeed::SlotFeedFrame& frame);
    void tickMeters (float dt);
    void clearLiveValues();
    bool metersMoving() const noexcept
    {
        return meters.newPeak || meters.levelL > 0.0f || meters.levelR > 0.0f;
    }

    // The type the slot plays (aliases resolved) with its ten values, live offsets added when
    // asked and live values are valid.
    int readUnitParams (std::array<float, 10>& out, bool withLive) const;
    int effectiveTypeFor (int type) const;
    int syncKind() const;
    bool usesFileIr() const;
    std::array<float, 10> layoutParamValues() const;
    float aliasedReverbMode() const;

    juce::String removeKeyTip() const;

    void visitRegions (const Visitor& visit) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::String unitDragDescription() const { return "fxslot:" + juce::String (slot); }

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override { itemDragMove (details); }
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // Results of the last knob build, per knob index 0..9.
    KnobLabelRow labelRow {};
    std::array<bool, 10> knobVisible {};
    std::array<juce::Rectangle<int>, 10> captionRects {};
    std::array<juce::String, 10> captions {};
    juce::Rectangle<int> mixCaptionRect;
    bool ownMeters = false; // COMPRESSION and DYNAMICS draw their own level meters
    bool fileIr = false;    // REVERB's IR algorithm playing a loaded file

    // Live state written by the feed tick.
    std::array<float, 11> liveOffsets {}; // mix, p0..p9
    bool liveValid = false;
    MeterState meters;
    int meterRepaints = 0;
    int framesReceived = 0;
    fxfeed::SlotFeedFrame pendingFrame {};
    bool framePending = false;
    float frameTimer = 0.0f, animationTimer = 0.0f;
    int shownType = -999; // the last type announced through onTypeChosen
    bool typeWriteQuiet = false, typeWriteByStrip = false;
    int rebuildCount = 0;
    int transientSkips = 0;
    fxfeed::UnitSnapshot staticSnapshot;
    SyncDisplayState syncState;
    std::array<int, 4> stutterFaceKey { -999, -1, -1, -1 };
    bool dragStarted = false;

    palix::GaterPattern gaterCopy;
    palix::DynCurve dynCurveCopy;
    palix::EqBands eqBandsCopy;
    palix::ResonatorModel resonatorCopy;
    int hoveredResonator = -1;
    std::shared_ptr<const palix::IrWave> sharedIr;

    juce::ComboBox typeList;
    TipSlider mixKnob;
    std::array<TipSlider, 10> unitKnobs;
    fxfeed::FeedPanel visual;
    BypTag bypTag;
    // The FREE / SYNC cell of the synced kinds (made by the strip keys; null until then).
    juce::Component* syncCell = nullptr;

    TipSlider& knob (int index) { return index < 0 ? mixKnob : unitKnobs[(size_t) index]; }

    // The meter bars' rectangles for the strip's size.
    juce::Rectangle<int> meterBarRect (bool right) const;

private:
    void setUpUnitKnob (TipSlider& knob);
    void onTypeParameterChanged (float rawValue);
    std::array<float, 10> unitValues() const;
    bool synced() const;
    bool layoutMode (int type, const std::array<float, 10>& v) const;
    void placeKnobs();
    void placeVisual();
    juce::String captionFor (int knobIndex, const juce::String& caption, int width) const;
    fxfeed::UnitSnapshot buildSnapshot (bool withLive) const;
    bool captionInert (int knobIndex) const;
    // The plate, side tab and rack ear under everything else.
    void paintStaticPlate (juce::Graphics& g);
    void startUnitDrag();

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
