// The header bar's questions and errors as real alert windows: loading, INIT and IMPORT over
// unsaved changes ask first, a preset that cannot be loaded is told and changes nothing, and a
// bar (or editor) that goes while a question is open loads nothing.
#include "processor/PluginProcessor.h"
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/ImportAlert.h"
#include "ui/editor/NativeEditor.h"
#include "ui/editor/PatchBox.h"

#include <gtest/gtest.h>

// Builds a HeaderBar over a scratch folder with two saved presets and answers the alerts it opens
// by sending them key presses. The fixture starts from a sound named "Mine", marked as changed and
// with an empty undo history, so an unchanged name and nothing to undo show that an action did not
// happen. A test triggers an action, fetches the alert as the front modal component, checks its
// text and buttons, then presses a key and delivers pending messages so that the answer takes
// effect.
bool haveDisplay();

namespace
{
using varn::test::deliverPendingMessages;
using Safe = juce::Component::SafePointer<juce::AlertWindow>;

// Null means either that nothing is modal or that the front modal component (index 0) is not an
// alert, so a null result alone does not prove that no menu or other modal window is open.
juce::AlertWindow* topAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

// Read from a property on the window; an alert without that property gives an empty string.
juce::String messageOf (const juce::AlertWindow& alert) { return alert.getProperties()[varn::props::varnMessage].toString(); }

juce::StringArray buttonsOf (juce::AlertWindow& alert)
{
    juce::StringArray texts;
    for (int i = 0; i < alert.getNumButtons(); ++i)
        texts.add (alert.getButton (i)->getButtonText());
    return texts;
}

void press (juce::AlertWindow& alert, int keyCode)
{
    // Component declares keyPressed public while AlertWindow keeps its override protected; through
    // the base reference the virtual call still reaches the alert's own handling of Return and
    // Escape.
    static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (keyCode));
    // The key only ends the modal state; the answer's callback and the window's deletion come with
    // later messages. The alert may be gone when this returns, so callers look at it afterwards
    // through a Safe pointer.
    deliverPendingMessages();
}

class HeaderAlerts : public varn::test::ScratchPatchesFolder
{
protected:
    HeaderAlerts() : ScratchPatchesFolder ("varn-header-alert-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        // Skipping leaves SetUp before the base class has run and before proc and bar exist, yet
        // gtest still calls TearDown, which has to cope with that state.
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
        for (const auto* name : { "Deep", "Lead" })
        {
            ASSERT_TRUE (proc->savePatch (name, {}, {}, "test", patches.getChildFile (juce::String (name) + ".varn")));
        }
        // Done after the two saves, so the questions name "Mine" and not one of the saved presets.
        proc->setPatchNameAndFile ("Mine", {});
        bar = std::make_unique<varn::HeaderBar> (*proc, [this] { ++replaced; });
        bar->setBounds (0, 0, 1109, 34);
        // History and flag are set last, so nothing the setup did counts as an undo step and the
        // bar sees unsaved changes when a test begins.
        proc->undoManager.clearUndoHistory();
        proc->patchDirty.store (true);
    }

    void TearDown() override
    {
        // The bar refers to the processor and has to go first. Delivering messages then deletes
        // any alert it left open, and only after that does the check for leftovers mean anything.
        bar.reset();
        deliverPendingMessages();
        EXPECT_EQ (topAlert(), nullptr);
        proc.reset();
        if (! patches.getFullPathName().isEmpty())
            ScratchPatchesFolder::TearDown();
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::HeaderBar> bar;
    // Counts the calls of the callback handed to the bar, which is expected once per completed
    // load and not at all when a load fails.
    int replaced = 0;
};

TEST_F (HeaderAlerts, LoadOverUnsavedChangesAsksAndReturnLoads)
{
    // Id 2 is "Lead", the second of the two presets saved in SetUp.
    bar->loadPresetById (2);
    // The safe pointer turns null when the window is deleted, so the test can check that the alert
    // has gone without touching freed memory.
    Safe alert (topAlert());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert.getComponent(), bar->getOpenAlert());
    EXPECT_EQ (alert->getName(), "Unsaved changes");
    EXPECT_EQ (messageOf (*alert),
               "\"Mine\" has unsaved changes. Load \"Lead\" anyway? Undo brings the current sound back.");
    EXPECT_EQ (buttonsOf (*alert), juce::StringArray ({ "LOAD", "CANCEL" }));
    EXPECT_EQ (&alert->getLookAndFeel(), &bar->getLookAndFeel());
    EXPECT_EQ (proc->getPatchName(), "Mine"); // nothing yet
    varn::test::writeGallery ("header", "unsaved-load", *alert, 2.0f, varn::chassis);

    press (*alert, juce::KeyPress::returnKey);
    EXPECT_EQ (alert, nullptr);
    EXPECT_EQ (proc->getPatchName(), "Lead");
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Load preset");
    EXPECT_EQ (replaced, 1);

