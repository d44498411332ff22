#pragma once

// The chord library: the 24 factory chords, the user's own chords kept as JSON files in the
// "Chords" folder beside the patches folder, one preset index space over both (0..23 factory,
// 24 + i the USER chord at place i of a loaded list), matching of intervals to a preset, the text
// shown for a chord, and the one undoable write of a chord into the parameters. The chord tool of
// the keyboard bar and the randomiser's CHORD category read the same factory table. Message thread;
// nothing is cached: every call reads the folder or the parameters anew.

#include "ui/keys/ParameterSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// Six intervals in semitones above the played note; 0 means no interval.
using ChordIntervals = std::array<int, 6>;

struct FactoryChord
{
    const char* name;
    ChordIntervals intervals;
};

constexpr int numFactoryChords = 24;

inline constexpr std::array<FactoryChord, numFactoryChords> factoryChords { {
    { "maj", { 4, 7 } },
    { "min", { 3, 7 } },
    { "7", { 4, 7, 10 } },
    { "maj7", { 4, 7, 11 } },
    { "m7", { 3, 7, 10 } },
    { "sus2", { 2, 7 } },
    { "sus4", { 5, 7 } },
    { "5", { 7 } },
    { "octave", { 12 } },
    { "5+oct", { 7, 12 } },
    { "6", { 4, 7, 9 } },
    { "m6", { 3, 7, 9 } },
    { "dim", { 3, 6 } },
    { "aug", { 4, 8 } },
    { "7sus4", { 5, 7, 10 } },
    { "sus2+4", { 2, 5, 7 } },
    { "add9", { 4, 7, 14 } },
    { "maj9", { 4, 7, 11, 14 } },
    { "m9", { 3, 7, 10, 14 } },
    { "m11", { 3, 7, 10, 14, 17 } },
    { "13", { 4, 7, 10, 14, 21 } },
    { "4ths", { 5, 10, 15 } },
    { "quartal", { 5, 10, 15, 19 } },
    { "9", { 4, 7, 10, 14 } },
} };

// The intervals of factory chord 0..23; six zeros for any other index.
constexpr ChordIntervals factoryChordIntervals (int index) noexcept
{
    if (index < 0 || index >= numFactoryChords)
        return {};
    return factoryChords[(size_t) index].intervals;
}

//==============================================================================
// One USER chord: its name, its intervals and the file it was read from.
struct UserChord
{
    juce::String name;
    ChordIntervals intervals {};
    juce::File file;
};

// The distinct non-zero intervals in ascending order (the first of repeats wins).
std::vector<int> chordIntervalSet (const ChordIntervals& intervals);

// Two chords are the same when their sets of distinct non-zero intervals are equal.
bool sameChordIntervals (const ChordIntervals& a, const ChordIntervals& b);

// The first factory chord with the same set; -1 for none or for an empty set.
int matchFactoryChord (const ChordIntervals& intervals);

// A factory chord, else the first USER chord of the list with the same set (24 + its place);
// -1 when none matches or the intervals are all zero.
int matchChordPreset (const ChordIntervals& intervals, const std::vector<UserChord>& userChords);

// The chord of a preset index; six zeros outside both tables.
ChordIntervals chordPresetIntervals (int index, const std::vector<UserChord>& userChords);
// The name of a preset index; empty outside both tables.
juce::String chordPresetName (int index, const std::vector<UserChord>& userChords);

// The set written as signed whole numbers one blank apart ("+4 +7 +11"); "—" for the empty set.
juce::String chordIntervalsText (const ChordIntervals& intervals);
// The matching preset's name, else the chord text.
juce::String chordDisplayName (const ChordIntervals& intervals, const std::vector<UserChord>& userChords);

//==============================================================================
// Chord files: "<name>.json" holding {"name", "intervals"}.

constexpr int minChordInterval = -24;
constexpr int maxChordInterval = 24;

// The "Chords" folder beside the patches folder; not created.
juce::File chordsFolder();

// The chords folder's "<safe name>.json"; an empty file when the name gives no safe file name.
juce::File userChordFile (const juce::String& name);

// Reads a chord file's object: "intervals" must be an array of which the whole numbers -24..24 but
// 0 are taken in order, at most six, at least one; "name" is read as text and trimmed (it may be
// missing). False, and `out` unchanged, when the value is not such an object.
bool parseUserChord (const juce::var& json, UserChord& out);

// The USER chords of the chords folder, at most 500, sorted by name (natural order, case ignored);
// an empty name becomes the file name without ".json". Files that are refused are skipped; when
// `skipped` is given, each adds the line "<file name>: <reason>" to it.
std::vector<UserChord> loadUserChords (juce::StringArray* skipped = nullptr);

// Where a chord saved under the name goes: the file of the listed chord with that name (case
// ignored), else the first free "<safe name>.json", "<safe name> 2.json" ... "<safe name> 9999.json";
// an empty file when the name gives no safe file name or every numbered name is taken.
juce::File fileForChordName (const juce::String& name, const std::vector<UserChord>& userChords);

// Writes {"name": trimmed name, "intervals": the set} to the file fileForChordName chooses, creating
// the chords folder when needed. False when no file can be chosen, the set is empty or the write
// failed (a file that was there is then left as it was).
bool saveUserChord (const juce::String& name, const ChordIntervals& intervals,
                    const std::vector<UserChord>& userChords);

// "Chord n" for the first n = 1, 2 ... that neither names an existing chord file nor a listed chord.
juce::String nextChordName (const std::vector<UserChord>& userChords);

//==============================================================================
// The chord tool's parameters.

// A parameter's value as an integer of its range (normalised value clamped, converted, snapped,
// rounded); 0 for a missing parameter.
int readIntParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
int readIntParameter (const ParameterRef& parameter);

// "chord.iv0".."chord.iv5" found once, for a poll that reads them every tick.
struct ChordParameters
{
    explicit ChordParameters (const juce::AudioProcessorValueTreeState& tree);
    std::array<ParameterRef, std::tuple_size_v<ChordIntervals>> intervals;
};

// "chord.iv0".."chord.iv5" as their plain values rounded; a missing parameter reads as 0.
ChordIntervals readChordIntervals (const juce::AudioProcessorValueTreeState& tree);
ChordIntervals readChordIntervals (const ChordParameters& parameters);

// Writes the six intervals (and switches "chord.on" on when any is not zero) as one undo step with
// the given name. False, and no step, when the parameters already hold the chord and nothing needs
// switching on.
bool applyChord (PALIXAudioProcessor& processor, const ChordIntervals& intervals, const juce::String& stepName);
} // namespace varn
