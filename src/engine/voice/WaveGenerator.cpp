/*
 * Produces an operator's output one sample at a time and looks after its phases, table level and
 * unison copies. nextSample passes control to the audio input, noise, pluck, formant, wavetable or
 * sampler source if one is selected, and otherwise reads the harmonic table itself. Table changes
 * go through installTable, which crossfades by way of oldMip and xfadePos, or installTableNow,
 * which doesn't. Cycle wraps are reported in syncOffset, the kind of offset syncRestart takes.
 * resetForNote drops the table, so the harmonic path stays silent until one is installed again.
 */
#include "engine/voice/Operator.h"
#include "engine/voice/VectorPhase.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    // Moves the crossfade from the level that played before on by one sample.
    inline void stepMipCrossfade (Operator& op) noexcept
    {
        if (op.oldMip == nullptr)
            return;
        // xfadePos is the weight of the new level. Clearing oldMip ends the second table read and
        // lets installTable accept a different table again.
        op.xfadePos += op.xfadeInc;
        if (op.xfadePos >= 1.0f)
        {
            op.xfadePos = 1.0f;
            op.oldMip = nullptr;
        }
    }
} // namespace

float Operator::nextSample (float pm) noexcept
{
    // A negative offset means that no cycle wrapped during this sample.
    syncOffset = -1.0f;

    if (isAudioIn != 0)
    {
        // A pending fade would otherwise stay frozen while this source plays, and installTable
        // would keep refusing tables.
        oldMip = nullptr;
        xfadePos = 1.0f;
        outL = inL;
        outR = inR;
        out = (inL + inR) * 0.5f;
        return out;
    }
    if (isNoise != 0)
    {
        oldMip = nullptr;
        xfadePos = 1.0f;
        out = outL = outR = noise.next();
        return out;
    }
    if (isPluck != 0)
        return nextPluckSample (pm);
    if (isFormant != 0)
        return nextFormantSample (pm);

    if (wavetable.isWavetable != 0)
        return nextWavetableSample (pm);
    if (sampler.mode != 0)
        return nextSamplerSample (pm);

    if (table == nullptr || mip == nullptr || ! (freq > 0.0f) || ! std::isfinite (freq))
    {
        xfadePos = 1.0f;
        oldMip = nullptr;
        out = outL = outR = 0.0f;
        return out;
    }

    const float pmCycles = phaseModCycles (pm);

    if (unisonCount < 2)
    {
        const float p = readPhase (phase, pmCycles);
        float v = readLevel (mip, p);
        if (oldMip != nullptr)
        {
            const float w = readLevel (oldMip, p);
            v = w + (v - w) * xfadePos;
            stepMipCrossfade (*this);
        }

        // The table is read before the phase moves, so the start phase itself is heard. Phase 0.95
        // with increment 0.1 wraps to 0.05 and sets syncOffset to 0.5 samples.
        advanceSyncedPhase (phase, freq / sampleRate, syncOffset);
        out = outL = outR = v;
        return out;
    }

    refreshUnisonIncrements();

    // The copies four at a time; the sums then run in copy order, as one by one.
    const float* fadeFrom = oldMip;
    // Taken once so that the copies share one weight; the fade moves on after the loop, once per
    // sample whatever the count.
    const float fade = xfadePos;
    alignas (16) float v[maxUnison], vl[maxUnison], vr[maxUnison];
    const __m128 cycles = _mm_set1_ps (pmCycles);
    const float* const levels[4] = { mip, mip, mip, mip };
    const float* const fadeLevels[4] = { fadeFrom, fadeFrom, fadeFrom, fadeFrom };
    // Each pass loads and stores four copies even if fewer remain, so the copy arrays need room up
    // to the next multiple of four.
    for (int k = 0; k < unisonCount; k += 4)
    {
        const __m128 phases = _mm_loadu_ps (unisonPhase + k);
        const __m128 p = vec::readPhase (phases, cycles);
        __m128 x = vec::readLevels (levels, p);
        if (fadeFrom != nullptr)
        {
            const __m128 w = vec::readLevels (fadeLevels, p);
            x = _mm_add_ps (w, _mm_mul_ps (_mm_sub_ps (x, w), _mm_set1_ps (fade)));
        }
        // Copies past the count keep their phases.
        alignas (16) static const int32_t laneIndex[4] = { 0, 1, 2, 3 };
        const __m128 live = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_load_si128 ((const __m128i*) laneIndex),
                                                               _mm_set1_epi32 (unisonCount - k)));
        _mm_storeu_ps (unisonPhase + k,
                       vec::select (live, vec::nextUnisonPhase (phases, _mm_loadu_ps (unisonInc + k)), phases));
        _mm_store_ps (v + k, x);
        _mm_store_ps (vl + k, _mm_mul_ps (x, _mm_loadu_ps (unisonPanL + k)));
        _mm_store_ps (vr + k, _mm_mul_ps (x, _mm_loadu_ps (unisonPanR + k)));
    }
    float s = 0.0f, l = 0.0f, r = 0.0f;
    for (int k = 0; k < unisonCount; ++k)
    {
        s += v[k];
        l += vl[k];
        r += vr[k];
    }

    stepMipCrossfade (*this);
    // The detuned copies wrap at different times, so sync follows a separate phase at the
    // undetuned pitch.
    if (syncTrack != 0)
        advanceSyncedPhase (syncPhase, freq / sampleRate, syncOffset);

    return setUnisonOutput (s, l, r);
}

