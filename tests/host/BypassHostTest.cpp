#include "HostFixture.h"
#include "SpectrumProbe.h"

// The DAW's bypass button drives the parameter the plug-in flags as bypass. While it is on
// the output is silent, but whatever the player lets go of meanwhile (a key, the sustain
// pedal, the pitch bend) is let go: nothing sounds after the bypass that the player did not
// hold, and a note held across it plays on.

namespace
{
class BypassHost : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE (session.prepare (48000.0, 512));
        bypass = session.instance()->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
    }

    // A stretch of frames with the host's bypass on or off; the events' times count from its
    // start.
    juce::AudioBuffer<float> stretch (int frames, bool bypassed, const std::vector<varnhost::TimedMidi>& events = {})
    {
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        return session.render (frames, events);
    }

    static float peakOf (const juce::AudioBuffer<float>& b, int start = 0)
    {
        float m = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            m = juce::jmax (m, b.getMagnitude (ch, start, b.getNumSamples() - start));
        return m;
    }

    juce::AudioProcessorParameter* bypass = nullptr;
    static constexpr int second = 48000;
};
} // namespace

TEST_F (BypassHost, AKeyLetGoDuringTheBypassStaysLetGo)
{
    const auto held = stretch (second / 4, false, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    ASSERT_GT (peakOf (held, second / 8), 0.05f);
    const auto inside = stretch (second / 2, true, { { second / 10, juce::MidiMessage::noteOff (1, 60) } });
    EXPECT_EQ (peakOf (inside, second / 50), 0.0f); // silent once the 10 ms fade is over
    const auto after = stretch (second / 2, false);
    EXPECT_EQ (peakOf (after), 0.0f);
}

TEST_F (BypassHost, APedalLiftedDuringTheBypassLetsItsNotesGo)
{
    stretch (second / 4, false, { { 0, juce::MidiMessage::controllerEvent (1, 64, 127) },
                                  { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                  { second / 8, juce::MidiMessage::noteOff (1, 60) } });
    stretch (second / 2, true, { { second / 10, juce::MidiMessage::controllerEvent (1, 64, 0) } });
    EXPECT_EQ (peakOf (stretch (second / 2, false)), 0.0f);

    // And later notes end with their keys.
    const auto later = stretch (second / 2, false, { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
                                                     { second / 8, juce::MidiMessage::noteOff (1, 64) } });
    EXPECT_GT (peakOf (later), 0.05f);
    EXPECT_EQ (peakOf (later, second / 4), 0.0f);
}

TEST_F (BypassHost, ABendCentredDuringTheBypassIsCentredAfterIt)
{
    // A note held across the bypass, bent up by two semitones before it; the bend returns
    // to the centre inside. After the bypass the held note and a new one play unbent.
    stretch (second / 4, false, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) },
                                  { second / 8, juce::MidiMessage::pitchWheel (1, 16383) } });
    stretch (second / 2, true, { { second / 10, juce::MidiMessage::pitchWheel (1, 8192) } });
    const auto heldOn = stretch (second, false);
    EXPECT_GT (peakOf (heldOn, second / 2), 0.05f);
    EXPECT_NEAR (probe::peakFrequency (probe::samples (heldOn, 0, second / 4, 32768), 48000.0, 440.0, 60.0), 440.0, 0.5);

    const auto fresh = stretch (second, false, { { 0, juce::MidiMessage::noteOff (1, 69) },
                                                 { second / 10, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });
    EXPECT_NEAR (probe::peakFrequency (probe::samples (fresh, 0, second / 4, 32768), 48000.0, 440.0, 60.0), 440.0, 0.5);
}
