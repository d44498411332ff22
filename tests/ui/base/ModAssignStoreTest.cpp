// The modulation-assignment store: its invariants, its defaults, the undo steps it makes,
// the push throttle of a gesture, and agreement with the processor's matrix after every
// edit, undo, redo and state load.
#include "ui/base/ModAssignStore.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "processor/UndoManager.h"
#include "support/Harness.h"
#include "ui/base/Palette.h"
#include "StoreHost.h"

#include <gtest/gtest.h>

namespace
{
using varn::ModAssign;
using varn::test::rowsText;

// Each test drives a real processor and a store attached to it through a StoreHost. Edits go in
// through store(), and the helpers read the result back from the processor, so a change that stops
// halfway shows up as a disagreement between the two.
class ModAssignStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The matrix is emptied before the host exists, so the store comes up over no rows. The
        // history is cleared last because some tests compare steps() with absolute counts and need
        // it to start at 0.
        proc().setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host = std::make_unique<varn::test::StoreHost> (proc());
        proc().undoManager.clearUndoHistory();
    }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    varn::test::ClockedStore& store() { return host->store; }
    // Counts the transactions that can be undone, so an edit that joins an earlier step leaves the
    // number unchanged.
    int steps() { return proc().undoManager.getUndoDescriptions().size(); }
    juce::String lastStep() { return proc().undoManager.getUndoDescription(); }

    // Compares the serialised text of both sides instead of field by field. It catches an edit the
    // processor never received as well as one it altered or dropped without the store following.
    void expectAgrees()
    {
        EXPECT_EQ (rowsText (store().serialiseAssignRows()), rowsText (proc().modAssignmentsToVar()));
    }

    // Reads the processor's own row, not the store's. The gesture tests use it to see whether a
    // push has landed, since the store's copy already holds the new depth before that.
    float processorDepth (int row)
    {
        return (float) (double) proc().modAssignmentsToVar()[row].getProperty ("depth", {});
    }

    juce::String title (const juce::String& id) { return varn::parameterTitle (id, &proc().parameters); }

    // Declared before host, so it is destroyed after it: the host works on this harness's
    // processor and must go first.
    varn::test::Harness harness;
    std::unique_ptr<varn::test::StoreHost> host;
};

TEST (ModSources, NamesAndColours)
{
    // Mostly the ends of each numbered group, where an offset error would show: ENV1 A is 5 and
    // ENV1 D is 8, M1 is 16 and M8 is 23. Both 32 and -1 fall outside the sources and must give
    // "?".
    const std::pair<int, const char*> names[] = { { 0, "MOD 1" },  { 3, "MOD 4" },    { 4, "WHEEL" },    { 5, "ENV1 A" },
                                                  { 8, "ENV1 D" }, { 9, "VEL" },      { 10, "NOTE" },    { 11, "AT" },
                                                  { 12, "RND" },   { 13, "ENV2" },    { 15, "ENV4" },    { 16, "M1" },
                                                  { 23, "M8" },    { 24, "BEND" },    { 25, "KEY" },     { 26, "PRESSURE" },
                                                  { 27, "SLIDE" }, { 28, "VOICE A" }, { 31, "VOICE D" }, { 32, "?" },
                                                  { -1, "?" } };
    for (const auto& [source, name] : names)
        EXPECT_EQ (varn::modSourceName (source), juce::String (name)) << source;

    EXPECT_EQ (varn::modSourceColour (5), juce::Colour (0xffff4b00));
    EXPECT_EQ (varn::modSourceColour (8), juce::Colour (0xffff00d9));
    EXPECT_EQ (varn::modSourceColour (30), juce::Colour (0xff0022ff));
    // A grouped source indexes its palette by its distance from the group's first source. ENV2 is
    // 13, so ENV4 at 15 gives envelopePalette[2]; M1 is 16, so M8 at 23 gives macroPalette[7].
    EXPECT_EQ (varn::modSourceColour (0), varn::modGeneratorPalette[0]);
    EXPECT_EQ (varn::modSourceColour (4), varn::wheelColour);
    EXPECT_EQ (varn::modSourceColour (12), varn::performancePalette[3]);
    EXPECT_EQ (varn::modSourceColour (15), varn::envelopePalette[2]);
    EXPECT_EQ (varn::modSourceColour (23), varn::macroPalette[7]);
    EXPECT_EQ (varn::modSourceColour (26), varn::expressionPalette[2]);
    EXPECT_EQ (varn::modSourceColour (32), juce::Colour (0xff6a6a6a));
    EXPECT_EQ (varn::modSourceColour (-3), juce::Colour (0xff6a6a6a));
}

