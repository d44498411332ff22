// The UNDO and REDO chips, their history menus, and where the editor closes undo steps:
// presses, releases, wheel bursts and a second of calm.
#include "EditorFixture.h"

#include "processor/PatchActions.h"
#include "state/StateChunk.h"
#include "support/CountingAction.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/editor/UndoHistory.h"

#include <gtest/gtest.h>

namespace
{
using varn::NativeEditor;
using varn::test::EditorFixture;

class UndoHistory : public EditorFixture
{
protected:
    // n named steps that do nothing but count their undos.
    void addSteps (int n, const juce::String& prefix = "Step ")
    {
        for (int i = 1; i <= n; ++i)
        {
            proc->undoManager.beginNewTransaction (prefix.isEmpty() ? juce::String() : prefix + juce::String (i));
            proc->undoManager.perform (new varn::test::CountingAction (undone));
        }
        proc->undoManager.beginNewTransaction();
    }

    juce::StringArray itemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add ((item.isSectionHeader ? "# " : (item.isTicked ? "* " : (item.isEnabled ? "" : "(off) ")))
                     + item.text + (item.itemID > 0 ? " #" + juce::String (item.itemID) : juce::String()));
        }
        return out;
    }

    // A parameter edit as a control makes it (inside a change gesture), flushed into the tree.
    void editVolume (float normalised)
    {
        auto* p = proc->parameters.getParameter ("master.vol");
        p->beginChangeGesture();
        p->setValueNotifyingHost (normalised);
        p->endChangeGesture();
    }

    double now = 100000.0;
    int undone = 0;
};

TEST_F (UndoHistory, ChipsFollowTheHistoryAndStandInTheHeader)
{
    auto& ed = open();
    auto& undo = ed.getUndoChip();
    auto& redo = ed.getRedoChip();
    EXPECT_EQ (undo.getBounds(), juce::Rectangle<int> (722, 14, 26, 26));
    EXPECT_EQ (redo.getBounds(), juce::Rectangle<int> (752, 14, 26, 26));
    EXPECT_TRUE (redo.isRedo);
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
    EXPECT_EQ (undo.getTooltip(),
               juce::String::fromUTF8 ("UNDO \xe2\x80\x94 step back (CTRL+Z); hold or right-click for the history, pick a "
                                       "step to jump back to it"));
    EXPECT_TRUE (redo.getTooltip().startsWith (juce::String::fromUTF8 ("REDO \xe2\x80\x94 step forward (CTRL+SHIFT+Z)")));
    auto picture = [&] (const char* state)
    {
        varn::test::writeGallery ("undochips", state, 60, 30, 2.0f,
                                  [&] (juce::Graphics& g)
                                  {
                                      g.saveState();
                                      g.setOrigin (2, 2);
                                      undo.paintEntireComponent (g, false);
                                      g.setOrigin (30, 0);
                                      redo.paintEntireComponent (g, false);
                                      g.restoreState();
                                  },
                                  varn::chassis);
    };
    picture ("disabled");

    addSteps (2);
    ed.updateHistoryChips();
    EXPECT_TRUE (undo.isEnabled());
    varn::test::click (undo);
    EXPECT_EQ (undone, 1);
    ed.timerCallback();
    EXPECT_TRUE (redo.isEnabled());
    picture ("both");
}

TEST_F (UndoHistory, MenusListThirtyStepsAndJump)
{
    auto& ed = open();
    addSteps (31);
    auto items = itemsOf (ed.buildHistoryMenu (false));
    ASSERT_EQ (items.size(), 1 + 1 + 30 + 1);
    EXPECT_EQ (items[0], "# UNDO HISTORY");
    EXPECT_EQ (items[1], "* CURRENT STATE #10000");
    EXPECT_EQ (items[2], "Step 31 #1");
    EXPECT_EQ (items[31], "Step 2 #30");
    EXPECT_EQ (items[32], "(off) + 1 OLDER STEPS #10001");
    EXPECT_EQ (ed.getHistorySizes(), (std::array<int, 2> { 31, 0 }));

    // CURRENT STATE and the overflow line do nothing; item 3 goes back three steps.
    ed.applyHistoryChoice (10000, false, 31, 0);
    ed.applyHistoryChoice (10001, false, 31, 0);
    EXPECT_EQ (undone, 0);
    ed.applyHistoryChoice (3, false, 31, 0);
    EXPECT_EQ (undone, 3);
    items = itemsOf (ed.buildHistoryMenu (true));
    EXPECT_EQ (items[0], "# REDO HISTORY");
    EXPECT_EQ (items.size(), 2 + 3);
    EXPECT_EQ (items[2], "Step 29 #1");

    // A choice from a menu built before the history changed is dropped.
    const auto sizes = ed.getHistorySizes();
    proc->undoManager.undo();
    ed.applyHistoryChoice (1, true, sizes[0], sizes[1]);
    EXPECT_EQ (proc->undoManager.getRedoDescriptions().size(), 4);
    ed.applyHistoryChoice (2, true, 27, 4);
    EXPECT_EQ (proc->undoManager.getRedoDescriptions().size(), 2);

    // Thirty steps: no overflow line; a step without a name reads "Edit".
    proc->undoManager.clearUndoHistory();
    addSteps (29);
    addSteps (1, {});
    items = itemsOf (ed.buildHistoryMenu (false));
    EXPECT_EQ (items.size(), 32);
    EXPECT_EQ (items[2], "Edit #1");
}

