/*
 * Samples one thread's processor time from a second thread and ends the process once that time has
 * stood still for the limit. The constructor passes its own thread's id to the watcher, which
 * loops in one-second waits until the destructor sets the shared flag, wakes it and joins it.
 */
#include "support/StuckThreadWatch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#if defined(__linux__)
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace varn::test
{
namespace
{
#if defined(__linux__)
// The thread's processor time so far (user and system, in clock ticks); -1 when unreadable.
long long threadTicks (int thread)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces; the fields after it are plain: state is the 3rd
    // field of the line, user and system time the 14th and 15th.
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields (text.substr (close + 1));
    std::string field;
    long long user = -1, system = -1;
    // The first token after the name is field 3, so i matches the field's number in the line; a
    // line that ends early leaves a -1 behind.
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            user = std::atoll (field.c_str());
        if (i == 15)
            system = std::atoll (field.c_str());
    }
    return user < 0 || system < 0 ? -1 : user + system;
}
#endif
} // namespace

StuckThreadWatch::StuckThreadWatch (int stuckSeconds, std::function<std::string()> describe)
    : limitSeconds (stuckSeconds), what (std::move (describe))
{
#if defined(__linux__)
    // Read here because inside the lambda the call would give the watcher's own id.
    const int self = static_cast<int> (::syscall (SYS_gettid));
    watcher = std::thread ([this, self] { watch (self); });
#endif
}

StuckThreadWatch::~StuckThreadWatch()
{
    {
        // Set under the lock so that the change cannot fall between the watcher's check and its
        // wait, which would lose the wake-up.
        const std::lock_guard<std::mutex> hold (lock);
        finished = true;
    }
    wake.notify_all();
    if (watcher.joinable())
        watcher.join();
}

void StuckThreadWatch::watch ([[maybe_unused]] int watchedThread)
{
#if defined(__linux__)
    std::unique_lock<std::mutex> hold (lock);
    auto seen = threadTicks (watchedThread);
    auto since = std::chrono::steady_clock::now();
    while (! finished)
    {
        wake.wait_for (hold, std::chrono::seconds (1));
        if (finished)
            break;
        // An unreadable time counts as progress, so a failed read restarts the period instead of
        // ending the program.
        if (const auto now = threadTicks (watchedThread); now != seen || now < 0)
        {
            seen = now;
            since = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - since < std::chrono::seconds (limitSeconds))
            continue;
        // The description is fetched on this thread, so it must not wait for anything the stuck
        // thread holds.
        std::printf ("\n[stuck] %s: the test thread has not run for %d s; every thread's stack follows\n",
                     what().c_str(), limitSeconds);
        // gdb writes to the same output from another process; flushing first keeps this line above
        // the stacks.
        std::fflush (stdout);
        const std::string gdb = "/usr/bin/gdb";
        if (::access (gdb.c_str(), X_OK) == 0)
        {
            const auto command = gdb + " -p " + std::to_string (::getpid()) + " -batch -nx -q"
                                 + " -ex 'thread apply all bt 30' </dev/null 2>/dev/null";
            [[maybe_unused]] const int traced = std::system (command.c_str());
        }
        else
        {
            std::printf ("[stuck] (gdb is not installed: no stacks)\n");
        }
        std::fflush (stdout);
        // Skips destructors and exit handlers, which could wait on the stuck thread.
        std::_Exit (3);
    }
#endif
}
} // namespace varn::test
