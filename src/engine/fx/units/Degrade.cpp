/*
 * Two independent signal degraders, both driven by a small deterministic noise generator. Crush
 * holds input samples, rounds them to a coarse grid, then applies a tremolo and adds noise. Tape
 * saturates the input, writes it to a ring and reads it back at a wandering delay, then applies
 * treble loss, dropouts and hiss in that order. Call update after prepare in both, since it turns
 * times and rates into per-sample values, and Tape's depths are also limited by the ring size.
 */
#include "engine/fx/units/Degrade.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr float twoPiF = 6.2831855f;
    constexpr uint32_t crushSeed = 0x9e3779b9u;
    constexpr uint32_t tapeSeed = 0x2545f491u;

    // The state must not be 0, because 0 would stay 0 for good; from a non-zero seed it never gets
    // there.
    inline uint32_t xorshift (uint32_t& s) noexcept
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }

    // 24 bits of the state as 0..1.
    inline float unit24 (uint32_t s) noexcept { return (float) (s & 0xffffffu) * (1.0f / 16777216.0f); }

    // The step of a one-pole follower that covers about 63 percent of a jump in the given time.
    inline float onePole (double sr, double seconds) noexcept { return (float) (1.0 - std::exp (-1.0 / (sr * seconds))); }

    // Subtracts once only, so the increments must stay below 1.
    inline float wrap01 (float p) noexcept { return p >= 1.0f ? p - 1.0f : p; }

    // 0..1 with a value that is not a number counting as 0.
    inline float finite01 (float x) noexcept { return std::isfinite (x) ? clamp01 (x) : 0.0f; }
} // namespace

//==============================================================================
void Crush::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    envelopeCoef = onePole (std::max (sr, 1.0), 0.01);
    reset();
}

void Crush::update (float b, float rate, float amFreq, float depth, float noise) noexcept
{
    const float x = clamp01 (b);
    // The square leaves more of the knob's travel to the high bit depths: 0.5 gives 12.25 bits. At
    // 1 there is 1 bit and scale 1, so a full-scale signal keeps just the values -1, 0 and 1.
    bits = 16.0f - 15.0f * x * x;
    scale = std::pow (2.0f, bits - 1.0f);
    const float r = clamp01 (rate);
    // Scaled by the sample rate to keep the hold time alike: 0.5 holds 8 samples at 44100 and 16
    // at 88200. A length below 1 would make the counter sink without end, as processSample takes 1
    // off per sample.
    holdLength = std::max ((1.0f + std::floor (63.0f * r * r * r)) * sampleRate / 44100.0f, 1.0f);
    increment = (99.5f * clamp01 (amFreq) + 0.5f) / sampleRate;
    amDepth = clamp01 (depth);
    noiseAmount = clamp01 (noise);
    envelopeCoef = onePole (std::max ((double) sampleRate, 1.0), 0.01);
}

void Crush::reset() noexcept
{
    heldLeft = heldRight = 0.0f;
    holdCounter = 0.0f;
    phase = 0.0f;
    envelope = 0.0f;
    noiseState = crushSeed;
}

void Crush::processSample (float& left, float& right) noexcept
{
    if (holdCounter <= 0.0f)
    {
        heldLeft = left;
        heldRight = right;
        // Adding instead of setting carries the fraction over. A length of 2.5 gives holds of 3
        // and 2 samples in turn.
        holdCounter += holdLength;
    }
    holdCounter -= 1.0f;

    const float ql = std::round (heldLeft * scale) / scale; // halves away from zero
    const float qr = std::round (heldRight * scale) / scale;

    phase = wrap01 (phase + increment);
    // The gain moves between 1 - amDepth and 1, so the tremolo never boosts.
    const float gain = 1.0f - (1.0f - (float) std::sin (twoPi * (double) phase)) * amDepth * 0.5f;

    const uint32_t s = xorshift (noiseState);
    // Follows the live input, not the held one, so it must run before left and right are
    // overwritten. Silence lets the noise fade out with the envelope.
    envelope += (std::max (std::abs (left), std::abs (right)) - envelope) * envelopeCoef;
    const float n = ((float) (s & 0xffffffu) * (1.0f / 8388608.0f) - 1.0f) * noiseAmount * envelope;

    left = ql * gain + n;
    right = qr * gain + n;
}

