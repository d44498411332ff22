// After the last note of a sound dies away the output is exact silence, and the rack goes
// on to its idle pass (silence passed on without running the section filters): a host's
// silence detection sees zeros, and idle after a note costs what idle costs at once.
#include "support/Harness.h"

#include <gtest/gtest.h>

using varn::test::Harness;

namespace
{
// Frames of the rendered audio that are not exactly zero.
int nonZeroFrames (const juce::AudioBuffer<float>& b)
{
    int count = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (b.getSample (ch, i) != 0.0f)
            {
                ++count;
                break;
            }
    return count;
}
} // namespace

TEST (InitTail, TheLastNoteDiesAwayToExactSilence)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int velocity : { 1, 20, 45, 64, 90, 110, 127 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, velocity " + juce::String (velocity));
            Harness h (rate, 512);
            const int second = (int) rate;
            const auto played = h.render (second / 2, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity) },
                                                        { second / 4, juce::MidiMessage::noteOff (1, 60) } });
            ASSERT_GT (varn::test::peak (played), 0.0f);
            h.render (3 * second); // the release and the filters' ring run out
            const auto after = h.render (second);
            EXPECT_EQ (nonZeroFrames (after), 0) << "largest " << varn::test::peak (after);
            EXPECT_TRUE (h.processor().fxRack.outputWasSilent());
        }
}
