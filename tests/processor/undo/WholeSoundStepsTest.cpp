// A command that replaces the whole sound, right after a knob move the parameter tree has not
// flushed yet (one wheel step, a typed value, then a click on INIT or A/B): the move is a step of
// its own, so undo goes back through the command to the moved value, on to the knob's old value,
// and every older step to the sound it recorded.
#include "UndoTestSupport.h"
#include "state/OperatorConversion.h"

#include <functional>
#include <string>

using varn::test::RecordedHistory;

namespace
{
class WholeSoundSteps : public RecordedHistory
{
protected:
    ~WholeSoundSteps() override { patchFile.deleteFile(); }

    // The sound, and what the A/B commands change beside it.
    juce::String recordedState() override
    {
        const auto slots = proc->getAbSlots();
        return varn::test::wholeSoundText (*proc) + " | active " + juce::String (slots.active) + " | filled "
               + juce::String ((int) slots.entries[0].filled) + juce::String ((int) slots.entries[1].filled) + " | "
               + proc->getPatchName();
    }

    void knobStep (const char* id, float value)
    {
        step ([&]
        {
            drag (id, { value });
            commit();
        });
    }

    // A patch of another sound to load.
    void writePatchFile()
    {
        PALIXAudioProcessor other;
        other.setMacroName (0, "Other");
        other.setParameterPlain ("voice.glideCurve", -0.5f);
        patchFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("varn-whole-sound", ".varn");
        ASSERT_TRUE (other.savePatch ("Other", "", {}, "User", patchFile));
    }

    juce::File patchFile;
};

TEST_F (WholeSoundSteps, AKnobMoveTheTreeHasNotFlushedStaysItsOwnStep)
{
    struct Command
    {
        const char* what;
        std::function<void()> prepare; // steps of its own before the knob move
        std::function<void()> run;
    };
    const auto none = [] {};
    const auto fillB = [this]
    {
        step ([&] { proc->switchAbSlot (1); });
        knobStep ("filter.1.cutoff", 0.3f);
        step ([&] { proc->switchAbSlot (0); });
    };
    const Command commands[] = {
        { "Init", none, [this] { proc->loadInitPreset(); } },
        { "A/B to an empty B", none, [this] { proc->switchAbSlot (1); } },
        { "A/B to a filled B", fillB, [this] { proc->switchAbSlot (1); } },
        { "A/B copy A -> B", none, [this] { proc->copyAbSlot (0, 1); } },
        { "A/B copy B -> A, into the live sound", fillB, [this] { proc->copyAbSlot (1, 0); } },
        { "a preset load", [this] { writePatchFile(); },
          [this] { ASSERT_TRUE (proc->loadPresetFile (patchFile, {}).isObject()); } },
        { "an Operator import", none, [this]
          {
              varn::OperatorImportRecipe recipe;
              recipe.algorithm = 3;
              proc->applyOperatorImport (recipe, "Imported");
          } },
        // Neighbours that closed the step before they began.
        { "randomise", none, [this]
          {
              juce::Random values (7);
              proc->randomiseWith (values, juce::Random (8), juce::Random (9));
          } },
        { "a named edit", none, [this] { proc->renameMacroWithUndo (1, "Named"); } },
    };

    for (const auto& c : commands)
    {
        SCOPED_TRACE (c.what);
        proc = std::make_unique<PALIXAudioProcessor>();
        recorded = { recordedState() };
        step ([&] { proc->renameMacroWithUndo (0, "Older"); });
        knobStep ("voice.glideCurve", 0.4f);
        c.prepare();

        drag ("voice.glide", { 0.7f });
        recorded.push_back (recordedState());
        step ([&] { c.run(); }, 2); // the move, then the command
        EXPECT_EQ (proc->undoManager.getUndoDescriptions()[1], "GLIDE") << steps();

        walkTheHistory();
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_NEAR (plain ("voice.glide"), 0.7f, 1.0e-4f);
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    }
}
} // namespace

// A slot's own VISUALS mode belongs to the session: Init, a preset load and an Operator import set
// every slot back to following the settings, and their undo brings each slot's own mode back with
// the sound (redo clears them again). A/B and randomise leave the modes as they are.
TEST_F (WholeSoundSteps, UndoBringsBackTheSlotsOwnVisualsModesTheCommandCleared)
{
    struct Command
    {
        const char* what;
        std::function<void()> run;
        bool clears;
    };
    const Command commands[] = {
        { "Init", [this] { proc->loadInitPreset(); }, true },
        { "a preset load", [this] { ASSERT_TRUE (proc->loadPresetFile (patchFile, {}).isObject()); }, true },
        { "an Operator import", [this] { proc->applyOperatorImport (varn::OperatorImportRecipe(), "Imported"); }, true },
        { "A/B to an empty B", [this] { proc->switchAbSlot (1); }, false },
        { "randomise", [this]
          {
              juce::Random values (3);
              proc->randomiseWith (values, juce::Random (4), juce::Random (5));
          },
          false },
    };
    const auto modes = [this]
    {
        juce::String text;
        for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
            text << proc->getFxVisualsSlotMode (slot);
        return (text + " mask " + juce::String::toHexString ((juce::int64) proc->getFxVisualsMask())).toStdString();
    };
    writePatchFile();

    for (const auto& c : commands)
    {
        SCOPED_TRACE (c.what);
        proc = std::make_unique<PALIXAudioProcessor>();
        const auto following = modes();
        proc->setFxVisualsSlotMode (0, 3);
        proc->setFxVisualsSlotMode (4, 1);
        proc->setFxVisualsSlotMode (29, 2);
        const auto own = modes();

        c.run();
        const auto after = c.clears ? following : own;
        EXPECT_EQ (modes(), after);
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_EQ (modes(), own);
        ASSERT_TRUE (proc->undoManager.redoInFxScope());
        EXPECT_EQ (modes(), after);
    }
}
