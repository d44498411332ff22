#include "DiagTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The request hub: one live hub per process, its job order, completions on the message
// thread, the periodic task and its shutdown; the HTTPS transport's refusals.
using varn::net::Hub;

namespace
{
// The order in which jobs ran, by name.
struct Journal
{
    std::mutex lock;
    juce::StringArray names;

    void add (const juce::String& n)
    {
        const std::lock_guard<std::mutex> g (lock);
        names.add (n);
    }
    juce::String joined()
    {
        const std::lock_guard<std::mutex> g (lock);
        return names.joinIntoString (",");
    }
};

Hub::Job named (Journal& journal, const juce::String& name, juce::WaitableEvent* started = nullptr,
                juce::WaitableEvent* release = nullptr)
{
    return [&journal, name, started, release] (Hub&, varn::net::Transport&)
    {
        journal.add (name);
        if (started != nullptr)
            started->signal();
        if (release != nullptr)
            release->wait (5000);
    };
}
} // namespace

TEST (NetHub, OneLiveHubWhileSomeoneHoldsIt)
{
    ASSERT_EQ (Hub::current(), nullptr);
    auto hub = Hub::getOrCreate();
    ASSERT_NE (hub, nullptr);
    EXPECT_EQ (Hub::current(), hub);
    EXPECT_EQ (Hub::getOrCreate(), hub);

    hub.reset();
    EXPECT_EQ (Hub::current(), nullptr);
    EXPECT_FALSE (Hub::enqueueOnLiveHub ([] (Hub&, varn::net::Transport&) {}));

    // A new hub starts a new worker with its first job.
    auto again = Hub::getOrCreate();
    diagtest::Recorder recorder;
    diagtest::useRecorder (*again, recorder);
    std::atomic<bool> ran { false };
    EXPECT_TRUE (Hub::enqueueOnLiveHub ([&ran] (Hub&, varn::net::Transport&) { ran = true; }));
    EXPECT_TRUE (diagtest::waitFor ([&ran] { return ran.load(); }));
}

TEST (NetHub, FrontJobsRunFirstInTheirOwnOrder)
{
    auto hub = Hub::getOrCreate();
    diagtest::Recorder recorder;
    diagtest::useRecorder (*hub, recorder);
    Journal journal;
    juce::WaitableEvent gateStarted, gateRelease, aStarted, aRelease;

    hub->enqueue (named (journal, "G", &gateStarted, &gateRelease));
    ASSERT_TRUE (gateStarted.wait (3000));

    hub->enqueue (named (journal, "A", &aStarted, &aRelease), true);
    hub->enqueue (named (journal, "B"), true);
    hub->enqueue (named (journal, "C"), false);
    gateRelease.signal();

    // A is running: a front job queued now goes after B, the front job still waiting.
    ASSERT_TRUE (aStarted.wait (3000));
    hub->enqueue (named (journal, "D"), true);
    aRelease.signal();

    EXPECT_TRUE (diagtest::waitFor ([&journal] { return journal.joined() == "G,A,B,D,C"; })) << journal.joined();
    // Every job got a transport of its own.
    EXPECT_EQ (recorder.transportsMade, 5);
}

TEST (NetHub, CompletionsRunOnTheMessageThreadInOrder)
{
    auto hub = Hub::getOrCreate();
    diagtest::Recorder recorder;
    diagtest::useRecorder (*hub, recorder);
    juce::StringArray seen;
    std::atomic<bool> posted { false };

    hub->enqueue ([&seen, &posted] (Hub& h, varn::net::Transport&)
    {
        for (auto* word : { "one", "two", "three" })
            h.postCompletion ([&seen, word]
            {
                EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
                seen.add (word);
            });
        posted = true;
    });
    ASSERT_TRUE (diagtest::waitFor ([&posted] { return posted.load(); }));
    EXPECT_TRUE (seen.isEmpty()); // nothing runs until the message thread gets to it
    diagtest::pumpMessages (50);
    EXPECT_EQ (seen.joinIntoString (","), "one,two,three");
}

TEST (NetHub, PeriodicTask)
{
    auto hub = Hub::getOrCreate();
    int calls = 0;

    hub->setPeriodicTask ([&calls] { ++calls; }, 0);
    EXPECT_FALSE (hub->isPeriodicTaskRunning());
    hub->setPeriodicTask ({}, 10);
    EXPECT_FALSE (hub->isPeriodicTaskRunning());

    // A task may clear itself while it runs.
    Hub* raw = hub.get();
    hub->setPeriodicTask ([&calls, raw]
    {
        if (++calls == 3)
            raw->setPeriodicTask ({}, 10);
    }, 5);
    EXPECT_TRUE (hub->isPeriodicTaskRunning());
    diagtest::pumpMessages (300);
    EXPECT_EQ (calls, 3);
    EXPECT_FALSE (hub->isPeriodicTaskRunning());
}

