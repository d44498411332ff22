// The FX chain, routing, modulation matrix and macro categories.
#include "RandomiseFixture.h"

#include "engine/voice/ModMatrix.h"

#include <map>

using namespace randtest;

namespace
{
// The order rank of each type the FX chain may place.
const std::map<int, int> fxOrderKey { { 11, 0 }, { 6, 1 }, { 24, 2 }, { 21, 3 }, { 3, 4 }, { 5, 4 },
                                      { 4, 4 },  { 16, 5 }, { 15, 6 }, { 1, 7 }, { 2, 8 } };

using Layout = std::set<std::pair<int, int>>;
// Each pair is a row and a column of the FX grid. A layout lights one cell per row, but the one at
// index 2 stops at row 7 and leaves column 4 dark. The tests single out index 2 because its stack
// bounds follow a different rule, so the order of this array matters.
const Layout layouts[4] = {
    { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 5, 2 }, { 6, 3 }, { 7, 4 }, { 8, 5 } },
    { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 2 }, { 6, 3 }, { 7, 4 }, { 8, 5 } },
    { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 3 }, { 6, 5 }, { 7, 5 } },
    { { 0, 0 }, { 1, 0 }, { 2, 2 }, { 3, 2 }, { 4, 1 }, { 5, 2 }, { 6, 3 }, { 7, 4 }, { 8, 5 } },
};

class FxModFixture : public RandomiseFixture
{
protected:
    // The parameter id is built from the two digits, so row 4 and column 1 read fx.g41. Collecting
    // the cells in an ordered set lets the result be compared with a layout whatever the scan
    // order.
    Layout litCells()
    {
        Layout lit;
        for (int s = 0; s < 9; ++s)
            for (int d = 0; d < 6; ++d)
                if (plain ("fx.g" + juce::String (s) + juce::String (d)) > 0.5f)
                    lit.insert ({ s, d });
        return lit;
    }

    // Whole sets are compared, so one extra or missing cell gives -1. Callers check for that
    // before they use the index.
    int layoutIndex()
    {
        const auto lit = litCells();
        for (int i = 0; i < 4; ++i)
            if (lit == layouts[i])
                return i;
        return -1;
    }

    // Counting stops at the first slot of type 0, so a unit beyond a gap is not seen: with slots
    // 0, 1 and 12 filled the result is 2.
    int placedUnits()
    {
        int n = 0;
        while (n < 30 && p().getFxSlotType (n) != 0)
            ++n;
        return n;
    }

    std::pair<int, int> bounds() { return { plainInt ("fx.stackBound0"), plainInt ("fx.stackBound1") }; }
};
} // namespace

