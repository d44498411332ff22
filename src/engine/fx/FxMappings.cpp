/*
 * Turns 0..1 parameter values into physical settings or discrete choices, keeping no state between
 * calls. A synced parameter takes two steps: syncDivisionOf() picks a division index, and
 * syncedParamValue() turns that index and the tempo into a clamped time or rate. It also gives the
 * 0..1 value behind that result by inverting the plain curves further down, so a curve and its
 * inverse must change together. Some curves limit their input and others use it as it comes, so
 * the range has to be checked per function.
 */
#include "engine/fx/FxMappings.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
// p limited to 0..1; a value that is not a number counts as `otherwise`.
float limit01 (float p, float otherwise = 0.0f)
{
    // std::clamp would hand NaN back, and casting NaN to int in the decoders is undefined, so it
    // is replaced first. Infinities go on to the clamp and become 0 or 1.
    if (std::isnan (p))
        return otherwise;

    return std::clamp (p, 0.0f, 1.0f);
}

float square (float x) { return x * x; }
float cube (float x) { return x * x * x; }
} // namespace

int decodeFilterType (float x)
{
    // 0.5 gives 9; 1.0 gives 18, which the outer clamp brings down to 17.
    return std::clamp ((int) std::floor (18.0f * limit01 (x)), 0, 17);
}

int decodeChoice3 (float x)
{
    return std::clamp ((int) std::floor (3.0f * limit01 (x)), 0, 2);
}

int decodeChoice5 (float x)
{
    // An infinite value is no more a choice than NaN: both take the middle one.
    const float c = std::isfinite (x) ? limit01 (x) : 0.5f;
    // The 0.999 cap keeps 1.0 in the last choice: floor(4.995) is 4. The fallback 0.5 gives
    // floor(2.5), which is 2.
    return std::clamp ((int) std::floor (5.0f * std::min (c, 0.999f)), 0, 4);
}

bool decodeSwitch (float x)
{
    return std::isfinite (x) && x >= 0.5f;
}

int decodeOnOff (float x)
{
    // Differs from decodeSwitch() at plus infinity, which min() brings down to 1 and so counts as
    // on.
    return x >= 0.0f && std::min (x, 1.0f) >= 0.5f ? 1 : 0;
}

float noteToHz (float note)
{
    return 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
}

