// The rack writes the FX feed around each slot whose feed is wanted: the slot's input and
// output into its scope ring and the input through its onset detector.
#include "engine/fx/FxRack.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace palix;

namespace
{
// Holds a rack with its feed attached and drives it block by block. The tests place a phaser,
// choose which slots are wanted, render, and then read back what the rack wrote.
class RackFeed : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    void SetUp() override
    {
        // The feed is attached before prepare, so that prepare passes the sample rate on to it.
        rack->setFeed (feed.get());
        rack->prepare (rate, 512);
        for (int i = 0; i < 30; ++i)
            order[(size_t) i] = (uint8_t) i;
    }

    // One PHASER at position 0, played by `slot`, positions 0 and slot swapped.
    void placePhaser (int slot)
    {
        // For slot 5 the order begins 5, 1, 2, 3, 4, 0. The types stay indexed by position, so the
        // phaser remains at index 0 whichever slot plays it.
        std::swap (order[0], order[(size_t) slot]);
        std::array<int, 30> types {};
        types[0] = fxtype::phaser;
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE (rack->applyLayout (1, order.data(), types.data(), 0, 1, 1));
        std::array<float, 10> p { 0.5f, 0.6f, 0.5f, 0.5f, 0.5f };
        std::array<float, 10> none {};
        for (int i = 0; i < 30; ++i)
            rack->setSlotParams (i, types[(size_t) i], i == 0, 1.0f, i == 0 ? p.data() : none.data(), false, false);
        rack->setStackSwitches ({ true, true, true });
    }

    // A block with bus A carrying `signal` (from its sample `offset` on) and the rest silent.
    void render (const std::vector<float>& signal, int offset, int n)
    {
        // The buffers may keep their memory between blocks of different lengths, so both are
        // cleared before each use.
        buses.setSize (8, n, false, true, true);
        buses.clear();
        for (int i = 0; i < n && offset + i < (int) signal.size(); ++i)
        {
            buses.setSample (0, i, signal[(size_t) (offset + i)]);
            // The right side carries half the left, so that swapped or merged channels show up in
            // the comparisons.
            buses.setSample (1, i, 0.5f * signal[(size_t) (offset + i)]);
        }
        out.setSize (2, n, false, true, true);
        out.clear();
        feed->countBlock();
        rack->process (buses, out, n);
    }

    // The rack holds a plain pointer to the feed. Members are destroyed in reverse order, so
    // declaring the feed first keeps it alive until the rack is gone.
    std::unique_ptr<FxFeed> feed = std::make_unique<FxFeed>();
    std::unique_ptr<FxRack> rack = std::make_unique<FxRack>();
    std::array<uint8_t, 30> order {};
    juce::AudioBuffer<float> buses, out;
};

// Repeatable noise from a xorshift generator, whose seed must not be 0 or it would stay there. The
// top 24 bits fit a float exactly and give values from -0.5 up to just below 0.5.
std::vector<float> noise (int n)
{
    std::vector<float> v ((size_t) n);
    uint32_t x = 12345;
    for (auto& s : v)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = (float) (x >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}
} // namespace

TEST_F (RackFeed, PrepareAlsoPreparesTheAttachedFeed)
{
    EXPECT_FLOAT_EQ (feed->getSampleRate(), 48000.0f);
    rack->prepare (96000.0, 64);
    EXPECT_FLOAT_EQ (feed->getSampleRate(), 96000.0f);
}

