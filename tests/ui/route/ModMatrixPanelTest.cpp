// The MOD MATRIX list: its rows, their edits through the store, scrolling, drops, and rows
// that keep their identity while the store changes under them.
#include "MatrixFixture.h"

#include "ui/base/ValueEntry.h"
#include "ui/osc/KeyMod.h"

namespace
{
using namespace varn::test;
using Row = varn::ModMatrixPanel::Row;

// Presses at mid-height, moves once and releases at the same place. The move and the release carry
// the press position, which is what makes mouseAt mark them as dragged; the press leaves it out
// and counts as its own origin.
void dragSlider (juce::Slider& s, float fromX, float dx, juce::ModifierKeys mods = {})
{
    const juce::Point<float> from { fromX, (float) s.getHeight() * 0.5f };
    juce::Component& c = s;
    c.mouseDown (mouseAt (c, from, mods));
    c.mouseDrag (mouseAt (c, from.translated (dx, 0.0f), mods, from));
    c.mouseUp (mouseAt (c, from.translated (dx, 0.0f), mods, from));
}

// Builds a new array and leaves the given rows alone, so a caller can pass the store's own
// serialised list; an index outside the rows removes nothing.
juce::var withoutRow (const juce::var& rows, int index)
{
    juce::Array<juce::var> out;
    for (int i = 0; i < rows.size(); ++i)
        if (i != index)
            out.add (rows[i]);
    return out;
}
} // namespace

TEST_F (MatrixPanel, VisibleRowsAndTheScrollStrip)
{
    struct Case
    {
        int height, rows, visible;
        bool scrolls;
    };
    // Rows start at 44, are 27 high and repeat every 30, so n rows need 44 + 30(n - 1) + 27: 71
    // for one, 101 for two. At 100 the second does not fit, at 70 one row is still counted, and
    // 277 holds seven (251) but not eight (281).
    const Case cases[] = { { 70, 1, 1, false }, { 70, 2, 1, true }, { 71, 2, 1, true },
                           { 100, 2, 1, true }, { 101, 2, 2, false }, { 277, 8, 7, true } };
    // Different sources on one destination, because a repeated pair would not be a second row.
    for (int i = 0; i < 8; ++i)
        addRow (i, "master.vol");
    const auto rows = store().serialiseAssignRows();
    for (const auto& c : cases)
    {
        juce::Array<juce::var> kept;
        for (int i = 0; i < c.rows; ++i)
            kept.add (rows[i]);
        loadRows (kept);
        settle();
        // The height changes after the rows are in place, so the counts below must follow a resize
        // as well as a load.
        panel->setBounds (0, 0, 679, c.height);
        EXPECT_EQ (panel->visibleRows(), c.visible) << c.height;
        EXPECT_EQ (panel->scrolls(), c.scrolls) << c.height << " " << c.rows;
        // The scroll strip takes 5 pixels from the rows, and only while there is something to
        // scroll.
        EXPECT_EQ (panel->usableWidth(), c.scrolls ? 674 : 679);
        EXPECT_EQ (panel->getRow (0)->getBounds(), juce::Rectangle<int> (0, 44, panel->usableWidth(), 27));
    }
}

