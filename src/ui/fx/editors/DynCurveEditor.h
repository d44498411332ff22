#pragma once

// The DYNAMICS unit's curve editor, drawn over its live visual (which draws the curve line
// underneath): the curve's points and segment bend handles, the six starter curves behind
// PREVIOUS / name / NEXT boxes, the INPUT and OUTPUT level handles and the amber THRESHOLD
// marker riding the curve. Curve gestures edit a working copy that goes out as a preview
// and is committed once at the release; level gestures and modulation drops are reported
// to the strip, which turns them into parameter steps. Message thread only.

#include "engine/fx/models/DynCurve.h"
#include "ui/base/HideWatch.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn
{
class FxSlotStrip::DynOverlay : public juce::Component,
                                public tips::Regions,
                                public juce::DragAndDropTarget,
                                public juce::ChangeListener,
                                public ModStoreClient
{
public:
    // Level handles.
    static constexpr int inputHandle = 0, outputHandle = 1, thresholdHandle = 2;
    // Curve gestures.
    static constexpr int noGesture = 0, movingPoint = 1, bendingSegment = 2;

    struct Geometry
    {
        float plotX = 0, plotY = 4, plotW = 0, plotH = 0;
        float span = 0; // the width right of the left margin (a - lm)

        juce::Point<float> toView (float inputDb, float outputDb) const noexcept;
        float inputAt (float x) const noexcept;
        // The plot grown by 3 px (from y = 1), where curve presses count.
        juce::Rectangle<float> pressArea() const noexcept
        {
            return { plotX - 3.0f, 1.0f, std::max (plotW + 6.0f, 0.0f), std::max (plotH + 6.0f, 0.0f) };
        }
    };

    // Pushed by the strip.
    juce::String inputText, outputText;
    bool inputModulated = false, outputModulated = false;
    int hoverLevel = -1, draggedLevel = -1, dropLevel = -1;
    float levelStartValue = 0.5f;

    std::function<float (int handle)> levelValue;
    std::function<void (int handle)> onLevelDragStart;
    std::function<void (int handle, float value)> onLevelDrag;
    std::function<void (int handle)> onLevelDragEnd, onLevelReset, onLevelTypeIn, onLevelMenu;
    std::function<void()> onBackgroundMenu;
    std::function<juce::String (int handle)> levelParamId;
    std::function<void (int handle, int source)> onModDrop;

    float thresholdDb = 0.0f;
    bool thresholdActive = false;
    juce::String thresholdText;
    bool thresholdHover = false, thresholdDragged = false;
    float thresholdStartInput = 0.0f;

    palix::DynCurve curve = emptyCurve();
    juce::Colour accentColour { 0xffff5c00 };

    std::function<void (const palix::DynCurve& before, const palix::DynCurve& after, const juce::String& stepName,
                        bool commit)>
        onCurveCommit;

    int hoverPreset = -1, hoverPoint = -1, hoverSegment = -1;
    int gesture = noGesture, gestureIndex = -1;
    palix::DynCurve before = emptyCurve(), working = emptyCurve(), start = emptyCurve();
    juce::Point<float> pressPosition;
    int pressX = 0, pressY = 0, pressBend = 0; // tenths of a dB
    juce::String gestureName;
    int pressedPreset = -1;

    DynOverlay();
    ~DynOverlay() override;

    static palix::DynCurve emptyCurve();

    Geometry geometry() const noexcept;
    // 0 PREVIOUS, 1 the name, 2 NEXT.
    juce::Rectangle<float> presetButtonBounds (int box) const noexcept;
    // INPUT, OUTPUT, or THRESHOLD (its label box on the shown curve).
    juce::Rectangle<float> levelHandleBounds (int handle) const noexcept;
    // The input level where the curve's output reaches the threshold, and its point.
    float thresholdInputDb (const palix::DynCurve& c) const noexcept;
    juce::Point<float> thresholdPoint (const palix::DynCurve& c) const noexcept;
    juce::Rectangle<float> thresholdLabelBounds (const palix::DynCurve& c) const noexcept;
    juce::Point<float> pointView (const palix::DynCurve& c, int point) const noexcept;
    juce::Point<float> segmentMidpoint (const palix::DynCurve& c, int segment) const noexcept;
    // The curve the editor shows: the working copy during a gesture.
    const palix::DynCurve& shownCurve() const noexcept { return gesture != noGesture ? working : curve; }

    int presetButtonAt (juce::Point<float> p) const noexcept;
    int levelHandleAt (juce::Point<float> p) const noexcept;
    bool hitsThreshold (juce::Point<float> p) const noexcept;
    int pointAt (juce::Point<float> p) const noexcept;
    int segmentAt (juce::Point<float> p) const noexcept;

    void applyStarterCurve (int index);
    juce::PopupMenu buildStarterMenu() const;
    void showStarterMenu();

    bool hitTest (int x, int y) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // A press whose release never arrived ends as its release would (at the next press, when
    // the overlay or a parent of it is hidden, when the strip goes).
    void endOpenPress();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visitRegions (const Visitor& visit) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void parentHierarchyChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void refreshModulatedHandles();

private:
    void addPointAt (juce::Point<float> p);
    void deletePoint (int point);
    void startCurveGesture (int kind, int index, const juce::String& name, juce::Point<float> press);
    void previewGesture();
    // Ends a level or curve drag as the release does; false when none runs.
    bool finishDrag();
    HideWatch pressWatch { [this] { endOpenPress(); } };

    void paintPresetRow (juce::Graphics&) const;
    void paintLevelHandles (juce::Graphics&) const;
    void paintThreshold (juce::Graphics&) const;
    void paintCurveHandles (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE (DynOverlay)
};
} // namespace varn
