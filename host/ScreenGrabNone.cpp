#include "ScreenGrab.h"

namespace varnhost
{
void installQuietWindowSystemErrors() {}

juce::Image grabScreenArea (juce::Rectangle<int>, juce::String& error)
{
    error = "reading the screen back is not built for this platform";
    return {};
}

bool clickScreenAt (juce::Point<int>, juce::String& error)
{
    error = "clicking on the screen is not built for this platform";
    return false;
}
} // namespace varnhost
