/*
 * Keeps played notes inside a chosen scale, by moving or dropping the keys that fall outside it.
 * ScaleLock::fromParameters turns plain parameter values into a root, a 12-bit mask and two flags,
 * and NoteRemap::process applies them to one block of MIDI. A note-on stores what its key plays in
 * map and counts the keys on that note in use. The note-off reads that entry instead of mapping
 * again, so a lock changed while a key is held still releases the right note. Both tables persist
 * between blocks, so one NoteRemap has to see the whole event stream in order.
 */
#include "engine/voice/ScaleLock.h"

#include "engine/voice/MidiEventWalk.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
// Bit k stands for k semitones above the root: 0xAB5 has bits 0, 2, 4, 5, 7, 9 and 11, the major
// scale. Bit 0 is set in every entry, so the root always belongs.
constexpr int builtInMasks[14] = { 0xAB5, 0x5AD, 0x9AD, 0xAAD, 0x6AD, 0x5AB, 0xAD5,
                                   0x6B5, 0x56B, 0x295, 0x4A9, 0x4E9, 0x555, 0xFFF };

int roundedClamped (float v, int lo, int hi) noexcept
{
    // Rounding NaN or an infinity to an integer has no defined result, so these take the lower
    // bound.
    if (! std::isfinite (v))
        return lo;
    return std::clamp ((int) std::lround (v), lo, hi);
}
} // namespace

bool isNoteInScale (int note, int root, int mask) noexcept
{
    if ((mask & 0xFFF) == 0)
        return true;
    // The remainder keeps the sign of a negative difference, hence the added 12: note 0 with root
    // 11 gives -11, then 1.
    const int pc = ((note - root) % 12 + 12) % 12;
    return ((mask >> pc) & 1) != 0;
}

int nearestNoteInScale (int note, int root, int mask) noexcept
{
    if (isNoteInScale (note, root, mask))
        return note;
    for (int d = 1; d <= 12; ++d)
    {
        for (const int candidate : { note - d, note + d })
            if (candidate >= 0 && candidate <= 127 && isNoteInScale (candidate, root, mask))
                return candidate;
    }
    // Not reached for a note in 0..127: the mask repeats every twelve semitones, and one side
    // always has twelve notes in range.
    return note;
}

int scaleTypeMask (int type) noexcept
{
    type = std::clamp (type, 0, numScaleTypes - 1);
    return type < customScaleType ? builtInMasks[type] : 0;
}

int ScaleLock::mapNote (int note) const noexcept
{
    if (on == 0 || isNoteInScale (note, root, mask))
        return note;
    return drop != 0 ? -1 : nearestNoteInScale (note, root, mask);
}

ScaleLock ScaleLock::fromParameters (float onValue, float rootValue, float typeValue, float modeValue,
                                     const float* custom) noexcept
{
    ScaleLock lock;
    const int mode = roundedClamped (modeValue, 0, 2);
    // Shade mode leaves the lock off, so it changes no notes.
    lock.on = (onValue > 0.5f && mode != scaleModeShade) ? 1 : 0;
    lock.drop = mode == scaleModeDrop ? 1 : 0;
    lock.root = roundedClamped (rootValue, 0, 11);
    const int type = roundedClamped (typeValue, 0, numScaleTypes - 1);
    if (type < customScaleType)
    {
        lock.mask = builtInMasks[type];
    }
    else
    {
        lock.mask = 0;
        if (custom != nullptr)
            for (int k = 0; k < 12; ++k)
                if (custom[k] > 0.5f)
                    lock.mask |= 1 << k;
    }
    return lock;
}

//==============================================================================
void NoteRemap::clearAll() noexcept
{
    std::fill (&map[0][0], &map[0][0] + 16 * 128, notDown);
    std::fill (&use[0][0], &use[0][0] + 16 * 128, (uint8_t) 0);
    mapped = 0;
    remapped = 0;
}

