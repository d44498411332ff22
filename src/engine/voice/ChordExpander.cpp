/*
 * Turns single keys into chords in a MIDI stream and makes sure shared notes end at the right
 * time. process walks the block and sends note-ons to noteEvent, which stores the notes a key
 * started in its chords entry and counts them per channel in use; releaseEntry later undoes
 * exactly that entry, even if the settings have changed since. A note-off goes out when the last
 * key using the note lets go. keys counts the stored entries and chordKeys those with more than
 * one note.
 */
#include "engine/voice/ChordExpander.h"

#include "engine/voice/MidiEventWalk.h"

#include <algorithm>

namespace palix
{
void ChordExpander::clearAll() noexcept
{
    for (auto& row : chords)
        for (auto& e : row)
            e = Entry {};
    std::fill (&use[0][0], &use[0][0] + 16 * 128, (uint8_t) 0);
    held[0] = held[1] = 0;
    keys = 0;
    chordKeys = 0;
}

void ChordExpander::clearChannel (int channel) noexcept
{
    if (channel < 0 || channel > 15)
        return;
    // The held bits are shared by all channels, so resetting one channel forgets the keys held on
    // the others too.
    held[0] = held[1] = 0;
    for (auto& e : chords[channel])
    {
        if (e.count == 0)
            continue;
        if (e.count > 1)
            chordKeys = std::max (0, chordKeys - 1);
        keys = std::max (0, keys - 1);
        e.count = 0;
    }
    std::fill (use[channel], use[channel] + 128, (uint8_t) 0);
}

void ChordExpander::setHeld (int note, bool down) noexcept
{
    // The 128 keys are split over two 64-bit words: key 64 is bit 0 of word 1.
    const uint64_t bit = uint64_t { 1 } << (note & 63);
    if (down)
        held[note >> 6] |= bit;
    else
        held[note >> 6] &= ~bit;
}

template <typename Off>
void ChordExpander::releaseEntry (int channel, int key, Off&& off) noexcept
{
    Entry& e = chords[channel][key];
    if (e.count == 0)
        return;
    for (int i = 0; i < e.count; ++i)
    {
        auto& count = use[channel][e.notes[i]];
        if (count == 0)
            continue;
        // off gets the position in the entry, where 0 is the played key itself, and runs just for
        // notes no other key still uses.
        if (--count == 0)
            off (i, (int) e.notes[i]);
    }
    if (e.count > 1)
        chordKeys = std::max (0, chordKeys - 1);
    keys = std::max (0, keys - 1);
    e.count = 0;
}

void ChordExpander::noteEvent (int channel, int key, const uint8_t* message, int size, int samplePosition,
                               juce::MidiBuffer* out, const ChordSettings& settings, bool expand,
                               bool passThrough) noexcept
{
    if (channel < 0 || channel > 15)
        return;
    key = std::clamp (key, 0, 127);
    // Recorded before the pass-through exit, because mono releases consult these bits although no
    // entry is stored.
    setHeld (key, true);

    if (passThrough)
    {
        if (out != nullptr)
            out->addEvent (message, size, samplePosition);
        return;
    }

    Entry list;
    list.notes[list.count++] = (uint8_t) key;
    if (expand)
    {
        for (const int raw : settings.intervals)
        {
            if (raw == 0)
                continue;
            // The interval is limited first, then the note: key 120 with +12 gives 127. Scale
            // snapping may then land on a note already listed, which the search below drops.
            int note = std::clamp (key + std::clamp (raw, -24, 24), 0, 127);
            if (settings.lock.on != 0)
                note = nearestNoteInScale (note, settings.lock.root, settings.lock.mask);
            const bool present = std::find (list.notes, list.notes + list.count, (uint8_t) note)
                                 != list.notes + list.count;
            if (! present && list.count < maxNotes)
                list.notes[list.count++] = (uint8_t) note;
        }
    }

    // The new notes are counted before the old entry is released. In the other order, a note
    // common to both chords would drop to zero and get a note-off.
    for (int i = 0; i < list.count; ++i)
    {
        auto& count = use[channel][list.notes[i]];
        if (count < 255)
            ++count;
    }

    // A second note-on of a key before its note-off: the notes of the first chord go,
    // except those the new chord plays as well.
    Entry& entry = chords[channel][key];
    if (entry.count > 0)
    {
        for (int i = 0; i < entry.count; ++i)
        {
            auto& count = use[channel][entry.notes[i]];
            if (count > 0 && --count == 0 && out != nullptr)
                writeShortMessage (*out, (uint8_t) (0x80 | channel), entry.notes[i], 0, samplePosition);
        }
        if (entry.count > 1)
            chordKeys = std::max (0, chordKeys - 1);
    }
    else
    {
        ++keys;
    }

    entry = list;
    if (entry.count > 1)
        ++chordKeys;

    // Without an output the entry is still kept, so that a chord mode switched on later finds the
    // counts right.
    if (out == nullptr)
        return;
    out->addEvent (message, size, samplePosition);
    const int velocity = size >= 3 ? message[2] : 0;
    for (int i = 1; i < entry.count; ++i)
        writeShortMessage (*out, (uint8_t) (0x90 | channel), entry.notes[i], velocity, samplePosition);
}

bool ChordExpander::process (const juce::MidiBuffer& in, juce::MidiBuffer& out, const ChordSettings& settings,
                             bool mono) noexcept
{
    const bool expand = settings.on != 0 && ! mono;
    // Stays active after chords are switched off while a chord is still held, since its extra
    // notes need their note-offs. When false is returned, out was not cleared here and the input
    // block stands.
    const bool active = expand || chordKeys > 0;
    if (active)
        out.clear();

    walkMidiEvents (in, out, active, [&] (const uint8_t* d, int size, int pos, int status, int channel, int key) {
        if (status == 0x90 && d[2] > 0)
        {
            noteEvent (channel, key, d, size, pos, active ? &out : nullptr, settings, expand, mono);
        }
        else if (status == 0x80 || status == 0x90)
        {
            // Cleared before the release so that isHeld below does not see the key being let go.
            setHeld (key, false);
            if (chords[channel][key].count > 0)
            {
                releaseEntry (channel, key, [&] (int index, int note) {
                    if (! active)
                        return;
                    // The played key reuses the original message. In mono, an added note is not
                    // ended while its own key is down.
                    if (index == 0)
                        out.addEvent (d, size, pos);
                    else if (! (mono && isHeld (note)))
                        writeShortMessage (out, (uint8_t) (0x80 | channel), note, d[2], pos);
                });
            }
            else if (active && (mono || use[channel][key] == 0))
            {
                out.addEvent (d, size, pos);
            }
        }
        else if (isChannelReset (status, d))
        {
            clearChannel (channel);
            if (active)
                out.addEvent (d, size, pos);
        }
        else if (active)
        {
            out.addEvent (d, size, pos);
        }
    });
    return active;
}
} // namespace palix
