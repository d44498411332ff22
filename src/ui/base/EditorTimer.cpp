/*
 * Serves many periodic callbacks from one framework timer. Each EditorTimer joins the shared clock
 * when constructed and leaves when destroyed; starting or stopping one changes its period and
 * makes the clock choose its tick again. On a tick the clock calls the timers that are due and
 * moves their due times on. Callbacks may add or remove timers, so the list keeps its positions
 * until the loop is over.
 */
#include "ui/base/EditorTimer.h"

#include <algorithm>
#include <vector>

namespace varn
{
namespace
{
// Kept outside the clock, so the count carries on when one clock is deleted and another created.
juce::int64 ticksSoFar = 0;
} // namespace

// The one framework timer behind every EditorTimer. It lives while any EditorTimer exists.
class EditorClock final : private juce::Timer
{
public:
    // Returns the pointer by reference so that get can fill it and release can clear it. It never
    // creates a clock itself.
    static EditorClock*& instance() noexcept
    {
        static EditorClock* clock = nullptr;
        return clock;
    }

    static EditorClock& get()
    {
        auto*& clock = instance();
        if (clock == nullptr)
            clock = new EditorClock();
        return *clock;
    }

    void add (EditorTimer* t) { clients.push_back (t); }

    void remove (EditorTimer* t)
    {
        const auto it = std::find (clients.begin(), clients.end(), t);
        // Nulled, not erased, because a tick may be walking the list by index and erasing would
        // shift the later entries.
        if (it != clients.end())
            *it = nullptr;
        holes = true;
        if (! ticking)
            compact();
        retune();
        if (std::none_of (clients.begin(), clients.end(), [] (const EditorTimer* c) { return c != nullptr; }))
        {
            if (ticking)
                orphaned = true;
            else
                release();
        }
    }

    // The clock ticks at the shortest running interval; an unchanged tick keeps its phase.
    void retune()
    {
        // Zero stands for no running timer. With periods of 16 and 33 the tick is 16; once the 16
        // stops, it becomes 33.
        int shortest = 0;
        for (const auto* c : clients)
            if (c != nullptr && c->periodMs > 0)
                shortest = shortest == 0 ? c->periodMs : std::min (shortest, c->periodMs);
        if (shortest == 0)
        {
            stopTimer();
            tickMs = 0;
        }
        else if (shortest != tickMs)
        {
            tickMs = shortest;
            startTimer (shortest);
        }
    }

private:
    std::vector<EditorTimer*> clients;
    int tickMs = 0;
    bool ticking = false, holes = false, orphaned = false;

    void compact()
    {
        if (! holes)
            return;
        clients.erase (std::remove (clients.begin(), clients.end(), nullptr), clients.end());
        holes = false;
    }

    void release()
    {
        instance() = nullptr;
        delete this;
    }

    void timerCallback() override
    {
        ++ticksSoFar;
        // With a 16 ms tick and now at 100, the horizon is 108: a poll due at 105 runs in this
        // tick, one due at 110 waits.
        const double now = juce::Time::getMillisecondCounterHiRes();
        // A poll due before the next tick would be runs now rather than a whole tick late.
        const double horizon = now + 0.5 * (double) tickMs;
        ticking = true;
        // Polls started by a callback join from the next tick; ones destroyed leave a hole.
        const size_t n = clients.size();
        // Indexed because a callback may add a timer, and the push_back could reallocate the
        // vector and invalidate iterators.
        for (size_t i = 0; i < n; ++i)
        {
            auto* c = clients[i];
            if (c == nullptr || c->periodMs <= 0 || c->dueMs > horizon)
                continue;
            // Counting from the due time, not from now, keeps the average rate. This is done
            // before the callback, which may restart, stop or destroy its timer, so c is not
            // touched afterwards.
            c->dueMs += (double) c->periodMs;
            // Runs missed by a long delay are dropped. Due at 100 with a period of 33 and now at
            // 150, the sum of 133 has passed, so the next run is at 183.
            if (c->dueMs <= now)
                c->dueMs = now + (double) c->periodMs;
            c->timerCallback();
        }
        ticking = false;
        compact();
        if (orphaned)
            release();
    }
};

EditorTimer::EditorTimer() { EditorClock::get().add (this); }

EditorTimer::~EditorTimer()
{
    periodMs = 0;
    // Uses instance, not get, so that destroying a timer cannot create a clock.
    if (auto* clock = EditorClock::instance())
        clock->remove (this);
}

void EditorTimer::startTimer (int ms)
{
    if (ms <= 0)
    {
        stopTimer();
        return;
    }
    periodMs = ms;
    dueMs = juce::Time::getMillisecondCounterHiRes() + (double) ms;
    EditorClock::get().retune();
}

void EditorTimer::stopTimer()
{
    if (periodMs <= 0)
        return;
    periodMs = 0;
    if (auto* clock = EditorClock::instance())
        clock->retune();
}

juce::int64 EditorTimer::clockTicks() noexcept { return ticksSoFar; }
} // namespace varn
