#pragma once

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"
#include "engine/fx/units/Lfo.h"

#include <algorithm>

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

    // Inline, so that the slot blend's loop carries the step.
    PALIX_FX_ALWAYS_INLINE void processSample (float& left, float& right) noexcept
    {
        lfo.step();
        smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
        const float d = std::min (std::max (smoothedCentre - 2.0f, 0.0f), depth);
        float sL, sR;
        lfoSinePair (lfo.phase, lfoPhaseAhead (lfo.phase, 0.25f * width), sL, sR);

        const float tapL = lines.left.read (smoothedCentre + d * sL);
        const float tapR = lines.right.read (smoothedCentre + d * sR);
        lines.left.write (left + lines.lastLeft * feedback);
        lines.right.write (right + lines.lastRight * feedback);
        lines.lastLeft = tapL;
        lines.lastRight = tapR;
        left = tapL;
        right = tapR;
    }

    // processSample over n samples in place (both channels), to the bit: the LFO and the
    // centre move sample by sample as there, and the sweep's sines of a stretch are worked
    // out side by side before its taps are read.
    void processBlock (float* left, float* right, int n) noexcept;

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
