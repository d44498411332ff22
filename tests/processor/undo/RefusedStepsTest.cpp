// An undo or redo whose side the processor refuses (a sound the restore does not take, a sample
// the store cannot take) changes nothing and stays where it was in the history: the history still
// says which sound plays, the steps below it never meet another sound, and the user is told once.
#include "UndoTestSupport.h"
#include "processor/PatchActions.h"
#include "state/StateChunk.h"

#include <functional>
#include <memory>

using varn::test::UndoFixture;

namespace
{
// A sound the restore refuses though the chunk test passes it: this system's root in another case.
palix::PatchSnapshot refusedSound()
{
    juce::MemoryBlock chunk;
    palix::writeStateChunk (juce::XmlElement ("palixstate"), chunk);
    return { chunk, "Gone", {}, false };
}

palix::smp::SamplePtr memorySample (const juce::String& name, int frames = 480)
{
    auto s = std::make_shared<palix::smp::SampleData>();
    s->channels = 1;
    s->length = (uint32_t) frames;
    s->sampleRate = 48000.0;
    s->audio.setSize (1, frames + 2 * palix::smp::SampleData::guard);
    s->audio.clear();
    s->name = name;
    return s;
}

PALIXAudioProcessor::OperatorSampleRef refOf (const juce::String& name)
{
    return { "/samples/" + name + ".wav", name + ".wav", 1000, false };
}

class RefusedSteps : public UndoFixture
{
protected:
    // What the user hears and sees: the sound, its name, file and mark, the A/B slots, and both
    // sides of the history.
    juce::String seen()
    {
        juce::MemoryBlock sound;
        proc->writeState (sound, false);
        const auto slots = proc->getAbSlots();
        const auto sample = proc->getOperatorSample (0);
        return juce::String (sound.toBase64Encoding().hashCode64()) + " | " + proc->getPatchName() + " | "
               + proc->getPatchFile().getFullPathName() + " | dirty " + juce::String ((int) proc->patchDirty.load())
               + " | slot " + juce::String (slots.active) + juce::String ((int) slots.entries[1].filled) + " | sample "
               + (sample != nullptr ? sample->name : "-") + " | undo "
               + proc->undoManager.getUndoDescriptions().joinIntoString (", ") + " | redo "
               + proc->undoManager.getRedoDescriptions().joinIntoString (", ");
    }

    void knob (const juce::String& id, float plainValue)
    {
        drag (id, { plainValue });
        proc->parameters.copyState();
    }

    // Two ordinary steps below: a model edit and a knob.
    void arrangeHistoryBelow()
    {
        proc->renameMacroWithUndo (0, "ONE");
        drag ("voice.glide", { 0.4f });
        commit();
        proc->patchDirty.store (false);
    }
};
} // namespace

// A whole-sound step whose sound before is refused: the undo changes nothing, the step stays the
// next to undo (so the knob and the rename below are never applied to the sound that plays), and
// the user reads why, once.
TEST_F (RefusedSteps, AnUndoWhoseSoundIsRefusedStaysWhereItWas)
{
    struct Case
    {
        const char* what;
        const char* step;
        std::function<juce::UndoableAction*()> make;
    };
    const Case cases[] = {
        { "a load", "Load preset",
          [this] { return new varn::PatchStateAction (*proc, refusedSound(), proc->capturePatchSnapshot()); } },
        { "an A/B switch", "A/B: B",
          [this]
          {
              auto after = proc->getAbSlots();
              after.active = 1;
              after.entries[0] = { true, proc->capturePatchSnapshot() };
              return new varn::AbAction (*proc, proc->getAbSlots(), refusedSound(), true, after,
                                         proc->capturePatchSnapshot());
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc = std::make_unique<PALIXAudioProcessor>();
        arrangeHistoryBelow();
        proc->undoManager.beginNamedTransaction (c.step);
        ASSERT_TRUE (proc->undoManager.perform (c.make()));
        proc->undoManager.beginUnnamedTransaction();
        const auto before = seen();
        ASSERT_EQ (proc->undoManager.getUndoDescription(), c.step);

        EXPECT_FALSE (proc->undoManager.undoInFxScope());
        EXPECT_EQ (seen(), before);
        EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "UNDO NOT DONE: ITS SOUND WAS REFUSED");
        EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "");
        EXPECT_EQ (proc->getLastStateRejection(), "state rejected: unknown root element");

        // Again, and through the history list: still nothing moves.
        EXPECT_EQ (proc->stepUndoHistory (-3), 0);
        EXPECT_EQ (seen(), before);
        EXPECT_EQ (proc->getMacroName (0), "ONE");
        EXPECT_NEAR (plain ("voice.glide"), 0.4f, 1.0e-4f);
        EXPECT_FALSE (proc->undoManager.canRedo());
    }
}

