#include "UpgradeTestDoc.h"

#include "engine/fx/models/ResonatorModel.h"

#include <cmath>
#include <vector>

using namespace upgradetest;

namespace
{
double freqNorm (double hz) { return std::log (hz / 20.0) / std::log (1000.0); }

// The tuned root's p7 position of a MIDI note: (note - 12 + 0.5) / 85.
float rootPosition (int note) { return (float) ((note - 12 + 0.5) / 85.0); }

juce::String resonatorSlot (int n, std::initializer_list<std::pair<int, double>> values)
{
    juce::String s = param ("fx." + juce::String (n) + ".type", 25);
    for (auto [k, v] : values)
        s << param ("fx." + juce::String (n) + ".p" + juce::String (k), v);
    return s;
}

juce::String entry (int slot, const juce::String& setup)
{
    return "<R slot=\"" + juce::String (slot) + "\" setup=\"" + setup + "\"/>";
}

juce::ValueTree entryOf (const juce::ValueTree& root, int slot)
{
    for (const auto& r : root.getChildWithName ("FxResonators"))
        if ((int) r.getProperty ("slot", -1) == slot)
            return r;
    return {};
}

ResonatorModel storedModel (const juce::ValueTree& root, int slot)
{
    return ResonatorModel::fromText (entryOf (root, slot).getProperty ("setup").toString());
}

std::vector<int> offsetsOf (const ResonatorModel& m)
{
    std::vector<int> v;
    for (int i = 0; i < m.count; ++i)
        v.push_back (m.notes[(size_t) i].offset);
    return v;
}

Load loadVersion (int fxResV, const juce::String& body)
{
    return Load (makeDoc ({}, body, fxResV));
}

//==============================================================================
TEST (ResonatorUpgrade, SlotWithoutEntryStartsFromTheFirstVersionsDefaults)
{
    auto doc = makeDoc ({ "fxResV" }, "<PALIX>" + resonatorSlot (4, { { 0, 0.5 }, { 9, 0.5 } }) + "</PALIX>");
    Load load (doc);

    EXPECT_EQ (load.upgrades.resonators.upgraded, 1u << 4);
    EXPECT_EQ (load.upgrades.resonators.tuned, 1u << 4);   // the first version's upgrade sets p9 to 0.25

    // Note mask 129 (C and G) in the old note-set mode: the notes 0 and 7 over the lowest, from
    // the keys as played, the input filter off; the root sits on note 48.
    const auto m = storedModel (load.root, 4);
    EXPECT_EQ (m.source, 0);
    EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 7 }));
    EXPECT_FALSE (m.filterOn);

    EXPECT_FLOAT_EQ (load.value ("fx.4.p7"), rootPosition (48));
    EXPECT_NEAR (load.value ("fx.4.p2"), freqNorm (4000.0), 1.0e-6);
    EXPECT_FLOAT_EQ (load.value ("fx.4.p4"), 0.5f);
    EXPECT_FLOAT_EQ (load.value ("fx.4.p8"), 0.25f);
    EXPECT_FLOAT_EQ (load.value ("fx.4.p9"), 0.25f);

    // "FxResonators" was made, at the end of the root, with one entry.
    EXPECT_EQ (load.root.getChild (load.root.getNumChildren() - 1).getType().toString(), "FxResonators");
    EXPECT_EQ (load.root.getChildWithName ("FxResonators").getNumChildren(), 1);
}

