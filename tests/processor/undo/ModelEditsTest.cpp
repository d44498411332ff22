/*
 * Tests edits made through the processor's own undo methods or actions instead of a knob drag:
 * macro names, a modulator's parked mode, the voicing seed and the patch name. A typical test
 * makes an edit, reads the history with steps(), which lists names newest first, then crosses it
 * with undoInFxScope() and redoInFxScope() and compares model and parameters. The last test calls
 * perform() and undo() on hand-made actions, so the history plays no part there.
 */
#include "UndoTestSupport.h"

using varn::test::UndoFixture;

namespace
{
using ModelEdits = UndoFixture;

TEST_F (ModelEdits, MacroRenameIsANamedStep)
{
    int notified = 0;
    proc->onMacroNamesChanged = [&notified] { ++notified; };

    // The name is trimmed, put in capitals and cut to ten characters, so these thirteen letters
    // end at J. Index 1 is shown as M2.
    proc->renameMacroWithUndo (1, "  abcdefghijKLM ");
    EXPECT_EQ (proc->getMacroName (1), "ABCDEFGHIJ");
    EXPECT_EQ (steps(), "Rename M2: ABCDEFGHIJ");
    EXPECT_EQ (notified, 1);

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (proc->getMacroName (1), juce::String());
    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_EQ (proc->getMacroName (1), "ABCDEFGHIJ");
    // One call each for the rename, the undo and the redo.
    EXPECT_EQ (notified, 3);

    // Back to the default name, in any case and with spaces: the stored name is empty.
    proc->renameMacroWithUndo (1, " m2 ");
    EXPECT_EQ (proc->getMacroName (1), juce::String());
    // An empty stored name leaves the label without its colon and name.
    EXPECT_EQ (steps(), "Rename M2 | Rename M2: ABCDEFGHIJ");
}

TEST_F (ModelEdits, EditsThatChangeNothingMakeNoStep)
{
    // M1 is the default name of macro 0, so it would be stored as empty, which it already is.
    proc->renameMacroWithUndo (0, "m1");
    proc->renameMacroWithUndo (9, "X");
    EXPECT_FALSE (proc->setModParkedModeWithUndo (0, false)); // already SHAPE
    EXPECT_FALSE (proc->setModParkedModeWithUndo (4, true));
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (ModelEdits, ParkedModeSwitchRestoresModelAndParameters)
{
    hostSet ("modparam.0.mode", 0.0f); // 1SHOT
    const int modeIndex = param ("modparam.0.mode").getParameterIndex();

    ASSERT_TRUE (proc->setModParkedModeWithUndo (0, true));
    EXPECT_EQ (steps(), "MOD01: RANDOM");
    EXPECT_GT (param ("modparam.0.random").getValue(), 0.5f);
    EXPECT_FLOAT_EQ (plain ("modparam.0.mode"), 2.0f);
    // The mode the switch replaced, 0, is parked while the parameter holds 2.
    EXPECT_EQ (proc->getModParkedMode (0), 0);

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_LT (param ("modparam.0.random").getValue(), 0.5f);
    EXPECT_FLOAT_EQ (plain ("modparam.0.mode"), 0.0f);
    // -1 stands for nothing parked; the undo restores this along with both parameters.
    EXPECT_EQ (proc->getModParkedMode (0), -1);
    EXPECT_FLOAT_EQ (host.lastValue[modeIndex], normalisedFor ("modparam.0.mode", 0.0f));

    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_FLOAT_EQ (plain ("modparam.0.mode"), 2.0f);
    EXPECT_EQ (proc->getModParkedMode (0), 0);

    // Switching back brings the parked mode back and parks the random one.
    ASSERT_TRUE (proc->setModParkedModeWithUndo (0, false));
    EXPECT_FLOAT_EQ (plain ("modparam.0.mode"), 0.0f);
    EXPECT_EQ (proc->getModParkedMode (0), 2);
    EXPECT_EQ (steps(), "MOD01: SHAPE | MOD01: RANDOM");
}

TEST_F (ModelEdits, ReseedDrawsANewSeedAsOneStep)
{
    const float before = plain ("voicing.seed");
    ASSERT_TRUE (proc->reseedVoicingWithUndo());
    EXPECT_EQ (steps(), "VOICING: RE-SEED");
    EXPECT_NE (plain ("voicing.seed"), before);
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (plain ("voicing.seed"), before);

    hostSet ("voicing.seed", 9999.0f);
    ASSERT_TRUE (proc->reseedVoicingWithUndo());
    EXPECT_NE (plain ("voicing.seed"), 9999.0f);
}

TEST_F (ModelEdits, ActionsApplyFullValuesBothWays)
{
    proc->setPatchNameAndFile ("Bass", "/patches/Bass.vxp");
    proc->patchDirty.store (false);
    // The arguments are name, file and mark before, then the new name; performing also clears the
    // file and sets the mark.
    varn::PatchNameAction rename (*proc, "Bass", "/patches/Bass.vxp", false, "Random 7");
    rename.perform();
    EXPECT_EQ (proc->getPatchName(), "Random 7");
    EXPECT_EQ (proc->getPatchFile(), juce::File());
    EXPECT_TRUE (proc->patchDirty.load());
    rename.undo();
    EXPECT_EQ (proc->getPatchName(), "Bass");
    EXPECT_EQ (proc->getPatchFile(), juce::File ("/patches/Bass.vxp"));
    EXPECT_FALSE (proc->patchDirty.load());

    varn::ModParkedModeAction park (*proc, 2, 5, 1);
    park.perform();
    EXPECT_EQ (proc->getModParkedMode (2), 1);
    park.undo();
    EXPECT_EQ (proc->getModParkedMode (2), -1); // 5 is no mode
    EXPECT_EQ (park.getSizeInUnits(), 10);
}
} // namespace