void Operator::refreshUnisonIncrements() noexcept
{
    // The increments are cached: a new freq or sampleRate reaches the copies only once unisonDirty
    // is set.
    if (unisonDirty == 0)
        return;
    const float base = freq / sampleRate;
    for (int k = 0; k < maxUnison; ++k)
        unisonInc[k] = unisonRatio[k] * base;
    unisonDirty = 0;
}

float Operator::setUnisonOutput (float sum, float left, float right) noexcept
{
    out = unisonGain * sum;
    // A centred copy has pan gains of 0.707, and the root of 2 brings it back to the level of the
    // mono sum.
    outL = unisonGain * 1.4142135f * left;
    outR = unisonGain * 1.4142135f * right;
    return out;
}

void Operator::pickMip (float f) noexcept
{
    if (table == nullptr)
    {
        mip = nullptr;
        return;
    }

    // Level i reaches up to 40 * 2^i Hz: 100 Hz gives level 2, with mipLow 80 and mipHigh 160.
    // Level 9 also takes whatever lies above its 20480 Hz.
    int i = 0;
    if (f <= 40.0f)
    {
        mipLow = 0.0f;
    }
    else
    {
        float b = 40.0f;
        while (f > b && i < 9)
        {
            b *= 2.0f;
            ++i;
        }
        // Here i is 0 only for a NaN frequency, which fails both comparisons; the test avoids a
        // negative shift.
        mipLow = i == 0 ? 0.0f : 40.0f * (float) (1 << (i - 1));
    }
    mipHigh = 40.0f * (float) (1 << i);
    mipLevel = i;
    mip = table->level (i);
}

