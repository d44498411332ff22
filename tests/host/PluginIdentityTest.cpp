/*
 * Checks what a host reads from the loaded plug-in before playing (description, MIDI flags, output
 * bus), then plays one note and requires finite samples.
 */
#include "HostFixture.h"

TEST_F (HostTest, IdentityAsTheHostSeesIt)
{
    const auto& d = session.description();
    EXPECT_EQ (d.name, "VARN");
    EXPECT_EQ (d.manufacturerName, "Dunmere");
    EXPECT_EQ (d.version, "0.1.0");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
}

TEST_F (HostTest, StereoOutputAndMidiIn)
{
    auto* p = session.instance();
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    // Fatal, because the next two checks index output bus 0.
    ASSERT_GE (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getChannelCountOfBus (false, 0), 2);
}

TEST_F (HostTest, RendersFiniteAudio)
{
    ASSERT_TRUE (session.prepare (48000.0, 512));
    // The note starts inside the first 512-frame block and ends at 20000, which leaves 28000
    // frames to cover the release and what follows it.
    std::vector<varnhost::TimedMidi> ev { { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                          { 20000, juce::MidiMessage::noteOff (1, 60) } };
    auto audio = session.render (48000, ev);
    ASSERT_EQ (audio.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
}
