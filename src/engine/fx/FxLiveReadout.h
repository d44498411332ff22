#pragma once

// Live readouts of the FX slots: while the editor's FX page is open the rack follows
// the levels entering and leaving every slot it runs and publishes them, with a few
// values of the slot's unit, at the end of each block. Written and read on the audio
// thread only (the rack's block and the processor's copy right after it).

#include "engine/fx/units/Transient.h"

#include <cstdint>

namespace palix
{

// The published part of a slot's readout: the values of the FX page's slot feed frame
// (the processor packs its 24 words from them).
struct FxReadoutFrame
{
    float input = 0.0f, output = 0.0f, outputLeft = 0.0f, outputRight = 0.0f; // slow peaks
    float inputLeft = 0.0f, inputRight = 0.0f; // slow peaks of each input channel (input is the larger)
    float value1 = 0.0f, value2 = 0.0f, value3 = 0.0f, value4 = 0.0f;         // unit values
    bool flag = false;                                                        // unit flag
    int32_t meterKind = 0; // 0 none, 1 gain reduction, 2 GATE, 3 TRANSIENT, 4 MULTIBAND
    float fastInput = 0.0f, fastOutput = 0.0f;                                // fast peaks
    float levelA = 0.0f, transientMeter = 0.0f, band1 = 0.0f, band2 = 0.0f, band3 = 0.0f;
    float lfoPhase = 0.0f;
    float degradeLevel = 0.0f, degradePhase = 0.0f;
    float transientDisplay = 0.0f;
    int32_t unitIndex = 0; // the slot record the readout belongs to
    float meanInput = 0.0f, meanOutput = 0.0f;                                // mean levels

    // Clears everything but the unit index.
    void clearValues() noexcept
    {
        const auto index = unitIndex;
        *this = {};
        unitIndex = index;
    }
};

// A level follower: the level, and the sample position in the block up to which it is
// current (the gap since it was last fed decays with one exponential).
struct LevelFollower
{
    float level = 0.0f;
    int32_t stamp = 0;
};

struct FxLiveReadout
{
    FxReadoutFrame published;

    LevelFollower slowInputLeft, slowInputRight, slowOutput, slowOutputLeft, slowOutputRight;
    LevelFollower meanInput, meanOutput;
    LevelFollower fastInput, fastOutput;
    bool active = false;

    // The transient picture of a TRANSIENT slot, run on its input.
    fx::TransientMeter transientMeter;

    // Clears the followers, the published values and the transient meter's running
    // values (its build values and coefficients stay).
    void clear() noexcept;
};

namespace fx
{
// Peak follower over one piece at `offset` in the block: L = max(x, L * decay) per
// sample with x = max(|left|, |right|) (|left| when mono); the gap since the follower
// was last current decays as exp(-gap * rate).
void followPeakLevel (const float* left, const float* right, int count, int offset, LevelFollower& f, float rate,
                      float decay) noexcept;

// The same with x = (|left| + |right|) / 2 (|left| when mono).
void followMeanLevel (const float* left, const float* right, int count, int offset, LevelFollower& f, float rate,
                      float decay) noexcept;

// A follower's level decayed to the end of a block of n samples.
float levelAtBlockEnd (const LevelFollower& f, int n, float rate) noexcept;

// A dB value as the readouts publish it: 0 when its magnitude is below 0.05 dB.
inline float readoutDecibels (float db) noexcept { return db > -0.05f && db < 0.05f ? 0.0f : db; }
} // namespace fx

} // namespace palix
