#include "ScreenGrab.h"

// The framework's X11 layer, for the host's own display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <dlfcn.h>

namespace varnhost
{
namespace
{
// Errors on the plug-in's connections, by error code and major request code: not those of the
// host's own windows (the host's copy of the framework) nor of the connection the host opens to
// read the screen. The handler runs on whichever thread read the error off its connection
// (libX11 calls it under that display's lock); it only counts.
std::array<std::atomic<int>, 256 * 256> errorsByKind {};
std::atomic<Display*> hostConnection { nullptr }, probeConnection { nullptr };

int countError (Display* display, XErrorEvent* event)
{
    if (display != hostConnection.load() && display != probeConnection.load())
        errorsByKind[(size_t) event->error_code * 256u + (size_t) event->request_code].fetch_add (1, std::memory_order_relaxed);
    return 0;
}

// A connection of the host's own for reading the screen; its errors are not the plug-in's.
Display* openProbe()
{
    Display* display = XOpenDisplay (nullptr);
    probeConnection.store (display);
    return display;
}

void closeProbe (Display* display)
{
    XCloseDisplay (display);
    probeConnection.store (nullptr);
}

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

void installQuietWindowSystemErrors()
{
    // The host's windows need the framework's connection anyway; it opens here if not yet.
    if (auto* windows = juce::XWindowSystem::getInstance())
        hostConnection.store (windows->getDisplay());
    XSetErrorHandler (countError);
}

WindowSystemErrors windowSystemErrors()
{
    // The core protocol's error names (codes 1 to 17).
    static constexpr const char* names[] = { "Success",     "BadRequest", "BadValue",          "BadWindow",
                                             "BadPixmap",   "BadAtom",    "BadCursor",         "BadFont",
                                             "BadMatch",    "BadDrawable", "BadAccess",        "BadAlloc",
                                             "BadColor",    "BadGC",      "BadIDChoice",       "BadName",
                                             "BadLength",   "BadImplementation" };
    WindowSystemErrors errors;
    for (size_t kind = 0; kind < errorsByKind.size(); ++kind)
        if (const int n = errorsByKind[kind].load (std::memory_order_relaxed); n > 0)
        {
            const size_t code = kind / 256u, request = kind % 256u;
            const juce::String name = code < std::size (names) ? juce::String (names[code]) : juce::String ("error");
            errors.count += n;
            errors.kinds.add (name + " (" + juce::String ((int) code) + ") on request " + juce::String ((int) request)
                              + ": " + juce::String (n));
        }
    return errors;
}

juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error)
{
    Display* display = openProbe();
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
        closeProbe (display);
        error = "the window lies outside the screen";
        return {};
    }

    XImage* shot = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                              (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
    {
        closeProbe (display);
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
    closeProbe (display);
    return image;
}

namespace
{
// The X server's test extension moves the real pointer, presses the real buttons and types the
// real keys; its client library is loaded when needed (only its run-time part need be installed).
struct TestExtension
{
    using Motion = int (*) (Display*, int, int, int, unsigned long);
    using Button = int (*) (Display*, unsigned int, int, unsigned long);
    using Key = int (*) (Display*, unsigned int, int, unsigned long);
    Motion motion = nullptr;
    Button button = nullptr;
    Key key = nullptr;
};

// The extension's calls and a connection of their own; the connection is null, and `error`
// says why, when either is missing.
Display* openWithTestExtension (TestExtension& calls, juce::String& error)
{
    static void* const library = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = "the X test extension's library (libXtst.so.6) is not installed";
        return nullptr;
    }
    calls.motion = reinterpret_cast<TestExtension::Motion> (dlsym (library, "XTestFakeMotionEvent"));
    calls.button = reinterpret_cast<TestExtension::Button> (dlsym (library, "XTestFakeButtonEvent"));
    calls.key = reinterpret_cast<TestExtension::Key> (dlsym (library, "XTestFakeKeyEvent"));
    if (calls.motion == nullptr || calls.button == nullptr || calls.key == nullptr)
    {
        error = "the X test extension's library lacks its calls";
        return nullptr;
    }
    Display* display = openProbe();
    if (display == nullptr)
        error = "no X display (DISPLAY is not set or the server is gone)";
    return display;
}

// Runs `act` (the extension's calls, a connection of their own; false with `error` set when it
// could not act) and waits until the server has taken what it sent.
template <typename Act>
bool withTestExtension (juce::String& error, Act&& act)
{
    TestExtension x;
    Display* display = openWithTestExtension (x, error);
    if (display == nullptr)
        return false;
    const bool acted = act (x, display);
    XSync (display, False);
    closeProbe (display);
    return acted;
}
} // namespace

bool clickScreenAt (juce::Point<int> point, juce::String& error, bool right)
{
    return withTestExtension (error, [&] (const TestExtension& x, Display* display)
    {
        const unsigned int button = right ? 3u : 1u;
        x.motion (display, -1, point.x, point.y, 0);
        x.button (display, button, True, 30);
        x.button (display, button, False, 60);
        return true;
    });
}

bool movePointerTo (juce::Point<int> point, juce::String& error)
{
    return withTestExtension (error, [&] (const TestExtension& x, Display* display)
    {
        x.motion (display, -1, point.x, point.y, 0);
        return true;
    });
}

bool pressEscapeKey (juce::String& error)
{
    return withTestExtension (error, [&] (const TestExtension& x, Display* display)
    {
        const auto code = XKeysymToKeycode (display, XK_Escape);
        if (code == 0)
        {
            error = "the keyboard has no Escape key";
            return false;
        }
        x.key (display, code, True, 0);
        x.key (display, code, False, 30);
        return true;
    });
}

int countShownMenus (juce::String& error)
{
    Display* display = openProbe();
    if (display == nullptr)
    {
        error = "no X display (DISPLAY is not set or the server is gone)";
        return -1;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int shown = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            // A window that went meanwhile fails the question (an error the handler counts).
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            XTextProperty name {};
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                if (name.format == 8 && juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems) == "menu")
                    ++shown;
                XFree (name.value);
            }
        }
        if (children != nullptr)
            XFree (children);
    }
    else
    {
        error = "the X server did not list its windows";
        shown = -1;
    }
    closeProbe (display);
    return shown;
}
} // namespace varnhost
