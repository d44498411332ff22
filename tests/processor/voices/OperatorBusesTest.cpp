// The operator buses between blocks: only the buses a voice wrote are cleared before the
// next render, and the rack takes the others for silence. A bus that its operator stops
// writing is clear from the next block on, whatever the block lengths in between: the
// sound that stays is the rest of the filter's ring, not the bus's last block again.
#include "support/Harness.h"
#include "support/PlainValues.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::Event;
using varn::test::Harness;
using varn::test::peak;
using varn::test::setPlain;

float peakFrom (const juce::AudioBuffer<float>& b, int start)
{
    float p = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        p = juce::jmax (p, b.getMagnitude (ch, start, b.getNumSamples() - start));
    return p;
}
} // namespace

TEST (OperatorBuses, EachBlockHoldsOnlyItsOwnSound)
{
    // A held tone of the Init sound at its sustain level: every block, long or short, has
    // the level of the others. A bus left with what an earlier block wrote (all of it, or
    // the frames past a shorter block's end) would add that to the tone again.
    struct Case
    {
        const char* what;
        std::vector<int> blocks;
    };
    const Case cases[] = {
        { "same blocks", { 1024, 1024, 1024, 1024 } },
        { "shorter, then longer", { 64, 1024, 100, 37, 1024, 256, 1024 } },
        { "longer, then shorter", { 1024, 300, 1000, 256, 256 } },
    };
    // The tone's level from one render of a single block, which no earlier block can touch.
    Harness whole (48000.0, 52096);
    const auto once = whole.render (52096, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    const float level = peakFrom (once, 48000);
    ASSERT_GT (level, 0.05f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h (48000.0, 1024);
        h.render (48000, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        const float held = peak (h.render (4096));
        EXPECT_GT (held, 0.9f * level);
        EXPECT_LT (held, 1.1f * level);
        for (int b : c.blocks)
        {
            SCOPED_TRACE (b);
            // (A block shorter than the tone's cycle need not reach its peak.)
            const float p = peak (h.render (b));
            if (b >= 256)
            {
                EXPECT_GT (p, 0.9f * level);
            }
            EXPECT_LT (p, 1.1f * level);
        }
    }
}

TEST (OperatorBuses, ABusItsOperatorStopsWritingFallsSilent)
{
    Harness h (48000.0, 256);
    h.render (12000, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    setPlain (h, "out.A", 0.0f);
    const auto after = h.render (24000);
    EXPECT_LT (peakFrom (after, 12000), 1.0e-6f);
}

TEST (OperatorBuses, AnOperatorThatStartsWritingIsHeard)
{
    // The rack must not take a bus for silent because it was silent before: operator B
    // joins the held note and its bus carries it.
    Harness h (48000.0, 256);
    setPlain (h, "out.A", 0.0f);
    const auto quiet = h.render (12000, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    ASSERT_LT (peakFrom (quiet, 6000), 1.0e-6f);

    setPlain (h, "out.B", 0.8f);
    const auto next = h.render (256);
    EXPECT_GT (peak (next), 0.01f);
}
