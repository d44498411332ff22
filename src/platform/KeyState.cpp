#include "platform/KeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace palix::platform
{
bool isSpaceKeyDown() noexcept
{
#if JUCE_WINDOWS
    // The virtual key the current layout types a space with; the low byte is -1 without one.
    const SHORT scan = VkKeyScanW (L' ');
    const int key = (scan & 0xff) != 0xff ? (scan & 0xff) : VK_SPACE;
    return (GetAsyncKeyState (key) & 0x8000) != 0;
#else
    return juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
#endif
}
} // namespace palix::platform
