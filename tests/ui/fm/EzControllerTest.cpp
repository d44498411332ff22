#include "processor/undo/UndoTestSupport.h"
#include "ui/fm/EzController.h"

using varn::test::UndoFixture;

namespace
{
enum { A, B, C, D };

// Counts the change gestures the host sees begin and end, per parameter id.
struct GestureLog : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        (starting ? begun : ended)[index]++;
    }
    std::map<int, int> begun, ended;
};

class EzEdits : public UndoFixture
{
protected:
    EzEdits() : ez (proc->parameters, &proc->undoManager, proc->ezCurrentAlgorithm, proc->ezPickedAlgorithm)
    {
        for (auto* p : proc->getParameters())
            p->addListener (&gestures);
    }
    ~EzEdits() override
    {
        for (auto* p : proc->getParameters())
            p->removeListener (&gestures);
    }

    // A starting routing set from outside the history, with the algorithm numbers as a load leaves them.
    void startFrom (std::initializer_list<std::pair<const char*, float>> values, int current, int picked)
    {
        for (const auto* id : { "out.A", "out.B", "out.C", "out.D" })
            hostSet (id, 0.0f);
        for (const auto& [id, v] : values)
            hostSet (id, v);
        commit();
        proc->undoManager.clearUndoHistory();
        proc->ezCurrentAlgorithm = current;
        proc->ezPickedAlgorithm = picked;
    }

    int indexOf (const char* id) { return param (id).getParameterIndex(); }

    varn::ez::EzController ez;
    GestureLog gestures;
};
} // namespace

TEST_F (EzEdits, SelectingFromTheDefaultRoutingRecordsOnlyTheAlgorithm)
{
    ASSERT_EQ (proc->ezCurrentAlgorithm.load(), 11);
    ASSERT_EQ (proc->ezPickedAlgorithm.load(), 0);
    proc->undoManager.clearUndoHistory();

    ASSERT_TRUE (ez.selectAlgorithm (7));
    EXPECT_EQ (steps(), "EZ: ALG 7");
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 7);
    EXPECT_EQ (proc->ezPickedAlgorithm.load(), 7);
    EXPECT_FLOAT_EQ (plain ("out.A"), 0.8f);
    EXPECT_TRUE (gestures.begun.empty()); // nothing differed, so nothing was written

    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 11);
    EXPECT_EQ (proc->ezPickedAlgorithm.load(), 0);

    // Picking what is already current and picked, on a routing that fits it, makes no step.
    ASSERT_TRUE (proc->undoManager.redo());
    ASSERT_TRUE (ez.selectAlgorithm (7));
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
}

TEST_F (EzEdits, SelectingFromCustomKeepsEachOperatorsLevel)
{
    startFrom ({ { "out.A", 0.5f }, { "out.B", 0.3f }, { "mod.B.A", 0.6f }, { "mod.C.D", 0.2f } }, 0, 0);
    ASSERT_EQ (ez.matchAlgorithm (ez.readState()), 0);

    ASSERT_TRUE (ez.selectAlgorithm (1));
    EXPECT_EQ (steps(), "EZ: ALG 1");
    EXPECT_FLOAT_EQ (plain ("out.A"), 0.5f);
    EXPECT_FLOAT_EQ (plain ("out.B"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("mod.D.C"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("mod.C.B"), 0.2f);
    EXPECT_FLOAT_EQ (plain ("mod.B.A"), 0.6f);
    EXPECT_FLOAT_EQ (plain ("mod.C.D"), 0.0f);
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 1);

    // Each written parameter saw one gesture around its write; untouched ones none.
    for (const char* id : { "out.B", "mod.C.B", "mod.C.D" })
    {
        EXPECT_EQ (gestures.begun[indexOf (id)], 1) << id;
        EXPECT_EQ (gestures.ended[indexOf (id)], 1) << id;
    }
    EXPECT_EQ (gestures.begun.count (indexOf ("out.A")), 0u);
    EXPECT_EQ (gestures.begun.count (indexOf ("mod.D.C")), 0u);

    // One step takes back the routing and the numbers together.
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_FLOAT_EQ (plain ("out.B"), 0.3f);
    EXPECT_FLOAT_EQ (plain ("mod.C.D"), 0.2f);
    EXPECT_FLOAT_EQ (plain ("mod.C.B"), 0.0f);
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 0);
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (EzEdits, RefusedSelections)
{
    const auto before = proc->undoManager.getUndoDescriptions();
    EXPECT_FALSE (ez.selectAlgorithm (0));
    EXPECT_FALSE (ez.selectAlgorithm (12));
    ASSERT_TRUE (ez.beginLevelGesture (A));
    EXPECT_FALSE (ez.selectAlgorithm (3)); // not while a drag is open
    ez.endLevelGesture();
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), before);
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 11);
}