TEST_F (UndoHistory, AClickStepsOnceAndARightClickOpensTheHistory)
{
    auto& ed = open();
    addSteps (3);
    ed.updateHistoryChips();
    auto& undo = ed.getUndoChip();
    auto& redo = ed.getRedoChip();
    int opened = 0;
    undo.onHistory = [&opened] { ++opened; };
    redo.onHistory = [&opened] { ++opened; };

    varn::test::click (undo);
    EXPECT_EQ (undone, 1);
    ed.updateHistoryChips();

    const auto centre = redo.getLocalBounds().getCentre().toFloat();
    redo.mouseDown (varn::test::mouseEventAt (redo, centre, juce::ModifierKeys::rightButtonModifier));
    redo.mouseUp (varn::test::mouseEventAt (redo, centre, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (proc->undoManager.getRedoDescriptions().size(), 1);

    // The hold does nothing once the chip was let go.
    undo.timerCallback();
    EXPECT_EQ (opened, 1);
}

// With an empty history both chips are disabled, and no press of theirs acts: a click steps
// nothing, and neither a right-click nor a held press opens a history.
TEST_F (UndoHistory, ADisabledChipNeverActs)
{
    auto& ed = open();
    ed.updateHistoryChips();
    for (auto* chip : { &ed.getUndoChip(), &ed.getRedoChip() })
    {
        SCOPED_TRACE (chip->isRedo ? "REDO" : "UNDO");
        ASSERT_FALSE (chip->isEnabled());
        int opened = 0, stepped = 0;
        chip->onHistory = [&opened] { ++opened; };
        chip->onStep = [&stepped] { ++stepped; };
        const auto centre = chip->getLocalBounds().getCentre().toFloat();

        chip->mouseDown (varn::test::mouseEventAt (*chip, centre, juce::ModifierKeys::rightButtonModifier));
        chip->mouseUp (varn::test::mouseEventAt (*chip, centre, juce::ModifierKeys::rightButtonModifier));
        chip->mouseDown (varn::test::mouseEventAt (*chip, centre, juce::ModifierKeys::leftButtonModifier));
        chip->timerCallback(); // held for the hold time
        chip->mouseUp (varn::test::mouseEventAt (*chip, centre));
        varn::test::click (*chip);
        EXPECT_EQ (opened, 0);
        EXPECT_EQ (stepped, 0);
        EXPECT_FALSE (chip->isTimerRunning());
    }
}

TEST_F (UndoHistory, WheelBurstsAndCalmCloseSteps)
{
    auto& ed = open();
    ed.undoClockMs = [this] { return now; };
    auto& tracker = ed.getUndoTracker();
    auto& knob = ed.getHeaderBar().getVolumeKnob();
    const auto at = varn::test::mouseEventAt (knob, { 17.0f, 17.0f });
    const juce::MouseWheelDetails wheel { 0.0f, 0.1f, false, false, false };
    proc->undoManager.clearUndoHistory();

    // Three quick movements, a pause of 400 ms, two more: two steps.
    for (const double gap : { 0.0, 100.0, 100.0, 400.0, 100.0 })
    {
        now += gap;
        editVolume (0.3f + 0.05f * (float) (now - 100000.0) / 100.0f);
        tracker.mouseWheelMove (at, wheel);
    }
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 2);

    // Edits that come without a gesture of the mouse (a key, a typed value, a host change)
    // join the open step until a second of calm closes it.
    now += 5000.0;
    ed.timerCallback();
    proc->undoManager.clearUndoHistory();
    tracker.mouseDown (varn::test::mouseEventAt (knob, { 17.0f, 17.0f }, juce::ModifierKeys::leftButtonModifier));
    tracker.mouseUp (varn::test::mouseEventAt (knob, { 17.0f, 17.0f }));
    auto edit = [this] { proc->undoManager.perform (new varn::test::CountingAction (undone)); };
    now += 100.0;
    edit();
    now += 899.0;
    ed.timerCallback();
    edit();
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (proc->undoManager.getNumActionsInCurrentTransaction(), 2);
    now += 1.0;
    ed.timerCallback();
    edit();
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 2);
}

