/*
 * Opens pop-overs inside the editor and ties their content to an owner component.
 * showCallOutInEditor wraps the content in a CallOutFrame that listens to its owner, then hands
 * the frame either to the framework's own launcher or to a VarnCallOutHolder that lives as long as
 * the modal state. Both the owner's deletion and closeCallOutsOf end in CallOutFrame::close. The
 * remaining functions style alerts and search the component tree.
 */
#include "ui/base/CallOut.h"

#include "ui/base/Styling.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace varn
{
VarnCallOutBox::VarnCallOutBox (juce::Component& contentToShow, juce::Rectangle<int> area, juce::Component* parent)
    : juce::CallOutBox (contentToShow, area, parent)
{
}

VarnCallOutBox::~VarnCallOutBox() = default;

bool VarnCallOutBox::canModalEventBeSentToComponent (const juce::Component* component)
{
    auto* target = watched.get();
    if (target == nullptr)
        return false;
    // Walking up the parents lets a hit on any nested child of the watched component count.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c == target)
            return true;
    return false;
}

CallOutFrame::CallOutFrame (std::unique_ptr<juce::Component> c, juce::Component* o) : content (std::move (c)), owner (o)
{
    // The frame itself ignores the mouse, but its children still receive it.
    setInterceptsMouseClicks (false, true);
    if (content != nullptr)
    {
        // The frame copies the content's size here, so the content must be sized before it is
        // handed over.
        content->setTopLeftPosition (0, 0);
        setSize (content->getWidth(), content->getHeight());
        addAndMakeVisible (*content);
    }
    if (owner != nullptr)
        owner->addComponentListener (this);
}

CallOutFrame::~CallOutFrame()
{
    // Still set only if the owner is alive; without this call the owner would later notify a
    // deleted frame.
    if (owner != nullptr)
        owner->removeComponentListener (this);
    content.reset();
}

void CallOutFrame::close()
{
    content.reset();
    if (auto* box = getParentComponent())
    {
        box->setVisible (false);
        box->exitModalState (0);
    }
}

void CallOutFrame::childBoundsChanged (juce::Component* child)
{
    // The null test matters after close, when content is null too and a null child would match it.
    if (child != nullptr && child == content.get())
        setSize (child->getWidth(), child->getHeight());
}

void CallOutFrame::componentBeingDeleted (juce::Component& component)
{
    if (&component != owner)
        return;
    // The owner's derived destructors have already run by now, so content that uses their members
    // has to be closed earlier through closeCallOutsOf. Clearing the pointer keeps the frame's
    // destructor off the dead owner.
    owner->removeComponentListener (this);
    owner = nullptr;
    close();
}

// The box is built on *content, so content must not be null and has to be declared before box.
VarnCallOutHolder::VarnCallOutHolder (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area,
                                      juce::Component* parent)
    : content (std::move (c)), box (*content, area, parent)
{
}

VarnCallOutHolder::~VarnCallOutHolder() = default;

juce::CallOutBox* showCallOutInEditor (std::unique_ptr<juce::Component> content, juce::Component& target,
                                       juce::Rectangle<int> area, juce::Component* watched, juce::Component* owner)
{
    juce::Component* host = target.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (host == nullptr)
        host = target.getTopLevelComponent();
    if (host == nullptr || content == nullptr)
        return nullptr;

    const auto converted = host->getLocalArea (&target, area);
    auto frame = std::make_unique<CallOutFrame> (std::move (content), owner != nullptr ? owner : &target);
    if (watched == nullptr)
    {
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (frame), converted, host);
        box.setDismissalMouseClicksAreAlwaysConsumed (true);
        return &box;
    }

    // Ownership passes to the modal manager with enterModalState below. The last argument there
    // stays false because the box is a member of the holder and must not be deleted by itself.
    auto* holder = new VarnCallOutHolder (std::move (frame), converted, host);
    auto& box = holder->box;
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    box.setVisible (true);
    box.enterModalState (true, holder, false);
    box.setWatchedComponent (watched);
    return &box;
}

namespace
{
void collectFramesOf (juce::Component& root, const juce::Component& owner, std::vector<juce::Component::SafePointer<CallOutFrame>>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* frame = dynamic_cast<CallOutFrame*> (child); frame != nullptr && frame->getOwner() == &owner)
            found.emplace_back (frame);
        else
            collectFramesOf (*child, owner, found);
    }
}
} // namespace

int closeCallOutsOf (juce::Component& owner)
{
    auto* root = owner.getTopLevelComponent();
    if (root == nullptr)
        return 0;
    // Frames are gathered before any is closed, because closing deletes components and may change
    // the child lists being walked. Safe pointers turn null if one close takes another frame with
    // it.
    std::vector<juce::Component::SafePointer<CallOutFrame>> frames;
    collectFramesOf (*root, owner, frames);
    int closed = 0;
    // A closed frame can linger without content until its modal state ends; it is skipped, so a
    // second call straight after returns 0.
    for (auto& frame : frames)
        if (auto* f = frame.getComponent(); f != nullptr && f->getContent() != nullptr)
        {
            f->close();
            ++closed;
        }
    return closed;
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
        // A match deep inside an earlier child wins over a later sibling with the same id.
        if (auto* found = findDescendantById (*child, id))
            return found;
    }
    return nullptr;
}
} // namespace varn
