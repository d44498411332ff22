/*
 * Renders an operator's loaded sample frame by frame, through unison playheads or as grains, at a
 * speed set by the note frequency over the root frequency. For each block setup stores cleaned
 * settings, and update compares the store's current sample with the one last played; next then
 * renders and moves the playheads and the crossfade count. When the store fades between samples,
 * the playheads in use carry on over the outgoing sample while fresh ones start on the new one.
 * Both seed and stop raise a restart flag, which the next update turns into a clean start.
 */
#include "engine/voice/SamplePlayback.h"

#include "engine/voice/SampleStore.h"
#include "engine/voice/Operator.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr float invTwoPi = 0.15915494f;

    inline float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
} // namespace

SampleSlotInfo sampleSlotInfo (const smp::SampleStore& store, int op) noexcept
{
    SampleSlotInfo info;
    if (op < 0 || op >= smp::SampleStore::kNumOperators)
        return info;
    const auto i = (size_t) op;
    info.current = store.current[i];
    info.outgoing = store.outgoing[i];
    info.fading = store.fading[i];
    info.fadePosition = store.fadePosition[i];
    info.fadeLength = store.fadeLength;
    return info;
}

//==============================================================================
void SamplePlayer::setup (int newMode, const SampleSlotInfo& info, int startSample, const SampleParams& p, float root,
                          float outputRate) noexcept
{
    // The change only raises the flag; update, called at the end, does the actual restart with the
    // new settings already in place.
    if (newMode != mode)
    {
        mode = newMode;
        restart = 1;
    }
    if (mode == 0)
        return;

    start = finiteOr (p.start, 0.0f);
    loopMode = p.loopMode;
    loopStart = finiteOr (p.loopStart, 0.0f);
    loopEnd = finiteOr (p.loopEnd, 1.0f);
    loopXfade = finiteOr (p.loopXfade, 0.0f);
    reverse = p.reverse ? 1 : 0;
    grainPos = finiteOr (p.grainPos, 0.25f);
    spray = finiteOr (p.spray, 0.0f);
    grainSize = finiteOr (p.grainSize, 0.08f);
    density = finiteOr (p.density, 0.0f);
    jitter = finiteOr (p.jitter, 0.0f);
    windowShape = p.windowShape;
    rampLength = p.rampLength;
    // Root and output rate are divisors later on, so both are kept at 1 or more.
    rootFreq = std::max (finiteOr (root, 1.0f), 1.0f);
    sampleRate = std::max (finiteOr (outputRate, 1.0f), 1.0f);

    // The grain sum is normalised by the number of grains that overlap on average.
    const float h = 1.0f / std::sqrt (std::max (1.0f, std::max (density, 0.0f) * std::max (grainSize, 0.0f) * 0.5f));
    // With 100 grains per second of 0.2 s each the overlap counts as 10 and the gain is about
    // 0.316; sparse clouds stay at 1. The first gain after a seed is taken at once, and a glide
    // still under way is restarted from the value it has reached.
    if (rampLength >= 1 && grainGainInit != 0 && (h != grainGainTarget || grainRampLeft > 0))
    {
        grainGainStart = grainGain;
        grainGainTarget = h;
        grainGainStep = (h - grainGain) / (float) rampLength;
        grainRampLeft = rampLength;
    }
    else
    {
        grainGain = grainGainTarget = grainGainStart = h;
        grainGainStep = 0.0f;
        grainRampLeft = 0;
    }
    grainGainInit = 1;

    update (info, startSample);
}