TEST_F (ModAssignStoreTest, DefaultRowPerSource)
{
    for (int source = 0; source < varn::numModSources; ++source)
    {
        // The sources that start out bipolar are NOTE, RND, BEND, KEY, SLIDE and the VOICE group.
        // PRESSURE (26) sits between two of them and is one-way, so this can't be shortened to a
        // range from 24 up.
        const bool bipolar = source == 10 || source == 12 || source == 24 || source == 25 || source == 27 || source >= 28;
        const auto row = varn::defaultModAssign (source, "op.A.level");
        EXPECT_FLOAT_EQ (row.depth, source == 25 ? 1.0f : 0.5f) << source;
        EXPECT_EQ (row.bipolar, bipolar) << source;
        EXPECT_FALSE (row.mute);
    }

    // Rows made through the store must carry the same defaults as defaultModAssign: KEY with its
    // full depth as the exception, VEL as the ordinary case.
    store().addRow (25, "op.A.level");
    store().addRow (9, "op.B.level");
    ASSERT_EQ (store().size(), 2);
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    EXPECT_TRUE (store().getRows()[0].bipolar);
    EXPECT_FLOAT_EQ (store().getRows()[1].depth, 0.5f);
    EXPECT_FALSE (store().getRows()[1].bipolar);
    expectAgrees();
}

TEST_F (ModAssignStoreTest, AtMost256RowsAndNoDuplicatePairs)
{
    // 300 distinct targets are more than the store holds. The bulk add keeps the first 256 and
    // drops the rest instead of refusing the whole call, and it is still one undo step.
    juce::StringArray ids;
    for (int d = 0; d < 300; ++d)
        ids.add (palix::modDestinationId (d));
    store().addRowsForSource (0, ids);
    EXPECT_EQ (store().size(), 256);
    EXPECT_EQ (steps(), 1);
    expectAgrees();

    // With the store full, each way of adding a row has to refuse without making a step. The
    // toggle reports this as 3, apart from 1 for added, 2 for removed and 0 for nothing to do.
    EXPECT_FALSE (store().addRowNamed (1, ids[0], "MOD 2 > X"));
    store().addRow (1, ids[0]);
    EXPECT_EQ (store().size(), 256);
    EXPECT_EQ (store().toggleSourceOnTargets (1, { ids[0] }, 0.5f, false, "Add", "Remove"), 3);
    // An empty target removes no rows, so the new one would be the 257th and is refused.
    EXPECT_EQ (store().replaceRowsOfTarget ({}, { varn::defaultModAssign (2, ids[1]) }), 0);
    EXPECT_EQ (steps(), 1);

    // A full matrix still takes a row in place of one it removes.
    EXPECT_EQ (store().replaceRowsOfTarget (ids[5], { varn::defaultModAssign (3, ids[5]) }), 1);
    EXPECT_EQ (store().size(), 256);
    expectAgrees();
}

TEST_F (ModAssignStoreTest, MutedRowStillBlocksItsPair)
{
    const juce::String id = "op.A.level";
    ASSERT_TRUE (store().addRowNamed (5, id, "ENV1 A > LEVEL"));
    store().setMuted (0, true, "ENV1 A > LEVEL");
    const int before = steps();

    // Every call here would create a second row for source 5 on this id. The replace clears
    // op.B.level, not this id, so the muted row is not among those removed and still blocks.
    // setTarget is refused because the row already has that target.
    EXPECT_FALSE (store().addRowNamed (5, id, "ENV1 A > LEVEL"));
    store().addRow (5, id);
    store().addRowsForSource (5, { id });
    EXPECT_EQ (store().replaceRowsOfTarget ("op.B.level", { varn::defaultModAssign (5, id) }), 0);
    EXPECT_FALSE (store().setTarget (0, id, "x"));
    EXPECT_EQ (store().size(), 1);
    EXPECT_EQ (steps(), before);

    // Toggling the source on the target brings the muted row back instead.
    EXPECT_EQ (store().toggleSourceOnTargets (5, { id }, 0.3f, false, "Add ENV1 A", "Remove ENV1 A"), 1);
    ASSERT_EQ (store().size(), 1);
    EXPECT_FALSE (store().getRows()[0].mute);
    // Unmuting keeps the depth the row had, 0.5, and ignores the 0.3 passed for a new row.
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 0.5f);
    EXPECT_EQ (lastStep(), "Add ENV1 A");
    expectAgrees();
}

