#include "ui/mod/ModPanelFixture.h"
#include "ui/base/Palette.h"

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
using Rect = juce::Rectangle<int>;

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

// An edit left open by its press (its release never arrived, or the host switched the random
// mode on during the drag, which ends editing) closes on the curve it began on: the next edit,
// on another curve, records that curve's own points, and each undo puts back what its own
// curve had.
TEST_F (CurveEditor, AnEditLeftOpenClosesOnItsOwnCurve)
{
    const auto curveOf = [this] (int curve)
    {
        palix::CurvePoint stored[16];
        const int n = p.getModCurvePoints (curve, stored);
        std::vector<float> flat;
        for (int i = 0; i < n; ++i)
            flat.insert (flat.end(), { stored[i].x, stored[i].y, stored[i].curve });
        return flat;
    };
    const std::vector<float> mod1 { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, mod2 { 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f };
    for (const bool randomOnMidDrag : { false, true })
    {
        hostSet ("modparam.0.random", 0.0f);
        p.setModCurvePoints (0, mod1, false);
        p.setModCurvePoints (1, mod2, false);
        section.selectSource (0);
        p.undoManager.clearUndoHistory();

        // MOD01: the end point dragged down.
        press (at (1.0f, 1.0f));
        editor().mouseDrag (mouseAt (editor(), at (1.0f, 0.6f), {}, at (1.0f, 1.0f)));
        if (randomOnMidDrag)
        {
            auto* random = p.parameters.getParameter ("modparam.0.random");
            random->setValueNotifyingHost (1.0f); // automation, no gesture of the editor
            editor().refreshRandomState();
            ASSERT_TRUE (editor().isRandomOn());
            editor().mouseDrag (mouseAt (editor(), at (1.0f, 0.2f), {}, at (1.0f, 1.0f))); // edits nothing now
            release (at (1.0f, 0.2f), at (1.0f, 1.0f));
        }
        // MOD02: its start point dragged up.
        section.selectSource (1);
        ASSERT_EQ (editor().sourceIndex, 1);
        p.undoManager.beginUnnamedTransaction(); // as the editor does at every press
        dragTo (at (0.0f, 0.5f), at (0.0f, 0.9f));
        EXPECT_EQ (undoSteps (p), "Curve: MOD02 | Curve: MOD01") << (randomOnMidDrag ? "random on" : "release lost");
        EXPECT_NEAR (curveOf (0)[4], 0.6f, 1.0e-4f);
        EXPECT_NEAR (curveOf (1)[1], 0.9f, 1.0e-4f);

        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_EQ (curveOf (1), mod2) << "MOD02 gets its own shape back";
        EXPECT_NEAR (curveOf (0)[4], 0.6f, 1.0e-4f);
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_EQ (curveOf (0), mod1);
        EXPECT_EQ (curveOf (1), mod2);
    }

    // A release lost, then the curve replaced from outside (a load): the open edit no longer
    // describes its curve and ends without a step; a still click after it records nothing.
    hostSet ("modparam.0.random", 0.0f);
    section.selectSource (0);
    p.undoManager.clearUndoHistory();
    press (at (1.0f, 1.0f));
    editor().mouseDrag (mouseAt (editor(), at (1.0f, 0.6f), {}, at (1.0f, 1.0f)));
    p.setModCurvePoints (0, mod2, false);
    p.onModCurveChanged (-1);
    press (at (0.0f, 0.5f));
    release (at (0.0f, 0.5f), at (0.0f, 0.5f));
    EXPECT_TRUE (undoSteps (p).empty());
    EXPECT_EQ (curveOf (0), mod2);
}

// An edit whose release never arrived, when the editor goes from the screen (another source
// shown, the modulation column hidden) or is destroyed with the editor: the dragged points
// reach the processor and the edit is its undo step, which undoes to the curve as it was; a
// late release adds nothing.
TEST_F (CurveEditor, AnEditOpenWhenHiddenOrDestroyedBecomesItsStep)
{
    const std::vector<float> before { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f };
    const auto endY = [this] {
        palix::CurvePoint stored[16];
        const int n = p.getModCurvePoints (0, stored);
        return n > 1 ? stored[n - 1].y : -1.0f;
    };
    const std::function<void()> hides[] = { [this] { section.selectSource (4); }, [this] { section.setVisible (false); } };
    for (const auto& hide : hides)
    {
        p.setModCurvePoints (0, before, false);
        section.setVisible (true);
        section.selectSource (0);
        section.reloadCurveEditors();
        p.undoManager.clearUndoHistory();
        press (at (1.0f, 1.0f));
        editor().mouseDrag (mouseAt (editor(), at (1.0f, 0.6f), {}, at (1.0f, 1.0f)));
        hide();
        EXPECT_NEAR (endY(), 0.6f, 1.0e-4f);
        EXPECT_EQ (undoSteps (p), "Curve: MOD01");
        editor().mouseDrag (mouseAt (editor(), at (1.0f, 0.2f), {}, at (1.0f, 1.0f)));
        release (at (1.0f, 0.2f), at (1.0f, 1.0f));
        EXPECT_EQ (undoSteps (p), "Curve: MOD01");
        EXPECT_NEAR (endY(), 0.6f, 1.0e-4f);
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_NEAR (endY(), 1.0f, 1.0e-4f);
    }

    // Destroyed in the middle of a drag.
    section.setVisible (true);
    p.setModCurvePoints (0, before, false);
    p.undoManager.clearUndoHistory();
    {
        varn::ModSection other { p };
        host.addAndMakeVisible (other);
        other.setBounds (0, 0, 699, 297);
        other.selectSource (0);
        other.reloadCurveEditors();
        auto& e = other.getCurveEditor();
        const auto from = e.pointToPixel (1.0f, 1.0f);
        e.mouseDown (mouseAt (e, from));
        e.mouseDrag (mouseAt (e, e.pointToPixel (1.0f, 0.6f), {}, from));
    }
    EXPECT_NEAR (endY(), 0.6f, 1.0e-4f);
    EXPECT_EQ (undoSteps (p), "Curve: MOD01");
}

//==============================================================================
// The response curves' input marker: it follows what the processor last gave the curve,
// sits on the curve at that input, and the tick repaints only its own areas and the
// readout.
namespace
{
// Records what a component asks to repaint (and paints nothing while installed).
struct RepaintLog : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({ 0, 0, 1 << 20, 1 << 20 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}
};

// Within a few steps of the live markers' white.
bool markerWhite (juce::Colour c)
{
    const auto white = juce::Colour (0xffefe8de);
    return std::abs (c.getRed() - white.getRed()) < 24 && std::abs (c.getGreen() - white.getGreen()) < 24
           && std::abs (c.getBlue() - white.getBlue()) < 24;
}

// Pixels that differ between the two pictures outside the allowed areas.
int differingOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& allowed)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int outside = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y) && ! allowed.containsPoint ({ x, y }))
                ++outside;
    return outside;
}
} // namespace

