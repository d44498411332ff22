/*
 * Turns presses, moves and releases into timed mouse events on the window's peer. Each action
 * first advances a clock shared by all pointers, then send converts the point to window
 * coordinates and delivers it with the modifiers. The held keys and button persist between calls,
 * so a press shapes the moves that follow until release clears the button.
 */
#include "support/PeerPointer.h"

#include <algorithm>

namespace varn::test
{
namespace
{
// One clock for every pointer of the process, never behind the real time.
juce::int64& clock()
{
    static juce::int64 now = 0;
    return now;
}

juce::int64 tick (int ms)
{
    auto& now = clock();
    // Takes the later of the two times: from 5000, a 10 ms tick gives 5010 if real time is 4000,
    // but 9000 if real time is 9000.
    now = std::max (now + ms, juce::Time::currentTimeMillis());
    return now;
}
} // namespace

PeerPointer::PeerPointer (juce::Component& w) : window (w)
{
    tick (1000);
}

PeerPointer::~PeerPointer()
{
    if (buttons.isAnyMouseButtonDown())
    {
        buttons = {};
        // The peer may already be gone, so it is looked up again; the release lands at the last
        // point sent.
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, last, keys,
                                    juce::MouseInputSource::defaultPressure, 0.0f, tick (10));
    }
    juce::ModifierKeys::currentModifiers = {};
    tick (1000);
}

void PeerPointer::send (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr); // the window must be on the desktop
    if (peer == nullptr)
        return;
    last = window.getLocalPoint (&c, at);
    // A window system reports the keys held with each event; components read them here.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, last, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, clock());
}

void PeerPointer::press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys held, bool right)
{
    keys = held.withoutMouseButtons();
    // Set before the first send but left out of its modifiers, so that event arrives as a move
    // with no button down.
    buttons = juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    tick (10);
    send (c, at, keys); // the pointer arrives there first, as a real one does
    tick (10);
    send (c, at, keys.withFlags (buttons.getRawFlags()));
}

void PeerPointer::moveTo (juce::Component& c, juce::Point<float> at)
{
    tick (10);
    send (c, at, keys.withFlags (buttons.getRawFlags()));
}

void PeerPointer::release (juce::Component& c, juce::Point<float> at)
{
    tick (10);
    // Cleared before sending: an event without button flags is what tells the framework the button
    // went up.
    buttons = {};
    send (c, at, keys);
}

void PeerPointer::wait (int ms)
{
    tick (ms);
}

void PeerPointer::click (juce::Component& c, juce::Point<float> at, int holdMs, juce::ModifierKeys held)
{
    pressMoveRelease (c, at, {}, false, holdMs, held);
}

void PeerPointer::pressMoveRelease (juce::Component& c, juce::Point<float> at, juce::Point<float> away, bool back,
                                    int holdMs, juce::ModifierKeys held)
{
    press (c, at, held);
    wait (holdMs);
    if (! away.isOrigin())
        moveTo (c, at + away);
    if (back && ! away.isOrigin())
        moveTo (c, at);
    // When away is zero, both choices give the press point, so a click ends where it began.
    release (c, back ? at : at + away);
    wait (1000);
}
} // namespace varn::test