// A step whose sound after is refused: the undo to the sound before works, the redo changes
// nothing and stays the next to redo, and an undo then steps below it as it should.
TEST_F (RefusedSteps, ARedoWhoseSoundIsRefusedStaysWhereItWas)
{
    arrangeHistoryBelow();
    const auto live = proc->capturePatchSnapshot();
    proc->undoManager.beginNamedTransaction ("Load preset");
    ASSERT_TRUE (proc->undoManager.perform (new varn::PatchStateAction (*proc, live, refusedSound())));
    proc->undoManager.beginUnnamedTransaction();

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    const auto undone = seen();
    EXPECT_EQ (proc->undoManager.getRedoDescription(), "Load preset");

    EXPECT_FALSE (proc->undoManager.redoInFxScope());
    EXPECT_EQ (seen(), undone);
    EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "REDO NOT DONE: ITS SOUND WAS REFUSED");
    EXPECT_EQ (proc->stepUndoHistory (2), 0);
    EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "REDO NOT DONE: ITS SOUND WAS REFUSED");

    // The knob below undoes and redoes to its own values; the refused step waits above it.
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_NEAR (plain ("voice.glide"), 0.4f, 1.0e-4f);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().joinIntoString (", "), "GLIDE, Rename M1: ONE");
    EXPECT_EQ (proc->undoManager.getRedoDescriptions().joinIntoString (", "), "Load preset");
    EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "");
}

// The other actions of a refused step (parameter values flushed into it, a sample, a macro name),
// before or after the refused one in the step: whatever the refusal let them move is put back, the
// patch's unsaved-changes mark included.
TEST_F (RefusedSteps, WhatTheRestOfARefusedStepMovedIsPutBack)
{
    using Part = std::function<void()>;
    const Part refused = [this]
    { proc->undoManager.perform (new varn::PatchStateAction (*proc, refusedSound(), proc->capturePatchSnapshot())); };
    const Part knobs = [this]
    {
        knob ("voice.glide", 0.7f);
        knob ("filter.1.cutoff", 2000.0f);
    };
    const Part sample = [this]
    {
        proc->undoManager.perform (new varn::OpSampleAction (*proc, 0, refOf ("kick"), refOf ("snare"),
                                                             proc->getOperatorSample (0), memorySample ("snare")));
    };
    const Part macro = [this] { proc->undoManager.perform (new varn::MacroNameAction (*proc, 1, {}, "TWO")); };

    struct Case
    {
        const char* what;
        std::vector<Part> parts;
    };
    const Case cases[] = {
        { "values, then the refused sound", { knobs, refused } },
        { "the refused sound, then values", { refused, knobs } },
        { "a sample, then the refused sound", { sample, refused } },
        { "the refused sound, then a sample", { refused, sample } },
        { "a name, the refused sound, values", { macro, refused, knobs } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc = std::make_unique<PALIXAudioProcessor>();
        ASSERT_TRUE (proc->setOperatorSample (0, refOf ("kick"), memorySample ("kick")).isEmpty());
        arrangeHistoryBelow();
        proc->undoManager.beginNamedTransaction ("Step");
        for (const auto& part : c.parts)
            part();
        proc->undoManager.beginUnnamedTransaction();
        proc->patchDirty.store (false);
        const auto before = seen();
        const float glide = plain ("voice.glide"), cutoff = plain ("filter.1.cutoff");

        EXPECT_FALSE (proc->undoManager.undoInFxScope());
        EXPECT_EQ (seen(), before);
        EXPECT_EQ (plain ("voice.glide"), glide);
        EXPECT_EQ (plain ("filter.1.cutoff"), cutoff);
        EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "UNDO NOT DONE: ITS SOUND WAS REFUSED");
    }
}

// Beside the refusal nothing changes: steps of every kind keep their names, undo and redo move
// across each of them, and no notice comes.
TEST_F (RefusedSteps, OrdinaryStepsStillMoveAndKeepTheirNames)
{
    proc->renameMacroWithUndo (2, "GRIT");
    drag ("voice.glide", { 0.1f, 0.5f });
    commit();
    const auto loadName = juce::String::fromUTF8 ("Load sample: OSC A \xc2\xb7 kick.wav");
    proc->undoManager.beginNamedTransaction (loadName);
    proc->undoManager.perform (new varn::OpSampleAction (*proc, 0, {}, refOf ("kick"), nullptr, memorySample ("kick")));
    proc->undoManager.beginUnnamedTransaction();
    proc->loadInitPreset();
    drag ("op.B.coarse", { 5.0f });
    commit();

    const auto names = steps();
    EXPECT_EQ (names, ("OSC B COARSE | Init preset | " + loadName + " | GLIDE | Rename M3: GRIT").toStdString());
    const auto top = seen();
    EXPECT_EQ (proc->stepUndoHistory (-5), 5);
    EXPECT_EQ (proc->getMacroName (2), "");
    EXPECT_EQ (proc->getOperatorSample (0), nullptr);
    EXPECT_EQ (proc->stepUndoHistory (5), 5);
    EXPECT_EQ (seen(), top);
    EXPECT_EQ (steps(), names);
    EXPECT_EQ (proc->undoManager.takeRefusalNotice(), "");
}