TEST_F (CurveEditor, ResponseCurvesMarkTheLiveInput)
{
    auto& response = section.getSourcePanel().getEditor();
    p.responseSourceInputs[0] = 0.5f;
    section.selectSource (8);
    ASSERT_TRUE (response.isShowing());
    EXPECT_TRUE (response.isTimerRunning());
    EXPECT_FLOAT_EQ (response.inputMarker, 0.5f); // taken at once, not at the next tick

    // Where the marker sits and what it repaints (the editor is 449 x 240: the plot is
    // 433 x 212 from (8, 10)).
    struct Case
    {
        float input;
        juce::Point<float> dot;
        int areaX;
        const char* text;
    };
    const Case cases[] = {
        { 0.0f, { 8.0f, 222.0f }, -1, "IN 0.00" },
        { 0.25f, { 116.25f, 169.0f }, 107, "IN 0.25" },
        { 0.5f, { 224.5f, 116.0f }, 216, "IN 0.50" }, // 224.5 rounds away from zero
        { 0.734f, { 325.822f, 66.392f }, 317, "IN 0.73" },
        { 1.0f, { 441.0f, 10.0f }, 432, "IN 1.00" },
    };
    for (const auto& c : cases)
    {
        const auto dot = response.inputMarkerPoint (c.input);
        EXPECT_NEAR (dot.x, c.dot.x, 1.0e-3f) << c.input;
        EXPECT_NEAR (dot.y, c.dot.y, 1.0e-3f) << c.input;
        EXPECT_EQ (response.inputMarkerRepaintArea (c.input), Rect (c.areaX, 2, 18, 228)) << c.input;
        EXPECT_EQ (ModCurveEditor::inputReadoutText (c.input), c.text);
    }
    EXPECT_EQ (response.readoutRepaintArea(), Rect (221, 2, 219, 17));

    // The dot rides on the curve, not on the diagonal.
    p.setModCurvePoints (4, { 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f }, false);
    section.reloadCurveEditors();
    EXPECT_NEAR (response.inputMarkerPoint (0.5f).y, 169.0f, 1.0e-3f);

    // The tick: a new value repaints the readout and the marker's old and new areas...
    const auto before = varn::test::paintComponentToImage (response, 1.0f);
    auto* log = new RepaintLog();
    response.setCachedComponentImage (log);
    log->areas.clear();
    p.responseSourceInputs[0] = 0.734f;
    response.timerCallback();
    EXPECT_FLOAT_EQ (response.inputMarker, 0.734f);
    const std::vector<Rect> moved { response.readoutRepaintArea(), response.inputMarkerRepaintArea (0.5f),
                                    response.inputMarkerRepaintArea (0.734f) };
    EXPECT_EQ (log->areas, moved);

    // ...the same value nothing, a move within the pixel and the hundredth nothing, a new
    // hundredth within the pixel only the readout, a new pixel with the same hundredth only
    // the marker.
    const std::pair<float, std::vector<Rect>> steps[] = {
        { 0.734f, {} },
        { 0.7341f, {} },
        { 0.7349f, {} },
        { 0.7351f, { response.readoutRepaintArea() } },
        { 0.7389f, { response.inputMarkerRepaintArea (0.7351f), response.inputMarkerRepaintArea (0.7389f) } },
    };
    for (const auto& [value, expected] : steps)
    {
        log->areas.clear();
        p.responseSourceInputs[0] = value;
        response.timerCallback();
        EXPECT_EQ (log->areas, expected) << value;
    }
    // Out-of-range and broken values are held to the plot.
    p.responseSourceInputs[0] = 3.0f;
    response.timerCallback();
    EXPECT_FLOAT_EQ (response.inputMarker, 1.0f);
    p.responseSourceInputs[0] = std::numeric_limits<float>::quiet_NaN();
    response.timerCallback();
    EXPECT_FLOAT_EQ (response.inputMarker, 0.0f);
    response.setCachedComponentImage (nullptr);

    // What those areas hold is all that changes in the picture.
    response.inputMarker = 0.734f;
    const auto after = varn::test::paintComponentToImage (response, 1.0f);
    juce::RectangleList<int> allowed;
    for (const auto& r : moved)
        allowed.add (r);
    EXPECT_GT (varn::test::countDifferingPixels (before, after, 0), 40);
    EXPECT_EQ (differingOutside (before, after, allowed), 0);
    // The dot: marker white around the source colour's lighter centre.
    const auto dot = response.inputMarkerPoint (0.734f).roundToInt();
    EXPECT_TRUE (markerWhite (after.getPixelAt (dot.x + 2, dot.y))) << after.getPixelAt (dot.x + 2, dot.y).toDisplayString (true);
    EXPECT_FALSE (markerWhite (before.getPixelAt (dot.x + 2, dot.y)));
    EXPECT_FALSE (markerWhite (after.getPixelAt (dot.x, dot.y))); // the centre is the source's colour

    // Hidden, the editor stops watching.
    section.selectSource (11);
    EXPECT_FALSE (response.isTimerRunning());
}

