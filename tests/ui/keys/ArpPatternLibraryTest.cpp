// The arpeggiator pattern library: listing at most six, default names, saving with its result
// codes and renaming.
#include "KeysFixture.h"

#include "ui/keys/ArpPatternLibrary.h"

namespace
{
// Numbers are notes and a dot is a rest: "0 . 1 2" has four steps, three of them notes.
palix::arp::Pattern steps (const char* text)
{
    return palix::arp::Pattern::fromText (text);
}

// Both strings go through JSON::toString, which adds the quotes and any escapes. The result is one
// line, unlike the multi-line files the library writes, so a rewritten file can be told from an
// untouched one.
juce::String patternFile (const juce::String& name, const juce::String& stepText)
{
    return "{\"name\": " + juce::JSON::toString (name) + ", \"steps\": " + juce::JSON::toString (stepText) + "}";
}

class ArpPatterns : public varn::test::KeysFixture
{
protected:
    juce::File folder() const { return library ("ArpPatterns"); }

    // The file names (p1.json) differ from the pattern names (ARP 1) on purpose: a save or rename
    // that found its entry by file name would show up.
    void fill (int count)
    {
        for (int i = 1; i <= count; ++i)
            put ("ArpPatterns", "p" + juce::String (i) + ".json", patternFile ("ARP " + juce::String (i), "0 1"));
    }
};
} // namespace

#if JUCE_WINDOWS
// Picks the expected results for device names such as CON, which are refused on Windows only.
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

TEST_F (ArpPatterns, SixListedInNaturalNameOrder)
{
    EXPECT_TRUE (varn::loadArpPatterns().empty());

    // Seven good patterns for six places. Case is ignored and numbers compare by value, so "Run
    // 10" comes after "Run 3" and "Zig" drops off the end.
    for (auto* name : { "Run 10", "Run 2", "run 1", "Zig", "alpha", "Beta", "Run 3" })
        put ("ArpPatterns", juce::String (name) + ".json", patternFile (name, "0 . 1 2"));
    // The name would sort first, but a pattern of rests alone is skipped and must not use up one
    // of the six places.
    put ("ArpPatterns", "rests.json", patternFile ("Aaa rests", ". . ."));
    put ("ArpPatterns", "array.json", "[\"0 1\"]");

    juce::StringArray skipped;
    const auto list = varn::loadArpPatterns (&skipped);

    juce::StringArray names;
    for (const auto& e : list)
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString ("|"), "alpha|Beta|run 1|Run 2|Run 3|Run 10");

    ASSERT_FALSE (list.empty());
    EXPECT_EQ (list[0].file, folder().getChildFile ("alpha.json"));
    EXPECT_EQ (list[0].pattern.stepCount, 4);
    EXPECT_EQ (list[0].pattern.noteCount, 3);
    EXPECT_EQ (list[0].pattern.steps[1], palix::arp::restRank);

    // Sorted so that the check does not depend on the order in which files were read. "Zig" is
    // missing from it: a pattern beyond the limit is not reported as skipped.
    skipped.sort (true);
    EXPECT_EQ (skipped.joinIntoString ("|"), "array.json: not a JSON object|rests.json: no steps");
}

TEST_F (ArpPatterns, BlankNamesListUnderTheFileNameAndLongNamesAreCut)
{
    put ("ArpPatterns", "from file.json", patternFile ("   ", "1 0"));
    // The spaces are trimmed before the cut to 24 characters, so the name ends at "x", the 24th
    // letter.
    put ("ArpPatterns", "long.json", patternFile ("  abcdefghijklmnopqrstuvwxyz  ", "0"));
    // Without a name the file's stem is used, and it is cut to 24 characters as well.
    put ("ArpPatterns", "A file name that is very long.json", "{\"steps\": \"0\"}");

    const auto list = varn::loadArpPatterns();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].name, "A file name that is very");
    EXPECT_EQ (list[1].name, "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ (list[2].name, "from file");
}

TEST_F (ArpPatterns, TheSixFirstInNameOrderAreChosenFromEveryFileTheListingTakes)
{
    // Many more files than a list holds, the six that sort first among them: whichever order the
    // file system gives, those six are the ones listed.
    for (int i = 0; i < 1500; ++i)
        put ("ArpPatterns", "z" + juce::String (i) + ".json", patternFile ("Zed " + juce::String (i), "0 1"));
    // Written after the 1500 others, so a listing that stopped early in the order of creation
    // would miss them.
    for (int i = 1; i <= 6; ++i)
        put ("ArpPatterns", "a" + juce::String (i) + ".json", patternFile ("Aa " + juce::String (i), "1 0"));

    juce::StringArray names;
    for (const auto& e : varn::loadArpPatterns())
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString ("|"), "Aa 1|Aa 2|Aa 3|Aa 4|Aa 5|Aa 6");
}

