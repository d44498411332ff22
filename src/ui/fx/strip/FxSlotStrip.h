#pragma once

// One unit of the FX rack as the FX page shows it. The page builds exactly 30 strips, strip s
// bound for good to slot s; moving a unit moves slot contents inside the processor, never a
// strip. Whatever unit the slot holds, the strip shows it with one fixed set of children: a
// hidden type list that mirrors "fx.<slot>.type", the MIX knob and ten unit knobs bound to the
// slot's parameters (host gestures through their attachments), and the live visual. The knob
// places follow the unit's knob layout; the number of its rows is the strip's height in rack
// units. Message thread only.

#include "engine/fx/FxModScaling.h"
#include "ui/base/AttachedSlider.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/ModRing.h"
#include "ui/base/ParameterMenu.h"
#include "ui/base/TipRegions.h"
#include "ui/fx/visuals/FeedPanel.h"
#include "ui/fx/strip/KnobLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// Strips may paint their plates from cached images (on by default; tests switch it off to
// see the direct drawing).
inline bool fxPlateCacheEnabled = true;

// The type list order: for each category in the given order the types 1..25 of that category
// (the aliased types left out; with full false also COMPRESSION, FREQSHIFT and GATE), each
// category's run sorted by unit code, equal codes in ascending type order.
std::vector<int> fxTypeMenuOrder (const std::vector<int>& categories, bool full);
bool unitCodeBefore (int a, int b);
const juce::String& fxPoolFullCaption();

// Writes a normalised value as one complete host gesture (begin, set, end); null is ignored.
void setParameterInGesture (juce::RangedAudioParameter* parameter, float value);

// The type a strip shows for a slot's raw type: a PITCH in its FREQ mode shows as FREQSHIFT,
// CONVOLUTION as REVERB, LIMITER as COMPRESSION, SATURATOR as DISTORTION, RINGMOD as NONE.
int fxDisplayedType (int rawType, float pitchModeValue);

class FxSlotStrip : public juce::Component, public juce::DragAndDropTarget, public tips::Regions
{
public:
    FxSlotStrip (PALIXAudioProcessor& processor, int slot);
    ~FxSlotStrip() override;

    class TipSlider : public AttachedSlider,
                      public juce::DragAndDropTarget,
                      public juce::ChangeListener,
                      public ModStoreClient
    {
    public:
        TipSlider();
        ~TipSlider() override;

        int knobIndex = -1; // -1 = MIX
        juce::String parameterId;
        std::function<bool()> activeTest;
        std::function<juce::String()> tooltipProvider;
        std::function<void()> onBeforeEdit;
        std::function<ParamMenuExtras()> menuSiteProvider;
        bool dropHover = false;
        bool ringShown = false;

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
        ModAssignStore* store() const;
        ParamMenuExtras menuSite() const;
        void resetToDefault();
        // Re-reads the keyboard-tracking mappings (with and without SYNC); true when they changed.
        bool refreshModState();
        palix::ModScaleSpec keyMapping, keyMappingFree;
        int modeKey = -999;

        double snapValue (double attempted, juce::Slider::DragMode mode) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void parentHierarchyChanged() override;
        void paintOverChildren (juce::Graphics&) override;
        juce::String getTooltip() override;
        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

    private:
        bool onRing (juce::Point<float> p) const;
        int currentModeKey() const;
        // Ends a ring drag as its release would (also when the knob is hidden during it, or
        // an undo key comes).
        void endRingDrag();
        ModRingDrag ringDrag;
        HideWatch ringWatch { [this] { endRingDrag(); } };
    };