void SamplePlayer::update (const SampleSlotInfo& info, int startSample) noexcept
{
    xfadeLength = std::max (info.fadeLength, 1);
    // The store counts in whole blocks, so the offset within the block is added. next counts on
    // from here, and each update sets the count afresh.
    xfadeCount = info.fadePosition + startSample;

    const smp::SampleData* now = info.current;
    // A restart takes the current sample at full level, even in the middle of a store fade.
    if (restart != 0)
    {
        restart = 0;
        cur = now;
        prev = nullptr;
        hasIdentity = now != nullptr ? 1 : 0;
        identity = now != nullptr ? now->id : 0;
        crossfading = 0;
        resetPlayheads (cur, heads);
        for (auto& g : grains)
            g.active = 0;
        return;
    }

    // Samples are compared by id, not by address. Having no sample counts as an identity too, so
    // going from empty to empty is no change.
    const bool sameSample = now != nullptr ? (hasIdentity != 0 && now->id == identity) : hasIdentity == 0;
    if (! sameSample)
    {
        const auto* out = info.outgoing;
        // The crossfade is used only if the outgoing sample is the one this player was playing. An
        // empty player matches an empty outgoing slot, so a first sample fades in from silence.
        const bool fadingFromPlayed = out != nullptr ? (hasIdentity != 0 && out->id == identity) : hasIdentity == 0;
        if (info.fading && fadingFromPlayed)
        {
            // An unfinished crossfade has to be closed first: it removes the grains of the older
            // sample, so those still active all belong to the one now going out. Closing it after
            // the copy would switch off the playheads just saved.
            if (crossfading != 0)
                endCrossfade();
            for (int k = 0; k < kHeads; ++k)
                oldHeads[k] = heads[k];
            crossfading = 1;
            for (auto& g : grains)
                if (g.active != 0)
                    g.fromPrev = 1;
        }
        else
        {
            crossfading = 0;
            for (auto& g : grains)
                g.active = 0;
        }
        resetPlayheads (now, heads);
        hasIdentity = now != nullptr ? 1 : 0;
        identity = now != nullptr ? now->id : 0;
    }

    // The pointer is taken again on each update, even when the id is unchanged.
    cur = now;
    if (crossfading != 0)
    {
        prev = info.outgoing;
        if (! info.fading)
            endCrossfade();
    }
    else
    {
        prev = nullptr;
    }
}

void SamplePlayer::seed (uint32_t s) noexcept
{
    // The playheads are left as they are; the restart flag has the next update rebuild them.
    restart = 1;
    grainSeed = s != 0 ? s : 625341585u;
    hasIdentity = 0;
    identity = 0;
    for (auto& g : grains)
        g.active = 0;
    for (auto& h : oldHeads)
        h.active = 0;
    grainsStarted = grainsDropped = 0;
    grainAcc = 1.0;
    grainRampLeft = 0;
    // Makes the next setup take its grain gain directly instead of gliding from the last note's
    // value.
    grainGainInit = 0;
}

void SamplePlayer::stop() noexcept
{
    mode = 0;
    restart = 1;
    crossfading = 0;
    // Dropping both pointers leaves the idle player with no reference to sample data.
    cur = prev = nullptr;
    hasIdentity = 0;
    identity = 0;
    for (auto& h : heads)
        h.active = 0;
    for (auto& h : oldHeads)
        h.active = 0;
    for (auto& g : grains)
        g.active = 0;
}

void SamplePlayer::endCrossfade() noexcept
{
    crossfading = 0;
    prev = nullptr;
    // Grains of the outgoing sample must stop together with prev, since the sample they read from
    // is no longer held.
    for (auto& g : grains)
        if (g.fromPrev != 0)
            g.active = g.fromPrev = 0;
    for (auto& h : oldHeads)
        h.active = 0;
}

void SamplePlayer::loopBounds (const smp::SampleData& data, double& lo, double& hi) const noexcept
{
    const double frames = (double) data.length;
    const double a = (double) std::clamp (loopStart, 0.0f, 1.0f) * frames;
    const double b = (double) std::clamp (loopEnd, 0.0f, 1.0f) * frames;
    // The ends may come in either order: 0.8 and 0.2 of 1000 frames give 200 to 800. The upper end
    // stops at the last frame, so with both at 1 the length is -1, which the callers' 32-frame
    // minimum rejects.
    lo = std::min (a, b);
    hi = std::min (std::max (a, b), frames - 1.0);
}

void SamplePlayer::resetPlayheads (const smp::SampleData* data, Playhead* playheads) noexcept
{
    const bool playable = data != nullptr && data->length > 1 && data->channels > 0;
    double lo = 0.0, hi = 0.0, position = 0.0;
    if (playable)
    {
        loopBounds (*data, lo, hi);
        position = (double) (data->length - 1) * (double) std::clamp (start, 0.0f, 1.0f);
    }
    // A note that starts at or beyond the loop's end does not loop and plays out to the end of the
    // file. The decision is kept for the playhead's life, while playSample checks the loop length
    // again on each call.
    const bool loopable = playable && loopMode != 0 && hi - lo >= 32.0 && position < hi;
    for (int k = 0; k < kHeads; ++k)
    {
        auto& h = playheads[k];
        h.direction = 1.0f;
        h.active = playable ? 1 : 0;
        h.position = position;
        h.loopable = loopable ? 1 : 0;
    }
}

