// The chord library: matching and texts, the chord files (reading rules, listing, saving and the
// names offered) and the one undoable write of a chord into the parameters.
#include "KeysFixture.h"

#include "ui/keys/ChordLibrary.h"

namespace
{
using varn::ChordIntervals;

// The last member, the file, stays empty: such a chord exists only in memory.
varn::UserChord userChord (const char* name, ChordIntervals intervals)
{
    return { name, intervals, {} };
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

class ChordFiles : public varn::test::KeysFixture
{
};
} // namespace

#if JUCE_WINDOWS
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

TEST (ChordMatching, SetsIgnoreOrderAndRepeatsAndFactoryRowsWinInIndexOrder)
{
    struct Case { ChordIntervals intervals; int preset; const char* name; };
    // A chord has six slots and a 0 marks an unused one, so { 7, 4, 4, 0, 0, 0 } is the set {4,
    // 7}, which is row 0. The whole set has to match: {4, 7, 10, 14} is row 23, not row 16, which
    // lacks the 10. Without a match the index is -1 and the name lists the intervals in rising
    // order with their signs.
    const Case cases[] = {
        { { 7, 4, 4, 0, 0, 0 }, 0, "maj" },
        { { 12, 7 }, 9, "5+oct" },
        { { 14, 10, 7, 4 }, 23, "9" },          // not "add9", not "maj9"
        { { 4, 7, 14 }, 16, "add9" },
        { { 0, 0, 0, 0, 0, 19 }, -1, "+19" },
        { { -12, 7, 0, -12 }, -1, "-12 +7" },
        { {}, -1, "\xe2\x80\x94" },              // the em dash of the empty set
    };

    for (const auto& c : cases)
    {
        // The empty user list keeps the match to the factory rows.
        EXPECT_EQ (varn::matchChordPreset (c.intervals, {}), c.preset) << c.name;
        EXPECT_EQ (varn::chordDisplayName (c.intervals, {}), juce::String::fromUTF8 (c.name));
    }

    EXPECT_EQ (varn::chordIntervalsText ({ 11, 4, 7 }), "+4 +7 +11");
    EXPECT_TRUE (varn::sameChordIntervals ({ 4, 7, 7 }, { 7, 0, 4 }));
    EXPECT_FALSE (varn::sameChordIntervals ({ 4, 7 }, { 4, 7, 12 }));
}

TEST (ChordMatching, UserChordsFollowTheFactoryTableInOneIndexSpace)
{
    // The factory rows take the indices 0 to 23, so these three get 24, 25 and 26. "Wide" and
    // "Also wide" are the same set in another order.
    const std::vector<varn::UserChord> list { userChord ("Wide", { 7, 19 }), userChord ("Also wide", { 19, 7 }),
                                              userChord ("Fifth", { 7 }) };

    // The first user chord of the set, never one that repeats a factory chord.
    EXPECT_EQ (varn::matchChordPreset ({ 19, 7 }, list), 24);
    // "Fifth" at 26 holds the same set, but factory row 7 is found first. It can still be reached
    // by its index, as the name lookup below shows.
    EXPECT_EQ (varn::matchChordPreset ({ 7 }, list), 7);
    EXPECT_EQ (varn::chordDisplayName ({ 7, 19 }, list), "Wide");

    EXPECT_EQ (varn::chordPresetName (23, list), "9");
    EXPECT_EQ (varn::chordPresetName (26, list), "Fifth");
    EXPECT_EQ (varn::chordPresetIntervals (25, list), (ChordIntervals { 19, 7 }));
    // 27 is the first index after the last user chord. Outside the range both lookups give an
    // empty result, so a caller need not check the index first.
    for (int outside : { -1, 27, 1000 })
    {
        EXPECT_EQ (varn::chordPresetIntervals (outside, list), ChordIntervals {}) << outside;
        EXPECT_TRUE (varn::chordPresetName (outside, list).isEmpty()) << outside;
    }
}

TEST (ChordParsing, ReadingRulesOfTheIntervals)
{
    varn::UserChord chord;
    // Dropped one by one: 0 means an empty slot, 7.5 is not whole, "7" is a string and 30 is
    // beyond 24. The six values from 4 to 21 then fill the slots, and the valid 24 at the end
    // finds no room.
    ASSERT_TRUE (varn::parseUserChord (parse (R"({"name":"  Big  ","intervals":[4,0,7.5,"7",30,7,11,14,17,21,24]})"), chord));
    EXPECT_EQ (chord.intervals, (ChordIntervals { 4, 7, 11, 14, 17, 21 }));
    EXPECT_EQ (chord.name, "Big");

    // Repeats stay as read; whole numbers written with a fraction count; a missing name is empty.
    ASSERT_TRUE (varn::parseUserChord (parse (R"({"intervals":[-24, 7.0, 7, true]})"), chord));
    // -24 is the lowest interval accepted, and `true` does not count as a number. The repeated 7
    // is merged only when a chord is saved.
    EXPECT_EQ (chord.intervals, (ChordIntervals { -24, 7, 7 }));
    EXPECT_TRUE (chord.name.isEmpty());

    // Not an object, no intervals, intervals that are no array, an empty array, and last an array
    // in which each entry fails for itself, with 25 and -25 just past the range.
    const char* refused[] = { R"([4, 7])", R"({"name":"x"})", R"({"intervals":"4 7"})", R"({"intervals":[]})",
                              R"({"intervals":[0, 25, -25, 1e300, "4", null, [4]]})" };
    for (auto* text : refused)
    {
        // The chord passed in must come out of a failed read untouched, so it starts with values
        // that can be recognised.
        varn::UserChord kept { "kept", { 1 }, {} };
        EXPECT_FALSE (varn::parseUserChord (parse (text), kept)) << text;
        EXPECT_EQ (kept.name, "kept");
        EXPECT_EQ (kept.intervals, (ChordIntervals { 1 }));
    }
}

TEST_F (ChordFiles, ListingSkipsWhatDoesNotReadWithItsReasonAndSortsNaturally)
{
    EXPECT_TRUE (varn::loadUserChords().empty());   // no folder yet

    put ("Chords", "Chord 10.json", R"({"name":"Chord 10","intervals":[3]})");
    // The file is named "b" but the chord "chord 2": the order below follows the chord's name, and
    // 2 comes before 10 by value.
    put ("Chords", "b.json", R"({"name":"chord 2","intervals":[2]})");
    put ("Chords", "Nameless.json", R"({"intervals":[5, 9]})");
    put ("Chords", "list.json", R"([1, 2])");
    put ("Chords", "broken.json", R"({"intervals":[4, 7)");
    put ("Chords", "zeros.json", R"({"intervals":[0, 0]})");
    put ("Chords", "notes.txt", R"({"intervals":[4]})");
    // A folder with the right extension. Like notes.txt it is passed over silently: neither shows
    // up in the list of skipped files.
    library ("Chords").getChildFile ("folder.json").createDirectory();

    juce::StringArray skipped;
    const auto list = varn::loadUserChords (&skipped);

    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].name, "chord 2");
    EXPECT_EQ (list[1].name, "Chord 10");
    EXPECT_EQ (list[2].name, "Nameless");
    EXPECT_EQ (list[2].file, library ("Chords").getChildFile ("Nameless.json"));
    EXPECT_EQ (list[2].intervals, (ChordIntervals { 5, 9 }));

    skipped.sort (true);
    // Only JSON files that could have been chords give a reason. Intervals that are all 0 count as
    // none.
    EXPECT_EQ (skipped.joinIntoString ("|"),
               "broken.json: not JSON|list.json: not a JSON object|zeros.json: no acceptable interval");
}

