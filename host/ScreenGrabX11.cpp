#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace varnhost
{
namespace
{
int ignoreError (Display*, XErrorEvent*) { return 0; }

int channelShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

void installQuietWindowSystemErrors() { XSetErrorHandler (ignoreError); }

juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display (DISPLAY is not set or the server is gone)";
        return {};
    }
    const Window root = DefaultRootWindow (display);
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes (display, root, &rootAttributes);
    area = area.getIntersection ({ 0, 0, rootAttributes.width, rootAttributes.height });
    if (area.isEmpty())
    {
        XCloseDisplay (display);
        error = "the window lies outside the screen";
        return {};
    }

    XImage* shot = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                              (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
    {
        XCloseDisplay (display);
        error = "the X server returned no image";
        return {};
    }

    const int rs = channelShift (shot->red_mask), gs = channelShift (shot->green_mask), bs = channelShift (shot->blue_mask);
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const unsigned long p = XGetPixel (shot, x, y);
                out.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & shot->red_mask) >> rs),
                                                        (juce::uint8) ((p & shot->green_mask) >> gs),
                                                        (juce::uint8) ((p & shot->blue_mask) >> bs)));
            }
    }
    XDestroyImage (shot);
    XCloseDisplay (display);
    return image;
}

bool clickScreenAt (juce::Point<int> point, juce::String& error)
{
    // The X server's test extension moves the real pointer and presses the real button; its
    // client library is loaded when needed (only its run-time part need be installed).
    using Motion = int (*) (Display*, int, int, int, unsigned long);
    using Button = int (*) (Display*, unsigned int, int, unsigned long);
    static void* const library = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = "the X test extension's library (libXtst.so.6) is not installed";
        return false;
    }
    const auto motion = reinterpret_cast<Motion> (dlsym (library, "XTestFakeMotionEvent"));
    const auto button = reinterpret_cast<Button> (dlsym (library, "XTestFakeButtonEvent"));
    Display* display = XOpenDisplay (nullptr);
    if (motion == nullptr || button == nullptr || display == nullptr)
    {
        if (display != nullptr)
            XCloseDisplay (display);
        error = display == nullptr ? "no X display (DISPLAY is not set or the server is gone)"
                                   : "the X test extension's library lacks its calls";
        return false;
    }
    motion (display, -1, point.x, point.y, 0);
    button (display, 1, True, 30);
    button (display, 1, False, 60);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}
} // namespace varnhost
