#pragma once

// The mouse as a window system delivers it: presses, moves and releases at points of a
// component inside a window on the desktop (a HeadlessWindow, or a real one), each with a
// time stamp of its own, handed to the window's peer. The framework then works out what the
// component hears, as it does for real input: which component is hit, the number of clicks,
// and its "dragged" flag, which it also sets for a press held still for 300 ms.
//
// The clock only moves forward, across every pointer of the process: a press never looks
// like the second click of an earlier test's press.
#include <juce_gui_basics/juce_gui_basics.h>

namespace varn::test
{
class PeerPointer
{
public:
    // `window` is the component on the desktop that holds every component pressed here.
    explicit PeerPointer (juce::Component& window);
    // Releases a button still held, so the next test starts with the mouse up.
    ~PeerPointer();

    // A left press (right when `right`), with the keyboard modifiers in `keys` held.
    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys keys = {}, bool right = false);
    // The pointer moves there: a drag while a button is held.
    void moveTo (juce::Component& c, juce::Point<float> at);
    void release (juce::Component& c, juce::Point<float> at);
    // Time passes with nothing delivered.
    void wait (int ms);

    // A press held still for `holdMs` and released where it was; then a pause longer than a
    // double-click, so the next press starts a click of its own.
    void click (juce::Component& c, juce::Point<float> at, int holdMs, juce::ModifierKeys keys = {});
    // A press held for `holdMs` that moves `away` from its point (unless that is zero) and, with
    // `back`, returns there before the release, which is where the pointer then is; then the
    // same pause as after a click.
    void pressMoveRelease (juce::Component& c, juce::Point<float> at, juce::Point<float> away, bool back, int holdMs,
                           juce::ModifierKeys keys = {});

private:
    void send (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods);

    juce::Component& window;
    juce::ModifierKeys keys, buttons;
    juce::Point<float> last;
};
} // namespace varn::test
