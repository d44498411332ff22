// The knob cell: its layouts (caption below, caption inside, stepper), the bipolar knob
// property, arrow and wheel steps, "mod:" drops, typed entry (one undo step, none for the
// opening text), alt-click reset, the CC badge, the ring drag on the cell, and the menu's
// callback once the cell is gone. Its states go to the gallery.
#include "ui/base/KnobCell.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/PeerPointer.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/ParameterMenu.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::deliverPendingMessages;
using varn::test::makeMouseEvent;
using varn::test::MouseAt;

// The button states passed to the hand-made mouse events. Shift selects the fine ring drag and alt
// the reset.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys altLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
const juce::String levelId = "op.A.level";

// A parameter id of the processor that satisfies the predicate (empty when none does).
juce::String findParameter (PALIXAudioProcessor& p, const std::function<bool (juce::RangedAudioParameter&)>& pred)
{
    // Returns the first match in the processor's own order and skips parameters that have no
    // range. Tests pick parameters by property this way, so they do not depend on a particular id.
    for (auto* base : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (base); ranged != nullptr && pred (*ranged))
            return ranged->getParameterID();
    return {};
}

// Holds the cells of a test and puts them into the fixture's host, next to its processor and
// store. Cells may be destroyed in the middle of a test, so a reference from makeCell is valid
// only until the vector is cleared.
class KnobCellTest : public varn::test::StoreFixture
{
protected:
    void TearDown() override
    {
        // The cells go first and the queue is run afterwards, so messages they left behind are
        // delivered while the processor and the window still exist.
        cells.clear();
        deliverPendingMessages();
    }

    // The number of steps that can be undone. Tests clear the history after their preparation, so
    // it counts only what they did themselves.
    int steps() { return proc().undoManager.getUndoDescriptions().size(); }

    varn::VarnKnobCell& makeCell (const juce::String& id, juce::Rectangle<int> bounds, bool caption = true)
    {
        // The vector holds pointers, so references to earlier cells survive when it grows.
        cells.push_back (std::make_unique<varn::VarnKnobCell> (proc().parameters, id, "Level"));
        auto& cell = *cells.back();
        // The caption flag is set before the bounds because the layout is worked out on resizing.
        // A mode flag changed later needs a new size or an explicit resized() to take effect.
        cell.showCaption = caption;
        host->addAndMakeVisible (cell);
        cell.setBounds (bounds);
        return cell;
    }

    juce::DragAndDropTarget::SourceDetails drop (const juce::String& text)
    {
        // The text travels as the drag's description, which is what the cell reads. The source
        // component and the position are only fillers.
        return { text, &stub, { 10, 10 } };
    }

    std::vector<std::unique_ptr<varn::VarnKnobCell>> cells;
};

