#include "ui/mod/ModPanelFixture.h"

#include "params/ParameterHelp.h"

// The drawn-curve editor: adding, dragging, bending and deleting points, one undo step per
// finished edit, the snap grid, the SHAPE / RANDOM switch and the response-curve view.
namespace
{
using varn::ModCurveEditor;
using varn::test::deliverPendingMessages;
using varn::test::ModPanel;
using varn::test::mouseAt;
using varn::test::undoSteps;

class CurveEditor : public ModPanel
{
protected:
    CurveEditor()
    {
        p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, false);
        p.onModCurveChanged = [this] (int) { section.reloadCurveEditors(); }; // as the editor does
        section.selectSource (0);
        p.undoManager.clearUndoHistory();
    }
    ~CurveEditor() override { p.onModCurveChanged = nullptr; }
    ModCurveEditor& editor() { return section.getCurveEditor(); }
    juce::Point<float> at (float x, float y) { return editor().pointToPixel (x, y); }

    void press (juce::Point<float> where, int clicks = 1, juce::ModifierKeys mods = {})
    {
        editor().mouseDown (mouseAt (editor(), where, mods, { -1.0f, -1.0f }, clicks));
    }
    void release (juce::Point<float> where, juce::Point<float> from, int clicks = 1)
    {
        editor().mouseUp (mouseAt (editor(), where, {}, from, clicks));
    }
    void dragTo (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        editor().mouseDrag (mouseAt (editor(), to, {}, from));
        release (to, from);
    }
    void doubleClick (juce::Point<float> where)
    {
        press (where);
        release (where, where);
        press (where, 2);
        release (where, where, 2);
        editor().mouseDoubleClick (mouseAt (editor(), where, {}, { -1.0f, -1.0f }, 2));
    }
};
} // namespace

TEST_F (CurveEditor, ShowsTheCurveOfTheBoundSource)
{
    EXPECT_EQ (editor().getPoints().size(), 2u);
    EXPECT_FLOAT_EQ (editor().evaluate (0.3f), 0.3f);
    EXPECT_EQ (editor().pointToPixel (0.0f, 1.0f), juce::Point<float> (8.0f, 10.0f));
    EXPECT_EQ (editor().pointToPixel (1.0f, 0.0f), juce::Point<float> (441.0f, 222.0f));
    hostSet ("modparam.0.mode", 1.0f);
    section.getXSnapBox().onTypedValue ("8");
    section.getYSnapBox().onTypedValue ("4");
    EXPECT_EQ (editor().captionText(), juce::String::fromUTF8 ("MOD01 \xc2\xb7 LOOP \xc2\xb7 8\xc3\x97" "4"));
    EXPECT_EQ (editor().tooltipAt ({ 20, 10 }).upToFirstOccurrenceOf (varn::tipSeparator(), false, false), "MOD01 SHAPE");
    gallery ("mod01-curve-8x4");

    // An empty curve from the processor shows the straight line.
    p.setModCurvePoints (1, {}, false);
    section.selectSource (1);
    ASSERT_EQ (editor().getPoints().size(), 2u);
    EXPECT_EQ (editor().getPoints()[1], (ModCurveEditor::Point { 1.0f, 1.0f, 0.0f }));

    // The response curves have no chips and say what they map.
    section.selectSource (8);
    auto& response = section.getSourcePanel().getEditor();
    EXPECT_EQ (response.sourceIndex, 4);
    EXPECT_EQ (response.captionText(), juce::String::fromUTF8 ("VEL RESPONSE \xc2\xb7 IN \xe2\x86\x92 OUT"));
    EXPECT_EQ (response.chipAt ({ 20.0f, 10.0f }), -1);
    EXPECT_TRUE (response.getTooltip().startsWith ("VEL CURVE" + varn::tipSeparator()));
    gallery ("vel-response");
}

TEST_F (CurveEditor, AClickAddsAPointAndADragMovesItAsOneStep)
{
    const auto from = at (0.25f, 0.8f);
    press (from);
    ASSERT_EQ (editor().getPoints().size(), 3u);
    EXPECT_EQ (editor().getDragIndex(), 1);
    editor().mouseDrag (mouseAt (editor(), at (0.5f, 0.9f), {}, from));
    release (at (0.5f, 0.9f), from);
    deliverPendingMessages();
    EXPECT_NEAR (editor().getPoints()[1].x, 0.5f, 1.0e-4f);
    EXPECT_NEAR (editor().getPoints()[1].y, 0.9f, 1.0e-4f);
    EXPECT_EQ (undoSteps (p), "Curve: MOD01");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (editor().getPoints().size(), 2u); // the undo reloads the editor

    // A double-click on empty space leaves one new point and one step.
    p.undoManager.clearUndoHistory();
    doubleClick (at (0.7f, 0.2f));
    EXPECT_FALSE (editor().isRandomOn());
    EXPECT_EQ (editor().getPoints().size(), 3u);
    EXPECT_EQ (undoSteps (p), "Curve: MOD01");

    // A double-click on an inner point deletes it; on the end points nothing happens.
    p.undoManager.clearUndoHistory();
    editor().mouseDoubleClick (mouseAt (editor(), at (1.0f, 1.0f), {}, { -1.0f, -1.0f }, 2));
    EXPECT_EQ (editor().getPoints().size(), 3u);
    const auto& inner = editor().getPoints()[1];
    editor().mouseDoubleClick (mouseAt (editor(), at (inner.x, inner.y), {}, { -1.0f, -1.0f }, 2));
    EXPECT_EQ (editor().getPoints().size(), 2u);
    EXPECT_EQ (undoSteps (p), "Curve: MOD01");

    // Pressing and releasing on a point without moving records nothing.
    p.undoManager.clearUndoHistory();
    press (at (1.0f, 1.0f));
    release (at (1.0f, 1.0f), at (1.0f, 1.0f));
    EXPECT_TRUE (undoSteps (p).empty());
}

