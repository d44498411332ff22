#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Pop-over editors and alerts. A pop-over (the harmonic editor's wave picker, the keyboard
// bar's pop-overs) opens as a call-out box that is a child component of the plug-in editor
// rather than a desktop window of its own, so it stays inside the host's window. While it
// is open it is modal; a call-out may name one component outside it (the audition keyboard)
// that keeps receiving the mouse. Alerts are the framework's alert windows, styled: the
// look-and-feel draws a title, an etched rule and a message of a chosen number of lines.
// Message thread only.
namespace varn
{
class VarnCallOutBox : public juce::CallOutBox
{
public:
    VarnCallOutBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent);
    ~VarnCallOutBox() override;

    // The component (with everything inside it) that still gets mouse events while the box
    // is modal; null for none.
    void setWatchedComponent (juce::Component* component) { watched = component; }
    juce::Component* getWatchedComponent() const noexcept { return watched.get(); }

    bool canModalEventBeSentToComponent (const juce::Component* component) override;

private:
    juce::WeakReference<juce::Component> watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnCallOutBox)
};

// Owns a call-out's content and its box while the box is modal; the modal manager deletes
// it when the box's modal state ends, which deletes the box first and then the content.
class VarnCallOutHolder : public juce::ModalComponentManager::Callback
{
public:
    VarnCallOutHolder (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent);
    ~VarnCallOutHolder() override;

    void modalStateFinished (int) override {}

    std::unique_ptr<juce::Component> content;
    VarnCallOutBox box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnCallOutHolder)
};

// Opens the content as a call-out pointing at the area (in the target's coordinates),
// inside the target's plug-in editor (its top-level component when it has none). With a
// watched component the box is a VarnCallOutBox that lets the watched component keep the
// mouse; without, the framework's own asynchronous call-out. Returns the box, or null (the
// content released) when there is no content or nowhere to show it.
juce::CallOutBox* showCallOutInEditor (std::unique_ptr<juce::Component> content, juce::Component& target,
                                       juce::Rectangle<int> area, juce::Component* watched);

// Gives an alert the message the look-and-feel draws (the "varnMessage" property), the
// look-and-feel of its owner (or the default one) and keeps it on top. The caller sets the
// line limit ("varnMaxLines") itself.
void styleAlertWindow (juce::AlertWindow& alert, juce::Component* owner, const juce::String& message);

// The first component below the root, depth first in child order (each child before its
// own children), whose component ID is the id; null when none.
juce::Component* findDescendantById (juce::Component& root, const juce::String& id);
} // namespace varn
