/*
 * Sends a window an X11 client message on Linux and does nothing on other platforms. The X calls
 * are looked up at run time, once, by a connection object that every later call shares. If the
 * library, a symbol or the display can't be had, the display stays null and waking becomes a
 * no-op.
 */
#include "support/MessagePump.h"

#if JUCE_LINUX
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <mutex>

namespace
{
// A connection of the test's own to the X server, with the few calls it makes (the library is
// the one the framework has loaded already).
struct WakeConnection
{
    using Open = Display* (*) (const char*);
    using Intern = Atom (*) (Display*, const char*, Bool);
    using Send = Status (*) (Display*, Window, Bool, long, XEvent*);
    using Flush = int (*) (Display*);

    WakeConnection()
    {
        void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (x11 == nullptr)
            return;
        auto* open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
        auto* intern = reinterpret_cast<Intern> (dlsym (x11, "XInternAtom"));
        send = reinterpret_cast<Send> (dlsym (x11, "XSendEvent"));
        flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
        if (open == nullptr || intern == nullptr || send == nullptr || flush == nullptr)
            return;
        display = open (nullptr);
        if (display != nullptr)
            wake = intern (display, "VARN_TEST_WAKE", False);
    }

    Display* display = nullptr;
    Atom wake = 0;
    Send send = nullptr;
    Flush flush = nullptr;
};
} // namespace

void varn::test::wakeWindowSystem (juce::Component& window)
{
    // Built on the first call and kept for the life of the process; a failed attempt is not
    // repeated.
    static WakeConnection connection;
    static std::mutex lock;
    auto* peer = window.getPeer();
    if (peer == nullptr || connection.display == nullptr)
        return;
    const std::lock_guard<std::mutex> hold (lock);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) peer->getNativeHandle();
    event.xclient.message_type = connection.wake;
    event.xclient.format = 32;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window.
    connection.send (connection.display, event.xclient.window, False, NoEventMask, &event);
    // Xlib buffers requests, so without the flush the message could stay in this process.
    connection.flush (connection.display);
}
#else
void varn::test::wakeWindowSystem (juce::Component&) {}
#endif
