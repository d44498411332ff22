#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace palix
{
// The held notes that the FX rack's note-following units read: up to 16 notes, the most
// recently pressed first, and the last note pressed (-1 for none since the last reset).
struct HeldNoteList
{
    uint8_t count = 0;
    uint8_t notes[16] = {};
    int32_t lastNote = -1;
    uint8_t valid = 0;
};

// Keys held on a MIDI stream, all channels together, with the sustain pedal: a key
// released while the pedal is down stays held until the pedal comes up.
struct HeldKeys
{
    uint8_t down[128] = {};
    uint8_t pedalHeld[128] = {};
    // The keys held together just after the last key went down: what the hand held
    // before it let go, however the keys come up (one by one, in any blocks).
    uint8_t together[128] = {};
    int32_t order[128] = {};
    int32_t orderCounter = 0;
    uint8_t pedal = 0;
    HeldNoteList list;

    void reset() noexcept;

    // Updates the record from one block's events in sample order; rebuilds the list
    // when the keys changed.
    void process (const juce::MidiBuffer& midi) noexcept;

    // Rebuilds the list from the counts: the held notes (down or pedal-held), newest
    // first, `valid` 1. With none held the list holds the keys that were held together
    // at the last key press (newest first) with `valid` 0, so the notes of a chord stay
    // after its keys come up one by one; the last note stays as it was.
    void rebuildList() noexcept;
};
} // namespace palix