TEST_F (KnobCellTest, LayoutsOfTheThreeModes)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    // The knob is centred across the cell: (60 - 22) / 2 = 19. In the lower cell it shrinks to 14,
    // and (60 - 14) / 2 = 23.
    EXPECT_EQ (cell.getKnob().getBounds(), juce::Rectangle<int> (19, 1, 22, 22));
    cell.setBounds (0, 0, 60, 20);
    EXPECT_EQ (cell.getKnob().getBounds(), juce::Rectangle<int> (23, 1, 14, 14));

    cell.showCaption = false;
    cell.centreLabel = true;
    // The size differs from the last one, so this call also lays the cell out again with the flags
    // just changed.
    cell.setBounds (0, 0, 40, 40);
    EXPECT_EQ (cell.getKnob().getBounds(), juce::Rectangle<int> (1, 1, 38, 38));
    EXPECT_EQ (cell.getKnob().getProperties()["centerLabel"].toString(), "Level");
    // A new caption must reach the knob's property at once, since no resize follows here.
    cell.setCaption ("Gain");
    EXPECT_EQ (cell.getKnob().getProperties()["centerLabel"].toString(), "Gain");

    cell.centreLabel = false;
    cell.stepper = true;
    cell.setBounds (0, 0, 50, 16);
    EXPECT_EQ (cell.getKnob().getBounds(), juce::Rectangle<int> (0, 0, 50, 16));
    EXPECT_TRUE ((bool) cell.getKnob().getProperties()["stepper"]);

    // With none of the modes the knob keeps what the owner gives it.
    auto& plain = makeCell (levelId, { 100, 0, 40, 40 }, false);
    plain.getKnob().setBounds (5, 5, 20, 20);
    // One pixel more width forces a layout pass. Without a size change the check below would pass
    // even if the cell did overwrite the owner's bounds.
    plain.setBounds (100, 0, 41, 40);
    EXPECT_EQ (plain.getKnob().getBounds(), juce::Rectangle<int> (5, 5, 20, 20));

    // The knob takes hits only inside its inner circle.
    auto& knob = makeCell (levelId, { 0, 50, 60, 40 }).getKnob();
    // The knob is 22 px wide with its centre at (11, 11). A point 9 px below the centre lies
    // within its bounds but is refused, which leaves the ring there to the cell.
    EXPECT_TRUE (knob.hitTest (11, 11));
    EXPECT_FALSE (knob.hitTest (1, 1));
    EXPECT_FALSE (knob.hitTest (11, 20));
}

// The caption offset moves the caption under the knob by whole pixels, up when negative.
TEST_F (KnobCellTest, CaptionOffsetMovesTheCaption)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    const auto captionBox = [&cell]
    {
        // Only the cell's own paint runs, so the child knob is not in the picture. At scale 4 one
        // unit is four image pixels: an offset of -1 moves the box by -4 and an offset of 2 by 8.
        return varn::test::changedBounds (varn::test::paintToImage (60, 40, 4.0f, [&cell] (juce::Graphics& g) { cell.paint (g); }));
    };
    const auto plain = captionBox();
    ASSERT_FALSE (plain.isEmpty());
    cell.captionOffset = -1.0f;
    EXPECT_EQ (captionBox(), plain.translated (0, -4));
    cell.captionOffset = 2.0f;
    EXPECT_EQ (captionBox(), plain.translated (0, 8));
}

TEST_F (KnobCellTest, BipolarPropertyForSymmetricRanges)
{
    const auto symmetric = findParameter (proc(), [] (juce::RangedAudioParameter& p) {
        const auto& r = p.getNormalisableRange();
        // The ends must mirror each other exactly, whereas the lopsided search asks for a sum of
        // more than a thousandth of the span. A range from -60 to 12 has a sum of 48 against 0.072
        // and counts as lopsided; one that is off by mere rounding is picked by neither.
        return r.start < 0.0f && juce::exactlyEqual (r.start, -r.end);
    });
    const auto lopsided = findParameter (proc(), [] (juce::RangedAudioParameter& p) {
        const auto& r = p.getNormalisableRange();
        return r.start < 0.0f && r.end > 0.0f && std::abs (r.start + r.end) > (r.end - r.start) * 0.001f;
    });
    ASSERT_TRUE (symmetric.isNotEmpty());
    ASSERT_TRUE (lopsided.isNotEmpty());
    EXPECT_TRUE ((bool) makeCell (symmetric, { 0, 0, 60, 40 }).getKnob().getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) makeCell (lopsided, { 0, 0, 60, 40 }).getKnob().getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) makeCell (levelId, { 0, 0, 60, 40 }).getKnob().getProperties()["bipolar"]);
}

