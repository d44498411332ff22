/*
 * Moves and empties slots in a 30-position effects rack and checks that parameters, rack units,
 * visuals overrides, stack bounds and modulation targets stay in step. The two larger fixture
 * tests share one path: fillRack() gives the positions distinct values and clears the undo
 * history, picture() records the rack, an edit runs on the processor between a named and an
 * unnamed transaction, and a second picture is compared with the first. Undo must then bring the
 * first picture back. The tests without the fixture call free functions on positions, modulation
 * rows and caption tables.
 */
#include "UndoTestSupport.h"
#include "processor/FxLayout.h"

#include <set>

using varn::test::UndoFixture;

namespace
{
// Positions count from zero: fxId (7, "mix") gives "fx.7.mix".
juce::String fxId (int position, const char* suffix)
{
    return "fx." + juce::String (position) + "." + suffix;
}

// The rack as the tests see it: every position's type, mix and p0, its rack unit and its
// visuals override.
struct RackPicture
{
    std::array<float, 30> type {}, mix {}, p0 {};
    std::array<int, 30> unit {}, visuals {};
};

class FxLayout : public UndoFixture
{
protected:
    // The type is read as a plain number, mix and p0 as normalised values. The unit entry is the
    // rack unit assigned to the position, so comparing two pictures shows which unit went where.
    RackPicture picture()
    {
        RackPicture r;
        for (int p = 0; p < 30; ++p)
        {
            r.type[(size_t) p] = plain (fxId (p, "type"));
            r.mix[(size_t) p] = param (fxId (p, "mix")).getValue();
            r.p0[(size_t) p] = param (fxId (p, "p0")).getValue();
            r.unit[(size_t) p] = proc->fxSlotOrder[(size_t) p].load();
            r.visuals[(size_t) p] = proc->getFxVisualsSlotMode (p);
        }
        return r;
    }

    // Distinct values at every position, set as the state the edit starts from.
    void fillRack (int usedPositions)
    {
        // mix rises from 0.01 to 0.88 and p0 falls from 0.9 to 0.32, so no two positions share a
        // value and a slot that lands in the wrong place shows up as a mismatch. Types repeat only
        // after 20 positions.
        for (int p = 0; p < 30; ++p)
        {
            hostSet (fxId (p, "mix"), 0.01f + 0.03f * (float) p);
            hostSet (fxId (p, "p0"), 0.9f - 0.02f * (float) p);
            if (p < usedPositions)
                hostSet (fxId (p, "type"), (float) (1 + p % 20));
        }
        proc->setFxVisualsSlotMode (2, 3);
        commit();
        // Emptying the history keeps this setup out of the steps the tests undo.
        proc->undoManager.clearUndoHistory();
    }

    void setBounds (int b0, int b1)
    {
        hostSet ("fx.stackBound0", (float) b0);
        hostSet ("fx.stackBound1", (float) b1);
    }

    // Brackets the change in a gesture, as an editor control does. setValueNotifyingHost() takes a
    // normalised value, hence the conversion from the plain type number.
    void setTypeInEditor (int position, int type)
    {
        auto& p = param (fxId (position, "type"));
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 ((float) type));
        p.endChangeGesture();
    }
};