TEST_F (MatrixPanel, RowColumnsWideAndNarrow)
{
    addRow (0, "filter.0.cutoff");
    const auto& row = *panel->getRow (0);
    // 679 wide: the wide layout with its RANGE column.
    EXPECT_EQ (row.amount.getBounds(), juce::Rectangle<int> (94, 2, 679 - 492 - 36, 23));
    // The keys are placed from the right end and keep their distance to it; the amount takes up
    // the change in width.
    EXPECT_EQ (row.bipolarKey.getBounds(), juce::Rectangle<int> (679 - 224, 4, 26, 20));
    EXPECT_EQ (row.eye.getBounds(), juce::Rectangle<int> (679 - 54, 4, 24, 20));
    EXPECT_EQ (row.removeKey.getBounds(), juce::Rectangle<int> (679 - 26, 4, 20, 20));

    panel->setBounds (0, 0, 500, 277);
    EXPECT_FALSE (varn::ModMatrixPanel::columnsFor (500).wide);
    EXPECT_EQ (row.amount.getBounds(), juce::Rectangle<int> (94, 2, 500 - 326 - 36, 23));
    // The layout switches at 560: just below it the amount column gets 559 - 326 = 233, at 560 the
    // wide layout leaves 560 - 492 = 68.
    EXPECT_EQ (varn::ModMatrixPanel::columnsFor (559).amountWidth, 559 - 326);
    EXPECT_EQ (varn::ModMatrixPanel::columnsFor (560).amountWidth, 68);
    // 300 - 326 would be negative, so the column stops at 40 and the slider inside it at 30.
    EXPECT_EQ (varn::ModMatrixPanel::columnsFor (300).amountWidth, 40);
    EXPECT_EQ (varn::ModMatrixPanel::columnsFor (300).slider.getWidth(), 30);

    EXPECT_EQ (varn::ModMatrixPanel::assignmentCountText (3), u8 ("3 ASSIGNMENTS \xc2\xb7 256 MAX"));
    EXPECT_EQ (varn::ModMatrixPanel::assignmentCountText (1), u8 ("1 ASSIGNMENT \xc2\xb7 256 MAX"));
}

TEST_F (MatrixPanel, Scrolling)
{
    for (int i = 0; i < 10; ++i)
        addRow (i, "master.vol");
    // Four rows need 44 + 90 + 27 = 161; one pixel is to spare.
    panel->setBounds (0, 0, 679, 44 + 30 * 3 + 27 + 1); // four rows show
    ASSERT_EQ (panel->visibleRows(), 4);

    panel->scrollToRow (9);
    // Ten rows with four showing put the last possible first row at 10 - 4 = 6.
    EXPECT_EQ (panel->getFirstVisibleRow(), 6) << "the last page stays full";
    EXPECT_TRUE (panel->getRow (9)->isVisible());
    EXPECT_FALSE (panel->getRow (5)->isVisible());
    EXPECT_EQ (panel->getRow (6)->getY(), 44);
    panel->scrollToRow (-3);
    EXPECT_EQ (panel->getFirstVisibleRow(), 0);

    panel->scrollToRow (5);
    // Small wheel movements add up until they are worth a row. The first 0.03 is not enough; the
    // second makes 0.06, which moves one row for 0.05 and carries 0.01 over.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.03f;
    juce::Component& c = *panel;
    c.mouseWheelMove (mouseAt (c, { 300.0f, 100.0f }), wheel);
    EXPECT_EQ (panel->getFirstVisibleRow(), 5);
    c.mouseWheelMove (mouseAt (c, { 300.0f, 100.0f }), wheel);
    EXPECT_EQ (panel->getFirstVisibleRow(), 4) << "up, towards row 0";
    EXPECT_NEAR (panel->getWheelAccumulator(), 0.01f, 1e-5f);
    // With the carried 0.01 about -0.15 remains, and the list goes down to row 6, the furthest it
    // can go.
    wheel.deltaY = -0.16f;
    c.mouseWheelMove (mouseAt (c, { 300.0f, 100.0f }), wheel);
    EXPECT_EQ (panel->getFirstVisibleRow(), 6);

    // The strip: the thumb centres on the pointer; a press left of it does not scroll.
    const float track = (float) panel->trackHeight();
    // The strip lies at 674 to 679, so x = 677 hits it; half the track is half of the range 0 to
    // 6.
    click (c, { 677.0f, 44.0f + track * 0.5f });
    EXPECT_EQ (panel->getFirstVisibleRow(), 3);
    // A thumb centred on the top end would stick out above the track, so the position is held at
    // row 0.
    click (c, { 677.0f, 44.0f });
    EXPECT_EQ (panel->getFirstVisibleRow(), 0);
    // The same height on the strip would mean the last page; at x = 600 it must mean nothing.
    click (c, { 600.0f, 44.0f + track });
    EXPECT_EQ (panel->getFirstVisibleRow(), 0);

    const auto first = store().getRows()[0].modIdx;
    panel->scrollToRow (panel->firstRowOfSource (7));
    // Source 7 sits in row 7, but the full last page keeps the first row at 6, with row 7 in view.
    EXPECT_EQ (panel->getFirstVisibleRow(), 6);
    EXPECT_EQ (panel->firstRowOfSource (first), 0);
    EXPECT_EQ (panel->firstRowOfSource (31), -1);
    gallery ("scrolled");
}

