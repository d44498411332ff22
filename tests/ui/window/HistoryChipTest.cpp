// Holding the UNDO chip in a real window: after 400 ms the UNDO HISTORY menu opens, the
// release steps nothing, and the menu's choice jumps back.
#include "processor/PluginProcessor.h"
#include "support/CountingAction.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"
#include "ui/editor/UndoHistory.h"

#include <gtest/gtest.h>

// Plays a press, a hold and a release on the undo chip of a real editor by calling its mouse and
// timer handlers directly, so no real time has to pass. Three counting actions fill the undo
// history, and their shared counter has to stay at 0 until a history entry is applied. The
// processor is declared before the editor and outlives it.
bool haveDisplay();

namespace
{
juce::MouseEvent eventAt (juce::Component& c, juce::ModifierKeys mods)
{
    // The centre serves as both the current and the mouse-down position, with equal times and no
    // drag, so the chip sees a press that never moved.
    const auto p = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, now, p, now, 1, false);
}

TEST (HistoryChipWindow, HoldingUndoOpensTheHistoryAndTheReleaseStepsNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    PALIXAudioProcessor processor;
    int undone = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Each action gets its own transaction; without this the three would merge into a single
        // undo step. The undo manager owns the actions passed to perform.
        processor.undoManager.beginNewTransaction ("Step " + juce::String (i + 1));
        processor.undoManager.perform (new varn::test::CountingAction (undone));
    }
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    auto& editor = dynamic_cast<varn::NativeEditor&> (*made);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.updateHistoryChips();

    auto& undo = editor.getUndoChip();
    undo.mouseDown (eventAt (undo, juce::ModifierKeys::leftButtonModifier));
    undo.timerCallback(); // the hold time has passed
    auto& modal = *juce::ModalComponentManager::getInstance();
    ASSERT_EQ (modal.getNumModalComponents(), 1);
    auto* menu = modal.getModalComponent (0);
    varn::test::writeGallery ("undohistory", "menu", *menu, 2.0f, varn::chassis);
    // The release arrives while the menu is open and must not also count as a click, which would
    // raise the counter to 1.
    undo.mouseUp (eventAt (undo, {}));
    EXPECT_EQ (undone, 0);

    // Item 2 of the history: back two steps.
    juce::PopupMenu::dismissAllActiveMenus();
    varn::test::deliverPendingMessages();
    EXPECT_EQ (undone, 0);
    const auto sizes = editor.getHistorySizes();
    // Of three steps, choice 2 undoes "Step 3" and "Step 2". The counter reaches 2, "Step 1" stays
    // done, and the redo chip has something to offer.
    editor.applyHistoryChoice (2, false, sizes[0], sizes[1]);
    EXPECT_EQ (undone, 2);
    EXPECT_TRUE (editor.getRedoChip().isEnabled());

    editor.removeFromDesktop();
    made.reset();
    varn::test::deliverPendingMessages();
}
} // namespace