TEST_F (ArpPatterns, SaveWritesTheObjectAndNamesAreCutAndCleaned)
{
    EXPECT_EQ (varn::nextArpPatternName ({}), "ARP 1");

    ASSERT_EQ (varn::saveArpPattern ("  Up/Down: the long way round  ", steps ("0 . 1 2"), {}), varn::arpPatternSaved);
    // The display name keeps its slash and colon, cut to 24 characters; the stem drops them.
    const auto file = folder().getChildFile ("UpDown the long way ro.json");
    // Compared byte for byte: CR LF between the lines and no line end after the closing brace.
    EXPECT_EQ (bytesOf (file), "{\r\n  \"name\": \"Up/Down: the long way ro\",\r\n  \"steps\": \"0 . 1 2\"\r\n}");

    // Another name with the same stem goes beside it.
    auto list = varn::loadArpPatterns();
    // Needs the list loaded again after the first save. The name differs from the listed one, so
    // it is not a replacement, and the taken stem gets " 2".
    ASSERT_EQ (varn::saveArpPattern ("UpDown the long way ro", steps ("1 0"), list), varn::arpPatternSaved);
    EXPECT_TRUE (folder().getChildFile ("UpDown the long way ro 2.json").existsAsFile());

    list = varn::loadArpPatterns();
    ASSERT_EQ (list.size(), 2u);
    // The number comes from the names, not from the count: two patterns are listed, but neither is
    // called "ARP 1".
    EXPECT_EQ (varn::nextArpPatternName (list), "ARP 1");

    // Blank names, names that start with a dot and names with nothing left once separators are
    // dropped give no usable file name.
    for (auto* bad : { "", "   ", ".hidden", "...", "/:" })
        EXPECT_EQ (varn::saveArpPattern (bad, steps ("0"), list), varn::arpPatternBadName) << bad;
    // Names Windows keeps for devices are refused there alone.
    for (auto* device : { "CON", "aux" })
        EXPECT_EQ (varn::saveArpPattern (device, steps ("0"), list), onWindows ? varn::arpPatternBadName : varn::arpPatternSaved) << device;
    EXPECT_EQ (varn::saveArpPattern ("Nothing", steps (". ."), list), varn::arpPatternEmpty);
    // The two long names are there everywhere; outside Windows "CON" and "aux" add two more. The
    // refused saves left no file.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), onWindows ? 2 : 4);
}

TEST_F (ArpPatterns, FullLibraryTakesOnlyReplacements)
{
    fill (6);
    auto list = varn::loadArpPatterns();
    ASSERT_EQ (list.size(), 6u);
    // A name is still offered when the library is full; it is the save that refuses it.
    EXPECT_EQ (varn::nextArpPatternName (list), "ARP 7");

    EXPECT_EQ (varn::saveArpPattern ("ARP 7", steps ("0 1 2"), list), varn::arpPatternSlotsFull);
    EXPECT_FALSE (folder().getChildFile ("ARP 7.json").exists());

    // The same name in other letters replaces that entry's file in place.
    ASSERT_EQ (varn::saveArpPattern ("arp 3", steps ("2 1 0"), list), varn::arpPatternSaved);
    // The entry keeps its file p3.json although the new name would give another stem, and the name
    // is stored in the letters just typed.
    EXPECT_EQ (bytesOf (folder().getChildFile ("p3.json")), "{\r\n  \"name\": \"arp 3\",\r\n  \"steps\": \"2 1 0\"\r\n}");
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 6);
}

TEST_F (ArpPatterns, WriteFailureIsResultFour)
{
    // A plain file sits where the folder should be, so the folder cannot be made and the write
    // fails.
    library ("ArpPatterns").replaceWithText ("a file in the way");
    EXPECT_EQ (varn::saveArpPattern ("ARP 1", steps ("0"), {}), varn::arpPatternWriteFailed);
}

TEST_F (ArpPatterns, RenameRewritesTheNameOnlyAndRefusesAnotherEntrysName)
{
    fill (2);
    auto list = varn::loadArpPatterns();
    ASSERT_EQ (list.size(), 2u);

    EXPECT_TRUE (varn::renameArpPattern (list[0], "arp 1", list));   // its own name, other case
    // Trimmed and compared without regard to case, this is the name of the second entry.
    EXPECT_FALSE (varn::renameArpPattern (list[0], " ARP 2 ", list));
    EXPECT_FALSE (varn::renameArpPattern (list[0], "   ", list));

    // The name is trimmed and cut to 24 characters, while the steps and the file name p1.json
    // stay.
    ASSERT_TRUE (varn::renameArpPattern (list[0], "  Slow climb up through every octave  ", list));
    EXPECT_EQ (bytesOf (folder().getChildFile ("p1.json")), "{\r\n  \"name\": \"Slow climb up through ev\",\r\n  \"steps\": \"0 1\"\r\n}");
    // A caller has to load the list again to see the new name.
    EXPECT_EQ (list[0].name, "ARP 1");   // the entry in memory stays

    // Only files of the library folder are rewritten.
    const auto outside = temp.getChildFile ("outside.json");
    outside.replaceWithText (patternFile ("x", "0"));
    // An entry whose file lies outside the library folder; the one with no file at all is refused
    // below in the same way.
    const varn::UserArpPattern stray { "x", steps ("0"), outside };
    EXPECT_FALSE (varn::renameArpPattern (stray, "y", list));
    EXPECT_FALSE (varn::renameArpPattern ({ "none", steps ("0"), {} }, "y", list));
    EXPECT_EQ (bytesOf (outside), patternFile ("x", "0"));
}