TEST_F (KnobCellTest, ArrowAndWheelSteps)
{
    // Three steps put the normalised values at 0, 0.5 and 1, which are the numbers expected below.
    const auto threeSteps = findParameter (proc(), [] (juce::RangedAudioParameter& p) { return p.getNumSteps() == 3; });
    ASSERT_TRUE (threeSteps.isNotEmpty());
    auto& chooser = makeCell (threeSteps, { 0, 0, 50, 16 }, false);
    chooser.stepper = true;
    // The stepper flag was set after the bounds, so the layout has to be run by hand.
    chooser.resized();
    auto* parameter = chooser.getParameter();
    parameter->setValueNotifyingHost (0.0f);
    std::vector<std::pair<float, bool>> told;
    chooser.onValueSet = [&] (float v, bool typed) { told.emplace_back (v, typed); };

    auto& knob = static_cast<juce::Component&> (chooser.getKnob());
    // The stepper is 16 px high: a press at y = 4, in the upper half, steps up and one at y = 12
    // steps down. The four presses give 0.5, 1, 1 and 0.5.
    knob.mouseDown (makeMouseEvent (chooser.getKnob(), { { 45, 4 }, left }));
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.5f);
    knob.mouseDown (makeMouseEvent (chooser.getKnob(), { { 45, 4 }, left }));
    knob.mouseDown (makeMouseEvent (chooser.getKnob(), { { 45, 4 }, left }));
    EXPECT_FLOAT_EQ (parameter->getValue(), 1.0f) << "clamped at the end";
    knob.mouseDown (makeMouseEvent (chooser.getKnob(), { { 45, 12 }, left }));
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.5f);
    // The press that was clamped reports its value as well, so there is one call for each of the
    // four presses, all marked as not typed at the last check.
    ASSERT_EQ (told.size(), 4u);
    EXPECT_FALSE (told.back().second);

    // Four wheel events of 0.03: a step after the second and after the fourth.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.03f;
    std::vector<float> values;
    for (int i = 0; i < 4; ++i)
    {
        // Small deltas add up: 0.03 alone moves nothing, but 0.06 makes a step. From 0.5 the
        // second event leads to 1, and the step of the fourth is clamped there.
        knob.mouseWheelMove (makeMouseEvent (chooser.getKnob(), { { 10, 8 } }), wheel);
        values.push_back (parameter->getValue());
    }
    EXPECT_EQ (values, (std::vector<float> { 0.5f, 1.0f, 1.0f, 1.0f }));

    const auto continuous = levelId;
    auto& fine = makeCell (continuous, { 0, 50, 60, 40 });
    auto* level = fine.getParameter();
    // A parameter with more than 127 steps is treated as continuous and moves by a fixed amount
    // instead of from step to step.
    ASSERT_GT (level->getNumSteps(), 127);
    level->setValueNotifyingHost (0.5f);
    // A plain step is 0.01 of the range, from 0.5 to 0.51. The wheel with shift below goes back a
    // tenth of that, to 0.509.
    fine.step (+1, false);
    EXPECT_NEAR (level->getValue(), 0.51f, 1.0e-4f);
    wheel.deltaY = -0.05f;
    static_cast<juce::Component&> (fine.getKnob()).mouseWheelMove (
        makeMouseEvent (fine.getKnob(), { { 11, 11 }, juce::ModifierKeys::shiftModifier }), wheel);
    EXPECT_NEAR (level->getValue(), 0.509f, 1.0e-4f) << "shift on the wheel is fine";
}