namespace fx
{
//==============================================================================
int reverbAlgorithm (float p5)
{
    // Values from 0.8 upward select 4, the algorithm that effectiveType() reports under its own
    // code.
    return (int) std::floor (5.0f * std::min (limit01 (p5), 0.999f));
}

int effectiveType (int type, float p5)
{
    return type == fxtype::reverb && reverbAlgorithm (p5) == 4 ? (int) fxtype::reverbIr : type;
}

int syncDivisionCount (int code)
{
    // These counts must equal the table lengths in syncDivisionBeatsOf(), which uses them to keep
    // its index inside the arrays.
    return code == fxtype::stutter ? 12 : code == fxtype::reverbIr ? 11 : 14;
}

int syncDivisionOf (float x, int code)
{
    const int n = syncDivisionCount (code);
    // For the 14-entry table 0.5 gives index 7, which is 2/3 of a beat.
    return (int) std::floor ((float) n * std::min (limit01 (x), 0.999f));
}

double syncDivisionBeatsOf (int code, int division)
{
    static constexpr double standard[14] = { 8.0, 4.0, 3.0, 2.0, 1.5, 1.0, 0.75, 2.0 / 3.0, 0.5,
                                             1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125 };
    static constexpr double stutter[12] = { 1.0, 0.75, 2.0 / 3.0, 0.5, 0.375, 1.0 / 3.0, 0.25,
                                            0.1875, 1.0 / 6.0, 0.125, 1.0 / 12.0, 0.0625 };
    // A parameter value selects an entry by position, so reordering changes what existing values
    // mean. This table is not strictly ascending: 0.375 comes before 1/3, and 0.75 before 2/3.
    static constexpr double irPredelay[11] = { 0.0, 0.0625, 0.125, 1.0 / 6.0, 0.25, 0.375,
                                               1.0 / 3.0, 0.5, 0.75, 2.0 / 3.0, 1.0 };

    const int i = std::clamp (division, 0, syncDivisionCount (code) - 1);

    if (code == fxtype::stutter)
        return stutter[i];

    if (code == fxtype::reverbIr)
        return irPredelay[i];

    return standard[i];
}

SyncedValue syncedParamValue (int code, int division, float bpm, bool stepMode)
{
    SyncedValue r;
    // A NaN tempo fails this test too and counts as unknown.
    const bool tempoKnown = bpm > 0.0f;

    // The limited value and its normalised form are worked out in double precision and
    // rounded once, so that the unit's curve gives back the division's length.
    double physical = 0.0;
    double normalised = 0.0;

    // A time or rate limited to lo..hi; out of range beyond a 0.01 % margin.
    auto limit = [&] (double v, double lo, double hi)
    {
        // The margin keeps a value that misses a limit through rounding alone from being flagged,
        // while the clamp below still applies to it.
        r.outOfRange = (v > hi * 1.0001 || v < lo * 0.9999) ? 1 : 0;
        physical = std::clamp (v, lo, hi);
    };

    if (code == fxtype::stutter)
    {
        const double tempo = tempoKnown ? (double) bpm : 120.0;
        const double t = 60.0 / tempo * syncDivisionBeatsOf (code, division);
        r.outOfRange = (t > 2.0002 || t < 0.0049995) ? 1 : 0;
        physical = std::clamp (t, 0.005, 2.0);
        // Inverse of stutterRepeatSeconds(): one beat at 120 BPM is 0.5 s, and log(100) / log(400)
        // is about 0.769.
        normalised = std::clamp (std::log (physical / 0.005) / std::log (400.0), 0.0, 1.0);
    }
    else
    {
        const bool known = code == fxtype::delay || code == fxtype::chorus || code == fxtype::phaser
                        || code == fxtype::flanger || code == fxtype::gater || code == fxtype::reverbIr;

        // Returns before synced is set, so the caller gets the all-zero result.
        if (! tempoKnown || ! known)
            return r;

        // Only the IR pre-delay table holds a zero length, and its case never takes 1 / seconds,
        // so the rates below do not divide by zero at a finite tempo.
        const double seconds = 60.0 / (double) bpm * syncDivisionBeatsOf (code, division);

        switch (code)
        {
            case fxtype::reverbIr:
                r.outOfRange = (seconds > 0.50005 || seconds < 0.0) ? 1 : 0;
                physical = std::clamp (seconds, 0.0, 0.5);
                // Inverse of irPredelaySeconds(): a quarter beat at 120 BPM is 0.125 s and gives
                // sqrt(0.25), or 0.5.
                normalised = std::sqrt (std::min (2.0 * physical, 1.0));
                if (! std::isfinite (normalised))
                    normalised = 0.0;
                break;

            case fxtype::delay:
                limit (seconds, 0.001, 2.0);
                // Inverse of delayTimeSeconds(): one beat at 120 BPM is 0.5 s and gives about
                // 0.63.
                normalised = std::cbrt ((physical - 0.001) / 1.999);
                break;

            case fxtype::chorus:
            case fxtype::phaser:
                // One cycle lasts one division: 4 beats at 120 BPM take 2 s, so the rate is 0.5 Hz
                // and the normalised value about 0.392.
                limit (1.0 / seconds, 0.02, 8.0);
                normalised = std::cbrt ((physical - 0.02) / 7.98);
                r.isRate = 1;
                break;

            case fxtype::flanger:
                limit (1.0 / seconds, 0.02, 5.0);
                normalised = std::cbrt ((physical - 0.02) / 4.98);
                r.isRate = 1;
                break;

            case fxtype::gater:
                // The mode must match the curve that will read the normalised value,
                // gaterStepRateHz() or gaterLfoRateHz(). A quarter beat at 120 BPM is 8 Hz in
                // both, but normalises to about 0.352 with steps and 0.630 without.
                if (stepMode)
                {
                    limit (1.0 / seconds, 0.1, 64.0);
                    normalised = std::sqrt (std::clamp ((physical - 0.1) / 63.9, 0.0, 1.0));
                }
                else
                {
                    limit (1.0 / seconds, 0.1, 20.0);
                    normalised = std::sqrt (std::max ((physical - 0.1) / 19.9, 0.0));
                }
                r.isRate = 1;
                break;

            default:
                break;
        }
    }

    r.synced = 1;
    r.physical = (float) physical;
    r.normalised = (float) normalised;
    return r;
}

//==============================================================================
float compressorRatio (float p)
{
    // The ratio jumps here from about 18.3 to 1000. NaN fails the comparison and ends as ratio 1.
    return p > 0.97f ? 1000.0f : std::pow (20.0f, limit01 (p));
}

int phaserStageCount (float p)
{
    // 0.5 gives 2 * 2 + 2 = 6 stages. The clamp to 3 makes 1.0 give 8, the same as 0.75.
    return std::min (2 * std::clamp ((int) std::floor (limit01 (p) * 4.0f), 0, 3) + 2, 8);
}

float degradeLevelDb (float p)
{
    if (! std::isfinite (p))
        return -1000.0f;

    const float a = limit01 (p);
    return a <= 0.0005f ? -1000.0f : 48.0f * a - 72.0f;
}

float degradeRateHz (float p)
{
    if (! std::isfinite (p))
        return 0.0f;

    const float a = limit01 (p);
    return a <= 0.0005f ? 0.0f : 0.2f + 5.8f * a * a;
}

float bipolarDeadZone (float p)
{
    const float a = std::isfinite (p) ? limit01 (p) : 0.5f;
    const float b = a - 0.5f;

    if (std::abs (b) <= 0.01f)
        return 0.0f;

    // Taking off the zone's width first lets the result start from 0 at its edge and still reach 1
    // at the end: 0.75 gives 0.24 / 0.49, about 0.49.
    return (b > 0.0f ? 1.0f : -1.0f) * (std::abs (b) - 0.01f) / 0.49f;
}

float utilityGainDb (float p)
{
    const float a = std::isfinite (p) ? limit01 (p) : 0.5f;

    if (a <= 0.002f)
        return -1000.0f;

    const float v = bipolarDeadZone (a);
    // The two halves have different slopes: 0.75 gives about +11.8 dB, 0.25 about -29.4 dB.
    return v >= 0.0f ? 24.0f * v : 60.0f * v;
}

float stutterLoopRate (float p)
{
    // The fallback 7/12 zeroes the exponent below and so gives exactly 2 s. The 7.2 octaves of the
    // range put 1.0 three octaves higher, at 16 s.
    const float x = std::isfinite (p) ? limit01 (p) : 7.0f / 12.0f;
    return 2.0f * std::pow (2.0f, (x - 7.0f / 12.0f) * 7.2f);
}

float irToneAmount (float p)
{
    const float x = std::isfinite (p) ? limit01 (p) : 0.0f;
    const float v = 2.0f * x - 1.0f;
    return std::abs (v) < 0.005f ? 0.0f : v;
}

float irEarlyAmount (float p)
{
    const float x = std::isfinite (p) ? limit01 (p) : 0.0f;
    const float v = 0.95f * x;
    return v < 0.0005f ? 0.0f : v;
}

float irFeedbackAmount (float p) { return irEarlyAmount (p); }

// The crossovers clamp their value (NaN gives the bottom of the range) and meet their
// defaults exactly at the centre.
float multibandLowHz (float p)
{
    const float x = limit01 (p);
    return juce::exactlyEqual (x, 0.5f) ? 120.0f : 20.0f * std::pow (36.0f, x);
}

float multibandHighHz (float p)
{
    const float x = limit01 (p);
    return juce::exactlyEqual (x, 0.5f) ? 2500.0f : 500.0f * std::pow (25.0f, x);
}

float freqFromNorm (float p) { return 20.0f * std::pow (1000.0f, limit01 (p)); }

float normFromFreq (double hz)
{
    const double f = std::isnan (hz) ? 20.0 : std::clamp (hz, 20.0, 20000.0);
    return (float) std::clamp (std::log (f / 20.0) / std::log (1000.0), 0.0, 1.0);
}

float bipolar24 (float p)
{
    // Negative values and NaN give -24, but nothing caps the top: 1.5 would give 48.
    return p >= 0.0f ? (2.0f * p - 1.0f) * 24.0f : -24.0f;
}

float bipolar099 (float p)
{
    return p >= 0.0f ? (2.0f * p - 1.0f) * 0.99f : -0.99f;
}

float freq500x36 (float p) { return 500.0f * std::pow (36.0f, p); }

float delayTimeSeconds (float p) { return 0.001f + 1.999f * cube (p); }

float delayPredelaySeconds (float p) { return p > 0.0f ? 0.25f * square (p) : 0.0f; }

float reverbPredelaySeconds (float p) { return 0.15f * p; }

float irPredelaySeconds (float p) { return p > 0.0f && std::isfinite (p) ? 0.5f * square (p) : 0.0f; }

float chorusRateHz (float p) { return 0.02f + 7.98f * cube (p); }
float chorusDepthSeconds (float p) { return 0.006f * p; }
float chorusOffsetSeconds (float p) { return 0.002f + 0.023f * p; }
float phaserRateHz (float p) { return 0.02f + 7.98f * cube (p); }
float flangerRateHz (float p) { return 0.02f + 4.98f * cube (p); }
float flangerDelaySeconds (float p) { return 0.0003f + 0.0117f * p; }
float attackSeconds (float p) { return 0.0001f * std::pow (1000.0f, p); }
float releaseSeconds (float p) { return 0.01f * std::pow (100.0f, p); }
// The hold steps from 0 straight to about 1.03 ms at 0.004, so lengths in between cannot be
// reached.
float holdSeconds (float p) { return p < 0.004f ? 0.0f : 0.001f * std::pow (500.0f, p); }
float amFreqHz (float p) { return 0.5f + 99.5f * p; }

float tapeAgeHz (float p)
{
    // Falls as p rises, from 20000 Hz at 0 to 2400 Hz at 1, unlike the other frequency curves
    // here.
    return p >= 0.0f && std::isfinite (p) ? 20000.0f * std::pow (0.12f, p) : 20000.0f;
}

float freqShiftHz (float p)
{
    const float b = 2.0f * p - 1.0f;
    // Multiplying by |b| keeps the sign that plain squaring would lose: 0.25 gives b = -0.5 and
    // -250 Hz.
    return 1000.0f * b * std::abs (b);
}

float fineShiftHz (float p) { return (2.0f * p - 1.0f) * 20.0f; }
float bassMonoHz (float p) { return 500.0f * p; }
// Without the test a negative p would square to a positive number and raise the rate.
float gaterLfoRateHz (float p) { return p > 0.0f ? 0.1f + 19.9f * square (p) : 0.1f; }
float gaterStepRateHz (float p) { return p > 0.0f ? 0.1f + 63.9f * square (p) : 0.1f; }
float transientSpeed (float p) { return std::pow (4.0f, 2.0f * p - 1.0f); }
float gateAttackSeconds (float p) { return 0.0001f * std::pow (500.0f, p); }
float gateHoldSeconds (float p) { return 0.5f * p; }
float gateReleaseSeconds (float p) { return 0.005f * std::pow (200.0f, p); }
float pitchWindowSeconds (float p) { return 0.025f + 0.095f * p; }
float multibandTimeFactor (float p) { return 0.15f * std::pow (40.0f, p); }
float stutterRepeatSeconds (float p) { return 0.005f * std::pow (400.0f, p); }
float phaserCenterHz (float p) { return 120.0f * std::pow (20.0f, limit01 (p)); }
// The exponent is p squared, so 0.5 gives about 53 Hz. modShiftSquaredLog() relies on this form
// and on the base 50.
float distortionPreFiltHz (float p) { return 20.0f * std::pow (50.0f, square (p)); }
float exciterFreqHz (float p) { return 1000.0f * std::pow (10.0f, p); }

float noteRange12to120 (float p)
{
    return p > 0.0f ? 12.0f + 108.0f * std::min (p, 1.0f) : 12.0f;
}

float combHzFromNorm (float p)
{
    return 440.0f * std::pow (2.0f, (noteRange12to120 (p) - 69.0f) / 12.0f);
}

float rootHzFromNorm (float p)
{
    // The 11.5 offset puts whole notes at the centres of the 85 equal steps that noteFromNorm()
    // rounds to: 0.5 gives note 54, about 185 Hz, in both.
    return 440.0f * std::pow (2.0f, (85.0f * limit01 (p) + 11.5f - 69.0f) / 12.0f);
}

int noteFromNorm (float p)
{
    const float x = limit01 (p);
    // Rounding can leave the range at either end, hence the clamp: 0 gives -1 and becomes 0, while
    // 1 gives 85 and becomes 84, note 96.
    return 12 + std::clamp ((int) std::round (x * 85.0f - 0.5f), 0, 84);
}
} // namespace fx
} // namespace palix
