#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace palix
{
// One gate event for the FX rack's MIDI-triggered units.
struct GateEvent
{
    int32_t samplePosition = 0;
    uint8_t gate = 0;  // 1 on, 0 off
    uint8_t reset = 0; // 1 when all keys were let go at once
    float level = 1.0f;
};

// Turns a block's notes into gate events: a gate-on at every note-on (level
// velocity / 127) and a gate-off when the last held key (or pedal-held key) goes.
struct KeyGate
{
    static constexpr int maxEvents = 256;

    uint8_t down[16 * 128] = {};
    uint8_t pedalHeld[16 * 128] = {};
    uint8_t pedal = 0;
    int32_t heldKeys = 0;

    // Clears the counts, flags, pedal and held count (no event).
    void clear() noexcept;

    // Walks one block; writes at most maxEvents events and returns how many. With reset
    // the counts are cleared first and a reset gate-off at sample 0 leads the events.
    int process (const juce::MidiBuffer& midi, GateEvent* events, bool reset) noexcept;
};
} // namespace palix
