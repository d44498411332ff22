// The DYNAMICS curve editor on a real strip: curve gestures preview without a step and
// commit one named step at the release, the level handles and the threshold marker are
// parameter gestures with their own step names, starter curves step round, modulation
// drops land on INPUT and OUTPUT, and the curve drawn under the editor is the transfer the
// running DYNAMICS unit really has.
#include "../PageFixture.h"

#include "../ScenePeek.h"
#include "engine/fx/units/Dynamics.h"
#include "params/ParameterHelp.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/ParameterMenu.h"
#include "ui/base/ValueEntry.h"
#include "ui/fx/editors/DynCurveEditor.h"

#include <cmath>

using namespace varn;
using namespace varn::test;

namespace
{
using Overlay = FxSlotStrip::DynOverlay;
// These carry no left-button flag, and the gestures in this file pass an empty set for a plain
// left press. The overlay therefore has to treat everything except a right-click as a left one.
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

// Builds a custom curve from values in dB. The curve holds tenths of a dB as 16-bit integers, so
// -28.5 becomes -285. There is one bend for each segment, thus one fewer than the points; bends
// left out stay 0. No more points may be given than the arrays hold, because the count is not
// checked here.
palix::DynCurve curveOf (std::initializer_list<std::pair<float, float>> points, std::initializer_list<float> bends = {})
{
    palix::DynCurve c;
    c.count = (int) points.size();
    // Marks the curve as custom, belonging to no starter curve.
    c.preset = -1;
    c.x.fill (0);
    c.y.fill (0);
    c.bend.fill (0);
    int i = 0;
    for (const auto& [x, y] : points)
    {
        c.x[(size_t) i] = (int16_t) std::lround (x * 10);
        // The index moves on here and not in the line above, so that x and y of one point go to
        // the same place.
        c.y[(size_t) i++] = (int16_t) std::lround (y * 10);
    }
    i = 0;
    for (float b : bends)
        c.bend[(size_t) i++] = (int16_t) std::lround (b * 10);
    // Runs last, on the complete curve, because it needs the count, points and bends all in place.
    c.sanitise();
    return c;
}

// A page whose slot 0 holds a DYNAMICS unit, with its history cleared after the setup. Gestures go
// straight to the overlay's mouse methods. Unlike a fixture that remembers the press, these
// helpers take the starting point as an argument, so a test can leave one gesture open and begin
// another.
struct DynStrip : public HostedPageFixture
{
    void SetUp() override
    {
        HostedPageFixture::SetUp();
        setType (*proc, 0, fxt::dynamics);
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        refresh();
        proc->undoManager.clearUndoHistory();
    }
    FxSlotStrip& strip() { return page->strip (0); }
    Overlay& overlay() { return *strip().dynOverlay; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    // The number of steps that can be undone. Tests note it first and compare afterwards, which
    // shows both that an edit made its step and that it made no more than one.
    int steps() { return proc->undoManager.getUndoDescriptions().size(); }
    // The processor's curve, which is the one being played. During a drag it already holds the
    // preview while overlay().curve still holds the curve from before the press, so the two must
    // not be swapped in a check.
    palix::DynCurve curve() { return proc->getFxDynCurve (0); }
    juce::RangedAudioParameter& param (int lane) { return *proc->parameters.getParameter ("fx.0.p" + juce::String (lane)); }
    // Sets the curve without adding an undo step; tests count on that when they note steps() first
    // and call this afterwards. The overlay has the new curve when it returns, so pointOf() can be
    // used straight away.
    void setCurve (const palix::DynCurve& c) { proc->setFxDynCurve (0, c); }

    juce::Point<float> view (float in, float out) { return overlay().geometry().toView (in, out); }
    // Uses the overlay's own curve, so during a preview it still gives the place where the point
    // was when the drag began.
    juce::Point<float> pointOf (int i) { return overlay().pointView (overlay().curve, i); }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        overlay().mouseDown (makeMouseEvent (overlay(), { p, mods, p, false, clicks }));
    }
    void moveTo (juce::Point<float> p, juce::Point<float> from, juce::ModifierKeys mods = {})
    {
        overlay().mouseDrag (makeMouseEvent (overlay(), { p, mods, from, true }));
    }
    void release (juce::Point<float> p, juce::Point<float> from, juce::ModifierKeys mods = {})
    {
        // The event counts as moved only if it ends somewhere else than it began, so click() sends
        // an unmoved release and dragBy() a moved one.
        overlay().mouseUp (makeMouseEvent (overlay(), { p, mods, from, p != from }));
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        press (p, mods, clicks);
        release (p, p, mods);
    }
    void dragBy (juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        press (from, mods, clicks);
        // Four moves instead of one jump, each measured from the press. Snapping or limits applied
        // to the previous move instead of to the start would add up and show as a wrong end value.
        for (int i = 1; i <= 4; ++i)
            moveTo (from + by * ((float) i / 4.0f), from, mods);
        release (from + by, from, mods);
    }
};
} // namespace

