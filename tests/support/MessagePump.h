#pragma once

// Runs the message loop in tests without modal loops (plug-in builds have none): delivers
// every message already posted, and the ones they post in turn, then returns.
#include <juce_events/juce_events.h>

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
} // namespace varn::test
