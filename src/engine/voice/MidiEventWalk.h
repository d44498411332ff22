#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace palix
{
// Writes a three-byte channel message.
inline void writeShortMessage (juce::MidiBuffer& out, uint8_t status, int note, int velocity, int sample)
{
    const uint8_t bytes[3] = { status, (uint8_t) note, (uint8_t) velocity };
    out.addEvent (bytes, 3, sample);
}

// Whether a channel message (status nibble, data) is ALL SOUND OFF (CC 120) or ALL NOTES OFF (CC 123).
inline bool isChannelReset (int status, const uint8_t* data) noexcept
{
    return status == 0xB0 && (data[1] == 120 || data[1] == 123);
}

// Walks `in` in order: every event that is not a channel message (system messages, short or
// empty events) is copied to `out` when `copyOthers` is set, and each channel message of three
// bytes or more goes to `onChannelEvent (data, size, samplePosition, status, channel, key)`,
// with `status` the high nibble of the status byte (0x80..0xE0), `channel` 0..15 and `key` the
// first data byte. Nothing is allocated here.
template <typename OnChannelEvent>
void walkMidiEvents (const juce::MidiBuffer& in, juce::MidiBuffer& out, bool copyOthers,
                     OnChannelEvent&& onChannelEvent) noexcept
{
    for (const auto meta : in)
    {
        const uint8_t* d = meta.data;
        const int size = meta.numBytes;
        const int status = size > 0 ? (d[0] & 0xF0) : 0;
        if (size < 3 || status < 0x80 || status >= 0xF0)
        {
            if (copyOthers)
                out.addEvent (d, size, meta.samplePosition);
            continue;
        }
        onChannelEvent (d, size, meta.samplePosition, status, d[0] & 0x0F, d[1] & 0x7F);
    }
}
} // namespace palix
