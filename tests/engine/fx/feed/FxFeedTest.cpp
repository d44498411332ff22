// The FX feed: scope rings, the onset detector and its events, and the readers that
// copy them on another thread.
#include "engine/fx/FxFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace palix;

namespace
{
constexpr double rate = 44100.0;

int samples (double seconds) { return (int) std::lround (seconds * rate); }

// Drives one slot of a feed the way the rack's chain runner does, one block at a time,
// with the processor's block count in front of every block.
struct SlotWriter
{
    FxFeed& feed;
    int slot = 0;

    void block (const std::vector<float>& in, int start, int n)
    {
        feed.countBlock();
        const float* p = in.data() + start;
        const uint32_t c = feed.beginBlock (slot, n);
        feed.pushScope (slot, p, p, n, 0);
        feed.updateMeters (slot, p, p, n, (int) c);
        feed.pushScope (slot, p, p, n, 2);
        feed.endBlock (slot, c, n);
    }

    // The whole signal in blocks of `size`.
    void play (const std::vector<float>& in, int size = 512)
    {
        for (int o = 0; o < (int) in.size(); o += size)
            block (in, o, std::min (size, (int) in.size() - o));
    }
};

std::vector<FxFeed::Event> eventsOf (const FxFeed& feed, int slot)
{
    std::vector<FxFeed::Event> out;
    for (uint32_t k = 0; k < feed.getEventsPublished (slot); ++k)
        out.push_back (feed.getEvent (slot, k));
    return out;
}

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

//==============================================================================
TEST (FxFeed, PrepareDerivesTimeConstantsAndFallsBackToDefaultRate)
{
    struct Case
    {
        double asked, used;
    };
    for (const auto c : { Case { 48000.0, 48000.0 }, Case { 96000.0, 96000.0 }, Case { 0.0, 44100.0 },
                          Case { 999.0, 44100.0 }, Case { std::nan (""), 44100.0 } })
    {
        SCOPED_TRACE (c.asked);
        auto feed = std::make_unique<FxFeed>();
        feed->prepare (c.asked);
        EXPECT_FLOAT_EQ (feed->getSampleRate(), (float) c.used);
        EXPECT_NEAR (feed->msCoeff, 1.0 - std::exp (-1.0 / (0.008 * c.used)), 1e-7);
        EXPECT_NEAR (feed->envRise, 1.0 - std::exp (-1.0 / (0.03 * c.used)), 1e-7);
        EXPECT_NEAR (feed->envFall, std::exp (-1.0 / (0.12 * c.used)), 1e-7);
        EXPECT_EQ (feed->rearmSamples, std::lround (0.1 * c.used));
        EXPECT_EQ (feed->windowSamples, std::lround (0.03 * c.used));
        EXPECT_EQ (feed->refractorySamples, std::lround (0.1 * c.used));
        EXPECT_EQ (feed->valleyHoldSamples, std::lround (0.025 * c.used));
        for (int s = 0; s < FxFeed::numSlots; ++s)
        {
            const auto& d = feed->getDetector (s);
            EXPECT_TRUE (d.armed);
            EXPECT_FALSE (d.initialised);
            EXPECT_EQ (d.sinceEvent, 1 << 30);
        }
    }
}

TEST (FxFeed, LevelNormMapsMinus40To0AndMinus6To1)
{
    struct Case
    {
        float db, norm;
    };
    for (const auto c : { Case { -60.0f, 0.0f }, Case { -40.0f, 0.0f }, Case { -23.0f, 0.5f }, Case { -6.0f, 1.0f },
                          Case { 0.0f, 1.0f }, Case { 12.0f, 1.0f } })
    {
        SCOPED_TRACE (c.db);
        EXPECT_NEAR (fx::feedLevelNorm (dbToGain (c.db)), c.norm, 1e-5f);
    }
    EXPECT_EQ (fx::feedLevelNorm (0.0f), 0.0f);
    EXPECT_EQ (fx::feedLevelNorm (-1.0f), 0.0f);
    EXPECT_EQ (fx::feedLevelNorm (0.000001f), 0.0f);
    EXPECT_EQ (fx::feedLevelNorm (std::nanf ("")), 0.0f);
}

//==============================================================================
TEST (FxFeedScope, LongBlockKeepsItsLastFramesAndCountsAll)
{
    auto feed = std::make_unique<FxFeed>();
    std::vector<float> in (4096), inR (4096), out (4096);
    for (int i = 0; i < 4096; ++i)
    {
        in[(size_t) i] = (float) i;
        inR[(size_t) i] = (float) -i;
        out[(size_t) i] = (float) i + 0.5f;
    }

    // A first block of 100 frames moves the count, so the long block starts at c = 100.
    const uint32_t c0 = feed->beginBlock (3, 100);
    feed->endBlock (3, c0, 100);

    const uint32_t c = feed->beginBlock (3, 4096);
    ASSERT_EQ (c, 100u);
    EXPECT_EQ (feed->getScopeTarget (3), c + 4096);
    feed->pushScope (3, in.data(), inR.data(), 4096, 0);
    feed->pushScope (3, out.data(), nullptr, 4096, 2);
    EXPECT_EQ (feed->getScopeWritten (3), c) << "pushing does not move the written count";
    feed->endBlock (3, c, 4096);
    EXPECT_EQ (feed->getScopeWritten (3), c + 4096);
    EXPECT_EQ (feed->getScopeTarget (3), c + 4096);

    // Frames c + 2048 .. c + 4095 hold samples 2048..4095: input L, R, output L, and the
    // output's left again for its missing right.
    for (int k : { 2048, 2049, 3000, 4095 })
    {
        SCOPED_TRACE (k);
        const uint32_t frame = c + (uint32_t) k;
        EXPECT_EQ (feed->getScopeSample (3, frame, 0), (float) k);
        EXPECT_EQ (feed->getScopeSample (3, frame, 1), (float) -k);
        EXPECT_EQ (feed->getScopeSample (3, frame, 2), (float) k + 0.5f);
        EXPECT_EQ (feed->getScopeSample (3, frame, 3), (float) k + 0.5f);
    }

    // The reader gets the newest 1024 frames, oldest first.
    std::vector<float> copy (1024 * 4);
    ASSERT_EQ (feed->readScope (3, copy.data(), 1024), 1024);
    EXPECT_EQ (copy[0], 4096.0f - 1024.0f);
    EXPECT_EQ (copy[1023 * 4], 4095.0f);

    // Other slots are untouched.
    EXPECT_EQ (feed->getScopeWritten (4), 0u);
    EXPECT_EQ (feed->getScopeSample (4, 0, 0), 0.0f);
}

TEST (FxFeedScope, IgnoresBadArguments)
{
    auto feed = std::make_unique<FxFeed>();
    std::vector<float> in (64, 1.0f);
    feed->pushScope (30, in.data(), nullptr, 64, 0);
    feed->pushScope (-1, in.data(), nullptr, 64, 0);
    feed->pushScope (0, nullptr, nullptr, 64, 0);
    feed->pushScope (0, in.data(), nullptr, 0, 0);
    feed->updateMeters (30, in.data(), in.data(), 64, 0);
    for (int s = 0; s < FxFeed::numSlots; ++s)
        for (uint32_t f = 0; f < 64; ++f)
            ASSERT_EQ (feed->getScopeSample (s, f, 0), 0.0f);
    EXPECT_EQ (feed->readScope (30, in.data(), 16), 0);
}

// The reader copies from the message thread while the audio thread keeps writing, in
// blocks of any length up to twice the ring: every frame it returns must be one frame
// as the writer wrote it, consecutive with its neighbours.
TEST (FxFeedScope, ReaderOnAnotherThreadNeverSeesTornFrames)
{
    auto feed = std::make_unique<FxFeed>();
    constexpr int slot = 7;
    // Frame values count the frames modulo 2^20, where a quarter step is still exact.
    constexpr uint32_t valueWrap = 1u << 20;
    std::atomic<bool> stop { false };
    std::atomic<int> badFrames { 0 }, reads { 0 };

    std::thread reader ([&]
    {
        std::vector<float> copy (1024 * 4);
        while (! stop.load())
        {
            const int n = feed->readScope (slot, copy.data(), 1024);
            if (n <= 0)
                continue;
            reads.fetch_add (1);
            for (int j = 0; j < n; ++j)
            {
                const float* f = copy.data() + j * 4;
                const bool frameWhole = f[1] == -f[0] && f[2] == f[0] + 0.25f && f[3] == f[0] + 0.5f;
                const float before = j == 0 ? 0.0f : copy[(size_t) (j - 1) * 4];
                const bool consecutive = j == 0 || f[0] == before + 1.0f || (before == (float) valueWrap && f[0] == 1.0f);
                if (! frameWhole || ! consecutive)
                    badFrames.fetch_add (1);
            }
        }
    });

    std::mt19937 gen (99);
    std::uniform_int_distribution<int> length (1, 4096);
    std::vector<float> inL (4096), inR (4096), outL (4096), outR (4096);
    uint32_t frame = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
    while (std::chrono::steady_clock::now() < until || reads.load() < 50)
    {
        const int n = length (gen);
        for (int i = 0; i < n; ++i)
        {
            const float v = (float) ((frame + (uint32_t) i) % valueWrap) + 1.0f;
            inL[(size_t) i] = v;
            inR[(size_t) i] = -v;
            outL[(size_t) i] = v + 0.25f;
            outR[(size_t) i] = v + 0.5f;
        }
        const uint32_t c = feed->beginBlock (slot, n);
        feed->pushScope (slot, inL.data(), inR.data(), n, 0);
        feed->pushScope (slot, outL.data(), outR.data(), n, 2);
        feed->endBlock (slot, c, n);
        frame += (uint32_t) n;
    }
    stop.store (true);
    reader.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (badFrames.load(), 0);
}

//==============================================================================
TEST (FxFeedDetector, ClickIntoSilenceFiresOnceDatedFromTheValley)
{
    auto feed = std::make_unique<FxFeed>();
    feed->prepare (rate);
    SlotWriter w { *feed, 2 };

    // 0.5 s of silence (past the 100 ms dead time after the first reset), a full-scale
    // click, a second click 50 ms later (too soon), silence, a third click 300 ms after
    // the first (re-armed).
    const int click = samples (0.5);
    std::vector<float> in ((size_t) samples (1.2), 0.0f);
    in[(size_t) click] = 1.0f;
    in[(size_t) (click + samples (0.05))] = 1.0f;
    in[(size_t) (click + samples (0.3))] = -1.0f;
    w.play (in);

    const auto ev = eventsOf (*feed, 2);
    ASSERT_EQ (ev.size(), 2u);
    EXPECT_EQ (ev[0].time, click - 1) << "dated from the sample before the click";
    EXPECT_FLOAT_EQ (ev[0].level, 1.0f);
    EXPECT_EQ (ev[1].time, click + samples (0.3) - 1);
    EXPECT_EQ (feed->getEventsWritten (2), feed->getEventsPublished (2));
}

TEST (FxFeedDetector, EventLevelIsThePeakOfTheMeasuringWindowWithAFloor)
{
    struct Case
    {
        const char* what;
        float onset, later; // sample values at the onset and 10 ms after it
        float level;
    };
    const Case cases[] = {
        { "a louder sample inside the 30 ms window counts", 0.1f, 0.5f, fx::feedLevelNorm (0.5f) },
        { "0 dB peak", 1.0f, 0.0f, 1.0f },
        { "a hit below -40 dB takes the floor", dbToGain (-45.0f), 0.0f, 0.001f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto feed = std::make_unique<FxFeed>();
        SlotWriter w { *feed, 0 };
        const int onset = samples (0.2);
        std::vector<float> in ((size_t) samples (0.4), 0.0f);
        // Held for 5 ms so that even the quiet hit lifts the follower above its threshold.
        for (int i = 0; i < samples (0.005); ++i)
            in[(size_t) (onset + i)] = c.onset;
        in[(size_t) (onset + samples (0.01))] = c.later;
        w.play (in);
        const auto ev = eventsOf (*feed, 0);
        ASSERT_EQ (ev.size(), 1u);
        EXPECT_NEAR (ev[0].level, c.level, 1e-6f);
    }
}

TEST (FxFeedDetector, SteadyToneFiresOnlyAtItsOnset)
{
    auto feed = std::make_unique<FxFeed>();
    SlotWriter w { *feed, 5 };
    const int onset = samples (0.3);
    std::vector<float> in ((size_t) samples (2.0), 0.0f);
    for (size_t i = (size_t) onset; i < in.size(); ++i)
        in[i] = 0.5f * (float) std::sin (2.0 * std::acos (-1.0) * 220.0 * (double) i / rate);
    w.play (in, 441);

    const auto ev = eventsOf (*feed, 5);
    ASSERT_EQ (ev.size(), 1u);
    EXPECT_GE (ev[0].time, onset - 1);
    EXPECT_LE (ev[0].time, onset + samples (0.005));
}

TEST (FxFeedDetector, MissedBlocksResetTheDetectorWithADeadTime)
{
    struct Case
    {
        const char* what;
        int skippedBlocks;
        bool clickFires; // a click 50 ms into the slot's return
    };
    const Case cases[] = {
        { "run every block: the click fires", 0, true },
        { "one block skipped: reset, the click falls in the dead time", 1, false },
        { "two blocks skipped: reset as well", 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto feed = std::make_unique<FxFeed>();
        SlotWriter w { *feed, 9 };
        std::vector<float> silence ((size_t) samples (0.3), 0.0f);
        w.play (silence);
        for (int i = 0; i < c.skippedBlocks; ++i)
            feed->countBlock(); // blocks in which the editor did not want the slot

        std::vector<float> back ((size_t) samples (0.3), 0.0f);
        back[(size_t) samples (0.05)] = 1.0f;
        w.play (back);
        EXPECT_EQ (feed->getEventsPublished (9), c.clickFires ? 1u : 0u);
    }

    // After the reset a click past the 100 ms dead time fires again.
    auto feed = std::make_unique<FxFeed>();
    SlotWriter w { *feed, 9 };
    w.play (std::vector<float> ((size_t) samples (0.3), 0.0f));
    feed->countBlock();
    feed->countBlock();
    std::vector<float> back ((size_t) samples (0.3), 0.0f);
    back[(size_t) samples (0.15)] = 1.0f;
    w.play (back);
    EXPECT_EQ (feed->getEventsPublished (9), 1u);
}

//==============================================================================
TEST (FxFeedEvents, ReaderStartsAtNowAndKeepsTheNewest32)
{
    auto feed = std::make_unique<FxFeed>();
    SlotWriter w { *feed, 1 };

    // One click every 150 ms, each in its own run of blocks.
    const int spacing = samples (0.15);
    auto clicks = [&] (int count)
    {
        std::vector<float> in ((size_t) (spacing * count), 0.0f);
        for (int k = 0; k < count; ++k)
            in[(size_t) (k * spacing + spacing / 2)] = 1.0f;
        w.play (in);
    };

    w.play (std::vector<float> ((size_t) samples (0.2), 0.0f)); // past the first dead time
    clicks (3);
    ASSERT_EQ (feed->getEventsPublished (1), 3u);

    FxFeed::EventReader reader;
    FxFeed::EventReader::Hit hits[FxFeed::eventRingSize];
    EXPECT_EQ (reader.read (*feed, 1, hits), 0) << "the first read only takes the count";

    clicks (2);
    ASSERT_EQ (reader.read (*feed, 1, hits), 2);
    // The newest click sits half a spacing before the end of what was written.
    EXPECT_NEAR (hits[1].ageSeconds, (float) (spacing - spacing / 2) / (float) rate, 2.0f / (float) rate);
    EXPECT_GT (hits[0].ageSeconds, hits[1].ageSeconds);
    EXPECT_FLOAT_EQ (hits[0].level, 1.0f);
    EXPECT_EQ (reader.read (*feed, 1, hits), 0) << "nothing new";

    clicks (40);
    const int n = reader.read (*feed, 1, hits);
    EXPECT_EQ (n, FxFeed::eventRingSize) << "a reader 40 events behind sees the newest 32";
    EXPECT_NEAR (hits[n - 1].ageSeconds, (float) (spacing - spacing / 2) / (float) rate, 2.0f / (float) rate);

    // Watching another slot starts over.
    EXPECT_EQ (reader.read (*feed, 2, hits), 0);
}

TEST (FxFeed, PrepareResetsDetectorsButKeepsRingsRunning)
{
    auto feed = std::make_unique<FxFeed>();
    SlotWriter w { *feed, 0 };
    std::vector<float> in ((size_t) samples (0.3), 0.0f);
    in[(size_t) samples (0.2)] = 1.0f;
    w.play (in);
    const uint32_t written = feed->getScopeWritten (0);
    ASSERT_EQ (feed->getEventsPublished (0), 1u);

    feed->prepare (48000.0);
    EXPECT_EQ (feed->getScopeWritten (0), written);
    EXPECT_EQ (feed->getEventsPublished (0), 1u);
    EXPECT_FALSE (feed->getDetector (0).initialised);
    EXPECT_TRUE (feed->getDetector (0).armed);
}

TEST (FxFeedDetector, BrokenSamplesDoNotStopDetection)
{
    auto feed = std::make_unique<FxFeed>();
    SlotWriter w { *feed, 4 };
    std::vector<float> in ((size_t) samples (0.6), 0.0f);
    in[(size_t) samples (0.15)] = std::nanf ("");
    in[(size_t) samples (0.16)] = std::numeric_limits<float>::infinity();
    const int click = samples (0.4);
    in[(size_t) click] = 1.0f;
    w.play (in);

    const auto& d = feed->getDetector (4);
    EXPECT_TRUE (std::isfinite (d.meanSquare));
    EXPECT_TRUE (std::isfinite (d.envelope));
    const auto ev = eventsOf (*feed, 4);
    ASSERT_EQ (ev.size(), 1u);
    EXPECT_EQ (ev[0].time, click - 1);
}

// A scope that has not filled yet gives only the frames written, never the empty ring.
TEST (FxFeedScope, AFreshRingGivesOnlyWhatWasWritten)
{
    auto feed = std::make_unique<FxFeed>();
    std::vector<float> copy (1024 * 4, -9.0f);
    EXPECT_EQ (feed->readScope (3, copy.data(), 1024), 0);

    std::vector<float> in (10, 0.5f);
    const uint32_t c = feed->beginBlock (3, 10);
    feed->pushScope (3, in.data(), in.data(), 10, 0);
    feed->pushScope (3, in.data(), in.data(), 10, 2);
    feed->endBlock (3, c, 10);

    ASSERT_EQ (feed->readScope (3, copy.data(), 1024), 10);
    for (int j = 0; j < 10 * 4; ++j)
        EXPECT_EQ (copy[(size_t) j], 0.5f) << j;
}
