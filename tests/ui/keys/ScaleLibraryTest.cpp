// The scale library: the state record, toggling a note, USER scale files, matching, the shown
// name and applying a USER scale.
#include "KeysFixture.h"

#include "ui/keys/ScaleLibrary.h"

namespace
{
// Follows a scale's 12-bit mask, in which bit i is the note i semitones above the root, through
// the fixed table, the parameters, note toggles, JSON files, name matching and the applying of a
// stored scale. The fixture makes a processor for each test; setSwitches() spreads a mask over
// twelve parameters and state() reads them back together with type, root and mode. Tests that
// later undo first commit their host writes, so that the setup is a step apart from the edit being
// checked.
const juce::String minus = juce::String::charToString (0x2212);

class Scales : public varn::test::KeysFixture
{
protected:
    varn::ScaleState state() const { return varn::readScaleState (proc->parameters); }

    void SetUp() override
    {
        KeysFixture::SetUp();
        proc = makeProcessor();
    }

    // Undoes SetUp in reverse: the processor is gone before the base fixture cleans up.
    void TearDown() override
    {
        proc.reset();
        KeysFixture::TearDown();
    }

    void setSwitches (std::uint16_t mask)
    {
        // Bit i goes to switch i: 0x0A5 turns on 0, 2, 5 and 7 and turns the other eight off, so
        // nothing is left over from an earlier mask.
        for (int i = 0; i < 12; ++i)
            hostSet (*proc, "scale.n" + juce::String (i), (mask >> i) & 1);
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
};

varn::UserScale userScale (const char* name, std::uint16_t mask)
{
    return { name, mask, {} };
}
} // namespace

TEST (ScaleTypes, MasksOfTheFixedTypes)
{
    // The first entry, 0xAB5, has bits 0, 2, 4, 5, 7, 9 and 11 set, the steps of a major scale. A
    // default ScaleState carries the same mask, so it is a usable scale and not an empty one.
    const std::uint16_t expected[] = { 0xAB5, 0x5AD, 0x9AD, 0xAAD, 0x6AD, 0x5AB, 0xAD5,
                                       0x6B5, 0x56B, 0x295, 0x4A9, 0x4E9, 0x555, 0xFFF };
    for (int t = 0; t < 14; ++t)
        EXPECT_EQ (varn::scaleTypeMasks[(size_t) t], expected[t]) << t;

    const varn::ScaleState fresh;
    EXPECT_FALSE (fresh.on);
    EXPECT_EQ (fresh.switches, 0x0AB5);
    EXPECT_EQ (fresh.activeMask, 0x0AB5);
}

TEST_F (Scales, StateRecordReadsTheParameters)
{
    hostSet (*proc, "scale.on", 1);
    hostSet (*proc, "scale.mode", 1);
    hostSet (*proc, "scale.root", 9);
    hostSet (*proc, "scale.type", 10);
    setSwitches (0x081);

    auto s = state();
    EXPECT_TRUE (s.on);
    EXPECT_TRUE (s.drop);
    EXPECT_EQ (s.mode, 1);
    EXPECT_EQ (s.root, 9);
    EXPECT_EQ (s.type, 10);
    EXPECT_EQ (s.switches, 0x081);
    // With a fixed type the active mask comes from the table and the switches are kept but have no
    // effect. With the custom type the switches themselves are the active mask.
    EXPECT_EQ (s.activeMask, 0x4A9);   // MIN PENTA

    hostSet (*proc, "scale.type", varn::customScaleType);
    EXPECT_EQ (state().activeMask, 0x081);
}

TEST_F (Scales, ToggleRemovesADegreeMakesTheTypeCustomAndNamesTheNote)
{
    hostSet (*proc, "scale.root", 2);   // D MAJOR
    palix::commitParameterStep (proc->parameters);

    // 61 is pitch class 1, and (1 - 2 + 12) mod 12 = 11 above the root D. Clearing bit 11 (0x800)
    // turns 0xAB5 into 0x2B5.
    ASSERT_TRUE (varn::toggleScaleNote (*proc, 61));   // C#: degree 11
    auto s = state();
    EXPECT_EQ (s.switches, 0x2B5);
    EXPECT_EQ (s.type, varn::customScaleType);
    EXPECT_EQ (s.root, 2);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Scale: " + minus + " C#");

    // Any number counts by its pitch class: -11 is C# as well.
    ASSERT_TRUE (varn::toggleScaleNote (*proc, -11));
    EXPECT_EQ (state().switches, 0xAB5);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Scale: + C#");

    // Each toggle is one step, even though the first changed both a switch and the type, so two
    // undos restore the type as well.
    ASSERT_TRUE (proc->undoManager.undo());
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_EQ (state().type, 0);
    EXPECT_EQ (state().switches, 0xAB5);
}

TEST_F (Scales, ToggleFromAnEmptyCustomScaleStartsFromAllNotes)
{
    hostSet (*proc, "scale.type", varn::customScaleType);
    setSwitches (0);

    // An empty custom mask counts as all twelve notes, so toggling E removes it and leaves 0xFEF
    // instead of a scale of E alone.
    ASSERT_TRUE (varn::toggleScaleNote (*proc, 64));   // E, root C
    EXPECT_EQ (state().switches, 0xFFF & ~(1 << 4));
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Scale: " + minus + " E");
}

TEST (ScaleParsing, DegreesSetBitsAndEverythingElseIsSkipped)
{
    varn::UserScale scale;
    // Only 0, 4 and 7 count, giving 1 + 0x10 + 0x80 = 0x91. The second 4 sets a bit already set,
    // 12 and -1 are out of range, 3.5 is not whole and "2" is a string. The name loses its outer
    // blanks.
    ASSERT_TRUE (varn::parseUserScale (juce::JSON::parse (R"({"name":" Odd ","degrees":[0,4,4,7,12,3.5,"2",-1]})"), scale));
    EXPECT_EQ (scale.mask, 0x091);
    EXPECT_EQ (scale.name, "Odd");

    for (auto* text : { R"({"degrees":[]})", R"({"degrees":[12, -1, 1.5]})", R"({"degrees":"0 4 7"})", R"([0, 4])" })
    {
        // Starts with a filled record to show that a failed parse leaves the caller's mask as it
        // was.
        varn::UserScale kept { "kept", 0x7, {} };
        EXPECT_FALSE (varn::parseUserScale (juce::JSON::parse (juce::String (text)), kept)) << text;
        EXPECT_EQ (kept.mask, 0x7);
    }
}

TEST_F (Scales, FilesRoundTripAndShareTheChordsRules)
{
    ASSERT_TRUE (varn::saveUserScale ("Hijaz", 0x1B3, {}));
    // The exact bytes are compared: CRLF line ends, two-space indents, degrees in rising order and
    // no line end after the last brace.
    EXPECT_EQ (bytesOf (library ("Scales").getChildFile ("Hijaz.json")),
               "{\r\n  \"name\": \"Hijaz\",\r\n  \"degrees\": [\r\n    0,\r\n    1,\r\n    4,\r\n    5,\r\n    7,\r\n    8\r\n  ]\r\n}");

    put ("Scales", "bad.json", R"({"name":"Bad","degrees":[13]})");
    juce::StringArray skipped;
    auto list = varn::loadUserScales (&skipped);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].mask, 0x1B3);
    EXPECT_EQ (skipped, juce::StringArray ("bad.json: no acceptable degree"));

    // Bits above the twelve notes are not written; a mask without notes is refused.
    ASSERT_TRUE (varn::saveUserScale ("hijaz", 0xF001, list));
    EXPECT_FALSE (varn::saveUserScale ("Nothing", 0xF000, list));
    list = varn::loadUserScales();
    // Still one entry: names are compared without case, so "hijaz" replaced "Hijaz" instead of
    // being saved beside it.
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "hijaz");
    EXPECT_EQ (list[0].mask, 0x001);

    EXPECT_EQ (varn::nextScaleName (list), "Scale 1");
    // An empty file holds no scale, but it occupies the name on disk. The next free name therefore
    // moves on to 2, and saving as "Scale 1" gets a different file instead of overwriting this
    // one.
    put ("Scales", "Scale 1.json", "");
    EXPECT_EQ (varn::nextScaleName (list), "Scale 2");
    EXPECT_EQ (varn::fileForScaleName ("Scale 1", list), library ("Scales").getChildFile ("Scale 1 2.json"));
}

