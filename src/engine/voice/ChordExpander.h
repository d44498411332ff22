#pragma once

#include "engine/voice/ScaleLock.h"

#include <cstdint>

namespace palix
{
// The chord stage's settings, rebuilt every block. The lock is a copy of the scale lock
// when the scale stage runs before the chord stage, else a lock that is off, so added
// notes are snapped here only when no scale stage follows.
struct ChordSettings
{
    uint8_t on = 0;
    int32_t intervals[6] = {};
    ScaleLock lock;
};

// The chord stage's bookkeeping: the notes each down key plays (its own note first), how
// many keys play each note, and which keys are physically down.
struct ChordExpander
{
    static constexpr int maxNotes = 7;

    struct Entry
    {
        uint8_t count = 0;
        uint8_t notes[maxNotes] = {};
    };

    Entry chords[16][128];
    uint8_t use[16][128];
    uint64_t held[2] = {};
    int32_t keys = 0;
    int32_t chordKeys = 0;

    ChordExpander() noexcept { clearAll(); }

    // A note-on with non-zero velocity. passThrough (mono voice mode) writes the message
    // unchanged and records nothing but the held bit; expand adds the interval notes.
    void noteEvent (int channel, int key, const uint8_t* message, int size, int samplePosition,
                    juce::MidiBuffer* out, const ChordSettings& settings, bool expand,
                    bool passThrough) noexcept;

    void clearChannel (int channel) noexcept;
    void clearAll() noexcept;

    bool isHeld (int note) const noexcept { return ((held[note >> 6] >> (note & 63)) & 1) != 0; }

    // The chord stage over one block. Returns true when the stage's output is `out`
    // (cleared first), false when the input passes on unchanged (bookkeeping only).
    bool process (const juce::MidiBuffer& in, juce::MidiBuffer& out, const ChordSettings& settings,
                  bool mono) noexcept;

private:
    void setHeld (int note, bool down) noexcept;
    // Forgets the key's entry; for every note whose use reaches 0 calls off(note).
    template <typename Off>
    void releaseEntry (int channel, int key, Off&& off) noexcept;
};
} // namespace palix