TEST_F (FxModFixture, EightUnitsInTheirMusicalOrder)
{
    // Both categories are lit because the expected bounds depend on which layout the same run
    // picked.
    lightOnly ({ cat::fxChain, cat::routing });
    p().setRandomFxCount (8);
    // Slot 12 lies outside the eight requested units, so the first run has to empty it. Its mix
    // and p4 are set only here, and the checks after each seed show that they outlive all the
    // runs.
    set ("fx.12.type", 2.0f);
    set ("fx.12.mix", 0.77f);
    set ("fx.12.p4", 0.11f);
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        run (seed);
        std::set<int> types;
        // Starting below rank 0 lets any type open the chain.
        int lastKey = -1;
        for (int slot = 0; slot < 8; ++slot)
        {
            const int type = p().getFxSlotType (slot);
            // This has to stop the test, since at() below throws for a type that is not in the
            // map.
            ASSERT_EQ (fxOrderKey.count (type), 1u) << "slot " << slot << " type " << type;
            EXPECT_NE (type, 7) << "never COMPRESSION";
            // Equal ranks are allowed because types 3, 5 and 4 share rank 4 and may follow each
            // other in any order.
            EXPECT_GE (fxOrderKey.at (type), lastKey);
            lastKey = fxOrderKey.at (type);
            types.insert (type);
            EXPECT_EQ (plain ("fx." + juce::String (slot) + ".on"), 1.0f);
            EXPECT_EQ (plain ("fx." + juce::String (slot) + ".sync"), 0.0f);
            if (type == 24)
            {
                const auto curve = p().getFxDynCurve (slot);
                EXPECT_TRUE (curve.preset == 0 || curve.preset == 1 || curve.preset == 3 || curve.preset == 4
                             || curve.preset == 5)
                    << curve.preset;
                // The whole curve must match its preset, so a preset number stored with altered
                // curve data fails.
                EXPECT_EQ (curve, palix::DynCurve::fromPreset (curve.preset));
            }
            if (type == 11)
            {
                EXPECT_TRUE (p().getFxEqBands (slot).equals (palix::EqBands::defaults()));
                const auto band = palix::EqBands::defaults().bands[1];
                // The first two controls may stray from band 1 of the default EQ by up to 0.05 and
                // 0.12. The extra 1e-6 only absorbs float rounding.
                EXPECT_NEAR (plain ("fx." + juce::String (slot) + ".p0"), band.frequency, 0.05f + 1e-6f);
                EXPECT_NEAR (plain ("fx." + juce::String (slot) + ".p1"), band.gain, 0.12f + 1e-6f);
                EXPECT_EQ (plain ("fx." + juce::String (slot) + ".mix"), 1.0f);
            }
            if (type == 2)
            {
                const float algo = plain ("fx." + juce::String (slot) + ".p5");
                EXPECT_TRUE (algo == 0.1f || algo == 0.3f || algo == 0.5f || algo == 0.7f) << algo;
            }
        }
        // Eight slots giving eight distinct types means that no type was placed twice.
        EXPECT_EQ (types.size(), 8u);
        EXPECT_EQ (placedUnits(), 8);
        // placedUnits() only shows that slot 8 is empty, so the slots behind it are checked one by
        // one.
        for (int slot = 8; slot < 30; ++slot)
            EXPECT_EQ (p().getFxSlotType (slot), 0);
        // An emptied slot keeps its former settings.
        EXPECT_FLOAT_EQ (plain ("fx.12.mix"), 0.77f);
        EXPECT_FLOAT_EQ (plain ("fx.12.p4"), 0.11f);

        const int layout = layoutIndex();
        ASSERT_GE (layout, 0) << "the grid is one of the four layouts";
        // With eight units the last index is 7, and 7 / 2 = 3 gives (3, 7). The two-lane layout
        // splits them 4 + 4 and leaves nothing after the second bound, hence (4, 8).
        EXPECT_EQ (bounds(), layout == 2 ? std::make_pair (4, 8) : std::make_pair (3, 7));
    }
    // Edits opened during the runs must all be closed again: the depth is back at 0, the sequence
    // count is even and no slot move is still flagged.
    EXPECT_EQ (p().fxEditDepth, 0);
    EXPECT_EQ (p().fxEditSeq.load() % 2, 0);
    EXPECT_FALSE (p().fxSlotMoveActive.load());
}

TEST_F (FxModFixture, AutomaticCountAndTheStackBounds)
{
    // No unit count is set in this first half, so each run draws its own.
    lightOnly ({ cat::fxChain });
    std::map<int, int> counts;
    const int runs = 200;
    for (juce::int64 seed = 1; seed <= runs; ++seed)
    {
        run (seed);
        const int n = placedUnits();
        ++counts[n];
        ASSERT_LE (n, 3);
        // No routing in the run: the last unit sits alone in STACK 3.
        const int j = juce::jmax (0, n - 1);
        // Three units give j = 2 and bounds (1, 2), two give (0, 1). The clamp on j makes an empty
        // chain give (0, 0), the same as a single unit.
        EXPECT_EQ (bounds(), std::make_pair (j / 2, j));
    }
    // Out of 200 runs, 21 to 59 may leave the chain empty. The seeds are fixed, so the tally
    // changes only when the drawing rules do.
    EXPECT_GT (counts[0], runs / 10);
    EXPECT_LT (counts[0], runs * 3 / 10);
    EXPECT_GT (counts[3], 0);

    // With routing in the run, the two-lane layout splits three units 2 + 1.
    lightOnly ({ cat::fxChain, cat::routing });
    p().setRandomFxCount (3);
    std::set<std::pair<int, int>> seen;
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        run (seed);
        seen.insert (bounds());
        EXPECT_EQ (bounds(), layoutIndex() == 2 ? std::make_pair (2, 3) : std::make_pair (1, 2));
    }
    // Only (1, 2) and (2, 3) can pass the check above, so two distinct pairs prove that the
    // two-lane layout and at least one other came up.
    EXPECT_EQ (seen.size(), 2u);
}

