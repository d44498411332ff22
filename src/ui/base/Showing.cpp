/*
 * Tells whether a component can be seen: both functions walk up the parents, and ShowingCheck then
 * takes the topmost one's window and reuses its last minimised answer while that is recent.
 */
#include "ui/base/Showing.h"

namespace varn
{
bool visibleWithParents (const juce::Component& component) noexcept
{
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

bool ShowingCheck::isShowing (const juce::Component& component)
{
    const juce::Component* top = &component;
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;
    // The peer's address is only compared: the window asked before may be gone.
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Another window, 500 ms since the last question or a clock that ran backwards makes the kept
    // answer stale.
    if (peer != askedPeer || now - askedAtMs >= askEveryMs || now < askedAtMs)
    {
        askedPeer = peer;
        askedAtMs = now;
        minimised = peer->isMinimised();
    }
    return ! minimised;
}
} // namespace varn