TEST_F (MatrixPanel, RangeTextsAndTooltips)
{
    struct Case
    {
        float depth;
        bool bipolar;
        const char* range;
    };
    // Half depth on this destination is 24 semitones. A bipolar row swings to both sides, a
    // one-sided row starts at 0 and follows the sign of its depth.
    const Case cases[] = { { 0.5f, true, "-24 \xe2\x86\x92 +24 st" },
                           { 0.5f, false, "0 \xe2\x86\x92 +24 st" },
                           { -0.5f, false, "0 \xe2\x86\x92 -24 st" } };
    for (const auto& c : cases)
    {
        // The previous case's row has the same pair, so it must go before the next one is added.
        loadRows (juce::var (juce::Array<juce::var>()));
        addRow (0, "global.pitch", c.depth, c.bipolar);
        ASSERT_EQ (panel->rowCount(), 1);
        EXPECT_EQ (panel->getRow (0)->rangeText, u8 (c.range));
        // This destination has no parameter behind it, so code that uses a row's parameter has to
        // expect null.
        EXPECT_EQ (panel->getRow (0)->parameter, nullptr);
    }

    loadRows (juce::var (juce::Array<juce::var>()));
    setPlain ("master.vol", 0.5f);
    addRow (0, "master.vol", 0.25f, false);
    addRow (1, "master.vol", 0.25f, true);
    ASSERT_EQ (panel->rowCount(), 2);
    auto* a = panel->getRow (0);
    auto* b = panel->getRow (1);
    ASSERT_NE (a->parameter, nullptr);
    auto& vol = *a->parameter;
    // Depth is added to the normalised value, not the plain one, and the sum is cut off at 1
    // before it is turned into text.
    const auto base = vol.getValue();
    EXPECT_EQ (a->rangeText, vol.getText (base, 64) + u8 (" \xe2\x86\x92 ") + vol.getText (std::min (1.0f, base + 0.25f), 64));
    EXPECT_TRUE (b->rangeText.startsWith (u8 ("\xc2\xb1 ")));
    // Both rows count for the destination, and each shows the combined line.
    EXPECT_EQ (a->combinedCount, 2);
    EXPECT_TRUE (a->getTooltip().contains ("COMBINED WORST CASE (2 assignments on this target) "));
    EXPECT_TRUE (b->getTooltip().contains ("COMBINED WORST CASE (2 assignments"));
    EXPECT_TRUE (a->getTooltip().startsWith (u8 ("MOD 1 \xe2\x86\x92 MASTER \xc2\xb7 VOL \xe2\x80\x94 modulation assignment (master.vol)")));

    // Muting one: the combined line goes; the muted row still shows what it would do.
    click (b->eye, { 10.0f, 10.0f });
    settle();
    EXPECT_TRUE (store().getRows()[1].mute);
    EXPECT_EQ (undoSteps (p), u8 ("Mute MOD 2 > MASTER \xc2\xb7 VOL"));
    // One active row is left, so there is nothing to combine.
    EXPECT_FALSE (a->getTooltip().contains ("COMBINED"));
    EXPECT_TRUE (b->eye.muted && b->amount.muted);
    EXPECT_TRUE (b->getTooltip().contains (u8 ("\xe2\x80\x94 MUTED")));
    EXPECT_FALSE (b->rangeText.isEmpty());

    // The destination moving (automation) updates the range texts.
    const auto before = a->rangeText;
    // No row was edited here; the text has to follow the parameter's own value.
    setPlain ("master.vol", 0.1f);
    settle();
    EXPECT_NE (a->rangeText, before);

    // A KEY row names its key tracking.
    addRow (25, "filter.0.cutoff", 1.0f, true);
    ASSERT_EQ (panel->rowCount(), 3);
    EXPECT_TRUE (panel->getRow (2)->rangeText.startsWith ("KEY")) << panel->getRow (2)->rangeText;
    addRow (25, "op.B.pitch", 1.0f, true);
    ASSERT_EQ (panel->rowCount(), 4);
    // The expected text comes from the shared label function, so the matrix and that function
    // cannot drift apart.
    EXPECT_EQ (panel->getRow (3)->rangeText, varn::keyModLabel (1.0f, true, false));
    gallery ("rows-wide");
    panel->setBounds (0, 0, 520, 277);
    gallery ("rows-narrow");
}