TEST_F (FxModFixture, RoutingAloneRewritesOnlyTheGrid)
{
    lightOnly ({ cat::routing });
    set ("fx.0.type", 1.0f);
    set ("fx.1.type", 2.0f);
    // These bounds must survive even when the two-lane layout is picked, because the chain
    // category is not lit and only the grid may change.
    set ("fx.stackBound0", 1.0f);
    set ("fx.stackBound1", 2.0f);
    std::set<int> chosen;
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        run (seed);
        const int layout = layoutIndex();
        ASSERT_GE (layout, 0) << seed;
        chosen.insert (layout);
        EXPECT_EQ (p().getFxSlotType (0), 1);
        EXPECT_EQ (p().getFxSlotType (1), 2);
        EXPECT_EQ (bounds(), std::make_pair (1, 2));
    }
    // Sixty seeds must reach all four layouts, otherwise a layout that is no longer drawn would go
    // unnoticed.
    EXPECT_EQ (chosen, (std::set<int> { 0, 1, 2, 3 }));
}

TEST_F (FxModFixture, RowsOnAReplacedUnitGoUnlessTheyDriveItsMix)
{
    lightOnly ({ cat::fxChain });
    // One unit means that slot 0 is filled after each run while slot 1 stays empty, which the row
    // checks below rely on.
    p().setRandomFxCount (1);
    int keptType = 0, changedType = 0;
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        // The previous run may have put another type here, so the slot and the rows are set up
        // afresh for each seed.
        set ("fx.0.type", 1.0f); // DELAY
        p().setModAssignmentsFromVar (juce::Array<juce::var> { row (0, "fx.0.p3", 0.3, false),
                                                               row (1, "fx.0.mix", 0.2, false),
                                                               row (2, "fx.1.p0", 0.2, false) });
        run (seed);
        std::set<juce::String> targets;
        for (const auto& r : rows())
            targets.insert (r["target"].toString());
        // The draw can land on type 1 again. The unit then counts as unchanged and its p3 row must
        // stay, while any other type has to drop that row.
        const bool same = p().getFxSlotType (0) == 1;
        (same ? keptType : changedType)++;
        EXPECT_EQ (targets.count ("fx.0.p3"), same ? 1u : 0u) << seed;
        EXPECT_EQ (targets.count ("fx.0.mix"), 1u) << "slot 0 still holds a unit";
        EXPECT_EQ (targets.count ("fx.1.p0"), 1u) << "slot 1 was NONE before and after";
    }
    // Both outcomes must occur, or the p3 check would have tested only one side.
    EXPECT_GT (keptType, 0);
    EXPECT_GT (changedType, 0);
}

TEST_F (FxModFixture, ModMatrixReplacesRowsButKeepsTrackingAndMacros)
{
    lightOnly ({ cat::modMatrix });
    bool sawGenerator = false;
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        // The first three rows must come back in this order at the front. The row to out.A is an
        // ordinary one that the run has to remove.
        p().setModAssignmentsFromVar (juce::Array<juce::var> {
            row (10, "filter.0.cutoff", 0.5, true), row (25, "op.A.pan", 0.2, false), row (17, "filter.0.res", 0.3, false),
            row (0, "out.A", 0.4, false), row (10, "filter.0.res", 0.2, true) });
        run (seed);
        const auto list = rows();
        ASSERT_GE (list.size(), 3);
        // The protected rows and the macro row stay in front, unchanged.
        EXPECT_EQ ((int) list[0]["modIdx"], 10);
        EXPECT_EQ ((int) list[1]["modIdx"], 25);
        EXPECT_EQ ((int) list[2]["modIdx"], 17);
        std::set<juce::String> keys;
        for (int i = 0; i < list.size(); ++i)
        {
            const int source = (int) list[i]["modIdx"];
            const auto target = list[i]["target"].toString();
            // This runs before the first three rows are skipped, so a new row that repeats the
            // source and target of a kept one also fails.
            EXPECT_TRUE (keys.insert (juce::String (source) + ">" + target).second) << "duplicate " << target;
            if (i < 3)
                continue;
            EXPECT_NE (target, "out.A");
            EXPECT_GE (palix::modDestinationOf (target), 0) << target;
            EXPECT_TRUE (std::set<int> ({ 0, 1, 2, 3, 9, 10, 12, 13, 14, 15 }).count (source) == 1) << source;
            if ((bool) list[i]["bipolar"])
            {
                EXPECT_LE (source, 3) << "only generators swing both ways";
            }
            EXPECT_GT ((double) list[i]["depth"], 0.0);
            // A row from sources 0 to 3 also depends on that source's own settings: source 2 must
            // have modparam.2 in mode 1, unsynced, with a rate from 0.2 to 5.
            if (source <= 3)
            {
                sawGenerator = true;
                const auto prefix = "modparam." + juce::String (source) + ".";
                EXPECT_EQ (plainInt (prefix + "mode"), 1);
                EXPECT_EQ (plain (prefix + "sync"), 0.0f);
                EXPECT_GE (plain (prefix + "rate"), 0.2f - 1e-4f);
                EXPECT_LT (plain (prefix + "rate"), 5.0f + 1e-4f);
            }
        }
        // Three kept rows and at most four new ones.
        EXPECT_LE (list.size(), 3 + 4);
    }
    // Without one such row in the 60 runs, the modparam checks would pass without having run.
    EXPECT_TRUE (sawGenerator);
}

