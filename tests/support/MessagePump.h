#pragma once

// Runs the message loop in tests without modal loops (plug-in builds have none): delivers
// every message already posted, and the ones they post in turn, then returns.
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

// Delivers messages until `done` holds, for `ms` at the most (a generous limit: what a test
// waits for comes at once on an idle machine and seconds late on a loaded one, or under a
// sanitizer). Returns whether it held.
inline bool pumpUntil (const std::function<bool()>& done, int ms = 30000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= until)
            return done();
        deliverPendingMessages();
        juce::Thread::sleep (2);
    }
    return true;
}

// Sends the window a message of no meaning through the window system: the framework reads the
// window system's events only when more arrive, so one that was taken off the connection along
// with an answer the framework waited for (the focus, say) can wait for the next; this is one.
void wakeWindowSystem (juce::Component& window);

// Brings a window on the desktop to the front and waits (up to `ms`) until it has the keyboard
// focus: a popup menu closes itself while no window of the process has the focus. The X server
// hands it over asynchronously, and the window hears of it later still (seconds late under a
// sanitizer build and a loaded machine). A window that hears of it in the middle of a test
// takes the focus back from what has it then, or gives it to a menu open at that moment (which
// takes the window system's focus along when it closes), so the wait lasts until the process
// has heard the window system's own word.
inline bool takeKeyboardFocus (juce::Component& window, int ms = 60000)
{
    window.setWantsKeyboardFocus (true);
    window.toFront (true);
    return pumpUntil ([&]
    {
        if (window.hasKeyboardFocus (true) && juce::Process::isForegroundProcess())
            return true;
        window.grabKeyboardFocus();
        wakeWindowSystem (window);
        return false;
    }, ms);
}
} // namespace varn::test