TEST_F (ModAssignStoreTest, NamedStepsUndoAndRedoAgreeWithTheProcessor)
{
    const juce::String id = "op.A.level";
    const auto label = "ENV1 A > " + title (id);
    // With an empty title the step names below would still match each other, so a failed lookup
    // would go unnoticed without this check.
    ASSERT_TRUE (title (id).isNotEmpty());

    struct Step
    {
        std::function<void()> edit;
        juce::String name;
    };
    // The edits run in order on row 0 and build on each other. An empty label makes setBipolar
    // fall back to "Mod matrix", the name setDepth also gets outside a gesture. For the depth of
    // -3, what matters here is that the store and the processor end up with the same value.
    const Step edits[] = {
        { [&] { store().addRowNamed (5, id, label); }, "Add " + label },
        { [&] { store().setMuted (0, true, label); }, "Mute " + label },
        { [&] { store().setMuted (0, false, label); }, "Unmute " + label },
        { [&] { store().setBipolar (0, true, label); }, "Both ways " + label },
        { [&] { store().setBipolar (0, false, label); }, "One way " + label },
        { [&] { store().setBipolar (0, true, {}); }, "Mod matrix" },
        { [&] { store().setDepth (0, -3.0f); }, "Mod matrix" },
        { [&] { store().setSource (0, 6, label); }, "Mod source " + label },
        { [&] { store().setTarget (0, "op.B.level", label); }, "Mod target " + label },
        { [&] { store().removeRowNamed (0, "Remove " + label); }, "Remove " + label },
    };

    // The first entry is the state before any edit, so history[i] is the state after i edits: ten
    // edits make eleven entries.
    std::vector<juce::String> history { rowsText (store().serialiseAssignRows()) };
    for (const auto& step : edits)
    {
        const int before = steps();
        step.edit();
        EXPECT_EQ (steps(), before + 1) << step.name;
        EXPECT_EQ (lastStep(), step.name);
        expectAgrees();
        history.push_back (rowsText (store().serialiseAssignRows()));
    }

    // Starts one before the newest state, because the first undo leads there. The index is a
    // signed int so that the loop can end by passing 0; an unsigned one would wrap round.
    for (int i = (int) history.size() - 2; i >= 0; --i)
    {
        // The undo is asked of the processor's manager, not of the store, so the comparison also
        // proves that the store follows changes it did not start.
        ASSERT_TRUE (proc().undoManager.undo());
        EXPECT_EQ (rowsText (store().serialiseAssignRows()), history[(size_t) i]) << i;
        expectAgrees();
    }
    for (size_t i = 1; i < history.size(); ++i)
    {
        ASSERT_TRUE (proc().undoManager.redo());
        EXPECT_EQ (rowsText (store().serialiseAssignRows()), history[i]) << i;
    }
    expectAgrees();
}

TEST_F (ModAssignStoreTest, UnnamedEditsAreStepsOfTheirOwnUnlessACallerNamedOne)
{
    store().addRow (0, "op.A.level");
    // The same target with another source is a different pair, so it is accepted, as a second
    // step.
    store().addRow (1, "op.A.level");
    EXPECT_EQ (steps(), 2);

    // A knob turned just before stays its own step: undoing the row edit leaves it.
    auto* level = proc().parameters.getParameter ("op.B.level");
    level->beginChangeGesture();
    level->setValueNotifyingHost (0.3f);
    level->endChangeGesture();
    store().removeRow (0);
    // Two added rows, the knob and the removal make 4. If the removal had joined the knob's
    // transaction there would be 3, and the undo below would take the 0.3 back as well.
    EXPECT_EQ (steps(), 4);
    EXPECT_EQ (lastStep(), "Mod matrix");
    proc().undoManager.undo();
    EXPECT_EQ (store().size(), 2);
    EXPECT_FLOAT_EQ (level->getValue(), 0.3f);

    // Inside a step a caller has named, the rows join it.
    palix::commitParameterStep (proc().parameters);
    // Until the matching beginUnnamedTransaction, row edits must not open steps of their own. That
    // is why one undo below takes both new rows away, from 4 back to 2.
    proc().undoManager.beginNamedTransaction ("Paste modulation");
    store().addRow (2, "op.C.level");
    store().addRow (3, "op.C.level");
    proc().undoManager.beginUnnamedTransaction();
    EXPECT_EQ (lastStep(), "Paste modulation");
    proc().undoManager.undo();
    EXPECT_EQ (store().size(), 2);
    expectAgrees();
}

