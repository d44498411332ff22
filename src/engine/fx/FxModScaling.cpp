/*
 * Moves a 0..1 parameter value so that the frequency or time behind it shifts by a number of
 * semitones. destModSpec() and fxParamModSpec() describe a destination as a ModScaleSpec, and
 * applyModShift() later picks the arithmetic by the spec's kind. Exponential curves need a plain
 * addition, the squared one an addition to the square, and other curves a numeric search on the
 * mapping itself. Kinds with no case of their own only have the value limited to 0..1.
 */
#include "engine/fx/FxModScaling.h"
#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
float clamp01 (float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; // NaN gives 0
}

float clampShift (float semitones) noexcept
{
    // The limit is 20 octaves either way, which keeps exp2() finite. Infinity counts as no shift,
    // not as the largest one.
    return std::isfinite (semitones) ? std::clamp (semitones, -240.0f, 240.0f) : 0.0f;
}

ModScaleSpec mappingSpec (float (*f) (float), float direction) noexcept
{
    ModScaleSpec s;
    s.kind = ModScaleSpec::mappingFunction;
    s.mapping = f;
    s.direction = direction;
    return s;
}

ModScaleSpec ofKind (uint32_t kind) noexcept
{
    ModScaleSpec s;
    s.kind = kind;
    return s;
}

ModScaleSpec syncedSpec() noexcept
{
    ModScaleSpec s;
    s.tempoSynced = 1;
    return s;
}

// The top of the cut-offs that stay below the Nyquist frequency.
float cutoffTop (float sampleRate) noexcept
{
    const float sr = std::isfinite (sampleRate) && sampleRate > 0.0f ? sampleRate : 44100.0f;
    // The 18 kHz cap rules from a 40 kHz sample rate upward; at 32 kHz the top is 14400 Hz.
    return std::min (0.45f * sr, 18000.0f);
}

// The direction concerns the physical value, not the parameter. Times use falls, so 12 semitones
// up halve them; tapeAgeHz() uses rises although its parameter has to go down for that.
constexpr float rises = 1.0f, falls = -1.0f;
} // namespace

ModScaleSpec destModSpec (int d) noexcept
{
    if (d == 61 || d == 62)
        return fx::makeOctaveRangeSpec (20.0f, 20000.0f);
    if (d >= 33 && d <= 36)
        return ofKind (ModScaleSpec::operatorFreq);
    if (d >= 668 && d <= 671)
        return ofKind (ModScaleSpec::crunch);
    if (d >= 700 && d <= 703)
        return ofKind (ModScaleSpec::frequencyShift);
    return {};
}