TEST_F (MatrixPanel, AmountEditsAreOneStepEach)
{
    addRow (0, "filter.0.cutoff", 0.5f);
    auto& row = *panel->getRow (0);
    const auto label = u8 ("MOD 1 > FILTER01 \xc2\xb7 CUTOFF");
    EXPECT_EQ (row.assignmentLabel(), label);

    // A drag: the whole sweep is one step, and the row is the same row afterwards.
    // The whole range (2) in one drag extent: a quarter of it takes the depth from 0.5 to 0.
    const float extent = (float) row.amount.getMouseDragSensitivity();
    // The slider covers -1 to 1 over one extent, so a quarter of it to the left takes away 0.5.
    dragSlider (row.amount, 40.0f, -extent * 0.25f);
    settle();
    // The edit makes the panel hear from the store, yet the row must remain the same object, since
    // the references to it stay in use.
    EXPECT_EQ (panel->getRow (0), &row);
    EXPECT_NEAR (store().getRows()[0].depth, 0.0f, 0.02f);
    EXPECT_FALSE (store().isGestureOpen());
    // The text lists the whole history, so equality also shows that there is no second step.
    EXPECT_EQ (undoSteps (p), ("Mod depth " + label).toStdString());

    // Typed values: 150 is clamped, text without a number is refused.
    p.undoManager.clearUndoHistory();
    EXPECT_TRUE (row.amount.onDoubleClick != nullptr);
    // The hook is called directly; the entry box it opens is then found through the row.
    row.amount.onDoubleClick();
    auto* box = varn::valuegest::currentBox (row);
    ASSERT_NE (box, nullptr);
    box->setText ("150");
    box->close (true);
    settle();
    // Typed numbers are percentages, so 150 would be 1.5 and is held at 1.
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    row.amount.onDoubleClick();
    box = varn::valuegest::currentBox (row);
    ASSERT_NE (box, nullptr);
    box->setText ("lots");
    box->close (true);
    settle();
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);

    // Alt-click: back to 0 as one step.
    row.amount.onAltClick();
    settle();
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 0.0f);
    // Two steps are left, the typed 150 and the reset to 0; the refused text added none.
    EXPECT_EQ (undoSteps (p), ("Mod depth " + label + " | Mod depth " + label).toStdString());

    // ± key: the store's plain step, the key's text and the slider follow.
    p.undoManager.clearUndoHistory();
    // triggerClick only posts the click, so nothing has happened until settle delivers it.
    row.bipolarKey.triggerClick();
    settle();
    EXPECT_TRUE (store().getRows()[0].bipolar);
    EXPECT_EQ (row.bipolarKey.getButtonText(), u8 ("\xc2\xb1"));
    EXPECT_TRUE (row.amount.bipolar);
    EXPECT_EQ (undoSteps (p), "Mod matrix");
    p.undoManager.undo();
    settle();
    // The key's text changes back without a click, so it must be taken from the store and not
    // toggled by the button.
    EXPECT_EQ (row.bipolarKey.getButtonText(), "+");
}

TEST_F (MatrixPanel, RemoveShowsTheUndoToast)
{
    addRow (0, "filter.0.cutoff");
    addRow (3, "master.vol");
    panel->getRow (0)->removeKey.triggerClick();
    settle();
    ASSERT_EQ (store().size(), 1);
    // The surviving row moved up to index 0 and must show its own source, not that of the deleted
    // one.
    EXPECT_EQ (panel->getRow (0)->source, 3);
    EXPECT_TRUE (host.feedback.isUndoToast());
    EXPECT_EQ (host.feedback.getToastText(), u8 ("DELETED MOD 1 > FILTER01 \xc2\xb7 CUTOFF  \xc2\xb7  UNDO"));
    p.undoManager.undo();
    settle();
    EXPECT_EQ (store().size(), 2);
    EXPECT_EQ (panel->rowCount(), 2);
}