TEST_F (DynStrip, LiesOverTheVisualWithItsGeometry)
{
    ASSERT_NE (strip().dynOverlay, nullptr);
    ASSERT_TRUE (strip().visual.isVisible());
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), strip().visual.getBounds());

    // The layout is worked out again here from the overlay's size, with a margin of 4 px on each
    // side. For an overlay of 280 x 110, iw is 272, ih 102 and a 254, which makes the plot
    // floor(0.6 x 224) = 134 px wide and 88 px high.
    const float iw = (float) overlay().getWidth() - 8, ih = (float) overlay().getHeight() - 8;
    const float a = iw - 18.0f;
    const auto g = overlay().geometry();
    fxfeed::peek::expectRect ({ g.plotX, g.plotY, g.plotW, g.plotH }, 34.0f, 4.0f, std::floor (0.6f * (a - 30.0f)), ih - 14.0f,
                              "plot");
    // The picture underneath draws its curve in the same rectangle.
    fxfeed::peek::expectRect (strip().visual.scene.curveArea, g.plotX, g.plotY, g.plotW, g.plotH, "scene curve area");

    // The buttons start 7 px right of the plot. In the 280 px example the gap is 141: PREVIOUS
    // covers x 175 to 186, the name 186 to 247 and NEXT 247 to 258, so the three touch without
    // overlapping.
    const float gap = std::min (a - 30.0f, g.plotW + 7.0f);
    fxfeed::peek::expectRect (overlay().presetButtonBounds (0), g.plotX + gap, 4.0f, 11.0f, 14.0f, "previous");
    fxfeed::peek::expectRect (overlay().presetButtonBounds (1), g.plotX + gap + 11.0f, 4.0f, a - 30.0f - gap - 22.0f, 14.0f,
                              "name");
    fxfeed::peek::expectRect (overlay().presetButtonBounds (2), g.plotX + a - 30.0f - 11.0f, 4.0f, 11.0f, 14.0f, "next");
    fxfeed::peek::expectRect (overlay().levelHandleBounds (0), g.plotX + g.plotW - 58.0f, g.plotY + g.plotH + 1.5f, 58.0f,
                              11.5f, "input");
    fxfeed::peek::expectRect (overlay().levelHandleBounds (1), 4.0f, 5.0f, 27.0f, 22.0f, "output");

    // A slot just set to DYNAMICS holds starter curve 0; other tests rely on that when they
    // compare with it.
    EXPECT_TRUE (palix::DynCurve::fromPreset (0) == overlay().curve);
    EXPECT_EQ (overlay().inputText, param (5).getCurrentValueAsText());

    setType (*proc, 0, fxt::eq);
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (DynStrip, ThresholdMarkerRidesTheCurve)
{
    struct Case
    {
        float thresholdDb, crossing;
    };
    // COMP: (-60, -60), (-24, -24), (0, -17 with a +2 dB bend).
    const Case cases[] = {
        { -60.0f, -60.0f }, // at or below the output at -60 dB: the left end
        { -30.0f, -30.0f }, // on the unity part
        { -10.0f, 0.0f },   // above the highest output: the right end
    };
    for (const auto& c : cases)
    {
        // Written straight into the overlay with no sync afterwards, since a sync would put the
        // parameter's value back.
        overlay().thresholdDb = c.thresholdDb;
        EXPECT_NEAR (overlay().thresholdInputDb (overlay().curve), c.crossing, 0.02f) << c.thresholdDb;
    }
    overlay().thresholdDb = -20.0f;
    // The marker sits at the input whose output equals the threshold. -20 dB falls on the bent
    // last segment: a straight line would reach it at about -10.3 dB, so feeding the answer back
    // through eval() shows that the bend was taken into account.
    const float in = overlay().thresholdInputDb (overlay().curve);
    EXPECT_NEAR (overlay().curve.eval (in), -20.0f, 0.05f);
    // The label sits right of the marker, or left of it near the plot's right end.
    const auto g = overlay().geometry();
    overlay().thresholdDb = -55.0f;
    const auto px = overlay().thresholdPoint (overlay().curve).x;
    // The precondition for a label on the right: it starts 6 px after the marker and is 44 px
    // wide, so it ends 50 px after it and must still fit in the plot.
    ASSERT_LT (px + 50.0f, g.plotX + g.plotW);
    EXPECT_EQ (overlay().thresholdLabelBounds (overlay().curve), (juce::Rectangle<float> (px + 6.0f, 5.0f, 44.0f, 11.0f)));
    overlay().thresholdDb = -10.0f;
    // At -10 dB the marker is at the plot's right end and has no room beside it. The label then
    // ends 6 px before the edge: -50 + 44 = -6.
    EXPECT_EQ (overlay().thresholdLabelBounds (overlay().curve),
               (juce::Rectangle<float> (g.plotX + g.plotW - 50.0f, 5.0f, 44.0f, 11.0f)));
}