void Operator::setUnison (int count, float detuneAmount) noexcept
{
    const int n = std::clamp (count, 1, maxUnison);
    if (n == unisonCount && std::abs (detuneAmount - detune) <= 1.0e-6f)
        return;

    const bool countChanged = n != unisonCount;
    detune = detuneAmount;
    unisonCount = n;
    unisonDirty = 1;

    if (n == 1)
    {
        unisonRatio[0] = unisonPanL[0] = unisonPanR[0] = 1.0f;
        unisonGain = 1.0f;
    }
    else
    {
        constexpr float pi = 3.14159265358979f;
        for (int k = 0; k < n; ++k)
        {
            // Spreads the copies over the seven table entries: with four copies, copy 1 has e = 2
            // and gets entry 2 exactly. Capping j at 5 lets the last copy, e = 6, reach entry 6
            // without reading beyond it.
            const float e = 6.0f * (float) k / (float) (n - 1);
            const int j = std::min ((int) e, 5);
            const float t = unisonDetuneTable[j] + (unisonDetuneTable[j + 1] - unisonDetuneTable[j]) * (e - (float) j);
            unisonRatio[k] = t * detune + 1.0f;
            // The pan angle runs from 15.75 to 74.25 degrees, so the outer copies stop short of
            // hard left and right.
            const float theta = ((2.0f * (float) k / (float) (n - 1) - 1.0f) * 0.65f + 1.0f) * 0.25f * pi;
            unisonPanL[k] = std::cos (theta);
            unisonPanR[k] = std::sin (theta);
        }
        unisonGain = 1.0f / std::sqrt ((float) n);
    }

    // A change of detune alone keeps the running phases and so causes no jump.
    if (countChanged)
        randomiseUnisonPhases();
}

void Operator::randomiseUnisonPhases() noexcept
{
    for (int k = 0; k < maxUnison; ++k)
    {
        phaseSeed = xorshift32 (phaseSeed);
        const float u = (float) (phaseSeed & 0xFFFFFFu) * (1.0f / 16777216.0f);
        const float p = wrapPhase (startPhase + phaseRandom * u);
        unisonPhase[k] = unisonStart[k] = p;
    }
}

void Operator::resetForNote() noexcept
{
    syncOffset = -1.0f;
    randomiseUnisonPhases();
    // Has to follow the new random phases, because syncRestart returns the main phase to this
    // value.
    startPhaseUsed = unisonStart[0];
    phase = syncPhase = unisonCount > 1 ? startPhase : unisonStart[0];
    out = outL = outR = 0.0f;
    // With no level left from the last note, the first installTable starts without a crossfade.
    table = nullptr;
    mip = nullptr;
    oldMip = nullptr;
    xfadePos = 1.0f;
    resetPluckStrings();
    formant.resetForNote();

    sampler.seed (fmix32 (noteSeed + 1035486403u));
    wavetable.reset();
}

bool Operator::installTable (const HarmonicTable* newTable) noexcept
{
    if (newTable == table)
        return true;
    // Only one fade runs at a time. On false nothing has changed, and the caller has to offer the
    // table again.
    if (oldMip != nullptr)
        return false;

    const float* previous = mip;
    table = newTable;
    pickMip (freq);
    if (previous != nullptr && previous != mip)
    {
        // This level belongs to the previous table, which must stay alive until the fade ends
        // after 3 ms, or 144 samples at 48 kHz.
        oldMip = previous;
        xfadePos = 0.0f;
        xfadeInc = 1.0f / std::max (1.0f, 0.003f * sampleRate);
    }
    return true;
}

void Operator::installTableNow (const HarmonicTable* newTable) noexcept
{
    oldMip = nullptr;
    xfadePos = 1.0f;
    if (newTable == table)
        return;
    table = newTable;
    pickMip (freq);
}

void Operator::syncRestart (float masterOffset) noexcept
{
    if (sampler.mode == 1)
    {
        sampler.resetPlayheads (sampler.cur, sampler.heads);
        return;
    }
    if (sampler.mode != 0 || isAudioIn != 0 || isNoise != 0 || isPluck != 0 || ! (freq > 0.0f))
        return;
    if (mip == nullptr && isFormant == 0 && wavetable.isWavetable == 0)
        return;
    // The restart accounts for the time since the master's wrap: increment 0.01 and offset 0.4
    // land 0.004 past the start phase. Copies scale this by their own ratio.
    const float t = freq / sampleRate * masterOffset;
    phase = wrapPhase (startPhaseUsed + t);
    if (unisonCount > 1)
        for (int k = 0; k < unisonCount; ++k)
            unisonPhase[k] = wrapPhase (unisonStart[k] + t * unisonRatio[k]);
}

} // namespace palix