//==============================================================================
bool Tape::prepare (double sr)
{
    sampleRate = (float) sr;
    // Room for 20 ms plus a margin, rounded up to a power of two so that an index can be wrapped
    // with the mask: 48000 needs 968 and gets 1024.
    const double needed = std::max (sr, 0.0) * 0.02 + 8.0;
    uint32_t size = 1024;
    while ((double) size < needed && size < (1u << 30))
        size <<= 1;
    try
    {
        // Memory is allocated only when the size changes; the reset below empties rings that are
        // kept.
        if (ringLeft.size() != size)
        {
            ringLeft.assign (size, 0.0f);
            ringRight.assign (size, 0.0f);
        }
        mask = size - 1;
    }
    catch (const std::bad_alloc&)
    {
        // Both rings are dropped, since the first may have succeeded, and mask 0 marks the tape as
        // not ready.
        ringLeft.clear();
        ringRight.clear();
        mask = 0;
    }
    setRateCoefficients();
    reset();
    return mask != 0;
}

void Tape::setRateCoefficients() noexcept
{
    const double sr = std::max ((double) sampleRate, 1.0);
    depthCoef = onePole (sr, 0.05);
    saturationRelease = onePole (sr, 0.3);
    inputCoef = onePole (sr, 0.01);
    hissCoef = (float) (1.0 - std::exp (-twoPi * 1500.0 / sr));
    dropoutFall = onePole (sr, 0.002);
    dropoutRise = onePole (sr, 0.009);
}

void Tape::update (float dropouts, float hiss, float wow, float flutter, float saturation, float age) noexcept
{
    const double sr = std::max ((double) sampleRate, 1.0);
    // Largest allowed wow or flutter depth, 507.5 samples for a mask of 1023. The signed type
    // keeps a mask of 0 from wrapping round to a huge number.
    const float limit = (float) ((double) std::max<int64_t> ((int64_t) mask - 8, 0) * 0.5);

    const float g = finite01 (saturation);
    saturationOn = g > 0.0005f;
    drive = 7.0f * g + 0.2f;

    const float hissDb = degradeLevelDb (hiss);
    // Such a level means off and gives exactly 0, which lets processSample skip the hiss.
    hissLevel = hissDb <= -999.0f ? 0.0f : std::pow (10.0f, hissDb / 20.0f);

    const float a = finite01 (age);
    ageOn = a > 0.0005f;
    // Falls from 20 kHz at age 0 through about 6.9 kHz at 0.5 to 2.4 kHz at 1. The cutoff is held
    // below half the sample rate.
    const double ageHz = 20000.0 * std::pow (0.12, (double) a);
    ageCoef = (float) (1.0 - std::exp (-twoPi * std::min (0.45 * sr, ageHz) / sr));

    dropoutRate = degradeRateHz (dropouts);
    dropoutChance = (float) ((double) dropoutRate / sr);
    dropoutDepthDb = 24.0f * finite01 (dropouts) + 6.0f;

    const double t = (double) finite01 (wow);
    // Dividing by 2 pi f turns a relative speed change into the delay swing that causes it. Full
    // wow at 48000 gives 0.016 / 5.34 * 48000, about 144 samples.
    wowTarget = (float) std::min (1.6 * t * t * 0.01 / (twoPi * 0.85) * sr, (double) limit);

    const double u = (double) finite01 (flutter);
    const double f = 4.5 + 6.0 * u;
    flutterTarget = (float) std::min (0.4 * u * u * 0.01 / (twoPi * f) * sr, (double) limit);

    // Two unrelated rates keep the wobble from sounding regular; this pair repeats only after 100
    // seconds.
    wowRateA = (float) (0.85 / sr);
    wowRateB = (float) (0.37 / sr);
    flutterRateA = (float) (f / sr);
    flutterRateB = (float) (1.87 * f / sr);

    setRateCoefficients();
}

