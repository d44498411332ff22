/*
 * Turns an operator's phase into wavetable output, one sample at a time. Reader::setup runs once
 * per block and fixes the ramp ends, the warp mode and the table; nextWavetableSample then steps
 * the ramps, picks a mip level if something changed, reads through sample and readFrame, and
 * finally moves the crossfade on. The reader holds plain pointers and frees nothing, so both the
 * current and the fading table must outlive their use here.
 */
#include "engine/voice/WavetableGenerator.h"

#include "engine/voice/Operator.h"
#include "engine/voice/WavetableStore.h"

#include <algorithm>
#include <cmath>

namespace palix::wt
{

namespace
{
    // Infinity becomes 0 too, not the nearer limit, so callers can turn the result into an index.
    inline float unit (float v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f; }

    inline float crossfadeStep (float sampleRate) noexcept
    {
        // At 44100 Hz the step is 1 / 132.3, so a fade ends on its 133rd step; a non-finite or
        // tiny rate gives a step of 1.
        const float sr = std::isfinite (sampleRate) ? sampleRate : 0.0f;
        return 1.0f / std::max (sr * 0.003f, 1.0f);
    }
} // namespace

float warpPhase (int mode, float a, float p) noexcept
{
    switch (mode)
    {
        case 0:
            return p + (p * p * (3.0f - 2.0f * p) - p) * a;
        case 1:
        {
            // With a = 1 the factor is 8, so p = 0.3 gives 2.4 and reads at 0.4.
            const float x = (7.0f * a + 1.0f) * p;
            const float r = x - std::floor (x);
            return r >= 1.0f ? 0.0f : r;
        }
        case 2:
        {
            const float m = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
            return p + (m - p) * a;
        }
        case 3:
        {
            // p = 0.3 falls in step 4 (4.8 rounded down), whose centre is 0.25 + 0.03125 =
            // 0.28125.
            const float q = std::floor (16.0f * p) / 16.0f + 1.0f / 32.0f;
            return p + (q - p) * a;
        }
        default:
            return p;
    }
}

void Reader::setup (bool on, const Data* table, const ReaderParams& p, int rampLength, float sampleRate) noexcept
{
    isWavetable = on ? 1 : 0;
    if (! on)
    {
        xfadePos = 1.0f;
        oldData = data = nullptr;
        rampStarted = 0;
        dirty = 1;
        return;
    }

    setData (table, sampleRate);

    const float position = unit (p.position), amount = unit (p.warp), width = unit (p.spread);
    // After a reset or an off block both ends equal the new settings, so a note starts on them
    // instead of gliding from stale values.
    if (rampStarted != 0)
    {
        posFrom = posTo;
        warpFrom = warpTo;
        spreadFrom = spreadTo;
    }
    else
    {
        posFrom = position;
        warpFrom = amount;
        spreadFrom = width;
        rampStarted = 1;
    }
    posTo = position;
    warpTo = amount;
    spreadTo = width;
    warpMode = std::clamp (p.warpMode, 0, 3);
    rampPos = 0.0f;
    rampInc = 1.0f / (float) std::max (rampLength, 1);
    dirty = 1;
}

void Reader::setData (const Data* table, float sampleRate) noexcept
{
    if (table == data)
        return;
    // Without two tables to blend, or while the source is off, the switch is immediate.
    if (data != nullptr && table != nullptr && isWavetable != 0)
    {
        oldData = data;
        xfadePos = 0.0f;
        xfadeInc = crossfadeStep (sampleRate);
    }
    else
    {
        oldData = nullptr;
        xfadePos = 1.0f;
    }
    data = table;
    dirty = 1;
}

void Reader::reset() noexcept
{
    data = oldData = nullptr;
    xfadePos = 1.0f;
    rampStarted = 0;
    dirty = 1;
}

float Reader::readFrame (const Data* table, float position, float phase) const noexcept
{
    if (table == nullptr || table->frameCount <= 0)
        return 0.0f;

    const float x = unit (phase) * 2048.0f;
    int i = (int) x;
    float t = x - (float) i;
    // Phase 1.0, which MIRROR reaches at its fold, lands on 2048; reading from 2047 with t = 1
    // yields the guard sample and stays inside the level.
    if (i >= 2048)
    {
        i = 2047;
        t = 1.0f;
    }
    const int level = std::clamp (mipLevel, 0, HarmonicTable::numLevels - 1);
    const auto read = [table, level, i, t] (int frame)
    {
        const float* s = table->level (frame, level);
        return s[i] + (s[i + 1] - s[i]) * t;
    };

    const int c = table->frameCount;
    if (c == 1)
        return read (0);

    // Three frames at position 0.75 give d = 1.5, an even mix of frames 1 and 2. Position 1 is
    // read as frame c - 2 with full weight on the next, so e + 1 never passes the last frame.
    const float d = (float) (c - 1) * unit (position);
    int e = (int) d;
    float between = d - (float) e;
    if (e >= c - 1)
    {
        e = c - 2;
        between = 1.0f;
    }
    const float a = read (e);
    if (between == 0.0f)
        return a;
    return a + (read (e + 1) - a) * between;
}

float Reader::sample (float phase, float position) const noexcept
{
    if (warp > 0.0f)
        phase = warpPhase (warpMode, warp, phase);
    float v = readFrame (data, position, phase);
    if (oldData != nullptr)
    {
        const float o = readFrame (oldData, position, phase);
        v = o + (v - o) * xfadePos;
    }
    return v;
}

void Reader::chooseLevel (float f, bool unison) noexcept
{
    // Taking the larger ramp end covers the whole block, so the level need not follow the warp
    // sample by sample.
    const float w = std::max (warpFrom, warpTo);
    float raised = w;
    // For BEND, SYNC and MIRROR, raised + 1 is the steepest slope of the bent phase: 1.5, 8 and 2
    // at full warp.
    switch (warpMode)
    {
        case 0: raised = w * 0.5f; break;
        case 1: raised = w * 7.0f; break;
        case 3: raised = 2.0f * w; break;
        default: break;
    }
    const float highest = (raised + 1.0f) * f * (unison ? 1.12f : 1.0f);
    int i = 0;
    float b = 40.0f;
    // 440 Hz unwarped stops at 640, level 4; full SYNC makes it 3520 and level 7. The negated test
    // sends a NaN to level 9.
    while (i < 9 && ! (b >= highest))
    {
        b *= 2.0f;
        ++i;
    }
    mipLevel = i;
}

void Reader::stepRamp() noexcept
{
    // Read before the increment, so a block's first sample sits exactly on the previous targets;
    // the limit holds the new ones if more than rampLength samples are drawn.
    const float r = std::min (rampPos, 1.0f);
    rampPos += rampInc;
    pos = posFrom + (posTo - posFrom) * r;
    warp = warpFrom + (warpTo - warpFrom) * r;
    spread = spreadFrom + (spreadTo - spreadFrom) * r;
}

void Reader::stepCrossfade() noexcept
{
    if (oldData == nullptr)
        return;
    xfadePos += xfadeInc;
    if (xfadePos >= 1.0f)
    {
        xfadePos = 1.0f;
        oldData = nullptr;
    }
}

} // namespace palix::wt

