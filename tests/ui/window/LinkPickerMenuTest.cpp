// The LINK view's SYNC picker in a real window, with presses as the window system delivers
// them: a click opens its menu however long the button was held; a press that moved opens
// nothing, also when it came back to its point before the release.
#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"
#include "support/PeerPointer.h"
#include "ui/harmonics/LinkPanel.h"

#include <gtest/gtest.h>

bool haveDisplay();

namespace
{
int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}
} // namespace

TEST (LinkPickerWindow, AClickOpensTheMenuAPressThatMovedDoesNot)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    PALIXAudioProcessor processor;
    juce::Component window;
    varn::LinkPanel::Picker picker (processor.parameters, 'B', false);
    window.setSize (200, 80);
    window.addAndMakeVisible (picker);
    picker.setBounds (20, 20, 70, 18);
    window.addToDesktop (0);
    window.setVisible (true);
    // A menu closes itself while no window of the process has the keyboard focus.
    ASSERT_TRUE (varn::test::takeKeyboardFocus (window)) << "the X server never gave the window the focus";
    {
        varn::test::PeerPointer mouse (window);
        const juce::Point<float> at { 30.0f, 9.0f };
        struct Case
        {
            float away;
            bool back;
            int holdMs;
            int menus;
        };
        const Case cases[] = { { 0.0f, false, 20, 1 },  { 0.0f, false, 400, 1 }, { 2.0f, false, 20, 0 },
                               { 30.0f, true, 20, 0 }, { 1.0f, true, 400, 0 } };
        for (const auto& k : cases)
        {
            mouse.pressMoveRelease (picker, at, { k.away, 0.0f }, k.back, k.holdMs);
            EXPECT_EQ (openMenus(), k.menus) << k.away << " px" << (k.back ? " and back" : "") << ", " << k.holdMs << " ms";
            juce::PopupMenu::dismissAllActiveMenus();
            varn::test::deliverPendingMessages();
        }
    }
    window.removeFromDesktop();
}