TEST_F (CurveEditor, PointsKeepTheirOrderAndTheGrid)
{
    p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f }, false);
    section.reloadCurveEditors();
    dragTo (at (0.5f, 0.5f), at (1.2f, 1.3f)); // past the last point, above the top
    EXPECT_NEAR (editor().getPoints()[1].x, 0.99f, 1.0e-5f);
    EXPECT_FLOAT_EQ (editor().getPoints()[1].y, 1.0f);
    dragTo (at (0.0f, 0.0f), at (0.3f, 0.4f)); // the first point only moves up and down
    EXPECT_FLOAT_EQ (editor().getPoints()[0].x, 0.0f);
    EXPECT_NEAR (editor().getPoints()[0].y, 0.4f, 1.0e-4f);

    section.getXSnapBox().onTypedValue ("4");
    EXPECT_EQ (editor().addPoint (0.3f, 0.55f), 1);
    EXPECT_FLOAT_EQ (editor().getPoints()[1].x, 0.25f);
    EXPECT_EQ (editor().addPoint (0.02f, 0.1f), 1); // snapped onto 0: held 0.01 clear of the first point
    EXPECT_FLOAT_EQ (editor().getPoints()[1].x, 0.01f);
    EXPECT_EQ (editor().addPoint (1.5f, 0.1f), -1); // not between two points

    // With 16 points a click adds nothing and records nothing.
    section.getXSnapBox().onTypedValue ("0");
    std::vector<float> flat;
    for (int i = 0; i < 16; ++i)
        flat.insert (flat.end(), { (float) i / 15.0f, 0.0f, 0.0f });
    p.setModCurvePoints (0, flat, false);
    section.reloadCurveEditors();
    p.undoManager.clearUndoHistory();
    press (at (0.53f, 0.9f));
    release (at (0.53f, 0.9f), at (0.53f, 0.9f));
    EXPECT_EQ (editor().getPoints().size(), 16u);
    EXPECT_TRUE (undoSteps (p).empty());
}

TEST_F (CurveEditor, BendingASegmentAndHidingMidDrag)
{
    const auto onLine = at (0.5f, 0.5f) + juce::Point<float> (20.0f, -8.0f);
    press (onLine);
    EXPECT_EQ (editor().getBendIndex(), 0);
    editor().mouseDrag (mouseAt (editor(), onLine.translated (0.0f, -125.0f), {}, onLine));
    EXPECT_FLOAT_EQ (editor().getPoints()[0].curve, 1.0f);
    editor().mouseDrag (mouseAt (editor(), onLine.translated (0.0f, 300.0f), {}, onLine));
    EXPECT_FLOAT_EQ (editor().getPoints()[0].curve, -1.0f);
    release (onLine.translated (0.0f, 300.0f), onLine);
    EXPECT_EQ (undoSteps (p), "Curve: MOD01");

    // Hiding the section during a drag hands the dragged points over at once.
    press (at (1.0f, 1.0f));
    editor().mouseDrag (mouseAt (editor(), at (1.0f, 0.6f), {}, at (1.0f, 1.0f)));
    section.setVisible (false);
    EXPECT_FALSE (editor().hasUncommittedPoints());
    palix::CurvePoint stored[16];
    ASSERT_EQ (p.getModCurvePoints (0, stored), 2);
    EXPECT_NEAR (stored[1].y, 0.6f, 1.0e-4f);
    section.setVisible (true);
    release (at (1.0f, 0.6f), at (1.0f, 1.0f));
}

TEST_F (CurveEditor, TheShapeRandomSwitchIsOneStepAndStopsEditing)
{
    const juce::Point<float> randomChip { 60.0f, 10.0f }, shapeChip { 20.0f, 10.0f };
    press (randomChip);
    release ({ 200.0f, 100.0f }, randomChip); // released outside its chip: nothing
    EXPECT_FALSE (editor().isRandomOn());
    press (randomChip);
    release (randomChip, randomChip);
    EXPECT_TRUE (editor().isRandomOn());
    EXPECT_EQ (undoSteps (p), "MOD01: RANDOM");
    EXPECT_TRUE (editor().generalTooltip().startsWith ("MOD01 RANDOM LINE" + varn::tipSeparator()));

    press (at (0.25f, 0.8f)); // the random line cannot be edited
    release (at (0.25f, 0.8f), at (0.25f, 0.8f));
    EXPECT_EQ (editor().getPoints().size(), 2u);

    p.undoManager.clearUndoHistory();
    press (shapeChip);
    release (shapeChip, shapeChip);
    EXPECT_FALSE (editor().isRandomOn());
    EXPECT_EQ (undoSteps (p), "MOD01: SHAPE");
}