TEST_F (DynStrip, ThresholdDragResetAndMenu)
{
    // The threshold lane covers 60 dB, from -60 to 0, so 0.5 gives 0.5 x 60 - 60 = -30 dB.
    param (7).setValueNotifyingHost (0.5f);
    strip().syncFromModel();
    ASSERT_NEAR (overlay().thresholdDb, -30.0f, 0.01f);
    const auto at = overlay().thresholdPoint (overlay().curve);
    // Along the curve: 5 dB to the right on the unity part makes a -25 dB threshold.
    const float dx = 5.0f / 60.0f * overlay().geometry().plotW;
    // The 25 px downwards must have no effect: the marker follows the curve by its horizontal
    // position, and the output there becomes the threshold.
    dragBy (at, { dx, 25.0f });
    EXPECT_EQ (lastStep(), "FX: DYNAMICS THRESHOLD");
    EXPECT_EQ (steps(), 1);
    EXPECT_NEAR (param (7).getValue() * 60.0f - 60.0f, -25.0f, 0.05f);
    // Far right, the threshold is the curve's output at 0 dB, never above it. (Near a
    // point the point wins the press; the marker's top triangle is always the marker's.)
    const auto top = [this] { return juce::Point<float> (overlay().thresholdPoint (overlay().curve).x, 8.0f); };
    // Half a thousand pixels runs far past the plot, so the input stops at 0 dB. The starter curve
    // gives -17 dB there, and the lane ends at 43/60, about 0.717.
    dragBy (top(), { 500.0f, 0.0f });
    EXPECT_NEAR (param (7).getValue() * 60.0f - 60.0f, overlay().curve.eval (0.0f), 0.05f);
    // The marker lies on the curve, so this makes sure that the drag moved the threshold and not a
    // point or a bend.
    EXPECT_TRUE (curve() == palix::DynCurve::fromPreset (0));
    click (top(), alt);
    EXPECT_EQ (lastStep(), "FX: DYNAMICS RESET THRESHOLD");
    // ALT-click resets to 0 dB, the top of the lane, and not to the parameter's default; the menu
    // below is checked for that one.
    EXPECT_FLOAT_EQ (param (7).getValue(), 1.0f);
    const int n = steps();
    click (top(), alt);
    EXPECT_EQ (steps(), n) << "already at 0 dB";

    // The menu's RESET TO DEFAULT takes the parameter's own default instead.
    performParameterMenu (*proc, "fx.0.p7", &param (7), &host->getModAssignStore(), nullptr, nullptr, {},
                          parammenu::reset);
    EXPECT_FLOAT_EQ (param (7).getValue(), param (7).getDefaultValue());
}

TEST_F (DynStrip, LevelHandlesDragOverTwoHundredPixels)
{
    struct Case
    {
        int handle, lane;
        juce::Point<float> by;
        juce::ModifierKeys mods;
        float change;
        const char* step;
    };
    const Case cases[] = {
        { 0, 5, { 200.0f, 0.0f }, {}, 1.0f, "FX: DYNAMICS INPUT" },
        { 1, 6, { 0.0f, -200.0f }, {}, 1.0f, "FX: DYNAMICS OUTPUT" },
        { 0, 5, { 200.0f, 0.0f }, shift, 0.2f, "FX: DYNAMICS INPUT" },
        { 1, 6, { -30.0f, 20.0f }, {}, -0.25f, "FX: DYNAMICS OUTPUT" },
    };
    for (const auto& c : cases)
    {
        setRaw (*proc, "fx.0.p" + juce::String (c.lane), 0.0f);
        // A downward drag needs room below it: from 0 it would be cut off at once, while from 0.5
        // it ends at 0.25.
        if (c.change < 0.0f)
            param (c.lane).setValueNotifyingHost (0.5f);
        const float start = param (c.lane).getValue();
        const int n = steps();
        dragBy (overlay().levelHandleBounds (c.handle).getCentre(), c.by, c.mods);
        EXPECT_NEAR (param (c.lane).getValue(), juce::jlimit (0.0f, 1.0f, start + c.change), 1e-5) << c.step;
        EXPECT_EQ (steps(), n + 1) << c.step;
        EXPECT_EQ (lastStep(), c.step);
    }
    const int n = steps();
    click (overlay().levelHandleBounds (0).getCentre());
    // Pressing and releasing a level handle opens and closes a parameter gesture without a change,
    // and that must not leave an empty step.
    EXPECT_EQ (steps(), n) << "a click changes nothing";
    EXPECT_EQ (overlay().inputText, param (5).getCurrentValueAsText());

    click (overlay().levelHandleBounds (1).getCentre(), alt);
    EXPECT_EQ (lastStep(), "FX: DYNAMICS RESET OUTPUT");
    EXPECT_FLOAT_EQ (param (6).getValue(), param (6).getDefaultValue());
}