// The slots between the two ends shift by one towards the gap: for 2 to 7, position 3 becomes 2
// and 7 becomes 6, while 1 and 8 stay. For 7 to 2 the shift runs the other way, and equal ends
// change nothing.
TEST (FxLayoutMapping, PositionsFollowTheMove)
{
    // (old position, from, to, new position)
    const int cases[][4] = {
        { 2, 2, 7, 7 }, { 3, 2, 7, 2 }, { 7, 2, 7, 6 }, { 8, 2, 7, 8 }, { 1, 2, 7, 1 },
        { 7, 7, 2, 2 }, { 2, 7, 2, 3 }, { 6, 7, 2, 7 }, { 8, 7, 2, 8 }, { 5, 5, 5, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (palix::fxMovedPosition (c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << "->" << c[2];
}

TEST_F (FxLayout, MovingASlotCarriesItsParametersUnitAndVisuals)
{
    fillRack (10);
    const auto before = picture();
    std::set<int> positionsWritten;
    // Dropping the changes recorded during the fill leaves just the parameters that the move
    // writes.
    host.changes.clear();

    // The step name counts slots from one, the arguments below from zero.
    proc->undoManager.beginNamedTransaction ("Move FX 3 to 8");
    proc->moveFxSlot (2, 7, -1, -1);
    proc->undoManager.beginUnnamedTransaction();

    const auto after = picture();
    for (int p = 0; p < 30; ++p)
    {
        // q is where the slot from position p must be now, so each old value is looked up at its
        // new place.
        const int q = palix::fxMovedPosition (p, 2, 7);
        EXPECT_EQ (after.type[(size_t) q], before.type[(size_t) p]) << p;
        EXPECT_FLOAT_EQ (after.mix[(size_t) q], before.mix[(size_t) p]) << p;
        EXPECT_FLOAT_EQ (after.p0[(size_t) q], before.p0[(size_t) p]) << p;
        EXPECT_EQ (after.unit[(size_t) q], before.unit[(size_t) p]) << p;
        EXPECT_EQ (after.visuals[(size_t) q], before.visuals[(size_t) p]) << p;
    }
    EXPECT_EQ (after.unit[7], 2);
    EXPECT_EQ (proc->getFxVisualsSlotMode (7), 3);

    // Only the positions 2 to 7 were written.
    for (const auto& [index, count] : host.changes)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (proc->getParameters()[index])->getParameterID();
        // An id such as "fx.stackBound0" has no leading number after the prefix and parses to 0,
        // so a write to a stack bound would fail the range check too. The bounds of -1 passed
        // above must therefore write nothing.
        const int position = id.fromFirstOccurrenceOf ("fx.", false, false).upToFirstOccurrenceOf (".", false, false).getIntValue();
        EXPECT_TRUE (id.startsWith ("fx.") && position >= 2 && position <= 7) << id;
        positionsWritten.insert (position);
    }
    EXPECT_EQ (positionsWritten.size(), 6u);
    // Depth zero, an even sequence count and a lowered move flag are the state expected once the
    // move has returned.
    EXPECT_EQ (proc->fxEditDepth, 0);
    EXPECT_EQ (proc->fxEditSeq.load() % 2, 0);
    EXPECT_FALSE (proc->fxSlotMoveActive.load());
    EXPECT_EQ (proc->clearedFxSlotMask.load(), 0u); // the transient types of a move flag nothing

    // One undo restores everything; redo moves it again.
    EXPECT_EQ (steps(), "Move FX 3 to 8");
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    const auto undone = picture();
    EXPECT_EQ (undone.type, before.type);
    EXPECT_EQ (undone.mix, before.mix);
    EXPECT_EQ (undone.p0, before.p0);
    EXPECT_EQ (undone.unit, before.unit);
    EXPECT_EQ (undone.visuals, before.visuals);
    EXPECT_EQ (proc->clearedFxSlotMask.load(), 0u);

    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    const auto redone = picture();
    EXPECT_EQ (redone.mix, after.mix);
    EXPECT_EQ (redone.unit, after.unit);
}

TEST_F (FxLayout, OutOfRangeMovesDoNothingAndAnEqualMoveOnlySetsBounds)
{
    fillRack (5);
    const auto before = picture();
    // Each of these calls has one end outside 0 to 29. Bound 0 still reading 0 shows that the call
    // was dropped whole, bounds included.
    proc->moveFxSlot (-1, 3, 4, 5);
    proc->moveFxSlot (3, 30, 4, 5);
    EXPECT_FLOAT_EQ (plain ("fx.stackBound0"), 0.0f);

    // Equal ends are valid: the order stays as it is, but the bounds passed along are still
    // applied.
    proc->moveFxSlot (3, 3, 4, 5);
    EXPECT_EQ (picture().mix, before.mix);
    EXPECT_EQ (picture().unit, before.unit);
    EXPECT_FLOAT_EQ (plain ("fx.stackBound0"), 4.0f);
    EXPECT_FLOAT_EQ (plain ("fx.stackBound1"), 5.0f);
}

TEST_F (FxLayout, EmptiedSlotsMoveBehindTheLastUsedOne)
{
    struct Case
    {
        int used;           // positions 0..used-1 hold a unit
        int extraUsed;      // a further used position, -1 for none
        int cleared;        // the position set to NONE
        int b0, b1;         // bounds before
        int newB0, newB1;   // bounds after
        int landsAt;        // where the cleared slot's unit ends
    };
    // In the first case slot 1 is emptied while 4 is the last used, so its unit goes to 4, and
    // both bounds lie above 1 and drop by one: 2, 4 become 1, 3. In the last case slot 0 is
    // emptied: bound 0 is not above it and stays, while 3 becomes 2.
    const Case cases[] = {
        { 5, -1, 1, 2, 4, 1, 3, 4 },
        { 5, -1, 4, 2, 4, 2, 4, 4 },   // the last used slot itself stays
        { 5, 8, 8, 5, 5, 5, 5, 8 },    // already behind the last used one
        { 5, -1, 0, 0, 3, 0, 2, 4 },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case keeps the slot order and history of the previous case out
        // of this one.
        proc = std::make_unique<PALIXAudioProcessor>();
        fillRack (c.used);
        if (c.extraUsed >= 0)
            hostSet (fxId (c.extraUsed, "type"), 3.0f);
        setBounds (c.b0, c.b1);
        int layoutCalls = 0;
        proc->onFxLayoutChanged = [&layoutCalls] { ++layoutCalls; };

        const auto before = picture();
        proc->undoManager.beginNamedTransaction ("FX TYPE");
        setTypeInEditor (c.cleared, 0);
        // Called directly so that the deferred update runs now, while the named transaction is
        // open, and its changes join the type change in one undo step.
        proc->handleAsyncUpdate();
        palix::commitParameterStep (proc->parameters);
        proc->undoManager.beginUnnamedTransaction();

        const auto after = picture();
        // One call is expected in each case, including the two where the emptied slot stays where
        // it is.
        EXPECT_EQ (layoutCalls, 1) << c.cleared;
        EXPECT_EQ (after.unit[(size_t) c.landsAt], before.unit[(size_t) c.cleared]) << c.cleared;
        EXPECT_EQ (after.type[(size_t) c.landsAt], 0.0f) << c.cleared;
        EXPECT_FLOAT_EQ (plain ("fx.stackBound0"), (float) c.newB0) << c.cleared;
        EXPECT_FLOAT_EQ (plain ("fx.stackBound1"), (float) c.newB1) << c.cleared;
        // The used slots keep their order in front of it.
        for (int p = 0, q = 0; p < c.used; ++p)
            if (p != c.cleared)
            {
                // q advances only for slots that stay in use: with slot 1 emptied, the units from
                // 0, 2, 3 and 4 must sit at 0, 1, 2 and 3.
                EXPECT_EQ (after.unit[(size_t) q++], before.unit[(size_t) p]) << c.cleared;
            }

        // One undo brings back the type, the order and the bounds.
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        const auto undone = picture();
        EXPECT_EQ (undone.type, before.type) << c.cleared;
        EXPECT_EQ (undone.unit, before.unit) << c.cleared;
        EXPECT_FLOAT_EQ (plain ("fx.stackBound0"), (float) c.b0) << c.cleared;
        EXPECT_EQ (proc->clearedFxSlotMask.load(), 0u);
    }
}

TEST (FxLayoutRows, ModulationTargetsFollowTheMove)
{
    std::vector<palix::ModRow> rows (4);
    rows[0].target = "fx.2.mix";
    rows[1].target = "fx.5.p0";
    rows[2].target = "fx.9.p1";
    rows[3].target = "op.A.level";
    // The destination is derived from the target text, so the check after the move proves that
    // both were updated together.
    for (auto& r : rows)
        r.destination = palix::modDestinationOf (r.target);

    EXPECT_TRUE (palix::retargetFxModRows (rows, 2, 7));
    EXPECT_EQ (rows[0].target, "fx.7.mix");
    EXPECT_EQ (rows[1].target, "fx.4.p0");
    EXPECT_EQ (rows[2].target, "fx.9.p1");
    EXPECT_EQ (rows[3].target, "op.A.level");
    for (const auto& r : rows)
        EXPECT_EQ (r.destination, palix::modDestinationOf (r.target)) << r.target;

    // The move back restores them.
    EXPECT_TRUE (palix::retargetFxModRows (rows, 7, 2));
    EXPECT_EQ (rows[0].target, "fx.2.mix");
    EXPECT_EQ (rows[1].target, "fx.5.p0");
    // No row targets a position from 20 to 25, so the function reports that nothing changed.
    EXPECT_FALSE (palix::retargetFxModRows (rows, 20, 25));
}

TEST (FxLayoutCaptions, CaptionsCompareByText)
{
    // Two separate arrays with the same text have different addresses, so comparing the pointers
    // would call these tables different.
    static const char timeA[] = "TIME";
    static const char timeB[] = "TIME";
    static const char empty[] = "";
    palix::FxCaptionRefTable a {}, b {};
    a[3] = { 1, { timeA } };
    b[3] = { 1, { timeB } };
    EXPECT_TRUE (palix::sameFxSlotCaptions (a, b));

    // An empty caption is not the same as a null one.
    b[3].captions[1] = empty;
    EXPECT_FALSE (palix::sameFxSlotCaptions (a, b));
    // Setting the caption back to null leaves the type as the only difference.
    b[3].captions[1] = nullptr;
    b[3].type = 2;
    EXPECT_FALSE (palix::sameFxSlotCaptions (a, b));
}
} // namespace
