/*
 * Converts chords between slots of intervals, names, display text, JSON files and the chord
 * parameters. Matching goes through chordIntervalSet, so slot order, repeats and zeros do not tell
 * two chords apart. readChord holds the reading rules for both parseUserChord and loadUserChords,
 * while saveUserChord takes its target from fileForChordName and writes the reduced set.
 * applyChord is the one function here that changes parameters, and it compares with the current
 * values first so that a repeat makes no undo step.
 */
#include "ui/keys/ChordLibrary.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/keys/ParameterSteps.h"

namespace varn
{
namespace
{
juce::String intervalId (int i)
{
    return "chord.iv" + juce::String (i);
}

// The reading rules of a chord file; empty when `out` was filled, else why not.
juce::String readChord (const juce::var& json, UserChord& out)
{
    // A var can hold an object that is not a DynamicObject, and such an object has no properties
    // to read by name.
    if (! json.isObject() || json.getDynamicObject() == nullptr)
        return "not a JSON object";

    const auto& list = json["intervals"];

    if (! list.isArray() || list.size() == 0)
        return "no intervals";

    // Filled locally so that a refusal further down leaves `out` untouched; places that are not
    // reached stay 0, meaning no interval.
    ChordIntervals read {};
    int accepted = 0;

    for (const auto& element : *list.getArray())
    {
        double d = 0.0;

        // An unsuitable element is skipped and does not refuse the file: [4, 0, 30, 7] reads as 4,
        // 7 and four zeros. The range is tested on the double, so the casts to int see nothing
        // beyond -24..24.
        if (! userlib::wholeNumber (element, d) || d < minChordInterval || d > maxChordInterval || (int) d == 0)
            continue;

        read[(size_t) accepted++] = (int) d;

        // Stops at six, which also keeps the index inside the array; later elements are ignored.
        if (accepted == (int) read.size())
            break;
    }

    if (accepted == 0)
        return "no acceptable interval";

    // The file member is not set here. The empty string returned below means success.
    out.intervals = read;
    out.name = json.hasProperty ("name") ? json["name"].toString().trim() : juce::String();
    return {};
}

juce::var intervalsArray (const std::vector<int>& set)
{
    juce::Array<juce::var> values;

    for (auto v : set)
        values.add (v);

    return values;
}
} // namespace

//==============================================================================
std::vector<int> chordIntervalSet (const ChordIntervals& intervals)
{
    std::vector<int> set;

    // { 7, 4, 7, 0, 0, 0 } keeps 7 and 4 and becomes { 4, 7 } after the sort. The sort is what
    // lets callers compare two results with a plain ==.
    for (auto v : intervals)
        if (v != 0 && std::find (set.begin(), set.end(), v) == set.end())
            set.push_back (v);

    std::sort (set.begin(), set.end());
    return set;
}

bool sameChordIntervals (const ChordIntervals& a, const ChordIntervals& b)
{
    return chordIntervalSet (a) == chordIntervalSet (b);
}

int matchFactoryChord (const ChordIntervals& intervals)
{
    const auto set = chordIntervalSet (intervals);

    if (set.empty())
        return -1;

    for (int i = 0; i < numFactoryChords; ++i)
        if (chordIntervalSet (factoryChords[(size_t) i].intervals) == set)
            return i;

    return -1;
}

int matchChordPreset (const ChordIntervals& intervals, const std::vector<UserChord>& userChords)
{
    // The factory table is asked first, so a USER chord saved with the intervals 4 and 7 is still
    // reported as "maj".
    if (const int factory = matchFactoryChord (intervals); factory >= 0)
        return factory;

    if (chordIntervalSet (intervals).empty())
        return -1;

    // The place in the list is offset by 24: a match at place 2 returns 26. The number holds just
    // for this list in this order, so it goes stale when the list is reloaded with other contents.
    for (size_t i = 0; i < userChords.size(); ++i)
        if (sameChordIntervals (userChords[i].intervals, intervals))
            return numFactoryChords + (int) i;

    return -1;
}

ChordIntervals chordPresetIntervals (int index, const std::vector<UserChord>& userChords)
{
    if (index >= 0 && index < numFactoryChords)
        return factoryChords[(size_t) index].intervals;

    // The first test must come before the cast, since a negative difference would turn into a huge
    // size_t.
    if (index >= numFactoryChords && (size_t) (index - numFactoryChords) < userChords.size())
        return userChords[(size_t) (index - numFactoryChords)].intervals;

    return {};
}

juce::String chordPresetName (int index, const std::vector<UserChord>& userChords)
{
    if (index >= 0 && index < numFactoryChords)
        return factoryChords[(size_t) index].name;

    if (index >= numFactoryChords && (size_t) (index - numFactoryChords) < userChords.size())
        return userChords[(size_t) (index - numFactoryChords)].name;

    return {};
}

juce::String chordIntervalsText (const ChordIntervals& intervals)
{
    const auto set = chordIntervalSet (intervals);

    if (set.empty())
        return juce::String::charToString (0x2014);

    juce::StringArray parts;

    // A negative number brings its own minus sign, so just the plus has to be added: { -5, 7 }
    // gives "-5 +7".
    for (auto v : set)
        parts.add ((v > 0 ? "+" : "") + juce::String (v));

    return parts.joinIntoString (" ");
}

juce::String chordDisplayName (const ChordIntervals& intervals, const std::vector<UserChord>& userChords)
{
    const int preset = matchChordPreset (intervals, userChords);
    // A USER name is text from a file, so preset names pass through markControls; the interval
    // text is built here and needs no such step.
    return preset >= 0 ? outsidenames::markControls (chordPresetName (preset, userChords)) : chordIntervalsText (intervals);
}

//==============================================================================
juce::File chordsFolder()
{
    return userlib::folderNamed ("Chords");
}

juce::File userChordFile (const juce::String& name)
{
    return userlib::fileForTypedName (chordsFolder(), name);
}

bool parseUserChord (const juce::var& json, UserChord& out)
{
    return readChord (json, out).isEmpty();
}

std::vector<UserChord> loadUserChords (juce::StringArray* skipped)
{
    return userlib::loadLibrary<UserChord> (chordsFolder(), userlib::maxListedEntries, readChord, skipped);
}

juce::File fileForChordName (const juce::String& name, const std::vector<UserChord>& userChords)
{
    // Trimmed once, so the search for a listed name and the safe file name start from the same
    // text.
    const auto trimmed = name.trim();
    return userlib::fileForName (trimmed, safeFileName (trimmed), userChords, chordsFolder());
}

bool saveUserChord (const juce::String& name, const ChordIntervals& intervals,
                    const std::vector<UserChord>& userChords)
{
    const auto file = fileForChordName (name, userChords);
    const auto set = chordIntervalSet (intervals);

    // Tested before anything is built or written, so a refused save touches no file.
    if (file.getFullPathName().isEmpty() || set.empty())
        return false;

    // The var below takes a counted reference to the object and frees it, so there is no delete
    // and no leak on return.
    auto* object = new juce::DynamicObject();
    const juce::var json (object);
    object->setProperty ("name", name.trim());
    object->setProperty ("intervals", intervalsArray (set));
    return userlib::writeJsonObject (file, json);
}

juce::String nextChordName (const std::vector<UserChord>& userChords)
{
    return userlib::firstFreeName ("Chord ", userChords, userChordFile);
}

//==============================================================================
int readIntParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    return readIntParameter (ParameterRef (tree, parameterId));
}