TEST_F (DynStrip, DoubleClicksAddPointsWithRoomForThem)
{
    const auto g = overlay().geometry();
    // Turns an input level into a horizontal position over the plot's 60 dB: -60 is the left edge,
    // -30 the middle and 0 the right edge.
    const auto xAt = [&] (float in) { return g.plotX + g.plotW * (in + 60.0f) / 60.0f; };
    struct Case
    {
        float in;
        float added; // the new point's input, or 1 for none
    };
    // A new point keeps at least 1 dB from its neighbours. Half a dB from either end it is pushed
    // inwards, to -1 and -59; at -40 there is room and it stays where it was clicked.
    const Case cases[] = { { -0.5f, -1.0f }, { -59.5f, -59.0f }, { -40.0f, -40.0f } };
    for (const auto& c : cases)
    {
        setCurve (palix::DynCurve::fromPreset (0));
        click ({ xAt (c.in), g.plotY + g.plotH / 2.0f }, {}, 2);
        EXPECT_EQ (lastStep(), "DYNAMICS: ADD POINT") << c.in;
        const auto k = curve();
        EXPECT_EQ (k.count, 4) << c.in;
        EXPECT_EQ (k.preset, -1);
        bool found = false;
        // Points are kept in order of input, so the new one's index depends on the case; the loop
        // looks for its value instead.
        for (int i = 0; i < k.count; ++i)
            found = found || k.x[(size_t) i] == (int16_t) std::lround (c.added * 10);
        EXPECT_TRUE (found) << c.in;
    }

    // Between two points 1.5 dB apart there is no room; nor for a ninth point.
    setCurve (curveOf ({ { -60, -60 }, { -30, -30 }, { -28.5f, -28.5f }, { 0, 0 } }));
    // Noted after the curve was set. A point at -29.2 would need 1 dB to each side, so at least 2
    // dB between its neighbours, and -30 and -28.5 leave only 1.5.
    int n = steps();
    click ({ xAt (-29.2f), g.plotY + 10.0f }, {}, 2);
    EXPECT_EQ (steps(), n);
    setCurve (curveOf ({ { -60, -60 }, { -50, -50 }, { -40, -40 }, { -30, -30 }, { -20, -20 }, { -10, -10 }, { -5, -5 },
                         { 0, 0 } }));
    click ({ xAt (-45.0f), g.plotY + 10.0f }, {}, 2);
    EXPECT_EQ (steps(), n);
    EXPECT_EQ (curve().count, 8);

    // A double-click and a drag: the new point moves, and the whole is one step.
    setCurve (palix::DynCurve::fromPreset (0));
    // Taken again because the three cases above have added steps of their own.
    n = steps();
    const juce::Point<float> p (std::round (xAt (-12.0f)), std::round (view (-12.0f, -30.0f).y));
    dragBy (p, { 0.0f, -20.0f }, {}, 2);
    EXPECT_EQ (steps(), n + 1);
    EXPECT_EQ (lastStep(), "DYNAMICS: ADD POINT");
    EXPECT_EQ (curve().count, 4);
    // The starter has its points at -60, -24 and 0, so one added at -12 becomes index 2. -300
    // stands for -30 dB, the output that was clicked.
    EXPECT_GT (curve().y[2], (int16_t) -300) << "dragged up from where it was added";
    proc->undoManager.undo();
    EXPECT_TRUE (curve() == palix::DynCurve::fromPreset (0));
    EXPECT_TRUE (overlay().curve == curve()) << "the page re-reads the curve after undo";
}

TEST_F (DynStrip, MovingPointsSnapsAndStopsBeforeNeighbours)
{
    setCurve (curveOf ({ { -60, -60 }, { -30, -30 }, { -20, -20 }, { 0, 0 } }));
    const auto g = overlay().geometry();
    // The plane is 60 dB wide and 72 dB high, so a dB is a different number of pixels in each
    // direction and the cases are converted separately.
    const float perDbY = g.plotH / 72.0f, perDbX = g.plotW / 60.0f;
    struct Case
    {
        int point;
        juce::Point<float> by; // in dB: across, up
        juce::ModifierKeys mods;
        float x, y;            // the point afterwards
    };
    // Worked through from the points as set: up 3.3 from -30 is -26.7, which snaps to -26.5. With
    // SHIFT it is 3.3 / 5 = 0.66, so -29.34 and then -29.3. Across 25 would reach -5 but the
    // neighbour at -20 stops it at -21, and the last case is held at the floor of -72.
    const Case cases[] = {
        { 1, { 0.0f, 3.3f }, {}, -30.0f, -26.5f },          // 0.5 dB steps
        { 1, { 0.0f, 3.3f }, shift, -30.0f, -29.3f },       // a fifth as fast, 0.1 dB steps
        { 1, { 25.0f, 0.0f }, {}, -21.0f, -30.0f },         // stops 1 dB before its neighbour
        { 0, { 20.0f, 6.0f }, {}, -60.0f, -54.0f },         // an end point only slides up and down
        { 3, { -20.0f, -100.0f }, {}, 0.0f, -72.0f },       // and stays on the plane
    };
    for (const auto& c : cases)
    {
        // Set again for each case, because the one before left a point moved.
        setCurve (curveOf ({ { -60, -60 }, { -30, -30 }, { -20, -20 }, { 0, 0 } }));
        // The vertical part changes sign because pixels grow downwards while levels grow upwards.
        dragBy (pointOf (c.point), { c.by.x * perDbX, -c.by.y * perDbY }, c.mods);
        EXPECT_EQ (lastStep(), "DYNAMICS: MOVE POINT");
        EXPECT_NEAR (curve().x[(size_t) c.point] / 10.0f, c.x, 1e-4) << c.point << " " << c.by.toString();
        EXPECT_NEAR (curve().y[(size_t) c.point] / 10.0f, c.y, 1e-4) << c.point << " " << c.by.toString();
    }
    const int n = steps();
    click (pointOf (1));
    EXPECT_EQ (steps(), n) << "a press without a move";
}

