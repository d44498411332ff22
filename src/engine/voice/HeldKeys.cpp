/*
 * Turns MIDI events into a short list of held notes, newest first. process() updates the key
 * counts, pedal flags and press stamps event by event, then calls rebuildList() at most once,
 * after the last event, so the list shows the state at the end of the block. The snapshot in
 * together outlives the releases and fills the list once no key is held.
 */
#include "engine/voice/HeldKeys.h"
#include "engine/voice/MidiEventWalk.h"

#include <algorithm>

namespace palix
{
void HeldKeys::reset() noexcept
{
    std::fill (std::begin (down), std::end (down), (uint8_t) 0);
    std::fill (std::begin (pedalHeld), std::end (pedalHeld), (uint8_t) 0);
    std::fill (std::begin (together), std::end (together), (uint8_t) 0);
    std::fill (std::begin (order), std::end (order), 0);
    orderCounter = 0;
    pedal = 0;
    list = HeldNoteList {};
}

void HeldKeys::process (const juce::MidiBuffer& midi) noexcept
{
    bool changed = false;
    for (const auto meta : midi)
    {
        const uint8_t* d = meta.data;
        if (meta.numBytes < 3)
            continue;
        const int status = d[0] & 0xF0;
        const int key = d[1] & 0x7F;

        if (status == 0x90 && d[2] > 0)
        {
            if (down[key] < 255)
                ++down[key];
            pedalHeld[key] = 0;
            order[key] = ++orderCounter;
            list.lastNote = key;
            // Taken only at note-ons, so releases cannot shrink it: hold 60 and 64, let go of one
            // and then the other, and both stay marked.
            for (int k = 0; k < 128; ++k)
                together[k] = (down[k] > 0 || pedalHeld[k] != 0) ? 1 : 0;
            changed = true;
        }
        else if (status == 0x80 || status == 0x90)
        {
            // The same key pressed on two channels needs two note-offs; a note-off at count 0
            // changes nothing and cannot wrap the byte.
            if (down[key] > 0 && --down[key] == 0)
            {
                changed = true;
                if (pedal != 0)
                    pedalHeld[key] = 1;
            }
        }
        else if (status == 0xB0 && d[1] == 64)
        {
            const bool nowDown = d[2] >= 64;
            if (pedal != 0 && ! nowDown)
            {
                std::fill (std::begin (pedalHeld), std::end (pedalHeld), (uint8_t) 0);
                changed = true;
            }
            pedal = nowDown ? 1 : 0;
        }
        else if (isChannelReset (status, d))
        {
            // The pedal state and together stay, so the rebuilt list falls back to the last chord.
            std::fill (std::begin (down), std::end (down), (uint8_t) 0);
            std::fill (std::begin (pedalHeld), std::end (pedalHeld), (uint8_t) 0);
            changed = true;
        }
    }
    if (changed)
        rebuildList();
}

void HeldKeys::rebuildList() noexcept
{
    uint8_t notes[128];
    int n = 0;
    for (int key = 0; key < 128; ++key)
        if (down[key] > 0 || pedalHeld[key] != 0)
            notes[n++] = (uint8_t) key;

    // No key held: the chord the keys held together before they came up, when there was one.
    const bool held = n > 0;
    if (! held)
        for (int key = 0; key < 128; ++key)
            if (together[key] != 0)
                notes[n++] = (uint8_t) key;

    if (n == 0)
    {
        list.valid = 0;
        return;
    }

    // Insertion sort by press stamp, newest first (stable for equal stamps).
    for (int i = 1; i < n; ++i)
    {
        const uint8_t v = notes[i];
        int j = i - 1;
        // Keys 67, 60, 64 pressed in that order carry stamps 1, 2, 3 and come out as 64, 60, 67.
        while (j >= 0 && order[notes[j]] < order[v])
        {
            notes[j + 1] = notes[j];
            --j;
        }
        notes[j + 1] = v;
    }

    // Cut after the sort, so with 20 keys held the 4 oldest presses drop out.
    list.count = (uint8_t) std::min (n, 16);
    std::copy (notes, notes + list.count, list.notes);
    list.valid = held ? 1 : 0;
}
} // namespace palix
