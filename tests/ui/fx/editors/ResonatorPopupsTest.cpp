// The RESONATOR editor's popups on a real strip: what the key popup, the SHAPE menu, the
// filter menu and the visual's menu offer, the GAIN / FINE drag rows (live changes without
// undo, one step at the release), the typed GAIN / FINE and the menu results as named steps.
// (The menus shown as real windows are in tests/ui/window.)
#include "../PageFixture.h"

#include "params/FxValueUnits.h"
#include "processor/ResonatorEditing.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"
#include "ui/base/ValueEntry.h"
#include "ui/fx/editors/ResonatorEditor.h"
#include "ui/fx/editors/ResonatorPopups.h"

using namespace varn;
using namespace varn::test;

namespace
{
// A flat copy of one menu item, so the tests can compare ids, ticks and texts after the iterator
// is gone. The members are filled by position in rowsOf, so their order here must match the braces
// there.
struct Row
{
    int id = 0;
    juce::String text;
    bool enabled = false, ticked = false, header = false, separator = false, breakAfter = false;
    // Not owned. The menu item holds the reference-counted component, so this pointer is good as
    // long as some copy of the menu lives.
    juce::PopupMenu::CustomComponent* custom = nullptr;
};

// Walks the top level in display order. Headers and separators get rows too, which is why the
// tests can index rows[0] or compare rows.size().
std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // next() comes before the first getItem(), since the iterator starts ahead of the first item.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator,
                          item.shouldBreakAfter, item.customComponent.get() });
    }
    return rows;
}

// Headers and separators are skipped so that their ids can't be mistaken for a choice. Null means
// the id isn't offered, which some tests assert. The pointer goes into the vector, so it dies when
// rows is reassigned or cleared.
const Row* find (const std::vector<Row>& rows, int id)
{
    for (const auto& r : rows)
        if (r.id == id && ! r.header && ! r.separator)
            return &r;
    return nullptr;
}

// The section titles in menu order. Comparing the whole array catches a missing, extra or
// reordered section in one check.
juce::StringArray headers (const std::vector<Row>& rows)
{
    juce::StringArray out;
    for (const auto& r : rows)
        if (r.header)
            out.add (r.text);
    return out;
}

// Drives the strip in slot 0 without opening a menu window: a test builds a menu, reads its rows,
// and then either passes an id to the matching handler or sends mouse events straight to a custom
// row.
struct ResonatorPopups : public ResonatorPageFixture
{
    // The menu's rows; the menu is kept so that its custom rows live on.
    std::vector<juce::PopupMenu> kept;
    // The rows are read from the stored menu, not from the argument. When kept grows the menus may
    // move, but the custom components are separate heap objects, so the pointers in earlier rows
    // stay good.
    std::vector<Row> menuRows (juce::PopupMenu menu)
    {
        kept.push_back (std::move (menu));
        return rowsOf (kept.back());
    }
    FxSlotStrip::ResOverlay& overlay() { return *strip().resOverlay; }
    palix::ResonatorModel model() { return proc->getFxResonatorModel (0); }
    // The name of the step that the next undo would take back; it is empty while there is none.
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    // Counts the steps that can be undone. Live changes leave it alone, so a test can tell a
    // preview from a commit.
    int steps() { return proc->undoManager.getUndoDescriptions().size(); }
    // Puts a starting state in place without adding an undo step, so the counts in the tests begin
    // at what the test itself does. The refresh is needed for the overlay to show the new model
    // before a menu is built from it.
    void setModel (const palix::ResonatorModel& m)
    {
        proc->setFxResonatorModel (0, m, false);
        strip().refreshResonatorOverlay();
    }

    // The key popup's drag row (GAIN 170, FINE 171), laid out as the menu shows it.
    FxSlotStrip::ResDragRow& dragRow (const std::vector<Row>& rows, int id)
    {
        // The id must be in the rows and must belong to a drag row; find's result is used without
        // a check. The row is sized by hand because no window lays it out, and 22 px high puts the
        // press at y 11 in its middle.
        auto* row = dynamic_cast<FxSlotStrip::ResDragRow*> (find (rows, id)->custom);
        row->setSize (150, 22);
        return *row;
    }
    // Press at y 11, move by each of the offsets in turn, release.
    static void drag (FxSlotStrip::ResDragRow& row, std::initializer_list<float> moves, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> down { 60.0f, 11.0f };
        row.mouseDown (makeMouseEvent (row, { down, mods }));
        auto p = down;
        for (float dy : moves)
        {
            p.y += dy;
            // The press position goes along with every later event, so the row can measure the
            // distance from where the button went down.
            row.mouseDrag (makeMouseEvent (row, { p, mods, down, true }));
        }
        row.mouseUp (makeMouseEvent (row, { p, mods, down, true }));
    }
};
} // namespace