TEST_F (DynStrip, PreviewsMakeNoStepUntilTheRelease)
{
    const int n = steps();
    const auto from = pointOf (1);
    // press(), moveTo() and release() are called singly, so that the state between the move and
    // the release can be checked.
    press (from);
    moveTo (from + juce::Point<float> (0.0f, -20.0f), from);
    EXPECT_EQ (steps(), n);
    EXPECT_FALSE (curve() == palix::DynCurve::fromPreset (0)) << "the processor plays the preview";
    EXPECT_TRUE (overlay().curve == palix::DynCurve::fromPreset (0)) << "the model curve waits for the release";
    EXPECT_TRUE (strip().visual.snapshot.dynCurve == curve()) << "the picture follows";
    release (from + juce::Point<float> (0.0f, -20.0f), from);
    EXPECT_EQ (steps(), n + 1);
    proc->undoManager.undo();
    EXPECT_TRUE (curve() == palix::DynCurve::fromPreset (0));
}

// A move whose release never arrived (the window lost the mouse) is committed at the next
// press as its own step: the next move starts from the curve as it was left, and each undo
// takes back one move.
TEST_F (DynStrip, APressAfterALostReleaseCommitsTheLostMoveFirst)
{
    setCurve (curveOf ({ { -60, -60 }, { -30, -30 }, { -20, -20 }, { 0, 0 } }));
    const float perDbY = overlay().geometry().plotH / 72.0f;
    const int n = steps();
    const auto first = pointOf (1), second = pointOf (2);
    press (first);
    // 3.3 dB up and then no release. Committed, this point snaps from -26.7 to -26.5 dB.
    moveTo (first + juce::Point<float> (0.0f, -3.3f * perDbY), first);
    // A whole drag of another point. If its press did not commit the open move, the new drag would
    // start from the old model curve and the first point would fall back to -30 dB.
    dragBy (second, { 0.0f, -3.3f * perDbY });
    EXPECT_EQ (steps(), n + 2);
    EXPECT_NEAR (curve().y[1] / 10.0f, -26.5f, 1e-4);
    EXPECT_NEAR (curve().y[2] / 10.0f, -16.5f, 1e-4);
    // Takes back the second move alone: point 2 returns to -20 dB while point 1 keeps the -26.5 dB
    // from the lost move.
    proc->undoManager.undo();
    EXPECT_NEAR (curve().y[1] / 10.0f, -26.5f, 1e-4);
    EXPECT_NEAR (curve().y[2] / 10.0f, -20.0f, 1e-4);
    proc->undoManager.undo();
    EXPECT_NEAR (curve().y[1] / 10.0f, -30.0f, 1e-4);
}

// A move whose release never arrived is committed as its release would when the page is
// hidden and when the strip goes: one step each.
TEST_F (DynStrip, AMoveWithoutItsReleaseIsCommittedWhenThePageIsHiddenOrTheStripGoes)
{
    setCurve (curveOf ({ { -60, -60 }, { -30, -30 }, { -20, -20 }, { 0, 0 } }));
    const float perDbY = overlay().geometry().plotH / 72.0f;
    const int n = steps();
    const auto first = pointOf (1);
    press (first);
    moveTo (first + juce::Point<float> (0.0f, -3.3f * perDbY), first);
    // Stands in for the missing release; the step and the snapped value have to be there without
    // any further event.
    page->setVisible (false);
    EXPECT_EQ (steps(), n + 1);
    EXPECT_NEAR (curve().y[1] / 10.0f, -26.5f, 1e-4);
    page->setVisible (true);

    const auto second = pointOf (2);
    press (second);
    moveTo (second + juce::Point<float> (0.0f, -3.3f * perDbY), second);
    host->removeChildComponent (page.get());
    // The strip is destroyed in the middle of a move. Its curve must reach the processor before it
    // goes, since steps() and curve() read the processor and are all that can still be asked.
    page.reset();
    EXPECT_EQ (steps(), n + 2);
    EXPECT_NEAR (curve().y[2] / 10.0f, -16.5f, 1e-4);
}

