#pragma once

#include "engine/handover/HandOver.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace palix
{
struct ResonatorKeyModel;
struct ResonatorRequest;
struct ResonatorPitchList;

// One resonator note: offset in semitones (scale degrees with the SCALE source) above
// the lowest note, -48..48 stored and 0..48 once cleaned up; fine tuning in cents
// -50..50; gain in half-dB steps -48..12 (linear 10^(gain / 40)); side 0 both channels,
// 1 left, 2 right.
struct ResonatorNote
{
    int32_t offset = 0;
    int32_t fine = 0;
    int32_t gain = 0;
    int32_t side = 0;

    bool operator== (const ResonatorNote&) const = default;
};

// The note set and switches of a RESONATOR slot that are not parameters. A plain record,
// copied by value; it starts as the default model, five notes at 0, 3, 7, 10 and 12
// semitones (MINOR 7) on the sides L+R, L, R, L, R.
struct ResonatorModel
{
    static constexpr int maxNotes = 5;
    static constexpr int32_t maxParkedPosition = 6912;

    int32_t source = 0;         // 0 KEY, 1 MIDI, 2 SCALE
    bool constDecay = false;    // every resonator rings for the same time
    bool filterOn = true;       // the input filter is in the path
    int32_t filterType = 0;     // LP, BP, HP, NOTCH
    int32_t shape = 5;          // the shape preset the notes came from, -1 for none
    int32_t count = 5;          // resonators in use, 1..5
    std::array<ResonatorNote, maxNotes> notes { { { 0, 0, 0, 0 }, { 3, 0, 0, 1 }, { 7, 0, 0, 2 }, { 10, 0, 0, 1 }, { 12, 0, 0, 2 } } };
    int32_t stack = 1;          // stacked comb pairs of the FREE engine, 1..4
    bool followMidi = false;    // the FREE engine follows the last played note
    int32_t glide = 1;          // OFF, 30 MS, 100 MS, 300 MS, 1 S
    bool reservedA = false;     // carried through every form, read by nothing yet
    bool reservedB = false;
    int32_t reservedC = 0;      // 0..3
    bool afterChain = true;     // follow the notes after the note chain (else the keys as played)
    int32_t parkedPosition = -1; // the other engine's root position in 1/6912 steps, -1 for none

    using Packed = std::array<uint64_t, 3>;

    // Every field into its range, all five note entries included; a parked position below
    // 0 becomes -1.
    void sanitise();

    // Keeps 1..5 notes, orders them by offset then fine (stable), makes them relative to
    // the lowest and clears the entries beyond count; returns the offset it subtracted.
    int32_t normalise();

    // The standard clean-up of a stored model: sanitise, normalise, then every used
    // offset capped at 48. Returns what normalising subtracted.
    int32_t cleanUp();

    // The compact form: equal exactly when two cleaned-up models are equal.
    Packed pack() const;
    static ResonatorModel unpack (const Packed& words);

    bool equals (const ResonatorModel& other) const { return pack() == other.pack(); }

    // Fills the notes from shape preset n of the current mode (SCALE: 0..6, else 0..17),
    // keeps each note's gain in order, sets the sides 0, 1, 2, 1, 2, normalises and stores
    // n as the shape. Returns the offset normalising removed (negative for shapes with
    // notes below their first one).
    int32_t applyShape (int n);

    // The index of the shape preset of the current mode whose offsets and fine values
    // equal the model's used notes (gains and sides do not count), -1 when none does.
    int32_t matchShape() const;

    // The resonator pitches of a request (ResonatorPitches.h): at most five, each with a
    // linear gain and a side; none with the MIDI source before any note was played.
    static ResonatorPitchList resolvePitches (const ResonatorRequest& request);

    // The "v7" state text.
    juce::String toText() const;

    // Reads the state text; a text that is not a "v7" text of at least 18 fields gives
    // the default model. The result is cleaned up.
    static ResonatorModel fromText (const juce::String& text);

    // The model an older key model becomes (ResonatorLegacy.h): the lit pitch classes as
    // notes over the lowest one (gains from their attenuations), or the NINTH degree shape
    // in scale mode; the input filter off. The root note is placed by the upgrade.
    static ResonatorModel fromKeyModel (const ResonatorKeyModel& keys);
};

//==============================================================================
// The audio side's packed copy of one slot's model. Writers (message thread, or a host
// thread restoring a state) are serialised by a mutex; the audio thread reads without
// waiting and keeps its previous model when a read is torn or a write is under way.
// It starts with the default model published.
class ResonatorFeed
{
public:
    ResonatorFeed() { publish (ResonatorModel {}); }

    // Not on the audio thread.
    void publish (const ResonatorModel& model);

    // Audio thread: true when `out` holds one whole publication, unpacked; `version` is
    // then the sequence value it was published under.
    bool read (ResonatorModel& out, uint32_t& version) const noexcept;

    uint32_t sequence() const noexcept { return feed.sequence(); }

private:
    handover::SeqFeed<ResonatorModel::Packed> feed;
    std::mutex writerLock;
};
} // namespace palix
