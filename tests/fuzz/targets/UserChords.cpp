// A chord file in the USER chords folder, listed by loadUserChords; what it gives is saved as the
// chord tool saves a chord and listed again.
//
// Checks: the file is listed or skipped with a reason; a listed chord has one to six intervals in
// -24..24 and a trimmed name; saved and listed again it comes back with its name and intervals.
#include "kit/FuzzKit.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/keys/ChordLibrary.h"

VARN_FUZZ_TARGET (user_chords)
{
    const auto folder = varn::chordsFolder();
    const auto file = varn::fuzz::placeInLibrary (folder, "Fuzzed.json", data, size);
    if (file == juce::File())
        return 0;

    juce::StringArray skipped;
    const auto chords = varn::loadUserChords (&skipped);
    VARN_FUZZ_CHECK (chords.size() + (size_t) skipped.size() == 1, "the file is neither listed nor skipped once");
    if (chords.empty())
    {
        VARN_FUZZ_CHECK (skipped[0].startsWith ("Fuzzed.json: ") && skipped[0].length() > 13, "a skip without its reason: " + skipped[0]);
        return 0;
    }

    const auto chord = chords.front();
    int count = 0;
    for (int interval : chord.intervals)
    {
        VARN_FUZZ_CHECK (interval >= varn::minChordInterval && interval <= varn::maxChordInterval, "interval " + juce::String (interval));
        count += interval != 0 ? 1 : 0;
    }
    VARN_FUZZ_CHECK (count >= 1, "a listed chord without intervals");
    VARN_FUZZ_CHECK (chord.name.isNotEmpty() && chord.name == chord.name.trim(), "the name [" + chord.name + "]");

    file.deleteFile();
    if (! varn::saveUserChord (chord.name, chord.intervals, {}))
    {
        VARN_FUZZ_CHECK (varn::safeFileName (chord.name).isEmpty(), "a listed chord with a usable name could not be saved: " + chord.name);
        return 0;
    }
    const auto again = varn::loadUserChords();
    VARN_FUZZ_CHECK (again.size() == 1 && again[0].name == chord.name && varn::sameChordIntervals (again[0].intervals, chord.intervals),
                     "a saved chord lists otherwise");
    return 0;
}

VARN_FUZZ_SEEDS (user_chords)
{
    // The chord tool's own writer; then a file edited by hand.
    std::vector<varn::fuzz::Seed> seeds;
    const auto folder = varn::chordsFolder();
    if (varn::fuzz::resetLibraryFolder (folder) && varn::saveUserChord ("Wide Nine", { 7, 14, 16, -12 }, {}))
    {
        juce::MemoryBlock bytes;
        if (varn::userChordFile ("Wide Nine").loadFileAsData (bytes))
            seeds.push_back ({ "saved", bytes });
    }
    seeds.push_back ({ "by-hand", varn::fuzz::bytesOf ("{\"intervals\": [4, 7, 7, 0, 25, -24, 11.0, \"9\", 2, 3, 5], \"name\": \"  Odd \\u00e9 \"}") });
    return seeds;
}