TEST_F (ResonatorPopups, OverlayMenusAreConnected)
{
    auto& o = overlay();
    EXPECT_TRUE (o.onHandleMenu && o.onShapeMenu && o.onFilterTypeMenu && o.onKeyMenu && o.onOtherRightClick);
}

TEST_F (ResonatorPopups, KeyPopupOffersWhatTheNoteAllows)
{
    // The default MINOR 7: five lit, each on its own key, gains and fines at 0.
    auto rows = menuRows (strip().buildResonatorKeyMenu (1));
    // An ASSERT, since rows[0] is read right after it.
    ASSERT_GE (rows.size(), 10u);
    auto* header = dynamic_cast<FxSlotStrip::ResMenuHeader*> (rows[0].custom);
    ASSERT_NE (header, nullptr);
    EXPECT_FALSE (rows[0].enabled);
    // fromUTF8 is needed because juce::String's plain char constructor takes ASCII text only.
    EXPECT_EQ (header->caption, juce::String::fromUTF8 ("II \xc2\xb7 ") + midiNoteNameFlat (overlay().keyOfResonator (1)));
    int w = 0, h = 0;
    header->getIdealSize (w, h);
    EXPECT_EQ (h, 18);
    EXPECT_NE (dynamic_cast<FxSlotStrip::ResDragRow*> (find (rows, 170)->custom), nullptr);
    EXPECT_NE (dynamic_cast<FxSlotStrip::ResDragRow*> (find (rows, 171)->custom), nullptr);
    EXPECT_EQ (headers (rows), juce::StringArray ({ "SIDE" }));
    // The side ids are 180 plus the side stored in the note, so 182 stands for side 2, R.
    EXPECT_FALSE (find (rows, 180)->ticked);
    EXPECT_TRUE (find (rows, 181)->ticked);        // II sits on L
    EXPECT_EQ (find (rows, 182)->text, "R");
    EXPECT_FALSE (find (rows, 183)->enabled);       // nothing to reset
    EXPECT_TRUE (find (rows, 184)->enabled);
    EXPECT_EQ (find (rows, 185), nullptr);          // alone on its key

    // With one note left, OFF must be refused, and a fine of 12 with the gain still at 0 is enough
    // to enable the reset.
    auto m = model();
    m.count = 1;
    m.notes[0].fine = 12;
    setModel (m);
    rows = menuRows (strip().buildResonatorKeyMenu (0));
    EXPECT_FALSE (find (rows, 184)->enabled);       // the last note stays on
    EXPECT_TRUE (find (rows, 183)->enabled);
}

TEST_F (ResonatorPopups, NextOnThisKeyCyclesThroughTheSharers)
{
    // Note indices count from 0 while the texts use Roman numerals: the next after index 2 is
    // index 3, shown as IV. Index 4 wraps round to 0.
    auto m = model();
    m.applyShape (11); // UNISON SPREAD: all five on one key, spread by their fine tune
    setModel (m);
    EXPECT_EQ (strip().nextResonatorOnKey (0), 1);
    EXPECT_EQ (strip().nextResonatorOnKey (3), 4);
    EXPECT_EQ (strip().nextResonatorOnKey (4), 0);
    const auto rows = menuRows (strip().buildResonatorKeyMenu (2));
    ASSERT_NE (find (rows, 185), nullptr);
    EXPECT_EQ (find (rows, 185)->text, "NEXT ON THIS KEY: IV");

    // Back in the default chord no other note shares the key, and -1 says so.
    setModel (palix::ResonatorModel {});
    EXPECT_EQ (strip().nextResonatorOnKey (2), -1);
}

