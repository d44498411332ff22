#pragma once

#include "ui/base/AttachedSlider.h"
#include "ui/base/HideWatch.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/ModRing.h"
#include "ui/base/SourceIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

class PALIXAudioProcessor;

// The attached slider of the oscillator panels and the header bar for parameters that can be
// modulated outside the knob cells: it takes "mod:" source chips, opens the parameter menu
// on right-click and shows the modulation either as the ring (style 0, rotary) or, by
// default (style 1, horizontal), as a thin bar under the slider with a live tick at the
// modulated value, refreshed every 33 ms while it is showing and has a row. Also the icons
// of the operator source types and the popup-menu item that shows one. Message thread only.
namespace varn
{
class ModDropSlider : public AttachedSlider,
                      public juce::DragAndDropTarget,
                      public juce::ChangeListener,
                      public juce::Timer,
                      public ModStoreClient
{
public:
    static constexpr int liveIntervalMs = 33;
    static constexpr float barZoneTop = 16.0f;

    ModDropSlider();
    ~ModDropSlider() override;

    int style = 1; // 0 rotary with the ring, 1 horizontal with the bar

    void setParameterId (const juce::String& id, int newStyle);
    const juce::String& getParameterId() const noexcept { return parameterId; }
    int getDestination() const noexcept { return destination; }
    bool isInRingZone (juce::Point<float> point) const;
    // x of a proportion on the style 1 track.
    float trackX (double proportion) const;
    float liveMarkerX (double proportion) const;
    void updateLiveTimer();
    float getLiveX() const noexcept { return liveX; }
    bool isDragHovering() const noexcept { return dragHover; }
    const ModRingDrag& getRingDrag() const noexcept { return ringDrag; }
    // The style 1 bar of the row shown (empty when none).
    juce::Rectangle<float> modBarBounds() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    void paintOverChildren (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    int shownRow() const;
    void endRingDrag();
    double proportion() const { return const_cast<ModDropSlider*> (this)->valueToProportionOfLength (getValue()); }

    juce::String parameterId;
    int destination = -1;
    PALIXAudioProcessor* processor = nullptr;
    bool dragHover = false;
    ModRingDrag ringDrag;
    // A ring drag ends when the slider or a parent of it is hidden before its release.
    HideWatch ringWatch { [this] { endRingDrag(); } };
    float liveX = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModDropSlider)
};

// The live-timer rule for every ModDropSlider below the root, depth first (pages shown or hidden).
void updateModDropSliderTimers (juce::Component& root);

// ---- source icons (1 NOISE, 2 AUDIO IN, 3 PLUCK, 4 FORMANT, 5 SAMPLE, 6 GRANULAR, 7 WAVETABLE) ----
// The stroke part and the fill part of the icon in the unit square (y downwards).
std::pair<juce::Path, juce::Path> sourceIconPaths (int type);
void paintSourceIcon (juce::Graphics& g, int type, juce::Rectangle<float> area, juce::Colour colour, bool glow);

namespace specialicons
{
// A popup-menu item with a source icon and a caption.
class MenuItem : public juce::PopupMenu::CustomComponent
{
public:
    MenuItem (int iconType, const juce::String& caption, bool ticked, bool enabled);

    int iconType;
    juce::String caption;
    bool ticked;
    bool enabled;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
};
} // namespace specialicons
} // namespace varn