TEST_F (KnobCellTest, ModDropsAddADefaultRow)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    // The drop writes its row into the linked store, so a cell without one could not pass the
    // checks that follow.
    ASSERT_NE (cell.linkedStore(), nullptr);
    EXPECT_TRUE (cell.isInterestedInDragSource (drop ("mod:7")));
    cell.itemDragEnter (drop ("mod:7"));
    EXPECT_TRUE (cell.isDragHovering());
    // No itemDragExit is called after the drop, so the drop itself has to clear the hover state.
    cell.itemDropped (drop ("mod:7"));
    EXPECT_FALSE (cell.isDragHovering());
    ASSERT_EQ (store().size(), 1);
    const auto& row = store().getRows()[0];
    EXPECT_EQ (row.modIdx, 7);
    EXPECT_EQ (varn::modSourceName (row.modIdx), "ENV1 C");
    EXPECT_EQ (row.target, levelId);
    EXPECT_FLOAT_EQ (row.depth, 0.5f);
    EXPECT_FALSE (row.bipolar);
    // The row must arrive in the processor's matrix as well, not just in the store that the
    // interface reads.
    EXPECT_EQ ((int) proc().modAssignmentsToVar()[0].getProperty ("modIdx", {}), 7);

    // Nothing outside mod:0..mod:31 changes anything.
    for (const char* bad : { "mod:32", "mod:-1", "mod:", "mod:x", "mod:7x", "mod: 7", "mod:999999999999", "MOD:3", "osc:3" })
    {
        // The number must be all digits and within range, and the prefix is case-sensitive. A
        // trailing letter, a space or a number too large for an int is refused rather than cut
        // down to a valid source.
        cell.itemDropped (drop (bad));
        EXPECT_EQ (store().size(), 1) << bad;
    }
    EXPECT_EQ (varn::modSourceFromDragText ("mod:0"), 0);
    EXPECT_EQ (varn::modSourceFromDragText ("mod:31"), 31);

    // A parameter that is no modulation destination refuses the drag before the drop.
    const auto plain = findParameter (proc(), [] (juce::RangedAudioParameter& p) {
        // -1 is the answer for an id that the matrix cannot modulate.
        return palix::modDestinationOf (p.getParameterID()) == -1;
    });
    ASSERT_TRUE (plain.isNotEmpty());
    auto& other = makeCell (plain, { 100, 0, 60, 40 });
    EXPECT_FALSE (other.isInterestedInDragSource (drop ("mod:7")));
    // The drop is delivered although the cell showed no interest: it has to check the target again
    // by itself.
    other.itemDropped (drop ("mod:7"));
    EXPECT_EQ (store().size(), 1);
}

TEST_F (KnobCellTest, TypedEntryIsOneUndoStep)
{
    auto& cell = makeCell (levelId, { 20, 20, 60, 40 });
    auto* parameter = cell.getParameter();
    parameter->setValueNotifyingHost (0.5f);
    // The pending parameter change is closed into a step before the history is cleared. Left open,
    // it could turn up later and be counted as a step of the typed entry.
    palix::commitParameterStep (proc().parameters);
    proc().undoManager.clearUndoHistory();

    cell.openValueEntry();
    auto* editor = cell.getValueEditor();
    ASSERT_NE (editor, nullptr);
    // The cell lies at (20, 20) in its host, so an x of 0 shows that the editor is placed in the
    // cell's own coordinates. It starts at 24, just below the knob, which ends at 23.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 24, 58, 15));
    const auto opening = editor->getText();
    EXPECT_EQ (opening, cell.textForValue (cell.getKnob().getValue()));
    // Spaces around the opening text must not make it count as a new value.
    editor->setText ("  " + opening + " ");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Whatever the key press posted is run before the editor is looked for. The pointer taken
    // above must not be used after this, which is why the later steps fetch the editor anew.
    deliverPendingMessages();
    EXPECT_EQ (cell.getValueEditor(), nullptr);
    EXPECT_EQ (steps(), 0) << "the opening text changes nothing";

    std::vector<bool> typedFlags;
    cell.onValueSet = [&] (float, bool typed) { typedFlags.push_back (typed); };
    cell.undoNameFor = [] (const juce::String& text) { return "Level " + text; };
    ASSERT_TRUE (cell.commitTypedValue ("0.25"));
    // The text goes through the parameter's own parser, so the expected value is derived in the
    // same way and not assumed to be 0.25 of the range.
    EXPECT_NEAR (parameter->getValue(), parameter->getValueForText ("0.25"), 1.0e-5f);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Level 0.25");
    EXPECT_EQ (typedFlags, (std::vector<bool> { true }));

    // Text without a usable value is reported with false and leaves the history alone.
    EXPECT_FALSE (cell.commitTypedValue ("banana"));
    EXPECT_FALSE (cell.commitTypedValue ("   "));
    EXPECT_EQ (steps(), 1);

    // Escape discards.
    cell.openValueEntry();
    cell.getValueEditor()->setText ("0.9");
    cell.getValueEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    deliverPendingMessages();
    EXPECT_EQ (cell.getValueEditor(), nullptr);
    EXPECT_EQ (steps(), 1);
}

