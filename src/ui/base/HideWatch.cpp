#include "ui/base/HideWatch.h"

namespace varn
{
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
}

void HideWatch::disarm()
{
    for (auto& c : watched)
        if (auto* component = c.getComponent())
            component->removeComponentListener (this);
    watched.clear();
}

void HideWatch::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        return;
    disarm();
    if (onHidden)
        onHidden();
}
} // namespace varn
