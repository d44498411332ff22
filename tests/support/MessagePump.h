#pragma once

// Runs the message loop in tests without modal loops (plug-in builds have none): delivers
// every message already posted, and the ones they post in turn, then returns.
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::detail
{
// The framework's own step of its message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace varn::test
{
inline void deliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Brings a window on the desktop to the front and waits (up to `ms`) until it has the
// keyboard focus: a popup menu closes itself while no window of the process has the focus,
// and the X server hands it over asynchronously (seconds late under a sanitizer build and a
// loaded machine; a hand-over arriving in the middle of a test moves its focus).
inline bool takeKeyboardFocus (juce::Component& window, int ms = 20000)
{
    window.setWantsKeyboardFocus (true);
    window.toFront (true);
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! window.hasKeyboardFocus (true) && juce::Time::getMillisecondCounter() < until)
    {
        deliverPendingMessages();
        juce::Thread::sleep (5);
        window.grabKeyboardFocus();
    }
    return window.hasKeyboardFocus (true);
}
} // namespace varn::test