TEST_F (ResonatorPopups, KeyPopupItemsAreNamedSteps)
{
    strip().handleResonatorKeyMenu (1, 182);
    EXPECT_EQ (lastStep(), "RESONATOR: II SIDE R");
    EXPECT_EQ (model().notes[1].side, 2);
    // The overlay must already show the change, without waiting for a feed tick.
    EXPECT_EQ (overlay().viewState().model.notes[1].side, 2);

    strip().handleResonatorKeyMenu (1, 182);          // no change, no step
    EXPECT_EQ (steps(), 1);

    // The setter takes decibels, while the model's gain counts half decibels, as in the drag test
    // where 10 reads +5.0dB.
    ASSERT_TRUE (proc->setResonatorNoteGain (0, 2, 3.0f));
    EXPECT_EQ (lastStep(), "RESONATOR: III GAIN +3.0dB");
    strip().handleResonatorKeyMenu (2, 183);
    EXPECT_EQ (lastStep(), "RESONATOR: III RESET GAIN + FINE");
    EXPECT_EQ (model().notes[2].gain, 0);

    // The key is read before the note is turned off, because the step is named after the key and
    // index 4 is gone afterwards: the count falls from 5 to 4.
    const int key = overlay().keyOfResonator (4);
    strip().handleResonatorKeyMenu (4, 184);
    EXPECT_EQ (lastStep(), "RESONATOR: " + midiNoteNameFlat (key) + " OFF");
    EXPECT_EQ (model().count, 4);

    const int before = steps();
    strip().handleResonatorKeyMenu (0, 170);          // the drag rows' ids pick nothing
    strip().handleResonatorKeyMenu (0, 185);          // no sharer: nothing posted
    EXPECT_EQ (steps(), before);
}

// One row goes through a whole series of gestures, each starting from the gain the last one left.
// The scale is 2 px for a half decibel, counted from where the drag starts and not from the press,
// so 3 px and then 20 px give 10 steps, +5.0 dB.
TEST_F (ResonatorPopups, GainRowDragsLiveAndCommitsOnce)
{
    auto rows = menuRows (strip().buildResonatorKeyMenu (0));
    auto& gain = dragRow (rows, 170);
    EXPECT_EQ (gain.valueText(), "0.0DB");

    // Up 2 px (below the 3 px start), then 3 to start, then 20: ten half-decibel steps.
    const juce::Point<float> down { 60.0f, 11.0f };
    gain.mouseDown (makeMouseEvent (gain, { down }));
    // From y 11 to 9 is 2 px, so this still counts as a press that hasn't moved.
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 9.0f }, {}, down, true }));
    EXPECT_FALSE (gain.dragging);
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 8.0f }, {}, down, true }));
    EXPECT_TRUE (gain.dragging);
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, -12.0f }, {}, down, true }));
    EXPECT_EQ (model().notes[0].gain, 10);                        // live, no step yet
    EXPECT_EQ (overlay().viewState().model.notes[0].gain, 10);
    EXPECT_EQ (strip().resonatorCopy.notes[0].gain, 10);           // the visual follows too
    EXPECT_EQ (gain.valueText(), "+5.0DB");
    EXPECT_EQ (steps(), 0);
    gain.mouseUp (makeMouseEvent (gain, { { 60.0f, -12.0f }, {}, down, true }));
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "RESONATOR: I GAIN +5.0dB");

    // From 10, 40 px up would add 20 steps and reach 30; the range stops it at 12, which is +6 dB.
    drag (gain, { -3.0f, -40.0f });                               // stops at +6 dB
    EXPECT_EQ (model().notes[0].gain, 12);
    EXPECT_EQ (lastStep(), "RESONATOR: I GAIN +6.0dB");
    EXPECT_EQ (steps(), 2);

    // The value really changes on the way, 5 steps down to 7 and back to 12. The release compares
    // with the value at the press, so a round trip leaves no entry in the undo list.
    drag (gain, { 3.0f, 10.0f, -10.0f });                         // back where it began: no step
    EXPECT_EQ (model().notes[0].gain, 12);
    EXPECT_EQ (steps(), 2);

    // The same 10 px that make 5 steps without SHIFT make one here, from 12 to 11.
    drag (gain, { 3.0f, 10.0f }, juce::ModifierKeys::shiftModifier); // SHIFT: one step per 10 px
    EXPECT_EQ (model().notes[0].gain, 11);
    EXPECT_EQ (lastStep(), "RESONATOR: I GAIN +5.5dB");

    // Undo changes the processor's model. The strip's own copy and the overlay are brought up to
    // date by the next pushResonatorFrame, so it is called by hand before they are checked.
    proc->undoManager.undo();
    EXPECT_EQ (model().notes[0].gain, 12);
    strip().pushResonatorFrame();                                  // the feed tick takes the undone model
    EXPECT_EQ (strip().resonatorCopy.notes[0].gain, 12);
    EXPECT_EQ (overlay().viewState().model.notes[0].gain, 12);

    // ALT: no drag; a click without a move resets to 0 dB, however long the button is held.
    drag (gain, { -3.0f, -10.0f }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (model().notes[0].gain, 12);
    // The release is at the press position again, so the row has to remember that the mouse moved;
    // comparing the two end points would take this for a click.
    drag (gain, { -30.0f, 30.0f }, juce::ModifierKeys::altModifier); // out and back: no reset either
    EXPECT_EQ (model().notes[0].gain, 12);
    gain.mouseDown (makeMouseEvent (gain, { down, juce::ModifierKeys::altModifier }));
    varn::test::MouseAt up { down, juce::ModifierKeys::altModifier, down };
    up.heldMs = 400;
    gain.mouseUp (makeMouseEvent (gain, up));
    EXPECT_EQ (model().notes[0].gain, 0);
    EXPECT_EQ (lastStep(), "RESONATOR: I GAIN 0.0dB");

    // A drag whose release never arrived (the window lost the mouse) is its own step at the
    // next press.
    const int n = steps();
    // The value runs from 0 to 10 live and is left uncommitted; the second press must commit it
    // under its own name before a new gesture begins.
    gain.mouseDown (makeMouseEvent (gain, { down }));
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 8.0f }, {}, down, true }));
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, -12.0f }, {}, down, true }));
    gain.mouseDown (makeMouseEvent (gain, { down }));
    EXPECT_EQ (steps(), n + 1);
    EXPECT_EQ (lastStep(), "RESONATOR: I GAIN +5.0dB");
    // The second gesture never moved, so its release adds nothing.
    gain.mouseUp (makeMouseEvent (gain, { down }));
    EXPECT_EQ (steps(), n + 1);
}

