/*
 * Renders plucked strings one sample at a time: a short excitation burst enters a tuned feedback
 * loop for each unison copy, and the loop's own output keeps it ringing. setupPluck stores cleaned
 * settings and marks them dirty, and the next nextPluckSample call retunes the strings it plays
 * before running their loops. A reset empties the strings, while a re-pluck only queues another
 * burst on top of what still rings. Each string needs its delay line from attachLine first, and
 * without one on string 0 the output is silence.
 */
#include "engine/voice/Operator.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double c4Hz = 261.6256;

    // Magnitude of the damping filter (1 - a) / (1 - a z^-1) at w.
    double dampingGain (double a, double cw) noexcept
    {
        // The floor keeps the division finite when a and cw both reach 1, where the expression
        // under the root is 1 - 2 + 1 = 0.
        return (1.0 - a) / std::sqrt (std::max (1.0 - 2.0 * a * cw + a * a, 1.0e-24));
    }

    // A xorshift generator started from zero stays at zero, which would make the noise burst
    // silent.
    uint32_t nonZeroSeed (uint32_t s) noexcept { return s != 0 ? s : 0x2545F491u; }

    uint32_t stringSeed (uint32_t base, int k) noexcept
    {
        return nonZeroSeed (fmix32 (base + (uint32_t) (k + 1) * 0x9E3779B9u));
    }
} // namespace

double allpassPhaseDelay (double a, double w) noexcept
{
    // At w = 0 the ratio has the limit (1 - a) / (1 + a).
    if (w == 0.0)
        return 1.0 + a != 0.0 ? (1.0 - a) / (1.0 + a) : 0.0;
    // Numerator angle minus denominator angle gives the phase, and dividing the negated phase by w
    // turns it into samples. With a = 0 the filter is a plain one-sample delay: -(-w - 0) / w = 1.
    return -(std::atan2 (-std::sin (w), std::cos (w) + a) - std::atan2 (-a * std::sin (w), a * std::cos (w) + 1.0)) / w;
}

void PluckModel::attachLine (float* line, int32_t length) noexcept
{
    buffer = line;
    capacity = std::max (length, 0);
    writeIndex = 0;
    // With a count of 0 both the taps and the loop read silence, so the old contents of the memory
    // are not heard and need no clearing.
    filled = 0;
}

float PluckModel::tapWhole (int32_t delay) const noexcept
{
    if (buffer == nullptr || delay < 0 || delay >= filled || delay >= capacity)
        return 0.0f;
    // writeIndex is the slot written next, so the newest sample lies one before it. With capacity
    // 8, writeIndex 2 and delay 3 the index is -2, which wraps to 6; one wrap is enough because
    // the delay is below the capacity.
    int32_t i = writeIndex - 1 - delay;
    if (i < 0)
        i += capacity;
    return buffer[i];
}

float PluckModel::tap (float delay) const noexcept
{
    // The negated comparison also catches NaN, which must not reach the integer conversion below.
    if (! (delay >= 0.0f) || delay >= (float) capacity)
        return 0.0f;
    const int32_t i0 = (int32_t) delay;
    const float fr = delay - (float) i0;
    const float a = tapWhole (i0);
    return fr > 0.0f ? a + (tapWhole (i0 + 1) - a) * fr : a;
}

