#include "HardenTestKit.h"
#include "support/AllocCounter.h"

// The on-screen keyboard's notes join the host's MIDI in a buffer the processor reserved for
// them: the host's own buffer is never written, so it never grows on the audio thread.
TEST (KeyboardMidi, NotesJoinWithoutTouchingTheHostsBuffer)
{
    PALIXAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 3);
    p.processBlock (buffer, host); // the first block may set things up

    // A single-pass block (no longer than a sub-block) with keyboard notes waiting.
    for (int note = 40; note < 80; ++note)
        ASSERT_TRUE (p.keyboardNoteOn (note, 0.8f));

    const auto* dataBefore = host.data.getRawDataPointer();
    const auto sizeBefore = host.data.size();
    {
        varn::test::AllocationScope scope;
        buffer.clear();
        p.processBlock (buffer, host);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (host.getNumEvents(), 1);
    EXPECT_EQ (host.data.size(), sizeBefore);
    EXPECT_EQ (host.data.getRawDataPointer(), dataBefore);

    // The notes play all the same.
    float level = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        juce::MidiBuffer none;
        p.processBlock (buffer, none);
        level = std::max (level, buffer.getMagnitude (0, 256));
    }
    EXPECT_GT (level, 0.0f);
}