namespace palix
{

float Operator::nextWavetableSample (float pm) noexcept
{
    oldMip = nullptr;
    xfadePos = 1.0f;

    auto& w = wavetable;
    // The negated comparison also catches NaN. Ramps, crossfade and phases stand still during this
    // silence.
    if (w.data == nullptr || w.data->frameCount <= 0 || ! (freq > 0.0f) || ! std::isfinite (freq))
    {
        out = outL = outR = 0.0f;
        return out;
    }

    w.stepRamp();
    // setup and setData raise dirty because a new warp or table can need another level even at an
    // unchanged pitch.
    if (w.dirty != 0 || freq != w.lastFreq)
    {
        w.lastFreq = freq;
        w.dirty = 0;
        w.chooseLevel (freq, unisonCount >= 2);
    }

    const float pmCycles = phaseModCycles (pm);

    if (unisonCount < 2)
    {
        const float v = w.sample (readPhase (phase, pmCycles), w.pos);
        w.stepCrossfade();
        advanceSyncedPhase (phase, freq / sampleRate, syncOffset);
        out = outL = outR = v;
        return out;
    }

    refreshUnisonIncrements();

    // Copy 0 reads earliest in the table, the last copy latest.
    const int n = unisonCount;
    float s = 0.0f, l = 0.0f, r = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        // With pos 0.5, spread 1 and three copies the positions are 0, 0.5 and 1. The divisor is
        // at least 1, as fewer than two copies returned above.
        const float position = w.spread == 0.0f
                                   ? w.pos
                                   : std::clamp (w.pos + ((float) k / (float) (n - 1) - 0.5f) * w.spread, 0.0f, 1.0f);
        const float v = w.sample (readPhase (unisonPhase[k], pmCycles), position);
        unisonPhase[k] = nextUnisonPhase (unisonPhase[k], unisonInc[k]);
        s += v;
        l += v * unisonPanL[k];
        r += v * unisonPanR[k];
    }
    // Stepped once after the loop, so all copies of a sample share one blend weight and the fade
    // time does not depend on the unison count.
    w.stepCrossfade();

    if (syncTrack != 0)
        advanceSyncedPhase (syncPhase, freq / sampleRate, syncOffset);

    return setUnisonOutput (s, l, r);
}

} // namespace palix