void PluckModel::setParams (float f, float sr, float b, float decaySeconds, float pickPosition, float stiffness) noexcept
{
    // Storing -1 in cachedFreq makes the next call with a positive frequency run in full;
    // resetPluckStrings and setupPluck use this after changing a flag that is not compared here.
    if (f == cachedFreq && b == cachedBright && decaySeconds == cachedDecay && pickPosition == cachedPick
        && stiffness == cachedStretch)
        return;
    cachedFreq = f;
    cachedBright = b;
    cachedDecay = decaySeconds;
    cachedPick = pickPosition;
    cachedStretch = stiffness;

    const double rate = sr > 0.0f && std::isfinite (sr) ? (double) sr : 44100.0;
    // NaN fails the comparison and becomes 20 Hz. At a rate of 48000 the ceiling is 6000 Hz, so
    // the period stays at 8 samples or more.
    const double fp = ! (f >= 20.0f) ? 20.0 : std::min ((double) f, std::max (rate / 8.0, 20.0));
    const double P = rate / fp;
    period = (float) P;
    const double w = twoPi / P;
    const double cw = std::cos (w), sw = std::sin (w);
    const int32_t maxDelay = std::max (capacity - 4, 1);

    // Damping corner from 2x to 1024x the pitch.
    const double bright = std::isfinite (b) ? std::clamp ((double) b, 0.0, 1.0) : 0.5;
    const double fc = std::exp2 (9.0 * bright + 1.0) * fp;
    double a = std::exp (-twoPi * std::min (0.45 * rate, fc) / rate);

    // Loop gain per period for a 60 dB fall in the decay time; a damping filter that
    // alone loses more than that at the fundamental is opened up to match it.
    const double dec = std::isfinite (decaySeconds) ? std::max ((double) decaySeconds, 0.005) : 0.005;
    // The loop passes the signal once per period, so 60 dB are spread over decay time times pitch
    // passes. At 65.4 Hz and a decay of 1 s the scaled time is 2 s, or about 131 passes, and g is
    // about 0.949.
    const double g = std::pow (10.0, -3.0 / (std::sqrt (c4Hz / std::max (fp, 1.0)) * dec * fp));
    // The feedback is capped at 0.99999 below, so the filter itself must pass at least this much
    // for the product to reach g.
    const double G = std::min (g / 0.99999, 1.0);
    if (dampingGain (a, cw) < G)
    {
        // Setting the filter's gain equal to G gives B a^2 - 2 C a + B = 0. This is its smaller
        // root, written without a difference that would cancel; at G = 1, B is 0 and the pole
        // becomes 0, which means no damping.
        const double B = 1.0 - G * G, C = 1.0 - cw * G * G;
        a = B / (C + std::sqrt (std::max (C * C - B * B, 0.0)));
    }
    dampPole = (float) a;
    const double dampLag = std::atan2 (a * sw, 1.0 - a * cw);

    // Stiffness: two allpasses whose phase delay shortens the loop.
    const double stretch = std::isfinite (stiffness) ? std::clamp ((double) stiffness, 0.0, 1.0) : 0.0;
    // keepDispersion holds both stages in at zero stiffness, where E is 1 and the coefficient 0,
    // so each is a one-sample delay. Modulation passing through zero then neither changes the
    // stage count nor clears the filter states.
    const int32_t stages = (std::lround (stretch * 100.0) > 0 || keepDispersion != 0) ? 2 : 0;
    if (stages != dispStages)
    {
        dispX1[0] = dispX1[1] = dispY1[0] = dispY1[1] = 0.0f;
        dispStages = stages;
    }
    double D = 0.0;
    if (stages > 0)
    {
        // E is the delay of one stage in samples towards zero frequency. Full stiffness at P = 100
        // gives 600 / 140 + 1, about 5.29, and a coefficient near -0.68. The tuning uses the delay
        // at the pitch itself, which is why D is worked out separately.
        const double E = stretch * 0.06 * P * P / (P + 40.0) + 1.0;
        dispCoef = (float) ((1.0 - E) / (1.0 + E));
        D = 2.0 * allpassPhaseDelay ((double) dispCoef, w);
    }

    // What the filters already delay at the fundamental is taken off the period, so that the whole
    // loop still lasts P samples.
    const double L = P - dampLag / w - D;
    // Subtracting 0.5 leaves the allpass a delay between 0.5 and 1.5 samples: L = 100.3 splits
    // into 99 and 1.3. The clamp on d matters only when delayInt was limited.
    delayInt = std::clamp ((int32_t) std::floor (L - 0.5), (int32_t) 1, maxDelay);
    const double d = std::clamp (L - (double) delayInt, 0.05, 1.95);
    const double den = std::sin ((1.0 + d) * w * 0.5);
    apCoef = std::abs (den) <= 1.0e-9 ? 0.0f : (float) (std::sin ((1.0 - d) * w * 0.5) / den);

    // Dividing by the filter's gain makes the loss per pass at the fundamental equal g, whatever
    // the brightness.
    feedback = (float) std::min (g / std::max (dampingGain (a, cw), 1.0e-6), 0.99999);

    const double pick = std::isfinite (pickPosition) ? std::clamp ((double) pickPosition, 0.0, 1.0) : 0.0;
    double h = 0.0;
    if (std::lround (pick * 100.0) > 0 && pick * 0.5 > 0.0)
    {
        // The comb reaches at most half a period: a pick of 0.5 at P = 200 gives a delay of 50
        // samples.
        h = pick * 0.5;
        pickDelay = std::clamp ((int32_t) std::lround (h * P), (int32_t) 1, maxDelay);
    }
    else
    {
        pickDelay = 0;
    }

    if (smoothPick != 0)
    {
        pickMixTarget = h > 0.0 ? 1.0f : 0.0f;
        // With the comb off the delay target stays where it was, so the comb fades out without
        // sweeping.
        if (h > 0.0)
            pickDelayTarget = (float) std::clamp (h * P, 1.0, (double) maxDelay);
        pickSmoothCoef = (float) (1.0 - std::exp (-1.0 / (std::max (rate, 1.0) * 0.003)));
        // An empty string has nothing to glide from, so the comb starts at its targets.
        if (filled == 0)
        {
            pickDelayNow = pickDelayTarget;
            pickMixNow = pickMixTarget;
        }
    }
}