TEST_F (DynStrip, SegmentsBendAndPointsDelete)
{
    setCurve (curveOf ({ { -60, -60 }, { -30, -40 }, { 0, -10 } }));
    const auto g = overlay().geometry();
    const auto mid = overlay().segmentMidpoint (overlay().curve, 0);
    EXPECT_EQ (overlay().segmentAt (mid), 0);
    // The bend is the distance from the straight line at the middle, doubled. Between -60 and -40
    // dB the middle is at -50; raised by 5 dB it is at -45, so the bend is 10 dB, stored as 100.
    dragBy (mid, { 0.0f, -5.0f * g.plotH / 72.0f });     // up 5 dB: bend 2 x 5 dB
    EXPECT_EQ (lastStep(), "DYNAMICS: BEND SEGMENT");
    EXPECT_EQ (curve().bend[0], 100);
    dragBy (overlay().segmentMidpoint (overlay().curve, 1), { 0.0f, 2000.0f });
    EXPECT_EQ (curve().bend[1], -300) << "limited to -30 dB";

    // Deleting the first point: the second becomes the start at -60 dB.
    click (pointOf (0), rightButton);
    EXPECT_EQ (lastStep(), "DYNAMICS: DELETE POINT");
    EXPECT_EQ (curve().count, 2);
    EXPECT_EQ (curve().x[0], -600);
    EXPECT_EQ (curve().y[0], -400);
    EXPECT_EQ (curve().bend[0], -300) << "the bend of the segment that stays";
    const int n = steps();
    click (pointOf (1), rightButton);
    EXPECT_EQ (steps(), n) << "two points stay";
}

TEST_F (DynStrip, StarterCurvesStepRound)
{
    struct Case
    {
        int from; // -1 CUSTOM
        int box;  // 0 PREVIOUS, 2 NEXT
        int to;
    };
    // Six starters, 0 to 5, in a ring: PREVIOUS from 0 gives 5 and NEXT from 5 gives 0. A custom
    // curve has no place in the ring, so it enters at the end it is approached from, 5 going back
    // and 0 going on.
    const Case cases[] = { { 0, 2, 1 }, { 0, 0, 5 }, { 5, 2, 0 }, { -1, 0, 5 }, { -1, 2, 0 } };
    for (const auto& c : cases)
    {
        auto start = c.from < 0 ? curveOf ({ { -60, -50 }, { 0, -3 } }) : palix::DynCurve::fromPreset (c.from);
        setCurve (start);
        click (overlay().presetButtonBounds (c.box).getCentre());
        EXPECT_TRUE (curve() == palix::DynCurve::fromPreset (c.to)) << c.from << " " << c.box;
        EXPECT_EQ (lastStep(), juce::String ("DYNAMICS: PRESET ") + palix::DynCurve::presetName (c.to));
    }
    const int n = steps();
    // The last case above ended on starter 0, so applying it again changes nothing and must add no
    // step.
    overlay().applyStarterCurve (0);
    EXPECT_EQ (steps(), n) << "the starter already there";
    click (overlay().presetButtonBounds (2).getCentre(), rightButton);
    EXPECT_EQ (steps(), n);

    int ticked = -1;
    const auto menu = overlay().buildStarterMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    // Item numbers are the starter's index plus one, because JUCE returns 0 for a menu closed
    // without a choice. So 1 is starter 0, the curve now in place.
    EXPECT_EQ (ticked, 1);
}

TEST_F (DynStrip, TypedLevels)
{
    HeadlessWindow window (1109, 760);
    window.addAndMakeVisible (*host);
    strip().showDynamicsLevelEditor (0);
    auto* box = valuegest::currentBox (strip());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), param (5).getCurrentValueAsText());
    EXPECT_EQ (box->getParentComponent(), &strip());
    // The handle is measured in the overlay and the box in the strip, so the overlay's position is
    // added before the two centres are compared.
    const auto handle = overlay().levelHandleBounds (0).toNearestInt() + overlay().getPosition();
    EXPECT_EQ (box->getBounds().getCentreX(), handle.getCentreX());
    EXPECT_EQ (box->getHeight(), 17);
    box->close (false);

    EXPECT_TRUE (strip().applyDynamicsLevelText (0, "+6"));
    EXPECT_EQ (lastStep(), "FX: DYNAMICS INPUT");
    // Levels run from -24 to +24 dB across the lane: +6 gives (6/24 + 1) / 2 = 0.625.
    EXPECT_NEAR (param (5).getValue(), (6.0f / 24.0f + 1.0f) / 2.0f, 1e-4) << "+-24 dB";
    // The first argument picks the level: 0 INPUT, 1 OUTPUT, 2 THRESHOLD. A unit after the number
    // is accepted in capitals too.
    EXPECT_TRUE (strip().applyDynamicsLevelText (2, "-3.5DB"));
    EXPECT_EQ (lastStep(), "FX: DYNAMICS THRESHOLD");
    const int n = steps();
    for (const char* refused : { "", "   ", "loud" })
        EXPECT_FALSE (strip().applyDynamicsLevelText (1, refused)) << refused;
    EXPECT_EQ (steps(), n);
    window.removeChildComponent (host.get());
}

