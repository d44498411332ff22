#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Paths that make a careless reader wait or read for ever: a FIFO nobody writes to and the
// endless devices. The checks run the reader on a thread of their own and fail, instead of
// hanging the test, when it does not come back at once.
namespace blocking
{
struct Fifo
{
    Fifo()
    {
        folder.createDirectory();
        ok = ::mkfifo (path().toRawUTF8(), 0600) == 0;
    }
    ~Fifo() { folder.deleteRecursively(); }

    juce::File file() const { return folder.getChildFile ("pipe.wav"); }
    juce::String path() const { return file().getFullPathName(); }

    // Lets a reader that waits on the FIFO go: opening the other end ends its wait.
    void release() const
    {
        const int fd = ::open (path().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varn-fifo-" + juce::Uuid().toString());
    bool ok = false;
};

// Runs fn on a thread of its own; true when it returned within the time. A FIFO, when given,
// is opened from the other end after the time so a stuck reader can finish.
inline bool returnsAtOnce (const std::function<void()>& fn, const Fifo* fifo = nullptr, int ms = 2000)
{
    std::packaged_task<void()> task (fn);
    auto done = task.get_future();
    std::thread runner (std::move (task));
    const bool inTime = done.wait_for (std::chrono::milliseconds (ms)) == std::future_status::ready;
    if (! inTime && fifo != nullptr)
        for (int i = 0; i < 100 && done.wait_for (std::chrono::milliseconds (20)) != std::future_status::ready; ++i)
            fifo->release();
    if (inTime || done.wait_for (std::chrono::seconds (5)) == std::future_status::ready)
        runner.join();
    else
        runner.detach(); // reads without end: nothing more can be done for it
    return inTime;
}

inline const char* const endlessDevices[] = { "/dev/zero", "/dev/urandom" };

// A writer that waits on a FIFO until something opens it for reading (a reader's open lets it
// go); let go at the end.
class WaitingWriter
{
public:
    explicit WaitingWriter (const juce::File& f) : fifo (f.getFullPathName().toStdString())
    {
        writer = std::thread ([this]
        {
            const int fd = ::open (fifo.c_str(), O_WRONLY | O_CLOEXEC);
            released = true;
            if (fd >= 0)
                ::close (fd);
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));   // into its open
    }

    ~WaitingWriter()
    {
        for (int i = 0; i < 500 && ! released; ++i)
        {
            const int fd = ::open (fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (fd >= 0)
                ::close (fd);
        }
        writer.join();
    }

    bool wasReleased() const noexcept { return released; }

private:
    std::string fifo;
    std::atomic<bool> released { false };
    std::thread writer;
};
} // namespace blocking
