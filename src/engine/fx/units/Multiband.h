#pragma once

#include "engine/fx/units/Lanes4.h"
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

    // The three bands of one stereo sample.
    void splitBands (float left, float right, Bands& leftBands, Bands& rightBands) noexcept;

    // The band's applied gain change in dB (its smoother times DEPTH) and its level envelope.
    float getBandGainChangeDb (int band) const noexcept;
    float getBandLevel (int band) const noexcept { return envelopes.lane (band % numBands); }
    float getDesignedLowHz() const noexcept { return designedLow; }
    float getDesignedHighHz() const noexcept { return designedHigh; }
    float getBandEnable (int band) const noexcept { return enableCurrent.lane (band % numBands); }

private:
    // One biquad section per lane, in transposed direct form II.
    struct Section
    {
        Lanes4 b0 = Lanes4::fill (1.0f), b1 = Lanes4::fill (0.0f), b2 = Lanes4::fill (0.0f);
        Lanes4 a1 = Lanes4::fill (0.0f), a2 = Lanes4::fill (0.0f);
        Lanes4 s1 = Lanes4::fill (0.0f), s2 = Lanes4::fill (0.0f);

        // Low-pass coefficients in lanes 0 and 2, high-pass in lanes 1 and 3.
        void setPair (const BiquadCoefs& lowPass, const BiquadCoefs& highPass) noexcept;
        void clear() noexcept { s1 = s2 = Lanes4::fill (0.0f); }

        Lanes4 process (Lanes4 x) noexcept
        {
            const Lanes4 y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    // The split, in lanes (left low-pass, left high-pass, right low-pass, right
    // high-pass): two sections at the low crossover, two at the high one, and the high
    // crossover's allpass (every lane) for the low band.
    void split (float left, float right, Lanes4& bandsLeft, Lanes4& bandsRight) noexcept;
    void glideCrossovers() noexcept;

    Section lowFirst, lowSecond, highFirst, highSecond, lowAllpass;

    // Per band, in lanes low, mid, high and an idle fourth lane (its gain and enable 0).
    Lanes4 bandGains = Lanes4::of (1.0f, 1.0f, 1.0f, 0.0f);
    Lanes4 enableCurrent = Lanes4::of (1.0f, 1.0f, 1.0f, 0.0f);
    Lanes4 enableTarget = Lanes4::of (1.0f, 1.0f, 1.0f, 0.0f);
    Lanes4 envelopes = Lanes4::fill (0.0f);
    Lanes4 smoothers = Lanes4::fill (0.0f); // dB

    float lowTarget = 120.0f, highTarget = 2500.0f;
    float glideCoef = 0.0f;
    int32_t glideTick = 0;
    float sampleRate = 44100.0f;
    float depth = 0.0f, upward = 0.0f;
    float attackCoef = 1.0f, releaseCoef = 1.0f, smoothCoef = 1.0f;
    float designedLow = -1.0f, designedHigh = -1.0f;
    float soloStep = 1.0f;
};
//==============================================================================
// Per sample, inline: the slot blend runs it in its own loop.

forcedinline void Multiband::split (float left, float right, Lanes4& bandsLeft, Lanes4& bandsRight) noexcept
{
    // (low, above) per channel: low = LP LP (x), above = HP HP (x)
    const Lanes4 first = lowSecond.process (lowFirst.process (Lanes4::of (left, left, right, right)));
    // (mid, high) per channel: LP LP and HP HP of the part above the low crossover
    const Lanes4 upper = highSecond.process (highFirst.process (first.oddPairs()));
    // the low band through the high crossover's allpass (lanes 0 and 2 are used)
    const Lanes4 low = lowAllpass.process (first);
    bandsLeft = Lanes4::leftOf (low, upper);
    bandsRight = Lanes4::rightOf (low, upper);
}

forcedinline void Multiband::processSample (float& left, float& right, float& altLeft, float& altRight) noexcept
{
    // 1. the crossovers glide in log frequency, redesigned every 16 samples
    if (--glideTick <= 0)
        glideCrossovers();

    // 2. the split: the three bands of each channel in lanes (low, mid, high, -)
    Lanes4 bandsL, bandsR;
    split (left, right, bandsL, bandsR);

    // 3. per band: level envelope, level-dependent gain change, its smoother, the solo
    //    ramp, then the gain with the fixed band gain and the enable (times an enable of
    //    exactly 1 changes nothing)
    const Lanes4 v = max (abs (bandsL), abs (bandsR));
    envelopes = envelopes + (v - envelopes) * selectGreater (v, envelopes, Lanes4::fill (attackCoef), Lanes4::fill (releaseCoef));

    const Lanes4 level = Lanes4::fill (6.02059991f) * fastLog2 (max (envelopes, Lanes4::fill (0.000001f)));
    const Lanes4 zero = Lanes4::fill (0.0f);
    const Lanes4 down = Lanes4::fill (-0.75f) * (level + Lanes4::fill (24.0f));
    const Lanes4 up = min ((Lanes4::fill (-42.0f) - level) * Lanes4::fill (0.6f), Lanes4::fill (24.0f)) * Lanes4::fill (upward);
    const Lanes4 change = selectGreater (level, Lanes4::fill (-24.0f), down,
                                         selectGreater (Lanes4::fill (-42.0f), level, up, zero));
    smoothers = smoothers + (change - smoothers) * Lanes4::fill (smoothCoef);

    const Lanes4 step = Lanes4::fill (soloStep);
    enableCurrent = min (max (enableTarget, enableCurrent - step), enableCurrent + step);

    const Lanes4 k = fastExp2 (smoothers * Lanes4::fill (depth * 0.166096405f)) * bandGains * enableCurrent;

    // 4. outputs: the wet sums, and the unprocessed bands recombined (the enable-weighted
    //    sum, which is their plain sum while every band plays)
    left = (bandsL * k).sum();
    right = (bandsR * k).sum();
    altLeft = (bandsL * enableCurrent).sum();
    altRight = (bandsR * enableCurrent).sum();
}

} // namespace palix::fx
