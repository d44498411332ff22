#pragma once

// The one platform-specific piece of the host: reading back what a window shows. A hosted
// plug-in editor is a window of the plug-in's own (embedded in the host's), so the host
// cannot paint it into an image; the window system can tell what is on the screen.
#include <juce_graphics/juce_graphics.h>

namespace varnhost
{
// Keeps the window system's protocol errors (unknown atoms and the like) from ending the
// process, as a host's toolkit does (a console host has no application object that would);
// they are counted instead, whichever library of the process caused them.
void installQuietWindowSystemErrors();

// The errors counted since then: how many, and one line per kind ("BadAtom (5) on request 18: 3").
struct WindowSystemErrors
{
    int count = 0;
    juce::StringArray kinds;
};
WindowSystemErrors windowSystemErrors();

// The screen's pixels in the rectangle (screen pixels), as an opaque ARGB image; an
// invalid image, and the reason in `error`, when the screen cannot be read.
juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error);

// A click of the left mouse button (the right one with `right`) at a screen point, as the user
// makes it (the pointer moves there first); false, and the reason in `error`, when the window
// system cannot do it.
bool clickScreenAt (juce::Point<int> point, juce::String& error, bool right = false);

// Moves the pointer to a screen point, as the user does; false, and the reason, when the window
// system cannot do it.
bool movePointerTo (juce::Point<int> point, juce::String& error);

// A press and release of the Escape key, as the user types it (to the window that has the
// keyboard focus, or the one under the pointer); false, and the reason, when it cannot be done.
bool pressEscapeKey (juce::String& error);

// How many popup menus of the framework's windows the screen shows: windows of its top level
// that are mapped and carry the name the framework gives a menu's window ("menu"), however
// small the menu (a tooltip's window has a name of its own). -1, and the reason, when the
// window system cannot tell.
int countShownMenus (juce::String& error);
} // namespace varnhost
