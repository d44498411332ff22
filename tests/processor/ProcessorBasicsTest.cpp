#include "processor/PluginProcessor.h"
#include <gtest/gtest.h>

TEST (Processor, IdentityAndPrograms)
{
    PALIXAudioProcessor p;
    EXPECT_EQ (p.getName(), "VARN");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // The one program carries the sound's name, "Init" when it has none: hosts and validators
    // take an empty program name for an error.
    EXPECT_EQ (p.getProgramName (0), "Init");
    p.setPatchName ("Warm Pad");
    EXPECT_EQ (p.getProgramName (0), "Warm Pad");
    p.setPatchName ("  ");
    EXPECT_EQ (p.getProgramName (0), "Init");
}

TEST (Processor, BusesAreStereoOutAndDisabledSidechain)
{
    PALIXAudioProcessor p;
    ASSERT_EQ (p.getBusCount (false), 1);
    ASSERT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Sidechain");
    EXPECT_FALSE (p.getBus (true, 0)->isEnabled());
    ASSERT_NE (p.getVST3ClientExtensions(), nullptr);
    EXPECT_FALSE (p.getVST3ClientExtensions()->getPluginHasMainInput());
}

#include "support/Harness.h"

TEST (Processor, SilentBlocksAllocateNothingAndStayFinite)
{
    for (int block : { 1, 7, 512, 1500 })
    {
        varn::test::Harness h (48000.0, block);
        auto out = h.render (4096, { { 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        EXPECT_TRUE (varn::test::allFinite (out));
        EXPECT_EQ (h.allocationsInLastRender(), 0u) << "block " << block;
    }
}

#include "support/AllocCounter.h"

TEST (Processor, AllocationCounterSeesHeapUse)
{
    varn::test::AllocationScope scope;
    auto p = std::make_unique<std::vector<int>> (100);
    EXPECT_GE (scope.count(), 2u);
}