TEST_F (EzEdits, ALevelDragIsOneStepMovingEverySend)
{
    startFrom ({ { "out.A", 0.8f }, { "mod.D.B", 0.5f }, { "mod.D.C", 0.5f } }, 4, 4);

    ASSERT_TRUE (ez.beginLevelGesture (D));
    EXPECT_EQ (ez.gestureOperator(), D);
    for (float v : { 0.55f, 0.6f, 0.7f, 0.3f })
        ez.setLevel (v);
    EXPECT_FLOAT_EQ (plain ("mod.D.B"), 0.3f);
    EXPECT_FLOAT_EQ (plain ("mod.D.C"), 0.3f);
    ez.endLevelGesture();
    EXPECT_EQ (ez.gestureOperator(), -1);

    EXPECT_EQ (steps(), "EZ: LEVEL D");
    EXPECT_FLOAT_EQ (plain ("out.D"), 0.0f);
    // The host saw one gesture on each moved send and none on D's output level.
    EXPECT_EQ (gestures.begun[indexOf ("mod.D.B")], 1);
    EXPECT_EQ (gestures.ended[indexOf ("mod.D.C")], 1);
    EXPECT_EQ (gestures.begun.count (indexOf ("out.D")), 0u);

    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_FLOAT_EQ (plain ("mod.D.B"), 0.5f);
    EXPECT_FLOAT_EQ (plain ("mod.D.C"), 0.5f);
}

TEST_F (EzEdits, ADragAdoptsTheMatchedAlgorithmOnlyWhenItChangedSomething)
{
    // The routing fits 4 and 7 (C into A); the numbers say 11, which no longer fits, so the
    // drag matches 7 (fewest silent links).
    startFrom ({ { "out.A", 0.8f }, { "mod.C.A", 0.5f } }, 11, 0);

    ASSERT_TRUE (ez.setLevelOnce (C, 0.5f)); // the same value: nothing written
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 11);
    EXPECT_FALSE (proc->undoManager.canUndo());

    ASSERT_TRUE (ez.setLevelOnce (C, 0.25f));
    EXPECT_FLOAT_EQ (plain ("mod.C.A"), 0.25f);
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 7);
    EXPECT_EQ (proc->ezPickedAlgorithm.load(), 7);
    EXPECT_EQ (steps(), "EZ: LEVEL C");

    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_FLOAT_EQ (plain ("mod.C.A"), 0.5f);
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 11);
    EXPECT_EQ (proc->ezPickedAlgorithm.load(), 0);
}

TEST_F (EzEdits, CustomDragsRescaleFromTheStartAndSilentOperatorsDoNotBegin)
{
    startFrom ({ { "out.A", 0.4f }, { "mod.A.B", 0.8f }, { "out.C", 0.3f }, { "mod.D.A", 0.6f }, { "mod.D.B", 0.2f } }, 0, 0);
    ASSERT_EQ (ez.matchAlgorithm (ez.readState()), 0);

    // B neither is heard nor sends: no drag, no step.
    EXPECT_FALSE (ez.beginLevelGesture (B));
    EXPECT_FALSE (ez.setLevelOnce (B, 0.5f));
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (ez.gestureOperator(), -1);

    ASSERT_TRUE (ez.beginLevelGesture (A));
    ez.setLevel (0.4f);
    ez.setLevel (0.4f); // the second move starts from the drag's start again, it does not halve twice
    EXPECT_FLOAT_EQ (plain ("out.A"), 0.2f);
    EXPECT_FLOAT_EQ (plain ("mod.A.B"), 0.4f);
    ez.endLevelGesture();
    EXPECT_EQ (steps(), "EZ: LEVEL A");
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 0); // a custom drag adopts nothing
    EXPECT_FLOAT_EQ (plain ("out.C"), 0.3f);
}

TEST (EzEditsWithoutHistory, ValuesAndNumbersAreSetDirectly)
{
    PALIXAudioProcessor p;
    varn::ez::EzController ez (p.parameters, nullptr, p.ezCurrentAlgorithm, p.ezPickedAlgorithm);

    ASSERT_TRUE (ez.selectAlgorithm (5));
    EXPECT_EQ (p.ezCurrentAlgorithm.load(), 5);
    EXPECT_EQ (p.ezPickedAlgorithm.load(), 5);
    // Under 5 the levels from 11 (A 0.8, others 0) make A the only sound.
    EXPECT_FLOAT_EQ (varn::ez::readFmState (p.parameters).out[A], 0.8f);

    ASSERT_TRUE (ez.setLevelOnce (C, 0.4f));
    const auto s = varn::ez::readFmState (p.parameters);
    EXPECT_FLOAT_EQ (s.amount[C][A], 0.4f);
    EXPECT_FLOAT_EQ (s.amount[C][B], 0.4f);
}
