/*
 * Turns parameters, modulation and key tracking into settings for the noise, pluck and formant
 * generators of one operator, and manages the delay-line memory that the plucks run in.
 * setUpSynthSources works on one operator at a time, hands the values to the source that plays and
 * switches the other two off. The pluck lines all sit in one buffer sized by preparePluckMemory,
 * with two halves per operator. pluckHalf records which half an operator's lines point into, and
 * flipPluckHalf changes it without allocating.
 */
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    // Parameter slots of the NOISE, PLUCK and FORMANT settings (+ operator index).
    namespace sourceSlot
    {
        constexpr int ncolour = 77, crunch = 81, tilt = 85;
        constexpr int pdecay = 110, pbright = 114, pexcite = 118, ppick = 122, pstretch = 126;
        constexpr int vowel = 130, fshift = 134, fres = 138, breath = 142;
    } // namespace sourceSlot

    // Their modulation destinations (+ operator index).
    namespace sourceDest
    {
        constexpr int vowel = 655, crunch = 668, tilt = 672;
        constexpr int pdecay = 684, pbright = 688, ppick = 692, pstretch = 696;
        constexpr int fshift = 700, fres = 704, breath = 708;
    } // namespace sourceDest

    constexpr int sourceNoise = 1, sourcePluck = 3, sourceFormant = 4;

    // NaN and infinity give choice 0. The clamp comes before rounding so that a huge value still
    // fits an int; halves round away from zero, so 2.5 gives 3.
    int nearestChoice (float v) noexcept
    {
        return std::isfinite (v) ? (int) std::lround (std::clamp (v, -1.0e6f, 1.0e6f)) : 0;
    }

    // value + modulation clamped to 0..1, or the value itself without modulation.
    float withUnitMod (float value, float modulation) noexcept
    {
        return modulation != 0.0f ? std::clamp (value + modulation, 0.0f, 1.0f) : value;
    }

    float keyTrackSemitones (float amount) noexcept
    {
        return std::isfinite (amount) ? std::clamp (amount, -240.0f, 240.0f) : 0.0f;
    }
} // namespace

