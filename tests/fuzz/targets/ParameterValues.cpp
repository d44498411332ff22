// Parameter values from the host, through the processor: the input sets parameters by index to
// normalised values (any float, the ends, just outside them, not finite) between a few audio
// blocks that play a chord, as a host's automation does, and asks each parameter's text as a
// host shows it.
//
// Checks: every block renders finite samples and, after the first, allocates nothing; every value
// a parameter holds lies in 0..1; a parameter's text reads back as a value in 0..1.
#include "kit/FuzzKit.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
float valueFrom (varn::fuzz::ByteSource& in)
{
    switch (in.inRange (0, 9))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return -0.25f;
        case 3: return 1.5f;
        case 4: return std::numeric_limits<float>::quiet_NaN();
        case 5: return std::numeric_limits<float>::infinity();
        case 6: return std::nextafter (1.0f, 2.0f);
        default: return in.unitFloat();
    }
}
} // namespace

VARN_FUZZ_WARM_UP (parameter_values)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_TARGET (parameter_values)
{
    auto& p = varn::fuzz::sharedProcessor();
    const auto& parameters = p.getParameters();
    if (parameters.isEmpty())
        return 0;
    varn::fuzz::ByteSource in (data, size);
    p.reset();

    juce::MidiBuffer midi;
    for (int block = 0; block < 6 && (block == 0 || ! in.empty()); ++block)
    {
        const int changes = in.inRange (0, 24);
        for (int c = 0; c < changes && ! in.empty(); ++c)
        {
            auto* parameter = parameters[in.inRange (0, parameters.size() - 1)];
            const auto value = valueFrom (in);
            parameter->setValue (value);
            const auto held = parameter->getValue();
            VARN_FUZZ_CHECK (held >= 0.0f && held <= 1.0f, parameter->getName (64) + " holds " + juce::String (held) + " after " + juce::String (value));
            const auto text = parameter->getText (held, 64);
            const auto back = parameter->getValueForText (text);
            VARN_FUZZ_CHECK (back >= 0.0f && back <= 1.0f, parameter->getName (64) + ": the text " + text + " reads as " + juce::String (back));
        }

        midi.clear();
        if (block == 0)
            for (int note : { 48, 55, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), note - 48);
        std::size_t allocations = 0;
        VARN_FUZZ_CHECK (varn::fuzz::renderBlock (p, midi, 256, &allocations), "block " + juce::String (block) + " renders samples that are not finite");
        if (block > 0)
            VARN_FUZZ_CHECK (allocations == 0, "the audio callback allocated " + juce::String ((int) allocations) + " times in block " + juce::String (block));
        // What the message thread does meanwhile: FX type changes, renamed parameters, tables.
        varn::fuzz::deliverPendingMessages();
    }
    return 0;
}

VARN_FUZZ_SEEDS (parameter_values)
{
    // Index bytes (two, for 933 parameters) and a value kind per change: the ends, NaN, and a few
    // plain values over several blocks.
    const std::uint8_t seed[] = { 4, 0x00, 0x10, 1, 0x01, 0x20, 4, 0x02, 0x00, 9, 0x40, 0x00, 0x00, 0x00, 0x03, 0x85, 5,
                                  2, 0x00, 0x11, 0, 0x01, 0x7f, 8, 0xc0, 0x00, 0x00, 0x00,
                                  1, 0x03, 0x00, 6 };
    return { { "changes", juce::MemoryBlock (seed, sizeof (seed)) } };
}