namespace fx
{
ModScaleSpec makeOctaveRangeSpec (float lo, float hi) noexcept
{
    ModScaleSpec s;
    // NaN fails these comparisons as well, so log2() below sees only a finite ratio above 1.
    // Otherwise the spec stays at its defaults, for instance when a very low sample rate puts the
    // cut-off's top under its bottom.
    if (lo > 0.0f && lo < hi && std::isfinite (hi))
    {
        s.kind = ModScaleSpec::octaveRange;
        s.octaves = std::log2 (hi / lo);
    }
    return s;
}

ModScaleSpec fxParamModSpec (int type, int index, bool tempoSynced, float sampleRate, const float* values) noexcept
{
    // REVERB is absent here because its synced parameter has index 7 and depends on the algorithm,
    // which its own case checks.
    if (index == 0 && tempoSynced)
        switch (type)
        {
            case fxtype::delay: case fxtype::chorus: case fxtype::phaser:
            case fxtype::flanger: case fxtype::gater: case fxtype::stutter:
                return syncedSpec();
            default:
                break;
        }

    const bool given = values != nullptr;
    // When values is given it must hold at least ten entries, since this is read for every type
    // that gets here.
    const float p9 = given ? values[9] : 0.0f;

    switch (type)
    {
        case fxtype::delay:
            if (index == 0) return mappingSpec (delayTimeSeconds, falls);
            if (index == 2) return makeOctaveRangeSpec (800.0f, cutoffTop (sampleRate));
            if (index == 9) return mappingSpec (delayPredelaySeconds, falls);
            break;

        case fxtype::reverb:
        {
            // Without values the algorithm counts as 0, so index 4 is the pre-delay and index 7
            // gets no scaling.
            const bool ir = reverbAlgorithm (given ? values[5] : 0.0f) == 4;
            if (index == 4 && ! ir) return mappingSpec (reverbPredelaySeconds, falls);
            if (index == 7 && ir) return tempoSynced ? syncedSpec() : mappingSpec (irPredelaySeconds, falls);
            break;
        }

        case fxtype::chorus:
            if (index == 0) return mappingSpec (chorusRateHz, rises);
            if (index == 1) return mappingSpec (chorusDepthSeconds, falls);
            if (index == 4) return mappingSpec (chorusOffsetSeconds, falls);
            break;

        case fxtype::phaser:
            if (index == 0) return mappingSpec (phaserRateHz, rises);
            // Two end points are enough because the curve is purely exponential: equal steps of
            // the value are equal parts of its log2(20), about 4.32 octaves.
            if (index == 4) return makeOctaveRangeSpec (phaserCenterHz (0.0f), phaserCenterHz (1.0f));
            break;

        case fxtype::flanger:
            if (index == 0) return mappingSpec (flangerRateHz, rises);
            if (index == 3) return mappingSpec (flangerDelaySeconds, falls);
            break;

        case fxtype::distortion:
            if (index == 4)
            {
                auto s = ofKind (ModScaleSpec::squaredLog);
                s.octaves = std::log2 (50.0f);
                return s;
            }
            if (index == 5) return makeOctaveRangeSpec (2000.0f, cutoffTop (sampleRate));
            break;

        case fxtype::compression:
            if (index == 2) return mappingSpec (attackSeconds, falls);
            if (index == 3) return mappingSpec (releaseSeconds, falls);
            break;

        case fxtype::degrade:
            if (index == 2) return mappingSpec (amFreqHz, rises);
            if (index == 8 && given && std::isfinite (p9) && p9 >= 0.5f) return mappingSpec (tapeAgeHz, rises);
            break;

        case fxtype::filter:
            if (index == 1) return makeOctaveRangeSpec (freqFromNorm (0.0f), freqFromNorm (1.0f));
            break;

        case fxtype::eq:
            if (index == 0) return makeOctaveRangeSpec (freqFromNorm (0.0f), freqFromNorm (1.0f));
            break;

        case fxtype::freqshift:
            if (index == 0) return mappingSpec (freqShiftHz, rises);
            if (index == 1) return mappingSpec (fineShiftHz, rises);
            break;

        case fxtype::utility:
            if (index == 1)
            {
                auto s = mappingSpec (bassMonoHz, rises);
                // With this floor a setting of 1 Hz or less is not modulated, and a higher one
                // cannot be shifted down onto it.
                s.floorValue = 1.0f;
                s.hasFloor = 1;
                return s;
            }
            break;

        case fxtype::gater:
            // The curve has to be the one for the current mode, as the same value means a
            // different rate in each.
            if (index == 0) return mappingSpec (given && p9 >= 0.5f ? gaterStepRateHz : gaterLfoRateHz, rises);
            break;

        case fxtype::transient:
            if (index == 8) return mappingSpec (transientSpeed, rises);
            break;

        case fxtype::gate:
            if (index == 1) return mappingSpec (gateAttackSeconds, falls);
            if (index == 2) return mappingSpec (gateHoldSeconds, falls);
            if (index == 3) return mappingSpec (gateReleaseSeconds, falls);
            break;

        case fxtype::pitch:
            if (index == 2) return mappingSpec (pitchWindowSeconds, falls);
            break;

        case fxtype::exciter:
            if (index == 1) return makeOctaveRangeSpec (exciterFreqHz (0.0f), exciterFreqHz (1.0f));
            break;

        case fxtype::multiband:
            if (index == 1) return mappingSpec (multibandTimeFactor, falls);
            if (index == 6) return makeOctaveRangeSpec (multibandLowHz (0.0f), multibandLowHz (1.0f));
            if (index == 7) return makeOctaveRangeSpec (multibandHighHz (0.0f), multibandHighHz (1.0f));
            break;

        case fxtype::stutter:
            if (index == 0) return mappingSpec (stutterRepeatSeconds, falls);
            break;

        case fxtype::dynamics:
            if (index == 1) return mappingSpec (attackSeconds, falls);
            if (index == 2) return mappingSpec (releaseSeconds, falls);
            if (index == 3) return mappingSpec (holdSeconds, falls);
            break;

        case fxtype::resonator:
        {
            // Without values, index 7 is taken as free and index 2 is scaled too; with them, index
            // 2 is scaled only while value 9 is below 0.5.
            const bool freeMode = ! given || p9 >= 0.5f;
            if (index == 7)
                return freeMode ? makeOctaveRangeSpec (combHzFromNorm (0.0f), combHzFromNorm (1.0f))
                                : makeOctaveRangeSpec (rootHzFromNorm (0.0f), rootHzFromNorm (1.0f));
            if (index == 2 && (! given || p9 < 0.5f))
                return makeOctaveRangeSpec (freqFromNorm (0.0f), freqFromNorm (1.0f));
            break;
        }

        default:
            break;
    }
    return {};
}

float modShiftSquaredLog (float value, float semitones) noexcept
{
    const float v = clamp01 (value);
    // The frequency is 20 * 50^(v^2), so octaves add up in v squared. From 0.5, 12 semitones give
    // 0.25 + 0.177 = 0.427, whose root is about 0.654: the frequency goes from about 53 to 106 Hz.
    const float r = clamp01 (v * v + clampShift (semitones) / (12.0f * std::log2 (50.0f)));
    return std::sqrt (r);
}

float modShiftByMapping (const ModScaleSpec& spec, float value, float semitones) noexcept
{
    const float v = clamp01 (value);
    if (spec.mapping == nullptr)
        return v;
    const auto f = spec.mapping;
    const float y = f (v);
    // Zero stays zero under any factor, so there is nothing to shift, as at the centre of
    // freqShiftHz().
    if (y == 0.0f || ! std::isfinite (y) || (spec.hasFloor != 0 && y <= spec.floorValue))
        return v;

    const float f0 = f (0.0f), f1 = f (1.0f);
    float lo = std::min (f0, f1);
    const float hi = std::max (f0, f1);
    // Compared at the ends only, so the mapping must not change direction in between.
    const bool rising = f0 <= f1;
    // Lifts the bottom just above the floor, to about 1.0001 for a floor of 1, so the target
    // itself never counts as being on it.
    if (spec.hasFloor != 0)
        lo = std::max (lo, spec.floorValue * 1.0001f + 0.000001f);

    // A negative value keeps its sign and moves away from zero for a factor above 1: -250 Hz up an
    // octave becomes -500 Hz. For a delay of 0.5 s the same 12 semitones give 0.25 s, moving the
    // value from about 0.63 to 0.5.
    const float target = std::clamp (y * std::exp2 (clampShift (semitones) * spec.direction / 12.0f), lo, hi);
    if (spec.hasFloor == 0)
    {
        if (target >= hi)
            return rising ? 1.0f : 0.0f;
        if (target <= lo)
            return rising ? 0.0f : 1.0f;
    }

    // Bisection: a stays on the side of the target where the curve starts and b on the side where
    // it ends, for rising and falling mappings alike.
    float a = 0.0f, b = 1.0f;
    for (int round = 0; round < 40; ++round)
    {
        const float m = (a + b) * 0.5f;
        // Stops early once no float lies strictly between the two ends.
        if (! (m > a && m < b))
            break;
        if ((f (m) < target) == rising)
            a = m;
        else
            b = m;
    }
    // The nearer side matters where a mapping jumps: a target inside the gap of holdSeconds() ends
    // at either 0 or about 1.03 ms.
    return std::abs (f (b) - target) < std::abs (f (a) - target) ? b : a;
}

float applyModShift (const ModScaleSpec& spec, float value, float semitones) noexcept
{
    switch (spec.kind)
    {
        case ModScaleSpec::octaveRange:
            if (spec.octaves > 0.0f)
                return clamp01 (value + clampShift (semitones) / (12.0f * spec.octaves));
            return clamp01 (value);
        case ModScaleSpec::squaredLog:
            return modShiftSquaredLog (value, semitones);
        case ModScaleSpec::mappingFunction:
            return modShiftByMapping (spec, value, semitones);
        // operatorFreq, crunch and frequencyShift end here, so their semitones have no effect in
        // this function.
        default:
            return clamp01 (value);
    }
}
} // namespace fx
} // namespace palix
