#pragma once

#include "engine/fx/units/Lfo.h"

#include <array>
#include <cstdint>

namespace palix::fx
{
// A chain of n first-order allpasses (a + z^-1) / (1 + a z^-1) sharing one coefficient.
float allpassChain (float x, float* states, float a, int n) noexcept;

// PHASER: an LFO-swept chain of 2..8 allpass stages with feedback, mixed 50/50
// with its input. Lives inline in the slot record (no heap memory).
class Phaser
{
public:
    static constexpr int maxStages = 8;

    void prepare (double sampleRate) noexcept;

    // RATE p0, DEPTH p1, FEEDBACK p2, STAGES p3, CENTER p4.
    void update (float rate, float depth, float feedback, float stages, float centre) noexcept;

    // Clears the stages and the feedback, the phase and the correction; snaps the centre.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    Lfo& getLfo() noexcept { return lfo; }
    const Lfo& getLfo() const noexcept { return lfo; }
    int getStageCount() const noexcept { return stages; }
    float getLeftCoefficient() const noexcept { return coefLeft; }

private:
    float coefficientFor (float phase) const noexcept;

    float sampleRate = 44100.0f;
    Lfo lfo;
    float depth = 0.0f; // octaves
    float feedback = 0.0f;
    float smoothedCentre = 0.0f, targetCentre = 0.0f; // Hz
    float centreCoef = 0.0f;                          // per 8 samples
    int32_t stages = 2;
    int32_t countdown = 0;
    float coefLeft = 0.0f, coefRight = 0.0f;
    std::array<float, maxStages> statesLeft {}, statesRight {};
    float lastLeft = 0.0f, lastRight = 0.0f;
};
} // namespace palix::fx
