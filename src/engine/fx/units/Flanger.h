#pragma once

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"
#include "engine/fx/units/Lfo.h"

namespace palix::fx
{
// FLANGER: a short swept delay (0.3..12 ms) with negative feedback, mixed 50/50
// with its input; the right LFO runs a quarter cycle ahead.
class Flanger final : public HeapUnit
{
public:
    void prepare (double sampleRate) override;

    // RATE p0, DEPTH p1, FEEDBACK p2, DELAY p3, MANUAL p4.
    void update (float rate, float depth, float feedback, float delay, float manual) noexcept;

    // Empties the lines and the feedback; the LFO phase stays.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    Lfo& getLfo() noexcept { return lfo; }
    const Lfo& getLfo() const noexcept { return lfo; }
    float getMaxDelay() const noexcept { return maxDelay; }

private:
    SweptLines lines;
    float sampleRate = 44100.0f;
    Lfo lfo;
    float depth = 0.0f;
    float feedback = 0.0f;
    float maxDelay = 0.0f; // samples
    float manual = 0.0f;
};
} // namespace palix::fx