TEST_F (RackFeed, WantedSlotGetsItsInputAndOutputInTheScope)
{
    placePhaser (0);
    rack->setReadouts (true, 0);
    rack->setFeedsWanted (1u);
    const auto in = noise (1000);
    render (in, 0, 1000); // two chunks of 512 and 488

    EXPECT_EQ (feed->getScopeWritten (0), 1000u);
    EXPECT_EQ (feed->getScopeTarget (0), 1000u);
    bool outputDiffers = false;
    // The first and last frames of both chunks, where a wrong offset at the seam between 511 and
    // 512 would show.
    for (uint32_t k : { 0u, 511u, 512u, 999u })
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (feed->getScopeSample (0, k, 0), in[k]);
        EXPECT_EQ (feed->getScopeSample (0, k, 1), 0.5f * in[k]);
        EXPECT_EQ (feed->getScopeSample (0, k, 2), out.getSample (0, (int) k));
        EXPECT_EQ (feed->getScopeSample (0, k, 3), out.getSample (1, (int) k));
        // Without this check a phaser that passed its input straight through would satisfy the
        // comparisons, even if the scope had stored the input twice.
        outputDiffers = outputDiffers || out.getSample (0, (int) k) != in[k];
    }
    EXPECT_TRUE (outputDiffers) << "the output pair holds the slot's wet output";
    for (int s = 1; s < 30; ++s)
        EXPECT_EQ (feed->getScopeWritten (s), 0u);
}

TEST_F (RackFeed, NothingIsWrittenUnlessReadoutsAreOnTheSlotIsWantedAndNotQuiet)
{
    struct Case
    {
        const char* what;
        bool readouts;
        // Bit masks with one bit per slot: 1 is slot 0, and 2 is slot 1.
        uint64_t quiet, wanted;
    };
    const Case cases[] = {
        { "readouts off", false, 0, 1 },
        { "slot quiet", true, 1, 1 },
        { "another slot wanted", true, 0, 2 },
        { "nothing wanted", true, 0, 0 },
    };
    // The cases share one rack and feed. This works because each expects nothing to be written, so
    // the count stays at 0 throughout.
    placePhaser (0);
    const auto in = noise (512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rack->setReadouts (c.readouts, c.quiet);
        rack->setFeedsWanted (c.wanted);
        render (in, 0, 512);
        EXPECT_EQ (feed->getScopeWritten (0), 0u);
        EXPECT_EQ (feed->getScopeSample (0, 100, 0), 0.0f);
    }

    // Without a feed the rack runs as before.
    rack->setFeed (nullptr);
    // These settings would make slot 0 write if a feed were attached, so the untouched count shows
    // that the rack has let go of the old one.
    rack->setReadouts (true, 0);
    rack->setFeedsWanted (1);
    render (in, 0, 512);
    EXPECT_EQ (feed->getScopeWritten (0), 0u);
}

TEST_F (RackFeed, FeedIsIndexedBySlotAndHitsCountScopeFrames)
{
    placePhaser (5); // position 0 is played by slot 5
    rack->setReadouts (true, 0);
    // The 1 is widened first, so that the shift happens in 64 bits as the mask needs.
    rack->setFeedsWanted (uint64_t { 1 } << 5);

    // A click 0.3 s in, played in blocks of 300 samples.
    const int click = (int) (0.3 * rate) + 17;
    std::vector<float> in ((size_t) (0.5 * rate), 0.0f);
    in[(size_t) click] = 1.0f;
    for (int o = 0; o < (int) in.size(); o += 300)
        render (in, o, 300);

    // The length rounded up to whole blocks: 24000 samples make 80 blocks of 300, so 24000 frames.
    EXPECT_EQ (feed->getScopeWritten (5), (uint32_t) (in.size() + 300 - 1) / 300 * 300);
    EXPECT_EQ (feed->getScopeWritten (0), 0u);
    // Exactly one hit is required before the event is read.
    ASSERT_EQ (feed->getEventsPublished (5), 1u);
    // The click is sample 14417, which is sample 17 of block 48, so the time has to count across
    // blocks rather than within one. The hit is stamped one frame before the click.
    EXPECT_EQ (feed->getEvent (5, 0).time, click - 1);
    // The level follows the louder side: the left is 1 and the right 0.5, and their mean would be
    // 0.75.
    EXPECT_FLOAT_EQ (feed->getEvent (5, 0).level, 1.0f);
}
