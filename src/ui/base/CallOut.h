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

// What every call-out of showCallOutInEditor holds: its content inside a frame of the same
// size that belongs to an owner component. When the owner goes, or when it asks with
// closeCallOutsOf, the frame deletes the content at once and closes its box (hidden, modal
// state ended). The box and the empty frame leave later, when the framework ends the box's
// modal state; by then the content's parameters and callbacks may be gone with the processor
// (a host closes the editor and drops the plug-in), so nothing of the content may wait for it.
class CallOutFrame : public juce::Component, private juce::ComponentListener
{
public:
    CallOutFrame (std::unique_ptr<juce::Component> content, juce::Component* owner);
    ~CallOutFrame() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Component* getOwner() const noexcept { return owner; }
    // Deletes the content and closes the box around the frame.
    void close();

    void childBoundsChanged (juce::Component* child) override;

private:
    void componentBeingDeleted (juce::Component& component) override;

    std::unique_ptr<juce::Component> content;
    juce::Component* owner = nullptr; // listened to; cleared when it goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutFrame)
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
// mouse; without, the framework's own asynchronous call-out. The content sits in a
// CallOutFrame of the owner (the target when none is given) and goes with it. Returns the
// box, or null (the content released) when there is no content or nowhere to show it.
juce::CallOutBox* showCallOutInEditor (std::unique_ptr<juce::Component> content, juce::Component& target,
                                       juce::Rectangle<int> area, juce::Component* watched,
                                       juce::Component* owner = nullptr);

// Closes every call-out of the owner in the owner's window now (content deleted, boxes
// closed), for an owner whose call-outs must not outlive the start of its own destructor.
// Returns how many were open.
int closeCallOutsOf (juce::Component& owner);

// Gives an alert the message the look-and-feel draws (the "varnMessage" property), the
// look-and-feel of its owner (or the default one) and keeps it on top. The caller sets the
// line limit ("varnMaxLines") itself.
void styleAlertWindow (juce::AlertWindow& alert, juce::Component* owner, const juce::String& message);

// The first component below the root, depth first in child order (each child before its
// own children), whose component ID is the id; null when none.
juce::Component* findDescendantById (juce::Component& root, const juce::String& id);
} // namespace varn
