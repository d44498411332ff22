/*
 * Renders spectra into playable tables and keeps one table per operator for the audio thread.
 * makeData does all the allocation and mip building up front, and its result goes to install,
 * which publishes it and retires the table it replaces. Retired tables are released later by
 * purgeRetired, which install also calls after each successful swap.
 */
#include "engine/voice/WavetableStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace palix::wt
{

namespace
{
    // Only uniqueness matters, so relaxed order is enough; the first table gets id 1, leaving 0
    // for a Data not made here.
    std::atomic<uint32_t> dataIds { 0 };

    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
} // namespace

std::shared_ptr<Data> makeData (const std::vector<SpectrumFrame>& spectra, float sampleRate, const juce::String& name)
{
    const float rate = std::isfinite (sampleRate) && sampleRate > 0.0f ? sampleRate : 44100.0f;
    try
    {
        auto data = std::make_shared<Data>();
        // No spectra gives a valid table with frameCount 0, which Reader::readFrame plays as
        // silence.
        const int count = (int) std::min (spectra.size(), (size_t) kMaxTableFrames);
        data->frameCount = count;
        data->id = dataIds.fetch_add (1, std::memory_order_relaxed) + 1;
        data->name = name;
        data->frames.resize ((size_t) count * HarmonicTable::numLevels * HarmonicTable::levelLength);
        data->preview.resize ((size_t) count * kPreviewPoints);

        // One heap scratch table serves every frame, so its partials are all overwritten, and then
        // its active count and mips rebuilt, before the copy below.
        auto scratch = std::make_unique<HarmonicTable>();
        for (int f = 0; f < count; ++f)
        {
            const auto& s = spectra[(size_t) f];
            for (int k = 0; k < HarmonicTable::maxPartials; ++k)
            {
                scratch->amps[k] = finiteOrZero (s.amps[k]);
                scratch->phases[k] = finiteOrZero (s.phases[k]);
            }
            scratch->numPartials = HarmonicTable::maxPartials;
            scratch->updateActivePartials();
            scratch->buildMips (rate);

            std::memcpy (data->frames.data() + (size_t) f * HarmonicTable::numLevels * HarmonicTable::levelLength,
                         scratch->mips, sizeof (scratch->mips));
            // Takes every 32nd sample of level 0, the last being 32 * 63 = 2016.
            for (int k = 0; k < kPreviewPoints; ++k)
                data->preview[(size_t) f * kPreviewPoints + (size_t) k] = scratch->mips[0][32 * k];
        }
        return data;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

//==============================================================================
TableStore::TableStore() = default;

// A running counter rather than the time of day, so changing the system clock does not alter a
// retired table's age.
double TableStore::nowMillis() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

bool TableStore::install (int op, std::shared_ptr<const Data> table) { return install (op, std::move (table), nowMillis()); }

bool TableStore::install (int op, std::shared_ptr<const Data> table, double nowMs)
{
    // True here means no allocation failed, not that a table was installed.
    if (op < 0 || op >= kNumOperators)
        return true;
    const juce::ScopedLock sl (lock);
    // Reinstalling the current table must not retire it while it is still in use.
    if (tables[(size_t) op].owner() == table)
        return true;
    try
    {
        // Adds the retired entry before anything is replaced, so a failure changes nothing.
        tables[(size_t) op].publish (std::move (table), nowMs);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Takes the lock again, which works because juce::CriticalSection is re-entrant; callers may
    // likewise already hold it.
    purgeRetired (nowMs);
    return true;
}

std::shared_ptr<const Data> TableStore::slot (int op) const
{
    if (op < 0 || op >= kNumOperators)
        return {};
    // The returned reference keeps the table alive for its holder even after a later install
    // replaces it.
    return tables[(size_t) op].owner();
}

void TableStore::purgeRetired() { purgeRetired (nowMillis()); }

void TableStore::purgeRetired (double nowMs)
{
    const juce::ScopedLock sl (lock);
    for (auto& t : tables)
        t.collect (nowMs);
}

size_t TableStore::retiredCount() const
{
    size_t n = 0;
    for (const auto& t : tables)
        n += t.retiredCount();
    return n;
}

} // namespace palix::wt
