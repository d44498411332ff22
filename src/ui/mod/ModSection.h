#pragma once

// The modulation column of the MAIN page (699 x 297): one modulation source at a time. Along
// the top the eight source tabs (MOD01..MOD04, ENV1, ENV2..ENV4) and the four note-source
// chips (VEL, NOTE, AT, RND); in the middle the editor of the selected source (a drawn curve,
// an envelope or a note source's settings); on the left the controls of that source above the
// ASSIGNMENTS rail, which lists what the source (or the selected macro) modulates; on the
// right the eight macros. Every source can be dragged onto a knob as "mod:" + its index.
// Settings are host parameters (one gesture per edit); rows go through the editor's
// modulation-assignment store. The section owns no timer: its visibility switches its
// children's timers on and off. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/DragBox.h"
#include "ui/base/KnobCell.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/PressMotion.h"
#include "ui/base/TipRegions.h"
#include "ui/mod/EnvelopeSection.h"
#include "ui/mod/MacroColumn.h"
#include "ui/mod/ModCurveEditor.h"
#include "ui/mod/SourcePanel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// The short label of a modulation target: an optional group ("A", "F1", "FX3", "MST") and a
// name ("FB", "CUT", "VOL").
struct TargetShortName
{
    juce::String group, name;
};
TargetShortName modTargetShortName (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);
// group + "·" + name, or the name alone.
juce::String modTargetLabel (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);
// A four-letter form of an FX knob caption ("FEEDBACK" -> "FDBK").
juce::String abbreviateFxCaption (const juce::String& caption);

