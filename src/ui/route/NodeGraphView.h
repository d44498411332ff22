#pragma once

// The "SIGNAL CHAIN" graph of the ROUTE page: the ten routing nodes as key caps, the cells
// that are on as cables, the FM amounts between the oscs as FM links with their amounts,
// the SYNC and RING sources as dashed loops, and OUT as a bus line along the bottom.
// Dragging from a node's out port wires a cable (or, osc onto osc, an FM link), a click on
// a cable or an FM link cuts it, dragging an amount sets the depth and dragging a body
// moves the node (the user layout, one undo step per move). Every edit is a host gesture;
// the graph reads the parameters through pointers cached at construction, so it always
// shows them as they are. Message thread only; parameterValueChanged may come from any
// thread: on the message thread it triggers the asynchronous update, elsewhere (host
// automation on the audio thread) it does nothing and the timer's poll catches the change.

#include "ui/base/HideWatch.h"
#include "ui/base/PressMotion.h"
#include "ui/base/TipRegions.h"
#include "ui/route/NodeGraphLayout.h"
#include "ui/route/RouteWiring.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

namespace varn
{
// "op." + L + ".fb" for an osc's feedback (modulator = carrier), else "mod." + Lm + "." + Lc.
juce::String fmLinkParameterId (int modulator, int carrier);

class NodeGraphView : public juce::Component,
                      public tips::Regions,
                      public juce::Timer,
                      public juce::AudioProcessorParameter::Listener,
                      public juce::AsyncUpdater
{
public:
    explicit NodeGraphView (juce::AudioProcessorValueTreeState& parameterTree);
    ~NodeGraphView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    // The automatic arrangement for the new size, then the stored user layout.
    void resized() override;
    // A drag whose release never arrived ends as its release would (the next press, a new
    // size, hiding the view or its page, an undo key, destruction).
    void endOpenDrag();

    void visitRegions (const Visitor& visit) override;

    // A double-click on node 0..8 asks the editor to open it.
    std::function<void (int node)> onOpenNode;
    // The node under the pointer changed (0..9, -1 for none).
    std::function<void (int node)> onHover;
    // An osc node or an FM amount label (with its modulator) was pressed.
    std::function<void (int osc)> onSelectOsc;

    // ---- edits (each one host gesture; a missing parameter is skipped) -------------------
    // Writes the cell (src, dst) of the routing grid.
    void setWire (int src, int dst, bool on);
    // Sets the FM amount (0..1) through the parameter's range.
    void setFmAmount (int modulator, int carrier, float amount);
    bool canConnect (int src, int dst) const noexcept;

    // ---- the layout (nothing without a modulation-store host among the parents) ----------
    void applyStoredLayout();
    RouteLayout currentLayout() const noexcept { return layout.currentLayout(); }
    void commitNodeMove (int node);
    // The TIDY key: false when there was no user layout to drop.
    bool tidyLayout();

    // ---- what the view shows, for the page and for tests ---------------------------------
    juce::Point<float> nodeCentre (int node) const noexcept { return layout.centre (node); }
    routegraph::GridBits gridBits() const noexcept;
    routegraph::FmAmounts fmAmounts() const noexcept;
    routegraph::Liveness liveness() const noexcept { return routegraph::computeLiveness (gridBits()); }
    std::array<float, numRouteNodes - 1> landingPoints() const noexcept;
    // The valid source osc of osc i's SYNC (kind 0) or RING (kind 1) link, else -1.
    int sideLinkSource (int osc, int kind) const noexcept;
    int getDropTarget() const noexcept { return dropTarget; }
    int getDraggedNode() const noexcept { return draggedNode; }
    int getHoveredNode() const noexcept { return hoveredNode; }
    bool isDepthDragging() const noexcept { return fmDragModulator >= 0; }
    juce::uint64 getSignature() const noexcept { return signature; }
    // The amount label of an existing link (empty when the link does not exist).
    juce::Rectangle<float> fmLabelRect (int modulator, int carrier) const;
    // The tag of a valid SYNC or RING link (empty when there is none).
    juce::Rectangle<float> sideLinkTagRect (int osc, int kind) const;
    // Every tag, osc-major with SYNC before RING (empty where there is no link).
    std::array<juce::Rectangle<float>, 8> sideLinkTagRects() const;
    // The rectangle (in view pixels) the last body-drag step asked to repaint.
    juce::Rectangle<int> getLastDirtyArea() const noexcept { return lastDirty; }

    // The 250 ms poll, also while the page is hidden: follows the layout revision and the
    // grid cells, and repaints when what it shows changed.
    void timerCallback() override;
    // Any thread: triggers the asynchronous update on the message thread, nothing elsewhere.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    // Repaints when the parameter signature changed.
    void handleAsyncUpdate() override;

private:
    PALIXAudioProcessor* findProcessor() const;
    juce::uint64 paramSignature() const noexcept;
    float fmAmount (int modulator, int carrier) const noexcept;
    bool stackSwitchedOff (int stack) const noexcept;
    int fmLabelAt (juce::Point<float> p, int& carrier) const;
    juce::Rectangle<float> nodeDirtyArea (int node, const std::array<float, numRouteNodes - 1>& landing) const;
    juce::Rectangle<float> outCableBounds (int node, float landingX) const;
    void endDepthDrag();
    void asOwnStep (const std::function<void()>& edit);

    void paintCables (juce::Graphics& g, const routegraph::Liveness& live,
                      const std::array<float, numRouteNodes - 1>& landing) const;
    void paintSideLinks (juce::Graphics& g) const;
    void paintFmLinks (juce::Graphics& g, const routegraph::FmAmounts& amounts) const;
    void paintOutLine (juce::Graphics& g, const std::array<float, numRouteNodes - 1>& landing) const;
    void paintNodes (juce::Graphics& g, const routegraph::Liveness& live, const routegraph::FmAmounts& amounts) const;
    void paintFmLabels (juce::Graphics& g, const routegraph::FmAmounts& amounts) const;
    juce::Rectangle<float> bypassBannerRect() const;

    std::array<std::atomic<float>*, 3> stackOnValue {};
    juce::AudioProcessorValueTreeState& tree;
    std::array<std::atomic<float>*, 54> cellValue {};
    std::array<std::array<std::atomic<float>*, 4>, 4> fmValue {};
    std::array<std::array<std::atomic<float>*, 2>, 4> linkValue {};
    std::array<std::array<juce::RangedAudioParameter*, 4>, 4> fmParameter {};
    juce::uint64 signature = 0;
    std::vector<juce::AudioProcessorParameter*> listened;

    HideWatch dragWatch { [this] { endOpenDrag(); } };
    int fmDragModulator = -1, fmDragCarrier = -1;
    float fmDragStartAmount = 0.0f, fmDragStartY = 0.0f;

    // The centres, the automatic arrangement and the user layout (with the revision last
    // applied and the centres at the press of a body drag).
    NodeGraphLayout layout;
    routegraph::GridBits lastGridBits = 0;
    bool tickedOnce = false;
    int draggedNode = -1, wireSource = -1, dropTarget = -1, hoveredNode = -1;
    bool movedSinceDown = false;
    PressMotion motion; // of the whole press: a double-click that moved opens nothing
    std::array<float, numRouteNodes - 1> preDragLanding {};
    bool handCursorShown = false;
    juce::Point<float> dragOffset, wireEnd;
    juce::Rectangle<int> lastDirty;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeGraphView)
};
} // namespace varn
