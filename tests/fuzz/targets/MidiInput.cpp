// MIDI from the host, through the processor's audio callback: the input is a few blocks of
// events (each an offset in its block and one to three bytes, or a short system-exclusive
// message), played with the note chain as the first byte sets it (arpeggiator, chord, scale lock).
//
// Checks: every block renders finite samples; after the first block the audio callback allocates
// nothing.
#include "kit/FuzzKit.h"
#include "processor/PluginProcessor.h"

VARN_FUZZ_WARM_UP (midi_input)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_TARGET (midi_input)
{
    auto& p = varn::fuzz::sharedProcessor();
    varn::fuzz::ByteSource in (data, size);

    const auto chain = in.byte();
    p.setParameterPlain ("arp.on", (chain & 1) != 0 ? 1.0f : 0.0f);
    p.setParameterPlain ("chord.on", (chain & 2) != 0 ? 1.0f : 0.0f);
    p.setParameterPlain ("scale.on", (chain & 4) != 0 ? 1.0f : 0.0f);
    p.setParameterPlain ("arp.mode", (float) ((chain >> 3) & 7));
    p.reset();
    varn::fuzz::deliverPendingMessages();

    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    for (int block = 0; block < 8 && (block == 0 || ! in.empty()); ++block)
    {
        midi.clear();
        const int events = in.inRange (0, 48);
        for (int e = 0; e < events && ! in.empty(); ++e)
        {
            const int offset = in.inRange (0, 255);
            const int length = in.inRange (1, 4);
            std::uint8_t bytes[16] {};
            int n = length;
            if (length == 4)
            {
                n = in.inRange (2, 16);
                bytes[0] = 0xf0;
                for (int i = 1; i < n - 1; ++i)
                    bytes[i] = in.byte() & 0x7f;
                bytes[n - 1] = 0xf7;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    bytes[i] = in.byte();
            }
            midi.addEvent (bytes, n, offset);
        }

        std::size_t allocations = 0;
        VARN_FUZZ_CHECK (varn::fuzz::renderBlock (p, midi, 256, &allocations), "block " + juce::String (block) + " renders samples that are not finite");
        if (block > 0)
            VARN_FUZZ_CHECK (allocations == 0, "the audio callback allocated " + juce::String ((int) allocations) + " times in block " + juce::String (block));
    }
    return 0;
}

VARN_FUZZ_SEEDS (midi_input)
{
    // Chords held and released with the pedal, bend, pressure and controllers; then the arpeggiator
    // and scale lock over a run of notes.
    const std::uint8_t held[] = { 0x00, 6,
                                  0, 3, 0x90, 60, 100, 0, 3, 0x90, 64, 90, 0, 3, 0x90, 67, 80,
                                  40, 3, 0xb0, 64, 127, 80, 3, 0xe0, 0, 90, 120, 2, 0xd0, 70,
                                  4,
                                  10, 3, 0x80, 60, 0, 20, 3, 0x80, 64, 0, 30, 3, 0xb0, 1, 64, 200, 3, 0xb0, 64, 0 };
    const std::uint8_t arp[] = { 0x0d, 4,
                                 0, 3, 0x91, 48, 100, 5, 3, 0x91, 55, 100, 9, 3, 0x91, 62, 120, 100, 4, 5, 1, 2, 3,
                                 2,
                                 50, 3, 0x81, 48, 0, 60, 3, 0xb1, 123, 0 };
    return { { "held-chords", juce::MemoryBlock (held, sizeof (held)) }, { "arp-scale", juce::MemoryBlock (arp, sizeof (arp)) } };
}