TEST_F (FxModFixture, MacrosGetRolesNamesAndKnobs)
{
    lightOnly ({ cat::macros });
    // This state is what the role checks below count on: two units of type 2 for SPACE, three
    // unison voices on B for DETUNE and a B to A cable for FM.
    set ("fx.0.type", 2.0f);
    set ("fx.1.type", 2.0f);
    set ("op.B.uni", 3.0f);
    set ("mod.B.A", 0.4f);
    for (juce::int64 seed = 1; seed <= 80; ++seed)
    {
        // The macro row is placed first on purpose. Once the run has replaced it, the row from
        // source 0 moves up to index 0.
        p().setModAssignmentsFromVar (juce::Array<juce::var> { row (16, "op.A.pan", 0.2, false), row (0, "op.A.fb", 0.1, false) });
        // At most four macros are used, so the name at index 6 is stale after a run and must be
        // cleared.
        p().setMacroName (6, "OLD");
        run (seed);
        const auto list = rows();
        ASSERT_GE (list.size(), 3);
        EXPECT_EQ ((int) list[0]["modIdx"], 0) << "other rows stay";
        std::set<juce::String> roles;
        int macrosUsed = 0;
        for (int i = 1; i < list.size(); ++i)
        {
            // Macro sources start at 16 while the knob parameters count from 1, so source 18 gives
            // m = 2 and macro.3. Since m must equal the running count, each macro has exactly one
            // row.
            const int m = (int) list[i]["modIdx"] - 16;
            ASSERT_EQ (m, macrosUsed) << "macro rows in order M1, M2, ...";
            ++macrosUsed;
            const auto role = p().getMacroName (m);
            EXPECT_TRUE (roles.insert (role).second) << "role twice: " << role;
            const auto target = list[i]["target"].toString();
            const float knob = plain ("macro." + juce::String (m + 1));
            // These two roles rest at the middle of the knob, the others at its lower end.
            if (role == "BRIGHT" || role == "PAN")
                EXPECT_EQ (knob, 0.5f);
            else
                EXPECT_EQ (knob, 0.0f);
            if (role == "BRIGHT")
            {
                EXPECT_EQ (target, "filter.0.cutoff");
            }
            if (role == "SPACE")
            {
                EXPECT_TRUE (target == "fx.0.mix" || target == "fx.1.mix");
            }
            if (role == "DETUNE")
            {
                EXPECT_EQ (target, "op.B.det");
            }
            if (role == "FM")
            {
                EXPECT_EQ (target, "mod.B.A");
            }
        }
        EXPECT_GE (macrosUsed, 2);
        EXPECT_LE (macrosUsed, 4);
        for (int m = macrosUsed; m < 8; ++m)
        {
            EXPECT_EQ (p().getMacroName (m), juce::String());
            EXPECT_EQ (plain ("macro." + juce::String (m + 1)), 0.0f);
        }
    }
}

TEST_F (FxModFixture, PartialAmountGatesWholeCategories)
{
    // At 20 % the macros are redone in about one run in five, and then exactly.
    lightOnly ({ cat::macros });
    p().setRandomAmount (20);
    int redone = 0;
    const int runs = 200;
    for (juce::int64 seed = 1; seed <= runs; ++seed)
    {
        // Row and knob are restored for each seed, so that a redone run cannot be mistaken for the
        // starting state of the next.
        p().setModAssignmentsFromVar (juce::Array<juce::var> { row (16, "op.A.pan", 0.2, false) });
        set ("macro.1", 0.9f);
        run (seed);
        const auto list = rows();
        // The original row standing alone marks a run that left the macros untouched, and the knob
        // must then be untouched as well.
        if (list.size() == 1 && list[0]["target"].toString() == "op.A.pan")
        {
            EXPECT_FLOAT_EQ (plain ("macro.1"), 0.9f);
            continue;
        }
        ++redone;
        const float knob = plain ("macro.1");
        // Exact values show that the amount decides whether the category runs and does not blend
        // it: moving 0.9 by 20 % towards 0 would leave 0.72.
        EXPECT_TRUE (knob == 0.0f || knob == 0.5f) << knob;
    }
    EXPECT_GT (redone, runs / 10);
    EXPECT_LT (redone, runs * 3 / 10);
}
