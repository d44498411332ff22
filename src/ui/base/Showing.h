#pragma once

// Whether a component can be seen, in the forms the editor's polls ask it many times a second.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace varn
{
// True when the component and every parent of it are visible (desktop or not).
bool visibleWithParents (const juce::Component& component) noexcept;

// juce::Component::isShowing for a poll: visible with every parent visible, on a desktop window
// that is not minimised. Whether the window is minimised is a round trip to the window system
// on X11; a check asks it at most once every `askEveryMs` for the same window and keeps the
// answer in between. Visibility and the window itself are looked at on every call.
class ShowingCheck
{
public:
    static constexpr double askEveryMs = 500.0;

    bool isShowing (const juce::Component& component);

private:
    const juce::ComponentPeer* askedPeer = nullptr;
    double askedAtMs = 0.0;
    bool minimised = false;
};
} // namespace varn