// Destroying a row in mid-drag must commit the value it has reached. Here 3 px down start the drag
// and 10 px more give 5 steps, -5 or -2.5 dB.
TEST_F (ResonatorPopups, MenuClosedMidDragStillMakesTheStep)
{
    auto rows = menuRows (strip().buildResonatorKeyMenu (3));
    auto& gain = dragRow (rows, 170);
    const juce::Point<float> down { 60.0f, 11.0f };
    gain.mouseDown (makeMouseEvent (gain, { down }));
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 14.0f }, {}, down, true }));
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 24.0f }, {}, down, true }));
    EXPECT_EQ (model().notes[3].gain, -5);
    EXPECT_EQ (steps(), 0);
    // The raw pointers go first, then the menu that keeps the components alive. From kept.clear()
    // on, gain refers to a destroyed row and must not be used.
    rows.clear();
    kept.clear();                                                  // the menu and its rows go
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "RESONATOR: IV GAIN -2.5dB");
}

// With all five notes on one key, their fine tunes set their order, so a long drag passes a
// neighbour. The row must go on editing the note it began with, whatever the order would be.
TEST_F (ResonatorPopups, FineRowKeepsTheNoteInPlaceWhileDragging)
{
    auto m = model();
    m.applyShape (11);
    setModel (m);
    const auto before = model();
    auto rows = menuRows (strip().buildResonatorKeyMenu (1));
    auto& fine = dragRow (rows, 171);
    // Taken before the drag, since the expected result is worked out from it.
    const int start = before.notes[1].fine;
    EXPECT_EQ (fine.valueText(), palix::formatCents (start));

    // Far past the next note's fine tune: the note keeps its index until the release.
    drag (fine, { 3.0f, 60.0f });
    // The step's name is checked instead of notes[1], because the note may have another index once
    // the release has sorted it in.
    EXPECT_EQ (steps(), 1);
    EXPECT_TRUE (lastStep().startsWith ("RESONATOR: II FINE "));
    // 60 px at 2 px a cent is 30 cents down, held within -50 to 50.
    EXPECT_EQ (lastStep(), "RESONATOR: II FINE " + palix::formatCents (juce::jlimit (-50, 50, start - 30)));

    // Down and back to the start, so the count stays at the one step made above.
    drag (fine, { 3.0f, 60.0f, -60.0f });
    EXPECT_EQ (steps(), 1);
}

