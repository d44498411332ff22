/*
 * Holds the graph's node centres in view pixels and reconciles them with the user layout that the
 * processor keeps. arrange stores the view size and sets the default centres, then
 * applyStoredLayout lays the stored ones over them. A finished node move or a tidy goes to the
 * processor as an undoable action. The layoutRevision field ties these paths together: it is the
 * processor revision already shown, so a poll sees a difference after a change made elsewhere.
 */
#include "ui/route/NodeGraphLayout.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

namespace varn
{
void NodeGraphLayout::arrange (float w, float h, PALIXAudioProcessor* processor)
{
    width = w;
    height = h;
    // The defaults come first because applyStoredLayout may return without touching pos, and
    // because placeStored is handed the default centre of its node.
    pos = RouteLayout::defaultCentres (w, h);
    applyStoredLayout (processor);
}

void NodeGraphLayout::applyStoredLayout (PALIXAudioProcessor* processor)
{
    if (processor == nullptr || ! hasArea())
        return;

    // Remembered also while the layout is automatic, so the timer does not apply it again.
    layoutRevision = processor->getRouteRevision();

    RouteLayout stored;
    if (! processor->getRouteNodes (stored))
        return;

    // The OUT pair is kept but never applied: the OUT line always spans the bottom.
    for (int n = 0; n < routeNodeOut; ++n)
        pos[(size_t) n] = RouteLayout::placeStored (stored.nodes[(size_t) n], pos[(size_t) n], width, height);
}

RouteLayout NodeGraphLayout::currentLayout() const noexcept
{
    return RouteLayout::fromCentres (pos, width, height);
}

bool NodeGraphLayout::followRevision (PALIXAudioProcessor* processor)
{
    if (processor == nullptr || processor->getRouteRevision() == layoutRevision)
        return false;
    // With a usable area, arrange records the new revision through applyStoredLayout, so the next
    // poll returns false.
    arrange (width, height, processor);
    return true;
}

void NodeGraphLayout::commitNodeMove (PALIXAudioProcessor* processor, int node)
{
    if (processor == nullptr || ! hasArea() || node < 0 || node >= numRouteNodes)
        return;

    RouteLayout before;
    const bool wasCustom = processor->getRouteNodes (before);
    // pos already holds the dragged centre here, so the state to go back to comes from the centres
    // remembered at the press.
    if (! wasCustom)
        before = RouteLayout::fromCentres (pressPos, width, height);

    // Closes pending parameter edits first, so that they do not end up inside the node move's
    // step.
    palix::commitParameterStep (processor->parameters);
    processor->undoManager.beginNamedTransaction (juce::String ("Move node ") + routeNodeNames[(size_t) node]);
    processor->undoManager.perform (new RouteLayoutAction (*processor, wasCustom, before, true, currentLayout()));
    processor->undoManager.beginUnnamedTransaction();

    // The view already shows this layout: the timer must not apply it again.
    layoutRevision = processor->getRouteRevision();
}

bool NodeGraphLayout::tidyLayout (PALIXAudioProcessor* processor)
{
    if (processor == nullptr)
        return false;

    RouteLayout stored;
    if (! processor->getRouteNodes (stored))
        return false;

    palix::commitParameterStep (processor->parameters);
    processor->undoManager.beginNamedTransaction ("Tidy ROUTE layout");
    // The flags pair with the layouts before and after: here a user layout gives way to none,
    // whereas commitNodeMove ends with one.
    processor->undoManager.perform (new RouteLayoutAction (*processor, true, stored, false, stored));
    processor->undoManager.beginUnnamedTransaction();

    arrange (width, height, processor);
    return true;
}

juce::Point<float> NodeGraphLayout::centre (int node) const noexcept
{
    // An index out of range reads the nearest valid node, while setCentre ignores it.
    return pos[(size_t) juce::jlimit (0, numRouteNodes - 1, node)];
}

void NodeGraphLayout::setCentre (int node, juce::Point<float> c) noexcept
{
    if (node >= 0 && node < numRouteNodes)
        pos[(size_t) node] = c;
}
} // namespace varn