TEST_F (ModAssignStoreTest, StepsOnlyWhereSomethingIsAsked)
{
    store().addRow (0, "op.A.level");
    // None of the calls up to the next check may add to this count: a step that changes nothing
    // would cost the user an undo press with no visible effect.
    const int base = steps();
    store().setMuted (0, false, "x"); // already unmuted
    store().setMuted (5, true, "x");  // no such row
    store().removeRow (-1);
    store().removeRowNamed (1, "Remove");
    EXPECT_FALSE (store().setSource (0, 0, "x"));
    EXPECT_FALSE (store().setSource (3, 1, "x"));
    EXPECT_FALSE (store().setTarget (0, "op.A.level", "x"));
    EXPECT_FALSE (store().setTarget (0, {}, "x"));
    EXPECT_EQ (store().toggleSourceOnTargets (1, {}, 0.5f, false, "a", "r"), 0);
    // Both indices are out of range, so nothing is erased, yet the caller's vector is still
    // emptied.
    std::vector<int> none { 4, -2 };
    store().removeRows (none);
    EXPECT_TRUE (none.empty());
    EXPECT_EQ (steps(), base);

    // setDepth and setBipolar do not look whether the value changes.
    store().setDepth (0, store().getRows()[0].depth);
    store().setBipolar (0, store().getRows()[0].bipolar, "MOD 1 > LEVEL");
    // Both calls wrote back the value already there and still cost a step each, so a caller that
    // wants none has to compare first.
    EXPECT_EQ (steps(), base + 2);
}

TEST_F (ModAssignStoreTest, RemoveRowsErasesEachIndexOnceAsOneStep)
{
    store().addRowsForSource (0, { "op.A.level", "op.B.level", "op.C.level", "op.D.level" });
    const int base = steps();
    // Unsorted, with a duplicate and two indices out of range. Only rows 3 and 1 go, leaving A and
    // C. Erasing 1 first would shift D from 3 to 2, so the result must not depend on the order
    // given.
    std::vector<int> indices { 3, 1, 3, 9, -1 };
    store().removeRows (indices);
    EXPECT_TRUE (indices.empty());
    ASSERT_EQ (store().size(), 2);
    EXPECT_EQ (store().getRows()[0].target, "op.A.level");
    EXPECT_EQ (store().getRows()[1].target, "op.C.level");
    EXPECT_EQ (steps(), base + 1);
    EXPECT_EQ (lastStep(), "Mod matrix");
    expectAgrees();
}

TEST_F (ModAssignStoreTest, SourceChangesSetTheirDefaults)
{
    store().addRow (0, "op.A.level");
    store().setDepth (0, 0.25f);
    // Moving to KEY overwrites the depth of 0.25 with KEY's default of 1 and makes the row
    // bipolar.
    ASSERT_TRUE (store().setSource (0, 25, "KEY > LEVEL"));
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    EXPECT_TRUE (store().getRows()[0].bipolar);

    // Moving back to MOD 1 does not apply that source's own defaults of 0.5 and one-way: the row
    // keeps what KEY gave it.
    ASSERT_TRUE (store().setSource (0, 0, "MOD 1 > LEVEL"));
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    EXPECT_TRUE (store().getRows()[0].bipolar);

    store().addRow (12, "op.A.level");
    EXPECT_FALSE (store().setSource (0, 12, "RND > LEVEL")); // RND already has that target
    expectAgrees();
}