//==============================================================================
void Operator::resetPluckStrings() noexcept
{
    for (int k = 0; k < maxUnison; ++k)
    {
        auto& s = pluck[k];
        s.filled = 0;
        s.apX1 = s.apY1 = 0.0f;
        // The damping state would carry the last note's sample into the new one.
        s.dampState = 0.0f;
        s.dispX1[0] = s.dispX1[1] = s.dispY1[0] = s.dispY1[1] = 0.0f;
        s.exciteCount = s.exciteLength = 0;
        // The burst is only queued here; its length depends on the period, which nextPluckSample
        // finds when it retunes.
        s.excitePending = 1;
        s.noiseState = stringSeed (noteSeed, k);
        if (s.smoothPick != 0 || s.keepDispersion != 0)
        {
            s.cachedFreq = -1.0f;
            s.smoothPick = 0;
            s.keepDispersion = 0;
        }
    }
}

void Operator::seedPluckStrings (uint32_t seed) noexcept
{
    pluckCount = 0;
    for (int k = 0; k < maxUnison; ++k)
        pluck[k].noiseState = stringSeed (seed, k);
}

void Operator::setupPluck (bool on, int type, float decaySeconds, float brightness, float pickPosition, float stiffness,
                           bool pickModulated, bool stiffnessModulated) noexcept
{
    // Only the change from off to on clears the strings, so repeated calls leave a ringing note
    // alone.
    if (on && isPluck == 0)
        resetPluckStrings();
    isPluck = on ? 1 : 0;
    pluckDirty = 1;
    if (! on)
        return;

    exciteType = std::clamp (type, 0, 2);
    decay = std::isfinite (decaySeconds) ? std::clamp (decaySeconds, 0.005f, 60.0f) : 1.5f;
    bright = std::isfinite (brightness) ? std::clamp (brightness, 0.0f, 1.0f) : 0.5f;
    pick = std::isfinite (pickPosition) ? std::clamp (pickPosition, 0.0f, 1.0f) : 0.25f;
    stretch = std::isfinite (stiffness) ? std::clamp (stiffness, 0.0f, 1.0f) : 0.0f;

    for (auto& s : pluck)
    {
        // The flag stays set until the strings are reset. The glide starts from the fixed comb now
        // in use, fully mixed in or absent, so switching over makes no jump.
        if (pickModulated && s.smoothPick == 0)
        {
            s.smoothPick = 1;
            if (s.pickDelay < 1)
                s.pickMixNow = s.pickMixTarget = 0.0f;
            else
            {
                s.pickDelayNow = s.pickDelayTarget = (float) s.pickDelay;
                s.pickMixNow = s.pickMixTarget = 1.0f;
            }
            s.cachedFreq = -1.0f;
        }
        if (stiffnessModulated && s.keepDispersion == 0)
        {
            s.keepDispersion = 1;
            s.cachedFreq = -1.0f;
        }
    }
}

void Operator::reseedPluck() noexcept
{
    if (isPluck == 0)
        return;
    pluckCount += 1;
    // Counting the re-plucks gives each a different noise base, and the same noteSeed repeats the
    // same series. The loop contents are left alone, so the new burst adds to the ringing string.
    const uint32_t base = noteSeed - (uint32_t) pluckCount * 239350328u;
    for (int k = 0; k < maxUnison; ++k)
    {
        auto& s = pluck[k];
        s.excitePending = 1;
        s.exciteCount = s.exciteLength = 0;
        s.noiseState = stringSeed (base, k);
    }
}