    class PowerKey : public juce::Component, public juce::TooltipClient
    {
    public:
        std::function<void()> onStateChanged, onBeforeToggle;
        bool on = false;
        void bindParameter (juce::RangedAudioParameter& parameter);
        void toggle();
        juce::String getTooltip() override;
        void mouseDown (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;

    private:
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    class RemoveKey : public juce::Component, public juce::TooltipClient
    {
    public:
        std::function<juce::String()> tooltipProvider;
        std::function<void()> onClick;
        bool hover = false, pressed = false;
        juce::String getTooltip() override { return tooltipProvider ? tooltipProvider() : juce::String(); }
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    // A stepped value as a cell: an option cell with arrows, a two-way switch, or a key that
    // toggles between two states.
    class ChoiceCell : public juce::Component, public tips::Regions
    {
    public:
        juce::String helpText;
        juce::Colour textColour { 0xffff5c00 };
        juce::StringArray options;
        juce::RangedAudioParameter* parameter = nullptr;
        std::function<void()> onChange, onBeforeEdit;
        std::function<void (int option, int count)> onPick;
        float value = 0.0f;
        int steppedType = -1, knobIndex = -1;
        bool inert = false, keyStyle = false;
        juce::String label;
        bool hasSecond = false;
        float secondValue = 0.0f;
        float forcedValue = -1.0f;
        float wheelAccumulator = 0.0f;
        bool hover = false;
        juce::String fittedText;
        float fittedHeight = 8.0f;

        void bindParameter (juce::RangedAudioParameter* p, const juce::StringArray& list);
        void bindSecond (juce::RangedAudioParameter* p);
        int currentIndex() const;
        void setIndex (int k);
        void showOptionsMenu();

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void visitRegions (const Visitor& visit) override;

    private:
        bool twoWay() const { return options.size() == 2 && steppedType < 0; }
        std::unique_ptr<juce::ParameterAttachment> attachment, secondAttachment;
        juce::RangedAudioParameter* second = nullptr;
        JUCE_DECLARE_WEAK_REFERENCEABLE (ChoiceCell)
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

    // The side tab: the unit's name running up the left ear; a click opens the type popup, a
    // pull starts moving the unit.
    class TypeSelect : public juce::Component, public tips::Regions
    {
    public:
        std::function<juce::String()> textProvider, stackLabelProvider, hostNameProvider;
        std::function<bool()> isEmpty;
        std::function<void()> onClick, onDragStart;
        int slotNumber = 0;
        bool pressed = false, hover = false, armed = false;
        int forcedState = 0; // 4 while the unit is bypassed
        juce::Colour plateColour { 0x4c000000 }, accentColour { 0xffff5c00 };

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursor() override;
        void visitRegions (const Visitor& visit) override;
    };

    // The strip's colours: the unit's badge, overridden by its faceplate files.
    struct PlateLook
    {
        bool set = false;
        int type = -999, sizeCode = 0, generation = -1, layoutType = -999;
        juce::Colour face, caption { 0xffc3bdb8 }, tab { 0x4c000000 }, accent, legend { 0xffa8a198 };
        bool texture = true;
        float imageOpacity = 1.0f;
        juce::Image image;
        juce::String imageFile;
    };

    struct PlateCacheKey
    {
        int w = 0, h = 0, phaseX = 0, phaseY = 0, type = 0, sizeCode = 0, generation = 0, imageType = 0, layoutType = 0;
        float scale = 0.0f;
        bool metersHidden = false;
        bool operator== (const PlateCacheKey&) const = default;
        bool samePlace (const PlateCacheKey& o) const
        {
            auto a = *this, b = o;
            a.phaseX = b.phaseX = a.phaseY = b.phaseY = 0;
            return a == b;
        }
    };

    struct PlateCacheEntry
    {
        juce::Image image;
        PlateCacheKey key;
        bool valid = false;
    };

    // The RESONATOR unit's editor over its live visual (ResonatorEditor.h).
    class ResOverlay;
    // The GATER step editor over the STEPS picture (GaterStepEditor.h).
    class GaterOverlay;
    // The MULTIBAND crossover editor over the band picture (CrossoverEditor.h).
    class MbOverlay;

    // Two tabs drawn over the live visual that switch a unit's mode (trigger source, DEGRADE
    // engine, GATER mode, PITCH mode).
    class DegOverlay : public juce::Component, public tips::Regions
    {
    public:
        int activeTab = 0;
        std::function<void (int)> onTabClicked;
        int hoverTab = -1, pressedTab = -1;
        float tabWidth = 32.0f;
        float originX = 8.0f, originY = 7.0f;
        juce::String leftWord { "CRUSH" }, rightWord { "TAPE" };
        juce::String title { "DEGRADE" };
        juce::String leftHelp, rightHelp;

        DegOverlay();
        void setTabs (const juce::String& left, const juce::String& right, const juce::String& newTitle,
                      const juce::String& helpLeft, const juce::String& helpRight);
        void setTabsOrigin (float x, float y);
        int tabAt (juce::Point<float> p) const;

        bool hitTest (int x, int y) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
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
    // A lane's value as the parameter holds it now (the knob's when the parameter is missing).
    // Parameter listeners run newest first, so a mode lane's own listener hears of a change
    // before the knob's attachment has moved the knob.
    double laneNow (int lane) const
    {
        const auto* p = values[(size_t) lane];
        return p != nullptr ? (double) p->getValue() : unitKnobs[(size_t) lane].getValue();
    }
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
    // The lane values (INPUT, OUTPUT, THRESHOLD) that the DYNAMICS editor's value texts were
    // made from: the texts are made again only when a value moves.
    std::array<float, 3> dynTextValues { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::quiet_NaN() };
    palix::EqBands eqBandsCopy;
    palix::ResonatorModel resonatorCopy;
    int hoveredResonator = -1;

    // The RESONATOR editor over the visual and its edits (ResonatorControls.cpp).
    std::unique_ptr<ResOverlay> resOverlay;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> resonatorAttachments;
    palix::ResonatorModel resonatorDragBefore;
    bool learnArmed = false, learnKeysSeen = false;
    juce::String knobParamId (int lane) const { return prefix + "p" + juce::String (lane); }
    bool isResonatorShown() const;
    bool isModeSwitchOn() const;
    void attachResonatorParams();
    void refreshResonatorOverlay();
    // Shows or hides one of the unit editors' overlays and keeps it on `area`; returns `show`.
    static bool placeOverlay (juce::Component& overlay, bool show, juce::Rectangle<int> area);
    void refreshResonatorTitle();
    float resonatorFreqNorm() const;
    void dragResonatorFreq (float hz);
    void endResonatorFreqDrag();
    void commitResonatorResult (bool made);
    void applyResonatorAction (int id, int argument);
    void resetResonatorControl (int id);
    // The feed tick's part: ring levels and LEARN FROM KEYS from the slot's live state.
    void pushResonatorFrame();
    // Takes the slot's model when it no longer equals the strip's copy (undo, a drag row,
    // a restored state) and refreshes the editor and the visual; true when it did.
    bool adoptResonatorModel();
    // The RESONATOR editor's popups and type-ins (ResonatorPopups.cpp): the key popup with
    // its GAIN / FINE drag rows, the SHAPE and input filter menus, the handle menus and the
    // unit's items of the visual's right-click menu.
    class ResDragRow;
    class ResMenuRow;
    class ResMenuHeader;
    enum class ResNoteField { gain, fine };
    void showResonatorHandleMenu (int which);
    void showResonatorKeyMenu (int resonator);
    void handleResonatorKeyMenu (int resonator, int id);
    juce::PopupMenu buildResonatorKeyMenu (int resonator);
    int nextResonatorOnKey (int resonator) const;
    juce::String resNoteGainText (int resonator) const;
    void nudgeResNoteGain (int resonator, int steps);
    void nudgeResNoteFine (int resonator, int steps);
    void showResNoteEditor (int resonator, ResNoteField field);
    bool applyResNoteText (int resonator, ResNoteField field, const juce::String& text);
    void showResonatorTuningsMenu (juce::Rectangle<int> area);
    void handleResonatorTuningsMenu (int result);
    juce::PopupMenu buildResonatorTuningsMenu();
    static juce::String resonatorShapeHint (int index, int source);
    void showResonatorFilterMenu (juce::Rectangle<int> area);
    juce::PopupMenu buildResonatorFilterMenu();
    void addResonatorMenuItems (juce::PopupMenu& menu);
    bool handleResonatorMenuItem (int id);
    std::shared_ptr<const palix::IrWave> sharedIr;

    // The EQ unit's band editor over the visual and its edits (EqBandEditor.h, EqBandEdits.cpp).
    // The editor shows eqEditBands, re-read after every band edit, drag, wheel commit and EQ
    // change of the processor, so a knob turn shows as a ring until then.
    class EqOverlay;
    std::unique_ptr<EqOverlay> eqOverlay;
    palix::EqBands eqEditBands;
    bool eqSelectedHasNoGain = false, eqDragging = false;
    int eqDragBand = -1;
    double eqLastWheelMs = 0.0;
    void wireEqOverlay();
    bool isEqShown() const;
    void refreshEqOverlay();
    void syncEqBandsFromModel();
    bool commitEqBands (const palix::EqBands& edited, const juce::String& stepName);
    void selectEqBand (int band);
    void toggleEqBand (int band);
    void setEqBandType (int band, int bandType);
    void addEqBandAt (double hz, double db);
    void resetEqBand (int band);
    void deleteEqBand (int band);
    void restoreEqBandDefaults (int band, bool turnOff, const juce::String& word);
    void switchEqBandFromMenu (int band);
    juce::PopupMenu buildEqTypeMenu (int band);
    void showEqBandMenu (int band, juce::Rectangle<int> typeArea);
    void buildEqBandMenu (juce::PopupMenu& menu, int band, int bandType, bool on);
    void handleEqBandMenu (int band, int item);
    ParamMenuExtras makeEqBandMenuSite (int band);
    void showEqBandParamMenu (int band);
    void startEqBandDrag (int band);
    void dragEqBand (float freq, float gain, bool hasGain);
    void endEqBandDrag();
    void wheelEqBandQ (int band, int direction, bool fine);
    void commitEqWheel (int band);

    // The DYNAMICS unit's curve editor over the visual and its edits (DynCurveEditor.h,
    // DynCurveEdits.cpp); the level handles 0 INPUT, 1 OUTPUT, 2 THRESHOLD are p5, p6, p7.
    class DynOverlay;
    std::unique_ptr<DynOverlay> dynOverlay;
    void wireDynamicsOverlay();
    bool isDynamicsShown() const;
    juce::String dynamicsParamId (int handle) const;
    juce::RangedAudioParameter* dynamicsParam (int handle) const;
    void dragDynamicsLevel (int handle, float value);
    void endDynamicsDrag();
    void resetDynamicsLevel (int handle);
    void showDynamicsLevelEditor (int handle);
    bool applyDynamicsLevelText (int handle, const juce::String& text);
    void showDynamicsHandleMenu (int handle);
    void addDynamicsModRow (int handle, int source);
    // Re-reads the slot's curve; on a change refreshes the editor and the picture.
    void syncDynCurveFromModel();
    void refreshDynamicsOverlay();

    // The impulse-response chip and its PREVIOUS / NEXT steps (IrChip.h), shown for REVERB
    // in its IR algorithm.
    class IrChip;
    class IrStep;
    std::unique_ptr<IrChip> irChip;
    std::array<std::unique_ptr<IrStep>, 2> irSteps;
    std::unique_ptr<juce::FileChooser> irChooser; // the last BROWSE... chooser
    juce::String irCaption;                       // the caption the chip last showed
    void initIrControls();
    void placeIrControls (bool shown);
    juce::String irChipText() const;
    // Caption, file-IR flag and the loaded response for the visual, brought up to date.
    void refreshIrState();
    juce::PopupMenu buildIrMenu (const juce::Array<juce::File>& files);
    void showIrMenu();
    // The answers of the popup (with the file list it showed) and of the file chooser; both
    // do nothing once the strip is gone.
    static void onIrMenuResult (juce::Component::SafePointer<FxSlotStrip> strip, const juce::Array<juce::File>& files,
                                int id);
    static void onIrFileChosen (juce::Component::SafePointer<FxSlotStrip> strip, const juce::File& chosen);
    // The slot's IR (empty = CHARACTER) as one undo step "FX: IR " + the name.
    void setIrFile (const juce::String& path);
    // Walks CHARACTER, then the IR folder's files, wrapping round.
    void stepIr (int direction);

    PlateLook plateLook;
    std::array<PlateCacheEntry, 2> plateCache;
    int plateCacheCurrent = 0;
    int plateRenders = 0;

    // Resolves the look from the unit's badge and faceplates; nothing while its keys hold.
    void applyFaceplateLook();
    void paintStripPlateCached (juce::Graphics& g);
    void paintStripPlate (juce::Graphics& g);
    // The layout type of the plate: 1025 for a RESONATOR in its resonator mode.
    int knobLayoutType() const;

    juce::ComboBox typeList;
    TypeSelect typeSelect;
    TipSlider mixKnob;
    std::array<TipSlider, 10> unitKnobs;
    fxfeed::FeedPanel visual;
    BypTag bypTag;
    PowerKey powerKey;
    RemoveKey removeKey;
    ChoiceCell syncCellBox;
    // The FREE / SYNC cell of the synced kinds.
    juce::Component* syncCell = &syncCellBox;
    std::array<std::unique_ptr<ChoiceCell>, 10> choiceCells;

    // Knob build.
    void rebuildKnobLayout();
    void updateKnobDimming();
    bool isKnobInert (int type, int knobIndex) const;
    KnobLabelRow currentLabelRow() const;
    juce::String knobTip (int type, int knobIndex, const juce::String& caption) const;
    juce::String resonatorTitle() const;
    // The title as one number that changes exactly when the title's text does (read every
    // feed tick, so the text is built only when it changes), and the text of such a number.
    int resonatorTitleKey() const;
    static juce::String resonatorTitleFor (int key);
    int resonatorTitleIndex = -1;
    int shownResonatorTitleKey = -1; // the title the legend holds
    // The legend words engraved over the unit display, laid out by the knob build.
    struct LegendLabel
    {
        juce::Rectangle<int> rect;
        juce::String text;
        float width = 0.0f;
    };
    std::vector<LegendLabel> legendLabels;
    bool knobBuildGuard = false;

    // Called before a control edits the unit (the aliased units are rewritten first).
    std::function<void()> beforeEdit;
    // Commit paths of the DISTORTION TYPE cell and of the switches.
    void applyChoice (int knobIndex, int option);
    void applySwitch (int knobIndex, int state);

    // Mode switches on the visual's tabs (one named step each; the FX-scoped ones bracket an
    // FX edit so the live data of the old mode is dropped).
    DegOverlay triggerTabs, degradeTabs, gaterTabs, pitchTabs;
    void setTriggerMode (int tab);
    void setDegradeEngine (int tab);
    void setGaterMode (int tab);
    void setPitchMode (int tab);
    void togglePingPong();
    void refreshTriggerTabs();
    void refreshDegradeTabs();
    void refreshGaterOverlay();
    void refreshPitchTabs();
    void remapLaneModRows (const std::array<int, 10>& laneMap, int laneMask);

    // The GATER step editor (GaterStepEditor.cpp): built once with the strip, shown in STEPS
    // mode; the page calls reloadGaterPattern when the processor's pattern changed.
    std::unique_ptr<GaterOverlay> gaterOverlay;
    void initGaterStepEditor();
    void refreshGaterStepEditor();
    void reloadGaterPattern();

    // The MULTIBAND crossover editor (CrossoverEditor.cpp): its overlay, wired once with the
    // strip, and the lane edits it asks for (nothing unless the unit is MULTIBAND).
    std::unique_ptr<MbOverlay> mbOverlay;
    void wireCrossoverOverlay();
    void refreshMultibandOverlay();
    juce::String crossoverParamId (int crossover) const;
    juce::RangedAudioParameter* crossoverParam (int crossover) const;
    bool isMultibandShown() const;
    void dragCrossoverTo (int crossover, float hz);
    void endCrossoverDrag();
    void resetCrossover (int crossover);
    bool applyCrossoverText (int crossover, const juce::String& text);
    void toggleMultibandSolo (int band);
    void showCrossoverMenu (int crossover);
    void showCrossoverEditor (int crossover);

    // The edit shapes of the unit controls beyond the knobs. A parameter drag: every move
    // sets the lane (the first one opens the named step and the gesture), the end closes both.
    struct ParameterDrag
    {
        bool open = false;
        int control = 0;
        juce::RangedAudioParameter* parameter = nullptr;
    };
    void dragParameter (ParameterDrag& drag, int control, int lane, float value, const juce::String& stepName);
    void endParameterDrag (ParameterDrag& drag);
    ParameterDrag resonatorFreqDrag; // the FREQ handle of the RESONATOR editor
    ParameterDrag crossoverDrag;     // a MULTIBAND crossover handle or readout
    ParameterDrag dynamicsLevelDrag; // INPUT, OUTPUT and THRESHOLD of the DYNAMICS editor
    // A lane set in one go (reset, toggle) as one named step; false when it changed nothing.
    bool setLaneInOneStep (int lane, float value, const juce::String& stepName);
    // Model commits: with commit set one named step against `before` (none when equal),
    // without it a live preview stored with no step. `unitType` is the editor's unit.
    void commitGaterPattern (int unitType, const palix::GaterPattern& before, const palix::GaterPattern& after,
                             const juce::String& stepName, bool commit);
    void commitDynCurve (int unitType, const palix::DynCurve& before, const palix::DynCurve& after,
                         const juce::String& stepName, bool commit);
    bool triggerIsMidi() const;
    bool degradeIsTape() const;
    bool isPitchUnit() const;

    // Unit operations, each one named undo step.
    void setUnitType (int newType, bool throughAttachment, bool switchOn, const juce::String& undoName);
    void writeTypeValue (float normalisedType);
    void dropSlotModRows();
    void removeUnit();
    void resetUnitToDefault();
    // A CONVOLUTION, LIMITER or SATURATOR becomes the unit it plays (its own step) before an edit.
    void resolveAliasedType();
    bool applyingType = false;
    // MIX, p0..p9 and SYNC of a fresh unit of the type (only the changed ones when asked).
    void writeUnitDefaults (int type, bool onlyChanges);

    // Parameter menu sites, tempo sync and typed values.
    ParamMenuExtras makeParamMenuSite (int knobIndex);
    bool isTempoSynced() const;
    void setTempoSync (bool on);
    void showValueEditor (int knobIndex);
    bool applyValueText (int knobIndex, const juce::String& text);
    void dismissValueEditor();
    // The one value box of the strip (a knob's value or a crossover's frequency): target is
    // the knob index, or 100 + crossover; an edited text goes to apply.
    void openValueBox (int target, const juce::String& tooltip, const juce::String& initial, juce::Rectangle<int> bounds,
                       std::function<void (FxSlotStrip&, const juce::String&)> apply, bool selectAllOnFocus = false);
    std::unique_ptr<juce::TextEditor> typeInBox;
    int typeInTarget = -2;

    // The strip's menus.
    void addUnitMenuItems (juce::PopupMenu& menu);
    void handleUnitMenuItem (int id);
    juce::PopupMenu buildTypeMenu();
    void handleTypeMenuResult (int id);
    void showTypeMenu();
    juce::PopupMenu buildVisualsMenu();
    void handleVisualsMenuResult (int id);
    void showVisualsMenu();
    std::function<void()> onDuplicate;
    std::function<void (int command)> onFaceplateMenu;

    TipSlider& knob (int index) { return index < 0 ? mixKnob : unitKnobs[(size_t) index]; }

    // The meter bars' rectangles for the strip's size.
    juce::Rectangle<int> meterBarRect (bool right) const;

private:
    void setUpUnitKnob (TipSlider& knob);
    void onTypeParameterChanged (float rawValue);
    std::array<float, 10> unitValues() const;
    bool synced() const;
    bool layoutMode (int type, const std::array<float, 10>& v) const;
    void placeVisual (int effectiveType, const std::array<float, 10>& v);
    fxfeed::UnitSnapshot buildSnapshot (bool withLive) const;
    bool captionInert (int knobIndex) const;
    void startUnitDrag();
    void initModeTabs();
    // The common road of the mode switches: the named step, the lane work, the mode lane.
    void switchMode (const juce::String& stepName, bool scoped, const std::function<void()>& laneWork,
                     juce::RangedAudioParameter* modeParam, float modeValue, bool relayout);
    std::vector<std::unique_ptr<juce::ParameterAttachment>> modeAttachments;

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
    std::unique_ptr<SliderBinding> mixAttachment;
    std::array<std::unique_ptr<SliderBinding>, 10> knobAttachments;

    KnobLayout knobLayout;
    float lastTypeValue = -1.0f;
    bool syncGuard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxSlotStrip)
};
} // namespace varn
