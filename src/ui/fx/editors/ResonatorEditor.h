#pragma once

// The RESONATOR unit's editor, drawn over its live visual: a two-octave piano with up to
// five lit keys (TUNED) or the comb's STACK and FOLLOW MIDI (FREE). It never edits the unit
// itself: the strip gives it what to draw and turns the actions it reports into processor
// edits with undo steps. Message thread only.

#include "engine/fx/models/ResonatorModel.h"
#include "ui/base/HideWatch.h"
#include "ui/base/PressMotion.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace varn
{
class FxSlotStrip::ResOverlay : public juce::Component,
                                public tips::Regions,
                                public juce::DragAndDropTarget,
                                public juce::ChangeListener,
                                public ModStoreClient
{
public:
    struct ViewState
    {
        palix::ResonatorModel model;
        int scaleRoot = 0;
        int scaleMask = 0xAB5;
        bool free = false;
        int rootNote = 48;
        bool modeB = false;
        bool learning = false;
    };

    struct HotSpot
    {
        int id = 0;
        juce::Rectangle<float> area, exactArea;
        bool arrow = false, isSwitch = false, heading = false, radio = false, menu = false, lamp = false;
        bool on = false, dimmed = false;
        juce::String label, title, help;
    };

    // Region ids for hover, press and repaint.
    static constexpr int regionFreqHandle = 300, regionRootChip = 400;

    ResOverlay();
    ~ResOverlay() override;

    void setViewState (const ViewState& state);
    const ViewState& viewState() const noexcept { return view; }

    // Ring levels from the running unit: how many resonators sound and each one's linear
    // level follower (read relaxed; a stale value only costs one frame).
    void setRingLevels (int count, const float* levels);
    void clearRingLevels();
    const std::array<int, 5>& ringSteps() const noexcept { return ringStep; }
    static int ringStepOf (float level) noexcept;

    float filterFrequency = 4000.0f;  // the input filter's frequency, written by the strip
    void setShapeMenuOpen (bool open);
    bool shapeMenuOpen() const noexcept { return shapeMenuIsOpen; }

    int getViewStart() const noexcept { return viewStart; }
    // The view moved to the octave of the lowest lit key (when the editor is shown again).
    void showLowestOctave();
    void refreshModHighlights() { updateModHighlights(); }
    int rootKey() const;
    int keyOfResonator (int i) const;
    int offsetForKey (int key) const;
    int noteOnKey (int viewKey) const;
    std::vector<int> resonatorsOnKey (int viewKey) const;
    juce::Rectangle<float> keyRect (int viewKey) const;
    juce::Rectangle<float> keyHitRect (int viewKey) const;
    static bool isBlackKey (int note) noexcept;
    int keyAt (juce::Point<float> p) const;
    juce::Rectangle<float> freqHandleRect() const;
    juce::Rectangle<float> rootChipRect() const;
    juce::Rectangle<float> yourNoteChipRect() const;
    const std::vector<HotSpot>& hotSpots() const noexcept { return spots; }
    int hotSpotAt (juce::Point<float> p) const;
    int tabAt (juce::Point<float> p) const;
    juce::String shapeLabel() const;
    juce::String keyName (int viewKey) const;
    juce::String keyTooltip (int viewKey) const;
    float pianoLeft() const noexcept;
    float pianoRight() const noexcept;
    float ux (float u) const noexcept;

    std::function<void (int, int)> onAction;
    std::function<void (int)> onAltReset;
    std::function<void (int)> onHandleMenu;
    std::function<void (juce::Rectangle<int>)> onShapeMenu;
    std::function<void (juce::Rectangle<int>)> onFilterTypeMenu;
    std::function<juce::String()> noteParamId;
    std::function<juce::String()> freqParamId;
    std::function<void (int)> onModDropNote;
    std::function<void (int)> onModDropFreq;
    std::function<void()> onOtherRightClick;
    std::function<void (int)> onKeyMenu;
    std::function<void (int, int)> onMoveNote;
    std::function<void (int)> onHoverResonator;
    std::function<void (float)> onFreqDrag;
    std::function<void()> onFreqDragEnd;
    std::function<void()> onFreqReset;
    std::function<void()> onFreqTypeIn;

    // Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // A press whose release never arrived ends as its release would (at the next press, when
    // the overlay or a parent of it is hidden, when the strip goes).
    void endOpenPress();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void visitRegions (const Visitor& visit) override;

    // The menu last opened from the editor (while it is open); the editor closes it when it
    // goes, so that no popup outlives the strip it edits.
    juce::Component::SafePointer<juce::Component> openMenu;
    void noteMenuOpened() { openMenu = juce::Component::getCurrentlyModalComponent(); }

    bool noteModulated = false, freqModulated = false;
    bool dropOverPiano = false, dropOverFreq = false;
    int hoveredRegion() const noexcept { return hovered; }

private:
    void rebuild();
    void buildHotSpots();
    void fitView();
    void clickKey (int k);
    int regionAt (juce::Point<float> p) const;
    void setHovered (int region);
    void repaintRegion (int region);
    void updateHoveredResonator();
    void updateModHighlights();
    int dropZoneAt (juce::Point<float> p) const;
    int degreeSemis (int degree) const;
    bool keyInScale (int note) const;
    juce::Rectangle<float> chipRectFor (int key, const juce::String& text) const;
    void paintPiano (juce::Graphics& g);
    void paintTunedControls (juce::Graphics& g);
    void paintFreeControls (juce::Graphics& g);
    void paintTabs (juce::Graphics& g);
    void paintBadge (juce::Graphics& g, int viewKey, juce::Point<float> centre);

    ViewState view;
    int viewStart = 48;
    std::array<juce::String, 25> keyNames;
    std::vector<HotSpot> spots;
    std::array<int, 5> ringStep {};
    int hovered = -1, pressed = -1, shapeSide = 0;
    int pressKey = -1, dragTarget = -1;
    bool keyAlt = false, keyDragging = false;
    float keyPressX = 0.0f;
    bool freqArmed = false, freqAlt = false, freqDragging = false, freqMoved = false;
    float freqPressX = 0.0f, freqAtPress = 4000.0f;
    PressMotion motion;
    HideWatch pressWatch { [this] { endOpenPress(); } };
    int lastClickedKey = -1;
    bool shapeMenuIsOpen = false;
    int lastHoverResonator = -1;
};
} // namespace varn
