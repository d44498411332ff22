/*
 * Turns a block's timed gate events into one detector value per sample. Each piece needs setUp
 * before its next() calls, and the events must be in ascending position order.
 */
#include "engine/fx/units/TriggerQueue.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
void TriggerQueue::setUp (const GateEvent* e, int n, int piecePosition, bool gateBefore) noexcept
{
    events = e;
    count = e != nullptr ? std::clamp (n, 0, maxEvents) : 0;
    position = piecePosition;
    nextIndex = 0;
    gate = gateBefore ? 1 : 0;
    // Earlier events only update the gate; starting a hold here would trigger a note again after a
    // previous piece played it.
    while (nextIndex < count && events[nextIndex].samplePosition < piecePosition)
        gate = events[nextIndex++].gate != 0 ? 1 : 0;
}

float TriggerQueue::next (int32_t window) noexcept
{
    while (nextIndex < count && events[nextIndex].samplePosition <= position)
    {
        const auto& e = events[nextIndex++];
        if (e.gate != 0)
        {
            level = std::isfinite (e.level) ? std::clamp (e.level, 0.0f, 1.0f) : 1.0f;
            gate = 1;
            holdRemaining = std::max (window, 1);
        }
        else
        {
            gate = 0;
            if (e.reset != 0)
                holdRemaining = 0;
        }
    }
    ++position;
    // The current sample counts towards the hold: a window of 3 gives the level now and on two
    // more calls.
    if (holdRemaining > 0)
    {
        --holdRemaining;
        return level;
    }
    return 0.0f;
}

void TriggerQueue::clear() noexcept
{
    events = nullptr;
    count = nextIndex = position = holdRemaining = 0;
    level = 0.0f;
    gate = 0;
}
} // namespace palix::fx
