#pragma once

// Ends a test program that has stopped for good instead of leaving it to CI's limit: when the
// thread that made the watch uses no processor time for `stuckSeconds` (it waits, and nothing
// wakes it: a deadlock), the watch prints what the program was doing and every thread's stack
// (with gdb, where installed) and ends the program with exit code 3. A test thread that works,
// or pumps its message loop, uses time all along; one that waits for a child process this long
// would be taken for stuck. Linux (the thread's time from /proc); elsewhere the watch does
// nothing.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace varn::test
{
class StuckThreadWatch
{
public:
    StuckThreadWatch (int stuckSeconds, std::function<std::string()> describe);
    ~StuckThreadWatch();
    StuckThreadWatch (const StuckThreadWatch&) = delete;
    StuckThreadWatch& operator= (const StuckThreadWatch&) = delete;

private:
    void watch (int watchedThread);

    const int limitSeconds;
    std::function<std::string()> what;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread watcher;
};
} // namespace varn::test