TEST_F (ChordFiles, AtMostFiveHundredAreListed)
{
    // One file more than the limit, so a listing without the limit would give 501.
    for (int i = 0; i < 501; ++i)
        put ("Chords", "c" + juce::String (i) + ".json", R"({"intervals":[7]})");

    EXPECT_EQ (varn::loadUserChords().size(), 500u);
}

TEST_F (ChordFiles, SavedFileIsTheMultiLineObjectWithCrLfAndNoTrailingLineEnd)
{
    // The name is trimmed, and the intervals are written sorted, without zeros and without
    // repeats: { 7, 4, 0, 4, 0, 0 } becomes 4, 7.
    ASSERT_TRUE (varn::saveUserChord ("  Chord 1 ", { 7, 4, 0, 4, 0, 0 }, {}));

    const auto file = library ("Chords").getChildFile ("Chord 1.json");
    EXPECT_EQ (bytesOf (file), "{\r\n  \"name\": \"Chord 1\",\r\n  \"intervals\": [\r\n    4,\r\n    7\r\n  ]\r\n}");

    const auto list = varn::loadUserChords();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Chord 1");
    EXPECT_EQ (list[0].intervals, (ChordIntervals { 4, 7 }));
    // No temporary file is left behind.
    EXPECT_EQ (library ("Chords").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ChordFiles, SaveReplacesAListedChordAndNumbersAroundFilesItDoesNotList)
{
    // A file that holds no valid chord takes the name's file: the save goes beside it.
    put ("Chords", "Pad.json", "not a chord");
    // Pad.json does not read, so the list passed in is empty. The save therefore has to look at
    // the folder as well, or it would overwrite a file the user cannot see in the list.
    ASSERT_TRUE (varn::saveUserChord ("Pad", { 4, 7 }, varn::loadUserChords()));
    EXPECT_EQ (bytesOf (library ("Chords").getChildFile ("Pad.json")), "not a chord");
    EXPECT_TRUE (library ("Chords").getChildFile ("Pad 2.json").existsAsFile());

    // The listed chord "Pad" lives in "Pad 2.json"; saving as "PAD" overwrites it.
    auto list = varn::loadUserChords();
    ASSERT_EQ (list.size(), 1u);
    // A listed chord is found by its name, whatever the case, and the answer is the file it came
    // from, not one built from the name.
    EXPECT_EQ (varn::fileForChordName ("pad", list), library ("Chords").getChildFile ("Pad 2.json"));
    // Replaces both the intervals and the spelling of the name in "Pad 2.json", so the list still
    // has one entry.
    ASSERT_TRUE (varn::saveUserChord ("PAD", { 3, 7 }, list));
    list = varn::loadUserChords();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "PAD");
    EXPECT_EQ (list[0].intervals, (ChordIntervals { 3, 7 }));
}

