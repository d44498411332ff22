#pragma once

// What a RESONATOR unit shows the FX page: its resolved notes with their ring levels, the
// lit notes, the followed held keys, the FREE engine's frequency and level and the bank's
// automatic gain. The unit writes it on the audio thread; the FX page (and the processor's
// learn, which reads the held keys) copy it on the message thread.

#include "engine/handover/HandOver.h"

#include <cstdint>

namespace palix::fx
{
struct ResonatorDisplay
{
    int32_t count = 0;              // resolved notes, 0 in FREE
    float pitches[33];
    float levels[33];               // ring level of the voice playing each resolved note
    uint64_t lowMask = 0;           // lit notes 0..63
    uint64_t highMask = 0;          // lit notes 64..127
    int32_t lastNote = -1;          // the followed list's last note
    int32_t counter = 0;            // counts publications
    int32_t heldCount = 0;
    uint8_t valid = 0;
    uint8_t heldNotes[16] {};
    int32_t engine = 0;             // 0 TUNED, 1 FREE
    float freeHz = 0.0f;
    float freeLevel = 0.0f;
    int32_t resolved = 0;
    int32_t resolvedCopy = 0;
    float rootPitch = 0.0f;         // 0 when nothing resolved
    int32_t sides[5] {};
    float autoGain = 1.0f;

    ResonatorDisplay() noexcept { clear(); }

    // Pitches 60, last note -1, automatic gain 1, everything else 0.
    void clear() noexcept
    {
        count = 0;
        for (int i = 0; i < 33; ++i)
        {
            pitches[i] = 60.0f;
            levels[i] = 0.0f;
        }
        lowMask = highMask = 0;
        lastNote = -1;
        counter = heldCount = 0;
        valid = 0;
        for (auto& n : heldNotes)
            n = 0;
        engine = 0;
        freeHz = freeLevel = 0.0f;
        resolved = resolvedCopy = 0;
        rootPitch = 0.0f;
        for (auto& s : sides)
            s = 0;
        autoGain = 1.0f;
    }
};

// The display record as it crosses to the message thread. One writer (the audio thread:
// the unit, and the rack when it silences a switched-off slot); readers keep a copy only
// when it is whole.
class ResonatorDisplayFeed
{
public:
    ResonatorDisplayFeed() noexcept { feed.write (ResonatorDisplay {}); }

    // Audio thread: publishes the record and counts the publication in it.
    void publish (ResonatorDisplay& d) noexcept
    {
        ++d.counter;
        current = d;
        feed.write (current);
    }

    // Audio thread: the ring levels of the last publication become 0.
    void clearLevels() noexcept
    {
        bool any = false;
        for (auto& l : current.levels)
        {
            any = any || l != 0.0f;
            l = 0.0f;
        }
        if (any)
        {
            ++current.counter;
            feed.write (current);
        }
    }

    // Any thread: true when `out` holds one whole publication.
    bool read (ResonatorDisplay& out) const noexcept { return feed.readRetrying (out); }

private:
    ResonatorDisplay current;                  // the writer's copy
    handover::SeqFeed<ResonatorDisplay> feed;
};
} // namespace palix::fx