void SamplePlayer::readFrame (const smp::SampleData& data, double x, float& l, float& r) const noexcept
{
    const double frames = (double) data.length;
    // Reversal happens only at the read: position 0 yields the last frame, and the playheads and
    // loop logic keep running forward.
    if (reverse != 0)
        x = frames - 1.0 - x;
    // Also turns a position that is not a number into silence.
    if (! (x > -1.0) || ! (x < frames))
    {
        l = r = 0.0f;
        return;
    }
    const double fi = std::floor (x);
    const int i = (int) fi;
    const float t = (float) (x - fi);

    // Catmull-Rom through frames i - 1 .. i + 2; the guard samples stand in beyond
    // either end.
    const auto cubic = [i, t] (const float* s)
    {
        // As x may lie anywhere above -1 and below the length, i runs from -1 to length - 1. The
        // reads therefore reach two frames before the start and two beyond the end, and the data
        // must have guard samples there.
        const float d = s[i - 1], e = s[i], h = s[i + 1], f = s[i + 2];
        return ((d - 2.5f * e + 2.0f * h - 0.5f * f + (1.5f * (e - h) + 0.5f * (f - d)) * t) * t + 0.5f * (h - d)) * t + e;
    };
    l = cubic (data.channelData (0));
    r = data.channels > 1 ? cubic (data.channelData (1)) : l;
}

void SamplePlayer::playSample (const smp::SampleData* data, Playhead* playheads, int copies, float rate, float pm,
                               const float* ratios, const float* gainsL, const float* gainsR, float& outL,
                               float& outR) noexcept
{
    outL = outR = 0.0f;
    if (data == nullptr || data->length <= 1 || data->channels <= 0)
        return;

    const double frames = (double) data->length;
    const double src = data->sampleRate > 0.0 ? data->sampleRate : (double) sampleRate;
    double lo = 0.0, hi = 0.0;
    loopBounds (*data, lo, hi);
    const double len = hi - lo;
    const bool looping = loopMode != 0 && len >= 32.0;
    // Limiting the fade to half the loop keeps the landing point lo + xf at or before the next
    // seam at hi - xf. A loop of 1000 frames asked for 2205 gets 500.
    const double xf = looping && loopMode == 1 ? std::min ((double) std::max (loopXfade, 0.0f) * src, len * 0.5) : 0.0;
    // Radians become cycles of the root note, then source frames: pi at a file rate of 44100 and a
    // root of 441 Hz shifts the read by 0.5 * 100 = 50 frames.
    const double dp = pm == 0.0f ? 0.0 : (double) (pm * invTwoPi) * src / (double) rootFreq;
    // Corrects for the file's own rate: playing an octave up from a 22050 Hz file at 44100 Hz
    // advances 2 * 0.5 = 1 frame per output sample.
    const double baseStep = (double) rate * src / (double) sampleRate;

    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < copies; ++k)
    {
        auto& h = playheads[k];
        if (h.active == 0)
            continue;

        float l = 0.0f, r = 0.0f;
        readFrame (*data, h.position + dp, l, r);
        const bool loops = looping && h.loopable != 0;
        if (xf > 0.0 && loops && h.position >= hi - xf)
        {
            // The seam: the end of the loop fades into the frames after its start.
            const double u = h.position - (hi - xf);
            const float w = (float) std::clamp (u / xf, 0.0, 1.0);
            float l2 = 0.0f, r2 = 0.0f;
            readFrame (*data, lo + u + dp, l2, r2);
            l += (l2 - l) * w;
            r += (r2 - r) * w;
        }

        double ratio = 1.0;
        // A single copy skips the pan gains and the detune ratio, so the three arrays are not read
        // for it.
        if (copies >= 2)
        {
            l *= gainsL[k];
            r *= gainsR[k];
            ratio = (double) ratios[k];
        }
        sumL += l;
        sumR += r;

        const double step = ratio * baseStep;
        if (loops && loopMode == 1)
        {
            h.position += step;
            // The seam has already played the frames from lo to lo + xf, so the jump lands after
            // them. With lo = 100, hi = 1100 and xf = 200 the playhead goes on from 300, where the
            // faded-in read had arrived. fmod handles steps longer than the loop.
            if (h.position >= hi)
                h.position = lo + xf + std::fmod (h.position - hi, std::max (len - xf, 1.0));
        }
        else if (loops)
        {
            h.position += (double) h.direction * step;
            // A playhead that starts before the loop runs forward into it; only one
            // moving backwards turns at the loop's start.
            for (int bounce = 0; bounce < 4; ++bounce)
            {
                // Overshoot is mirrored at the ends: with hi = 1000, position 1003 becomes 997 and
                // moves backwards. A large step in a short loop may need several turns; after four
                // the clamps below pull the position back inside.
                if (h.position > hi)
                {
                    h.direction = -1.0f;
                    h.position = 2.0 * hi - h.position;
                }
                else if (h.position < lo && h.direction < 0.0f)
                {
                    h.direction = 1.0f;
                    h.position = 2.0 * lo - h.position;
                }
                else
                {
                    break;
                }
            }
            h.position = std::min (h.position, hi);
            if (h.direction < 0.0f)
                h.position = std::max (h.position, lo);
        }
        else
        {
            h.position += step;
            if (h.position >= frames)
                h.active = 0;
        }
        // A position that is no longer finite would stay so, so the playhead is ended.
        if (! std::isfinite (h.position))
        {
            h.position = 0.0;
            h.active = 0;
        }
    }

    outL = sumL;
    outR = sumR;
}

