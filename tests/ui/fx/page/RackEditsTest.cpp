// Adding, moving, copying and duplicating units in the stacks, the stack headers (power key,
// drops, counts, tips), the add row and the veils.
#include "../PageFixture.h"

#include "../../base/StoreHost.h"
#include "support/Gallery.h"
#include "ui/base/FeedbackLayer.h"

using namespace varn;
using namespace varn::test;

namespace
{
// Edits the rack through the page, its headers and its strips, and reads the outcome mainly from
// the processor's parameters and undo history. The units lie in one run of slots that two bounds
// cut into three stacks: stack 0 ends before fx.stackBound0, stack 1 before fx.stackBound1, and
// stack 2 takes the rest. An edit therefore has to shift slots and bounds together, and as a
// single undo step. A typical test sets up a rack, refreshes the page, makes one edit and compares
// types, bounds and the step's name.
struct RackEdits : public HostedPageFixture
{

    // Fills slots 0.. with the types and cuts them into stacks of the given sizes.
    void build (std::initializer_list<int> types, int size0, int size1)
    {
        // Only the listed slots are written; later ones keep what they held.
        int s = 0;
        for (int t : types)
            setType (*proc, s++, t);
        // The second bound is a slot number, not a size: sizes 2 and 3 give bounds 2 and 5, and
        // units from slot 5 on fall into stack 2.
        setRaw (*proc, "fx.stackBound0", (float) size0);
        setRaw (*proc, "fx.stackBound1", (float) (size0 + size1));
        refresh();
        // Cleared last, so that lastStep() and canUndo() speak only of the edit under test and not
        // of this setup.
        proc->undoManager.clearUndoHistory();
    }

    // Raw values are in the parameter's own range, so types and bounds can be cast to int;
    // getParameter()->getValue(), used for the knob values below, is normalized to 0..1.
    float raw (const juce::String& id) { return proc->parameters.getRawParameterValue (id)->load(); }
    int typeOf (int slot) { return (int) raw ("fx." + juce::String (slot) + ".type"); }
    std::pair<int, int> bounds() { return { (int) raw ("fx.stackBound0"), (int) raw ("fx.stackBound1") }; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    bool undo() { return proc->undoManager.undoInFxScope(); }
    bool redo() { return proc->undoManager.redoInFxScope(); }

    // The press point equals the current point, so the event reads as a plain single click without
    // any drag distance.
    juce::MouseEvent press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        const auto ms = juce::Desktop::getInstance().getMainMouseSource();
        return { ms, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at,
                 juce::Time::getCurrentTime(), 1, false };
    }
};

// Stacks of 2, 3 and 1 units: DELAY REVERB | CHORUS PHASER FLANGER | EQ.
constexpr auto d = fxt::delay, r = fxt::reverb, c = fxt::chorus, ph = fxt::phaser, fl = fxt::flanger, eq = fxt::eq;
} // namespace

TEST_F (RackEdits, MoveTargetsInSlotNumbers)
{
    build ({ d, r, c, ph, fl, eq }, 2, 3);
    // Directly above or below itself changes nothing.
    EXPECT_EQ (page->moveTarget (3, 1, 1).slot, -1);
    // Slot 3 is position 1 of stack 1, so inserting at position 1 or at position 2 both leave it
    // where it is.
    EXPECT_EQ (page->moveTarget (3, 1, 2).slot, -1);
    EXPECT_EQ (page->moveTarget (9, 1, 0).slot, -1); // an empty slot
    // Taking slot 0 out moves the five later units down by one: the bounds go from 2 and 5 to 1
    // and 4, and the freed slot 5 at the end takes the unit.
    const auto T = page->moveTarget (0, 2, FxPage::endOfStack);
    EXPECT_EQ (T.slot, 5);
    EXPECT_EQ (T.bound0, 1);
    EXPECT_EQ (T.bound1, 4);
    // The last unit of stack 1 as the new last unit of stack 0 only moves a bound.
    const auto U = page->moveTarget (1, 1, 0);
    // REVERB, the last unit of stack 0, becomes the first of stack 1 without leaving slot 1:
    // bound0 drops from 2 to 1 and bound1 stays at 5.
    EXPECT_EQ (U.slot, 1);
    EXPECT_EQ (U.bound0, 1);
    EXPECT_EQ (U.bound1, 5);
}

