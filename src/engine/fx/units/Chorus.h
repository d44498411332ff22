#pragma once

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"
#include "engine/fx/units/Lfo.h"

namespace palix::fx
{
// CHORUS: two LFO-swept delay taps (2..25 ms centre, up to 6 ms swing) with
// feedback; the right LFO runs up to a quarter cycle ahead. Outputs wet only.
class Chorus final : public HeapUnit
{
public:
    void prepare (double sampleRate) override;

    // RATE p0, DEPTH p1, FEEDBACK p2, WIDTH p3, OFFSET p4.
    void update (float rate, float depth, float feedback, float width, float offset) noexcept;

    // Empties the lines and the feedback, snaps the centre; the LFO phase stays.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    Lfo& getLfo() noexcept { return lfo; }
    const Lfo& getLfo() const noexcept { return lfo; }
    float getDepth() const noexcept { return depth; }
    float getTargetCentre() const noexcept { return targetCentre; }
    float getSmoothedCentre() const noexcept { return smoothedCentre; }

private:
    SweptLines lines;
    float sampleRate = 44100.0f;
    Lfo lfo;
    float depth = 0.0f;          // samples
    float smoothedCentre = 0.0f; // samples
    float targetCentre = 0.0f;   // samples
    float centreCoef = 0.0f;
    float feedback = 0.0f;
    float width = 0.0f;
};
} // namespace palix::fx