TEST_F (Scales, MatchingPrefersTheNamedScaleAndTheShownNameIsShortened)
{
    // The first two share a mask, so only the preferred name can choose between them. An empty or
    // unknown name falls back to the first match, and case is ignored.
    const std::vector<varn::UserScale> list { userScale ("first", 0x0A5), userScale ("An eighteen-char n", 0x0A5),
                                              userScale ("Ten chars!", 0x111) };

    hostSet (*proc, "scale.type", varn::customScaleType);
    setSwitches (0x0A5);
    auto s = state();

    EXPECT_EQ (varn::matchUserScale (s, list, {}), 0);
    EXPECT_EQ (varn::matchUserScale (s, list, "AN EIGHTEEN-CHAR N"), 1);
    EXPECT_EQ (varn::matchUserScale (s, list, "nobody"), 0);
    // Ten characters is the limit: a longer name keeps its first nine and gets an ellipsis, while
    // "Ten chars!" fits exactly and stays whole.
    EXPECT_EQ (varn::scaleDisplayName (s, list, "an eighteen-char n"), "AN EIGHTE" + juce::String::charToString (0x2026));

    setSwitches (0x111);
    EXPECT_EQ (varn::scaleDisplayName (state(), list, {}), "TEN CHARS!");

    // A name cut after a blank loses the blank.
    EXPECT_EQ (varn::scaleDisplayName (state(), { userScale ("Long nam  extra", 0x111) }, {}),
               "LONG NAM" + juce::String::charToString (0x2026));

    setSwitches (0x222);
    EXPECT_EQ (varn::scaleDisplayName (state(), list, {}), "CUSTOM");

    // Only a CUSTOM scale matches a USER scale.
    hostSet (*proc, "scale.type", 9);
    setSwitches (0x0A5);
    EXPECT_EQ (varn::matchUserScale (state(), list, {}), -1);
    EXPECT_EQ (varn::scaleDisplayName (state(), list, {}), "MAJ PENTA");
}

TEST_F (Scales, ApplyingAUserScaleKeepsRootModeAndSwitch)
{
    hostSet (*proc, "scale.root", 5);
    hostSet (*proc, "scale.mode", 2);
    palix::commitParameterStep (proc->parameters);

    ASSERT_TRUE (varn::applyUserScale (*proc, 0x0A5, "Mine"));
    auto s = state();
    EXPECT_EQ (s.type, varn::customScaleType);
    EXPECT_EQ (s.switches, 0x0A5);
    EXPECT_EQ (s.root, 5);
    EXPECT_EQ (s.mode, 2);
    EXPECT_FALSE (s.on);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Scale: Mine");

    const auto steps = proc->undoManager.getUndoDescriptions();
    // The mask and type are already in place, so a different name alone makes no step.
    EXPECT_FALSE (varn::applyUserScale (*proc, 0x0A5, "Mine again"));
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), steps);

    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_EQ (state().type, 0);
    EXPECT_EQ (state().switches, 0xAB5);
}
