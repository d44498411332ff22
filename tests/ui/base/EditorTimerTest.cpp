// The editor's shared poll clock: polls of different rates run in the same wake-ups (the
// clock ticks at the shortest running interval, not once per poll), keep their own rates,
// and may stop, start or delete polls from inside a callback.
#include "ui/base/EditorTimer.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct Poll : varn::EditorTimer
{
    int calls = 0;
    std::function<void()> then;
    void timerCallback() override
    {
        ++calls;
        if (then)
            then();
    }
};

// Runs the message loop for about ms milliseconds.
void runFor (int ms)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < until)
    {
        varn::test::deliverPendingMessages();
        juce::Thread::sleep (1);
    }
}
} // namespace

TEST (EditorTimer, PollsOfDifferentRatesShareTheClocksWakeUps)
{
    Poll fast, slow, slower;
    fast.startTimer (16);
    slow.startTimer (33);
    slower.startTimer (250);
    EXPECT_TRUE (fast.isTimerRunning());
    EXPECT_EQ (slow.getTimerInterval(), 33);

    const auto ticks0 = varn::EditorTimer::clockTicks();
    runFor (600);
    const auto ticks = varn::EditorTimer::clockTicks() - ticks0;

    // The fast poll runs on every tick; the others only on some of the same ticks.
    ASSERT_GT (fast.calls, 5);
    EXPECT_EQ (ticks, fast.calls);
    EXPECT_GT (slow.calls, 0);
    EXPECT_LT (slow.calls, fast.calls);
    EXPECT_LT (slower.calls, slow.calls);

    // With the fast poll stopped the clock slows to the next rate.
    fast.stopTimer();
    EXPECT_FALSE (fast.isTimerRunning());
    const int fastCalls = fast.calls, slowCalls = slow.calls;
    const auto ticks1 = varn::EditorTimer::clockTicks();
    runFor (400);
    EXPECT_EQ (fast.calls, fastCalls);
    EXPECT_GT (slow.calls, slowCalls);
    EXPECT_EQ (varn::EditorTimer::clockTicks() - ticks1, slow.calls - slowCalls);

    // Nothing running: the clock stops.
    slow.stopTimer();
    slower.stopTimer();
    const auto ticks2 = varn::EditorTimer::clockTicks();
    runFor (100);
    EXPECT_EQ (varn::EditorTimer::clockTicks(), ticks2);
}

TEST (EditorTimer, CallbacksMayStopStartAndDeletePolls)
{
    auto doomed = std::make_unique<Poll>();
    Poll once, starter, late;
    doomed->startTimer (16);
    once.startTimer (16);
    starter.startTimer (16);
    once.then = [&] { once.stopTimer(); };
    starter.then = [&]
    {
        doomed.reset();
        if (! late.isTimerRunning())
            late.startTimer (16);
    };

    runFor (300);
    EXPECT_EQ (once.calls, 1);
    EXPECT_EQ (doomed, nullptr);
    EXPECT_GT (starter.calls, 2);
    EXPECT_GT (late.calls, 0);
}
