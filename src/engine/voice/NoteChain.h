#pragma once

#include "engine/handover/HandOver.h"
#include "engine/voice/Arpeggiator.h"
#include "engine/voice/ChordExpander.h"
#include "engine/voice/ScaleLock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace palix
{
inline constexpr int numChainOrders = 6;
inline constexpr int stageArp = 0, stageChord = 1, stageScale = 2;

// The three stages of a chain order 0..5 (clamped), in the order they run:
// 0 ARP > CHORD > SCALE, 1 ARP > SCALE > CHORD, 2 CHORD > ARP > SCALE,
// 3 CHORD > SCALE > ARP, 4 SCALE > ARP > CHORD, 5 SCALE > CHORD > ARP.
const std::array<int, 3>& chainStages (int order) noexcept;

// True when the scale stage runs before the chord stage in that order.
bool scaleBeforeChord (int order) noexcept;

// The arpeggiator's plain parameter values as read from the parameter tree; the
// defaults are the values that apply when a parameter is missing.
struct ArpParameterValues
{
    float on = 0.0f;
    float mode = 0.0f;
    float rate = -1.0f; // below 0: the straight 1/16
    float octaves = 1.0f;
    float gate = 0.6f;
    float swing = 0.0f;
    float latch = 0.0f;
    float retrig = 0.0f;
    float syncBar = 0.0f;
};

// The arpeggiator's settings of one block: the parameters plus the global modulation
// sums of its rate, octaves, gate and swing destinations (in that order). The pattern is
// left empty; the chain fills it in the USER mode.
arp::Settings makeArpSettings (const ArpParameterValues& values, const float modulation[4],
                               bool perNoteChannels) noexcept;

// The chord settings of one block from "chord.on" and the six intervals; the lock is
// filled by the chain from its order.
ChordSettings makeChordSettings (float on, const float intervals[6], bool perNoteChannels) noexcept;

// The host transport of a sub-block that starts `offset` samples into the host block.
arp::Position transportFromPlayHead (const juce::Optional<juce::AudioPlayHead::PositionInfo>& info,
                                     int offset, double sampleRate) noexcept;

struct NoteChainSettings
{
    int order = 0;
    ScaleLock scale;
    ChordSettings chord; // its lock is replaced by the chain according to the order
    bool mono = false;   // the voice mode is MONO: chords pass notes through
    arp::Settings arp;
};

// Runs the note chain over one sub-block on the audio thread: the ARP, CHORD and SCALE
// stages in the chosen order, each given the buffer the one before passed on.
class NoteChain
{
public:
    NoteChain();

    // Message thread, before playback: reserves the stage buffers, sets the arpeggiator's
    // sample rate.
    void prepare (double sampleRate);

    // Forgets every key, chord, mapping and arpeggio (writes nothing).
    void reset() noexcept;

    // Copies the user pattern published by the message thread (a few tries while it is
    // being written); the last good copy stays in use when every try collides.
    void refreshUserPattern (const handover::SeqFeed<arp::Pattern>& feed) noexcept;
    const arp::Pattern& userPattern() const noexcept { return workingPattern; }

    // Runs the chain and returns the buffer the voices play (the input itself when no
    // stage rewrote it). A change of order first ends every note the chain had sent and
    // clears the stages; orderChanged() then reports it so the caller can release voices.
    const juce::MidiBuffer& process (const juce::MidiBuffer& in, int numSamples, const NoteChainSettings& settings,
                                     const arp::Position& position) noexcept;

    bool orderChanged() const noexcept { return changedOrder; }

    // The MIDI the note-triggered modulation sources should see for the last block: the
    // played keys rather than added chord notes, unless an arpeggiator after the chord
    // stage rewrote them.
    const juce::MidiBuffer& modulationMidi() const noexcept { return *modMidi; }

    arp::Engine arp;
    ChordExpander chords;
    NoteRemap remap;

private:
    void trackOutput (const juce::MidiBuffer& out) noexcept;

    juce::MidiBuffer arpOut, chordOut, scaleOut, releaseOut;
    const juce::MidiBuffer* modMidi = &arpOut;
    arp::Pattern workingPattern;
    int lastOrder = -1;
    bool changedOrder = false;
    uint8_t sounding[16][128] {};
};
} // namespace palix
