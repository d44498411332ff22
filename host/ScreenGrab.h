#pragma once

// The one platform-specific piece of the host: reading back what a window shows. A hosted
// plug-in editor is a window of the plug-in's own (embedded in the host's), so the host
// cannot paint it into an image; the window system can tell what is on the screen.
#include <juce_graphics/juce_graphics.h>

namespace varnhost
{
// Keeps the window system's harmless protocol errors (unknown atoms and the like) from
// ending the process; a console host has no application object that would do it.
void installQuietWindowSystemErrors();

// The screen's pixels in the rectangle (screen pixels), as an opaque ARGB image; an
// invalid image, and the reason in `error`, when the screen cannot be read.
juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error);

// A click of the left mouse button at a screen point, as the user makes it (the pointer moves
// there first); false, and the reason in `error`, when the window system cannot do it.
bool clickScreenAt (juce::Point<int> point, juce::String& error);
} // namespace varnhost