TEST_F (ChordFiles, NamesNeverLeaveTheFolderAndRefusalsWriteNothing)
{
    const auto folder = library ("Chords");

    // Separators and other characters a file name may not hold are dropped from the stem.
    ASSERT_TRUE (varn::saveUserChord ("Up/../Out:side", { 5 }, {}));
    // Only the separators and the colon go, the dots stay. The stem cannot lead out of the folder,
    // and the full name is kept inside the file.
    EXPECT_TRUE (folder.getChildFile ("Up..Outside.json").existsAsFile());
    auto list = varn::loadUserChords();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Up/../Out:side");

    // Names without a file name, reserved device names (on Windows) and empty chords are refused.
    for (auto* name : { "", "   ", "...", "../x", ".hidden", "/" })
    {
        // An empty File stands for "no file possible". "../x" loses its slash, becomes "..x" and
        // is refused for its leading dot.
        EXPECT_EQ (varn::fileForChordName (name, {}), juce::File()) << name;
        EXPECT_FALSE (varn::saveUserChord (name, { 4, 7 }, {})) << name;
    }
    // Case does not matter for device names, and an extension does not help: "lpt9.txt" is
    // reserved too.
    for (auto* name : { "CON", "nul", "Com1", "lpt9.txt" })
    {
        EXPECT_EQ (varn::fileForChordName (name, {}) == juce::File(), onWindows) << name;
        EXPECT_EQ (varn::saveUserChord (name, { 4, 7 }, {}), ! onWindows) << name;
    }
    // The name is fine here; it is the chord without intervals that is refused.
    EXPECT_FALSE (varn::saveUserChord ("Silent", {}, {}));
    EXPECT_FALSE (folder.getChildFile ("Silent.json").exists());

    // A list entry whose file lies elsewhere is never written: the name gets its own file.
    const auto outside = temp.getChildFile ("elsewhere.json");
    outside.replaceWithText ("keep");
    // The name matches a listed entry, which would normally mean overwriting that entry's file.
    list = { { "Away", { 4 }, outside } };
    ASSERT_TRUE (varn::saveUserChord ("Away", { 7 }, list));
    EXPECT_EQ (bytesOf (outside), "keep");
    EXPECT_TRUE (folder.getChildFile ("Away.json").existsAsFile());

    // "Up..Outside" and "Away" everywhere, plus the four device names where they are allowed. Any
    // refused save that still wrote a file would raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), onWindows ? 2 : 6);
}

TEST_F (ChordFiles, FailedWriteReportsFalse)
{
    // "Chords" is a file: the folder cannot be made.
    library ("Chords").replaceWithText ("in the way");
    EXPECT_FALSE (varn::saveUserChord ("Chord 1", { 4, 7 }, {}));
    EXPECT_EQ (bytesOf (library ("Chords")), "in the way");
    // A plain file in place of the folder reads as an empty library.
    EXPECT_TRUE (varn::loadUserChords().empty());
}