TEST_F (KnobCellTest, AltClickResetsOnlyWithoutMovement)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    auto* parameter = cell.getParameter();
    // Away from the default, so that a reset can be seen.
    parameter->setValueNotifyingHost (0.9f);
    palix::commitParameterStep (proc().parameters);
    proc().undoManager.clearUndoHistory();
    int resets = 0;
    cell.onReset = [&] { ++resets; };

    // As the window system delivers it, on the cell beside the knob and on the knob itself:
    // a press that moved changes nothing, also when it came back to its point before the
    // release (30 px up and back); a still one resets however long the button was held.
    varn::test::PeerPointer mouse (window);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
    const auto onKnob = cell.getKnob().getBounds().getCentre().toFloat();
    for (const auto at : { juce::Point<float> (2, 30), onKnob })
    {
        // The vertical travel, and whether the pointer returns before the release. Travel of one
        // or two pixels already counts as movement, so there is no tolerance to hide behind.
        const std::pair<float, bool> paths[] = { { -20.0f, false }, { 2.0f, false }, { -30.0f, true }, { 1.0f, true } };
        for (const auto& [dy, back] : paths)
        {
            mouse.pressMoveRelease (cell, at, { 0.0f, dy }, back, 10, alt);
            EXPECT_FLOAT_EQ (parameter->getValue(), 0.9f) << dy << " px" << (back ? " and back" : "");
            EXPECT_EQ (resets, 0) << dy << " px" << (back ? " and back" : "");
        }
    }
    int expected = 0;
    for (const auto at : { juce::Point<float> (2, 30), onKnob })
    {
        // Each round starts again from 0.9 with an empty history. Otherwise the second click would
        // find the default already set and could add no step.
        parameter->setValueNotifyingHost (0.9f);
        palix::commitParameterStep (proc().parameters);
        proc().undoManager.clearUndoHistory();
        mouse.click (cell, at, 400, alt);
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
        EXPECT_EQ (resets, ++expected);
        EXPECT_EQ (steps(), 1);
    }
}

// A ring drag whose release never arrived ends before the next press does anything: its
// depth step stands on its own and an alt-click reset after it is a step of its own.
TEST_F (KnobCellTest, APressAfterALostRingReleaseEndsTheRingDrag)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    store().addRow (5, levelId);
    // A new row starts at 0.5. From 0 the depth after the drag equals the travel alone.
    store().setDepth (0, 0.0f);
    cell.getParameter()->setValueNotifyingHost (0.9f);
    palix::commitParameterStep (proc().parameters);
    proc().undoManager.clearUndoHistory();

    auto& c = static_cast<juce::Component&> (cell);
    // The knob's centre is at (30, 12) in the cell, so this point is 10 px below it: outside the
    // knob's hit circle and on the ring.
    const juce::Point<float> ring { 30, 22 };
    c.mouseDown (makeMouseEvent (cell, { ring, left }));
    // Without shift the ring moves 0.01 per pixel, so 20 px give a depth of 0.2.
    c.mouseDrag (makeMouseEvent (cell, { ring + juce::Point<float> (20, 0), left, ring, true }));
    ASSERT_TRUE (store().isGestureOpen());
    // No release: an alt-click beside the knob.
    c.mouseDown (makeMouseEvent (cell, { { 2, 30 }, altLeft }));
    // Checked before the release: the new press itself must close the old drag, or the depth
    // change and the reset would run into one step.
    EXPECT_FALSE (cell.getRingDrag().active);
    EXPECT_FALSE (store().isGestureOpen());
    c.mouseUp (makeMouseEvent (cell, { { 2, 30 }, altLeft }));
    EXPECT_FLOAT_EQ (cell.getParameter()->getValue(), cell.getParameter()->getDefaultValue());
    EXPECT_NEAR (store().getRows()[0].depth, 0.2f, 1.0e-5f);
    palix::commitParameterStep (proc().parameters);
    const auto history = proc().undoManager.getUndoDescriptions();
    // The newest step comes first in the list, so the reset is at 0 and the depth step at 1.
    ASSERT_EQ (history.size(), 2) << history.joinIntoString (" | ");
    EXPECT_TRUE (history[1].startsWith ("Mod depth")) << history[1];
    // Undoing the reset leaves the depth; undoing again takes the depth back.
    ASSERT_TRUE (proc().undoManager.undo());
    EXPECT_FLOAT_EQ (cell.getParameter()->getValue(), 0.9f);
    EXPECT_NEAR (store().getRows()[0].depth, 0.2f, 1.0e-5f);
    ASSERT_TRUE (proc().undoManager.undo());
    EXPECT_NEAR (store().getRows()[0].depth, 0.0f, 1.0e-5f);
}