TEST_F (DynStrip, ModulationDropsLandOnTheLevels)
{
    auto& store = host->getModAssignStore();
    const auto drop = [this] (juce::Point<float> p)
    {
        const juce::DragAndDropTarget::SourceDetails d ("mod:9", nullptr, p.roundToInt());
        // Returns from this lambda alone when it fails, not from the test, so the checks after a
        // call to drop() still run.
        ASSERT_TRUE (overlay().isInterestedInDragSource (d));
        overlay().itemDragMove (d);
        overlay().itemDropped (d);
    };
    // The overlay accepts a modulation drag as such wherever it is, so the drop itself has to
    // check that a level handle lies under it.
    drop (view (-30.0f, -30.0f));
    EXPECT_EQ (store.getRows().size(), 0u) << "off the handles: nothing";
    overlay().itemDragMove ({ "mod:9", nullptr, overlay().levelHandleBounds (0).getCentre().roundToInt() });
    EXPECT_EQ (overlay().dropLevel, 0);
    drop (overlay().levelHandleBounds (0).getCentre());
    // Brings the store's change message to the overlay now, so that inputModulated is current when
    // it is read below.
    store.dispatchPendingMessages();
    ASSERT_EQ (store.getRows().size(), 1u);
    EXPECT_EQ (store.getRows()[0].target, "fx.0.p5");
    EXPECT_EQ (store.getRows()[0].modIdx, 9);
    EXPECT_EQ (overlay().dropLevel, -1);
    EXPECT_TRUE (overlay().inputModulated);
    EXPECT_FALSE (overlay().outputModulated);
    EXPECT_FALSE (overlay().isInterestedInDragSource ({ "fxslot:3", nullptr, {} }));
}

TEST_F (DynStrip, TooltipsNameEveryHandle)
{
    const auto tipAt = [this] (juce::Point<float> p) { return overlay().tooltipAt (p.roundToInt()); };
    EXPECT_TRUE (tipAt (overlay().presetButtonBounds (0).getCentre()).startsWith ("PREVIOUS CURVE" + tipSeparator()));
    EXPECT_TRUE (tipAt (overlay().presetButtonBounds (1).getCentre()).startsWith ("CURVE PRESET" + tipSeparator()));
    EXPECT_TRUE (tipAt (overlay().levelHandleBounds (0).getCentre())
                     .endsWith (juce::String::fromUTF8 ("SHIFT = fine \xc2\xb7 double-click = type a value \xc2\xb7 alt-click = reset to default")));
    EXPECT_TRUE (tipAt (overlay().levelHandleBounds (1).getCentre()).startsWith ("OUTPUT" + tipSeparator()));
    EXPECT_TRUE (tipAt (overlay().thresholdLabelBounds (overlay().curve).getCentre()).startsWith ("THRESHOLD" + tipSeparator()));
    // 10 dB below the unity part of the curve, away from its points, segments and handles, so the
    // tip for the plot itself answers.
    EXPECT_TRUE (tipAt (view (-40.0f, -50.0f)).startsWith ("CURVE EDITOR" + tipSeparator() + "double-click an empty spot"));
}

// The curve drawn under the editor against the running DYNAMICS unit, measured with steady
// levels (the detector settles on a constant signal, so the gain read is the curve's own).
TEST_F (DynStrip, DrawnCurveIsTheUnitsTransfer)
{
    // Every part of the drawing gets a say: a steep start, a segment bent up, one bent down and an
    // end below 0 dB.
    setCurve (curveOf ({ { -60, -72 }, { -45, -50 }, { -20, -18 }, { 0, -6 } }, { 0, 4, -2 }));
    param (4).setValueNotifyingHost (0.25f);             // a 3 dB knee
    param (0).setValueNotifyingHost (0.0f);              // no gate
    // Runs once with lane 8 at zero and once at 0.6, because the picture has to match the unit in
    // both cases.
    for (bool stage : { false, true })
    {
        param (7).setValueNotifyingHost (0.6f);          // -24 dB
        param (8).setValueNotifyingHost (stage ? 0.6f : 0.0f);
        strip().syncFromModel();

        // The unit is given a pointer to this feed, so it is declared outside the loop that
        // creates the units and outlives each of them.
        palix::DynCurveFeed feed;
        feed.publish (curve());
        std::array<float, 10> v {};
        for (int i = 0; i < 10; ++i)
            v[(size_t) i] = param (i).getValue();

        const auto& scene = strip().visual.scene;
        const auto curves = fxfeed::test::itemsOf (scene, fxfeed::GlowCurve);
        ASSERT_EQ (curves.size(), 1u);
        const auto drawn = fxfeed::test::pointsOf (curves[0]->path);
        const auto area = scene.curveArea;
        // Reads the drawn line back as a level: finds the first point at or past the input's x,
        // goes along the straight piece before it, and turns y into dB, with 0 at the top of the
        // area and -72 at the bottom.
        const auto drawnDbAt = [&] (float inDb)
        {
            const float x = area.getX() + area.getWidth() * (inDb + 60.0f) / 60.0f;
            for (size_t i = 1; i < drawn.size(); ++i)
                if (drawn[i].x >= x)
                {
                    const auto a = drawn[i - 1], b = drawn[i];
                    // The lower bound on the width avoids a division by zero where two points of
                    // the path share the same x.
                    const float y = a.y + (b.y - a.y) * (x - a.x) / std::max (b.x - a.x, 1e-6f);
                    return (1.0f - (y - area.getY()) / area.getHeight()) * 72.0f - 72.0f;
                }
            // Reached when the path ends before this input. No real level comes near 1000, so the
            // comparison fails visibly.
            return 1000.0f;
        };

        int compared = 0;
        for (float inDb : { -54.0f, -45.0f, -38.0f, -30.0f, -24.0f, -16.0f, -9.0f, -3.0f })
        {
            // A new unit for every level, so that no detector state is carried over from the level
            // before.
            palix::fx::Dynamics unit;
            unit.setFeed (&feed);
            unit.prepare (44100.0);
            // Mind the order: lane 9 comes before lanes 7 and 8 in this call, so the values cannot
            // be passed on by simple counting.
            unit.update (v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[9], v[7], v[8]);
            const float level = std::pow (10.0f, inDb / 20.0f);
            float l = 0.0f, r = 0.0f;
            // 88200 samples are two seconds at 44.1 kHz, time for the detector to settle; only the
            // last output sample is measured.
            for (int i = 0; i < 88200; ++i)
            {
                l = r = level;
                unit.processSample (l, r);
            }
            const float measured = 20.0f * std::log10 (l);
            // Under -60 dB out the unit closes five times faster than the line it is drawn
            // from (a gate's tail); the picture shows the line the points sit on.
            if (drawnDbAt (inDb) < -60.0f)
            {
                EXPECT_LT (measured, drawnDbAt (inDb)) << inDb << " dB, stage " << stage;
                continue;
            }
            EXPECT_NEAR (drawnDbAt (inDb), measured, 0.3f) << inDb << " dB, stage " << stage;
            ++compared;
        }
        // Eight levels are tried and one takes the other branch: at -54 dB in, the first segment
        // gives -72 + 6 x 22/15, about -63 dB. The count makes sure that no further level escapes
        // the close comparison.
        EXPECT_EQ (compared, 7);
    }
}

