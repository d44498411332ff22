#pragma once

// The MULTIBAND unit's crossover editor, lying over its band picture: the two crossover
// handles on the frequency axis with their numeric readouts, the three SOLO chips, and the
// SILENT veils over bands a solo mutes. It only draws and reports gestures; the strip turns
// them into parameter edits (one named step each) and hands it the lanes' values, live
// modulation included, on every refresh. Message thread only.

#include "ui/base/HideWatch.h"
#include "ui/base/PressMotion.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace varn
{
class FxSlotStrip::MbOverlay : public juce::Component,
                               public tips::Regions,
                               public juce::DragAndDropTarget,
                               public juce::ChangeListener,
                               public ModStoreClient
{
public:
    // The rectangles of the band picture the editor works on, in overlay pixels (the
    // visual's own coordinates: the overlay covers it exactly).
    struct SceneRects
    {
        juce::Rectangle<float> plot;
        std::array<juce::Rectangle<float>, 3> bands {};    // LOW, MID, HIGH
        std::array<juce::Rectangle<float>, 3> chips {};    // the SOLO chips, same order
        std::array<juce::Rectangle<float>, 2> readouts {}; // LOW, HIGH crossover numbers
        bool operator== (const SceneRects&) const = default;
    };
    static SceneRects rectsOf (const fxfeed::FeedScene& scene);

    MbOverlay();
    ~MbOverlay() override;

    SceneRects scene;
    int soloMask = 0;
    float low = 120.0f, high = 2500.0f;
    juce::Colour accentColour { 0xffff5c00 };

    std::function<void (int band)> onSoloClick;
    std::function<void (int crossover)> onCrossoverPress;
    std::function<void (int crossover, float hz)> onCrossoverDrag;
    std::function<void (int crossover)> onCrossoverRelease;
    std::function<void (int crossover)> onCrossoverReset;
    std::function<void (int crossover)> onCrossoverMenu;
    std::function<float (int crossover)> otherCrossoverHz;
    std::function<void (int crossover)> onCrossoverDoubleClick;
    std::function<juce::String (int crossover)> crossoverParamIdFor;
    std::function<void (int crossover, int source)> onModDrop;

    float lowSet = 120.0f, highSet = 2500.0f;
    std::array<bool, 2> modulated { false, false };
    int dropHighlight = -1;
    int hoverChip = -1, hoverHandle = -1, hoverReadout = -1;
    int draggedCrossover = -1;
    int pressedChip = -1;
    float dragStartX = 0.0f, dragStartY = 0.0f, dragStartHz = 0.0f;
    bool dragByReadout = false;
    int pendingReset = -1;
    PressMotion motion;
    HideWatch pressWatch { [this] { endOpenPress(); } };

    // Stores everything; repaints only when something drawn changed. A negative set value
    // means the same as the crossover in effect.
    void setCrossovers (const SceneRects& rects, int mask, float lowHz, float highHz, juce::Colour accent,
                        float lowSetHz, float highSetHz);
    void refreshModulatedFlags();

    float xForHz (float hz) const noexcept;
    float crossoverHz (int k) const noexcept { return k == 0 ? low : high; }
    int soloChipAt (juce::Point<float> p) const;
    int crossoverHandleAt (juce::Point<float> p) const;
    int readoutAt (juce::Point<float> p) const;
    int dropTargetAt (juce::Point<float> p) const;
    // The crossover drawn emphasised: dragged, hovered (handle or readout) or under a drop.
    bool emphasised (int k) const noexcept
    {
        return draggedCrossover == k || hoverHandle == k || hoverReadout == k || dropHighlight == k;
    }

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    juce::MouseCursor getMouseCursor() override;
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
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void visitRegions (const Visitor& visit) override;

private:
    void setDropHighlight (int k);
    juce::Rectangle<float> handleBox (int k) const;
};
} // namespace varn