float SamplePlayer::next (float f, float pm, int unisonCount, const float* ratios, const float* gainsL,
                          const float* gainsR, float unisonGain, float& outL, float& outR) noexcept
{
    float e = 1.0f;
    if (crossfading != 0)
    {
        // The weight of the new sample rises linearly: count 240 of 480 gives 0.5. At 1 the
        // crossfade is closed before rendering, so the outgoing sample is not read again.
        e = (float) xfadeCount / (float) std::max (xfadeLength, 1);
        if (e >= 1.0f)
        {
            endCrossfade();
            e = 1.0f;
        }
    }
    xfadeCount += 1;

    // A frequency that is negative or not finite gives a rate of 0, which holds the playheads in
    // place.
    const float rate = std::max (finiteOr (f, 0.0f), 0.0f) / rootFreq;
    const float mod = finiteOr (pm, 0.0f);
    float l = 0.0f, r = 0.0f;
    if (mode == 1)
    {
        const int copies = std::clamp (unisonCount, 1, kHeads);
        playSample (cur, heads, copies, rate, mod, ratios, gainsL, gainsR, l, r);
        if (crossfading != 0)
        {
            float pl = 0.0f, pr = 0.0f;
            // The outgoing sample keeps its own playheads but follows the same pitch, modulation
            // and unison layout, so only the sound changes during the fade.
            playSample (prev, oldHeads, copies, rate, mod, ratios, gainsL, gainsR, pl, pr);
            l = (1.0f - e) * pl + e * l;
            r = (1.0f - e) * pr + e * r;
        }
        // Several copies: equal-power pans, summed at 1 / sqrt(count).
        if (copies >= 2)
        {
            // A centred equal-power copy has gains of about 0.707 on each side; the factor 1.414
            // brings it back to 1.
            l *= unisonGain * 1.4142135f;
            r *= unisonGain * 1.4142135f;
        }
    }
    else if (mode == 2)
    {
        playGrains (rate, mod, e, l, r);
    }

    outL = l;
    outR = r;
    return (l + r) * 0.5f;
}

float SamplePlayer::headFraction() const noexcept
{
    if (mode != 1 || cur == nullptr || cur->length == 0 || heads[0].active == 0)
        return -1.0f;
    return (float) std::clamp (heads[0].position / (double) cur->length, 0.0, 1.0);
}

float SamplePlayer::grainFraction (int g) const noexcept
{
    if (mode != 2 || g < 0 || g >= kGrains || cur == nullptr || cur->length == 0)
        return -1.0f;
    const auto& grain = grains[g];
    // Grains of the outgoing sample are not reported, because their positions belong to a file of
    // possibly different length.
    if (grain.active == 0 || grain.fromPrev != 0)
        return -1.0f;
    return (float) std::clamp (grain.position / (double) cur->length, 0.0, 1.0);
}

//==============================================================================
void Operator::setupSample (int newMode, const SampleSlotInfo& info, int startSample, const SampleParams& p,
                            float rootFrequency) noexcept
{
    sampler.setup (newMode, info, startSample, p, rootFrequency, sampleRate);
}

float Operator::nextSamplerSample (float pm) noexcept
{
    oldMip = nullptr;
    xfadePos = 1.0f;
    // NaN fails this test as well. The player is not called, so its playheads and crossfade count
    // stand still meanwhile.
    if (! (freq > 0.0f))
    {
        out = outL = outR = 0.0f;
        return out;
    }
    // The player fills outL and outR by reference and returns their average as the mono output.
    out = sampler.next (freq, pm, unisonCount, unisonRatio, unisonPanL, unisonPanR, unisonGain, outL, outR);
    return out;
}

} // namespace palix
