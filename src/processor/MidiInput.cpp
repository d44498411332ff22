/*
 * Turns one block of incoming MIDI into what the engine should hear, and keeps the controller
 * state the voices read. The stages that may alter events first scan or compare, and return the
 * caller's buffer when nothing changes; otherwise they fill a member buffer and return a reference
 * to it, which holds until that stage runs again. The last applied channel, sustain mode and MPE
 * switch are remembered, so a changed setting is noticed once. The tracking methods only read the
 * events, and two of them rely on the MPE switch applyMpe stored, so they must run after it.
 */
#include "processor/MidiInput.h"

namespace palix
{
namespace
{
// Status bytes from 0xF0 up are system messages, whose low four bits are not a channel.
bool isChannelMessage (const uint8_t* d, int size) noexcept { return size > 0 && d[0] >= 0x80 && d[0] <= 0xEF; }
int channelOf (const uint8_t* d) noexcept { return (d[0] & 0x0F) + 1; }
bool isNoteOn (const uint8_t* d, int size) noexcept { return size >= 3 && (d[0] & 0xF0) == 0x90 && d[2] > 0; }
bool isNoteOff (const uint8_t* d, int size) noexcept
{
    // A note-on with velocity 0 counts as a release: 0x90 60 0 ends note 60 just as 0x80 60 0
    // does.
    return size >= 3 && ((d[0] & 0xF0) == 0x80 || ((d[0] & 0xF0) == 0x90 && d[2] == 0));
}
bool isCc (const uint8_t* d, int size, int controller) noexcept
{
    return size >= 3 && (d[0] & 0xF0) == 0xB0 && d[1] == controller;
}
float bendValue (const uint8_t* d) noexcept
{
    // Fourteen bits, low seven first, centred on 8192: bytes 0 and 64 give 64 * 128 - 8192 = 0,
    // and 127 and 127 give 8191, just under 1. Callers check for three bytes first.
    const int raw = (d[2] & 0x7F) * 128 + (d[1] & 0x7F) - 8192;
    return juce::jlimit (-1.0f, 1.0f, (float) raw / 8192.0f);
}
} // namespace

//==============================================================================
bool UiNoteFifo::push (UiNoteMessage m) noexcept
{
    const juce::SpinLock::ScopedLockType lock (writeLock);
    // AbstractFifo keeps one place empty, so 511 can be used. With 447 messages waiting 64 places
    // are free: a note-on needs 65 and is refused, a note-off still goes in.
    const int free = capacity - 1 - fifo.getNumReady();
    const int needed = m.on != 0 ? noteOffReserve + 1 : 1;
    if (free < needed)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    items[(size_t) (size1 > 0 ? start1 : start2)] = m;
    // The reader sees the item only from here on, so it must be stored before this call.
    fifo.finishedWrite (1);
    return true;
}

//==============================================================================
MidiInput::MidiInput()
{
    // Slide rests at 0.5, which the zeroed arrays would not give.
    resetMpeValues();
}

void MidiInput::prepare()
{
    // MidiBuffer::clear keeps this memory, so refilling within these sizes does not allocate. The
    // sustain buffer has room to spare for an added pedal event, the MPE buffer for the copies to
    // other channels, and a three-byte note takes nine bytes of the 16 reserved per queued
    // message.
    channelFiltered.ensureSize (65536);
    sustainOut.ensureSize (65600);
    mpeOut.ensureSize (131072);
    uiMerged.ensureSize (65536 + (size_t) UiNoteFifo::capacity * 16);
}

juce::MidiBuffer& MidiInput::filterMidiChannel (juce::MidiBuffer& in, const MidiInputSettings& s)
{
    // MPE spreads its notes over the channels, so the filter opens while it is on. With channel 3
    // selected, switching MPE on moves this from 3 to 0 and so asks for a reset here too.
    const int ch = s.mpeOn ? 0 : juce::jlimit (0, 16, s.midiChannel);
    if (ch != channelApplied)
    {
        channelApplied = ch;
        // Notes still sounding from the old channel could lose their note-offs to the new filter,
        // hence the hard reset.
        requestReset (false, true);
    }

    // System-exclusive messages (any event longer than three bytes) go too, whatever the
    // channel: the engine reads none, and the framework's message object of one longer than
    // eight bytes allocates, which the stages after this one must never do.
    const auto kept = [ch] (const juce::MidiMessageMetadata& meta)
    {
        if (meta.numBytes > 3 || (meta.numBytes > 0 && meta.data[0] == 0xF0))
            return false;
        // Messages without a channel, such as clock, pass whichever channel is selected.
        return ch == 0 || ! isChannelMessage (meta.data, meta.numBytes) || channelOf (meta.data) == ch;
    };

    bool dropped = false;
    for (const auto meta : in)
        if (! kept (meta))
        {
            dropped = true;
            break;
        }
    if (! dropped)
        return in;

    channelFiltered.clear();
    for (const auto meta : in)
        if (kept (meta))
            channelFiltered.addEvent (meta.data, meta.numBytes, meta.samplePosition);
    return channelFiltered;
}

juce::MidiBuffer& MidiInput::applySustainMode (juce::MidiBuffer& in, const MidiInputSettings& s)
{
    const int mode = juce::jlimit (0, 2, s.sustainMode);
    const bool modeChanged = mode != sustainApplied;
    if (modeChanged)
    {
        sustainApplied = mode;
        latchOn = false;
    }
    // The pedal state the engine should be in under this mode, before this block's own pedal
    // events.
    const bool wanted = mode == sustainNormal ? pedalPhysical : (mode == sustainLatch ? latchOn : false);
    // Leaving LATCH while latched, with the foot off the pedal, gives wanted false against
    // pedalSent true: a pedal-up must be made up, or the notes would stay sustained.
    const bool forced = modeChanged && wanted != pedalSent;

    bool anyPedal = false;
    for (const auto meta : in)
        if (isCc (meta.data, meta.numBytes, 64))
        {
            anyPedal = true;
            break;
        }
    if (! anyPedal && ! forced)
        return in;

    // Pedal events pass untouched here, but both states must still follow them, or a later mode
    // change would compare against old values.
    if (mode == sustainNormal && ! forced)
    {
        for (const auto meta : in)
            if (isCc (meta.data, meta.numBytes, 64))
                pedalPhysical = pedalSent = meta.data[2] >= 64;
        return in;
    }

    sustainOut.clear();
    if (forced)
    {
        // Added first, so it stays ahead of the block's other events at sample 0.
        sustainOut.addEvent (juce::MidiMessage::controllerEvent (1, 64, wanted ? 127 : 0), 0);
        pedalSent = wanted;
    }
    for (const auto meta : in)
    {
        if (! isCc (meta.data, meta.numBytes, 64))
        {
            sustainOut.addEvent (meta.data, meta.numBytes, meta.samplePosition);
            continue;
        }
        const bool down = meta.data[2] >= 64;
        // Only the step from up to down counts: a continuous pedal sending 70, 90, 110 toggles the
        // latch once. The physical state is followed in all modes, so a return to NORMAL knows
        // where the foot is.
        const bool press = down && ! pedalPhysical;
        pedalPhysical = down;
        if (mode == sustainNormal)
        {
            sustainOut.addEvent (meta.data, meta.numBytes, meta.samplePosition);
            pedalSent = down;
        }
        else if (mode == sustainLatch && press)
        {
            latchOn = ! latchOn;
            pedalSent = latchOn;
            // Keeps the status byte and so the channel. Press, release, press sends 127, nothing,
            // 0.
            const uint8_t msg[3] = { meta.data[0], 64, (uint8_t) (latchOn ? 127 : 0) };
            sustainOut.addEvent (msg, 3, meta.samplePosition);
        }
        // LATCH releases and every pedal event in OFF mode are dropped.
    }
    return sustainOut;
}

juce::MidiBuffer& MidiInput::drainUiMidi (juce::MidiBuffer& in)
{
    if (uiFifo.numReady() <= 0)
        return in;

    // Merged into a buffer of this stage's own, reserved before playback: the buffer passed in
    // may be the host's, which must neither change nor grow on the audio thread.
    uiMerged.clear();
    // The incoming events go in first, so at sample 0 the keyboard's notes follow them. Joining
    // after the channel filter, these channel 1 notes are heard whichever channel is selected.
    uiMerged.addEvents (in, 0, -1, 0);
    uiFifo.drain ([this] (const UiNoteMessage& m) {
        auto& out = uiMerged;
        if (m.on != 0)
        {
            const uint8_t msg[3] = { 0x90, (uint8_t) (m.note & 0x7F), (uint8_t) (m.velocity >= 128 ? 127 : m.velocity) };
            out.addEvent (msg, 3, 0);
        }
        else
        {
            const uint8_t msg[3] = { 0x80, (uint8_t) (m.note & 0x7F), 0 };
            out.addEvent (msg, 3, 0);
        }
    });
    return uiMerged;
}

juce::MidiBuffer& MidiInput::applyMpe (juce::MidiBuffer& in, const MidiInputSettings& s)
{
    // Values left from the previous mode would otherwise go on bending or colouring new notes.
    if (s.mpeOn != mpeApplied)
    {
        mpeApplied = s.mpeOn;
        mpeActive = s.mpeOn ? 1.0f : 0.0f;
        resetMpeValues();
        requestReset (false, true);
    }
    if (! s.mpeOn)
        return in;

    mpeRangeValue = (float) juce::jlimit (1, 96, s.mpeRange);
    bool copyMaster = false;
    for (const auto meta : in)
    {
        const auto* d = meta.data;
        if (! isChannelMessage (d, meta.numBytes) || meta.numBytes < 2)
            continue;
        const int ch = channelOf (d);
        const int kind = d[0] & 0xF0;
        // Channel 1 is the master: its sustain pedal, all-sound-off (120) and all-notes-off (123)
        // concern the notes on the other channels as well.
        if (ch == 1 && (isCc (d, meta.numBytes, 64) || isCc (d, meta.numBytes, 120) || isCc (d, meta.numBytes, 123)))
            copyMaster = true;
        // Reset-all-controllers on channel 1 returns all 16 channels to rest; on channel 5 it
        // resets index 4 alone.
        if (kind == 0xB0 && meta.numBytes >= 3 && d[1] == 121)
        {
            for (int c = 0; c < 16; ++c)
                if (ch == 1 || c == ch - 1)
                {
                    mpeBend[(size_t) c] = 0.0f;
                    mpePressure[(size_t) c] = 0.0f;
                    mpeSlide[(size_t) c] = 0.5f;
                }
            ++tableWrites;
        }
        // The master's own bend and pressure stay out of these tables; trackPitchBend and
        // trackPressure take them as global values.
        if (ch >= 2)
        {
            const auto c = (size_t) (ch - 1);
            if (kind == 0xE0 && meta.numBytes >= 3)
                mpeBend[c] = bendValue (d);
            else if (kind == 0xD0)
                mpePressure[c] = (float) (d[1] & 0x7F) / 127.0f;
            else if (kind == 0xB0 && meta.numBytes >= 3 && d[1] == 74)
                mpeSlide[c] = (float) d[2] / 127.0f;
            else
                continue;
            ++tableWrites;
        }
    }
    if (! copyMaster)
        return in;

    mpeOut.clear();
    for (const auto meta : in)
    {
        mpeOut.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        const auto* d = meta.data;
        if (meta.numBytes >= 3 && (d[0] & 0xF0) == 0xB0 && channelOf (d) == 1
            && (d[1] == 64 || d[1] == 120 || d[1] == 123))
        {
            // A pedal-down on channel 1 is followed by 0xB1 to 0xBF, channels 2 to 16, at the same
            // sample position.
            for (int c = 1; c < 16; ++c)
            {
                const uint8_t copy[3] = { (uint8_t) (0xB0 | c), d[1], d[2] };
                mpeOut.addEvent (copy, 3, meta.samplePosition);
            }
        }
    }
    return mpeOut;
}

void MidiInput::trackPitchBend (const juce::MidiBuffer& buf)
{
    // With MPE on, bends from channels 2 to 16 belong to single notes and must not move the global
    // one. The last bend in the block wins.
    for (const auto meta : buf)
        if (meta.numBytes >= 3 && (meta.data[0] & 0xF0) == 0xE0 && (! mpeApplied || channelOf (meta.data) == 1))
            globalBend = bendValue (meta.data);
}

void MidiInput::trackHeldKeys (const juce::MidiBuffer& buf)
{
    // A key struck and released within one block leaves no bit in held, so presses are gathered
    // apart for the editor. Note 60 is bit 60 of word 0, note 64 is bit 0 of word 1.
    std::array<uint64_t, 2> pressed {};
    bool any = false;
    for (const auto meta : buf)
    {
        const auto* d = meta.data;
        if (meta.numBytes < 3)
            continue;
        const int note = d[1] & 0x7F;
        const auto word = (size_t) (note >> 6);
        const uint64_t bit = uint64_t { 1 } << (note & 63);
        if (isNoteOn (d, meta.numBytes))
        {
            held[word] |= bit;
            pressed[word] |= bit;
            lastNote = note;
            any = true;
        }
        else if (isNoteOff (d, meta.numBytes))
        {
            held[word] &= ~bit;
            any = true;
        }
        else if (isCc (d, meta.numBytes, 120) || isCc (d, meta.numBytes, 123))
        {
            held = {};
            any = true;
        }
    }
    if (! any)
        return;
    for (size_t w = 0; w < 2; ++w)
    {
        editorSnapshot[w].store (held[w], std::memory_order_relaxed);
        // Added to the bits already there, since several blocks may pass before the editor looks;
        // the snapshot above is simply replaced.
        if (pressed[w] != 0)
            pressedSinceLook[w].fetch_or (pressed[w], std::memory_order_relaxed);
    }
}

void MidiInput::trackPressure (const juce::MidiBuffer& buf)
{
    for (const auto meta : buf)
    {
        const auto* d = meta.data;
        const int kind = d[0] & 0xF0;
        // As with bend, MPE leaves channel pressure from the other channels to their own table.
        if (kind == 0xD0 && meta.numBytes >= 2 && (! mpeApplied || channelOf (d) == 1))
            channelPressure = (float) (d[1] & 0x7F) / 127.0f;
        else if (kind == 0xA0 && meta.numBytes >= 3)
        {
            polyPressure[(size_t) (d[1] & 0x7F)] = (float) (d[2] & 0x7F) / 127.0f;
            ++tableWrites;
        }
        else if (isNoteOn (d, meta.numBytes))
        {
            // A new strike starts without the pressure left by the note's previous one.
            polyPressure[(size_t) (d[1] & 0x7F)] = 0.0f;
            ++tableWrites;
        }
        else if (isCc (d, meta.numBytes, 121))
            resetPressures();
    }
}

bool MidiInput::keyboardNoteOn (int note, int velocity) noexcept
{
    // Velocity is at least 1, because a note-on with 0 would be read as a release. False means the
    // queue refused the note.
    return uiFifo.push ({ (uint8_t) juce::jlimit (0, 127, note), (uint8_t) juce::jlimit (1, 127, velocity), 1 });
}

bool MidiInput::keyboardNoteOff (int note) noexcept
{
    return uiFifo.push ({ (uint8_t) juce::jlimit (0, 127, note), 0, 0 });
}

void MidiInput::resetMpeValues() noexcept
{
    mpeBend.fill (0.0f);
    mpePressure.fill (0.0f);
    mpeSlide.fill (0.5f);
    ++tableWrites;
}

void MidiInput::resetPressures() noexcept
{
    channelPressure = 0.0f;
    polyPressure.fill (0.0f);
    ++tableWrites;
}

// pedalPhysical is kept, as a reset does not lift the foot: in LATCH a pedal still held must be
// released before it can toggle again.
void MidiInput::resetState() noexcept
{
    held = {};
    for (auto& w : editorSnapshot)
        w.store (0, std::memory_order_relaxed);
    resetPressures();
    resetMpeValues();
    pedalSent = false;
    latchOn = false;
}

std::array<uint64_t, 2> MidiInput::heldSnapshot() const noexcept
{
    // The two words are loaded separately, so the halves may come from different blocks.
    return { editorSnapshot[0].load (std::memory_order_relaxed), editorSnapshot[1].load (std::memory_order_relaxed) };
}

std::array<uint64_t, 2> MidiInput::takePressedSinceLook() noexcept
{
    // Reading and clearing in one step loses no press: one that lands in between is kept for the
    // next look.
    return { pressedSinceLook[0].exchange (0, std::memory_order_relaxed),
             pressedSinceLook[1].exchange (0, std::memory_order_relaxed) };
}

} // namespace palix
