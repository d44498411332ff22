/*
 * Answers every screen request with a fixed failure: the reason goes into `error` and nothing on
 * the screen is read or touched.
 */
#include "ScreenGrab.h"

namespace varnhost
{
void installQuietWindowSystemErrors() {}

// Nothing is counted here, so a zero count does not show that no errors occurred.
WindowSystemErrors windowSystemErrors() { return {}; }

juce::Image grabScreenArea (juce::Rectangle<int>, juce::String& error)
{
    error = "reading the screen back is not built for this platform";
    return {};
}

bool clickScreenAt (juce::Point<int>, juce::String& error, bool)
{
    error = "clicking on the screen is not built for this platform";
    return false;
}

bool movePointerTo (juce::Point<int>, juce::String& error)
{
    error = "moving the pointer is not built for this platform";
    return false;
}

bool pressEscapeKey (juce::String& error)
{
    error = "typing on the screen is not built for this platform";
    return false;
}

int countShownMenus (juce::String& error)
{
    error = "listing the screen's windows is not built for this platform";
    // Not 0, which would read as a screen without menus.
    return -1;
}
} // namespace varnhost