int readIntParameter (const ParameterRef& ref)
{
    auto* parameter = ref.parameter;

    if (parameter == nullptr)
        return 0;

    const auto& range = parameter->getNormalisableRange();
    // The clamp comes first because the conversion expects 0..1; snapping then gives a value the
    // range allows before it is rounded.
    const float plain = range.snapToLegalValue (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
    return juce::roundToInt (plain);
}

ChordParameters::ChordParameters (const juce::AudioProcessorValueTreeState& tree)
{
    for (int i = 0; i < (int) intervals.size(); ++i)
        intervals[(size_t) i] = ParameterRef (tree, intervalId (i));
}

ChordIntervals readChordIntervals (const juce::AudioProcessorValueTreeState& tree)
{
    return readChordIntervals (ChordParameters (tree));
}

ChordIntervals readChordIntervals (const ChordParameters& parameters)
{
    ChordIntervals intervals {};

    // Rounds the plain value without the clamp and snap that readIntParameter applies.
    for (size_t i = 0; i < intervals.size(); ++i)
        intervals[i] = juce::roundToInt (parameters.intervals[i].raw());

    return intervals;
}

bool applyChord (PALIXAudioProcessor& processor, const ChordIntervals& intervals, const juce::String& stepName)
{
    auto& tree = processor.parameters;

    // A chord of six zeros clears the intervals but leaves "chord.on" as it is, on or off.
    const bool anyNote = std::any_of (intervals.begin(), intervals.end(), [] (int v) { return v != 0; });
    const bool switchOn = anyNote && readRawParameter (tree, "chord.on") < 0.5f;

    // Compared slot by slot and not as sets: 4, 7 over 7, 4 counts as a change and is written,
    // although sameChordIntervals calls them equal.
    if (readChordIntervals (tree) == intervals && ! switchOn)
        return false;

    runNamedParameterStep (tree, stepName, [&]
    {
        if (switchOn)
            palix::setParameterPlain (tree, "chord.on", 1.0f);

        // All six slots are written, zeros included, so no interval of a longer chord before it
        // stays behind.
        for (int i = 0; i < (int) intervals.size(); ++i)
            palix::setParameterPlain (tree, intervalId (i), (float) intervals[(size_t) i]);
    });

    return true;
}
} // namespace varn