    // Choosing the current preset while it is changed reloads it when confirmed.
    proc->patchDirty.store (true);
    bar->loadPresetById (2);
    ASSERT_NE (topAlert(), nullptr);
    press (*topAlert(), juce::KeyPress::returnKey);
    EXPECT_FALSE (proc->patchDirty.load());
    // One step from the first load and one from the reload: loading the same preset again is an
    // undo step of its own.
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 2);
}

TEST_F (HeaderAlerts, CancelAndTheOtherQuestionsChangeNothing)
{
    bar->initPreset();
    Safe init (topAlert());
    ASSERT_NE (init, nullptr);
    EXPECT_EQ (messageOf (*init),
               "\"Mine\" has unsaved changes. Reset to the init preset anyway? Undo brings the current sound back.");
    EXPECT_EQ (buttonsOf (*init), juce::StringArray ({ "INIT", "CANCEL" }));
    press (*init, juce::KeyPress::escapeKey);
    EXPECT_EQ (init, nullptr);
    EXPECT_EQ (proc->getPatchName(), "Mine");
    EXPECT_FALSE (proc->undoManager.canUndo());

    const auto adg = temp.getChildFile ("Bell Tone.adg");
    // The content is no preset, yet the first alert is still the question about unsaved changes,
    // so the bar asks before it reports anything about the file.
    ASSERT_TRUE (adg.replaceWithText ("not a preset"));
    bar->importOperatorPreset (adg);
    Safe import (topAlert());
    ASSERT_NE (import, nullptr);
    EXPECT_EQ (messageOf (*import), "\"Mine\" has unsaved changes. Import \"Bell Tone.adg\" anyway? Undo brings the "
                                    "current sound back.");
    EXPECT_EQ (buttonsOf (*import), juce::StringArray ({ "IMPORT", "CANCEL" }));
    press (*import, juce::KeyPress::escapeKey);
    EXPECT_EQ (proc->getPatchName(), "Mine");

    // Confirmed, the damaged file is the import's own error, owned by the bar.
    bar->importOperatorPreset (adg);
    // This one press closes the question, and the messages it delivers run the import, so the next
    // top alert is already the error.
    press (*topAlert(), juce::KeyPress::returnKey);
    ASSERT_NE (topAlert(), nullptr);
    EXPECT_EQ (topAlert()->getName(), "Import failed");
    EXPECT_EQ (varn::openImportAlerts (bar.get()), 1);
    EXPECT_EQ (proc->getPatchName(), "Mine");
}

TEST_F (HeaderAlerts, APresetThatCannotBeLoadedIsToldAndLeftOutOfTheList)
{
    // Without unsaved changes the load goes ahead with no question, and the first alert to appear
    // is the error itself.
    proc->patchDirty.store (false);
    ASSERT_EQ (bar->getPatchBox().getNumItems(), 2);
    // The two files are spoiled in different ways, one unreadable and one missing. The box still
    // lists both from before, so id 2 still leads to "Lead".
    ASSERT_TRUE (patches.getChildFile ("Deep.varn").replaceWithText ("{ broken"));
    ASSERT_TRUE (patches.getChildFile ("Lead.varn").deleteFile());
    bar->loadPresetById (2);
    Safe error (topAlert());
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->getName(), "Preset not loaded");
    EXPECT_EQ (messageOf (*error),
               "\"Lead\" could not be loaded: the file is missing or damaged. The current sound is unchanged.");
    EXPECT_EQ (buttonsOf (*error), juce::StringArray ({ "OK" }));
    EXPECT_EQ (proc->getPatchName(), "Mine");
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (replaced, 0);
    // The rebuilt list holds only what still reads as a preset.
    EXPECT_EQ (bar->getPatchBox().getNumItems(), 0);
    varn::test::writeGallery ("header", "load-error", *error, 2.0f, varn::chassis);
    press (*error, juce::KeyPress::returnKey);
    EXPECT_EQ (error, nullptr);
}

TEST_F (HeaderAlerts, AnEditorClosedDuringTheQuestionLoadsNothing)
{
    // The editor made next has a header bar of its own, so the fixture's bar is dropped first.
    bar.reset();
    std::unique_ptr<juce::AudioProcessorEditor> made (proc->createEditor());
    // A cast to a reference throws if the processor returns another editor type, which fails the
    // test here instead of at a later null access.
    auto& editor = dynamic_cast<varn::NativeEditor&> (*made);

    // Ctrl+S opens the save dialog; while it is open the editor passes Ctrl+S on.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    Safe dialog (topAlert());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save preset");
    // False means the key was not consumed, so no second dialog is opened over the first.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    press (*dialog, juce::KeyPress::escapeKey);
    EXPECT_EQ (dialog, nullptr);

    proc->patchDirty.store (true);
    editor.getHeaderBar().loadPresetById (1);
    Safe alert (topAlert());
    ASSERT_NE (alert, nullptr);
    // The question is still unanswered when the editor is destroyed. Its alert has to vanish with
    // the pending messages, and its callback must not load into the processor, which lives on.
    made.reset();
    deliverPendingMessages();
    EXPECT_EQ (alert, nullptr);
    EXPECT_EQ (proc->getPatchName(), "Mine");
    EXPECT_FALSE (proc->undoManager.canUndo());
}
} // namespace
