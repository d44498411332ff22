#pragma once

// The library of learned arpeggiator patterns: the USER slots of the ARP picker, at most six,
// kept as JSON files {"name", "steps"} in the "ArpPatterns" folder beside the patches folder
// ("steps" is the pattern's step text). Listing, default names, saving and renaming; every
// operation touches only files, never the processor, and the library keeps no state: callers list
// the folder again after any change. Message thread.

#include "engine/voice/Arpeggiator.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace varn
{
constexpr int maxArpPatternNameLength = 24;
constexpr int maxArpPatternSlots = 6;

// One library entry: its display name (at most 24 characters), its pattern and its file.
struct UserArpPattern
{
    juce::String name;
    palix::arp::Pattern pattern;
    juce::File file;
};

// What saveArpPattern did.
enum ArpPatternSaveResult : int
{
    arpPatternSaved = 0,
    arpPatternSlotsFull = 1,   // all six slots hold other patterns; nothing written
    arpPatternBadName = 2,     // the name or its file stem is empty
    arpPatternEmpty = 3,       // the pattern has no steps
    arpPatternWriteFailed = 4  // the folder or the file could not be written (or no free file name)
};

// The "ArpPatterns" folder beside the patches folder; not created by listing.
juce::File arpPatternsFolder();

// The patterns of the folder: files whose object's "steps" read as a pattern with steps; names
// trimmed, cut to 24 characters and trimmed again (an empty one becomes the file name without its
// extension); all of them sorted by name (natural order, case ignored), then the first six. Refused files are skipped; when
// `skipped` is given, each adds "<file name>: <reason>" to it. Empty when the folder is missing.
std::vector<UserArpPattern> loadArpPatterns (juce::StringArray* skipped = nullptr);

// "ARP n" for the first n = 1, 2 ... that no entry is named (case ignored).
juce::String nextArpPatternName (const std::vector<UserArpPattern>& list);

// The file stem for a name: the safe file name cut to its first 24 characters and trimmed; empty
// when there is none.
juce::String cleanArpPatternName (const juce::String& name);

// Saves a pattern under a name (trimmed, cut to 24 characters, trimmed): over the file of the
// listed entry with that name (case ignored; the last one when several are), else as a new file
// "<stem>.json" (or "<stem> 2.json" ... while taken) when fewer than six slots are used. `list` is
// the library as loadArpPatterns returned it.
int saveArpPattern (const juce::String& name, const palix::arp::Pattern& pattern,
                    const std::vector<UserArpPattern>& list);

// Rewrites an entry's file with a new display name (trimmed, cut to 24, trimmed); the file keeps its
// file name and the entry in memory is not changed. False when the name is empty or another entry of
// the list has it (case ignored), when the entry's file does not lie in the folder, or when the
// write failed.
bool renameArpPattern (const UserArpPattern& entry, const juce::String& newName,
                       const std::vector<UserArpPattern>& list);
} // namespace varn
