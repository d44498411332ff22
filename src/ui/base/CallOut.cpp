#include "ui/base/CallOut.h"

#include "ui/base/Styling.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varn
{
VarnCallOutBox::VarnCallOutBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent)
    : juce::CallOutBox (content, area, parent)
{
}

VarnCallOutBox::~VarnCallOutBox() = default;

bool VarnCallOutBox::canModalEventBeSentToComponent (const juce::Component* component)
{
    auto* target = watched.get();
    if (target == nullptr)
        return false;
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c == target)
            return true;
    return false;
}

VarnCallOutHolder::VarnCallOutHolder (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area,
                                      juce::Component* parent)
    : content (std::move (c)), box (*content, area, parent)
{
}

VarnCallOutHolder::~VarnCallOutHolder() = default;

juce::CallOutBox* showCallOutInEditor (std::unique_ptr<juce::Component> content, juce::Component& target,
                                       juce::Rectangle<int> area, juce::Component* watched)
{
    juce::Component* host = target.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (host == nullptr)
        host = target.getTopLevelComponent();
    if (host == nullptr || content == nullptr)
        return nullptr;

    const auto converted = host->getLocalArea (&target, area);
    if (watched == nullptr)
    {
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), converted, host);
        box.setDismissalMouseClicksAreAlwaysConsumed (true);
        return &box;
    }

    auto* holder = new VarnCallOutHolder (std::move (content), converted, host);
    auto& box = holder->box;
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    box.setVisible (true);
    box.enterModalState (true, holder, false);
    box.setWatchedComponent (watched);
    return &box;
}

void styleAlertWindow (juce::AlertWindow& alert, juce::Component* owner, const juce::String& message)
{
    alert.getProperties().set (props::varnMessage, message);
    auto& lookAndFeel = owner != nullptr ? owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    if (&alert.getLookAndFeel() != &lookAndFeel)
        alert.setLookAndFeel (&lookAndFeel);
    alert.setAlwaysOnTop (true);
}

juce::Component* findDescendantById (juce::Component& root, const juce::String& id)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            return child;
        if (auto* found = findDescendantById (*child, id))
            return found;
    }
    return nullptr;
}
} // namespace varn
