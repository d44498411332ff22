/*
 * Checks what the processor sets up for playback: the sizes and sidechain coefficients that
 * prepareToPlay derives, the reported tail, the accepted bus layouts and the effect of a host
 * reset. The first three tests question a bare processor and render nothing. The reset test needs
 * the harness, because reset() only leaves a request that the next rendered block carries out.
 */
#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PlaybackSetup, PreparedSizes)
{
    struct Case { double rate; int block; int capacity, stereo; float attack, release; };
    // In these rows the capacity is twice the block with a floor of 16: 512 gives 1024, while 4
    // would give 8 and is raised to 16. The coefficients are one-pole steps for 3 ms and 120 ms,
    // which at 48000 Hz are 144 and 5760 frames. A rate of 0 falls back to the 44100 Hz values.
    const Case cases[] = {
        { 48000.0, 512, 1024, 512, 1.0f - std::exp (-1.0f / 144.0f), 1.0f - std::exp (-1.0f / 5760.0f) },
        { 44100.0, 4, 16, 16, 1.0f - std::exp (-1.0f / 132.3f), 1.0f - std::exp (-1.0f / 5292.0f) },
        { 0.0, 0, 16, 16, 1.0f - std::exp (-1.0f / 132.3f), 1.0f - std::exp (-1.0f / 5292.0f) },
    };
    for (const auto& c : cases)
    {
        PALIXAudioProcessor p;
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (p.getSubBlockCapacity(), c.capacity) << c.rate << "/" << c.block;
        EXPECT_EQ (p.sidechainCaptureFrames(), c.capacity);
        EXPECT_EQ (p.sidechainCaptureChannels(), 3);
        EXPECT_EQ (p.stereoScratchFrames(), c.stereo);
        EXPECT_NEAR (p.sidechainAttackCoeff(), c.attack, 1.0e-6f);
        // The tolerance is tighter than for the attack because the value is far smaller, about
        // 1.7e-4 against 6.9e-3.
        EXPECT_NEAR (p.sidechainReleaseCoeff(), c.release, 1.0e-7f);
        EXPECT_EQ (p.maxRecentBlock.load(), std::max (1, c.block));
    }
}

TEST (PlaybackSetup, TailLength)
{
    PALIXAudioProcessor p;
    EXPECT_EQ (p.getTailLengthSeconds(), 274.0);
}

TEST (PlaybackSetup, BusLayouts)
{
    PALIXAudioProcessor p;
    using Set = juce::AudioChannelSet;
    // Each list entry becomes one bus, so two stereo inputs mean two input buses, not four
    // channels on one.
    auto layout = [] (std::initializer_list<Set> ins, std::initializer_list<Set> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        for (const auto& s : ins)
            l.inputBuses.add (s);
        for (const auto& s : outs)
            l.outputBuses.add (s);
        return l;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout ({ Set::mono() }, { Set::stereo() })));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout ({ Set::stereo() }, { Set::mono() })));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout ({ Set::disabled() }, { Set::stereo() })));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout ({ Set::stereo(), Set::stereo() }, { Set::stereo() })));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout ({ Set::stereo() }, { Set::create5point1() })));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout ({ Set::quadraphonic() }, { Set::stereo() })));
}

TEST (PlaybackSetup, HostResetHardStopsAtTheNextBlock)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (4800, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                      { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });
    ASSERT_TRUE (p.getSynth().voice (0)->isVoiceActive());

    p.reset();
    p.reset(); // one latch, one reset
    EXPECT_TRUE (p.getSynth().voice (0)->isVoiceActive()); // nothing happens on the caller's thread
    // All 16 voices must read inactive after this single block, although no note-off was sent.
    auto out = h.render (512);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (p.getSynth().voice (i)->isVoiceActive()) << i;
    // Only the voices' 5 ms de-click fade (240 frames at 48 kHz) is left of them, as it
    // rings out of the section filter; no release tail follows.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (out.getMagnitude (ch, 240, 512 - 240), 1.0e-3f);
    EXPECT_LT (varn::test::peak (h.render (512)), 1.0e-20f); // the filter has rung out
}
