#pragma once

// The strip along the bottom of the editor: the two bend-range steppers, the pitch and mod
// wheels with their modulation chips, the note chain's three sections (ARP, CHORD, SCALE) in
// the order of "arp.order", the on-screen keys, the polyphony controls and the glide knob with
// the key that opens the glide curve. The bar polls the processor every 16 ms: it repaints what
// changed, follows the chain order, moves the keys' range to the notes played and lights the
// keys of every sounding voice. Presses on the keys go to the processor's UI MIDI queue.
// Everything here runs on the message thread.

#include "ui/base/AttachedSlider.h"
#include "ui/base/ChromeCache.h"
#include "ui/base/HideWatch.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/PressMotion.h"
#include "ui/base/TipRegions.h"
#include "ui/keys/ArpPicker.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/KeysRange.h"
#include "ui/keys/ScaleLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
class KeyboardBar : public juce::Component,
                    public ChromeLayer,
                    public tips::Regions,
                    public juce::MidiKeyboardState::Listener,
                    private juce::Timer
{
public:
    // ---- the keys ---------------------------------------------------------------------------
    class V2Keys : public juce::MidiKeyboardComponent, public juce::TooltipClient
    {
    public:
        explicit V2Keys (juce::MidiKeyboardState& state);
        ~V2Keys() override;

        juce::Range<float> getKeyPosition (int midiNoteNumber, float keyWidth) const override;
        void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                            juce::Colour lineColour, juce::Colour textColour) override;
        void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                            juce::Colour noteFillColour) override;
        bool mouseDownOnKey (int note, const juce::MouseEvent& e) override;
        bool mouseDraggedToKey (int note, const juce::MouseEvent& e) override;
        void mouseUpOnKey (int note, const juce::MouseEvent& e) override;
        juce::String getTooltip() override;

        bool isOutOfScale (int note) const noexcept;
        bool isRoot (int note) const noexcept;
        // Repaints one key with room for its glow (black) or its right edge line (white).
        void repaintKey (int note);
        // The rectangle repaintKey repaints; empty outside the available range.
        juce::Rectangle<int> keyRepaintArea (int note) const;

        ScaleState scaleView;
        std::function<bool (int note)> altClickHandler;
        std::function<juce::String()> getKeysTip;
        bool swallowedPress = false;
    };

    // ---- the wheels and their chips ---------------------------------------------------------
    class WheelSlider : public AttachedSlider
    {
    public:
        WheelSlider();
        ~WheelSlider() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        std::function<void()> onRightClick;
        bool springBack = false;

    private:
        // A press cut short (the bar hidden or going) springs back as its release would.
        void openPressEnding() override;

        bool leftPress = false;
    };

    class WheelLnf : public VarnLookAndFeel
    {
    public:
        void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    };

    class WheelChip : public juce::Component, public ChromeLayer, public tips::Regions
    {
    public:
        WheelChip();
        ~WheelChip() override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        void paintChrome (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

        int sourceIndex = 4;
        bool isModChip = true;
        int hitLeft = 11;
        juce::String title { "MOD (WHEEL SOURCE)" };
        juce::String help { "drag the dots (or the caption) onto any knob to modulate it with the mod wheel" };
        bool dragging = false;
    };

    // ---- small value controls ---------------------------------------------------------------
    class BendStepper : public juce::Component, public tips::Regions
    {
    public:
        explicit BendStepper (bool up);
        ~BendStepper() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

        // "+2" / "-2", "OFF" at 0.
        juce::String valueText() const;
        bool isEntryOpen() const noexcept { return entry != nullptr; }
        juce::TextEditor* getEntry() const noexcept { return entry.get(); }
        void openEntry();
        void commitEntry();
        void closeEntry();
        // An edit whose release never arrived ends as its release would, without the click
        // step (at the next press, when the stepper or a parent is hidden, when the bar goes).
        void endOpenPress();

        const bool isUp;
        juce::String tip;
        std::function<int()> getValue;
        std::function<int (int)> clampValue;
        std::function<void (int)> setValue;
        std::function<void()> beginEdit, endEdit;
        std::function<int()> defaultValue;

    private:
        int read() const { return getValue ? getValue() : 0; }
        int clamped (int v) const { return clampValue ? clampValue (v) : v; }
        void stepBy (int s);

        bool altPending = false;
        PressMotion motion;
        HideWatch pressWatch { [this] { endOpenPress(); } };
        std::unique_ptr<juce::TextEditor> entry;
        juce::String entryOpenedWith;
        int direction = 1, stepsTaken = 0;
        bool moved = false, pressed = false;
    };

    class PolyStepper : public juce::Component, public tips::Regions
    {
    public:
        PolyStepper();
        ~PolyStepper() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

        juce::String tip;
        std::function<juce::String()> getTip;
        std::function<bool()> isGreyed;
        std::function<int()> getValue;
        std::function<void (int)> step;
        std::function<void()> reset, typeValue;

        // A press still held ends here (when the stepper or a parent is hidden, at an undo key):
        // the steps taken stay, the rest of the drag and the release do nothing.
        void endOpenPress();

    private:
        bool greyed() const { return isGreyed && isGreyed(); }

        bool altPending = false;
        PressMotion motion;
        HideWatch pressWatch { [this] { endOpenPress(); } };
        int direction = 1, stepsTaken = 0;
        bool moved = false, handled = false;
    };

    class LedToggle : public juce::Component, public tips::Regions
    {
    public:
        LedToggle();
        ~LedToggle() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

        juce::String caption, tip;
        std::function<juce::String()> getTip;
        std::function<bool()> isOn, isGreyed;
        std::function<void()> onClick, onRightClick;
        std::function<void (int)> onPress, onDrag;
        std::function<void()> onRelease;
        bool dragging = false;

        // A press of a drag handle still held ends here (when the switch or a parent is hidden,
        // at an undo key): a drag ends as its release would, a press that has not moved yet
        // toggles nothing; the rest of the drag and the release do nothing.
        void endOpenPress();

    private:
        int barX (const juce::MouseEvent& e) const;

        bool held = false; // a press of a drag handle, until its release or its end
        HideWatch pressWatch { [this] { endOpenPress(); } };
    };

    class GlideCurvePopup : public juce::Component
    {
    public:
        explicit GlideCurvePopup (juce::RangedAudioParameter* curveParameter);
        ~GlideCurvePopup() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // The curve -1..1 as the parameter holds it; "+0.35", "-1.00" or "LIN".
        float curveValue() const;
        static juce::String curveText (float m);

        // A press still held ends as its release would, without an alt-click's reset (at the
        // next press, when the pop-up or a parent is hidden, at an undo key): the rest of the
        // drag moves nothing.
        void endOpenPress();

    private:
        juce::RangedAudioParameter* parameter = nullptr;
        bool altPress = false;
        PressMotion motion;
        bool gestureOpen = false; // a drag's gesture, from the press to the release
        float pressValue = 0.0f, pressY = 0.0f;
        HideWatch pressWatch { [this] { endOpenPress(); } };
        // Repaints whenever the curve changes, by this pop-up or not (an undo, the host).
        std::unique_ptr<juce::ParameterAttachment> follow;
    };


    // ---- the section chips ------------------------------------------------------------------
    // A readout chip: a chamfered well with an inner window, a text or glyph in it and, for
    // most, arrows at both ends that step back and on.
    class NoteChip : public juce::Component, public ChromeLayer, public tips::Regions
    {
    public:
        ~NoteChip() override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void paintChrome (juce::Graphics& g) override;

        // Stores both and repaints only when either changed.
        void setText (const juce::String& newText, bool newLit);

        juce::String text;
        bool lit = false;
        bool hover = false;
        std::function<juce::String()> getTip;
        std::function<void()> onClick;
        std::function<void (int)> onStep;

        // The inner window (2, 2, w - 5, 12).
        juce::Rectangle<float> window() const;

    protected:
        virtual bool hasArrows() const { return true; }
        virtual void paintContent (juce::Graphics& g) = 0;
        juce::String tipOrEmpty() const { return getTip ? getTip() : juce::String(); }
        // The arrow, text and arrow regions shared by the stepping chips.
        void visitSteppingRegions (const Visitor& visit, const juce::String& previousTip, const juce::String& nextTip);
    };

    class ChordReadout : public NoteChip
    {
    public:
        ~ChordReadout() override = default;
        void visitRegions (const Visitor& visit) override;
        juce::Rectangle<float> textArea() const;

    protected:
        void paintContent (juce::Graphics& g) override;
    };

    class ScaleChip : public NoteChip
    {
    public:
        ~ScaleChip() override;
        void visitRegions (const Visitor& visit) override;
        juce::Rectangle<float> textArea() const;

        std::function<juce::String()> getPrevTip, getNextTip;

    protected:
        bool hasArrows() const override { return onStep != nullptr; }
        void paintContent (juce::Graphics& g) override;
    };

    class ArpModeChip : public NoteChip
    {
    public:
        ~ArpModeChip() override = default;
        void visitRegions (const Visitor& visit) override;
        // The room the mode's name gets right of the step glyph (0 on a chip 45 px wide or less).
        int textWidth() const;

        int currentStep = -1;
        palix::arp::PreviewLayout preview {};
        struct Shown
        {
            int mode = 0, noteCount = 4;
            palix::arp::Pattern pattern {};
            bool stored = false;
        } shown;

    protected:
        void paintContent (juce::Graphics& g) override;
    };

    class ScaleModeIcon : public NoteChip
    {
    public:
        ~ScaleModeIcon() override = default;
        void mouseDown (const juce::MouseEvent& e) override;
        void visitRegions (const Visitor& visit) override;

        int mode = 0;

    protected:
        bool hasArrows() const override { return false; }
        void paintContent (juce::Graphics& g) override;
    };

    // ---- the bar ----------------------------------------------------------------------------
    explicit KeyboardBar (PALIXAudioProcessor& processor);
    ~KeyboardBar() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintChrome (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visitRegions (const Visitor& visit) override;

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    // One poll of the processor (the 16 ms timer's work).
    void timerCallback() override;

    // The learn menu of a parameter (MIDI LEARN, UNLEARN CC n) at the target.
    void showLearnMenu (const juce::String& parameterId, juce::Component& target);
    // The items the learn menu shows for a parameter: (id, text) pairs.
    std::vector<std::pair<int, juce::String>> learnMenuItems (const juce::String& parameterId) const;
    // What a chosen learn item does; nothing for 0.
    void applyLearnMenuResult (const juce::String& parameterId, int result);

    // ---- bend range -------------------------------------------------------------------------
    bool isBendSplit() const;
    juce::String bendParameterId (bool up) const;
    void splitBendRange();
    void endBendEdit();

    // ---- tooltips ---------------------------------------------------------------------------
    juce::String polyTooltip (bool greyed) const;
    juce::String keysTooltip() const;

    // ---- the chain sections -----------------------------------------------------------------
    static constexpr int sectionLeft = 119;
    static constexpr int sectionsEnd = 362;
    static int sectionWidth (int stage) noexcept;
    static std::array<int, 3> sectionPositions (int order) noexcept;
    void layoutSections();
    void setSectionBodyVisible (int stage, bool visible);
    void pressSectionHeader (int stage, int x);
    void dragSectionTo (int x);
    void releaseSectionHeader();
    void cancelSectionDrag();

    struct SectionDrag
    {
        int order = 0;
        int draggedStage = -1;
        int previewOrder = 0;
        int dragX = 0;
        int pendingStage = -1;
        int grabOffset = 0;
    };
    const SectionDrag& getSectionDrag() const noexcept { return sectionDrag; }

    // ---- range follow -----------------------------------------------------------------------
    void setKeysStart (int start);
    int getKeysStart() const noexcept { return keysStart; }
    NoteSet recentNotesMask() const;
    bool allNotesInView (const NoteSet& notes) const;
    void followPlayedNotes();


    // ---- the chord side ---------------------------------------------------------------------
    void startChordLearn();
    void captureChordLearn();
    void finishChordLearn (bool commit);
    bool isChordLearning() const noexcept { return chordLearn.learning; }
    void refreshChordReadout();
    void reloadUserChords();
    void applyChordPreset (int presetIndex);
    int currentChordPresetIndex (const ChordIntervals& current) const;
    void stepChord (int direction);
    juce::String chordReadoutTooltip() const;
    void showSaveChordDialog();
    void saveChordAs (const juce::String& typedName);
    juce::AlertWindow* makeSaveChordDialog (const juce::String& proposedName);
    void showMessage (const juce::String& title, const juce::String& text);
    // The intervals of a set of notes above its lowest one (at most six, up to 24 semitones).
    static ChordIntervals intervalsAboveLowest (const NoteSet& notes);
    // Why a save failed, as the message box says it.
    static juce::String chordSaveFailure (const juce::String& typedName, const ChordIntervals& intervals);
    static juce::String scaleSaveFailure (const juce::String& typedName);

    // ---- the scale side ---------------------------------------------------------------------
    void refreshScaleChip();
    void reloadUserScales();
    void applyScalePick (bool isRootPicker, int id);
    void stepScale (int direction);
    int stepScaleRoot (int direction);
    juce::String scaleModeTooltip() const;
    void showSaveScaleDialog();
    void saveScaleAs (const juce::String& typedName);
    juce::AlertWindow* makeSaveScaleDialog (const juce::String& proposedName);
    const std::vector<UserScale>& getUserScales() const noexcept { return userScales; }
    const std::vector<UserChord>& getUserChords() const noexcept { return userChords; }
    const juce::String& getCurrentUserScaleName() const noexcept { return currentUserScaleName; }

    // ---- the arpeggiator --------------------------------------------------------------------
    struct ArpState
    {
        bool on = false;
        int mode = 0, rate = 0, octaves = 1;
        palix::arp::Pattern pattern {};
        juce::String patternName;
    };
    ArpState readArpState() const;
    void refreshArp();
    int stepArpMode (int direction);
    void toggleArpLearn();
    void storeLearnedPattern();
    void showRenamePatternDialog (int slot);
    bool renameArpPatternAt (int slot, const juce::String& newName);
    // Renames the listed USER pattern stored in this file, wherever it now sits in the list; false
    // when the library no longer lists it.
    bool renameArpPatternFile (const juce::File& file, const juce::String& newName);
    std::unique_ptr<ArpPicker> makeArpPicker();
    void showArpPicker (juce::Component* anchor, juce::Rectangle<int> area);
    ArpPicker* getOpenArpPicker() const noexcept { return openArpPicker.getComponent(); }

    // ---- pickers ----------------------------------------------------------------------------
    // The MIDI chain of the ROUTE page opens the bar's pickers through the editor: the kind it
    // asked for last (0 arpeggiator, 1 chords, else scales; -1 before any), how often it asked
    // for a chord or scale picker, and a switch that keeps every picker of the bar shut.
    int lastChainTool = -1;
    int chainToolRequests = 0;
    bool pickersBlocked = false;

    // Opens a popup of the bar in a call-out at the area of the anchor (see showCallOutInEditor),
    // owned by the bar: the popup is closed with the bar. Null when nothing could be shown
    // (the popup is deleted).
    juce::CallOutBox* openCallOutOf (std::unique_ptr<juce::Component> popup, juce::Component& anchor,
                                     juce::Rectangle<int> area, juce::Component* watched);
    void showPicker (std::unique_ptr<juce::Component> picker, juce::Component& anchor, juce::Rectangle<int> area);
    std::unique_ptr<juce::Component> makeChordPicker();
    void applyChordPick (int id);
    std::unique_ptr<juce::Component> makeScalePicker();
    std::unique_ptr<juce::Component> makeRootPicker();

    // ---- the parts, for the editor and the tests --------------------------------------------
    V2Keys& getKeys() noexcept { return keys; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    WheelSlider& getPitchWheel() noexcept { return pitchWheel; }
    WheelSlider& getModWheel() noexcept { return modWheel; }
    WheelChip& getModChip() noexcept { return modChip; }
    WheelChip& getPitchChip() noexcept { return pitchChip; }
    PolyStepper& getPolyStepper() noexcept { return polyStepper; }
    BendStepper& getBendStepper (bool up) noexcept { return up ? upStepper : downStepper; }
    LedToggle& getMonoLed() noexcept { return monoLed; }
    LedToggle& getLegatoLed() noexcept { return legatoLed; }
    AttachedSlider& getGlideKnob() noexcept { return glideKnob; }
    LedToggle& getSectionLed (int stage) noexcept;
    bool isGlideKeyDown() const noexcept { return glideKeyDown; }
    LedToggle& getLearnLed() noexcept { return learnLed; }
    ArpKnobSel& getArpKnobs() noexcept { return arpKnobs; }
    ArpModeChip& getArpModeChip() noexcept { return arpModeChip; }
    ChordReadout& getChordReadout() noexcept { return chordReadout; }
    ScaleChip& getRootChip() noexcept { return rootChip; }
    ScaleChip& getScaleChip() noexcept { return scaleChip; }
    ScaleModeIcon& getScaleModeIcon() noexcept { return scaleModeIcon; }
    juce::Component* getOpenDialog() const noexcept { return openDialog.getComponent(); }
    // A dialog or message the bar opened: the newest, kept with the others until it closes.
    void trackDialog (juce::Component* dialog);
    // The bodies of a section (the components setSectionBodyVisible shows and hides).
    std::vector<juce::Component*> sectionBody (int stage);

    static constexpr int timerIntervalMs = 16;
    static constexpr int keysSpan = 60;

private:
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float raw (const juce::String& id, float fallback = 0.0f) const;
    // One begin / set / end gesture on a parameter, notifying the host.
    static void setInGesture (juce::RangedAudioParameter* p, float normalised);
    void setUpWheel (WheelSlider& wheel, const juce::String& id, std::unique_ptr<SliderBinding>& attachmentSlot);
    void installControls();
    void installSectionHeader (LedToggle& led, int stage);
    void toggleStage (juce::ParameterAttachment* attachment, juce::RangedAudioParameter* p);
    void lightSoundingNotes();
    void repaintSections();
    void releaseKeysHeldByMouse();
    bool renameListedArpPattern (const std::vector<UserArpPattern>& list, const UserArpPattern& entry,
                                 const juce::String& newName);

    juce::Rectangle<float> glideKeyArea() const { return { 1065.0f, 43.0f, 20.0f, 15.0f }; }

    PALIXAudioProcessor& processor;

    // The parameters the poll reads every tick, found by id once when the bar is made.
    struct Watched
    {
        explicit Watched (const juce::AudioProcessorValueTreeState& tree);
        ParameterRef voiceCount, voiceMode, retrigger, glideCurve;
        ParameterRef bendSplit, bendUp, bendDown, bendRange;
        ParameterRef arpOn, arpMode, arpRate, arpOctaves, arpOrder;
        ChordParameters chord;
        ScaleParameters scale;
    };
    const Watched watched;
    // The bend range the UP or DOWN stepper shows: its own when split, else the shared one.
    const ParameterRef& bendParameter (bool up) const;

    juce::MidiKeyboardState keyboardState;
    V2Keys keys { keyboardState };
    WheelLnf wheelLook;
    WheelSlider pitchWheel, modWheel;
    std::unique_ptr<SliderBinding> pitchAttachment, modAttachment;
    WheelChip modChip, pitchChip;
    PolyStepper polyStepper;
    BendStepper upStepper { true }, downStepper { false };

    struct BendEdit
    {
        bool splitTurnedOn = false;
        juce::String word;
        juce::RangedAudioParameter* parameter = nullptr;
    } bendEdit;
    struct BendMemo
    {
        int up = -1, down = -1, split = -1;
    } bendMemo;

    LedToggle monoLed, legatoLed;
    AttachedSlider glideKnob;
    std::unique_ptr<SliderBinding> glideAttachment;
    std::array<bool, 128> litKeys {};
    bool timerLighting = false;

    // Keys follow.
    int keysStart = 12;
    int tick = 0;
    std::array<int, 128> lastHit {};
    NoteSet followAccumulator {}, pending {};
    int lastShiftTick = -1000, lastShiftDirection = 0;
    // Note-ons the chord learn has not taken yet.
    NoteSet learnAccumulator {};

    struct TimerMemo
    {
        int voiceCount = 0;
        bool mono = false, legato = false, firstTickDone = false;
        float glideCurve = 0.0f;
    } timerMemo;

    SectionDrag sectionDrag;

    LedToggle arpLed;
    ArpKnobSel arpKnobs { processor };
    ArpModeChip arpModeChip;
    ArpState arpCache;
    bool arpCacheValid = false;
    juce::Component::SafePointer<ArpPicker> openArpPicker;
    juce::RangedAudioParameter* arpOnParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> arpOnAttachment;

    LedToggle chordLed, learnLed;
    ChordReadout chordReadout;
    juce::RangedAudioParameter* chordOnParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> chordOnAttachment;
    struct ChordLearn
    {
        bool learning = false;
        NoteSet learned {}, heldCopy {};
        int peak = 0;
    } chordLearn;
    std::vector<UserChord> userChords;
    int lastPresetIndex = -1;
    juce::String lastPresetName;
    struct ReadoutMemo
    {
        bool valid = false;
        ChordIntervals intervals {};
        bool chordOn = false, mono = false, learning = false;
        NoteSet learned {};
    } readoutMemo;
    juce::Component::SafePointer<juce::Component> openDialog, openCallOut;
    // Every name dialog and message of the bar still open: all of them are closed with the bar.
    std::vector<juce::Component::SafePointer<juce::Component>> openDialogs;

    LedToggle scaleLed;
    ScaleChip rootChip, scaleChip;
    ScaleModeIcon scaleModeIcon;
    std::unique_ptr<juce::ParameterAttachment> scaleOnAttachment, scaleRootAttachment, scaleTypeAttachment,
        scaleModeAttachment;
    ScaleState scaleView;
    bool scaleViewValid = false;
    std::vector<UserScale> userScales;
    juce::String currentUserScaleName;

    bool glideKeyDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardBar)
};
} // namespace varn
