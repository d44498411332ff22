// The routing graph's node layout as the processor keeps it, with its place in the state
// document; the rack unit of a slot position and the patch's relative path.
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "state/StateSchema.h"

// The positions are read by the state writer, which the host may call on a thread of its
// own, and written by the state reader, which may run there too: they stay under modelLock.

bool PALIXAudioProcessor::getRouteNodes (varn::RouteLayout& out) const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    if (! routeCustom.load())
        return false;
    out = routeLayout;
    return true;
}

void PALIXAudioProcessor::setRouteNodes (const varn::RouteLayout& nodes)
{
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        routeLayout = nodes;
        routeCustom.store (true);
    }
    routeRevision.fetch_add (1);
    markPatchDirty();
}

void PALIXAudioProcessor::clearRouteNodes()
{
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        routeCustom.store (false);
    }
    routeRevision.fetch_add (1);
}

juce::String PALIXAudioProcessor::routeNodesStateText() const
{
    varn::RouteLayout layout;
    if (! getRouteNodes (layout))
        return {};

    palix::RouteNodePositions positions;
    std::copy (layout.nodes.begin(), layout.nodes.end(), positions.begin());
    return palix::formatRouteNodes (positions);
}

void PALIXAudioProcessor::restoreRouteNodes (const juce::ValueTree& root)
{
    const auto* text = root.getPropertyPointer ("routeNodes");
    if (text == nullptr)
    {
        clearRouteNodes();
        return;
    }

    const auto positions = palix::parseRouteNodes (text->toString());
    if (! positions.has_value())
    {
        clearRouteNodes();
        return;
    }

    varn::RouteLayout layout;
    std::copy (positions->begin(), positions->end(), layout.nodes.begin());
    setRouteNodes (layout);
}

palix::FxSlot& PALIXAudioProcessor::getFxSlotUnit (int position) noexcept
{
    const int clamped = juce::jlimit (0, numFxSlots - 1, position);
    return fxRack.getSlot (fxSlotOrder[(size_t) clamped].load() % numFxSlots);
}

juce::String PALIXAudioProcessor::getPatchRelativePath() const
{
    const auto file = getPatchFile();
    return file == juce::File() ? juce::String() : palix::patchRelativePath (file);
}
