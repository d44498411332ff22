#pragma once

// Whether a press has moved, read from where the pointer is. The framework's own flag
// (MouseEvent::mouseWasDraggedSinceMouseDown) also turns true once a press has been held
// still for 300 ms and stays false for a jitter of a few pixels, so an unhurried click would
// count as a drag and a shaky one as a click. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace varn
{
// True when the pointer is not where the press was (to the nearest pixel).
inline bool movedSincePress (const juce::MouseEvent& e) noexcept
{
    return e.getDistanceFromDragStart() > 0;
}
} // namespace varn