TEST (NetHub, ShutdownCancelsTheRunningRequestAndDropsTheRest)
{
    auto hub = Hub::getOrCreate();
    diagtest::Recorder recorder;
    recorder.blockUntilCancelled = true;
    diagtest::useRecorder (*hub, recorder);

    std::atomic<bool> slowReturned { false }, queuedRan { false }, completionRan { false };
    hub->enqueue ([&] (Hub& h, varn::net::Transport& t)
    {
        h.postCompletion ([&completionRan] { completionRan = true; });
        t.post ("https://slow.invalid/v1/diag", "{}", 10000); // waits for the cancel
        slowReturned = true;
    });
    hub->enqueue ([&queuedRan] (Hub&, varn::net::Transport&) { queuedRan = true; });
    ASSERT_TRUE (diagtest::waitFor ([&recorder] { return recorder.copy().size() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    hub.reset(); // the last owner: the hub goes
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    EXPECT_TRUE (slowReturned.load());
    diagtest::pumpMessages (50);
    EXPECT_FALSE (queuedRan.load());
    EXPECT_FALSE (completionRan.load());
    EXPECT_EQ (Hub::current(), nullptr);
}

TEST (HttpsTransport, RefusesWithoutTouchingTheNetwork)
{
    struct Case
    {
        const char* url;
    };
    for (const auto& c : { Case { "http://diag.example.invalid/v1/diag" }, Case { "ftp://x" }, Case { "" },
                           Case { "diag.example.invalid" } })
    {
        varn::net::HttpsTransport transport;
        const auto r = transport.post (c.url, "{}", 100);
        EXPECT_EQ (r.status, 0) << c.url;
        EXPECT_TRUE (r.body.isEmpty()) << c.url;
    }

    // A cancelled transport sends nothing more, even to an https address.
    varn::net::HttpsTransport cancelled;
    cancelled.cancel();
    const auto start = juce::Time::getMillisecondCounter();
    const auto r = cancelled.post ("HTTPS://diag.example.invalid/v1/diag", "{}", 10000);
    EXPECT_EQ (r.status, 0);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
}

TEST (ServiceAddress, NormalisedOrEmpty)
{
    struct Case
    {
        const char* setting;
        const char* read;
    };
    const Case cases[] = {
        { "  https://diag.example.com///  ", "https://diag.example.com" },
        { "HTTPS://Diag.Example/", "HTTPS://Diag.Example" },
        { "https://diag.example.com/base", "https://diag.example.com/base" },
        { "http://diag.example.com", "" },
        { "diag.example.com", "" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        varn::net::setServiceBaseUrl (c.setting);
        EXPECT_EQ (varn::net::serviceBaseUrl(), c.read) << c.setting;
    }
    varn::net::setServiceBaseUrl ({});
}

TEST (HttpsTransport, ARequestWithoutAnswerEndsAsAFailure)
{
    // A local listener that accepts the connection and never answers. Nothing leaves the
    // machine. The request ends as a failure by its time-out at the latest (the web
    // stream's cancel takes effect only when its own wait wakes up); afterwards the
    // cancelled transport refuses every request at once.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    const int port = listener.getBoundPort();
    ASSERT_GT (port, 0);
    const auto url = "https://127.0.0.1:" + juce::String (port) + "/v1/diag";

    varn::net::HttpsTransport transport;
    std::atomic<bool> done { false };
    varn::net::Response response { -1, "unset" };
    const auto start = juce::Time::getMillisecondCounter();
    std::thread request ([&]
    {
        response = transport.post (url, "{}", 2000);
        done = true;
    });

    std::unique_ptr<juce::StreamingSocket> accepted (listener.waitForNextConnection());
    ASSERT_NE (accepted, nullptr);
    transport.cancel();
    EXPECT_TRUE (diagtest::waitFor ([&done] { return done.load(); }, 8000));
    request.join();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 8000u);
    EXPECT_EQ (response.status, 0);
    EXPECT_TRUE (response.body.isEmpty());

    const auto again = juce::Time::getMillisecondCounter();
    EXPECT_EQ (transport.post (url, "{}", 2000).status, 0);
    EXPECT_LT (juce::Time::getMillisecondCounter() - again, 500u);
}