void PALIXVoice::setUpSynthSources (int k, int source, float f, int n) noexcept
{
    const float* mod = modValues;
    auto& op = ops[k];

    // Tilt: while it is modulated (and in the block after) a change glides over the block.
    const float tiltMod = mod[sourceDest::tilt + k];
    // Reads the flag of the previous block, so it must come before the next line overwrites it.
    // Both run whatever the source is, which keeps the flag current while noise is off.
    const bool refilter = tiltMod != 0.0f || tiltModulated[k] != 0;
    tiltModulated[k] = tiltMod != 0.0f ? 1 : 0;

    // Each source's settings are read only for the source that plays; the others are
    // told they are off.
    op.isNoise = source == sourceNoise ? 1 : 0;
    if (source == sourceNoise)
    {
        float tilt = param (sourceSlot::tilt + k, 0.0f);
        // The factor 2 lets a modulation of 1 cross the whole -1..1 range: tilt 0.2 with
        // modulation 0.5 gives 1.2, kept at 1.
        if (tiltMod != 0.0f)
            tilt = std::clamp (tilt + 2.0f * tiltMod, -1.0f, 1.0f);

        // Crunch: key tracking moves the hold rate with the key (one unit of crunch spans
        // the 22050 to 100 Hz range).
        float crunch = withUnitMod (param (sourceSlot::crunch + k, 0.0f), mod[sourceDest::crunch + k]);
        const float crunchKey = keyTrack.amounts[(size_t) (4 + k)];
        // log2 (220.5) is about 7.79 octaves, or 93.4 semitones, so 12 semitones of tracking lower
        // crunch by about 0.128. The small lower limit keeps tracking from turning crunch fully
        // off, and a crunch of 0 stays 0.
        if (crunchKey != 0.0f && crunch > 0.0f)
            crunch = std::clamp (crunch - keyTrackSemitones (crunchKey) / (12.0f * std::log2 (220.5f)), 0.000001f, 1.0f);
        op.noise.setup (nearestChoice (param (sourceSlot::ncolour + k, 0.0f)), crunch, tilt, f, op.sampleRate,
                        refilter ? n : 0);
    }

    if (source == sourcePluck)
    {
        const float pickMod = mod[sourceDest::ppick + k], stretchMod = mod[sourceDest::pstretch + k];
        const float decay = applyModSkewed (param (sourceSlot::pdecay + k, 1.5f), mod[sourceDest::pdecay + k], { 0.05f, 20.0f, 1.5f });
        const float bright = withUnitMod (param (sourceSlot::pbright + k, 0.5f), mod[sourceDest::pbright + k]);
        const float pick = withUnitMod (param (sourceSlot::ppick + k, 0.25f), pickMod);
        const float stretch = withUnitMod (param (sourceSlot::pstretch + k, 0.0f), stretchMod);
        op.setupPluck (true, nearestChoice (param (sourceSlot::pexcite + k, 0.0f)), decay, bright, pick, stretch,
                       pickMod != 0.0f, stretchMod != 0.0f);
    }
    else
        op.setupPluck (false, 0, 1.5f, 0.5f, 0.25f, 0.0f, false, false);

    if (source == sourceFormant)
    {
        const float vowel = 4.0f * mod[sourceDest::vowel + k] + param (sourceSlot::vowel + k, 0.0f);
        float shift = param (sourceSlot::fshift + k, 0.0f);
        if (mod[sourceDest::fshift + k] != 0.0f)
            shift = std::clamp (shift + 24.0f * mod[sourceDest::fshift + k], -12.0f, 12.0f);
        const float shiftKey = keyTrack.amounts[(size_t) (8 + k)];
        // Added after the clamp, so key tracking can carry the shift beyond the 12 semitones that
        // limit the modulated value.
        if (shiftKey != 0.0f)
            shift += keyTrackSemitones (shiftKey);
        const float resonance = withUnitMod (param (sourceSlot::fres + k, 1.0f / 3.0f), mod[sourceDest::fres + k]);
        const float breath = withUnitMod (param (sourceSlot::breath + k, 0.0f), mod[sourceDest::breath + k]);
        op.setupFormant (true, vowel, shift, resonance, breath, n);
    }
    else
        op.setupFormant (false, 0.0f, 0.0f, 1.0f / 3.0f, 0.0f, n);
}

void PALIXVoice::preparePluckMemory()
{
    const double sr = std::max (sampleRate, 1.0);
    // One period at 20 Hz plus 8 spare samples: 2213 at 44100 Hz.
    pluckLineLength = (int32_t) std::ceil (sr / 20.0) + 8;
    // 4 operators x 2 halves x 8 lines make 64. Assigning may move the buffer, so each operator's
    // lines must be attached again below.
    pluckMemory.assign ((size_t) pluckLineLength * 64u, 0.0f);
    for (int k = 0; k < 4; ++k)
    {
        pluckHalf[k] = 0;
        attachPluckLines (k);
        for (auto& s : ops[k].pluck)
            s.cachedFreq = -1.0f;
        ops[k].formant.valid = 0;
        ops[k].formant.first = 1;
    }
}

void PALIXVoice::attachPluckLines (int k) noexcept
{
    if (pluckMemory.empty() || k < 0 || k > 3)
        return;
    float* half = pluckMemory.data() + (size_t) (2 * k + pluckHalf[k]) * 8u * (size_t) pluckLineLength;
    for (int m = 0; m < Operator::maxUnison; ++m)
        ops[k].pluck[m].attachLine (half + (size_t) m * (size_t) pluckLineLength, pluckLineLength);
}

void PALIXVoice::flipPluckHalf (int k) noexcept
{
    if (k < 0 || k > 3)
        return;
    // Only the pointers move: the samples in the half left behind are neither copied nor cleared
    // here.
    pluckHalf[k] ^= 1;
    attachPluckLines (k);
}

} // namespace palix