TEST_F (ModAssignStoreTest, ToggleSourceOnTargets)
{
    const juce::StringArray ids { "op.A.level", "op.B.level" };
    EXPECT_EQ (store().toggleSourceOnTargets (9, ids, 0.7f, true, "Add VEL", "Remove VEL"), 1);
    ASSERT_EQ (store().size(), 2);
    EXPECT_FLOAT_EQ (store().getRows()[1].depth, 0.7f); // the given depth, not the default
    EXPECT_TRUE (store().getRows()[1].bipolar);
    EXPECT_EQ (lastStep(), "Add VEL");

    // The source is now on both targets, so the same call removes both rows and returns 2.
    EXPECT_EQ (store().toggleSourceOnTargets (9, ids, 0.7f, true, "Add VEL", "Remove VEL"), 2);
    EXPECT_EQ (store().size(), 0);
    EXPECT_EQ (lastStep(), "Remove VEL");

    // NOTE counts as present only with the same sign: a negative toggle replaces the depth.
    EXPECT_EQ (store().toggleSourceOnTargets (10, { ids[0] }, 0.4f, true, "Add NOTE", "Remove NOTE"), 1);
    EXPECT_EQ (store().toggleSourceOnTargets (10, { ids[0] }, -0.4f, true, "Add NOTE", "Remove NOTE"), 1);
    // The row was changed in place from 0.4 to -0.4. A second row would have broken the rule of
    // one row per pair.
    ASSERT_EQ (store().size(), 1);
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, -0.4f);
    // Only the sign is compared: -0.9 against the stored -0.4 counts as present, so the row is
    // removed.
    EXPECT_EQ (store().toggleSourceOnTargets (10, { ids[0] }, -0.9f, true, "Add NOTE", "Remove NOTE"), 2);
    EXPECT_EQ (store().size(), 0);
    expectAgrees();
}

TEST_F (ModAssignStoreTest, GestureOfManyChangesIsOneStepAndPushesAreThrottled)
{
    store().addRow (0, "op.A.level");
    const int base = steps();
    const float startDepth = store().getRows()[0].depth;

    store().beginAssignGesture ("Mod depth MOD 1 > LEVEL");
    // Pushes are counted by polling the processor after each change. The test moves the store's
    // clock by hand, one tick per change.
    int pushes = 0;
    float lastSeen = processorDepth (0);
    juce::uint32 lastPushAt = 0;
    for (int i = 1; i <= 100; ++i)
    {
        store().now += 1;
        store().setDepth (0, (float) i / 100.0f);
        if (const float seen = processorDepth (0); seen != lastSeen)
        {
            // The first push has no predecessor and is exempt. After it, more than 32 ticks must
            // lie between two pushes.
            EXPECT_TRUE (pushes == 0 || store().now - lastPushAt > 32) << "push " << pushes << " at " << store().now;
            ++pushes;
            lastSeen = seen;
            lastPushAt = store().now;
        }
    }
    // With at least 33 ticks between pushes, those at ticks 1, 34, 67 and 100 are the most that
    // fit into 100 changes.
    EXPECT_GE (pushes, 3);
    EXPECT_LE (pushes, 4);
    EXPECT_EQ (steps(), base);                 // nothing in the history while the drag runs
    store().now += 1;
    store().setDepth (0, -0.5f);
    EXPECT_FLOAT_EQ (processorDepth (0), 1.0f);  // a change right after a push waits for the timer
    EXPECT_TRUE (store().isTimerRunning());
    // Called by hand so that the test doesn't depend on a real timer firing.
    store().timerCallback();
    EXPECT_FLOAT_EQ (processorDepth (0), -0.5f); // which flushes it

    store().endAssignGesture();
    EXPECT_EQ (steps(), base + 1);
    EXPECT_EQ (lastStep(), "Mod depth MOD 1 > LEVEL");
    expectAgrees();

    proc().undoManager.undo();
    // The undo goes back to the depth from before the drag, not to one of the values pushed on the
    // way.
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, startDepth);
    expectAgrees();
}

TEST_F (ModAssignStoreTest, GestureWithoutChangeLeavesNoStep)
{
    store().addRow (0, "op.A.level");
    const int base = steps();
    store().beginAssignGesture ("Mod depth");
    store().beginAssignGesture ("Mod depth again"); // a second begin is ignored
    // The first end closes the gesture; the second finds none open and must do nothing.
    store().endAssignGesture();
    store().endAssignGesture();
    EXPECT_EQ (steps(), base);
    EXPECT_FALSE (store().isGestureOpen());
}

