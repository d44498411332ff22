#pragma once

#include "diag/Hub.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace juce::detail
{
// JUCE's Linux run loop step; the tests have no application loop of their own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace diagtest
{
// Runs the message thread's pending work (timers, asynchronous updates) for a while.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    do
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (2);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Waits (without pumping messages) until the condition holds; false after timeoutMs.
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// A transport that records what it was asked to send and never touches the network.
// With `blockUntilCancelled` a post waits until the transport is cancelled.
struct Post
{
    juce::String url, body;
    int timeoutMs = 0;
};

struct Recorder
{
    std::mutex lock;
    std::vector<Post> posts;
    int transportsMade = 0;
    bool blockUntilCancelled = false;

    std::vector<Post> copy()
    {
        const std::lock_guard<std::mutex> g (lock);
        return posts;
    }
};

class FakeTransport : public varn::net::Transport
{
public:
    explicit FakeTransport (Recorder& r) : recorder (r) {}

    varn::net::Response post (const juce::String& url, const juce::String& body, int timeoutMs) override
    {
        bool block = false;
        {
            const std::lock_guard<std::mutex> g (recorder.lock);
            recorder.posts.push_back ({ url, body, timeoutMs });
            block = recorder.blockUntilCancelled;
        }
        if (block)
        {
            std::unique_lock<std::mutex> g (lock);
            woken.wait (g, [this] { return cancelled; });
            return {};
        }
        return { 200, "{}" };
    }

    void cancel() override
    {
        const std::lock_guard<std::mutex> g (lock);
        cancelled = true;
        woken.notify_all();
    }

private:
    Recorder& recorder;
    std::mutex lock;
    std::condition_variable woken;
    bool cancelled = false;
};

inline void useRecorder (varn::net::Hub& hub, Recorder& recorder)
{
    hub.setTransportFactory ([&recorder]
    {
        {
            const std::lock_guard<std::mutex> g (recorder.lock);
            ++recorder.transportsMade;
        }
        return std::make_shared<FakeTransport> (recorder);
    });
}
} // namespace diagtest