// Each response curve in a shape of its own with the marker where its source's input is.
TEST_F (CurveEditor, ResponseCurveGallery)
{
    auto& response = section.getSourcePanel().getEditor();
    struct Case
    {
        int source;
        std::vector<float> points;
        float input;
        const char* state;
    };
    const Case cases[] = {
        { 0, { 0.0f, 0.0f, 0.45f, 1.0f, 1.0f, 0.0f }, 0.3f, "vel-response-marker" },
        { 1, { 0.0f, 0.1f, -0.3f, 0.5f, 0.5f, 0.3f, 1.0f, 0.9f, 0.0f }, 0.62f, "note-response-marker" },
        { 2, { 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 1.0f, 1.0f, -0.4f }, 0.85f, "at-response-marker" },
    };
    for (const auto& c : cases)
    {
        p.setModCurvePoints (4 + c.source, c.points, false);
        p.responseSourceInputs[(size_t) c.source] = c.input;
        section.selectSource (8 + c.source);
        section.reloadCurveEditors();
        ASSERT_EQ (response.sourceIndex, 4 + c.source);
        EXPECT_FLOAT_EQ (response.inputMarker, c.input);
        const auto at = response.inputMarkerPoint (c.input).roundToInt();
        const auto image = varn::test::paintComponentToImage (response, 1.0f);
        EXPECT_TRUE (markerWhite (image.getPixelAt (at.x + 2, at.y))) << c.state;
        // The readout ends well left of the curve's end point at (441, 10), which it would
        // otherwise run under when the curve ends at the top.
        int readoutRight = 0;
        for (int y = 5; y < 16; ++y)
            for (int x = image.getWidth() / 2; x < image.getWidth(); ++x)
            {
                const auto px = image.getPixelAt (x, y);
                if (px.getAlpha() > 100 && std::abs (px.getRed() - varn::dimText.getRed()) + std::abs (px.getGreen() - varn::dimText.getGreen())
                                               + std::abs (px.getBlue() - varn::dimText.getBlue()) < 40)
                    readoutRight = std::max (readoutRight, x + 1);
            }
        EXPECT_GT (readoutRight, 380) << c.state;
        EXPECT_LE (readoutRight, 441 - 12) << c.state;
        gallery (c.state);
        varn::test::writeGallery ("mod-curve", c.state, response, 2.0f, juce::Colour (0xff0b0b0c));
    }
}
