/*
 * Turns harmonic spectra into wavetable data, checks its layout, band limiting and handling of odd
 * input, then takes a per-operator store through a table's life. makeData returns an immutable
 * shared table; install publishes it, after which live gives the raw pointer for the audio side
 * and slot the owning one. A replaced table stays retired until blockDone has counted enough
 * blocks and purgeRetired is given a late enough time. Times are plain millisecond arguments, so
 * no test waits for a clock.
 */
#include "engine/voice/WavetableStore.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix::wt;

namespace
{
constexpr double twoPi = 6.283185307179586;

SpectrumFrame sineFrame()
{
    SpectrumFrame f;
    // Index 0 is the fundamental, so index n holds harmonic n + 1.
    f.amps[0] = 1.0f;
    return f;
}

std::shared_ptr<const Data> smallTable() { return makeData ({ sineFrame() }, 44100.0f, "sine"); }
} // namespace

TEST (WavetableData, EachFrameHoldsTenMipLevelsAndAPreview)
{
    // One spectrum more than a table holds; the frame count of 64 below shows the surplus is
    // dropped.
    std::vector<SpectrumFrame> spectra (65, sineFrame());
    spectra[1].amps[0] = 0.0f;
    spectra[1].amps[2] = 1.0f; // third harmonic alone
    const auto d = makeData (spectra, 48000.0f, "two shapes");
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->frameCount, 64);
    EXPECT_EQ (d->name, "two shapes");
    // A level is 2048 samples plus a copy of the first, so reading one past the end needs no wrap.
    EXPECT_EQ (d->frames.size(), (size_t) 64 * 10 * 2049);
    EXPECT_EQ (d->preview.size(), (size_t) 64 * 64);

    for (int f = 0; f < 2; ++f)
    {
        const int h = f == 0 ? 1 : 3;
        for (int level = 0; level < 10; ++level)
        {
            const float* x = d->level (f, level);
            // A sine of harmonic h stays below Nyquist at every level for 48 kHz
            // except where 40 * 2^level * h reaches 24 kHz.
            const bool kept = 40.0 * std::pow (2.0, level) * h < 24000.0;
            // At 48 kHz the fundamental survives all ten levels (40 * 512 = 20480), the third
            // harmonic only up to level 7 (15360); at level 8 it would reach 30720, so zeros are
            // expected. The odd step of 61 keeps the probes off a regular grid of phases.
            for (int j = 0; j < 2048; j += 61)
                EXPECT_NEAR (x[j], kept ? std::sin (twoPi * h * j / 2048.0) : 0.0, 1.0e-5) << f << " " << level << " " << j;
            EXPECT_EQ (x[2048], x[0]);
        }
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ (d->preview[(size_t) (f * 64 + k)], d->level (f, 0)[32 * k]);
    }
}

TEST (WavetableData, NonFinitePartialsAndRatesAreTreatedAsSafeValues)
{
    SpectrumFrame clean = sineFrame();
    clean.amps[4] = 0.5f;
    SpectrumFrame poisoned = clean;
    // The bad amplitudes sit where the clean frame has none, so matching it means they count as 0.
    poisoned.amps[7] = std::numeric_limits<float>::quiet_NaN();
    poisoned.amps[9] = std::numeric_limits<float>::infinity();
    poisoned.phases[0] = std::numeric_limits<float>::quiet_NaN(); // plays as phase 0

    const auto reference = makeData ({ clean }, 44100.0f, "");
    for (const float rate : { 44100.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        const auto d = makeData ({ poisoned }, rate, "");
        ASSERT_NE (d, nullptr);
        // Exact equality also catches a NaN in the output, which equals nothing.
        for (size_t i = 0; i < d->frames.size(); ++i)
            ASSERT_EQ (d->frames[i], reference->frames[i]) << "rate " << rate << " at " << i;
    }
}

TEST (WavetableData, EveryTableGetsAFreshIdAndAnEmptyListGivesNoFrames)
{
    const auto a = makeData ({}, 44100.0f, "none");
    const auto b = smallTable();
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->frameCount, 0);
    EXPECT_TRUE (a->frames.empty());
    EXPECT_GT (b->id, a->id);
    EXPECT_GE (a->id, 1u);
}

//==============================================================================
TEST (WavetableStore, InstallPublishesAtOnceAndIgnoresOtherOperators)
{
    TableStore store;
    const auto t = smallTable();
    store.install (2, t, 0.0);
    EXPECT_EQ (store.live (2), t.get());
    EXPECT_EQ (store.slot (2), t);
    EXPECT_EQ (store.live (0), nullptr);

    // Operators run from 0 to 3; 4 and -1 are the nearest indices outside, ignored on install and
    // read as null.
    store.install (4, t, 0.0);
    store.install (-1, t, 0.0);
    EXPECT_EQ (store.live (4), nullptr);
    EXPECT_EQ (store.slot (-1), nullptr);

    store.install (2, t, 0.0); // the same table again retires nothing
    EXPECT_EQ (store.retiredCount(), 0u);

    store.install (2, nullptr, 0.0);
    EXPECT_EQ (store.live (2), nullptr);
    EXPECT_EQ (store.retiredCount(), 1u);
}

TEST (WavetableStore, AReplacedTableIsFreedOnlyAfter64BlocksAnd2000Ms)
{
    struct Case
    {
        int blocks;
        double ms;
        bool freed;
    };
    // Either limit alone is not enough: 63 blocks fail despite 5000 ms, 1999 ms fails despite 100
    // blocks. Exactly 64 and 2000 pass.
    const Case cases[] = { { 0, 0.0, false },     { 63, 5000.0, false }, { 100, 1999.0, false },
                           { 64, 2000.0, true },  { 500, 60000.0, true } };
    for (const auto& c : cases)
    {
        TableStore store;
        std::weak_ptr<const Data> old;
        {
            // The move and the inner scope leave the store as sole owner; another reference here
            // would keep the table from expiring.
            auto t = smallTable();
            old = t;
            store.install (1, std::move (t), 1000.0);
        }
        store.install (1, smallTable(), 1000.0); // retires the first at block 0, 1000 ms

        for (int i = 0; i < c.blocks; ++i)
            store.blockDone();
        store.purgeRetired (1000.0 + c.ms);
        EXPECT_EQ (old.expired(), c.freed) << c.blocks << " blocks, " << c.ms << " ms";
        EXPECT_EQ (store.retiredCount(), c.freed ? 0u : 1u);
    }
}

TEST (WavetableStore, TheAudioSideReadsAndCountsWithoutAllocating)
{
    TableStore store;
    store.install (0, smallTable(), 0.0);
    const Data* seen = nullptr;
    std::size_t allocations = 0;
    {
        const varn::test::AllocationScope scope;
        for (int i = 0; i < 100; ++i)
        {
            seen = store.live (0);
            store.blockDone();
        }
        // Read while the scope is open and checked after it closes, so the test macros' own
        // allocations stay out of the count.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (seen, store.slot (0).get());
}
