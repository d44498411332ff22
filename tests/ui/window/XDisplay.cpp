// Tests of real windows: alert windows (the framework lays them out against the monitors),
// keyboard focus and mouse events that travel the framework's own dispatch. They need a
// display; when none is set, the program starts its own virtual one (Xvfb) for its run,
// before the framework first asks for the displays.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

pid_t server = -1;

// At exit, after the framework has closed its connection: stop the server and collect it.
void stopServer()
{
    if (server > 0)
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
        server = -1;
    }
}

class VirtualDisplay : public ::testing::Environment
{
public:
    void SetUp() override
    {
        installXErrorHandler();
        if (const char* d = std::getenv ("DISPLAY"); d != nullptr && *d != 0)
            return;
        const juce::File xvfb ("/usr/bin/Xvfb");
        if (! xvfb.existsAsFile())
            return;

        // Never display 0: a program of the framework without DISPLAY falls back to ":0.0", so
        // other test programs running at the same time would connect to this server and lose
        // their connection when it stops. Numbers from a per-process start, the next one when
        // a display is taken.
        const int first = 200 + static_cast<int> (getpid() % 3000);
        for (int n = first; n < first + 40; ++n)
            if (startServer (n))
            {
                setenv ("DISPLAY", (":" + std::to_string (n)).c_str(), 1);
                std::atexit (stopServer);
                return;
            }
    }

private:
    // Starts Xvfb on display n; true once it reports itself ready (it writes the number to
    // the pipe), false when it ends first (the display is in use).
    static bool startServer (int n)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;
        const pid_t child = fork();
        if (child == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM); // never outlives the test program
            close (fds[0]);
            const auto display = ":" + std::to_string (n);
            const auto fd = std::to_string (fds[1]);
            execl ("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                   "-nolisten", "tcp", (char*) nullptr);
            _exit (127);
        }
        close (fds[1]);
        if (child < 0)
        {
            close (fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (fds[0]);
        if (number == std::to_string (n))
        {
            server = child;
            return true;
        }
        kill (child, SIGTERM);
        waitpid (child, nullptr, 0);
        return false;
    }

public:
    // The server runs to the program's exit: the framework closes its connection only after
    // the tests. Should the program die first, the server's parent-death signal ends it.
};

[[maybe_unused]] auto* const display = ::testing::AddGlobalTestEnvironment (new VirtualDisplay());
} // namespace

// True when the framework sees a monitor; tests that need one skip without it.
bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