TEST_F (RackEdits, MoveIsOneStepThatUndoesOrderAndBounds)
{
    build ({ d, r, c, ph, fl, eq }, 2, 3);
    proc->parameters.getParameter ("fx.0.p3")->setValueNotifyingHost (0.77f);
    // Cleared again, so the knob change above cannot count as a step beside the move.
    proc->undoManager.clearUndoHistory();

    page->moveUnit (0, 2, FxPage::endOfStack);
    EXPECT_EQ (lastStep(), "FX: MOVE DELAY");
    EXPECT_EQ (typeOf (5), d);
    EXPECT_EQ (typeOf (0), r);
    // The knob value has to travel with its unit from slot 0 to slot 5, not stay behind in the
    // slot.
    EXPECT_NEAR (proc->parameters.getParameter ("fx.5.p3")->getValue(), 0.77f, 1e-6f);
    EXPECT_EQ (bounds(), std::make_pair (1, 4));
    EXPECT_EQ (page->stackOfSlot[5], 2);

    ASSERT_TRUE (undo());
    refresh();
    EXPECT_EQ (typeOf (0), d);
    EXPECT_EQ (typeOf (5), eq);
    EXPECT_EQ (bounds(), std::make_pair (2, 5));

    // A move that changes nothing records nothing.
    proc->undoManager.clearUndoHistory();
    page->moveUnit (3, 1, 1);
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (RackEdits, AddPlacesTheNewUnitInItsStack)
{
    build ({ d, r, c, ph, fl, eq }, 2, 3);
    EXPECT_TRUE (page->addUnit (fxt::gater, 0, FxPage::endOfStack));
    EXPECT_EQ (lastStep(), "FX: GATER");
    // The new type, the shifted units and both bounds must share one step; otherwise a single undo
    // would leave the rack half restored.
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    // The end of stack 0 is slot 2, so CHORUS and the units after it move up by one and both
    // bounds grow by one, from 2 and 5 to 3 and 6.
    EXPECT_EQ (typeOf (2), fxt::gater);
    EXPECT_EQ (typeOf (3), c);
    EXPECT_EQ (typeOf (6), eq);
    EXPECT_EQ (bounds(), std::make_pair (3, 6));
    EXPECT_EQ (page->column (0).header.unitCount, 3);
    EXPECT_EQ (page->focusedStack, 0);

    ASSERT_TRUE (undo());
    refresh();
    EXPECT_EQ (typeOf (2), c);
    EXPECT_EQ (typeOf (6), fxt::none);
    EXPECT_EQ (bounds(), std::make_pair (2, 5));

    EXPECT_FALSE (page->addUnit (0, 0, 0));
    EXPECT_FALSE (page->addUnit (26, 0, 0));
}

TEST_F (RackEdits, AddToAnEmptyLastStackStaysInTheFreeSlot)
{
    build ({ d, r, c }, 2, 1);
    EXPECT_TRUE (page->addUnit (fxt::utility, 2, 0));
    EXPECT_EQ (typeOf (3), fxt::utility);
    // Stack 2 has no bound of its own to move: it starts at bound1, which is 3, and the new unit
    // in slot 3 is already inside it.
    EXPECT_EQ (bounds(), std::make_pair (2, 3));
    EXPECT_EQ (page->stackOfSlot[3], 2);
}

TEST_F (RackEdits, TypeChangesOutsideAnAddNeverMoveUnits)
{
    build ({ d, r, c }, 1, 1);
    setType (*proc, 3, fxt::eq); // host automation on the first free slot
    refresh();
    EXPECT_EQ (typeOf (3), fxt::eq);
    // Slot 3 lies past bound1, which is 2, so the unit counts as part of stack 2 without any shift
    // of slots or bounds.
    EXPECT_EQ (page->stackOfSlot[3], 2);
    EXPECT_EQ (bounds(), std::make_pair (1, 2));
}

TEST_F (RackEdits, CopyTakesParametersModelsAndRowsAsOneStep)
{
    build ({ fxt::gater, d, eq }, 1, 1);
    auto pattern = palix::GaterPattern::fromPreset (3);
    proc->setFxGaterPattern (0, pattern);
    proc->parameters.getParameter ("fx.0.p2")->setValueNotifyingHost (0.3f);
    proc->parameters.getParameter ("fx.0.mix")->setValueNotifyingHost (0.6f);
    host->store.addRow (2, "fx.0.p2");
    host->store.addRow (5, "fx.0.mix");
    proc->undoManager.clearUndoHistory();

    EXPECT_TRUE (page->copyUnit (0, 2, FxPage::endOfStack));
    EXPECT_EQ (lastStep(), "FX: COPY GATER");
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (typeOf (3), fxt::gater);
    EXPECT_EQ (bounds(), std::make_pair (1, 2));
    // The gater pattern is kept apart from the parameters, so the copy has to carry it over
    // separately.
    EXPECT_TRUE (proc->getFxGaterPattern (3) == pattern);
    EXPECT_NEAR (proc->parameters.getParameter ("fx.3.p2")->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR (proc->parameters.getParameter ("fx.3.mix")->getValue(), 0.6f, 1e-6f);
    EXPECT_EQ (host->store.rowsForTarget ("fx.3.p2").size(), 1u);
    EXPECT_EQ (host->store.rowsForTarget ("fx.3.mix").size(), 1u);
    // The copied rows are added with slot 3 as their target while the source keeps its own: 2 + 2
    // = 4.
    EXPECT_EQ (host->store.size(), 4);

    ASSERT_TRUE (undo());
    refresh();
    // The store is read again from the processor before counting, so that it shows the rows the
    // undo brought back.
    host->store.pullFromProcessor();
    EXPECT_EQ (typeOf (3), fxt::none);
    EXPECT_EQ (typeOf (0), fxt::gater);
    EXPECT_EQ (host->store.size(), 2);
    ASSERT_TRUE (redo());
    refresh();
    EXPECT_EQ (typeOf (3), fxt::gater);
}

TEST_F (RackEdits, DuplicateLandsRightBelowItsSource)
{
    build ({ d, r, c, ph }, 2, 2);
    page->strip (0).onDuplicate();
    EXPECT_EQ (lastStep(), "FX: COPY DELAY");
    EXPECT_EQ (typeOf (0), d);
    EXPECT_EQ (typeOf (1), d);
    EXPECT_EQ (typeOf (2), r);
    // The copy joins stack 0, so that stack grows from 2 to 3 units and the start of stack 2 moves
    // from 4 to 5.
    EXPECT_EQ (bounds(), std::make_pair (3, 5));

    // The last unit of a stack: the copy ends that stack.
    proc->undoManager.clearUndoHistory();
    // PHASER sits in slot 4 since the first copy. Slot 5 could just as well open the empty stack
    // 2; raising bound1 from 5 to 6 is what keeps the copy in stack 1.
    page->strip (4).onDuplicate();
    EXPECT_EQ (typeOf (5), ph);
    EXPECT_EQ (bounds(), std::make_pair (3, 6));
    EXPECT_EQ (page->stackOfSlot[5], 1);
}

TEST_F (RackEdits, FullPoolRefusesCopiesAndAdds)
{
    // Slots 0 to 29 are the whole pool, so a copy or an add finds no free slot, whichever stack it
    // aims at.
    for (int s = 0; s < 30; ++s)
        setType (*proc, s, d);
    setRaw (*proc, "fx.stackBound0", 10.0f);
    setRaw (*proc, "fx.stackBound1", 20.0f);
    refresh();
    EXPECT_FALSE (page->copyUnit (0, 1, 0));
    EXPECT_EQ (toasts.getToastText(), "FX POOL FULL: NOTHING COPIED");
    EXPECT_FALSE (page->addUnit (r, 0, 0));
    EXPECT_EQ (page->column (0).addRow.caption(), "FX POOL FULL");
    test::writeGallery ("fx-addrow", "pool-full", page->column (0).addRow, 2.0f);
}

TEST_F (RackEdits, CopyWithAFullMatrixCopiesWhatFits)
{
    build ({ d }, 1, 0);
    for (const auto* p : { "fx.0.p0", "fx.0.p1", "fx.0.p2" })
        host->store.addRow (1, p);
    std::vector<ModAssign> filler;
    // Three sources times ten knobs give 30 different rows per slot, so no pair repeats: i = 31 is
    // source 1 on fx.11.p0, and i = 251 ends at source 2 on fx.18.p3.
    for (int i = 0; i < 252; ++i)
        filler.push_back (defaultModAssign (i % 3, "fx.1" + juce::String (i / 30) + ".p" + juce::String ((i / 3) % 10)));
    host->store.replaceRowsOfTarget ("fx.1", filler);
    ASSERT_EQ (host->store.size(), 255);

    EXPECT_TRUE (page->copyUnit (0, 0, FxPage::endOfStack));
    // One row is free out of 256 and the unit has three: one is copied, the toast names the other
    // two, and the copy of the unit itself still succeeds.
    EXPECT_EQ (host->store.size(), 256);
    EXPECT_EQ (toasts.getToastText(), "MOD MATRIX FULL: 2 ROWS NOT COPIED");
}

TEST_F (RackEdits, HeaderPowerKeyIsOneStepAndVeilsTheColumn)
{
    build ({ d, r }, 1, 1);
    auto& header = page->column (1).header;
    const auto key = header.powerKeyBounds();
    // The key is 18 px wide and starts 23 px from the right edge, which leaves 5 px beside it.
    EXPECT_EQ (key, juce::Rectangle<float> ((float) header.getWidth() - 23.0f, 4.0f, 18.0f, 18.0f));

    // 1 px outside the drawn key still hits.
    header.mouseDown (press (header, { key.getX() - 1.0f, key.getCentreY() }));
    EXPECT_EQ (lastStep(), "FX STACK 2: OFF");
    EXPECT_FALSE (header.powerOn);
    EXPECT_TRUE (page->column (1).veil.isVisible());
    EXPECT_FALSE (page->column (0).veil.isVisible());
    test::writeGallery ("fx-page", "stack-off", *page, 1.0f);
    test::writeGallery ("fx-header", "off", header, 2.0f);

    ASSERT_TRUE (undo());
    // No refresh() after this undo: the header and the veil have to follow the power parameter by
    // themselves.
    EXPECT_TRUE (header.powerOn);
    EXPECT_FALSE (page->column (1).veil.isVisible());

    // With Shift held the key press is not consumed and the power stays as it was; plain space and
    // return each toggle it.
    EXPECT_FALSE (header.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (header.powerOn);
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (header.powerOn);
    EXPECT_EQ (lastStep(), "FX STACK 2: OFF");
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (lastStep(), "FX STACK 2: ON");
}

TEST_F (RackEdits, HeaderCountsTipsAndTabs)
{
    build ({ d, r, c }, 1, 2);
    auto& h0 = page->column (0).header;
    auto& h1 = page->column (1).header;
    EXPECT_EQ (h0.countText(), "1 FX");
    // A point at x 40 lies on the header's body, away from the power key, which has a tip of its
    // own.
    const auto center = h0.getLocalBounds().getCentre().withX (40);
    EXPECT_TRUE (h0.tooltipAt (center).contains ("1 FX in this stack"));
    EXPECT_TRUE (h1.tooltipAt (center).contains ("2 FXs in this stack"));
    EXPECT_TRUE (h1.tooltipAt (h1.powerKeyBounds().getCentre().toInt()).startsWith ("STACK 2 ON"));
    test::writeGallery ("fx-header", "lit", h0, 2.0f);

    // A header click in the three-column view does not change the shown stack.
    h1.mouseDown (press (h1, { 30.0f, 10.0f }));
    EXPECT_EQ (page->shownStack, 0);

    // With a single column on show the headers act as tabs, so the same click that did nothing
    // above now switches the stack.
    page->multiView = false;
    page->applyStackViewMode();
    h1.mouseDown (press (h1, { 30.0f, 10.0f }));
    EXPECT_EQ (page->shownStack, 1);
    EXPECT_EQ (h1.countText(), "2 FX");
    test::writeGallery ("fx-header", "tab-shown", h1, 2.0f);
    // Narrow tabs fall back to the bare count.
    h1.setSize ((int) std::ceil (h1.titleWidth()) + 4 + 12 + 23 + 7, 26);
    // The title's width plus 46 px is too tight for "2 FX", so only the number is left.
    EXPECT_EQ (h1.countText(), "2");
}

TEST_F (RackEdits, HeaderDropsGoToTheStackEnd)
{
    build ({ d, r, c }, 1, 2);
    auto& h0 = page->column (0).header;
    // The text of a drag says what it carries: "fxslot:" with a slot number moves that unit,
    // "fxtype:" with a type number adds a new one, and other prefixes are turned away.
    juce::DragAndDropTarget::SourceDetails move (juce::var ("fxslot:2"), nullptr, {});
    EXPECT_TRUE (h0.isInterestedInDragSource (move));
    EXPECT_FALSE (h0.isInterestedInDragSource ({ juce::var ("file:x"), nullptr, {} }));
    h0.itemDragEnter (move);
    EXPECT_TRUE (h0.dragOver);
    test::writeGallery ("fx-header", "drag-over", h0, 2.0f);
    h0.itemDropped (move);
    EXPECT_FALSE (h0.dragOver);
    EXPECT_EQ (lastStep(), "FX: MOVE CHORUS");
    EXPECT_EQ (typeOf (1), c);
    // CHORUS goes from slot 2 to slot 1 and REVERB makes room. Stack 0 gains the unit that stack 1
    // loses, so bound0 rises to 2 while bound1 stays at 3.
    EXPECT_EQ (bounds(), std::make_pair (2, 3));

    h0.itemDropped ({ juce::var ("fxtype:16"), nullptr, {} });
    EXPECT_EQ (typeOf (2), fxt::gater);
    EXPECT_EQ (bounds(), std::make_pair (3, 4));
}

TEST_F (RackEdits, AddMenuLeavesOutModeTypes)
{
    juce::StringArray texts;
    const auto menu = page->buildAddMenu();
    // Section headers come through the iterator as items too and would spoil the count of 18, the
    // same number of types the palette offers.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader)
            texts.add (it.getItem().text);
    EXPECT_EQ (texts.size(), 18);
    for (const auto* gone : { "COMPRESSION", "CONVOLUTION", "RINGMOD", "FREQSHIFT", "LIMITER", "GATE", "SATURATOR" })
        EXPECT_FALSE (texts.contains (gone)) << gone;
}

TEST_F (RackEdits, AddRowStates)
{
    auto& row = page->column (0).addRow;
    EXPECT_EQ (row.caption(), juce::String::fromUTF8 ("+  DROP AN FX HERE  \xc2\xb7  OR CLICK TO PICK"));
    test::writeGallery ("fx-addrow", "idle", row, 2.0f);
    // Set by hand here; in a real drag dragOverColumn arms the row and dragLeftColumn disarms it.
    row.armed = true;
    EXPECT_EQ (row.caption(), "RELEASE TO INSERT HERE");
    test::writeGallery ("fx-addrow", "armed", row, 2.0f);
    EXPECT_TRUE (row.tooltipAt ({ 5, 5 }).startsWith ("ADD TO STACK 1"));
}

TEST_F (RackEdits, ColumnDragShowsWhereTheDropLands)
{
    build ({ d, r, c }, 3, 0);
    const auto& s1 = page->strip (1);

    // Directly above or below itself: no line, and a release there records nothing.
    EXPECT_EQ (page->computeDropIndicator ("fxslot:1", { 20, s1.getY() + 5 }, 0).stack, -1);
    EXPECT_EQ (page->computeDropIndicator ("fxslot:1", { 20, s1.getBottom() - 5 }, 0).stack, -1);
    page->dropOnColumn ("fxslot:1", { 20, s1.getY() + 5 }, 0);
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (page->computeDropIndicator ("file:1", { 20, 5 }, 0).stack, -1);

    // Never above y = 3.
    const auto top = page->computeDropIndicator ("fxtype:2", { 20, 0 }, 0);
    EXPECT_EQ (top.position, 0);
    EXPECT_EQ (top.lineY, 3);

    // Over the add row: after the last unit, and the row is armed.
    const auto& row = page->column (0).addRow;
    page->dragOverColumn ("fxslot:0", { 20, row.getY() + 4 }, 0);
    // Positions count insertion points, so with three units 3 means behind the last one.
    EXPECT_EQ (page->dropLine.position, 3);
    EXPECT_TRUE (page->dropLine.atEnd);
    EXPECT_EQ (page->dropLine.lineY, page->strip (2).getBottom() + 2);
    EXPECT_TRUE (row.armed);
    EXPECT_EQ (row.caption(), "RELEASE TO INSERT HERE");
    test::writeGallery ("fx-page", "drag-line", *page, 1.0f);
    page->dragLeftColumn();
    EXPECT_EQ (page->dropLine.stack, -1);
    EXPECT_FALSE (row.armed);

    // A unit dropped between two others moves there; a palette block adds there.
    page->dropOnColumn ("fxslot:0", { 20, page->strip (2).getY() + 10 }, 0);
    EXPECT_EQ (lastStep(), "FX: MOVE DELAY");
    // The drop point near the top of CHORUS means position 2, counted with DELAY still in slot 0.
    // Once DELAY is taken out the others move down, so it lands in slot 1, between REVERB and
    // CHORUS.
    EXPECT_EQ (typeOf (1), d);
    EXPECT_EQ (typeOf (0), r);
    page->dropOnColumn ("fxtype:11", { 20, 0 }, 1);
    EXPECT_EQ (typeOf (3), eq);
    // Stack 1 was empty with both bounds at 3, so EQ takes slot 3 and only bound1 moves.
    EXPECT_EQ (bounds(), std::make_pair (3, 4));
}

TEST_F (RackEdits, FullPoolRefusesTypeDragsButNotMoves)
{
    for (int s = 0; s < 30; ++s)
        setType (*proc, s, s % 2 == 0 ? d : r);
    setRaw (*proc, "fx.stackBound0", 4.0f);
    setRaw (*proc, "fx.stackBound1", 8.0f);
    refresh();
    const auto refused = page->computeDropIndicator ("fxtype:3", { 20, 5 }, 1);
    // A refused drag still names its stack, so the page can draw the refusal there; -1 would mean
    // no indicator at all.
    EXPECT_EQ (refused.stack, 1);
    EXPECT_TRUE (refused.refused);
    page->setDropIndicator (refused);
    test::writeGallery ("fx-page", "drag-refused", *page, 1.0f);
    page->dropOnColumn ("fxtype:3", { 20, 5 }, 1);
    // The drop clears the indicator even though nothing was added.
    EXPECT_EQ (page->dropLine.stack, -1);
    EXPECT_FALSE (proc->undoManager.canUndo());

    // A move needs no free slot, so a full pool does not stand in its way.
    const auto move = page->computeDropIndicator ("fxslot:0", { 20, 5 }, 1);
    EXPECT_EQ (move.stack, 1);
    EXPECT_FALSE (move.refused);
}

TEST_F (RackEdits, DragNearTheBottomEdgeScrollsTheColumn)
{
    for (int s = 0; s < 12; ++s)
        setType (*proc, s, fxt::delay);
    setRaw (*proc, "fx.stackBound0", 12.0f);
    setRaw (*proc, "fx.stackBound1", 12.0f);
    refresh();
    auto& col = page->column (0);
    // Without a list taller than its viewport there would be nothing to scroll and the checks
    // below would mean nothing.
    ASSERT_GT (col.list.getHeight(), col.viewport.getHeight());
    page->dragOverColumn ("fxtype:2", { 20, col.viewport.getHeight() - 5 }, 0);
    const int y = col.viewport.getViewPositionY();
    EXPECT_GT (y, 0);
    // The drag call itself scrolls by one step of at most 14 px and leaves the timer running for
    // more.
    EXPECT_LE (y, 14);
    EXPECT_TRUE (page->dragScroller.isTimerRunning());
    page->dragLeftColumn();
    // Leaving the column has to stop the timer, or the list would go on scrolling without a drag
    // over it.
    EXPECT_FALSE (page->dragScroller.isTimerRunning());
}