TEST_F (ResonatorPopups, TypedGainAndFine)
{
    using F = FxSlotStrip::ResNoteField;
    // One typed text with the answer expected from applyResNoteText and the note's values
    // afterwards; gain is in half decibels, fine in cents.
    struct Case
    {
        F field;
        const char* text;
        bool taken;
        int gain, fine;
    };
    // Numbers out of range are clamped and still taken: 80 becomes 50, and -30 dB becomes -48 half
    // steps, which is -24 dB. Text that gives no finite number, -INF included, is refused and
    // leaves the note at 0.
    const Case cases[] = {
        { F::fine, "+7", true, 0, 7 },     { F::fine, "80", true, 0, 50 },  { F::fine, "-12 ct", true, 0, -12 },
        { F::fine, "abc", false, 0, 0 },   { F::fine, "-INF", false, 0, 0 }, { F::gain, "-30", true, -48, 0 },
        { F::gain, "+1.5db", true, 3, 0 }, { F::gain, "-INF", false, 0, 0 }, { F::gain, "", false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // A fresh model for each case, so a refused text can't pass on a value left by the one
        // before.
        setModel (palix::ResonatorModel {});
        EXPECT_EQ (strip().applyResNoteText (0, c.field, c.text), c.taken) << c.text;
        EXPECT_EQ (model().notes[0].gain, c.gain) << c.text;
        EXPECT_EQ (model().notes[0].fine, c.fine) << c.text;
    }
    // The last text taken was +1.5db. The refused ones after it and the resets between cases add
    // no step.
    EXPECT_EQ (lastStep(), "RESONATOR: I GAIN +1.5dB");
}

TEST_F (ResonatorPopups, TypeInBoxOpensOnTheKey)
{
    auto rows = menuRows (strip().buildResonatorKeyMenu (2));
    // The double click only posts the request, so the box must not exist until the messages are
    // delivered.
    dragRow (rows, 170).mouseDoubleClick (makeMouseEvent (dragRow (rows, 170), { { 60.0f, 11.0f } }));
    EXPECT_EQ (valuegest::currentBox (strip()), nullptr);     // posted, not opened yet
    deliverPendingMessages();
    auto* box = valuegest::currentBox (strip());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &strip());
    // keyRect counts keys from the left edge of the view, so the view's start is taken off the key
    // number first.
    const auto key = overlay().keyRect (overlay().keyOfResonator (2) - overlay().getViewStart()).getCentre();
    // The box is 54 by 17 and centred on the key: 27 is half its width and 8 half its height,
    // rounded down.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> ((int) std::round (key.x - 27.0f), (int) std::round (key.y - 8.0f), 54, 17));
    EXPECT_EQ (box->getText(), "0.0DB");
    EXPECT_TRUE (box->getTooltip().startsWith ("TYPE A GAIN"));
    box->setText ("-3", false);
    // close (true) takes the typed text, so -3 becomes a named step; close (false) further down
    // drops it.
    box->close (true);
    EXPECT_EQ (lastStep(), "RESONATOR: III GAIN -3.0dB");
    // Lets whatever the close has posted run before the next box is opened and looked up.
    deliverPendingMessages();

    strip().showResNoteEditor (2, FxSlotStrip::ResNoteField::fine);
    box = valuegest::currentBox (strip());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "0 CT");
    EXPECT_TRUE (box->getTooltip().startsWith ("TYPE A FINE TUNE"));
    box->close (false);
    deliverPendingMessages();

    setRaw (*proc, "fx.0.p9", 1.0f);                             // FREE: no box
    strip().showResNoteEditor (2, FxSlotStrip::ResNoteField::fine);
    EXPECT_EQ (valuegest::currentBox (strip()), nullptr);
}

