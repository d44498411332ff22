// An Operator preset dropped on the editor that cannot be imported: the sound stays, the
// editor shows why in an alert of its own, and closing the editor closes the alert.
#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"
#include "ui/base/Styling.h"
#include "ui/editor/ImportAlert.h"
#include "ui/editor/NativeEditor.h"

#include <gtest/gtest.h>

bool haveDisplay();

TEST (EditorDropAlert, ARefusedDropIsToldAndClosesWithTheEditor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-editor-drop-alert");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Damaged.adg");
    ASSERT_TRUE (file.replaceWithText ("<Ableton><Operator><Globals>"));

    PALIXAudioProcessor processor;
    const auto nameBefore = processor.getPatchName();
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    auto& editor = dynamic_cast<varn::NativeEditor&> (*made);

    ASSERT_TRUE (editor.isInterestedInFileDrag ({ file.getFullPathName() }));
    editor.filesDropped ({ file.getFullPathName() }, 100, 100);
    // The header bar runs the import, so the alert is the header's.
    EXPECT_EQ (varn::openImportAlerts (&editor.getHeaderBar()), 1);
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Import failed");
    EXPECT_EQ (&alert->getLookAndFeel(), &editor.getHeaderBar().getLookAndFeel());
    EXPECT_EQ (processor.getPatchName(), nameBefore);
    EXPECT_TRUE (processor.undoManager.getUndoDescriptions().isEmpty());

    // While the alert is up, the editor takes no further drop.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ file.getFullPathName() }));
    juce::Component::SafePointer<juce::Component> shown (alert);
    made.reset();
    EXPECT_EQ (varn::openImportAlerts(), 0);
    varn::test::deliverPendingMessages();
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_EQ (varn::openImportAlerts(), 0);
    folder.deleteRecursively();
}

// A preset whose name is not UTF-8 (as unpacked from an archive made elsewhere) is taken, to be
// refused with the reason: no file is made of its name, the sound stays.
TEST (EditorDropAlert, APresetWhoseNameIsNotUtf8IsRefusedWithTheReason)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    PALIXAudioProcessor processor;
    const auto nameBefore = processor.getPatchName();
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    auto& editor = dynamic_cast<varn::NativeEditor&> (*made);

    // The framework hands such a path on byte for byte.
    const juce::String dropped (juce::CharPointer_UTF8 ("/tmp/Presets/Caf\xe9 Bass.adg"));
    ASSERT_TRUE (editor.isInterestedInFileDrag ({ dropped }));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ juce::String (juce::CharPointer_UTF8 ("/tmp/Caf\xe9.txt")) }));
    editor.filesDropped ({ dropped }, 100, 100);
    EXPECT_EQ (varn::openImportAlerts (&editor.getHeaderBar()), 1);
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Import failed");
    EXPECT_EQ (alert->getProperties()[varn::props::varnMessage].toString(), juce::String::fromUTF8 ("Caf\xef\xbf\xbd Bass.adg: name is not UTF-8: rename it. The current "
                                                            "sound is unchanged."));
    EXPECT_EQ (processor.getPatchName(), nameBefore);
    EXPECT_TRUE (processor.undoManager.getUndoDescriptions().isEmpty());
    made.reset();
    varn::test::deliverPendingMessages();
}
