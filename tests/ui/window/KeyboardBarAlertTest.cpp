// The keyboard bar's name dialogs and messages are real alert windows: every one still open
// when the host closes the editor goes with it, not just the newest; the rename dialog renames
// the file it was opened for.
#include "processor/PluginProcessor.h"
#include "state/ScratchPatchesFolder.h"
#include "support/MessagePump.h"
#include "ui/editor/NativeEditor.h"
#include "ui/keys/ArpPatternLibrary.h"

#include <gtest/gtest.h>

bool haveDisplay();

namespace
{
int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
} // namespace

TEST (KeyboardBarAlerts, EveryOpenAlertGoesWithTheEditor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    PALIXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* native = dynamic_cast<varn::NativeEditor*> (editor.get());
    ASSERT_NE (native, nullptr);
    auto& bar = native->getKeyboard();

    // A name dialog, a second one above it and a message over both.
    bar.showSaveChordDialog();
    juce::Component::SafePointer<juce::Component> chord (bar.getOpenDialog());
    bar.showSaveScaleDialog();
    juce::Component::SafePointer<juce::Component> scale (bar.getOpenDialog());
    bar.showMessage ("Chord not saved", "There is no chord to save.");
    juce::Component::SafePointer<juce::Component> message (bar.getOpenDialog());
    for (auto* alert : { chord.getComponent(), scale.getComponent(), message.getComponent() })
    {
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->isCurrentlyModal (false));
    }
    EXPECT_NE (chord.getComponent(), scale.getComponent());
    EXPECT_EQ (modalCount(), 3);

    editor.reset();
    for (auto* alert : { chord.getComponent(), scale.getComponent(), message.getComponent() })
        if (alert != nullptr)
        {
            EXPECT_FALSE (alert->isCurrentlyModal (false));
            EXPECT_EQ (&alert->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        }
    varn::test::deliverPendingMessages();
    EXPECT_EQ (chord.getComponent(), nullptr);
    EXPECT_EQ (scale.getComponent(), nullptr);
    EXPECT_EQ (message.getComponent(), nullptr);
    EXPECT_EQ (modalCount(), 0);
}

namespace
{
// An editor on a scratch patches folder, for the bar's dialogs that write the user libraries.
class KeyboardBarLibraryDialogs : public varn::test::ScratchPatchesFolder
{
protected:
    KeyboardBarLibraryDialogs() : ScratchPatchesFolder ("varn-bar-dialogs-", "VARN/Patches", true) { factorySetInstalled = true; }

    void patternFile (const char* name, const char* steps) const
    {
        auto dir = patches.getParentDirectory().getChildFile ("ArpPatterns");
        dir.createDirectory();
        dir.getChildFile (juce::String (name) + ".json")
            .replaceWithText (juce::String (R"({"name": ")") + name + R"(", "steps": ")" + steps + R"("})");
    }

    static juce::String library()
    {
        juce::StringArray names;
        for (const auto& e : varn::loadArpPatterns())
            names.add (e.name + "=" + e.file.getFileName());
        return names.joinIntoString ("|");
    }
};
} // namespace

// The rename dialog renames the pattern it was opened for, even when the list moved under it.
// (It needs a display: an alert window lays itself out on the screen it would show on.)
TEST_F (KeyboardBarLibraryDialogs, TheRenameDialogRenamesThePatternItWasOpenedFor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    patternFile ("Beta", "3 . 1");
    patternFile ("Gamma", "0 1");
    PALIXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* native = dynamic_cast<varn::NativeEditor*> (editor.get());
    ASSERT_NE (native, nullptr);
    auto& bar = native->getKeyboard();

    const auto rename = [&] (int slot, const juce::String& typed, int button)
    {
        bar.showRenamePatternDialog (slot);
        juce::Component::SafePointer<juce::AlertWindow> alert (dynamic_cast<juce::AlertWindow*> (bar.getOpenDialog()));
        ASSERT_NE (alert.getComponent(), nullptr);
        EXPECT_EQ (alert->getName(), "Rename pattern");
        EXPECT_EQ (alert->getTextEditorContents ("name"), varn::loadArpPatterns()[(size_t) slot].name);
        alert->getTextEditor ("name")->setText (typed);

        // A learn lands while the dialog is open: its pattern sorts first and moves the others down.
        if (slot == 0)
        {
            bar.toggleArpLearn();
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 1);
            processor.captureArpLearn (midi);
            bar.toggleArpLearn();
            EXPECT_EQ (library(), "ARP 1=ARP 1.json|Beta=Beta.json|Gamma=Gamma.json");
        }
        alert->exitModalState (button);
        varn::test::deliverPendingMessages();
        EXPECT_EQ (alert.getComponent(), nullptr);
    };

    rename (0, "Delta", 1);
    EXPECT_EQ (library(), "ARP 1=ARP 1.json|Delta=Beta.json|Gamma=Gamma.json");

    // CANCEL keeps the name; a name another pattern has is refused with a message.
    rename (2, "Omega", 0);
    EXPECT_EQ (library(), "ARP 1=ARP 1.json|Delta=Beta.json|Gamma=Gamma.json");
    rename (2, "delta", 1);
    EXPECT_EQ (library(), "ARP 1=ARP 1.json|Delta=Beta.json|Gamma=Gamma.json");
    auto* message = dynamic_cast<juce::AlertWindow*> (bar.getOpenDialog());
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getName(), "Pattern not renamed");
}
