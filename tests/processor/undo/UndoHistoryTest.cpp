/*
 * Checks which changes become undo steps, what the steps are called and what undo and redo give
 * back. drag() plays the user, while hostSet() and short-lived threads play the host; a parameter
 * edit enters the history when the tree flushes, through copyState() or commit(), and commit()
 * also ends the step. The recurring rule is that host values are kept but never become a step or
 * part of one. Further tests cover the edit scope's depth and sequence counters, the titles that
 * step names are built from, and automation that must not allocate on its thread.
 */
#include "UndoTestSupport.h"
#include "params/ParameterHelp.h"
#include "support/AllocCounter.h"

#include <thread>

using varn::test::UndoFixture;

namespace
{
using UndoHistory = UndoFixture;

TEST_F (UndoHistory, KnobDragIsOneStepNamedAfterItsTitle)
{
    drag ("voice.glide", { 0.1f, 0.4f, 0.9f });
    commit();
    EXPECT_EQ (steps(), "GLIDE");

    // Undo goes to the value before the gesture, 0, and not to 0.1 or 0.4 on the way.
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    // The host hears the value that was restored.
    const int index = param ("voice.glide").getParameterIndex();
    // Checked first because operator[] would insert a zero for a missing entry, which could pass
    // for the restored value.
    ASSERT_TRUE (host.lastValue.count (index));
    EXPECT_FLOAT_EQ (host.lastValue[index], normalisedFor ("voice.glide", 0.0f));

    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_NEAR (plain ("voice.glide"), 0.9f, 1.0e-4f);
}

TEST_F (UndoHistory, FurtherParametersInTheSameStepAreCountedOnce)
{
    struct Case
    {
        std::vector<juce::String> ids;
        juce::String name;
    };
    // The first parameter touched names the step and the number counts the other distinct ones, so
    // going back to GLIDE in the second row still gives +1.
    const Case cases[] = {
        { { "voice.glide", "voice.glideCurve" }, "GLIDE +1" },
        { { "voice.glide", "voice.glideCurve", "voice.glide" }, "GLIDE +1" },
        { { "op.B.coarse", "voice.glide", "filter.1.cutoff" }, "OSC B COARSE +2" },
    };
    // The values are normalised and v runs on across the rows: eight edits take it from 0.1 to
    // about 0.9, still inside the range.
    float v = 0.1f; // every edit moves its parameter to a new value
    for (const auto& c : cases)
    {
        proc->undoManager.clearUndoHistory();
        for (const auto& id : c.ids)
        {
            auto& p = param (id);
            p.beginChangeGesture();
            p.setValueNotifyingHost (v += 0.1f);
            p.endChangeGesture();
            // Each edit is flushed separately, yet with no commit between them they all land in
            // one step.
            proc->parameters.copyState(); // a flush inside the same transaction
        }
        commit();
        EXPECT_EQ (steps(), c.name.toStdString());
    }
}

TEST_F (UndoHistory, FxParameterStepsNameTheUnitAndCaption)
{
    // The type comes first because the captions of the later steps depend on it: with DELAY
    // loaded, p0 is TIME and p1 is FEEDBACK.
    drag ("fx.3.type", { 1.0f }); // DELAY
    commit();
    drag ("fx.3.p1", { 0.2f, 0.7f });
    commit();
    drag ("fx.3.p0", { 0.3f });
    drag ("fx.3.p9", { 0.4f });
    commit();
    EXPECT_EQ (steps(), juce::String::fromUTF8 ("DELAY \xc2\xb7 TIME +1 | DELAY \xc2\xb7 FEEDBACK | FX TYPE").toStdString());
}

TEST_F (UndoHistory, RenameThenDragMakesTwoSteps)
{
    proc->renameMacroWithUndo (1, "abcdefghijklm");
    drag ("voice.glide", { 0.5f });
    commit();
    EXPECT_EQ (steps(), "GLIDE | Rename M2: ABCDEFGHIJ");

    // Negative counts undo, positive ones redo, and the result is the number of steps moved;
    // asking for 5 below returns 2 because only two are left.
    EXPECT_EQ (proc->stepUndoHistory (-2), 2);
    EXPECT_EQ (proc->getMacroName (1), juce::String());
    EXPECT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    EXPECT_EQ (proc->stepUndoHistory (5), 2);
    EXPECT_EQ (proc->getMacroName (1), "ABCDEFGHIJ");
}

TEST_F (UndoHistory, AnEditAfterUndoStartsANewStep)
{
    drag ("voice.glide", { 0.5f });
    commit();
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    drag ("voice.glideCurve", { 0.5f });
    commit();
    // The undone GLIDE step is gone, and the new edit did not join it.
    EXPECT_EQ (steps(), "GLIDE CURVE");
}

TEST_F (UndoHistory, HostAutomationMakesNoStep)
{
    hostSet ("voice.glide", 1.2f);
    commit();
    proc->parameters.copyState();
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_NEAR (plain ("voice.glide"), 1.2f, 1.0e-4f);
}

TEST_F (UndoHistory, HostValuesArrivingDuringAStepStayOutOfIt)
{
    // The user's drag is still unflushed when the host moves another parameter, on the
    // message thread and from an audio thread.
    drag ("voice.glide", { 0.7f });
    hostSet ("voice.glideCurve", 0.5f);
    // Joining at once keeps the order fixed while the value still arrives on a thread other than
    // the message thread.
    std::thread audio ([this] { param ("master.vol").setValueNotifyingHost (0.25f); });
    audio.join();
    commit();

    EXPECT_EQ (steps(), "GLIDE");
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    // Only the dragged parameter goes back; both host values stay as the host left them.
    EXPECT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    EXPECT_NEAR (plain ("voice.glideCurve"), 0.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (param ("master.vol").getValue(), 0.25f);
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (UndoHistory, AnEditStartsFromTheValueTheHostLeft)
{
    hostSet ("voice.glide", 1.0f);
    drag ("voice.glide", { 1.5f });
    commit();
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    // The undo returns to the host's 1.0 and not to the initial 0, although the host's change made
    // no step of its own.
    EXPECT_NEAR (plain ("voice.glide"), 1.0f, 1.0e-4f);
}

TEST_F (UndoHistory, SuppressedEditsAreNotRecordedAndLeaveThePatchClean)
{
    proc->patchDirty.store (false);
    // While this depth is above zero, edits move the parameter but neither mark the patch as
    // changed nor collect ids for a step name.
    proc->editSuppressDepth.store (1);
    drag ("voice.glide", { 0.5f });
    commit();
    proc->editSuppressDepth.store (0);
    EXPECT_FALSE (proc->patchDirty.load());
    EXPECT_TRUE (proc->paramStepIds.isEmpty());

    // Moving the wheel does not count as a change to the patch, whereas a host change to GLIDE
    // does, even though it makes no undo step.
    hostSet ("wheel.mod", 0.5f);
    EXPECT_FALSE (proc->patchDirty.load());
    hostSet ("voice.glide", 1.0f);
    EXPECT_TRUE (proc->patchDirty.load());
}

TEST_F (UndoHistory, PerformWithNameOnlyFillsAnEmptyName)
{
    proc->undoManager.beginNamedTransaction ("FIRST");
    // The transaction already has a name, so SECOND is dropped; after beginUnnamedTransaction()
    // the name is empty and THIRD is taken.
    proc->undoManager.performWithName (new varn::MacroNameAction (*proc, 0, {}, "A"), "SECOND");
    proc->undoManager.beginUnnamedTransaction();
    proc->undoManager.performWithName (new varn::MacroNameAction (*proc, 0, "A", "B"), "THIRD");
    EXPECT_EQ (steps(), "THIRD | FIRST");
}

TEST (FxEditScope, OnlyTheOutermostScopeMovesTheSequence)
{
    PALIXAudioProcessor proc;
    // Opening and closing the outermost scope each add one, so the sequence is odd during an edit
    // and even again after it.
    const int seq = proc.fxEditSeq.load();
    {
        palix::FxEditScope outer (proc);
        EXPECT_EQ (proc.fxEditSeq.load(), seq + 1);
        {
            palix::FxEditScope inner (proc);
            EXPECT_EQ (proc.fxEditDepth, 2);
            inner.close();
            // If this counted, the depth would fall to 0 and the sequence would move while the
            // outer scope is still open.
            inner.close(); // a second close does nothing
            EXPECT_EQ (proc.fxEditSeq.load(), seq + 1);
        }
        EXPECT_EQ (proc.fxEditDepth, 1);
    }
    EXPECT_EQ (proc.fxEditSeq.load(), seq + 2);
    EXPECT_EQ (proc.fxEditDepth, 0);

    // Left by an exception, the scope still closes.
    try
    {
        palix::FxEditScope scope (proc);
        throw std::runtime_error ("edit failed");
    }
    catch (const std::runtime_error&) {}
    EXPECT_EQ (proc.fxEditDepth, 0);
    EXPECT_EQ (proc.fxEditSeq.load() % 2, 0);

    // An unmatched end leaves the counters alone.
    palix::endFxEdit (proc);
    EXPECT_EQ (proc.fxEditDepth, 0);
    // Two outermost scopes so far, the second closed by stack unwinding, moved the sequence by two
    // each.
    EXPECT_EQ (proc.fxEditSeq.load(), seq + 4);
}

TEST (FxEditScope, UndoWithNothingToUndoOpensNoScope)
{
    PALIXAudioProcessor proc;
    const int seq = proc.fxEditSeq.load();
    EXPECT_FALSE (proc.undoManager.undoInFxScope());
    EXPECT_FALSE (proc.undoManager.redoInFxScope());
    // A scope opened and closed for nothing would have left the sequence two higher.
    EXPECT_EQ (proc.fxEditSeq.load(), seq);
}

TEST (ParameterTitle, TitlesFollowTheHelpTable)
{
    PALIXAudioProcessor proc;
    // The title of filter.0.special includes the filter type, so the type is set before the table
    // is checked.
    proc.parameters.getParameter ("filter.0.type")->setValueNotifyingHost (
        proc.parameters.getParameter ("filter.0.type")->convertTo0to1 (10.0f)); // Comb

    // Numbers in the ids count from 0 and those in the titles from 1: harm.B.17 is PARTIAL 18 and
    // fx.stack2 is STACK 3.
    const std::pair<const char*, juce::String> cases[] = {
        { "voice.glide", "GLIDE" },
        { "op.B.coarse", "OSC B COARSE" },
        { "mod.A.C", juce::String::fromUTF8 ("FM A \xe2\x86\x92 C") },
        { "filter.1.cutoff", "FILTER02 CUTOFF" },
        { "modparam.3.rate", "MOD04 RATE" },
        { "harm.B.17", "OSC B PARTIAL 18" },
        { "fx.stack2.on", "FX STACK 3 POWER" },
        { "scale.n3", "SCALE CUSTOM b3" },
        { "chord.iv5", "CHORD NOTE 6" },
        { "filter.0.special", "FILTER01 SPECIAL (COMB)" },
        { "fx.3.type", "FX TYPE" },
    };
    for (const auto& [id, title] : cases)
        EXPECT_EQ (varn::parameterTitle (id, &proc.parameters), title) << id;

    // Without a help entry: the parameter's name in capitals, else the id in capitals.
    auto* p0 = proc.parameters.getParameter ("fx.3.p0");
    EXPECT_EQ (varn::parameterTitle ("fx.3.p0", &proc.parameters), p0->getName (64).toUpperCase());
    EXPECT_EQ (varn::parameterTitle ("fx.g03", nullptr), "FX.G03");
}
} // namespace

namespace
{
// Values set from another thread, as host automation or a MIDI mapping does on the audio
// thread, and then flushed by the tree itself before the processor could take them.
class TreeFlushFirst : public UndoFixture
{
protected:
    void setFromAudioThread (const char* id, float normalised)
    {
        std::thread audio ([this, id, normalised] { param (id).setValueNotifyingHost (normalised); });
        audio.join();
    }
};

TEST_F (TreeFlushFirst, HostValueFlushedIntoAnOpenStepIsNotRevertedByItsUndo)
{
    drag ("voice.glide", { 0.7f });
    proc->parameters.copyState();
    setFromAudioThread ("master.vol", 0.25f);
    // This flush writes the host's value into the transaction that already holds GLIDE; the +1
    // below counts GLIDE CURVE, not master.vol.
    proc->parameters.copyState();
    drag ("voice.glideCurve", { 0.5f });
    commit();

    EXPECT_EQ (steps(), "GLIDE +1");
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    EXPECT_FLOAT_EQ (param ("master.vol").getValue(), 0.25f);
}

TEST_F (TreeFlushFirst, HostValueFlushedBetweenStepsLeavesNoStepAndKeepsRedo)
{
    drag ("voice.glide", { 0.7f });
    commit();
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    ASSERT_TRUE (proc->undoManager.canRedo());

    setFromAudioThread ("master.vol", 0.25f);
    // A new action in the undo manager normally discards the redo list, so a flushed host value
    // needs separate handling for the redo to survive.
    proc->parameters.copyState();
    commit();
    EXPECT_EQ (steps(), "");
    EXPECT_TRUE (proc->undoManager.canRedo());
    EXPECT_FLOAT_EQ (param ("master.vol").getValue(), 0.25f);

    // With no redo history, the no-op step moves out of the undo history.
    proc->undoManager.clearUndoHistory();
    setFromAudioThread ("master.vol", 0.75f);
    proc->parameters.copyState();
    commit();
    EXPECT_FALSE (proc->undoManager.canUndo());
    drag ("voice.glide", { 0.3f });
    commit();
    EXPECT_EQ (steps(), "GLIDE");
    EXPECT_FALSE (proc->undoManager.canRedo());

    // A parameter edit that follows in the same transaction makes the step its own.
    setFromAudioThread ("master.vol", 0.5f);
    proc->parameters.copyState();
    drag ("voice.glideCurve", { 0.5f });
    commit();
    // The step carries no +1, and its undo leaves master.vol at the host's 0.5, though both were
    // flushed into the same transaction.
    EXPECT_EQ (steps(), "GLIDE CURVE | GLIDE");
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (param ("master.vol").getValue(), 0.5f);
    EXPECT_NEAR (plain ("voice.glideCurve"), 0.0f, 1.0e-6f);
}
} // namespace

namespace
{
TEST (EditOrigins, AudioThreadAutomationNeitherAllocatesNorRecords)
{
    PALIXAudioProcessor proc;
    auto* glide = proc.parameters.getParameter ("voice.glide");
    auto* slotType = proc.parameters.getParameter ("fx.4.type");
    // Starts at 1 so that the check for zero can pass only if the thread stored its own count.
    std::size_t allocations = 1;
    std::thread audio ([&]
    {
        // The first changes may set up per-thread state.
        glide->setValueNotifyingHost (0.5f);
        slotType->setValueNotifyingHost (2.0f / 25.0f);
        const varn::test::AllocationScope scope;
        for (int i = 0; i < 16; ++i)
        {
            glide->setValueNotifyingHost ((float) i / 16.0f);
            // Steps through the types 0, 1 and 2, so every pass is a real type change and not a
            // repeated value.
            slotType->setValueNotifyingHost ((float) (i % 3) / 25.0f);
        }
        allocations = scope.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);

    // Closing the step on this thread afterwards shows that the automation left nothing waiting to
    // be recorded.
    palix::commitParameterStep (proc.parameters);
    EXPECT_FALSE (proc.undoManager.canUndo());
}
} // namespace