void Tape::reset() noexcept
{
    std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
    std::fill (ringRight.begin(), ringRight.end(), 0.0f);
    // The depths start at their targets, so the delay doesn't glide after a reset.
    wowDepth = wowTarget;
    flutterDepth = flutterTarget;
    writeIndex = 0;
    phaseWowA = 0.0f;
    phaseWowB = 0.25f;
    phaseFlutterA = 0.0f;
    phaseFlutterB = 0.5f;
    saturationEnvelope = 0.0f;
    previousLeft = previousRight = earlierLeft = earlierRight = 0.0f;
    ageLeft1 = ageLeft2 = ageRight1 = ageRight2 = 0.0f;
    hissLeft = hissRight = 0.0f;
    inputEnvelope = 0.0f;
    baseDelay = wowDepth + flutterDepth + 2.0f;
    dropoutGain = dropoutTarget = 1.0f;
    dropoutHold = 0;
    modulationPosition = 0.0f;
    noiseState = tapeSeed;
}

uint32_t Tape::nextNoise() noexcept { return xorshift (noiseState); }

// The ring must not be empty, and the delay must be at least 2: the fourth point is two places
// after the read position, which at delay 2 is the sample just written.
float Tape::readCubic (const std::vector<float>& ring, float delay) const noexcept
{
    const float x = (float) writeIndex - delay;
    const float fi = std::floor (x);
    const float t = x - fi;
    const auto i = (int32_t) fi;
    // The mask also wraps negative positions: write index 5 and delay 10.5 give floor -6, which is
    // slot 1018 in a ring of 1024.
    auto at = [&] (int32_t k) { return ring[(size_t) ((uint32_t) k & mask)]; };
    const float ym1 = at (i - 1), y0 = at (i), y1 = at (i + 1), y2 = at (i + 2);
    return ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2 + (1.5f * (y0 - y1) + 0.5f * (y2 - ym1)) * t) * t
            + 0.5f * (y1 - ym1))
               * t
           + y0;
}

