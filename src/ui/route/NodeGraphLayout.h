#pragma once

// The layout half of the signal-chain graph view: the ten node centres in view pixels, the
// automatic arrangement, and the user layout the processor keeps (applied, read, committed
// as one undo step per node move, tidied away). The view owns one, hands it the processor
// it finds among its parents (nullptr when there is none: then every operation does
// nothing) and paints and hit-tests from its centres. Message thread only.

#include "ui/route/NodeGeometry.h"
#include "ui/route/RouteLayout.h"

class PALIXAudioProcessor;

namespace varn
{
class NodeGraphLayout
{
public:
    using Centres = routegeo::Centres;

    // The view's resized: the automatic arrangement of a w x h view, then the stored layout.
    void arrange (float w, float h, PALIXAudioProcessor* processor);

    // Places nodes A to FX03 from the processor's layout when it is a user layout; the
    // revision it saw is remembered either way. Nothing without a processor or an area.
    void applyStoredLayout (PALIXAudioProcessor* processor);

    // The ten current centres as fractions of the view's size.
    RouteLayout currentLayout() const noexcept;

    // The view's timer: when the processor's layout changed elsewhere (undo, a state load,
    // another editor), arrange anew. True when it did.
    bool followRevision (PALIXAudioProcessor* processor);

    // The press of a body drag: the centres the undo step goes back to when no user
    // layout exists yet.
    void rememberPressPositions() noexcept { pressPos = pos; }
    // A node's centre at that press.
    juce::Point<float> pressCentre (int node) const noexcept { return pressPos[(size_t) juce::jlimit (0, numRouteNodes - 1, node)]; }

    // The undo step "Move node <name>" at the end of a body drag that moved a node: the
    // whole arrangement becomes the user layout.
    void commitNodeMove (PALIXAudioProcessor* processor, int node);

    // The TIDY key: drops the user layout as the step "Tidy ROUTE layout" and arranges
    // automatically. False (nothing recorded) when there is no user layout.
    bool tidyLayout (PALIXAudioProcessor* processor);

    const Centres& centres() const noexcept { return pos; }
    juce::Point<float> centre (int node) const noexcept;
    // A drag moves one centre (the caller keeps it inside the view: routegeo::dragCentre).
    void setCentre (int node, juce::Point<float> c) noexcept;

    float getWidth() const noexcept { return width; }
    float getHeight() const noexcept { return height; }
    int getLayoutRevision() const noexcept { return layoutRevision; }

private:
    bool hasArea() const noexcept { return width > 0.0f && height > 0.0f; }

    Centres pos {};
    Centres pressPos {};
    float width = 0.0f, height = 0.0f;
    int layoutRevision = -1;
};
} // namespace varn
