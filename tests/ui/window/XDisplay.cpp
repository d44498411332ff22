// Tests of real windows: alert windows (the framework lays them out against the monitors),
// keyboard focus and mouse events that travel the framework's own dispatch. They need a
// display; when none is set, the program starts its own virtual one (Xvfb) for its run,
// before the framework first asks for the displays. A test whose thread stops for good (a
// deadlock in the window system layer) ends the program with every thread's stack.
#include "support/PrivateXServer.h"
#include "support/StuckThreadWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace
{
// Xlib's default error handler ends the process on an error; a test program counts them
// instead, by error code and major request code (from whichever thread read the error).
std::array<std::atomic<int>, 256 * 256> xErrors {};

int countXError (Display*, XErrorEvent* event)
{
    xErrors[(size_t) event->error_code * 256u + (size_t) event->request_code].fetch_add (1, std::memory_order_relaxed);
    return 0;
}

void installXErrorHandler()
{
    using Handler = int (*) (Display*, XErrorEvent*);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            set (&countXError);
}

// A fresh server's pointer rests in the middle of its screen, inside the windows the tests open
// at its top-left corner. The server then tells such a window (and a menu it opens) that the
// pointer entered and moved, with no button held, and tells it late on a loaded machine: in the
// middle of the presses, drags and menus a test makes itself, which that event ends or moves.
// The pointer rests in the screen's far corner instead, outside every window of the tests.
void parkPointer (int x, int y)
{
    using Open = Display* (*) (const char*);
    using Root = Window (*) (Display*);
    using Warp = int (*) (Display*, Window, Window, int, int, unsigned int, unsigned int, int, int);
    using Sync = int (*) (Display*, Bool);
    using Close = int (*) (Display*);
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    auto* open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    auto* root = reinterpret_cast<Root> (dlsym (x11, "XDefaultRootWindow"));
    auto* warp = reinterpret_cast<Warp> (dlsym (x11, "XWarpPointer"));
    auto* sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
    auto* close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    if (open == nullptr || root == nullptr || warp == nullptr || sync == nullptr || close == nullptr)
        return;
    if (Display* display = open (nullptr))
    {
        warp (display, None, root (display), 0, 0, 0, 0, x, y);
        sync (display, False);
        close (display);
    }
}

// A test that has not finished within the limit's time of stopped work is stuck.
class StuckTestWatch : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo& test) override
    {
        const std::string name = std::string (test.test_suite_name()) + "." + test.name();
        watch = std::make_unique<varn::test::StuckThreadWatch> (120, [name] { return name; });
    }
    void OnTestEnd (const ::testing::TestInfo&) override { watch.reset(); }

    std::unique_ptr<varn::test::StuckThreadWatch> watch;
};

// The server runs to the program's exit (this static goes then, after the framework has
// closed its connection, which it does only after the tests). Should the program die
// first, the server ends by itself.
varn::test::PrivateXServer& server()
{
    static varn::test::PrivateXServer instance;
    return instance;
}

class VirtualDisplay : public ::testing::Environment
{
public:
    void SetUp() override
    {
        installXErrorHandler();
        if (const char* d = std::getenv ("DISPLAY"); d != nullptr && *d != 0)
            return;
        if (varn::test::PrivateXServer::findXvfb().empty())
        {
            std::fprintf (stderr, "Xvfb is not installed (scripts/setup.sh installs it): tests of real windows skip\n");
            return;
        }
        if (server().start (1600, 1000))
        {
            setenv ("DISPLAY", server().display().c_str(), 1);
            parkPointer (1599, 999);
        }
        else
            std::fprintf (stderr, "Xvfb did not start: tests of real windows skip\n");
    }
};

[[maybe_unused]] auto* const display = ::testing::AddGlobalTestEnvironment (new VirtualDisplay());
[[maybe_unused]] const bool watched = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new StuckTestWatch());
    return true;
}();
} // namespace

// True when the framework sees a monitor; tests that need one skip without it.
bool haveDisplay();
bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The X errors counted so far in the program, and one line per kind ("error 5 on request 18: 3").
int xErrorCount (std::string* kinds);
int xErrorCount (std::string* kinds)
{
    int count = 0;
    for (size_t kind = 0; kind < xErrors.size(); ++kind)
        if (const int n = xErrors[kind].load (std::memory_order_relaxed); n > 0)
        {
            count += n;
            if (kinds != nullptr)
                *kinds += "error " + std::to_string (kind / 256u) + " on request " + std::to_string (kind % 256u) + ": "
                          + std::to_string (n) + "\n";
        }
    return count;
}
