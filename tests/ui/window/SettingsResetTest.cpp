// RESET SETTINGS asks first in a real alert: CANCEL and Escape change nothing, the confirming
// button resets, and a sheet that goes while the question is open resets nothing.
#include "processor/PluginProcessor.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/editor/SystemPage.h"

#include <gtest/gtest.h>

bool haveDisplay();

namespace
{
juce::AlertWindow* topAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

TEST (SettingsReset, AsksFirstAndResetsOnlyWhenConfirmed)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    PALIXAudioProcessor processor;
    varn::VarnLookAndFeel look;
    auto sheet = std::make_unique<varn::SystemPage> (processor);
    sheet->setLookAndFeel (&look);
    sheet->setSize (1049, 668);
    processor.setMidiChannel (5);

    sheet->confirmResetSettings();
    auto* alert = topAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Reset settings");
    EXPECT_TRUE (alert->getProperties()[varn::props::varnMessage].toString().startsWith (
        "Set every setting on this sheet back to its default?"));
    ASSERT_EQ (alert->getNumButtons(), 2);
    EXPECT_EQ (alert->getButton (0)->getButtonText(), "RESET SETTINGS");
    EXPECT_EQ (alert->getButton (1)->getButtonText(), "CANCEL");
    varn::test::writeGallery ("settings", "reset-question", *alert, 2.0f, varn::chassis);
    static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    varn::test::deliverPendingMessages();
    EXPECT_EQ (topAlert(), nullptr);
    EXPECT_EQ (processor.getMidiChannel(), 5);

    sheet->confirmResetSettings();
    alert = topAlert();
    ASSERT_NE (alert, nullptr);
    alert->exitModalState (1);
    varn::test::deliverPendingMessages();
    EXPECT_EQ (processor.getMidiChannel(), 0);

    // The sheet gone before the answer: nothing happens.
    processor.setMidiChannel (7);
    sheet->confirmResetSettings();
    alert = topAlert();
    ASSERT_NE (alert, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> open (alert);
    sheet->setLookAndFeel (nullptr);
    sheet.reset(); // closes its question (result 0) and takes its look off it
    ASSERT_NE (open, nullptr);
    EXPECT_EQ (&open->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    varn::test::deliverPendingMessages();
    EXPECT_EQ (processor.getMidiChannel(), 7);
    EXPECT_EQ (topAlert(), nullptr);
}
} // namespace