float Operator::nextPluckSample (float pm) noexcept
{
    oldMip = nullptr;
    xfadePos = 1.0f;
    // Returning here leaves the dirty flag and any queued burst untouched, so they wait for a
    // usable frequency.
    if (! (freq > 0.0f) || ! std::isfinite (freq) || pluck[0].buffer == nullptr)
    {
        out = outL = outR = 0.0f;
        return out;
    }

    float A = 0.0f;
    if (pm != 0.0f && std::isfinite (pm))
    {
        const float cycles = pm * 0.15915494f;
        // Radians become a fraction of a cycle: -pi / 2 is -0.25 cycles and gives 0.75. A tiny
        // negative value can round up to exactly 1, which the next check turns into 0.
        A = cycles - std::floor (cycles);
        if (! (A >= 0.0f && A < 1.0f))
            A = 0.0f;
    }

    const int strings = std::max (unisonCount, 1);
    const bool unison = unisonCount >= 2;
    float S = 0.0f, Lsum = 0.0f, Rsum = 0.0f, single = 0.0f;
    for (int k = 0; k < strings; ++k)
    {
        auto& s = pluck[k];
        if (s.buffer == nullptr || s.capacity <= 0)
            continue;
        // Retuning comes before the burst setup because the burst's length is taken from the new
        // period.
        if (pluckDirty != 0)
            s.setParams (unison ? unisonRatio[k] * freq : freq, sampleRate, bright, decay, pick, stretch);

        if (s.excitePending != 0)
        {
            s.excitePending = 0;
            s.exciteCount = 0;
            const float P = s.period;
            s.exciteLength = exciteType == 1 ? std::max ((int32_t) std::lround (P / 4.0f), (int32_t) 4)
                                             : std::max ((int32_t) std::lround (P), (int32_t) 1);
            s.exciteMean = 0.0f;
            if (exciteType == 0 || (exciteType == 2 && mip == nullptr))
            {
                // The burst is played without its DC; the state itself does not move here.
                uint32_t x = s.noiseState;
                // This runs ahead on a copy of the noise state; the playback below draws the same
                // values again and subtracts their mean, so no constant offset is fed into the
                // loop.
                double sum = 0.0;
                for (int32_t i = 0; i < s.exciteLength; ++i)
                {
                    x = xorshift32 (x);
                    sum += signedNoiseValue (x);
                }
                s.exciteMean = (float) (sum / (double) s.exciteLength);
            }
        }

        float e = 0.0f;
        if (s.exciteCount < s.exciteLength)
        {
            const float tau = (float) s.exciteCount / (float) s.exciteLength;
            if (exciteType == 1)
            {
                const float ph = 6.2831853f * tau;
                // One positive and one negative lobe that cancel over the burst; the peak at tau =
                // 1/3 is 0.75 * 0.866 * 2.2, about 1.43.
                e = (0.5f - 0.5f * std::cos (ph)) * std::sin (ph) * 2.2f;
            }
            else if (exciteType == 2 && mip != nullptr)
            {
                e = readLevel (mip, tau);
            }
            else
            {
                s.noiseState = xorshift32 (s.noiseState);
                e = signedNoiseValue (s.noiseState) - s.exciteMean;
            }
            s.exciteCount += 1;
        }

        // The loop: delay line, dispersion, fractional allpass, damping.
        float x = 0.0f;
        // The read comes before the write, so slot writeIndex - delayInt is exactly delayInt
        // samples old. Until that many have been written the loop returns silence and only the
        // burst is heard.
        if (s.filled >= s.delayInt && s.delayInt <= s.capacity)
        {
            int32_t i = s.writeIndex - s.delayInt;
            if (i < 0)
                i += s.capacity;
            x = s.buffer[i];
        }
        for (int st = 0; st < s.dispStages; ++st)
        {
            const float c = s.dispCoef;
            const float y = c * x + s.dispX1[st] - c * s.dispY1[st];
            s.dispX1[st] = x;
            s.dispY1[st] = y;
            x = y;
        }
        const float y = s.apCoef * x + s.apX1 - s.apCoef * s.apY1;
        s.apX1 = x;
        s.apY1 = y;
        s.dampState = (1.0f - s.dampPole) * y + s.dampPole * s.dampState;
        const float v = s.dampState * s.feedback + e;
        s.buffer[s.writeIndex] = v;
        s.writeIndex += 1;
        if (s.writeIndex >= s.capacity)
            s.writeIndex = 0;
        if (s.filled < s.capacity)
            s.filled += 1;

        // Phase modulation moves the point where the line is read, not the loop, so the string's
        // tuning and decay are unaffected.
        const float offset = A * s.period;
        float o = A != 0.0f ? s.tap (offset) : v;

        if (s.smoothPick != 0)
        {
            // The mix moves by at most 1/64 per sample, so the comb takes 64 samples to come in or
            // go out fully. At a mix of 1 the result equals the fixed comb below.
            s.pickMixNow += std::clamp (s.pickMixTarget - s.pickMixNow, -1.0f / 64.0f, 1.0f / 64.0f);
            s.pickDelayNow += (s.pickDelayTarget - s.pickDelayNow) * s.pickSmoothCoef;
            if (s.pickMixNow > 0.0f)
                o = o + ((o - s.tap (s.pickDelayNow + offset)) * 0.70710677f - o) * s.pickMixNow;
        }
        else if (s.pickDelay > 0)
        {
            const float back = A != 0.0f ? s.tap ((float) s.pickDelay + offset) : s.tapWhole (s.pickDelay);
            o = (o - back) * 0.70710677f;
        }

        single = o;
        S += o;
        Lsum += o * unisonPanL[k];
        Rsum += o * unisonPanR[k];
    }
    pluckDirty = 0;

    if (! unison)
    {
        out = outL = outR = single;
        return out;
    }
    return setUnisonOutput (S, Lsum, Rsum);
}

} // namespace palix