TEST_F (ChordFiles, OfferedNameSkipsListedNamesAndExistingFiles)
{
    EXPECT_EQ (varn::nextChordName ({}), "Chord 1");

    const std::vector<varn::UserChord> list { userChord ("chord 1", { 4 }), userChord ("Chord 3", { 5 }) };
    // "chord 1" takes the number 1 although its case differs, and the first gap is offered instead
    // of the number after the highest.
    EXPECT_EQ (varn::nextChordName (list), "Chord 2");

    put ("Chords", "Chord 2.json", "unreadable");
    // 2 is taken by a file even though it holds no chord, and 3 by a listed name, so 4 is the
    // first free number. Offering 2 would make the save go to a file with another name.
    EXPECT_EQ (varn::nextChordName (list), "Chord 4");
}

//==============================================================================
class ApplyChord : public varn::test::KeysFixture
{
};

TEST_F (ApplyChord, WritesTheChordAsOneNamedStepThatUndoes)
{
    auto p = makeProcessor();
    auto& um = p->undoManager;
    // Settles what creating the processor left pending, so that the step checked below is the
    // chord's alone.
    palix::commitParameterStep (p->parameters);

    ASSERT_TRUE (varn::applyChord (*p, { 4, 7, 11 }, "Chord: maj7"));
    EXPECT_EQ (varn::readChordIntervals (p->parameters), (ChordIntervals { 4, 7, 11 }));
    // The switch is read as a float, with 0.5 as the border between off and on.
    EXPECT_GE (plain (*p, "chord.on"), 0.5f);
    EXPECT_EQ (um.getUndoDescription(), "Chord: maj7");
    EXPECT_EQ (varn::matchChordPreset (varn::readChordIntervals (p->parameters), {}), 3);

    // The same chord again, switched on: nothing to do, no step.
    const auto descriptions = um.getUndoDescriptions();
    // False means that nothing had to be written. The full list of descriptions is compared, so a
    // stray step would show under any name.
    EXPECT_FALSE (varn::applyChord (*p, { 4, 7, 11 }, "Chord: again"));
    EXPECT_EQ (um.getUndoDescriptions(), descriptions);

    // The intervals and the switch come back together with one undo.
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (varn::readChordIntervals (p->parameters), ChordIntervals {});
    EXPECT_LT (plain (*p, "chord.on"), 0.5f);
}

TEST_F (ApplyChord, SameIntervalsWhileOffSwitchOnInOneStepAndRangeIsSnapped)
{
    auto p = makeProcessor();
    // The host writes the intervals directly and leaves the chord switched off, so the switch is
    // all that applyChord has left to change.
    hostSet (*p, "chord.iv0", 3);
    hostSet (*p, "chord.iv1", 7);
    palix::commitParameterStep (p->parameters);
    // Counted after the commit, so steps from the host's values are not taken for the chord's.
    const int steps = p->undoManager.getUndoDescriptions().size();

    ASSERT_TRUE (varn::applyChord (*p, { 3, 7 }, "Chord: min"));
    EXPECT_GE (plain (*p, "chord.on"), 0.5f);
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), steps + 1);
    EXPECT_EQ (p->undoManager.getUndoDescription(), "Chord: min");

    // Intervals beyond the range are written at its ends; all zeros never switch the tool on.
    ASSERT_TRUE (varn::applyChord (*p, { 40, -30 }, "Chord: wide"));
    // 40 becomes 24 and -30 becomes -24. The values stay in the order given; only saving to a file
    // sorts them.
    EXPECT_EQ (varn::readChordIntervals (p->parameters), (ChordIntervals { 24, -24 }));
    // Switched off by hand first: the chord above had turned it on, and the point is that clearing
    // the intervals does not turn it on again.
    hostSet (*p, "chord.on", 0);
    ASSERT_TRUE (varn::applyChord (*p, {}, "Chord: clear"));
    EXPECT_LT (plain (*p, "chord.on"), 0.5f);
    EXPECT_EQ (varn::readChordIntervals (p->parameters), ChordIntervals {});
    EXPECT_EQ (p->undoManager.getUndoDescription(), "Chord: clear");
    // An empty chord on a cleared, switched-off tool is nothing to do, whereas { 3, 7 } above
    // still had the switch to turn on.
    EXPECT_FALSE (varn::applyChord (*p, {}, "Chord: clear"));
}

TEST_F (ApplyChord, ReadIntParameterSnapsAndMissingReadsZero)
{
    auto p = makeProcessor();
    // The root takes whole numbers, so 7.4 ends up as 7.
    hostSet (*p, "scale.root", 7.4f);
    EXPECT_EQ (varn::readIntParameter (p->parameters, "scale.root"), 7);
    EXPECT_EQ (varn::readIntParameter (p->parameters, "no.such.parameter"), 0);
}
