#include "UpgradeTestDoc.h"

#include <cmath>
#include <limits>

using namespace upgradetest;

namespace
{
// Normalised EQ frequency and Q: 20 Hz..20 kHz and 0.1..10, both logarithmic.
double freqNorm (double hz) { return std::log (hz / 20.0) / std::log (1000.0); }
double qNorm (double q) { return std::log (q / 0.1) / std::log (100.0); }

// The older bands' frequency at a 0..1 value: lowest frequency times ratio^v.
double legacyHz (int band, double v)
{
    const double lowest[] = { 40.0, 150.0, 600.0, 2000.0 };
    const double ratio[] = { 10.0, 13.333333, 13.333333, 8.0 };
    return lowest[band] * std::pow (ratio[band], v);
}

juce::String eqSlot (int n, std::initializer_list<std::pair<int, double>> values)
{
    juce::String s = param ("fx." + juce::String (n) + ".type", 11);
    for (auto [k, v] : values)
        s << param ("fx." + juce::String (n) + ".p" + juce::String (k), v);
    return s;
}

void expectRestOfSlot (const Load& load, int n)
{
    const float rest[] = { 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
    for (int k = 3; k < 10; ++k)
        EXPECT_FLOAT_EQ (load.value ("fx." + juce::String (n) + ".p" + juce::String (k)), rest[k - 3]) << "p" << k;
}

//==============================================================================
TEST (EqUpgrade, SlotParametersBecomeABandSet)
{
    Load load (makeDoc ({ "fxEqV" }, "<PALIX>" + eqSlot (3, { { 0, 0.8 }, { 4, 0.5 } }) + "</PALIX>"));

    // No rows: band 1 is selected and p0..p2 mirror it.
    EXPECT_EQ (load.upgrades.eq.flags, 1 << 3);
    const auto& bands = load.upgrades.eq.slots[3];
    EXPECT_EQ (bands.selected, 0);
    EXPECT_NEAR (load.value ("fx.3.p0"), freqNorm (40.0 * std::sqrt (10.0)), 1.0e-6);
    EXPECT_NEAR (load.value ("fx.3.p0"), 0.267, 1.0e-3);
    EXPECT_FLOAT_EQ (load.value ("fx.3.p1"), 0.8f);
    EXPECT_NEAR (load.value ("fx.3.p2"), qNorm (0.71), 1.0e-6);   // the low shelf's Q
    expectRestOfSlot (load, 3);

    // The band set: the four old bands (missing values at 0.5, the shelf switches off), then the
    // two added bands, off.
    const struct { int type; bool on; double hz; float gain; double q; } expected[] = {
        { 1, true, legacyHz (0, 0.5), 0.8f, 0.71 },
        { 2, true, legacyHz (1, 0.5), 0.5f, 1.0 },
        { 2, true, legacyHz (2, 0.5), 0.5f, 1.0 },
        { 4, true, legacyHz (3, 0.5), 0.5f, 0.71 },
        { 2, false, 3200.0, 0.5f, 1.0 },
        { 5, false, 14000.0, 0.5f, 0.7071 },
    };
    for (int b = 0; b < 6; ++b)
    {
        const auto& band = bands.bands[(size_t) b];
        EXPECT_EQ (band.type, expected[b].type) << b;
        EXPECT_EQ (band.on, expected[b].on) << b;
        EXPECT_NEAR (band.frequency, freqNorm (expected[b].hz), 1.0e-6) << b;
        EXPECT_FLOAT_EQ (band.gain, expected[b].gain) << b;
        EXPECT_NEAR (band.q, qNorm (expected[b].q), 1.0e-5) << b;
    }

    // Its text, as the writer stores it, reads back to the same band set.
    const auto text = bands.toText();
    EXPECT_TRUE (text.startsWith ("0|1,1,0.26")) << text;
    EXPECT_TRUE (EqBands::fromText (text).equals (bands)) << text;

    // The slots that were not converted keep the default-constructed band set.
    EXPECT_TRUE (load.upgrades.eq.slots[0].equals (EqBands {}));
}

TEST (EqUpgrade, ShelfSwitchesMakeCuts)
{
    Load load (makeDoc ({ "fxEqV" }, "<PALIX>" + eqSlot (0, { { 3, 0.25 }, { 7, 1.0 }, { 8, 0.7 }, { 9, 0.9 } }) + "</PALIX>"));

    const auto& bands = load.upgrades.eq.slots[0];
    EXPECT_EQ (bands.bands[0].type, eqtype::lowCut);
    EXPECT_NEAR (bands.bands[0].q, qNorm (0.7071), 1.0e-5);
    EXPECT_EQ (bands.bands[3].type, eqtype::highCut);
    EXPECT_NEAR (bands.bands[3].frequency, freqNorm (16000.0), 1.0e-6);
    EXPECT_FLOAT_EQ (bands.bands[3].gain, 0.25f);

    // The switches are spent: p8 and p9 take their resting values.
    expectRestOfSlot (load, 0);
}

TEST (EqUpgrade, RowsChooseTheBandAndFollowIt)
{
    // Slot 2: rows on band 2's gain (old p1) and band 3's frequency (old p6); band 2 is selected.
    // Slot 5: a MOD 1 and a KEY row on band 1's frequency (old p4), band 1 selected, and rows on
    // everything else the slot had. Slot 7: only a row on band 4's frequency (old p7).
    // Slot 9: a muted row on old p2 marks nothing.
    Load load (makeDoc ({ "fxEqV" },
        "<PALIX>" + eqSlot (2, { { 1, 0.9 }, { 5, 0.25 } }) + eqSlot (5, {}) + eqSlot (7, {}) + eqSlot (9, {}) + "</PALIX>"
        "<ModAssignments>"
            + row (mod1Source, "fx.2.p1", 0.6) + row (mod1Source, "fx.2.p6", 0.6)
            + row (mod1Source, "fx.5.p4", 0.9) + row (keySource, "fx.5.p4", 0.9) + row (mod1Source, "fx.5.p0", -0.4, true)
            + row (mod1Source, "fx.5.p1", 0.5) + row (mod1Source, "fx.5.p5", 0.5) + row (mod1Source, "fx.5.p8", 0.5)
            + row (mod1Source, "fx.5.p9", 0.5) + row (mod1Source, "fx.5.mix", 0.5)
            + row (mod1Source, "fx.7.p7", 3.0)
            + row (mod1Source, "fx.9.p2", 0.5, true)
            + row (mod1Source, "fx.5.type", 0.5) + row (mod1Source, "fx.5.p", 0.5)
        + "</ModAssignments>"));

    const auto& eq = load.upgrades.eq;
    EXPECT_EQ (eq.slots[2].selected, 1);
    EXPECT_EQ (eq.slots[5].selected, 0);
    EXPECT_EQ (eq.slots[7].selected, 3);
    EXPECT_EQ (eq.slots[9].selected, 0);

    EXPECT_NEAR (load.value ("fx.2.p0"), freqNorm (legacyHz (1, 0.25)), 1.0e-6);
    EXPECT_FLOAT_EQ (load.value ("fx.2.p1"), 0.9f);
    EXPECT_NEAR (load.value ("fx.2.p2"), qNorm (1.0), 1.0e-5);

    struct Expected { const char* target; int destSlot, destIndex; float depth; bool mute; };
    const Expected expected[] = {
        { "fx.2.p1", 2, 2, 0.6f, false },            // gain of the selected band: moved, same depth
        { "fx.2.p6", 2, 7, 0.6f, true },             // another band: muted where it was
        { "fx.5.p0", 5, 1, 0.3f, false },            // frequency: depth x log10(10) / 3
        { "fx.5.p0", 5, 1, 0.9f, false },            // KEY keeps its depth
        { "fx.5.p1", 5, 2, -0.4f, true },            // moved; muted by its user, it stays muted
        { "fx.5.p1", 5, 2, 0.5f, true },
        { "fx.5.p5", 5, 6, 0.5f, true },
        { "fx.5.p8", 5, 9, 0.5f, true },
        { "fx.5.p9", 5, 10, 0.5f, true },
        { "fx.5.mix", 5, 0, 0.5f, false },
        { "fx.7.p0", 7, 1, (float) (3.0 * std::log10 (8.0) / 3.0), false },
        { "fx.9.p2", 9, 3, 0.5f, true },
        { "fx.5.type", -1, 0, 0.5f, false },         // not a slot parameter: left alone
        { "fx.5.p", -1, 0, 0.5f, false },
    };

    ASSERT_EQ (load.rows.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& r = load.rows[i];
        const auto& e = expected[i];
        EXPECT_EQ (r.target, e.target) << i;
        EXPECT_EQ (r.destination, e.destSlot < 0 ? -1 : fxDestination (e.destSlot, e.destIndex)) << i;
        EXPECT_NEAR (r.depth, e.depth, 1.0e-5) << i;
        EXPECT_EQ (r.mute, e.mute) << i;
    }
}

TEST (EqUpgrade, FrequencyDepthsScaleByTheBandsRange)
{
    struct Case { int oldParam; int band; double factor; };
    const Case cases[] = { { 4, 0, 1.0 / 3.0 }, { 5, 1, 0.37498 }, { 6, 2, 0.37498 }, { 7, 3, 0.30103 } };

    for (const auto& c : cases)
    {
        const auto target = "fx.0.p" + juce::String (c.oldParam);
        Load load (makeDoc ({ "fxEqV" }, "<PALIX>" + eqSlot (0, {}) + "</PALIX><ModAssignments>"
                                             + row (mod1Source, target, 10.0) + row (mod1Source, target, -16.0)
                                             + "</ModAssignments>"));

        EXPECT_EQ (load.upgrades.eq.slots[0].selected, c.band);
        EXPECT_EQ (load.rows[0].target, "fx.0.p0");
        EXPECT_NEAR (load.rows[0].depth, 10.0 * c.factor, 1.0e-4) << c.oldParam;
        EXPECT_NEAR (load.rows[1].depth, -16.0 * c.factor, 1.0e-4) << c.oldParam;
    }
}

TEST (EqUpgrade, OnlyEqSlotsOfOlderDocumentsChange)
{
    const juce::String body = "<PALIX>" + eqSlot (1, { { 0, 0.3 } }) + param ("fx.2.type", 2) + param ("fx.2.p1", 0.3)
                            + param ("fx.3.type", 11.4) + param ("arp.order", 5) + "</PALIX><ModAssignments>"
                            + row (mod1Source, "fx.2.p1", 0.5) + row (mod1Source, "fx.2.p6", 0.5)
                            + row (mod1Source, "fx.1.p0", 0.5) + "</ModAssignments>";

    // A REVERB slot's rows mark bands for it, yet nothing of it changes; 11.4 still counts as EQ.
    {
        Load load (makeDoc ({ "fxEqV" }, body));
        EXPECT_EQ (load.upgrades.eq.flags, (1 << 1) | (1 << 3));
        EXPECT_FLOAT_EQ (load.value ("fx.2.p1"), 0.3f);
        EXPECT_EQ (load.value ("fx.2.p6"), -99.0f);
        EXPECT_EQ (load.rows[0].target, "fx.2.p1");
        EXPECT_FALSE (load.rows[0].mute);
        EXPECT_FALSE (load.rows[1].mute);
        EXPECT_EQ (load.rows[2].target, "fx.1.p1");
    }

    // With "fxEqV" present, the tree, the rows and the band sets stay as they are (the tree already
    // holds what the steps that always run would add).
    {
        auto doc = makeDoc ({}, body);
        const auto before = doc.createCopy();
        Load load (doc);
        EXPECT_EQ (load.upgrades.eq.flags, 0);
        EXPECT_TRUE (load.params().isEquivalentTo (before.getChildWithName ("PALIX")));
        EXPECT_EQ (load.rows[2].target, "fx.1.p0");
        EXPECT_FALSE (load.rows[2].mute);
        EXPECT_TRUE (load.upgrades.eq.slots[1].equals (EqBands {}));
    }
}

TEST (EqUpgrade, BareDocumentsSelectBandOne)
{
    // A bare document may not carry rows; any stray "ModAssignments" inside it is not read.
    auto bare = parseDoc ("<PALIX>" + eqSlot (4, { { 2, 0.7 } })
                          + "<ModAssignments>" + row (mod1Source, "fx.4.p2", 0.5) + "</ModAssignments></PALIX>");
    StateUpgrades upgrades (bare);
    migrateBareParameterTree (bare, ParamLookup {}, makeUpgradeHooks (upgrades));

    EXPECT_EQ (upgrades.eq.flags, 1 << 4);
    EXPECT_EQ (upgrades.eq.slots[4].selected, 0);
    EXPECT_FLOAT_EQ (upgrades.eq.slots[4].bands[2].gain, 0.7f);
    EXPECT_NEAR (paramValueOr (findParamById (bare, "fx.4.p0"), -1.0f), freqNorm (legacyHz (0, 0.5)), 1.0e-6);
}

TEST (EqUpgrade, DamagedValuesTakeTheFallbacks)
{
    // Straight on a tree: a type that is not a number is no EQ; damaged slot values count as 0.5.
    juce::ValueTree tree ("PALIX");
    setParamValue (tree, "fx.0.type", std::numeric_limits<float>::quiet_NaN());
    setParamValue (tree, "fx.1.type", 11.0f);
    setParamValue (tree, "fx.1.p3", std::numeric_limits<float>::infinity());
    setParamValue (tree, "fx.1.p0", -7.0f);
    paramForId (tree, "fx.1.p1");   // no value
    juce::ValueTree notRows ("Junk");
    notRows.appendChild (juce::ValueTree ("A"), nullptr);

    const auto record = migrateLegacyEq (tree, false, notRows);
    EXPECT_EQ (record.flags, 1 << 1);
    EXPECT_FLOAT_EQ (record.slots[1].bands[0].gain, 0.0f);
    EXPECT_FLOAT_EQ (record.slots[1].bands[1].gain, 0.5f);
    EXPECT_FLOAT_EQ (record.slots[1].bands[3].gain, 0.5f);
    EXPECT_FALSE (findParamById (tree, "fx.0.p0").isValid());

    // Row retargeting with nothing converted, or on rows that name no slot parameter, changes nothing.
    StateModRow r;
    r.target = "fx.1.p4";
    r.depth = 1.0f;
    retargetEqModRow (r, EqMigrationRecord {});
    EXPECT_EQ (r.target, "fx.1.p4");
    EXPECT_FALSE (r.mute);

    for (const char* target : { "fx.30.p1", "fx.01.p1", "", "op.A.level" })
    {
        StateModRow other;
        other.target = target;
        retargetEqModRow (other, record);
        EXPECT_EQ (other.target, target);
        EXPECT_FALSE (other.mute) << target;
    }
}
} // namespace
