// Idle blocks (no notes, no tails, FX at rest) take shortcuts: silence passes through the
// rack without being copied or added, the FX hand-over and the feeds repeat nothing that
// did not change, the gain and the meters skip a silent output. None of it may leave a
// trace: a note after a long idle sounds exactly as a note at once, an FX type chosen
// while idle still reaches the rack, and the idle blocks allocate nothing.
#include "engine/fx/FxMappings.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

using varn::test::Harness;

namespace
{
std::vector<varn::test::Event> chord()
{
    return { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
             { 0, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90) },
             { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80) } };
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (! (a.getSample (ch, i) == b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (IdleBlocks, ANoteAfterALongIdleSoundsAsANoteAtOnce)
{
    for (const int block : { 64, 512 })
    {
        SCOPED_TRACE (block);
        Harness idle (48000.0, block), fresh (48000.0, block);
        const auto quiet = idle.render (96000);
        EXPECT_EQ (varn::test::peak (quiet), 0.0f);
        EXPECT_EQ (idle.allocationsInLastRender(), 0u);

        const auto late = idle.render (24000, chord());
        const auto atOnce = fresh.render (24000, chord());
        EXPECT_GT (varn::test::peak (atOnce), 0.01f);
        EXPECT_TRUE (sameSamples (late, atOnce));
    }
}

TEST (IdleBlocks, AnFxTypeChosenWhileIdleReachesTheRack)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    h.render (48000);
    auto* type = p.parameters.getParameter ("fx.0.type");
    ASSERT_NE (type, nullptr);
    ASSERT_TRUE (h.setNormalised ("fx.0.type", type->convertTo0to1 ((float) palix::fxtype::delay)));
    p.prepareFxSlotResources();
    h.render (1024);
    EXPECT_EQ (p.fxRack.getSlot (p.fxSlotOrder[0].load() % 30).type, palix::fxtype::delay);

    // And leaves it again when the slot is emptied.
    ASSERT_TRUE (h.setNormalised ("fx.0.type", 0.0f));
    h.render (48000);
    EXPECT_EQ (p.fxRack.getSlot (p.fxSlotOrder[0].load() % 30).type, palix::fxtype::none);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}