class ModSection : public juce::Component,
                   public ChromeLayer,
                   public tips::Regions,
                   public juce::ChangeListener,
                   public ModStoreClient
{
public:
    // ---- the small widgets --------------------------------------------------------------------
    // A source tab: colour bar, name, an extra tag (ENV1's operator letter) and the number of
    // rows the source drives. Drags its source once moved more than 6 px.
    class ModTab : public juce::Button
    {
    public:
        ModTab() : juce::Button ({}) {}
        int sourceIndex = -1;
        juce::Colour colour { juce::Colours::white };
        juce::String name, extraText;
        int targetCount = 0;
        bool dragging = false;

        // The caption of the drag image: the name, with " · " and the tag's last letter when
        // there is a tag.
        juce::String dragCaption() const;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // A note-source chip (VEL, NOTE, AT, RND). A press that became a drag is not a click.
    class NoteSrcChip : public juce::Button
    {
    public:
        NoteSrcChip();
        int sourceIndex = modSource::vel;
        bool selected = false;
        bool dragging = false;
        bool suppressClick = false;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // The run-mode rail 1SHOT / LOOP / FREE. A press reports the row; the owner writes the
    // selected mode back.
    class ModeRail : public juce::Component, public tips::Regions
    {
    public:
        std::function<void (int)> onPick;
        int selectedMode = 0;

        juce::Rectangle<float> rowBounds (int i) const;
        int rowAt (float y) const;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // The SYNC LED of the rate row.
    class Led : public juce::ToggleButton
    {
    public:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // The ASSIGNMENTS rail: three rows at a time of what the rail source modulates (for NOTE
    // also every KEY MOD row). It holds no rows: it reads them and reports every edit through
    // its callbacks.
    class AssignRail : public juce::Component, public tips::Regions
    {
    public:
        // The OPEN IN ROUTE key.
        class RouteBtn : public juce::Button
        {
        public:
            RouteBtn() : juce::Button ({}) {}
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        };

        struct Slot
        {
            int x = 0, y = 0, w = 0, h = 0;
            int row = -1;
            // The drawn row's identity: a press acts on this row wherever it is now.
            int source = -1;
            juce::String target;
            juce::Rectangle<int> area() const { return { x, y, w, h }; }
        };

        AssignRail();

        std::function<void()> onOpenInRoute;
        RouteBtn routeButton;
        juce::AudioProcessorValueTreeState* paramTree = nullptr;
        std::function<const std::vector<ModAssign>*()> getRows;
        std::function<juce::String (const ModAssign&)> rangeTextFor;
        std::function<int()> getSelectedSource;
        std::function<void (int)> onRemove;
        std::function<void (int, float)> onSetDepth;
        std::function<void (bool)> onDepthGesture;
        std::function<void (int)> onToggleBipolar;
        std::function<void (int)> onToggleMute;

        std::vector<Slot> visibleSlots;
        int scroll = 0;
        float wheelAccumulator = 0.0f;
        int draggedRow = -1;
        int draggedSource = -1;
        juce::String draggedTarget;
        bool controlPressed = false;
        bool moved = false;
        PressMotion motion;
        float dragStartDepth = 0.0f, dragStartX = 0.0f;

        // The store indices of the listed rows, in display order.
        std::vector<int> listedRows() const;
        // "+50", "-20", "±35".
        static juce::String depthText (const ModAssign& row);
        // The index of the row (source, target) in rows, trying hint first; -1 when gone.
        static int findRow (const std::vector<ModAssign>& rows, int source, const juce::String& target, int hint);
        // The current index of the row a slot showed, -1 when it is gone.
        int rowOfSlot (const Slot& slot) const;
        // A depth drag under way ends as its release ends it (the release, the next press, a hide
        // of the rail or a parent, an undo key).
        void endDepthDrag();
        HideWatch dragWatch { [this] { endDepthDrag(); } };

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void visitRegions (const Visitor& visit) override;

    private:
        const Slot* slotAt (juce::Point<int> p) const;
        void paintRow (juce::Graphics& g, const ModAssign& row, juce::Rectangle<int> area);
    };

    // ---- the section --------------------------------------------------------------------------
    explicit ModSection (PALIXAudioProcessor& processor);
    ~ModSection() override;

    // Set by the editor: shows the ROUTE page's matrix at the rows of a source 0..31.
    std::function<void (int)> openInRouteCallback;

    // The editor's operations.
    void reloadCurveEditors();
    void setEnvelopeOscillator (int k);
    void updateTargetCounts();

    // Selection and the rate row.
    void selectSource (int i);
    void showSelectedSource();
    int railSource() const;
    void publishRailSource();
    void bindRateRow (int n);
    int feelIndex() const;
    juce::RangedAudioParameter* rateParameter() const;
    juce::RangedAudioParameter* feelParameter() const;
    void refreshRateKnob (float rate, int feel);
    void setRateFromKnob (double value, bool asGesture, bool nameStep);
    void nameRateStep();
    void stepRate (int steps, bool fine);
    double rateFromText (const juce::String& text) const;
    juce::String typedRateStepName (const juce::String& text);
    // The rate readout split into its number and unit ("1/4" "BAR", "2.50" "HZ").
    static std::pair<juce::String, juce::String> splitRateText (const juce::String& text);
    // "MIN", "MAX" or empty: the hint for a synced period the engine clamps at the host tempo.
    juce::String rateClampHint() const;

    // The rail's handlers.
    void removeAssignRow (int row);
    void depthGesture (bool begin);
    void toggleRowMute (int row);
    void toggleRowBipolar (int row);

    juce::String envelopeTitle() const;

    // ---- the parts, for the editor's wiring and the tests ------------------------------------
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getRateIndex() const noexcept { return rateIndex; }
    int getEnvelopeOsc() const noexcept { return envelopeOsc; }
    int getXSnapSteps() const noexcept { return xSnapSteps; }
    int getYSnapSteps() const noexcept { return ySnapSteps; }
    bool showsEnvelopeChrome() const noexcept { return chromeShowsEnvelope; }
    bool showsSourcePanelChrome() const noexcept { return chromeShowsSourcePanel; }
    ModTab& getTab (int i) noexcept { return tabs[(size_t) i]; }
    NoteSrcChip& getChip (int k) noexcept { return chips[(size_t) k]; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    ModeRail& getModeRail() noexcept { return modeRail; }
    Led& getSyncLed() noexcept { return syncLed; }
    ModCurveEditor& getCurveEditor() noexcept { return curveEditor; }
    EnvelopeSection& getAmpEnvelope (int k) noexcept { return *ampEnvelopes[(size_t) k]; }
    EnvelopeSection& getModEnvelope (int j) noexcept { return *modEnvelopes[(size_t) j]; }
    MacroColumn& getMacroColumn() noexcept { return macroColumn; }
    SourcePanel& getSourcePanel() noexcept { return sourcePanel; }
    AssignRail& getAssignRail() noexcept { return assignRail; }
    VarnKnobCell* getRateKnob() noexcept { return rateKnob.get(); }
    DragBox& getXSnapBox() noexcept { return xSnapBox; }
    DragBox& getYSnapBox() noexcept { return ySnapBox; }

    // ---- component ----------------------------------------------------------------------------
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void adoptEnvelopeKnobs (EnvelopeSection& section);
    void wireAssignRail();
    void wireSnapBoxes();
    void setSnap (bool x, int value);
    EnvelopeSection* envelopeOnShow() const;
    const ModAssign* validRow (int row) const;
    void paintRateReadout (juce::Graphics& g);
    void paintEnvelopeValues (juce::Graphics& g);

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    std::array<ModTab, 8> tabs;
    std::array<NoteSrcChip, 4> chips;
    juce::ComboBox modeBox;
    ModeRail modeRail;
    Led syncLed;
    ModCurveEditor curveEditor;
    std::array<std::unique_ptr<EnvelopeSection>, 4> ampEnvelopes;
    std::array<std::unique_ptr<EnvelopeSection>, 3> modEnvelopes;
    MacroColumn macroColumn;
    bool chromeShowsEnvelope = false, chromeShowsSourcePanel = false;
    SourcePanel sourcePanel;
    AssignRail assignRail;
    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    std::unique_ptr<VarnKnobCell> rateKnob;
    std::unique_ptr<juce::ParameterAttachment> rateWatch, feelWatch;
    bool rateUpdating = false, rateDragging = false, lastSyncState = false;
    DragBox xSnapBox, ySnapBox;
    int xSnapSteps = 0, ySnapSteps = 0;
    int rateIndex = 0;
    int selectedIndex = 0;
    int envelopeOsc = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModSection)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSection)
};
} // namespace varn
