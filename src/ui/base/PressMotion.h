#pragma once

// Whether a press has moved. The framework's own flag (MouseEvent::mouseWasDraggedSinceMouseDown)
// also turns true once a press has been held still for 300 ms and stays false for a jitter of a
// few pixels, so an unhurried click would count as a drag and a shaky one as a click. Reading
// only where the pointer is at the release would take a drag that came back to its press point
// for a click. So a component keeps one of these: it hears every press and every drag event,
// and any drag event away from the press point (to the nearest pixel) counts until the next
// press. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace varn
{
class PressMotion
{
public:
    // A new press: nothing has moved yet. Call it first in mouseDown, before any early return.
    void press() noexcept { away = false; }

    // A drag event; call it first in mouseDrag, also where the drag itself is ignored (an armed
    // alt-click, a disabled control). True once the press has moved.
    bool drag (const juce::MouseEvent& e) noexcept
    {
        away = away || isAway (e);
        return away;
    }

    // True when a drag event since the press, or this event itself, was away from the press
    // point. It holds after the release too (a double-click is told after it), until the next press.
    bool moved (const juce::MouseEvent& e) const noexcept { return away || isAway (e); }

private:
    static bool isAway (const juce::MouseEvent& e) noexcept { return e.getDistanceFromDragStart() > 0; }

    bool away = false;
};
} // namespace varn