// A knob drag or a ring drag whose release never arrived ends when the cell or a parent of
// it is hidden, and when the cell is destroyed: the host hears each gesture end, the store's
// depth gesture closes, and a late release changes nothing.
TEST_F (KnobCellTest, HidingOrDestroyingTheCellEndsItsOpenDrags)
{
    // Counts gestures that are open at the host. A missing end leaves 1 and a second end gives -1,
    // so the comparison with 0 catches both.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { open += starting ? 1 : -1; }
        int open = 0;
    } gestures;
    auto* parameter = proc().parameters.getParameter (levelId);
    parameter->addListener (&gestures);
    const juce::Point<float> onKnob { 30, 15 }, ring { 30, 22 };
    const auto knobDrag = [&] (varn::VarnKnobCell& cell) {
        auto& k = static_cast<juce::Component&> (cell.getKnob());
        // The knob's handlers expect positions in the knob's own coordinates: (30, 15) in the cell
        // is (11, 14) in the knob, 3 px below its centre.
        const auto at = cell.getKnob().getLocalPoint (&cell, onKnob);
        k.mouseDown (makeMouseEvent (cell.getKnob(), { at, left }));
        // The drag is left without a release on purpose; the ring drag below is too.
        k.mouseDrag (makeMouseEvent (cell.getKnob(), { at.translated (0, -30), left, at, true }));
    };
    const auto ringDrag = [&] (varn::VarnKnobCell& cell) {
        auto& c = static_cast<juce::Component&> (cell);
        c.mouseDown (makeMouseEvent (cell, { ring, left }));
        c.mouseDrag (makeMouseEvent (cell, { ring + juce::Point<float> (20, 0), left, ring, true }));
    };
    store().addRow (5, levelId);
    enum Way { hideCell, hideParent, destroy };
    // Destroying comes last because it ends the loop: the cell reference is dead from then on.
    for (const Way way : { hideCell, hideParent, destroy })
    {
        auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
        juce::Component& hidden = way == hideCell ? static_cast<juce::Component&> (cell) : *host;
        knobDrag (cell);
        ASSERT_EQ (gestures.open, 1);
        const float dragged = parameter->getValue();
        if (way == destroy)
        {
            cells.clear();
            EXPECT_EQ (gestures.open, 0) << "destroyed";
            break;
        }
        hidden.setVisible (false);
        EXPECT_EQ (gestures.open, 0) << (way == hideCell ? "cell hidden" : "parent hidden");
        // A release that arrives late, after hiding has closed the gesture, must neither end it a
        // second time nor move the value.
        static_cast<juce::Component&> (cell.getKnob()).mouseUp (makeMouseEvent (cell.getKnob(), { { 30, 0 }, {} }));
        EXPECT_EQ (gestures.open, 0);
        EXPECT_FLOAT_EQ (parameter->getValue(), dragged);

        // Shown again, so that the ring drag starts on a visible cell and tests the hiding on its
        // own.
        hidden.setVisible (true);
        ringDrag (cell);
        ASSERT_TRUE (store().isGestureOpen());
        hidden.setVisible (false);
        EXPECT_FALSE (store().isGestureOpen());
        EXPECT_FALSE (cell.getRingDrag().active);
        // The host may be the hidden component, and it carries the next round's cell, so it has to
        // be visible again.
        hidden.setVisible (true);
        cells.clear();
    }
    // The listener lives on the stack and has to be taken off before the function returns, or the
    // parameter would keep a dangling pointer.
    parameter->removeListener (&gestures);
}

