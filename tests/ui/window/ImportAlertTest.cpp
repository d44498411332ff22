// An Operator preset dropped on the editor that cannot be imported: the sound stays, and an
// alert in the editor's look says why; it closes with the editor.
#include "processor/PluginProcessor.h"
#include "ui/editor/NativeEditor.h"
#include "ui/editor/OperatorDrop.h"

#include <gtest/gtest.h>

bool haveDisplay();

TEST (ImportAlert, ARefusedPresetIsToldAndChangesNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    PALIXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    auto& editor = dynamic_cast<varn::NativeEditor&> (*made);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-import-alert");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Damaged.adg");
    ASSERT_TRUE (file.replaceWithText ("<Ableton><Operator><Globals>"));
    const auto nameBefore = processor.getPatchName();

    auto alert = varn::importOperatorPresetFile (processor, file, editor);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Import failed");
    EXPECT_TRUE (alert->getProperties()["varnMessage"].toString().startsWith ("Damaged.adg: "));
    EXPECT_TRUE (alert->getProperties()["varnMessage"].toString().endsWith ("The current sound is unchanged."));
    EXPECT_EQ (&alert->getLookAndFeel(), &editor.getLookAndFeel());
    ASSERT_EQ (alert->getNumButtons(), 1);
    EXPECT_NE (alert->getButton ("OK"), nullptr);
    EXPECT_EQ (processor.getPatchName(), nameBefore);
    EXPECT_TRUE (processor.undoManager.getUndoDescriptions().isEmpty());
    alert.reset();

    // Dropped on the editor, the same file opens the alert; closing the editor closes it.
    editor.filesDropped ({ file.getFullPathName() }, 100, 100);
    ASSERT_NE (editor.getImportAlert(), nullptr);
    EXPECT_TRUE (editor.getImportAlert()->isCurrentlyModal());
    juce::Component::SafePointer<juce::Component> shown (editor.getImportAlert());
    made.reset();
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    folder.deleteRecursively();
}
