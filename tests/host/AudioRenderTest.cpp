/*
 * Checks the reported tail length, then renders single notes through the session and judges the
 * returned buffer by onset, pitch, level and finite samples.
 */
#include "HostFixture.h"

#include <cmath>
#include <limits>

TEST_F (HostTest, TailLengthIsReported)
{
    EXPECT_EQ (session.instance()->getTailLengthSeconds(), 274.0);
}

TEST_F (HostTest, NoteSoundsAtItsPitchThroughTheHost)
{
    ASSERT_TRUE (session.prepare (48000.0, 512));
    auto audio = session.render (48000, { { 300, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });
    // The note-on is stamped at frame 300, so frames 0 to 299 must be exactly zero.
    EXPECT_EQ (audio.getMagnitude (0, 0, 300), 0.0f);
    EXPECT_GT (audio.getRMSLevel (0, 4800, 9600), 0.01f);

    // Zero crossings upward over 0.5 s of a 440 Hz saw.
    int crossings = 0;
    for (int i = 12000; i < 36000; ++i)
        if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            ++crossings;
    // 24000 frames at 48 kHz give 440 * 0.5 = 220 crossings; a semitone sharp would give about 233
    // and fail.
    EXPECT_NEAR (crossings, 220, 3);
}

TEST_F (HostTest, PoisonedSidechainStaysOutOfTheOutput)
{
    ASSERT_TRUE (session.prepare (44100.0, 256, true));
    juce::AudioBuffer<float> sc (2, 4410);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sc.getNumSamples(); ++i)
            sc.setSample (ch, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
    auto audio = session.render (4410, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }, &sc);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << ch << ":" << i;
    // Silence would also pass the finite check, so the note itself must still be heard.
    EXPECT_GT (audio.getRMSLevel (0, 2000, 2000), 0.01f);
}