// A preset's id is 1000 plus its shape index. The first column holds the chords, 1000 to 1010, the
// second the stacks, 1011 to 1017.
TEST_F (ResonatorPopups, ShapeMenuListsThePresetsOfTheSource)
{
    auto rows = menuRows (strip().buildResonatorTuningsMenu());
    EXPECT_EQ (headers (rows), juce::StringArray ({ "CHORDS OVER I", "STACKS OVER I" }));
    ASSERT_NE (find (rows, 1010), nullptr);
    EXPECT_TRUE (find (rows, 1010)->breakAfter);              // a second column follows
    // rows is captured by reference, so after rows is reassigned the same lambda reads the new
    // menu. It needs an id that exists, since find's result is used directly.
    auto hintOf = [&] (int id) { return dynamic_cast<FxSlotStrip::ResMenuRow*> (find (rows, id)->custom); };
    EXPECT_EQ (hintOf (1000)->hint, "+4 +7 +12 +16");
    EXPECT_EQ (hintOf (1000)->label, "MAJOR");
    EXPECT_TRUE (hintOf (1005)->ticked);                       // the default MINOR 7
    EXPECT_FALSE (hintOf (1000)->ticked);
    EXPECT_EQ (hintOf (1011)->hint, juce::String::fromUTF8 ("\xc2\xb1 CT"));
    EXPECT_EQ (hintOf (1017)->hint, "-12 -12 -24 -24");
    EXPECT_EQ (find (rows, 1018), nullptr);
    EXPECT_EQ (find (rows, 12)->text, "LEARN FROM KEYS");
    EXPECT_EQ (find (rows, 13)->text, "RESET PITCHES");
    int w = 0, h = 0;
    hintOf (1000)->getIdealSize (w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (168, 22));

    // The same ids stand for other presets once the source is 2: 1000 was MAJOR with +4 +7 +12 +16
    // and is now 1 3 5. This list is shorter and ends at 1006, in one column without a break.
    auto m = model();
    m.source = 2;
    m.applyShape (0);
    setModel (m);
    rows = menuRows (strip().buildResonatorTuningsMenu());
    EXPECT_EQ (headers (rows), juce::StringArray ({ "DEGREES OVER I" }));
    EXPECT_EQ (hintOf (1000)->hint, "1 3 5");
    EXPECT_EQ (hintOf (1006)->hint, "1 8 8 15 15");
    EXPECT_TRUE (hintOf (1000)->ticked);
    EXPECT_EQ (find (rows, 1007), nullptr);
    for (const auto& r : rows)
        EXPECT_FALSE (r.breakAfter);
}

// Arming LEARN isn't an edit, so it makes no step. It outlives a dismissed menu and ends when a
// preset is picked.
TEST_F (ResonatorPopups, ShapeMenuResults)
{
    auto& o = overlay();
    // The flag is set by hand because no real menu is opened here; the handler has to clear it for
    // every result tried, the dismissal included.
    o.setShapeMenuOpen (true);
    strip().handleResonatorTuningsMenu (12);
    EXPECT_FALSE (o.shapeMenuOpen());
    EXPECT_TRUE (strip().learnArmed);
    EXPECT_EQ (o.shapeLabel(), "PLAY A CHORD");
    auto rows = menuRows (strip().buildResonatorTuningsMenu());
    EXPECT_EQ (find (rows, 12)->text, "LEARN FROM KEYS (PLAY A CHORD)");
    EXPECT_TRUE (find (rows, 12)->ticked);
    EXPECT_EQ (steps(), 0);

    o.setShapeMenuOpen (true);
    strip().handleResonatorTuningsMenu (0);                    // dismissed: the flag only
    EXPECT_FALSE (o.shapeMenuOpen());
    EXPECT_TRUE (strip().learnArmed);

    strip().handleResonatorTuningsMenu (1003);
    EXPECT_FALSE (strip().learnArmed);
    EXPECT_EQ (lastStep(), "RESONATOR: SHAPE SUS4");
    EXPECT_EQ (o.shapeLabel(), "SHAPE: SUS4");

    strip().handleResonatorTuningsMenu (13);
    EXPECT_EQ (lastStep(), "RESONATOR: RESET PITCHES");
    EXPECT_EQ (model().shape, 5);                              // MINOR 7 again
}

// The ids are the filter type plus 1, because JUCE returns 0 for a dismissed menu. Type 2 is
// therefore id 3, the third row.
TEST_F (ResonatorPopups, FilterMenuTicksTheType)
{
    auto m = model();
    m.filterType = 2;
    setModel (m);
    const auto rows = menuRows (strip().buildResonatorFilterMenu());
    ASSERT_EQ (rows.size(), 4u);
    const char* texts[] = { "LP  LOW PASS", "BP  BAND PASS", "HP  HIGH PASS", "NOTCH" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rows[(size_t) i].id, i + 1);
        EXPECT_EQ (rows[(size_t) i].text, texts[i]);
        EXPECT_EQ (rows[(size_t) i].ticked, i == 2);
    }
}

