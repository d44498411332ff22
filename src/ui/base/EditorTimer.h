#pragma once

#include <juce_events/juce_events.h>

// The editor's polls (meters, scopes, live modulation, the keyboard bar, the FX feed tick)
// all run on the message thread at a few fixed rates. Each on a framework timer of its own,
// they wake the process separately, hundreds of times a second, even when nothing they
// watch changes; most of what an open editor at rest costs is those wake-ups, not the polls.
//
// An EditorTimer has the interface of juce::Timer (start, stop, interval, the callback) but
// shares one framework timer with every other EditorTimer: that clock ticks at the shortest
// running interval, and each tick calls every poll that is due. A poll keeps its own rate on
// average (a 33 ms poll on a 16 ms clock runs on alternate ticks, now and then a tick later),
// and the polls that fall due together run in one wake-up. Message thread only.
namespace varn
{
class EditorTimer
{
public:
    EditorTimer();
    virtual ~EditorTimer();

    EditorTimer (const EditorTimer&) = delete;
    EditorTimer& operator= (const EditorTimer&) = delete;

    virtual void timerCallback() = 0;

    // Starts (or restarts) the poll: the first call comes about ms from now.
    void startTimer (int ms);
    void startTimerHz (int hz) { startTimer (hz > 0 ? juce::jmax (1, 1000 / hz) : 0); }
    void stopTimer();
    bool isTimerRunning() const noexcept { return periodMs > 0; }
    int getTimerInterval() const noexcept { return periodMs; }

    // How many framework timer wake-ups the shared clock has had (for tests and benches).
    static juce::int64 clockTicks() noexcept;

private:
    friend class EditorClock;
    int periodMs = 0;
    double dueMs = 0.0;
};
} // namespace varn