TEST_F (KnobCellTest, RingDragOnTheCell)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    store().addRow (5, levelId);
    store().setDepth (0, 0.0f);
    proc().undoManager.clearUndoHistory();

    auto& c = static_cast<juce::Component&> (cell);
    const juce::Point<float> ring { 30, 22 }; // on the ring below the knob's centre
    ASSERT_TRUE (cell.isOnRing (ring));
    c.mouseDown (makeMouseEvent (cell, { ring, shiftLeft }));
    EXPECT_TRUE (cell.getRingDrag().active);
    // Shift makes the ring five times finer, 0.002 per pixel, so 100 px give the same 0.2 as 20 px
    // without it.
    c.mouseDrag (makeMouseEvent (cell, { ring + juce::Point<float> (100, 0), shiftLeft, ring, true }));
    c.mouseUp (makeMouseEvent (cell, { ring + juce::Point<float> (100, 0), shiftLeft, ring, true }));
    EXPECT_FALSE (cell.getRingDrag().active);
    EXPECT_NEAR (store().getRows()[0].depth, 0.2f, 1.0e-5f);
    // However many moves the drag has, press to release is a single step, named after the source
    // and the parameter.
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(),
               "Mod depth ENV1 A > " + varn::parameterTitle (levelId, &proc().parameters));

    // Ctrl-click on the ring toggles both ways once a source is selected.
    store().selectedSource = 5;
    // The toggle happens on the press and opens no ring drag, so no release is needed before the
    // double-click, which toggles the row back.
    c.mouseDown (makeMouseEvent (cell, { ring, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                    | juce::ModifierKeys::ctrlModifier) }));
    EXPECT_TRUE (store().getRows()[0].bipolar);
    EXPECT_FALSE (cell.getRingDrag().active);
    c.mouseDoubleClick (makeMouseEvent (cell, { ring, left }));
    EXPECT_FALSE (store().getRows()[0].bipolar);
    EXPECT_EQ (cell.getValueEditor(), nullptr) << "a double-click on the ring does not type";

    // The tooltip names the modulation and the ring's gestures.
    EXPECT_TRUE (cell.getTooltip().contains ("MODULATED BY"));
    EXPECT_TRUE (cell.getTooltip().contains ("mod ring"));
}

TEST_F (KnobCellTest, CcBadgeFollowsTheLearnTable)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    // The number is asked for after a paint, both here and for the cell made once the table has
    // its entry.
    varn::test::paintComponentToImage (cell, 1.0f);
    EXPECT_EQ (cell.getCcNumber(), -1);
    proc().setCcParameters (74, { levelId });
    auto& learned = makeCell (levelId, { 100, 0, 60, 40 });
    varn::test::paintComponentToImage (learned, 1.0f);
    EXPECT_EQ (learned.getCcNumber(), 74);
    proc().setCcParameters (74, {});
}