// The unit's items use ids from 100 up, so they share one handler with the visuals items, which
// keep the low ids.
TEST_F (ResonatorPopups, VisualMenuStartsWithTheUnitsItems)
{
    auto rows = menuRows (strip().buildVisualsMenu());
    EXPECT_EQ (headers (rows), juce::StringArray ({ "GLIDE", "DRIVE", "NOTES FOLLOWED", "VISUALS" }));
    EXPECT_EQ (find (rows, 103)->text, "300 MS");
    EXPECT_TRUE (find (rows, 101)->ticked);                    // the model's 30 MS
    EXPECT_EQ (find (rows, 142)->text, "MEDIUM");
    EXPECT_TRUE (find (rows, 131)->ticked);
    EXPECT_FALSE (find (rows, 130)->ticked);

    strip().handleVisualsMenuResult (142);
    EXPECT_EQ (lastStep(), "RESONATOR: DRIVE MED");
    // DRIVE is kept in a plugin parameter and not in the resonator model, so the menu's tick has
    // to come from there. The tolerance covers the float conversion.
    EXPECT_NEAR (proc->parameters.getParameter ("fx.0.p6")->getValue(), 0.55f, 1.0e-4f);
    rows = menuRows (strip().buildVisualsMenu());
    EXPECT_TRUE (find (rows, 142)->ticked);
    EXPECT_FALSE (find (rows, 140)->ticked);

    // Glide ids are 100 plus the model's glide index, so 104 stores 4.
    strip().handleVisualsMenuResult (104);
    EXPECT_EQ (lastStep(), "RESONATOR: GLIDE 1 S");
    EXPECT_EQ (model().glide, 4);
    strip().handleVisualsMenuResult (130);
    EXPECT_EQ (lastStep(), "RESONATOR: KEYS AS PLAYED");
    EXPECT_FALSE (model().afterChain);
    const int before = steps();
    strip().handleVisualsMenuResult (150);                     // the unit's range, no item
    EXPECT_EQ (steps(), before);

    // A visuals id is its mode plus 1, so 4 gives mode 3.
    strip().handleVisualsMenuResult (4);                       // the visuals items still work
    EXPECT_EQ (proc->getFxVisualsSlotMode (0), 3);

    setRaw (*proc, "fx.0.p9", 1.0f);                           // FREE: no DRIVE
    rows = menuRows (strip().buildVisualsMenu());
    EXPECT_EQ (headers (rows), juce::StringArray ({ "GLIDE", "NOTES FOLLOWED", "VISUALS" }));
}

TEST_F (ResonatorPopups, RowPictures)
{
    // The rows alone, for machines without a display (the whole menus are pictured by the
    // real-window tests).
    auto shoot = [] (juce::Component& c, const char* state)
    {
        // The row has no parent to inherit a look from, so it is set here and taken off again
        // after the pictures, as the row lives on in kept.
        c.setLookAndFeel (VarnLookAndFeel::getShared().get());
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (writeGallery ("resonator-row", state, c, scale, chassis).existsAsFile());
        c.setLookAndFeel (nullptr);
    };
    auto rows = menuRows (strip().buildResonatorKeyMenu (0));
    auto& header = *find (rows, 179)->custom;
    // A component without a size has nothing to draw, and no menu window sets one here. These are
    // the sizes getIdealSize is tested for elsewhere: 18 high for a header, 168 by 22 for a shape
    // row.
    header.setSize (150, 18);
    shoot (header, "header");
    auto& gain = dragRow (rows, 170);
    // In the 150 by 22 row the well ends at x 145 and y 19, which leaves 5 px on the right and 3
    // px above and below.
    EXPECT_EQ (gain.valueWell(), juce::Rectangle<float> (87.0f, 3.0f, 58.0f, 16.0f));
    shoot (gain, "gain");
    // An open menu sets the highlight when the mouse is over the item; here it is set by hand.
    gain.setHighlighted (true);
    shoot (gain, "gain-highlighted");

    rows = menuRows (strip().buildResonatorTuningsMenu());
    // With the default model, 1005 is the ticked row and 1011 an unticked one, so the two ids
    // cover both looks.
    for (int id : { 1005, 1011 })
    {
        auto& row = *find (rows, id)->custom;
        row.setSize (168, 22);
        shoot (row, id == 1005 ? "shape-ticked" : "shape");
        row.setHighlighted (true);
        shoot (row, id == 1005 ? "shape-ticked-highlighted" : "shape-highlighted");
    }
}
