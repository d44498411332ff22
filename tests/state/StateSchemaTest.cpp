/*
 * Checks how the parts of a saved state are turned into tree attributes and read back. The make,
 * set and format functions are tested for the exact names, order and text they write, and for
 * leaving out what is empty or at its default. Where there is a matching reader, it gets that
 * output and then hand-made trees with missing, excessive or non-finite values, to show which are
 * clamped, which are replaced or skipped and which make the whole item fail. The tests work on
 * trees in memory and share no state.
 */
#include "state/StateSchema.h"
#include <gtest/gtest.h>

#include <limits>

using namespace palix;

namespace
{
// Properties keep the order in which they were first set, so comparing this list checks at once
// that nothing is missing, nothing is extra and the order is right.
juce::StringArray attributeNames (const juce::ValueTree& t)
{
    juce::StringArray names;
    for (int i = 0; i < t.getNumProperties(); ++i)
        names.add (t.getPropertyName (i).toString());
    return names;
}

TEST (StateSchema, VersionAttributesInOrder)
{
    juce::ValueTree root ("PALIXState");
    setStateVersionAttributes (root);

    const juce::StringArray expected { "schema", "phaseRndV", "modLoopV", "fxLaneV", "fxTremTiltV", "fxExcDriveV",
                                       "fxDistPhaseV", "fxUtilV", "fxMbandV", "fxDegradeV", "fxGaterV", "fxEqV",
                                       "fxShimV", "fxTrigV", "fxDynTrV", "fxStutV", "fxIrV", "fxResV", "fltKeyV", "fltPanV" };
    EXPECT_EQ (attributeNames (root), expected);

    // fxResV is the one version that stands at 5; the other attributes, schema included, are 1.
    for (auto& name : expected)
        EXPECT_EQ ((int) root[juce::Identifier (name)], name == "fxResV" ? 5 : 1) << name;

    // A document with these attributes is a current one for the migration.
    auto v = StateVersions::fromRoot (root);
    EXPECT_EQ (v.present, StateVersions::current().present);
    EXPECT_EQ (v.fxResV, 5);
}

TEST (StateSchema, SessionAttributesOnlyWhereTheyDiffer)
{
    SessionAttributes s;
    s.editorW = 1129;
    s.editorH = 728;
    // Both masks get the same value, so the mask counts as unchanged and randMask is absent from
    // the first list below. What matters is the difference from defaultRandMask, not from zero.
    s.defaultRandMask = s.randMask = 1920;
    s.patchName = "Init";

    juce::ValueTree root ("PALIXState");
    setSessionAttributes (root, s);
    // These eight are written even for a session that is otherwise at its defaults.
    EXPECT_EQ (attributeNames (root),
               juce::StringArray ({ "editorW", "editorH", "specMode", "tipDelay", "ezMode", "ezAlg", "patchName", "dirty" }));
    EXPECT_EQ (root["ezMode"].toString(), "adv");
    EXPECT_EQ (root["dirty"].toString(), "0");

    // B active, A empty: only "abActive".
    s.abActive = 1;
    juce::ValueTree b ("PALIXState");
    setSessionAttributes (b, s);
    // The active side is written on its own: with abOtherFilled still false there is no blob for
    // the other side.
    EXPECT_EQ ((int) b["abActive"], 1);
    EXPECT_FALSE (b.hasProperty ("abBlob"));

    // Everything off its default, in the document's order.
    s.settingsCollapsed = 0; s.specFft = 3; s.specSpeed = 1; s.paneL = 2; s.paneFull = 1; s.paneMatFull = true;
    s.midiCh = 3; s.mpeOn = true; s.mpeRange = 24; s.fxVisuals = 2; s.randMask = 128; s.randAmount = 50;
    s.randFxCount = 4; s.randTuneTypes = true; s.abOtherFilled = true; s.abName = "Other";
    s.abBlob = juce::MemoryBlock ("abc", 3); s.ezView = true; s.patchRel = "Leads/x.varn"; s.dirty = true;

    juce::ValueTree all ("PALIXState");
    setSessionAttributes (all, s);
    // The list is longer than what was set above: paneR is expected although only paneL was given
    // a value, and abFile and abDirty come along with the filled other side. abActive is still 1
    // from the step before.
    EXPECT_EQ (attributeNames (all),
               juce::StringArray ({ "editorW", "editorH", "specMode", "settingsCollapsed", "specFft", "specSpeed", "paneL",
                                    "paneR", "paneFull", "paneMatFull", "midiCh", "mpeOn", "mpeRange", "tipDelay",
                                    "fxVisuals", "randMask", "randAmount", "randFxCount", "randTuneTypes", "abActive",
                                    "abBlob", "abName", "abFile", "abDirty", "ezMode", "ezAlg", "patchName", "patchRel",
                                    "dirty" }));
    // Flags are stored as "1" and "0", not as "true" and "false".
    EXPECT_EQ (all["mpeOn"].toString(), "1");
    EXPECT_EQ (all["ezMode"].toString(), "ez");

    // The memory block's own base64 form: byte count, ".", then six-bit groups.
    auto blob = all["abBlob"].toString();
    EXPECT_TRUE (blob.startsWith ("3."));
    juce::MemoryBlock back;
    ASSERT_TRUE (back.fromBase64Encoding (blob));
    EXPECT_EQ (back, s.abBlob);
}

TEST (StateSchema, RouteNodePositions)
{
    RouteNodePositions nodes;
    // Ten nodes with x rising in steps of 0.1 and y fixed, so a node that is lost or out of place
    // shows up in x.
    for (int i = 0; i < 10; ++i)
        nodes[(size_t) i] = { 0.1f * (float) i, 0.25f };

    auto text = formatRouteNodes (nodes);
    // Four decimals for each number, a comma within a node and one blank between nodes, with none
    // after the last.
    EXPECT_TRUE (text.startsWith ("0.0000,0.2500 0.1000,0.2500 0.2000,0.2500"));
    EXPECT_FALSE (text.endsWithChar (' '));

    auto back = parseRouteNodes (text);
    ASSERT_TRUE (back.has_value());
    EXPECT_FLOAT_EQ ((*back)[9].x, 0.9f);

    // Puts the given text in front of nine good nodes, so that first item alone decides whether
    // the list is accepted.
    auto tenWith = [] (const juce::String& first)
    {
        juce::String s = first;
        for (int i = 1; i < 10; ++i)
            s << " 0.5,0.5";
        return s;
    };

    // Finite values outside 0 to 1 are pulled to the nearer edge: x 1.5 becomes 1 and y -2 becomes
    // 0.
    auto clamped = parseRouteNodes (tenWith ("1.5,-2"));
    ASSERT_TRUE (clamped.has_value());
    EXPECT_EQ ((*clamped)[0], juce::Point<float> (1.0f, 0.0f));

    EXPECT_TRUE (parseRouteNodes (tenWith ("0.1,0.2") + " 0.3,0.3 junk").has_value());   // only the first ten count
    // Cutting at the first blank removes the first node. A list that is too short is refused as a
    // whole rather than filled up.
    EXPECT_FALSE (parseRouteNodes (tenWith ("0.1,0.2").fromFirstOccurrenceOf (" ", false, false)).has_value()); // nine
    EXPECT_FALSE (parseRouteNodes (tenWith ("0.1")).has_value());
    // A value that is not a number cannot be clamped, so it makes the whole list fail.
    EXPECT_FALSE (parseRouteNodes (tenWith ("nan,0.5")).has_value());
    EXPECT_FALSE (parseRouteNodes ("").has_value());
}

TEST (StateSchema, HarmonicsOp)
{
    // The tiny second value must survive as "1e-05"; rounding to a fixed number of decimals would
    // turn it into 0.
    const float amps[] = { 0.5f, 0.00001f, 0.0f };
    const float phases[] = { 0.0f, 0.25f, 1.0f };
    auto op = makeHarmonicsOp (2, 3, amps, phases, "SAW");
    EXPECT_EQ (attributeNames (op), juce::StringArray ({ "id", "numPartials", "amps", "phases", "name" }));
    EXPECT_EQ (op["amps"].toString(), "0.5 1e-05 0");
    EXPECT_EQ (op["phases"].toString(), "0 0.25 1");

    HarmonicsOpRead r;
    ASSERT_TRUE (readHarmonicsOp (op, r));
    EXPECT_EQ (r.op, 2);
    EXPECT_EQ (r.numPartials, 3);
    // Counted from 1, the last partial whose amplitude is not zero. The 0.00001 at the second
    // place still counts, while the third has amplitude 0 and its phase of 1 makes no difference.
    EXPECT_EQ (r.highestPartial, 2);
    EXPECT_EQ (r.name, "SAW");

    struct Case { const char* numPartials; const char* amps; int expectedCount; std::vector<float> expectedAmps; int highest; };
    // A null numPartials leaves the attribute out, which gives 16. The count is held between 1 and
    // 256: "300" becomes 256, and "0" becomes 1, so the second 0.3 is dropped. Amplitudes past the
    // count read as 0. 5000 is cut to 1000 and -5000 to -1000, while nan and inf become 0, which
    // leaves 2 as the highest partial. Empty amps give a highest partial of 0.
    const Case cases[] = {
        { "300", "1", 256, { 1 }, 1 },
        { "4", "1 2 3 4 5 6", 4, { 1, 2, 3, 4, 0, 0 }, 4 },
        { "4", "5000 -5000 nan inf", 4, { 1000, -1000, 0, 0 }, 2 },
        { nullptr, "0 0 0.5", 16, { 0, 0, 0.5f }, 3 },
        { "0", "0.3 0.3", 1, { 0.3f, 0 }, 1 },
        { "8", "", 8, { 0 }, 0 },
    };

    for (auto& c : cases)
    {
        juce::ValueTree t ("Op");
        t.setProperty ("id", 0, nullptr);
        if (c.numPartials != nullptr)
            t.setProperty ("numPartials", c.numPartials, nullptr);
        t.setProperty ("amps", c.amps, nullptr);

        // The same r is used for all the cases, so the reader has to clear what the last call
        // left. In the final case amps[0] must be 0 although the case before set it to 0.3.
        ASSERT_TRUE (readHarmonicsOp (t, r));
        EXPECT_EQ (r.numPartials, c.expectedCount) << c.amps;
        for (size_t i = 0; i < c.expectedAmps.size(); ++i)
            EXPECT_FLOAT_EQ (r.amps[i], c.expectedAmps[i]) << c.amps << " #" << i;
        EXPECT_EQ (r.highestPartial, c.highest) << c.amps;
        EXPECT_FLOAT_EQ (r.phases[0], 0.0f);
    }

    juce::ValueTree bad ("Op");
    EXPECT_FALSE (readHarmonicsOp (bad, r));   // no id
    // An id of 4 is out of range and is refused, not clamped as the values above are.
    bad.setProperty ("id", 4, nullptr);
    EXPECT_FALSE (readHarmonicsOp (bad, r));
}

TEST (StateSchema, ModCurveSources)
{
    // Each point is written as three numbers joined by commas, the last being the bend, with a
    // blank between points.
    auto s = makeModCurveSource (1, { { 0, 0, 0 }, { 0.5f, 1, -0.25f } }, 2);
    EXPECT_EQ (s["points"].toString(), "0,0,0 0.5,1,-0.25");
    EXPECT_EQ ((int) s["otherMode"], 2);
    // A mode of -1 stands for none and is not written. Source 4 gets no attribute even when a mode
    // is passed, because it does not take one.
    EXPECT_FALSE (makeModCurveSource (1, {}, -1).hasProperty ("otherMode"));
    EXPECT_FALSE (makeModCurveSource (4, {}, 1).hasProperty ("otherMode"));
    EXPECT_EQ (makeModCurveSource (5, {}, -1)["points"].toString(), "");

    struct Case { int idx; const char* otherMode; const char* points; bool ok; int mode; size_t numPoints; };
    // The mode is rounded to the nearest whole number before its range is checked: -0.4 becomes 0
    // and is valid, -0.6 becomes -1 and means none, 7.0 is cut to 2. In the row of mixed points
    // "1,1" and "x" are skipped, and the item with four numbers counts with its first three, which
    // leaves 2. A nan costs only its own point, unlike in the route nodes, where it fails the
    // whole list.
    const Case cases[] = {
        { 3, "7.0", "", true, 2, 0 },
        { 3, "-0.4", "", true, 0, 0 },
        { 3, "-0.6", "", true, -1, 0 },
        { 2, "nan", "", true, -1, 0 },
        { 5, "1", "", true, -1, 0 },                                  // only generator curves have a mode
        { 7, "1", "", false, -1, 0 },
        { 0, nullptr, "0,0,0 1,1 0.5,0.5,0.1,9 x", true, -1, 2 },    // short items are skipped
        { 0, nullptr, "0,nan,0 1,1,0", true, -1, 1 },
    };

    for (auto& c : cases)
    {
        juce::ValueTree t ("Source");
        t.setProperty ("idx", c.idx, nullptr);
        if (c.otherMode != nullptr)
            t.setProperty ("otherMode", c.otherMode, nullptr);
        t.setProperty ("points", c.points, nullptr);

        ModCurveRead r;
        EXPECT_EQ (readModCurveSource (t, r), c.ok) << c.idx;
        // When the source is refused, the contents of r are not checked, so the mode and point
        // count in that row have no effect.
        if (! c.ok)
            continue;
        EXPECT_EQ (r.parkedMode, c.mode) << c.otherMode;
        EXPECT_EQ (r.points.size(), c.numPoints) << c.points;
    }

    juce::String many;
    // Forty points are more than a curve may hold. Reading keeps the first stateMaxCurvePoints and
    // still succeeds.
    for (int i = 0; i < 40; ++i)
        many << "0.1,0.2,0.3 ";
    juce::ValueTree t ("Source");
    t.setProperty ("idx", 6, nullptr);
    t.setProperty ("points", many, nullptr);
    ModCurveRead r;
    ASSERT_TRUE (readModCurveSource (t, r));
    EXPECT_EQ (r.points.size(), (size_t) stateMaxCurvePoints);
    EXPECT_FLOAT_EQ (r.points[3].bend, 0.3f);
}

TEST (StateSchema, ModAssignments)
{
    StateModRow row;
    row.source = 9;
    row.target = "fx.3.p2";
    row.depth = -0.5f;
    auto a = makeModAssignment (row);
    // bipolar is written even when it is off, whereas mute appears only when it is on.
    EXPECT_EQ (attributeNames (a), juce::StringArray ({ "modIdx", "target", "depth", "bipolar" }));
    EXPECT_EQ (a["bipolar"].toString(), "0");
    row.mute = true;
    EXPECT_EQ (makeModAssignment (row)["mute"].toString(), "1");

    // Takes the place of the real lookup from a target's id to its number: 69 + 11 * 3 + 3 = 105
    // for the one id it knows, -1 for others.
    auto destinationOf = [] (const juce::String& id) { return id == "fx.3.p2" ? 69 + 11 * 3 + 3 : -1; };

    auto back = readModAssignment (a, destinationOf);
    EXPECT_EQ (back.source, 9);
    EXPECT_FLOAT_EQ (back.depth, -0.5f);
    EXPECT_EQ (back.destination, 105);
    EXPECT_FALSE (back.mute);

    // Neither modIdx nor target is set: the source falls back to 0 and the lookup finds no
    // destination. The depth of 40 is limited to 16.
    juce::ValueTree odd ("A");
    odd.setProperty ("depth", 40.0, nullptr);
    odd.setProperty ("bipolar", "1", nullptr);
    auto r = readModAssignment (odd, destinationOf);
    EXPECT_EQ (r.source, 0);
    EXPECT_FLOAT_EQ (r.depth, 16.0f);
    EXPECT_TRUE (r.bipolar);
    EXPECT_EQ (r.destination, -1);

    // Infinity becomes 0, not the limit of 16. The reader also has to cope with having no lookup
    // at all.
    odd.setProperty ("depth", std::numeric_limits<double>::infinity(), nullptr);
    EXPECT_FLOAT_EQ (readModAssignment (odd, nullptr).depth, 0.0f);
}

TEST (StateSchema, SmallSections)
{
    // Macro names.
    EXPECT_FALSE (makeMacroNames ({ "", "" }).isValid());
    juce::ValueTree root ("PALIXState");
    // The attributes are numbered from 1, so the names at index 1 and 7 become m2 and m8. Empty
    // names are not written, but reading gives eight entries again, with the gaps empty.
    root.appendChild (makeMacroNames ({ "", "Cutoff", "", "", "", "", "", "Space" }), nullptr);
    EXPECT_EQ (attributeNames (root.getChild (0)), juce::StringArray ({ "m2", "m8" }));
    auto names = readMacroNames (root);
    EXPECT_EQ (names.size(), 8);
    EXPECT_EQ (names[1], "Cutoff");
    EXPECT_EQ (names[7], "Space");
    EXPECT_EQ (readMacroNames (juce::ValueTree ("PALIXState")).joinIntoString (""), "");

    // Voicing grid: thousandths, halves away from zero.
    float grid[stateVoicingValues] = {};
    // 0.0625 is exact in binary, so 62.5 thousandths is a true half: it becomes 63, and its
    // negative -63. Index 63 is the last value and shows that the whole grid is written.
    grid[0] = 0.0625f; grid[1] = -0.0625f; grid[2] = 1.0f; grid[63] = -0.25f;
    auto text = formatVoicingGrid (grid);
    EXPECT_TRUE (text.startsWith ("63 -63 1000 0 "));
    EXPECT_TRUE (text.endsWith (" 0 -250"));
    EXPECT_EQ (juce::StringArray::fromTokens (text, " ", "").size(), 64);

    // Impulse responses and samples.
    EXPECT_FALSE (makeIrEntry (3, "", "a.wav").isValid());
    EXPECT_EQ (attributeNames (makeIrEntry (3, "/x/a.wav", "")), juce::StringArray ({ "slot", "path" }));

    StateSampleEntry e;
    e.op = 1; e.path = "/x/kick.wav";
    EXPECT_EQ (attributeNames (makeSampleEntry (e)), juce::StringArray ({ "op", "path" }));
    // 5000000000 does not fit in 32 bits, so the size has to stay 64 bits wide on its way into the
    // text.
    e.rel = "Drums/kick.wav"; e.size = 5000000000; e.embed = true;
    EXPECT_EQ (attributeNames (makeSampleEntry (e)), juce::StringArray ({ "op", "path", "rel", "size", "embed" }));
    EXPECT_EQ (makeSampleEntry (e)["size"].toString(), "5000000000");
    e.flac = "12.abc"; e.rate = 48000;
    EXPECT_EQ (attributeNames (makeSampleEntry (e)), juce::StringArray ({ "op", "path", "rel", "size", "embed", "rate", "flac" }));

    // FX visuals overrides: mode minus one, only for overridden slots.
    std::array<int, stateFxSlotCount> modes {};
    EXPECT_FALSE (makeFxVisuals (modes).isValid());
    // A 0 means no override, so slot 4 is the only one that gets a child, with 3 stored as 2.
    modes[4] = 3;
    auto v = makeFxVisuals (modes);
    ASSERT_EQ (v.getNumChildren(), 1);
    EXPECT_EQ ((int) v.getChild (0)["slot"], 4);
    EXPECT_EQ ((int) v.getChild (0)["m"], 2);

    // MIDI map: primary then extra targets; extras without a primary write nothing.
    std::array<StateMidiMapEntry, 128> table;
    table[1].param = "macro.1";
    // The empty first extra is skipped, so controller 1 gives three children: macro.1 without
    // "fan", master.vol, and macro.2 with a "fan" of 1. Entry 7 has an extra but no primary and
    // adds none.
    table[1].extras = { "", "master.vol", "macro.2" };
    table[7].extras[0] = "macro.3";
    auto map = makeMidiMap (table);
    ASSERT_EQ (map.getNumChildren(), 3);
    EXPECT_EQ (map.getChild (0)["param"].toString(), "macro.1");
    EXPECT_FALSE (map.getChild (0).hasProperty ("fan"));
    EXPECT_EQ (map.getChild (1)["param"].toString(), "master.vol");
    EXPECT_EQ ((int) map.getChild (2)["fan"], 1);
    EXPECT_EQ ((int) map.getChild (2)["cc"], 1);
    EXPECT_EQ (makeMidiMap ({}).getNumChildren(), 0);
}

TEST (StateSchema, WavetableData)
{
    std::vector<float> frame ((size_t) stateWavetableFrameSize, 0.0f);
    frame[0] = -1.0f; frame[1] = 1.0f; frame[2] = 0.5f; frame[3] = -2.0f;
    frame[4] = std::numeric_limits<float>::quiet_NaN();

    auto text = encodeWavetableData (frame.data(), 1);
    // 1024 bytes are 341 groups of three and one byte over, so 342 groups of four characters, 1368
    // in all. The single byte left over is why the text ends in "==".
    EXPECT_EQ (text.length(), 1368);   // 1024 bytes in RFC 4648 Base64
    EXPECT_TRUE (text.endsWith ("=="));

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));
    ASSERT_EQ (decoded.getDataSize(), 1024u);
    auto* b = static_cast<const juce::uint8*> (decoded.getData());
    // Samples are 16-bit, low byte first, and scaled by 32767: -1 gives 0x8001, 1 gives 0x7fff,
    // and 0.5 gives 16383.5, rounded to 0x4000. The -2 is clamped to the same value as -1, and the
    // NaN becomes 0.
    const juce::uint8 expected[] = { 0x01, 0x80, 0xff, 0x7f, 0x00, 0x40, 0x01, 0x80, 0x00, 0x00 };
    for (size_t i = 0; i < sizeof (expected); ++i)
        EXPECT_EQ (b[i], expected[i]) << i;

    EXPECT_TRUE (encodeWavetableData (frame.data(), 0).isEmpty());
    // With no frames there is no entry at all, rather than one with empty data.
    EXPECT_FALSE (makeWavetableEntry (0, "x", frame.data(), 0).isValid());
    auto w = makeWavetableEntry (2, "Table", frame.data(), 1);
    EXPECT_EQ (attributeNames (w), juce::StringArray ({ "op", "name", "nf", "data" }));
}
} // namespace
