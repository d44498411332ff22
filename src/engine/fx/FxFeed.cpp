/*
 * Records each FX slot's input and output in a ring of atomics, finds hits on the input and hands
 * both to readers without a lock. The writer announces a block's frames in the target, writes
 * samples and events, then moves the published counts. Readers load those counts first, copy, and
 * then look at the writer's counters again to drop what may have been overwritten. The counters
 * are unsigned and run on through wrap-around, so positions are compared by their difference and
 * ring places are taken by remainder.
 */
#include "engine/fx/FxFeed.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace fx
{
float feedLevelNorm (float x) noexcept
{
    // The negated test also sends a NaN to 0. Above the floor, 0.1 is -20 dB and gives (-20 + 40)
    // / 34, about 0.59.
    if (! (x > 0.000001f))
        return 0.0f;
    return std::clamp ((20.0f * std::log10 (x) + 40.0f) / 34.0f, 0.0f, 1.0f);
}
} // namespace fx

namespace
{
constexpr size_t scopeFloats = (size_t) FxFeed::numSlots * FxFeed::scopeFrames * FxFeed::floatsPerFrame;
// Half the ring: the writer can announce 1024 further frames during a full-length copy before the
// oldest copied frame is in doubt.
constexpr int readerFrames = 1024;
} // namespace

FxFeed::FxFeed() : scope (new std::atomic<float>[scopeFloats])
{
    for (size_t i = 0; i < scopeFloats; ++i)
        scope[i].store (0.0f, std::memory_order_relaxed);
    prepare (44100.0);
}

FxFeed::~FxFeed() = default;

void FxFeed::prepare (double rate) noexcept
{
    const double sr = (std::isfinite (rate) && rate >= 1000.0) ? rate : 44100.0;
    sampleRate.store ((float) sr, std::memory_order_relaxed);
    // The mean square follows with 8 ms, the envelope rises with 30 ms and falls with 120 ms. At
    // 48000 Hz the counts below are 4800 samples to re-arm, 1440 to measure, 4800 refractory and
    // 1200 of valley hold.
    msCoeff = (float) (1.0 - std::exp (-1.0 / (0.008 * sr)));
    envRise = (float) (1.0 - std::exp (-1.0 / (0.03 * sr)));
    envFall = (float) std::exp (-1.0 / (0.12 * sr));
    rearmSamples = (int32_t) std::lround (0.1 * sr);
    windowSamples = std::max (1, (int) std::lround (0.03 * sr));
    refractorySamples = (int32_t) std::lround (0.1 * sr);
    valleyHoldSamples = (int32_t) std::lround (0.025 * sr);

    for (auto& d : detectors)
        d = Detector {};
}

//==============================================================================
// Writer

uint32_t FxFeed::beginBlock (int slot, int n) noexcept
{
    const size_t s = wrap (slot);
    const uint32_t c = scopeWritten[s].load (std::memory_order_relaxed);
    scopeTarget[s].store (c + (uint32_t) std::max (n, 0), std::memory_order_relaxed);
    // A reader that sees any sample of this block also sees the new target.
    std::atomic_thread_fence (std::memory_order_release);
    return c;
}

void FxFeed::pushScope (int slot, const float* left, const float* right, int n, int pair) noexcept
{
    if ((unsigned) slot >= (unsigned) numSlots || left == nullptr || n <= 0)
        return;
    const size_t s = (size_t) slot;
    const int p = pair == 2 ? 2 : 0;
    if (right == nullptr)
        right = left;

    const uint32_t c = scopeWritten[s].load (std::memory_order_relaxed);
    // A block longer than the ring writes only its tail: with n = 3000, k starts at 952, so no
    // place is written twice and the last sample still lands at frame c + 2999.
    for (int k = std::max (0, n - scopeFrames); k < n; ++k)
    {
        auto* f = frameAt (s, c + (uint32_t) k);
        f[p].store (left[k], std::memory_order_relaxed);
        f[p + 1].store (right[k], std::memory_order_relaxed);
    }
}

void FxFeed::endBlock (int slot, uint32_t start, int n) noexcept
{
    const size_t s = wrap (slot);
    const uint32_t c2 = start + (uint32_t) std::max (n, 0);
    // The target only moves forward here; the signed difference keeps the test right when the
    // counts wrap.
    if ((int32_t) (c2 - scopeTarget[s].load (std::memory_order_relaxed)) > 0)
        scopeTarget[s].store (c2, std::memory_order_relaxed);
    scopeWritten[s].store (c2, std::memory_order_release);
    // Published after the frame count, so a reader that sees an event also sees a count that
    // covers the event's block.
    eventsPublished[s].store (eventsWritten[s].load (std::memory_order_relaxed), std::memory_order_release);
}

