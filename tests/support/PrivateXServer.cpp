#include "support/PrivateXServer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varn::test
{
namespace
{
bool exists (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0;
}

bool isExecutableFile (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0 && S_ISREG (st.st_mode) && ::access (path.c_str(), X_OK) == 0;
}
} // namespace

PrivateXServer::~PrivateXServer() { stop(); }

std::string PrivateXServer::findXvfb()
{
    const char* path = std::getenv ("PATH");
    std::string dirs = path != nullptr && *path != 0 ? path : "/usr/bin";
    dirs += ":/usr/bin";
    for (std::size_t from = 0; from <= dirs.size();)
    {
        const auto to = std::min (dirs.find (':', from), dirs.size());
        if (to > from)
            if (const auto candidate = dirs.substr (from, to - from) + "/Xvfb"; isExecutableFile (candidate))
                return candidate;
        from = to + 1;
    }
    return {};
}

bool PrivateXServer::start (int screenWidth, int screenHeight)
{
    stop();
    const auto xvfb = findXvfb();
    if (xvfb.empty())
        return false;
    const auto screen = std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24";
    // Numbers from a per-process start, so that programs started together seldom meet; the
    // next one when a display is taken (by its lock, or when the server ends at once).
    const int first = 100 + static_cast<int> (::getpid() % 3000);
    for (int n = first; n < first + 40; ++n)
    {
        const auto number = std::to_string (n);
        if (exists ("/tmp/.X" + number + "-lock") || exists ("/tmp/.X11-unix/X" + number))
            continue;
        if (startOn (xvfb, n, screen))
            return true;
    }
    return false;
}

// Xvfb writes its display number to the pipe once it accepts connections; it ends without
// writing when the display is in use.
bool PrivateXServer::startOn (const std::string& xvfb, int number, const std::string& screen)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return false;
    const auto display = ":" + std::to_string (number);
    const auto fd = std::to_string (fds[1]);
    std::vector<std::string> args { xvfb, display, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only async-signal-safe calls between fork and exec (the parent may have threads).
        ::prctl (PR_SET_PDEATHSIG, SIGTERM); // never outlives the test program
        if (::getppid() != parent)
            ::_exit (127);
        ::close (fds[0]);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (fds[1]);
    if (child < 0)
    {
        ::close (fds[0]);
        return false;
    }
    std::string reported;
    for (char c = 0;;)
    {
        const auto got = ::read (fds[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || c == '\n')
            break;
        reported += c;
    }
    ::close (fds[0]);
    pid = child;
    if (reported == std::to_string (number))
    {
        name = display;
        return true;
    }
    stop();
    return false;
}

void PrivateXServer::stop()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    pid = -1;
    name.clear();
}
} // namespace varn::test
