// The voices keep their parameters from one block to the next and read them again only after
// a change was counted: a change between two blocks is heard in the very next block. Two
// processors play the same chord; one gets the change; its next block differs from the
// other's, which was the same up to then.
#include "support/Harness.h"
#include "support/PlainValues.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::Harness;
using varn::test::setPlain;

void routeToPitch (Harness& h, int source) { varn::test::routeToPitch (h, source, 0.02, false); }

std::vector<varn::test::Event> chordOn()
{
    std::vector<varn::test::Event> chord;
    for (int note : { 48, 55, 60, 64, 67 })
        chord.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
    return chord;
}

using varn::test::sameSamples;
} // namespace

TEST (VoiceParameters, AChangeIsHeardInTheBlockItLandsIn)
{
    struct Case
    {
        const char* id;
        float plain;
    };
    // Output level, tuning, pan and envelope of the playing operator, and the pitch wheel.
    const Case cases[] = { { "out.A", 0.3f }, { "op.A.coarse", 3.0f }, { "op.A.pan", 0.6f }, { "env.A.amp.sustain", 0.4f },
                           { "wheel.pitch", 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Harness changed (48000.0, 256), kept (48000.0, 256);
        const auto chord = chordOn();
        const auto a = changed.render (48000, chord);
        const auto b = kept.render (48000, chord);
        ASSERT_TRUE (sameSamples (a, b));

        setPlain (changed, c.id, c.plain);
        EXPECT_FALSE (sameSamples (changed.render (256), kept.render (256)));
    }
}

// Values the processor keeps itself (here the channel pressure, through an AT row) move with
// no parameter change: the voices read them in every block all the same.
TEST (VoiceParameters, ValuesTheProcessorKeepsAreReadInEveryBlock)
{
    Harness changed (48000.0, 256), kept (48000.0, 256);
    routeToPitch (changed, 11);
    routeToPitch (kept, 11);
    const auto chord = chordOn();
    ASSERT_TRUE (sameSamples (changed.render (48000, chord), kept.render (48000, chord)));

    const auto pressed = changed.render (256, { { 0, juce::MidiMessage::channelPressureChange (1, 127) } });
    EXPECT_FALSE (sameSamples (pressed, kept.render (256)));
}