TEST_F (KnobCellTest, MenuCallbackWaitsForNothingOnceTheCellIsGone)
{
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    auto callback = varn::parameterMenuCallback (cell, levelId, cell.getParameter(), &store(), {}, {}, {});
    cells.clear();
    // The menu runs asynchronously and can outlast the cell. The callback has to notice that
    // itself, as the store pointer it was given is still valid.
    callback (varn::parammenu::addBase + 5); // the cell is gone: nothing is added
    EXPECT_EQ (store().size(), 0);

    auto& again = makeCell (levelId, { 0, 0, 60, 40 });
    // The same choice on a living cell does add a row, so the 0 above comes from the missing cell
    // and not from an ignored menu id.
    varn::parameterMenuCallback (again, levelId, again.getParameter(), &store(), {}, {}, {}) (varn::parammenu::addBase + 5);
    EXPECT_EQ (store().size(), 1);
}

TEST_F (KnobCellTest, Gallery)
{
    // The pointer keeps the look alive while the window uses it. The window must let go of it at
    // the end of the test, before this local goes away.
    auto look = varn::VarnLookAndFeel::getShared();
    window.setLookAndFeel (look.get());
    auto& cell = makeCell (levelId, { 0, 0, 60, 40 });
    cell.getParameter()->setValueNotifyingHost (0.6f);
    // The states build on one another: each change stays in the following pictures unless it is
    // undone in between.
    auto shoot = [&] (const char* state) {
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("knob-cell", state, cell, scale, varn::plate).existsAsFile());
    };
    shoot ("caption");
    store().addRow (5, levelId);
    shoot ("ring");
    cell.setLiveValue (0.15f);
    shoot ("ring-live-dot");
    cell.itemDragEnter (drop ("mod:7"));
    shoot ("drop-hover");
    cell.itemDragExit (drop ("mod:7"));
    proc().setCcParameters (74, { levelId });
    // A new cell at the same place, made after the table was set. It shares the parameter with the
    // first one, which keeps its modulation row.
    auto& learned = makeCell (levelId, { 0, 0, 60, 40 });
    learned.getParameter()->setValueNotifyingHost (0.6f);
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("knob-cell", "cc-badge", learned, scale, varn::plate);
    proc().setCcParameters (74, {});
    learned.openValueEntry();
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("knob-cell", "value-entry", learned, scale, varn::plate);
    // An empty range removes the selection, so that this picture shows the bare caret.
    learned.getValueEditor()->setHighlightedRegion ({});
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("knob-cell", "value-entry-caret", learned, scale, varn::plate);
    learned.closeValueEntry();

    const auto choice = findParameter (proc(), [] (juce::RangedAudioParameter& p) { return p.getNumSteps() == 3; });
    auto& stepper = makeCell (choice, { 0, 100, 50, 16 }, false);
    stepper.stepper = true;
    stepper.resized();
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("knob-cell", "stepper", stepper, scale, varn::plate);
    // A stepped parameter the matrix can modulate, with a row of the selected source.
    const auto steppedTarget = findParameter (proc(), [] (juce::RangedAudioParameter& p) {
        // 127 steps is the upper limit for a stepped parameter, and the matrix must know it as a
        // destination, or the row added below would have nothing to modulate.
        return p.getNumSteps() >= 2 && p.getNumSteps() <= 127 && palix::modDestinationOf (p.getParameterID()) != -1;
    });
    ASSERT_TRUE (steppedTarget.isNotEmpty());
    auto& modulated = makeCell (steppedTarget, { 0, 200, 50, 16 }, false);
    modulated.stepper = true;
    modulated.resized();
    store().addRow (9, steppedTarget);
    // The ring's row from earlier is still there, so the new one is the second.
    ASSERT_EQ (store().size(), 2);
    store().selectedSource = 9;
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("knob-cell", "stepper-modulated", modulated, scale, varn::plate);
    // Deselected again, so the last picture is not drawn with a chosen source.
    store().selectedSource = -1;
    auto& centred = makeCell (levelId, { 0, 150, 40, 40 }, false);
    centred.centreLabel = true;
    centred.resized();
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("knob-cell", "centre-label", centred, scale, varn::plate);
    window.setLookAndFeel (nullptr);
}
} // namespace