TEST_F (DynStrip, GalleryOfItsStates)
{
    auto& o = overlay();
    const auto shoot = [this] (const char* state)
    {
        for (float scale : { 1.0f, 2.0f })
            writeGallery ("fx-dynamics-editor", state, strip(), scale, varn::plate);
    };
    // 0.7 x 60 - 60 puts the threshold at -18 dB, so its marker stands inside the plot in these
    // pictures and not at its end.
    param (7).setValueNotifyingHost (0.7f);
    strip().syncFromModel();
    shoot ("default");

    // Hover states come from real mouse moves, so these pictures also depend on the overlay
    // finding the right part under the mouse.
    o.mouseMove (makeMouseEvent (o, { pointOf (1) }));
    shoot ("point-hover");
    o.mouseMove (makeMouseEvent (o, { o.segmentMidpoint (o.curve, 1) }));
    shoot ("segment-hover");
    o.mouseMove (makeMouseEvent (o, { o.presetButtonBounds (1).getCentre() }));
    shoot ("preset-hover");
    o.mouseMove (makeMouseEvent (o, { o.thresholdPoint (o.curve) }));
    shoot ("threshold-hover");
    // Leaves the overlay, so that no highlight from the last hover shows in the pictures of the
    // drags.
    o.mouseExit (makeMouseEvent (o, { { 1.0f, 1.0f } }));

    const auto from = pointOf (1);
    press (from);
    moveTo (from + juce::Point<float> (12.0f, -14.0f), from);
    // Taken between the move and the release, the one time the preview curve and its readings are
    // on show. The release then ends the drag before the next gesture begins.
    shoot ("moving-point");
    release (from + juce::Point<float> (12.0f, -14.0f), from);

    const auto level = o.levelHandleBounds (0).getCentre();
    press (level);
    moveTo (level + juce::Point<float> (30.0f, 0.0f), level);
    shoot ("level-drag");
    release (level + juce::Point<float> (30.0f, 0.0f), level);

    param (8).setValueNotifyingHost (0.6f);
    strip().syncFromModel();
    shoot ("threshold-active");

    overlay().itemDragMove ({ "mod:4", nullptr, o.levelHandleBounds (1).getCentre().roundToInt() });
    shoot ("drop-over-output");
    overlay().itemDropped ({ "mod:4", nullptr, o.levelHandleBounds (1).getCentre().roundToInt() });
    // Without this the next picture would show the OUTPUT handle before the new row has reached
    // it.
    host->getModAssignStore().dispatchPendingMessages();
    shoot ("output-modulated");

    // Eight points is the most a curve takes, with a bend for each of the seven segments: the most
    // crowded picture the editor has to draw.
    setCurve (curveOf ({ { -60, -72 }, { -52, -72 }, { -44, -40 }, { -35, -30 }, { -25, -22 }, { -15, -14 }, { -8, -9 },
                         { 0, -4 } }, { 0, 0, 3, -2, 1, 0, -1 }));
    shoot ("eight-points");
    overlay().applyStarterCurve (2);
    shoot ("gate-starter");
}