void NoteRemap::clearChannel (int channel) noexcept
{
    if (channel < 0 || channel > 15)
        return;
    for (int key = 0; key < 128; ++key)
    {
        const uint8_t entry = map[channel][key];
        if (entry == notDown)
            continue;
        // The two counters cover all sixteen channels, so they drop by this channel's keys only. A
        // blocked key (254) differs from every key number and so counts as remapped too.
        mapped = std::max (0, mapped - 1);
        if (entry != key)
            remapped = std::max (0, remapped - 1);
        map[channel][key] = notDown;
    }
    std::fill (use[channel], use[channel] + 128, (uint8_t) 0);
}

// Leaves the use count to the caller and expects channel and key already in range.
uint8_t NoteRemap::releaseEntry (int channel, int key) noexcept
{
    const uint8_t entry = map[channel][key];
    if (entry == notDown)
        return entry;
    mapped = std::max (0, mapped - 1);
    if (entry != key)
        remapped = std::max (0, remapped - 1);
    map[channel][key] = notDown;
    return entry;
}

int NoteRemap::noteOff (int channel, int key) noexcept
{
    const uint8_t entry = releaseEntry (channel, key);
    // Must come before the count is looked up: 254 and 255 lie outside the 128 notes of use.
    if (entry == notDown || entry == blocked)
        return -1;
    auto& count = use[channel][entry];
    if (count > 0)
        --count;
    // With keys 60 and 61 both on note 60 the count is 2: the first release returns -1, the second
    // returns 60.
    return count == 0 ? (int) entry : -1;
}

void NoteRemap::noteEvent (int channel, int key, const uint8_t* message, int size, int samplePosition,
                           juce::MidiBuffer* out, const ScaleLock& lock) noexcept
{
    if (channel < 0 || channel > 15 || key < 0 || key > 127)
        return;

    // A second note-on without a note-off first releases what the key played.
    if (map[channel][key] != notDown)
    {
        const int off = noteOff (channel, key);
        if (off >= 0 && out != nullptr)
            writeShortMessage (*out, (uint8_t) (0x80 | channel), off, 0, samplePosition);
    }

    int note = key;
    if (lock.on != 0 && ! isNoteInScale (key, lock.root, lock.mask))
    {
        if (lock.drop != 0)
        {
            // Remembered although silent, so that the key's note-off is swallowed later.
            map[channel][key] = blocked;
            ++mapped;
            ++remapped;
            return;
        }
        note = nearestNoteInScale (key, lock.root, lock.mask);
    }

    ++mapped;
    map[channel][key] = (uint8_t) note;
    if (note != key)
        ++remapped;

    auto& count = use[channel][note];
    const bool first = count == 0;
    if (count < 255)
        ++count;
    if (first && out != nullptr)
        writeShortMessage (*out, message[0], note, size >= 3 ? message[2] : 0, samplePosition);
}

bool NoteRemap::process (const juce::MidiBuffer& in, juce::MidiBuffer& out, const ScaleLock& lock) noexcept
{
    // Keys still playing another note keep the stage active after the lock is switched off, until
    // their note-offs have been translated.
    const bool active = lock.on != 0 || remapped > 0;
    if (active)
        out.clear();

    walkMidiEvents (in, out, active, [&] (const uint8_t* d, int size, int pos, int status, int channel, int key) {
        if (status == 0x90 && d[2] > 0)
        {
            noteEvent (channel, key, d, size, pos, active ? &out : nullptr, lock);
        }
        else if (status == 0x80 || status == 0x90)
        {
            if (map[channel][key] != notDown)
            {
                const int off = noteOff (channel, key);
                if (active && off >= 0)
                    writeShortMessage (out, d[0], off, d[2], pos);
            }
            else if (active && use[channel][key] == 0)
            {
                out.addEvent (d, size, pos);
            }
        }
        else if (status == 0xA0)
        {
            if (! active)
                return;
            const uint8_t entry = map[channel][key];
            // Pressure follows the note the key really plays; a key that is not down is mapped
            // through the current lock.
            const int note = entry == notDown ? lock.mapNote (key) : (entry == blocked ? -1 : (int) entry);
            if (note >= 0)
                writeShortMessage (out, d[0], note, d[2], pos);
        }
        else if (isChannelReset (status, d))
        {
            // The reset itself is passed on, so no note-offs are written for the forgotten keys.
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
