/*
 * Plays a sample as many short overlapping grains, each with its own position, speed and fade
 * window. For each output sample playGrains first lets spawnGrains start the grains that are due,
 * then adds up the active ones and applies a ramped gain. The two share a fixed pool of grains, in
 * which a slot is free while its active flag is 0. Window shapes come from tables built on first
 * use.
 */
#include "engine/voice/SamplePlayback.h"

#include "engine/voice/SampleStore.h"
#include "engine/voice/WaveGenerator.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr double twoPi = 6.283185307179586;

    GrainWindowTables makeWindows() noexcept
    {
        GrainWindowTables t {};
        for (int i = 0; i < GrainWindowTables::kPoints - 1; ++i)
        {
            // Points past 512 repeat the end value. playGrains reads window[i + 1] with i up to
            // 512, so the table needs that extra point.
            const double c = std::min ((double) i / 512.0, 1.0);
            t.shape[0][i] = (float) (0.5 - 0.5 * std::cos (twoPi * c));
            t.shape[1][i] = (float) (1.0 - std::abs (2.0 * c - 1.0));
            // Flat in the middle with a cosine slope over the first and last quarter: c = 0.125
            // gives 0.5, and 0.25 gives 1.
            double tukey = 1.0;
            if (c < 0.25)
                tukey = 0.5 - 0.5 * std::cos (2.0 * twoPi * c);
            else if (c > 0.75)
                tukey = 0.5 - 0.5 * std::cos (2.0 * twoPi * (1.0 - c));
            t.shape[2][i] = (float) tukey;
        }
        for (auto& s : t.shape)
            s[GrainWindowTables::kPoints - 1] = s[GrainWindowTables::kPoints - 2];
        return t;
    }

    inline float unitDraw (uint32_t& state) noexcept
    {
        state = xorshift32 (state);
        // The low 24 bits fit a float exactly, so the draw stays below 1 with no rounding up.
        return (float) (state & 0xFFFFFFu) * (1.0f / 16777216.0f);
    }
} // namespace

const GrainWindowTables& grainWindows() noexcept
{
    static const GrainWindowTables tables = makeWindows();
    return tables;
}

void SamplePlayer::spawnGrains (float rate) noexcept
{
    if (cur == nullptr || cur->length <= 1 || cur->channels <= 0 || ! (rate > 0.0f))
        return;

    // The fraction carries over between samples and keeps the average rate exact: density 20 at
    // 44100 Hz starts a grain every 2205 samples.
    grainAcc += (double) std::max (density, 0.0f) / (double) sampleRate;
    // However dense the setting, a sample never tries more than a bounded number of
    // spawns (the pool holds 32 anyway).
    grainAcc = std::min (grainAcc, 1024.0);

    const double src = cur->sampleRate > 0.0 ? cur->sampleRate : (double) sampleRate;
    const double lastFrame = (double) (cur->length - 1);
    while (grainAcc >= 1.0)
    {
        grainAcc -= 1.0;
        grainsStarted += 1;
        // Both draws come before the search for a slot, so a dropped grain uses up as many random
        // numbers as a started one.
        const float u1 = unitDraw (grainSeed);
        const float u2 = unitDraw (grainSeed);

        Grain* slot = nullptr;
        for (auto& g : grains)
            if (g.active == 0)
            {
                slot = &g;
                break;
            }
        if (slot == nullptr)
        {
            grainsDropped += 1;
            continue;
        }

        // Spray is the full width of the spread: 0.2 moves the start by up to 0.1 either way, as a
        // fraction of the sample.
        const float at = std::clamp (grainPos + spray * 0.5f * (2.0f * u1 - 1.0f), 0.0f, 1.0f);
        slot->position = (double) at * lastFrame;
        // Jitter is in cents: with 100 and u2 = 0.75 the grain plays 50 cents sharp.
        slot->speed = (float) (src / (double) sampleRate) * rate * std::exp2 ((2.0f * u2 - 1.0f) * jitter / 1200.0f);
        if (! std::isfinite (slot->speed))
            slot->speed = 0.0f;
        slot->windowPhase = 0.0f;
        // However short the size, a grain lasts at least 16 samples.
        slot->windowStep = 1.0f / std::max (grainSize * sampleRate, 16.0f);
        slot->active = 1;
        slot->fromPrev = 0;
    }
}

void SamplePlayer::playGrains (float rate, float pm, float e, float& outL, float& outR) noexcept
{
    spawnGrains (rate);

    if (grainRampLeft > 0)
    {
        grainGain += grainGainStep;
        // Setting the target itself removes the rounding error the steps have gathered.
        if (--grainRampLeft == 0)
            grainGain = grainGainTarget;
    }

    const float* window = grainWindows().shape[std::clamp (windowShape, 0, 2)];
    // New grains fade in when the crossfade comes from no sample at all.
    const float currentWeight = crossfading != 0 && prev == nullptr ? e : 1.0f;
    // Grains of the previous sample fade out by this weight, while new ones rise through their own
    // windows.
    const float previousWeight = 1.0f - e;
    const float pmCycles = pm * 0.15915494f;

    float sumL = 0.0f, sumR = 0.0f;
    for (auto& g : grains)
    {
        if (g.active == 0)
            continue;
        const smp::SampleData* data = g.fromPrev != 0 ? prev : cur;
        if (data == nullptr)
        {
            g.active = 0;
            continue;
        }

        const float p = std::clamp (g.windowPhase, 0.0f, 1.0f) * 512.0f;
        const int i = std::min ((int) p, 512);
        const float win = window[i] + (window[i + 1] - window[i]) * (p - (float) i);

        const double src = data->sampleRate > 0.0 ? data->sampleRate : (double) sampleRate;
        // One cycle at rootFreq spans src / rootFreq frames, so at 44100 and 441 Hz a quarter
        // cycle moves the read point by 25 frames.
        const double dp = pmCycles == 0.0f ? 0.0 : (double) pmCycles * src / (double) rootFreq;
        float l = 0.0f, r = 0.0f;
        readFrame (*data, g.position + dp, l, r);
        const float weight = g.fromPrev != 0 ? previousWeight : currentWeight;
        sumL += l * win * weight;
        sumR += r * win * weight;

        g.windowPhase += g.windowStep;
        g.position += (double) g.speed;
        if (g.windowPhase >= 1.0f || ! std::isfinite (g.position))
            g.active = 0;
    }

    outL = sumL * grainGain;
    outR = sumR * grainGain;
}

} // namespace palix
