// The keyboard bar's name dialogs and messages are real alert windows: every one still open
// when the host closes the editor goes with it, not just the newest.
#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"
#include "ui/editor/NativeEditor.h"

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