void FxFeed::pushEvent (size_t s, int32_t time, float peak) noexcept
{
    const uint32_t k = eventsWritten[s].load (std::memory_order_relaxed);
    auto& e = events[s][k % (uint32_t) eventRingSize];
    e.time.store (time, std::memory_order_relaxed);
    // The floor keeps the level of a written entry above 0, because read() skips entries whose
    // level is not.
    e.level.store (std::max (fx::feedLevelNorm (peak), 0.001f), std::memory_order_relaxed);
    eventsWritten[s].store (k + 1, std::memory_order_release);
}

void FxFeed::updateMeters (int slot, const float* left, const float* right, int n, int startTime) noexcept
{
    if ((unsigned) slot >= (unsigned) numSlots || left == nullptr || n <= 0)
        return;
    if (right == nullptr)
        right = left;
    const size_t s = (size_t) slot;
    auto& d = detectors[s];
    const uint32_t block = blockCounter.load (std::memory_order_relaxed);

    // A detector that was not run in this or the previous block starts over.
    if (! d.initialised || block - d.lastBlock > 1u)
    {
        d.meanSquare = d.envelope = d.armPeak = d.eventPeak = d.valley = 0.0f;
        d.sinceEvent = saturatedCount;
        d.window = 0;
        d.valleyAge = 0;
        d.armed = true;
        d.measuring = false;
        // The followers start from zero, so a sound already running would look like a sudden rise;
        // no hit is accepted until they have had this time to settle.
        d.refractory = refractorySamples;
        d.initialised = true;
    }
    d.lastBlock = block;

    for (int i = 0; i < n; ++i)
    {
        float x = std::max (std::abs (left[i]), std::abs (right[i]));
        if (! std::isfinite (x))
            x = 0.0f; // a broken sample must not poison the followers for good
        d.meanSquare += (x * x - d.meanSquare) * msCoeff;
        // For a steady sine h settles near its peak: amplitude 0.5 has a mean square of 0.125, and
        // sqrt (0.25) is 0.5.
        const float h = std::sqrt (2.0f * d.meanSquare);

        if (d.sinceEvent < saturatedCount)
            ++d.sinceEvent;

        // A valley that is too old is replaced by the current h even when h is higher, so the age
        // never exceeds the hold time and a hit is dated back by no more than that.
        if (h <= d.valley || d.valleyAge >= valleyHoldSamples)
        {
            d.valley = h;
            d.valleyAge = 0;
        }
        else
        {
            ++d.valleyAge;
        }

        if (d.measuring)
        {
            d.eventPeak = std::max (d.eventPeak, x);
            // The event is stored only when the window ends, possibly some blocks after the hit
            // began; eventTime and eventPeak carry it across.
            if (--d.window < 1)
            {
                pushEvent (s, d.eventTime, d.eventPeak);
                d.measuring = false;
            }
        }

        if (! d.armed)
        {
            d.armPeak = std::max (d.armPeak, h);
            // Re-arming needs both the elapsed time and a drop of h below 90 % of its peak since
            // the hit, so a held note does not trigger again.
            if (d.sinceEvent >= rearmSamples && h < 0.9f * d.armPeak)
                d.armed = true;
        }

        if (d.refractory > 0)
        {
            --d.refractory;
        }
        else if (d.armed && h > 0.004f && h > 1.8f * d.envelope)
        {
            if (d.measuring)
                pushEvent (s, d.eventTime, d.eventPeak);
            d.armPeak = h;
            d.eventPeak = x;
            d.armed = false;
            d.measuring = true;
            d.sinceEvent = 0;
            d.window = windowSamples;
            // The hit is dated from the valley before the rise.
            d.eventTime = i - d.valleyAge + startTime;
        }

        // Updated after the onset test, so h is compared with the envelope of the samples before
        // it.
        if (h > d.envelope)
            d.envelope += (h - d.envelope) * envRise;
        else
            d.envelope *= envFall;
    }

    if (d.meanSquare < 1.0e-20f)
        d.meanSquare = 0.0f;
    if (d.envelope < 1.0e-20f)
        d.envelope = 0.0f;
}

//==============================================================================
// Readers

