// Tests of real windows: alert windows (the framework lays them out against the monitors),
// keyboard focus and mouse events that travel the framework's own dispatch. They need a
// display; when none is set, the program starts its own virtual one (Xvfb) for its run,
// before the framework first asks for the displays.
#include "support/PrivateXServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
// Xlib's default error handler ends the process on harmless errors (a window property with
// an atom the virtual server does not know); a test program shrugs them off.
int ignoreXError (void*, void*) { return 0; }

void installXErrorHandler()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<void* (*) (int (*) (void*, void*))> (dlsym (x11, "XSetErrorHandler")))
            set (&ignoreXError);
}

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
            setenv ("DISPLAY", server().display().c_str(), 1);
        else
            std::fprintf (stderr, "Xvfb did not start: tests of real windows skip\n");
    }
};

[[maybe_unused]] auto* const display = ::testing::AddGlobalTestEnvironment (new VirtualDisplay());
} // namespace

// True when the framework sees a monitor; tests that need one skip without it.
bool haveDisplay();
bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
