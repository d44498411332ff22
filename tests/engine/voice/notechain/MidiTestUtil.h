/*
 * Turns short event lists into juce::MidiBuffer objects and back. add and buffer write three-byte
 * messages, events reads a buffer into Ev values that compare with ==, and noteOns and noteOffs
 * reduce those to note numbers. The functions are inline because several test sources include this
 * header.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace nctest
{
struct Ev
{
    int pos;
    int status;
    int d1;
    int d2;

    bool operator== (const Ev& o) const
    {
        return pos == o.pos && status == o.status && d1 == o.d1 && d2 == o.d2;
    }
};

// JUCE keeps events at one position in the order they were added, which tests with several events
// at position 0 rely on.
inline void add (juce::MidiBuffer& b, int pos, int status, int d1, int d2)
{
    const uint8_t bytes[3] = { (uint8_t) status, (uint8_t) d1, (uint8_t) d2 };
    b.addEvent (bytes, 3, pos);
}

inline juce::MidiBuffer buffer (std::initializer_list<Ev> events)
{
    juce::MidiBuffer b;
    for (const auto& e : events)
        add (b, e.pos, e.status, e.d1, e.d2);
    return b;
}

inline std::vector<Ev> events (const juce::MidiBuffer& b)
{
    std::vector<Ev> out;
    // Bytes that a short message lacks read as -1, so they cannot pass for a velocity of 0.
    for (const auto meta : b)
        out.push_back ({ meta.samplePosition, meta.data[0], meta.numBytes > 1 ? meta.data[1] : -1,
                         meta.numBytes > 2 ? meta.data[2] : -1 });
    return out;
}

// Note numbers of the note-ons (non-zero velocity) in a buffer, in order.
inline std::vector<int> noteOns (const juce::MidiBuffer& b)
{
    std::vector<int> out;
    for (const auto& e : events (b))
        if ((e.status & 0xF0) == 0x90 && e.d2 > 0)
            out.push_back (e.d1);
    return out;
}

inline std::vector<int> noteOffs (const juce::MidiBuffer& b)
{
    std::vector<int> out;
    for (const auto& e : events (b))
        if ((e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.d2 == 0))
            out.push_back (e.d1);
    return out;
}
} // namespace nctest

inline std::ostream& operator<< (std::ostream& os, const nctest::Ev& e)
{
    // std::hex stays set on a stream, so std::dec has to follow the status before the other
    // numbers.
    return os << "{" << e.pos << ", 0x" << std::hex << e.status << std::dec << ", " << e.d1 << ", " << e.d2
              << "}";
}