int FxFeed::readScope (int slot, float* dest, int maxFrames) const noexcept
{
    if ((unsigned) slot >= (unsigned) numSlots || dest == nullptr || maxFrames <= 0)
        return 0;
    const size_t s = (size_t) slot;
    const uint32_t g = scopeWritten[s].load (std::memory_order_acquire);
    // Never more frames than were written: before the ring has filled, the rest is not
    // signal. (Right after the running count wraps this gives fewer frames for one read.)
    const uint32_t want = std::min ((uint32_t) std::min (maxFrames, readerFrames), g);
    if (want == 0)
        return 0;
    const uint32_t first = g - want;
    for (uint32_t j = 0; j < want; ++j)
    {
        const auto* f = frameAt (s, first + j);
        for (int c = 0; c < floatsPerFrame; ++c)
            dest[j * (uint32_t) floatsPerFrame + (uint32_t) c] = f[c].load (std::memory_order_relaxed);
    }
    std::atomic_thread_fence (std::memory_order_acquire);
    const uint32_t t = scopeTarget[s].load (std::memory_order_relaxed);

    // Frames older than t - 2048 may have been overwritten during the copy.
    const int32_t lost = (int32_t) (t - first) - scopeFrames;
    if (lost <= 0)
        return (int) want;
    if ((uint32_t) lost >= want)
        return 0;
    std::copy (dest + (size_t) lost * floatsPerFrame, dest + (size_t) want * floatsPerFrame, dest);
    return (int) (want - (uint32_t) lost);
}

int FxFeed::EventReader::read (const FxFeed& feed, int slot, Hit* out) noexcept
{
    if ((unsigned) slot >= (unsigned) numSlots)
        return 0;
    const size_t s = (size_t) slot;
    const uint32_t g = feed.eventsPublished[s].load (std::memory_order_acquire);
    // A new slot starts at its current published count, so hits from before the switch are not
    // reported as new.
    if (watched != slot)
    {
        watched = slot;
        seen = g;
        return 0;
    }

    uint32_t h = seen;
    // A reader more than 32 events behind skips to the newest 32: seen = 10 and g = 50 continue at
    // 18.
    if (g - h >= (uint32_t) eventRingSize + 1u)
        h = g - (uint32_t) eventRingSize;

    const uint32_t now = feed.scopeWritten[s].load (std::memory_order_acquire);
    const float rate = feed.getSampleRate();
    int count = 0;
    for (uint32_t k = h; k != g; ++k)
    {
        const auto& e = feed.events[s][k % (uint32_t) eventRingSize];
        const int32_t time = e.time.load (std::memory_order_relaxed);
        const float level = e.level.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        // Still the entry k when the writer has not gone a whole ring past it since.
        if (feed.eventsWritten[s].load (std::memory_order_relaxed) - k >= (uint32_t) eventRingSize + 1u)
            continue;
        if (! (level > 0.0f) || out == nullptr)
            continue;
        // The newest frame is now - 1, so a hit on it has age 0. At 48000 Hz, now = 48000 and time
        // = 43199 give 4800 frames, or 0.1 s.
        const int32_t age = (int32_t) (now - (uint32_t) time) - 1;
        out[count++] = { age > 0 ? (float) age / rate : 0.0f, level };
    }
    // Skipped entries count as seen too, and so do all pending ones when out is null.
    seen = g;
    return count;
}

//==============================================================================
uint32_t FxFeed::getScopeWritten (int slot) const noexcept { return scopeWritten[wrap (slot)].load (std::memory_order_acquire); }
uint32_t FxFeed::getScopeTarget (int slot) const noexcept { return scopeTarget[wrap (slot)].load (std::memory_order_acquire); }
uint32_t FxFeed::getEventsWritten (int slot) const noexcept { return eventsWritten[wrap (slot)].load (std::memory_order_acquire); }
uint32_t FxFeed::getEventsPublished (int slot) const noexcept
{
    return eventsPublished[wrap (slot)].load (std::memory_order_acquire);
}

FxFeed::Event FxFeed::getEvent (int slot, uint32_t index) const noexcept
{
    // Nothing is checked against the counters: index 32 reads the same place as index 0, whichever
    // event was stored there last.
    const auto& e = events[wrap (slot)][index % (uint32_t) eventRingSize];
    return { e.time.load (std::memory_order_relaxed), e.level.load (std::memory_order_relaxed) };
}

float FxFeed::getScopeSample (int slot, uint32_t frame, int component) const noexcept
{
    return frameAt (wrap (slot), frame)[std::clamp (component, 0, floatsPerFrame - 1)].load (std::memory_order_relaxed);
}
} // namespace palix
