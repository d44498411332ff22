#pragma once

// The GATER unit's step editor, lying over its live visual in STEPS mode. The visual draws
// the bars; this overlay draws the header row (starter pattern, step count, ping-pong) and
// turns the bars into a drawing surface. It never stores anything itself: every change goes
// to the strip through onCommit as (before, after, undo name, commit flag), where a false
// flag is a live preview of a gesture still running. Message thread only.

#include "engine/fx/models/GaterPattern.h"
#include "ui/base/HideWatch.h"
#include "ui/base/PressMotion.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace varn
{
class FxSlotStrip::GaterOverlay : public juce::Component, public tips::Regions
{
public:
    using CommitFn = std::function<void (const palix::GaterPattern& before, const palix::GaterPattern& after,
                                         const juce::String& name, bool commit)>;

    // Header boxes, left to right.
    enum Item { previousItem = 0, presetItem, nextItem, countItem, pingItem, numItems };

    GaterOverlay();
    ~GaterOverlay() override;

    palix::GaterPattern pattern;
    bool pingPong = false;
    CommitFn onCommit;
    std::function<void()> onPingPong;
    int hoverItem = -1;
    bool stepsDragging = false;
    bool pendingReset = false;
    PressMotion motion;
    HideWatch pressWatch { [this] { endOpenPress(); } };
    palix::GaterPattern dragStartPattern;
    float dragTravel = 0.0f;
    float lastY = 0.0f;
    std::unique_ptr<juce::TextEditor> stepCountEntry;
    bool drawing = false;
    palix::GaterPattern beforePattern, workingPattern;
    int lastStep = -1, lastLevel = 0;
    juce::String pendingName;
    float swing = 0.0f;
    int pressedItem = -1;

    // A gesture runs whose pattern the strip must not overwrite.
    bool gestureRunning() const noexcept { return drawing || stepsDragging || pendingReset; }

    static std::array<juce::Rectangle<float>, numItems> headerLayout (float width);
    std::array<juce::Rectangle<float>, numItems> headerBoxes() const { return headerLayout ((float) getWidth()); }
    juce::Rectangle<float> barArea() const;
    int headerItemAt (juce::Point<float> p) const;
    int stepAtX (float x) const;

    void applyStarterPattern (int index);
    void setStepCount (int n);
    void openStepCountEditor();
    void commitStepCountText();
    void dismissStepCountEditor();
    void showPresetMenu();
    void showStepMenu (int step);
    void applyStepMenuAction (int action, int step);
    void drawStepAt (const juce::MouseEvent& e);
    void previewDrawing();
    // Ends a step-count drag or a drawing as the release does; false when none runs.
    bool finishDrag();
    // A press whose release never arrived ends as its release would (at the next press, when
    // the overlay or a parent of it is hidden, when the strip goes).
    void endOpenPress();
    static palix::GaterPattern resizedPattern (const palix::GaterPattern& source, int n);
    // The RANDOMISE PATTERN levels of the first steps, seeded by a millisecond time.
    static void randomiseLevels (palix::GaterPattern& p, uint32_t milliseconds);
    static juce::PopupMenu buildStepMenu (int step);
    juce::PopupMenu buildPresetMenu() const;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    juce::MouseCursor getMouseCursor() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visitRegions (const Visitor& visit) override;

private:
    void paintHeaderButton (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text, bool lit,
                            bool hover) const;
    bool inBarArea (juce::Point<float> p) const;
};
} // namespace varn
