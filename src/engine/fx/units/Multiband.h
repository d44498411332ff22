#pragma once

#include "engine/voice/MultimodeFilter.h"

#include <array>
#include <cstdint>

namespace palix::fx
{
//==============================================================================
// The crossover maps shared with the editor.

// The two crossovers of XOVER LOW (p) and XOVER HIGH (q): low = multibandLowHz(p) and
// high = max(2 low, multibandHighHz(q)). Returns the unconstrained high frequency.
float multibandCrossovers (float p, float q, float& lowHz, float& highHz) noexcept;

// The inverses of multibandLowHz (20..720 Hz) and multibandHighHz (500..12500 Hz).
float multibandLowNorm (float hz) noexcept;
float multibandHighNorm (float hz) noexcept;

// The SOLO mask of a 0..1 value: the step floor(8x) (the last step at x = 1) centred
// on "NONE": steps 0..7 give 4, 5, 6, 7, 0, 1, 2, 3 (bit 0 low, bit 1 mid, bit 2 high).
int centredStep8 (float x) noexcept;

//==============================================================================
// MULTIBAND: three bands split by two fourth-order Linkwitz-Riley crossovers, each with
// a level-dependent gain (downward above -24 dB, upward below -42 dB, scaled by DEPTH),
// a fixed gain and a solo switch. Besides its wet output it gives the unprocessed bands
// recombined (with the solo applied), which the slot blend uses for its dry part, so
// that MIX 0 plays the split bands rather than the raw input.
//
// The low band also passes the high crossover's allpass, so that the three bands sum
// to an allpass (flat magnitude) for every pair of crossovers. Inline in the slot
// record.
class Multiband
{
public:
    static constexpr int numBands = 3;

    struct Bands
    {
        float low = 0.0f, mid = 0.0f, high = 0.0f;
    };

    void prepare (double sampleRate) noexcept;

    // Clears the filters, envelopes and smoothers; the solo and the crossovers jump to
    // their targets.
    void reset() noexcept;

    // DEPTH p0, TIME p1, UPWARD p2, LOW p3, MID p4, HIGH p5, XOVER LOW p6, XOVER HIGH p7,
    // SOLO p8.
    void update (const float* p) noexcept;

    // One stereo sample of ramped input: the wet output in place and the recombined
    // bands in the alternative outputs.
    void processSample (float& left, float& right, float& altLeft, float& altRight) noexcept;

    // Designs the crossovers for two frequencies unless they are the designed ones.
    void designFilters (float lowHz, float highHz) noexcept;

    // The three bands of one sample of a channel (0 left, 1 right).
    Bands splitBands (float x, int channel) noexcept;

    // The band's applied gain change in dB (its smoother times DEPTH) and its level envelope.
    float getBandGainChangeDb (int band) const noexcept;
    float getBandLevel (int band) const noexcept { return envelopes[(size_t) band % numBands]; }
    float getDesignedLowHz() const noexcept { return designedLow; }
    float getDesignedHighHz() const noexcept { return designedHigh; }
    float getBandEnable (int band) const noexcept { return enableCurrent[(size_t) band % numBands]; }

private:
    // Per channel: LP, LP, HP, HP at the low crossover; LP, LP, HP, HP at the high one;
    // the high crossover's allpass for the low band.
    enum Stage { lpLow1, lpLow2, hpLow1, hpLow2, lpHigh1, lpHigh2, hpHigh1, hpHigh2, apHigh, numStages };

    float lowTarget = 120.0f, highTarget = 2500.0f;
    float glideCoef = 0.0f;
    int32_t glideTick = 0;
    float sampleRate = 44100.0f;
    float depth = 0.0f, upward = 0.0f;
    float attackCoef = 1.0f, releaseCoef = 1.0f, smoothCoef = 1.0f;
    std::array<float, numBands> bandGains { 1.0f, 1.0f, 1.0f };
    float designedLow = -1.0f, designedHigh = -1.0f;
    float soloStep = 1.0f;
    std::array<float, numBands> enableCurrent { 1.0f, 1.0f, 1.0f };
    std::array<float, numBands> enableTarget { 1.0f, 1.0f, 1.0f };
    std::array<float, numBands> envelopes {};
    std::array<float, numBands> smoothers {}; // dB
    std::array<std::array<BiquadStage, numStages>, 2> stages {};
};
} // namespace palix::fx
