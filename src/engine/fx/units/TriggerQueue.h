#pragma once

#include "engine/voice/KeyGate.h"

#include <cstdint>

namespace palix::fx
{
// Replays the block's key-gate events to a MIDI-triggered unit, one sample per call:
// a gate-on holds the note's level (velocity / 127) for a trigger window, a reset
// gate-off (all keys cut at once) ends the hold at once, an ordinary release lets it
// run out. The events belong to one block; the hold and level carry across blocks.
struct TriggerQueue
{
    static constexpr int maxEvents = KeyGate::maxEvents;

    // Points the queue at a block's events for a piece starting at `position` (samples
    // in the block): the next event is the first at or after it, and the gate is that
    // of the last event before it (`gateBefore` when there is none).
    void setUp (const GateEvent* events, int count, int position, bool gateBefore) noexcept;

    // The detector value of the next sample: the held level, or 0 once the hold ran out.
    float next (int32_t window) noexcept;

    // Empties the queue and ends any hold.
    void clear() noexcept;

    const GateEvent* events = nullptr;
    int32_t count = 0;
    int32_t nextIndex = 0;
    int32_t position = 0;
    int32_t holdRemaining = 0;
    float level = 0.0f;
    uint8_t gate = 0;
};
} // namespace palix::fx
