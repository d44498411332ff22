#pragma once

#include "engine/fx/models/EqBands.h"
#include "engine/voice/MultimodeFilter.h"

#include <array>
#include <cstdint>

namespace palix::fx
{
// The biquad of one EQ band: type 0..5 (LOW CUT, LOW SHELF, BELL, NOTCH, HI SHELF,
// HIGH CUT) at 20 * 1000^f Hz, Q 0.1 * 100^q and, for the shelves and the bell,
// (2g - 1) * 15 dB; frequency, gain and Q as 0..1 values.
BiquadCoefs eqBandCoeffs (int type, float frequency, float gain, float q, float sampleRate) noexcept;

// EQ: six bands in series from the slot's band set, which the processor publishes into
// the slot's feed; the slot's FREQ, GAIN and Q drive the selected band and OUT sets an
// output gain of +-15 dB. Coefficient changes glide (6 ms, every 16 samples), a band
// switched on or off fades over 10 ms from fresh filter states, and a band whose type
// changes while it sounds crossfades from the old filter to the new one over 10 ms.
// Inline in the slot record.
class Eq
{
public:
    // Attaches the slot's band feed (may be null: the unit then plays the default bands),
    // stores the rate and its coefficients, then resets.
    void prepare (double sampleRate, const EqBandsFeed* feed) noexcept;

    // FREQ p0, GAIN p1, Q p2, OUT p3, and the sequence of the FX chain the rack runs: a
    // band set published by a newer FX edit waits until the rack runs that edit's chain.
    // Audio thread; reads the feed without waiting and keeps its copy on a torn read.
    void update (float freq, float gain, float q, float out, int32_t generation) noexcept;

    // Clears the filter states; a unit that ran before keeps its bands on or off at once
    // (no fade) with their coefficients at the targets.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    // The feed sequence of the band set in use (0 before the first adoption).
    uint32_t getAdoptedSequence() const noexcept { return adoptedSequence; }
    bool hasAdoptedBands() const noexcept { return hasBands; }
    const EqBands& getBands() const noexcept { return bands; }
    float getBandRamp (int band) const noexcept { return processors[(size_t) band].rampCurrent; }
    float getAppliedFrequency (int band) const noexcept { return processors[(size_t) band].appliedFrequency; }
    float getOutputGain() const noexcept { return outputCurrent; }

private:
    struct Band
    {
        BiquadStage mainLeft, mainRight, fadeLeft, fadeRight;
        BiquadCoefs target;
        int32_t appliedType = eqtype::bell;
        float targetFrequency = 0.5f, targetGain = 0.5f, targetQ = 0.5f;
        float appliedFrequency = 0.5f, appliedGain = 0.5f, appliedQ = 0.5f;
        float rampCurrent = 0.0f, rampTarget = 0.0f, fadeWeight = 0.0f;

        void clearStates() noexcept;
        // The coefficients of the applied values into the target set and both main biquads.
        void design (float sampleRate) noexcept;
        void applyTargets() noexcept;
    };

    void adoptFeed (int32_t generation) noexcept;
    void glide() noexcept;

    const EqBandsFeed* feed = nullptr;
    EqBands bands;
    bool hasBands = false;
    uint32_t adoptedSequence = 0;
    float sampleRate = 44100.0f;
    float rampStep = 1.0f / 441.0f;
    float glideCoeff = 0.0f;
    float outputCoeff = 0.0f;
    std::array<Band, EqBands::numBands> processors {};
    bool firstUpdate = true;
    bool initialised = false;
    int32_t glideTick = 0;
    float outputTarget = 1.0f, outputCurrent = 1.0f;
};
} // namespace palix::fx