TEST_F (MatrixPanel, ADragKeepsItsOwnRowWhileTheStoreChanges)
{
    addRow (0, "master.vol", 0.0f);
    addRow (1, "filter.0.cutoff", 0.0f);
    addRow (2, "filter.1.cutoff", 0.0f);
    auto* dragged = panel->getRow (1);
    juce::Component& slider = dragged->amount;
    const juce::Point<float> from { 40.0f, 11.0f };
    // A tenth of the width for each move keeps the three moves well inside the slider's range.
    const float step = (float) dragged->amount.getWidth() * 0.1f;

    slider.mouseDown (mouseAt (slider, from));
    slider.mouseDrag (mouseAt (slider, from.translated (step, 0.0f), {}, from));
    EXPECT_TRUE (dragged->dragging);

    // Row 0 goes (a state load) before the panel hears of it: the next move still edits the
    // dragged row's own pair, now at index 0.
    loadRows (withoutRow (store().serialiseAssignRows(), 0));
    // The panel has not been told yet, so the row still believes it is at index 1. The edit has to
    // find its row by source and destination; going by the index would change the wrong one.
    slider.mouseDrag (mouseAt (slider, from.translated (2.0f * step, 0.0f), {}, from));
    ASSERT_EQ (store().size(), 2);
    EXPECT_EQ (store().getRows()[0].target, "filter.0.cutoff");
    EXPECT_GT (store().getRows()[0].depth, 0.05f);
    EXPECT_FLOAT_EQ (store().getRows()[1].depth, 0.0f) << "the row that moved up is untouched";

    // The rebuild keeps the dragged row itself, so the drag goes on.
    settle();
    // The slider under the pointer belongs to this row, so replacing the object would cut the drag
    // off. Only its index changes.
    EXPECT_EQ (panel->getRow (0), dragged);
    EXPECT_EQ (dragged->index, 0);
    slider.mouseDrag (mouseAt (slider, from.translated (3.0f * step, 0.0f), {}, from));
    slider.mouseUp (mouseAt (slider, from.translated (3.0f * step, 0.0f), {}, from));
    settle();
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_GT (store().getRows()[0].depth, 0.1f);

    // Its own row deleted under an open drag (an undo elsewhere): the drag ends cleanly.
    slider.mouseDown (mouseAt (slider, from));
    slider.mouseDrag (mouseAt (slider, from.translated (step, 0.0f), {}, from));
    EXPECT_TRUE (store().isGestureOpen());
    // After the earlier removal the dragged row is at index 0, so this takes away the row being
    // edited.
    loadRows (withoutRow (store().serialiseAssignRows(), 0));
    // Taken before the panel reacts, to show that closing the gesture writes nothing back and does
    // not revive the deleted row.
    const auto rowsNow = rowsText (store().serialiseAssignRows());
    settle();
    EXPECT_FALSE (store().isGestureOpen());
    // The dragged row has left the list, so neither it nor its slider is touched from here on.
    EXPECT_EQ (panel->rowCount(), 1);
    EXPECT_EQ (rowsText (store().serialiseAssignRows()), rowsNow);
}