TEST (ResonatorUpgrade, EachStoredVersionReachesTheCurrentModel)
{
    struct Case
    {
        const char* name;
        int fxResV;
        const char* setup;
        float p7, p9;
        int source;
        std::vector<int> offsets;
        int stack, glide;
    };

    const Case cases[] = {
        // Mask 2049 (C and B) at p9 0.6: the old set mode, rotated by pitch class 0; stack 2.
        { "v1", 1, "2049,2,2,0,0,0,1", 0.5f, 0.6f, 0, { 0, 11 }, 1, 2 },
        // Keys C and D following the played note, glide 100 ms.
        { "v2", 2, "v2,5,1,0,1,0,2,0,0,0,1", 0.5f, 0.0f, 1, { 0, 2 }, 1, 2 },
        // Two octaves of keys (C, C', E') folded into C and E, keys as played, stack 2.
        { "v3", 3, "v3,69633,0,0,2,0,1,0,0,0,1,,0,0", 0.5f, 0.0f, 0, { 0, 4 }, 2, 1 },
        // C and Eb following the note, Eb 6 half-dB steps down, stack 3, glide off.
        { "v4", 4, "v4,9,1,0,3,0,0,0,0,0,1,,000000060000000000000000", 0.3f, 0.2f, 1, { 0, 3 }, 3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto load = loadVersion (c.fxResV, "<PALIX>" + resonatorSlot (0, { { 2, 0.5 }, { 3, 0.4 }, { 5, 0.6 }, { 7, c.p7 }, { 9, c.p9 } })
                                             + "</PALIX><FxResonators>" + entry (0, c.setup) + "</FxResonators>");

        const auto m = storedModel (load.root, 0);
        EXPECT_EQ (m.source, c.source);
        EXPECT_EQ (offsetsOf (m), c.offsets);
        EXPECT_EQ (m.stack, c.stack);
        EXPECT_EQ (m.glide, c.glide);
        EXPECT_FALSE (m.filterOn);

        // Every version ends on the tuned root of note 48 (C3, nothing transposed) with the current
        // filter, mode and level defaults; p3 is never touched, p5 only before version 3.
        EXPECT_FLOAT_EQ (load.value ("fx.0.p7"), rootPosition (48));
        EXPECT_NEAR (load.value ("fx.0.p2"), freqNorm (4000.0), 1.0e-6);
        EXPECT_FLOAT_EQ (load.value ("fx.0.p4"), 0.5f);
        EXPECT_FLOAT_EQ (load.value ("fx.0.p8"), 0.25f);
        EXPECT_FLOAT_EQ (load.value ("fx.0.p3"), 0.4f);
        EXPECT_FLOAT_EQ (load.value ("fx.0.p5"), c.fxResV >= 3 ? 0.6f : 0.5f);
        EXPECT_EQ (load.upgrades.resonators.tuned, 1u);

        // The entry was rewritten in place, in the current text form.
        EXPECT_EQ (load.root.getChildWithName ("FxResonators").getNumChildren(), 1);
        EXPECT_TRUE (entryOf (load.root, 0).getProperty ("setup").toString().startsWith ("v7,"));
    }

    // The version-4 attenuation became the second note's gain.
    auto load = loadVersion (4, "<PALIX>" + resonatorSlot (0, {}) + "</PALIX><FxResonators>"
                                    + entry (0, "v4,9,1,0,3,0,0,0,0,0,1,,000000060000000000000000") + "</FxResonators>");
    EXPECT_EQ (storedModel (load.root, 0).notes[1].gain, -6);
}

TEST (ResonatorUpgrade, NegativeVersionsCountAsTheFirst)
{
    const juce::String body = "<PALIX>" + resonatorSlot (2, { { 7, 0.8 } }) + "</PALIX><FxResonators>"
                            + entry (2, "2049,2,2,0,0,0,1") + "</FxResonators>";
    auto first = loadVersion (0, body);
    auto negative = loadVersion (-3, body);
    negative.root.setProperty ("fxResV", 0, nullptr);
    EXPECT_TRUE (negative.root.isEquivalentTo (first.root));
}

TEST (ResonatorUpgrade, TextsNotInTheirVersionsFormGiveItsDefaults)
{
    // Texts that do not have their version's form: too few fields, or the wrong tag.
    struct Case { int version; std::vector<const char*> texts; };
    const Case cases[] = {
        { 0, { "", "garbage", "1,2,3,4,5,6" } },
        { 2, { "", "v2", "v2,1,1,1,1,1,1,1,1,1", "v3,1,1,1,1,1,1,1,1,1,1,1,1,1", "1,2,3,4,5,6,7,8,9,10,11" } },
        { 3, { "", "v3,1,2,3,4,5,6,7,8,9,10,11,12", "v4,1,1,1,1,1,1,1,1,1,1,1,1,1", "V3,1,1,1,1,1,1,1,1,1,1,1,1,1" } },
        { 4, { "", "v4,1,1,1,1,1,1,1,1,1,1", "v2,5,1,0,1,0,2,0,0,0,1,1", "v7,0,1,0,1,0,1,0,0,0,1,-1,1,0,1,0,5,0:0:0:0" } },
    };

    // Each reads as its version's default record, which is also what a slot without an entry is
    // read as (in version 1 the fixed record a slot without an entry starts from).
    for (const auto& c : cases)
    {
        const auto params = "<PALIX>" + resonatorSlot (1, { { 7, 0.25 }, { 9, 0.8 } }) + "</PALIX>";
        const auto reference = loadVersion (c.version, params);

        for (const char* text : c.texts)
        {
            SCOPED_TRACE (juce::String (c.version) + ": " + text);
            auto load = loadVersion (c.version, params + "<FxResonators>" + entry (1, text) + "</FxResonators>");
            EXPECT_TRUE (load.params().isEquivalentTo (reference.params()));
            EXPECT_EQ (entryOf (load.root, 1).getProperty ("setup").toString(),
                       entryOf (reference.root, 1).getProperty ("setup").toString());
        }
    }

    // An entry without "setup", or with no slot number, reads like a missing entry.
    auto load = loadVersion (2, "<PALIX>" + resonatorSlot (0, {}) + "</PALIX><FxResonators><R/><R slot=\"0\"/></FxResonators>");
    EXPECT_TRUE (storedModel (load.root, 0).equals (storedModel (loadVersion (2, "<PALIX>" + resonatorSlot (0, {}) + "</PALIX>").root, 0)));
}

TEST (ResonatorUpgrade, JunkInsideAFormStaysInRange)
{
    // Texts of the right form with numbers out of every range, damaged hex and huge lengths.
    juce::String longText ("v4");
    for (int i = 0; i < 5000; ++i)
        longText << ",99999999999";

    const std::pair<int, juce::String> cases[] = {
        { 1, ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,," },
        { 1, "-99999999999999999999,1e400,-5,nan,inf,x,-0" },
        { 2, "v2,-1,99999999999999999999,1,-7,1,99,1,1,-9,1,123456789" },
        { 3, "v3,99999999999,1,1,1,1,1,1,1,1,1,1,1,1,0123456789abcdef0123456789abcdef0123456789abcdefgg" },
        { 4, "v4,99999999999999999999,-1e400,nan,inf,0,0,0,0,0,0,0,ZZZZ" },
        { 4, longText },
    };

    for (const auto& [version, text] : cases)
    {
        SCOPED_TRACE (juce::String (version) + ": " + text.substring (0, 60));
        auto load = loadVersion (version, "<PALIX>" + resonatorSlot (0, { { 9, 0.8 } }) + "</PALIX><FxResonators>"
                                              + entry (0, text) + "</FxResonators>");

        for (int k = 0; k < 10; ++k)
        {
            const auto v = load.value ("fx.0.p" + juce::String (k));
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << "p" << k << " = " << v;
        }

        // What is stored is a current text that reads back as itself.
        const auto stored = entryOf (load.root, 0).getProperty ("setup").toString();
        EXPECT_TRUE (stored.startsWith ("v7,"));
        EXPECT_EQ (ResonatorModel::fromText (stored).toText(), stored);
    }
}

TEST (ResonatorUpgrade, EntriesAreFoundBySlotAndLeftAloneElsewhere)
{
    auto load = loadVersion (4, "<PALIX>" + resonatorSlot (3, {}) + param ("fx.5.type", 2) + "</PALIX><FxResonators>"
                                    + entry (5, "keep me") + entry (3, "v4,9,1,0,1,0,1,0,0,0,1,")
                                    + entry (3, "v4,1,1,0,1,0,1,0,0,0,1,") + "</FxResonators>");

    // The first entry of slot 3 is the one read and rewritten; the later duplicate and the
    // entry of a non-resonator slot are not touched.
    const auto section = load.root.getChildWithName ("FxResonators");
    ASSERT_EQ (section.getNumChildren(), 3);
    EXPECT_EQ (section.getChild (0).getProperty ("setup").toString(), "keep me");
    EXPECT_EQ (offsetsOf (ResonatorModel::fromText (section.getChild (1).getProperty ("setup").toString())),
               (std::vector<int> { 0, 3 }));
    EXPECT_EQ (section.getChild (2).getProperty ("setup").toString(), "v4,1,1,0,1,0,1,0,0,0,1,");
    EXPECT_EQ (load.upgrades.resonators.upgraded, 1u << 3);
    EXPECT_EQ (load.value ("fx.5.p2"), -99.0f);
}

TEST (ResonatorUpgrade, CurrentAndBareDocumentsAreLeftAlone)
{
    // The tree already holds what the steps that always run would add.
    const juce::String body = "<PALIX>" + resonatorSlot (0, { { 2, 0.3 }, { 7, 0.6 } }) + param ("arp.order", 5) + "</PALIX><FxResonators>"
                            + entry (0, "v4,1,1,0,1,0,1,0,0,0,1,") + "</FxResonators><ModAssignments>"
                            + row (mod1Source, "fx.0.p2", 1.0) + row (mod1Source, "fx.0.p7", 1.0) + "</ModAssignments>";

    for (const int version : { 5, 6 })
    {
        auto doc = makeDoc ({}, body, version);
        const auto before = doc.createCopy();
        Load load (doc);
        EXPECT_TRUE (load.root.isEquivalentTo (before));
        EXPECT_EQ (load.upgrades.resonators.upgraded, 0u);
        EXPECT_EQ (load.rows[0].target, "fx.0.p2");
        EXPECT_FALSE (load.rows[0].mute);
        EXPECT_FLOAT_EQ (load.rows[1].depth, 1.0f);
    }

    auto bare = parseDoc ("<PALIX>" + resonatorSlot (0, { { 2, 0.3 }, { 7, 0.6 } }) + "</PALIX>");
    StateUpgrades upgrades (bare);
    migrateBareParameterTree (bare, ParamLookup {}, makeUpgradeHooks (upgrades));
    EXPECT_EQ (upgrades.resonators.upgraded, 0u);
    EXPECT_FLOAT_EQ (paramValueOr (findParamById (bare, "fx.0.p2"), -1.0f), 0.3f);
    EXPECT_FLOAT_EQ (paramValueOr (findParamById (bare, "fx.0.p7"), -1.0f), 0.6f);
    EXPECT_FALSE (bare.getChildWithName ("FxResonators").isValid());
}

//==============================================================================
// The row rules by version, on an upgraded slot 0 that runs the tuned engine and on an upgraded
// slot 1 that runs the free one.
TEST (ResonatorUpgrade, RowsFollowTheirVersionsRules)
{
    struct Expected { int k; bool tuned; bool key; const char* target; float depth; bool mute; };
    struct Case { int fxResV; std::vector<Expected> rows; };

    const float twoThirds = 2.0f / 3.0f, root = 12.0f / 85.0f;
    const Case cases[] = {
        { 0, { { 2, true, false, "fx.0.p4", 0.7f, true }, { 2, true, true, "fx.0.p4", 1.0f, true },
               { 4, true, false, "fx.0.p4", 1.0f, true }, { 8, true, false, "fx.0.p8", 1.0f, true },
               { 5, true, false, "fx.0.p5", 1.0f, true }, { 6, true, false, "fx.0.p6", 1.0f, false },
               { 7, true, false, "fx.0.p7", twoThirds, true }, { 7, false, false, "fx.1.p7", twoThirds, false },
               { 7, false, true, "fx.1.p7", 1.0f, false },
               { 0, true, false, "fx.0.p0", 1.0f, false }, { 9, true, false, "fx.0.p9", 1.0f, false } } },
        { 2, { { 2, true, false, "fx.0.p2", 1.0f, true }, { 4, false, false, "fx.1.p4", 1.0f, true },
               { 5, true, false, "fx.0.p5", 1.0f, true }, { 7, true, false, "fx.0.p7", 1.0f, true },
               { 7, false, false, "fx.1.p7", 1.0f, false }, { 3, true, false, "fx.0.p3", 1.0f, false } } },
        { 3, { { 2, true, false, "fx.0.p2", 1.0f, true }, { 4, true, false, "fx.0.p4", 1.0f, true },
               { 8, true, false, "fx.0.p8", 1.0f, true }, { 5, true, false, "fx.0.p5", 1.0f, false },
               { 7, true, false, "fx.0.p7", 1.0f, true }, { 7, false, false, "fx.1.p7", 1.0f, false } } },
        { 4, { { 2, true, false, "fx.0.p2", 1.0f, true }, { 8, false, false, "fx.1.p8", 1.0f, true },
               { 5, true, false, "fx.0.p5", 1.0f, false }, { 7, true, false, "fx.0.p7", root, false },
               { 7, true, true, "fx.0.p7", 1.0f, false }, { 7, false, false, "fx.1.p7", 1.0f, false },
               { 1, true, false, "fx.0.p1", 1.0f, false } } },
    };

    ResonatorMigrationMasks masks;
    masks.upgraded = 0b11;
    masks.tuned = 0b01;

    for (const auto& c : cases)
    {
        for (const auto& e : c.rows)
        {
            StateModRow r;
            r.source = e.key ? keySource : mod1Source;
            r.target = "fx." + juce::String (e.tuned ? 0 : 1) + ".p" + juce::String (e.k);
            r.destination = modDestinationOf (r.target);
            r.depth = 1.0f;

            retargetResonatorModRow (r, masks, c.fxResV);

            SCOPED_TRACE ("fxResV " + juce::String (c.fxResV) + ", row on " + juce::String (e.tuned ? 0 : 1) + ".p" + juce::String (e.k));
            EXPECT_EQ (r.target, e.target);
            EXPECT_EQ (r.destination, modDestinationOf (r.target));
            EXPECT_FLOAT_EQ (r.depth, e.depth);
            EXPECT_EQ (r.mute, e.mute);
        }
    }

    // "mix", slots that were not upgraded and documents of the current version keep their rows.
    for (auto [target, version] : { std::pair { "fx.0.mix", 0 }, { "fx.2.p2", 0 }, { "fx.0.p2", 5 } })
    {
        StateModRow r;
        r.target = target;
        r.depth = 1.0f;
        retargetResonatorModRow (r, masks, version);
        EXPECT_EQ (r.target, target);
        EXPECT_FALSE (r.mute) << target;
        EXPECT_EQ (r.depth, 1.0f);
    }
}

TEST (ResonatorUpgrade, RowsOfALoadedDocument)
{
    // Version 0: the old p2 becomes p4 (muted, depth x 0.7); p5 is muted, p6 stays as it was.
    auto load = Load (makeDoc ({ "fxResV" }, "<PALIX>" + resonatorSlot (6, {}) + "</PALIX><ModAssignments>"
                                                 + row (mod1Source, "fx.6.p2", 1.0) + row (mod1Source, "fx.6.p5", 1.0)
                                                 + row (mod1Source, "fx.6.p6", 1.0) + "</ModAssignments>"));
    ASSERT_EQ (load.rows.size(), 3u);
    EXPECT_EQ (load.rows[0].target, "fx.6.p4");
    EXPECT_EQ (load.rows[0].destination, fxDestination (6, 5));
    EXPECT_FLOAT_EQ (load.rows[0].depth, 0.7f);
    EXPECT_TRUE (load.rows[0].mute);
    EXPECT_TRUE (load.rows[1].mute);
    EXPECT_FALSE (load.rows[2].mute);
    EXPECT_FLOAT_EQ (load.rows[2].depth, 1.0f);

    // Version 4 with the tuned engine: a p7 row keeps its target, scaled to the wider root range.
    auto v4 = loadVersion (4, "<PALIX>" + resonatorSlot (6, { { 9, 0.1 } }) + "</PALIX><ModAssignments>"
                                  + row (mod1Source, "fx.6.p7", 0.85) + row (keySource, "fx.6.p7", 0.85) + "</ModAssignments>");
    EXPECT_EQ (v4.rows[0].target, "fx.6.p7");
    EXPECT_FLOAT_EQ (v4.rows[0].depth, 0.12f);
    EXPECT_FALSE (v4.rows[0].mute);
    EXPECT_FLOAT_EQ (v4.rows[1].depth, 0.85f);
}

//==============================================================================
TEST (StateUpgrades, MigratingASavedDocumentAgainChangesNothing)
{
    auto doc = makeDoc ({ "fxEqV", "fxResV" },
        "<PALIX>" + param ("fx.0.type", 11) + param ("fx.0.p5", 0.3) + resonatorSlot (1, { { 2, 0.2 } })
        + "</PALIX><FxResonators>" + entry (1, "1,2,1,1,0,1,0") + "</FxResonators><ModAssignments>"
        + row (mod1Source, "fx.0.p5", 0.8) + row (mod1Source, "fx.0.p1", 0.8) + row (mod1Source, "fx.1.p2", 0.8)
        + row (mod1Source, "fx.1.p7", 0.8) + "</ModAssignments>");

    Load first (doc);
    EXPECT_EQ (first.upgrades.eq.flags, 1);
    EXPECT_EQ (first.upgrades.resonators.upgraded, 2u);

    const auto saved = first.savedAgain();
    Load second (saved.createCopy());
    EXPECT_TRUE (second.savedAgain().isEquivalentTo (saved));
    EXPECT_EQ (second.upgrades.eq.flags, 0);
    EXPECT_EQ (second.upgrades.resonators.upgraded, 0u);

    // And the stored model reads back as itself.
    const auto text = entryOf (saved, 1).getProperty ("setup").toString();
    EXPECT_EQ (ResonatorModel::fromText (text).toText(), text);
}
} // namespace