TEST_F (ModAssignStoreTest, ClosingTheStoreMidGestureKeepsTheChangeAsOneStep)
{
    store().addRow (0, "op.A.level");
    const int base = steps();
    store().beginAssignGesture ("Mod depth MOD 1 > LEVEL");
    store().setDepth (0, 0.1f);
    store().now += 1;
    store().setDepth (0, 0.2f); // still waiting for the timer
    // Destroys the store with 0.2 not yet pushed and the gesture open, so both must be settled on
    // the way out. From here on only proc() may be used, because store() goes through host.
    host.reset();
    EXPECT_EQ (steps(), base + 1);
    EXPECT_EQ (lastStep(), "Mod depth MOD 1 > LEVEL");
    EXPECT_FLOAT_EQ (processorDepth (0), 0.2f);
    EXPECT_FALSE ((bool) proc().onModRowsChanged); // the host took its callback with it
}

TEST_F (ModAssignStoreTest, PullDuringGestureCancelsThePushAndRebasesTheGesture)
{
    store().addRow (0, "op.A.level");
    store().beginAssignGesture ("Mod depth");
    store().setDepth (0, 0.1f); // pushed at once
    store().now += 5;
    store().setDepth (0, 0.2f); // waits for the timer
    ASSERT_TRUE (store().isTimerRunning());

    // Someone else changes the processor's rows meanwhile (a patch load, say).
    auto rows = proc().modAssignmentsToVar();
    // The row is a shared, reference-counted object, so setting the property here changes the row
    // inside the array that is handed back.
    rows[0].getDynamicObject()->setProperty ("depth", 0.9);
    proc().setModAssignmentsFromVar (rows);
    store().pullFromProcessor();
    EXPECT_FALSE (store().isTimerRunning());
    // Stands for a late timer call. A push still waiting would write 0.2 over the 0.9 just loaded.
    store().timerCallback();
    EXPECT_FLOAT_EQ (processorDepth (0), 0.9f); // the cancelled push never lands

    const int base = steps();
    // Measured against the original start of 0.5, the pulled 0.9 would look like a change made by
    // the drag and leave a step the user never made.
    store().endAssignGesture();
    EXPECT_EQ (steps(), base); // the pulled rows are the gesture's new start: nothing changed
    expectAgrees();
}

TEST_F (ModAssignStoreTest, StateLoadAndProcessorChangesReachTheStore)
{
    store().addRowsForSource (4, { "op.A.level", "op.B.level" });
    juce::MemoryBlock state;
    proc().getStateInformation (state);

    // These edits leave the count at 2, so the size can't tell whether the load arrived. The
    // checks below can: without it, row 0 would target op.B.level and row 1 would have source 25.
    store().removeRow (0);
    store().addRow (25, "op.C.level");
    ASSERT_EQ (store().size(), 2);

    proc().setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (store().size(), 2);
    EXPECT_EQ (store().getRows()[0].target, "op.A.level");
    EXPECT_EQ (store().getRows()[1].modIdx, 4);
    expectAgrees();

    // A target the engine cannot modulate does not survive the round trip.
    store().addRow (0, "no.such.param");
    EXPECT_EQ (store().size(), 2);
    expectAgrees();

    // Nor does a real parameter that is no modulation target: the store takes the
    // processor's answer rather than keeping the row it asked for.
    store().addRow (0, "op.A.tune");
    EXPECT_EQ (store().size(), 2);
    expectAgrees();
}