TEST_F (MatrixPanel, DropsAndEmptySlots)
{
    addRow (0, "filter.0.cutoff");
    addRow (25, "filter.1.cutoff", 1.0f, true);
    juce::Component dummy;
    const auto drop = [&] (const juce::String& text, juce::Point<int> at)
    {
        juce::DragAndDropTarget::SourceDetails details (text, &dummy, at);
        // Interest depends on the prefix alone: "mod:32" is accepted as a drag although its drop
        // changes nothing.
        EXPECT_TRUE (panel->isInterestedInDragSource (details) == text.startsWith ("mod:"));
        panel->itemDragEnter (details);
        panel->itemDropped (details);
        settle();
    };
    const auto onRow0 = panel->getRow (0)->getBounds().getCentre();

    panel->itemDragEnter ({ "mod:3", &dummy, onRow0 });
    EXPECT_TRUE (panel->isDragHovering());
    EXPECT_EQ (panel->getHoverRow(), 0);
    gallery ("drop-on-row");
    panel->itemDragExit ({ "mod:3", &dummy, onRow0 });
    EXPECT_FALSE (panel->isDragHovering());

    // Sources run from 0 to 31, so 32 and -1 are just outside on either side.
    drop ("mod:32", onRow0);
    drop ("mod:-1", onRow0);
    drop ("fx:3", onRow0);
    EXPECT_EQ (store().getRows()[0].modIdx, 0);
    EXPECT_FALSE (caught.open);
    // KEY is already used in row 1, but on another destination, so the pair is new and the drop is
    // taken.
    drop ("mod:25", onRow0);
    EXPECT_EQ (store().getRows()[0].modIdx, 25);
    // Without a number the source reads as 0, which is MOD 1.
    drop ("mod:", panel->getRow (1)->getBounds().getCentre());
    EXPECT_EQ (store().getRows()[1].modIdx, 0);

    // On empty space: the destination popup of a new MOD 4 row.
    drop ("mod:3", { 300, 200 });
    // The source came with the drop, so only the destination is asked for. The point is in slot 5:
    // 44 + 5 x 30 = 194.
    ASSERT_TRUE (caught.open);
    choose ("OUT / OUT B");
    ASSERT_EQ (store().size(), 3);
    EXPECT_EQ (store().getRows()[2].modIdx, 3);
    EXPECT_EQ (store().getRows()[2].target, "out.B");

    // Empty slots: the gap between two does nothing, a body starts a row, a full store none.
    juce::Component& c = *panel;
    // An offset of 28 is past the 27 of a slot's body and inside the gap of 3; the offset of 5
    // below is on the body.
    click (c, { 300.0f, 44.0f + 30.0f * 4 + 28.0f });
    EXPECT_FALSE (caught.open);
    click (c, { 300.0f, 44.0f + 30.0f * 4 + 5.0f });
    EXPECT_TRUE (caught.open);
    // This popup is never answered, so the flag is cleared by hand; otherwise the next check would
    // see it.
    caught.open = false;
    // 20 is above the first row at 44, and the next click lands on a row that is taken; neither
    // may start a new one.
    click (c, { 300.0f, 20.0f });
    click (c, onRow0.toFloat());
    EXPECT_FALSE (caught.open);

    juce::Array<juce::var> full;
    for (int i = 0; i < varn::ModAssignStore::maxRows; ++i)
    {
        auto* o = new juce::DynamicObject();
        // 32 sources on eight destinations, harm.A.1 to harm.A.8, fill the 256 rows without
        // repeating a pair.
        o->setProperty ("modIdx", i % 32);
        o->setProperty ("target", "harm.A." + juce::String (i / 32 + 1));
        o->setProperty ("depth", 0.5);
        full.add (juce::var (o));
    }
    loadRows (full);
    settle();
    ASSERT_EQ (store().size(), 256);
    // A row past the end leads to the last page, so the lowest rows are in view for the click.
    panel->scrollToRow (300);
    click (c, { 300.0f, 44.0f + 30.0f * 6 + 5.0f });
    EXPECT_FALSE (caught.open);
}

TEST_F (MatrixPanel, Pictures)
{
    gallery ("empty");
    addRow (0, "filter.0.cutoff", 0.6f);
    addRow (9, "master.vol", -0.3f, false, true);
    addRow (12, "op.A.semi", 0.25f, true);
    addRow (17, "fx.0.mix", 1.0f);
    // Only source 17 gets another name, the rest fall through to the built-in ones. The rows exist
    // already, so they have to be told to read their names again.
    panel->sourceNameFor = [] (int s) { return s == 17 ? juce::String ("WOBBLE") : varn::modSourceName (s); };
    panel->refreshSourceNames();
    EXPECT_EQ (panel->getRow (3)->sourceName, "WOBBLE");
    EXPECT_TRUE (panel->getRow (3)->getTooltip().startsWith ("WOBBLE"));

    // Muted rows draw faded: the eye's slash instead of the pupil.
    const auto img = paintComponentToImage (*panel, 1.0f);
    // A loose limit that shows the panel drew something; how the muted row looks is left to the
    // gallery picture.
    EXPECT_GT (countChangedPixels (img), 1000);
    gallery ("rows-muted-and-named");
}