TEST_F (UndoHistory, APressHeldStillStaysOneStep)
{
    auto& ed = open();
    ed.undoClockMs = [this] { return now; };
    auto& tracker = ed.getUndoTracker();
    auto& knob = ed.getHeaderBar().getVolumeKnob();
    proc->undoManager.clearUndoHistory();

    tracker.mouseDown (varn::test::mouseEventAt (knob, { 17.0f, 17.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (ed.mouseHeld);
    auto* p = proc->parameters.getParameter ("master.vol");
    p->beginChangeGesture();
    p->setValueNotifyingHost (0.2f);
    proc->parameters.copyState();
    now += 500.0;
    ed.timerCallback(); // the button is still down (as far as the editor knows: under a second)
    p->setValueNotifyingHost (0.4f);
    proc->parameters.copyState();
    p->endChangeGesture();
    tracker.mouseUp (varn::test::mouseEventAt (knob, { 17.0f, 17.0f }));
    EXPECT_FALSE (ed.mouseHeld);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    EXPECT_TRUE (ed.getUndoChip().isEnabled());

    // A release that never arrived is forgotten after a second without activity.
    tracker.mouseDown (varn::test::mouseEventAt (knob, { 17.0f, 17.0f }, juce::ModifierKeys::leftButtonModifier));
    now += 1000.0;
    ed.timerCallback();
    EXPECT_FALSE (ed.mouseHeld);
}

TEST_F (UndoHistory, AnOpenAssignmentGestureKeepsItsStep)
{
    auto& ed = open();
    ed.undoClockMs = [this] { return now; };
    auto& store = ed.getModAssignStore();
    store.addRow (0, "op.A.level");
    proc->undoManager.clearUndoHistory();
    store.beginAssignGesture ("Mod depth");
    EXPECT_FALSE (ed.isUndoIdle());
    store.setDepth (0, 0.5f);
    now += 5000.0;
    ed.timerCallback();
    ed.getUndoTracker().mouseUp (varn::test::mouseEventAt (ed.getContent(), { 5.0f, 5.0f }));
    store.setDepth (0, 0.7f);
    store.endAssignGesture();
    EXPECT_TRUE (ed.isUndoIdle());
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);

    // A level drag of the EZ FM view keeps its step open as well.
    auto& ez = ed.getMainPage().getFmMatrix().getEzView().getController();
    if (ez.beginLevelGesture (0))
    {
        EXPECT_FALSE (ed.isUndoIdle());
        ez.endLevelGesture();
    }
    EXPECT_TRUE (ed.isUndoIdle());
}

// An undo whose sound the processor refuses stays where it was, and the editor says so in a toast,
// as it does for a refused A or B.
TEST_F (UndoHistory, ARefusedUndoSaysSoInAToast)
{
    auto& ed = open();
    juce::MemoryBlock refused; // this system's root in another case: the restore refuses it
    palix::writeStateChunk (juce::XmlElement ("palixstate"), refused);
    proc->undoManager.beginNamedTransaction ("Load preset");
    proc->undoManager.perform (
        new varn::PatchStateAction (*proc, { refused, "Gone", {}, false }, proc->capturePatchSnapshot()));
    proc->undoManager.beginUnnamedTransaction();
    varn::test::deliverPendingMessages();
    EXPECT_EQ (ed.getFeedback().getToastText(), "");

    ed.getUndoChip().onStep();
    varn::test::deliverPendingMessages();
    EXPECT_EQ (ed.getFeedback().getToastText(), "UNDO NOT DONE: ITS SOUND WAS REFUSED");
    varn::test::writeGalleryImage (varn::test::paintComponentToImage (ed, 1.0f), "editor", "undo-refused", 1.0f);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Load preset");
    EXPECT_TRUE (ed.getUndoChip().isEnabled());
    EXPECT_FALSE (ed.getRedoChip().isEnabled());
}
} // namespace