void Tape::processSample (float& left, float& right, float& alignedLeft, float& alignedRight) noexcept
{
    if (mask == 0)
    {
        alignedLeft = left;
        alignedRight = right;
        return;
    }

    // the dry part, delayed by the tape's shortest delay
    alignedLeft = earlierLeft;
    alignedRight = earlierRight;
    earlierLeft = previousLeft;
    earlierRight = previousRight;
    // Taken before the saturation, so the aligned output stays dry.
    previousLeft = left;
    previousRight = right;

    const float level = std::max (std::abs (left), std::abs (right));
    inputEnvelope += (level - inputEnvelope) * inputCoef;

    if (saturationOn)
    {
        // Jumps to a peak at once and releases slowly, so the make-up below doesn't follow the
        // waveform.
        if (level > saturationEnvelope)
            saturationEnvelope = level;
        else
            saturationEnvelope += (level - saturationEnvelope) * saturationRelease;
        // The floor avoids 0 / 0 in silence. The make-up returns a sample at the envelope level
        // unchanged and lifts quieter ones: with drive 7.2 and m 0.5, an input of 0.5 stays 0.5
        // and 0.1 becomes about 0.31.
        const float m = std::max (saturationEnvelope, 0.0001f);
        const float makeUp = m / std::tanh (drive * m);
        left = std::tanh (drive * left) * makeUp;
        right = std::tanh (drive * right) * makeUp;
    }

    // Written before the read, which may need this newest sample.
    ringLeft[writeIndex] = left;
    ringRight[writeIndex] = right;

    phaseWowA = wrap01 (phaseWowA + wowRateA);
    phaseWowB = wrap01 (phaseWowB + wowRateB);
    phaseFlutterA = wrap01 (phaseFlutterA + flutterRateA);
    phaseFlutterB = wrap01 (phaseFlutterB + flutterRateB);
    flutterDepth += (flutterTarget - flutterDepth) * depthCoef;
    wowDepth += (wowTarget - wowDepth) * depthCoef;
    const float total = wowDepth + flutterDepth;
    baseDelay = total + 2.0f;

    // The factor 2/3 undoes the sum 1 + 0.5 of the two sines, so the offset stays within the wow
    // depth. The flutter's 1 / 1.4 does the same.
    const float wowOffset = (0.5f * std::sin (twoPiF * phaseWowB) + std::sin (twoPiF * phaseWowA)) * 0.6666667f * wowDepth;
    const float flutterOffset = (0.4f * std::sin (twoPiF * phaseFlutterB) + std::sin (twoPiF * phaseFlutterA)) * 0.71428573f
                                * flutterDepth;

    // Adding the total depth keeps the swing on the late side: depths 100 and 3 give delays from 2
    // to 208. The clamp guards the four points readCubic needs at both ends of the ring.
    const float delay = std::clamp (wowOffset + total + 2.0f + flutterOffset, 2.0f, (float) mask - 3.0f);
    modulationPosition = total > 1.0e-6f ? std::clamp ((wowOffset + flutterOffset) / total, -1.0f, 1.0f) : 0.0f;

    left = readCubic (ringLeft, delay);
    right = readCubic (ringRight, delay);
    writeIndex = (writeIndex + 1) & mask;

    if (ageOn)
    {
        // Two equal one-poles in a row per channel make the treble fall off more steeply than one
        // would.
        ageLeft1 += (left - ageLeft1) * ageCoef;
        ageLeft2 += (ageLeft1 - ageLeft2) * ageCoef;
        ageRight1 += (right - ageRight1) * ageCoef;
        ageRight2 += (ageRight1 - ageRight2) * ageCoef;
        left = ageLeft2;
        right = ageRight2;
    }

    // Still runs with a rate of 0 until a dropout under way has recovered, so switching off causes
    // no jump.
    if (dropoutRate > 0.0f || dropoutGain < 0.9999f)
    {
        if (dropoutHold > 0)
        {
            if (--dropoutHold == 0)
                dropoutTarget = 1.0f;
        }
        else if (dropoutRate > 0.0f)
        {
            const uint32_t s = nextNoise();
            // One draw per sample while no dropout is held: a rate of 2 per second at 48000 is a
            // chance of about 0.00004.
            if (dropoutChance > unit24 (s))
            {
                const uint32_t s2 = nextNoise();
                // Lasts 25 to 110 ms, 1200 to 5280 samples at 48000.
                dropoutHold = (int32_t) ((unit24 (s2) * 0.085f + 0.025f) * sampleRate);
                dropoutTarget = std::pow (10.0f, -dropoutDepthDb / 20.0f);
            }
        }
        dropoutGain += (dropoutTarget - dropoutGain) * (dropoutGain > dropoutTarget ? dropoutFall : dropoutRise);
        // The follower only creeps towards 1; setting it to 1 exactly ends the recovery.
        if (dropoutTarget >= 1.0f && std::abs (dropoutGain - dropoutTarget) < 1.0e-5f)
            dropoutGain = 1.0f;
        left *= dropoutGain;
        right *= dropoutGain;
    }

    if (hissLevel > 0.0f)
    {
        const float w1 = unit24 (nextNoise()) * 2.0f - 1.0f;
        const float w2 = unit24 (nextNoise()) * 2.0f - 1.0f;
        // Taking the low-passed noise away from the noise below leaves its upper part. Each
        // channel has its own draw, so the hiss is wide.
        hissLeft += (w1 - hissLeft) * hissCoef;
        hissRight += (w2 - hissRight) * hissCoef;
        // Input lowers the hiss, down to half once the envelope reaches 0.25; at 0.1 the factor is
        // 0.8. Being added last, the hiss isn't cut by dropouts.
        const float duck = 1.0f - std::min (4.0f * inputEnvelope, 1.0f) * 0.5f;
        left += (w1 - hissLeft) * hissLevel * duck * 1.4f;
        right += (w2 - hissRight) * hissLevel * duck * 1.4f;
    }
}
} // namespace palix::fx
