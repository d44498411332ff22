// A pattern file in the arpeggiator's USER folder, listed by loadArpPatterns; what it gives is
// saved as the ARP picker saves a pattern and listed again.
//
// Checks: the file is listed or skipped with a reason; a listed pattern has steps and a trimmed
// name of at most 24 characters; saved and listed again it comes back with its name and steps.
#include "kit/FuzzKit.h"
#include "ui/keys/ArpPatternLibrary.h"

VARN_FUZZ_TARGET (user_arp_patterns)
{
    const auto folder = varn::arpPatternsFolder();
    const auto file = varn::fuzz::placeInLibrary (folder, "Fuzzed.json", data, size);
    if (file == juce::File())
        return 0;

    juce::StringArray skipped;
    const auto patterns = varn::loadArpPatterns (&skipped);
    VARN_FUZZ_CHECK (patterns.size() + (size_t) skipped.size() == 1, "the file is neither listed nor skipped once");
    if (patterns.empty())
        return 0;

    const auto entry = patterns.front();
    VARN_FUZZ_CHECK (entry.pattern.stepCount > 0 && entry.pattern.stepCount <= palix::arp::maxPatternSteps, "steps " + juce::String (entry.pattern.stepCount));
    VARN_FUZZ_CHECK (entry.name.isNotEmpty() && entry.name == entry.name.trim() && entry.name.length() <= varn::maxArpPatternNameLength,
                     "the name [" + entry.name + "]");

    file.deleteFile();
    const int saved = varn::saveArpPattern (entry.name, entry.pattern, {});
    if (saved != varn::arpPatternSaved)
    {
        VARN_FUZZ_CHECK (saved == varn::arpPatternBadName && varn::cleanArpPatternName (entry.name).isEmpty(),
                         "a listed pattern could not be saved: " + juce::String (saved) + " " + entry.name);
        return 0;
    }
    const auto again = varn::loadArpPatterns();
    VARN_FUZZ_CHECK (again.size() == 1 && again[0].name == entry.name && again[0].pattern.toText() == entry.pattern.toText(),
                     "a saved pattern lists otherwise");
    return 0;
}

VARN_FUZZ_SEEDS (user_arp_patterns)
{
    std::vector<varn::fuzz::Seed> seeds;
    if (varn::fuzz::resetLibraryFolder (varn::arpPatternsFolder())
        && varn::saveArpPattern ("Climb", palix::arp::Pattern::fromText ("0 1 2 . 3 2 1 0"), {}) == varn::arpPatternSaved)
    {
        juce::MemoryBlock bytes;
        if (varn::arpPatternsFolder().getChildFile ("Climb.json").loadFileAsData (bytes))
            seeds.push_back ({ "saved", bytes });
    }
    seeds.push_back ({ "by-hand", varn::fuzz::bytesOf ("{\"steps\": \"7 x 1 . . 300 -2 0\", \"name\": \"A name far longer than twenty-four letters\"}") });
    return seeds;
}