TEST_F (ModAssignStoreTest, Queries)
{
    const juce::String id = "op.A.level";
    store().addRow (5, id);
    store().addRow (17, id);
    store().addRow (9, id);
    store().setMuted (2, true, "VEL > LEVEL");
    store().addRow (9, "op.B.level");
    // Macro 1 counts from zero and is source 17, the M2 row. Its name replaces M2 in the text
    // below and appears in capitals.
    proc().setMacroName (1, "grit");

    EXPECT_EQ (store().modulatedByText (id), "MODULATED BY ENV1 A, GRIT");
    EXPECT_EQ (store().modulatedByText ("op.C.level"), "");
    EXPECT_TRUE (store().hasActiveRowFor (id));
    EXPECT_FALSE (store().hasActiveRowFor ("op.C.level"));
    // Muted rows count here, unlike in modulatedByText: ENV1 A, the macro and the muted VEL make
    // three.
    EXPECT_EQ (store().rowsForTarget (id).size(), 3u);
    // Compares addresses: the query hands out the store's own row, not a copy.
    EXPECT_EQ (store().findRowForTarget ("op.B.level"), &store().getRows()[3]);
    EXPECT_EQ (store().findRowForTarget ("op.C.level"), nullptr);

    EXPECT_EQ (store().indexOfRowForKnob (id), -1); // two unmuted rows and nothing selected
    // A single unmuted row on the target is unambiguous, so no source has to be selected.
    EXPECT_EQ (store().indexOfRowForKnob ("op.B.level"), 3);
    EXPECT_EQ (store().findSelectedSourceRow (id), nullptr);
    store().selectedSource = 17;
    EXPECT_EQ (store().indexOfRowForKnob (id), 1);
    EXPECT_EQ (store().findSelectedSourceRow (id), &store().getRows()[1]);
    store().selectedSource = 9; // VEL's row on the id is muted
    EXPECT_EQ (store().indexOfSelectedSourceRow (id), -1);

    const auto rows = store().serialiseAssignRows();
    // An unmuted row leaves the property out, so readers must take its absence as false.
    EXPECT_FALSE (rows[0].getDynamicObject()->hasProperty ("mute"));
    EXPECT_TRUE ((bool) rows[2].getProperty ("mute", false));
    EXPECT_TRUE (rows[0].getProperty ("depth", {}).isDouble());
}

TEST_F (ModAssignStoreTest, FxSlotRemap)
{
    store().addRowsForSource (0, { "fx.3.p1", "fx.3.p2", "fx.3.mix", "fx.13.p1", "fx.3.p4" });
    // map[n] is the new number of parameter pn, so p1 and p2 swap here. The last argument is a bit
    // mask of parameters to mute, with bit 4 for p4.
    std::array<int, 10> map { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9 };
    const int base = steps();
    // Three rows change: two retargeted and one muted. Both swapped rows have source 0, so moving
    // them one at a time would run into the rule against duplicate pairs; they have to change
    // together, in one step.
    EXPECT_EQ (varn::remapFxSlotParamRows (store(), "fx.3.", map, 1 << 4), 3);
    EXPECT_EQ (steps(), base + 1);
    const auto& r = store().getRows();
    EXPECT_EQ (r[0].target, "fx.3.p2");
    EXPECT_EQ (r[1].target, "fx.3.p1");
    EXPECT_EQ (r[2].target, "fx.3.mix");
    // The prefix "fx.3." must not match slot 13, and mix has no number to remap.
    EXPECT_EQ (r[3].target, "fx.13.p1");
    EXPECT_TRUE (r[4].mute);
    expectAgrees();

    std::array<int, 10> identity { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    EXPECT_EQ (varn::remapFxSlotParamRows (store(), "fx.3.", identity, 1 << 4), 0); // already muted
    EXPECT_EQ (steps(), base + 1);
}

// Counts change messages, to show that a linked listener is really told about an edit.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

TEST_F (ModAssignStoreTest, ClientsLinkOnceAndUnlinkSafely)
{
    juce::Component widget;
    host->addAndMakeVisible (widget);
    varn::ModStoreClient client;
    CountingListener listener;

    // The widget is a child of the host, so the search up through its parents finds it. The host
    // is returned only when the link is newly made.
    EXPECT_EQ (varn::connectModStoreClient (client, widget, listener), host.get());
    EXPECT_EQ (client.linkedStore(), &store());
    EXPECT_EQ (varn::connectModStoreClient (client, widget, listener), nullptr); // already linked
    EXPECT_EQ (varn::findModAssignHost (*host), nullptr);                        // starts at the parent

    store().addRow (0, "op.A.level");
    // A change broadcaster delivers its messages asynchronously, so they are flushed here before
    // counting. Several changes may merge into one message, hence no exact count.
    store().dispatchPendingMessages();
    EXPECT_GE (listener.calls, 1);

    varn::ModStoreClient orphan;
    juce::Component loose;
    // A component with no parent has no host to find, so nothing is linked.
    EXPECT_EQ (varn::connectModStoreClient (orphan, loose, listener), nullptr);

    host->removeChildComponent (&widget);
    host.reset(); // the store goes first: unlinking afterwards touches nothing
    varn::disconnectModStoreClient (client);
    EXPECT_EQ (client.linkedStore(), nullptr);
}
} // namespace
