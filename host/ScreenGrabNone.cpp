#include "ScreenGrab.h"

namespace varnhost
{
void installQuietWindowSystemErrors() {}

juce::Image grabScreenArea (juce::Rectangle<int>, juce::String& error)
{
    error = "reading the screen back is not built for this platform";
    return {};
}
} // namespace varnhost
