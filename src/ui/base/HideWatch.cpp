#include "ui/base/HideWatch.h"

#include <algorithm>

namespace varn
{
namespace
{
// The armed watches, oldest first (message thread only).
std::vector<HideWatch*>& armedWatches()
{
    static std::vector<HideWatch*> armed;
    return armed;
}

bool isListed (const HideWatch* watch)
{
    const auto& armed = armedWatches();
    return std::find (armed.begin(), armed.end(), watch) != armed.end();
}
} // namespace

HideWatch::HideWatch (std::function<void()> whenHidden) : onHidden (std::move (whenHidden)) {}

HideWatch::~HideWatch() { disarm(); }

void HideWatch::arm (juce::Component& component)
{
    disarm();
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        c->addComponentListener (this);
        watched.emplace_back (c);
    }
    armedWatches().push_back (this);
}

void HideWatch::disarm()
{
    for (auto& c : watched)
        if (auto* component = c.getComponent())
            component->removeComponentListener (this);
    watched.clear();
    auto& armed = armedWatches();
    armed.erase (std::remove (armed.begin(), armed.end(), this), armed.end());
}

void HideWatch::fire()
{
    disarm();
    if (onHidden)
        onHidden();
}

void HideWatch::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        return;
    fire();
}

bool HideWatch::watchesInside (const juce::Component& within) const
{
    auto* control = watched.empty() ? nullptr : watched.front().getComponent();
    return control != nullptr && (control == &within || within.isParentOf (control));
}

int HideWatch::endEveryPress (const juce::Component& within)
{
    // An ending may disarm or delete other watches (a panel rebuilt): each is looked up again
    // before it is ended, and one armed anew by an ending waits for the next call.
    const auto armed = armedWatches();
    int ended = 0;
    for (auto* watch : armed)
        if (isListed (watch) && watch->watchesInside (within))
        {
            watch->fire();
            ++ended;
        }
    return ended;
}
} // namespace varn
