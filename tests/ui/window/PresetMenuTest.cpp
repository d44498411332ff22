// The preset box's menu as a real popup: a click opens the browse menu, typing into its
// search field reopens it as the search menu with the first match highlighted, and Return
// loads that match.
#include "processor/PluginProcessor.h"
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/PatchBox.h"

#include <gtest/gtest.h>

// Puts a HeaderBar into a real, focused window over four presets in two folders, then works its
// preset box with a mouse press and typed keys. Keys go to the peer of the popup itself, as the
// window system would send them. Because typing replaces the menu with a new one, the test
// delivers messages and fetches the front modal component again after each letter.
bool haveDisplay();

namespace
{
using varn::test::deliverPendingMessages;

// Returned as a plain Component because JUCE keeps the class of its popup windows private.
juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

// A key as the menu window's peer takes it: its key listeners first.
bool typeInto (juce::Component& window, const juce::KeyPress& key)
{
    // A component that is not on the desktop may have no peer; the key then counts as not handled.
    auto* peer = window.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

class PresetMenu : public varn::test::ScratchPatchesFolder
{
protected:
    PresetMenu() : ScratchPatchesFolder ("varn-preset-menu-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
        // The last path part becomes the preset name and the rest its folder: "Bass/Sub" is saved
        // as "Sub" in Bass/Sub.varn below the patches folder.
        for (const auto* rel : { "Bass/Sub", "Bass/Wobble", "Pads/Glass", "Pads/Warm" })
            ASSERT_TRUE (proc->savePatch (juce::File (rel).getFileName(), {}, {}, "test",
                                          patches.getChildFile (juce::String (rel) + ".varn")));
        proc->setPatchNameAndFile ("Init", {});
        // With no unsaved changes, Return loads the match at once instead of opening a question
        // first.
        proc->patchDirty.store (false);
        bar = std::make_unique<varn::HeaderBar> (*proc, [] {});
        window.setSize (1109, 34);
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1109, 34);
        window.addToDesktop (0);
        window.setVisible (true);
        // A popup closes itself when no window of the process has the focus, so the test cannot go
        // on without it.
        ASSERT_TRUE (varn::test::takeKeyboardFocus (window)) << "the X server never gave the window the focus";
    }

    void TearDown() override
    {
        // Menus are closed and their messages delivered while the box that opened them still
        // exists; only then do the bar, the window's desktop peer and the processor go.
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
        bar.reset();
        window.removeFromDesktop();
        proc.reset();
        if (! patches.getFullPathName().isEmpty())
            ScratchPatchesFolder::TearDown();
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::HeaderBar> bar;
    juce::Component window;
};

TEST_F (PresetMenu, TypingSearchesAndReturnLoadsTheFirstMatch)
{
    auto& box = bar->getPatchBox();
    box.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 10.0f },
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box,
                                     juce::Time::getCurrentTime(), { 20.0f, 10.0f }, juce::Time::getCurrentTime(), 1,
                                     false));
    // The menu is looked up only after pending messages have run, so an opening that is posted as
    // a message has taken place.
    deliverPendingMessages();
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (box.isMenuOpen());
    EXPECT_GE (menu->getWidth(), box.getWidth());
    varn::test::writeGallery ("presetmenu", "browse", *menu, 2.0f, varn::chassis);

    EXPECT_TRUE (typeInto (*menu, juce::KeyPress ('w', {}, 'w')));
    deliverPendingMessages();
    EXPECT_EQ (box.getQuery(), "w");
    // The earlier pointer belongs to the browse menu, which the search menu has replaced, and must
    // not be used again.
    menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (box.isMenuOpen());
    // Typing asks for a reopening that happens later; it has to be finished here, or the next
    // letter would go to a menu about to close.
    EXPECT_FALSE (box.isReopenPending());
    typeInto (*menu, juce::KeyPress ('a', {}, 'a'));
    deliverPendingMessages();
    menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (box.getQuery(), "wa");
    varn::test::writeGallery ("presetmenu", "search", *menu, 2.0f, varn::chassis);

    // "wa" matches Wobble's "bass" nowhere: only Warm.
    typeInto (*menu, juce::KeyPress (juce::KeyPress::returnKey, {}, '\r'));
    deliverPendingMessages();
    EXPECT_EQ (proc->getPatchName(), "Warm");
    EXPECT_FALSE (box.isMenuOpen());
    EXPECT_EQ (topModal(), nullptr);
}
} // namespace
