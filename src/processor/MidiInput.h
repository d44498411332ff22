#pragma once

// MIDI input conditioning, run once per sub-block before the note chain: the
// selected-channel filter, the sustain-pedal modes, the on-screen keyboard's notes,
// MPE, and the tracking of pitch bend, pressure and held keys.
//
// Each stage takes the buffer the previous one passed on and passes either that
// buffer (nothing to change) or one of its own reserved buffers.

#include "engine/handover/HandOver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace palix
{

// One note from the editor's on-screen keyboard.
struct UiNoteMessage
{
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint8_t on = 0;
};

// Carries the on-screen keyboard's notes from the message thread to the audio thread.
// Many writers (serialised by a spin lock that the audio thread never takes), one reader.
// The last 64 free places are kept for note-offs so that a flood of note-ons can never
// leave a key hanging.
class UiNoteFifo
{
public:
    static constexpr int capacity = 512;
    static constexpr int noteOffReserve = 64;

    bool push (UiNoteMessage m) noexcept;

    // Audio thread: hands every waiting message to `sink` in order; returns the count.
    template <typename Sink>
    int drain (Sink&& sink) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            sink (items[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            sink (items[(size_t) (start2 + i)]);
        const int n = size1 + size2;
        fifo.finishedRead (n);
        taken.fetch_add (n, std::memory_order_relaxed);
        return n;
    }

    int numReady() const noexcept { return fifo.getNumReady(); }
    int droppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }
    int takenCount() const noexcept { return taken.load (std::memory_order_relaxed); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<UiNoteMessage, capacity> items {};
    juce::SpinLock writeLock;
    std::atomic<int> dropped { 0 }, taken { 0 };
};

// Settings the stages read each sub-block.
struct MidiInputSettings
{
    int midiChannel = 0;  // 0 = all, 1..16
    bool mpeOn = false;
    int mpeRange = 48;    // semitones, 1..96
    int sustainMode = 0;  // 0 NORMAL, 1 LATCH, 2 OFF
};

class MidiInput
{
public:
    enum SustainMode { sustainNormal = 0, sustainLatch = 1, sustainOff = 2 };

    // The engine reset the stages ask for (clear FX, hard stop); called on the audio thread.
    std::function<void (bool clearFx, bool hard)> engineReset;

    MidiInput();

    // Message thread, before playback: reserves every buffer the stages fill.
    void prepare();

    // Audio thread stages, in this order.
    juce::MidiBuffer& filterMidiChannel (juce::MidiBuffer& in, const MidiInputSettings&);
    juce::MidiBuffer& applySustainMode (juce::MidiBuffer& in, const MidiInputSettings&);
    juce::MidiBuffer& drainUiMidi (juce::MidiBuffer& in);
    juce::MidiBuffer& applyMpe (juce::MidiBuffer& in, const MidiInputSettings&);
    void trackPitchBend (const juce::MidiBuffer&);
    void trackHeldKeys (const juce::MidiBuffer&);
    void trackPressure (const juce::MidiBuffer&); // after the note chain

    // Message thread: the on-screen keyboard's write side.
    bool pushUiMidiMessage (UiNoteMessage m) noexcept { return uiFifo.push (m); }
    bool keyboardNoteOn (int note, int velocity) noexcept;
    bool keyboardNoteOff (int note) noexcept;

    // Clears what the engine reset clears: the held-note mask and its snapshot, the
    // pressures, the MPE values and the sustain stage's last-sent and latch states.
    void resetState() noexcept;
    // The MPE values back at rest: bend 0, pressure 0, slide 0.5 on all 16 channels.
    void resetMpeValues() noexcept;
    void resetPressures() noexcept;

    // Editor side of the held-note mask: the current snapshot and the keys pressed since
    // the editor last looked (read and cleared).
    std::array<uint64_t, 2> heldSnapshot() const noexcept;
    std::array<uint64_t, 2> takePressedSinceLook() noexcept;

    // Values the voices read (audio thread only).
    float mpeActive = 0.0f;      // 1 while MPE is on
    float mpeRangeValue = 48.0f; // 1..96
    std::array<float, 16> mpeBend {}, mpePressure {}, mpeSlide {};
    float globalBend = 0.0f;       // -1..1, from MIDI pitch bend
    float channelPressure = 0.0f;  // 0..1
    std::array<float, 128> polyPressure {};
    // Moves at every write of the per-channel MPE values and the poly pressures: while it
    // stands still, their tables hold what they held.
    uint32_t tableWrites = 0;
    int lastNote = -1;

    bool isHeld (int note) const noexcept { return (held[(size_t) (note >> 6)] >> (note & 63)) & 1u; }

    UiNoteFifo uiFifo;

private:
    void requestReset (bool clearFx, bool hard)
    {
        if (engineReset)
            engineReset (clearFx, hard);
    }

    juce::MidiBuffer channelFiltered, sustainOut, uiMerged, mpeOut;

    int channelApplied = 0;
    int sustainApplied = 0;
    bool pedalPhysical = false, pedalSent = false, latchOn = false;
    bool mpeApplied = false;

    std::array<uint64_t, 2> held {};
    std::array<std::atomic<uint64_t>, 2> editorSnapshot {};
    std::array<std::atomic<uint64_t>, 2> pressedSinceLook {};
};

} // namespace palix
