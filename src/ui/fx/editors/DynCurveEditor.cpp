// The DYNAMICS curve editor over the unit's live visual: geometry, the threshold crossing,
// hit tests, the point, bend and level gestures, the starter curves, modulation drops on
// the level handles, painting and tooltips.
#include "ui/fx/editors/DynCurveEditor.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
using Curve = palix::DynCurve;

// Clamps the stored count to 2..maxPoints, so loops over the result stay inside the arrays and a
// segment 0 can be assumed even if the count field holds something else.
int pointCount (const Curve& c) noexcept { return juce::jlimit (2, Curve::maxPoints, (int) c.count); }
// Curve coordinates are stored as whole tenths of a dB: -185 reads as -18.5 dB.
float db (int16_t tenths) noexcept { return (float) tenths * 0.1f; }
// Rounds to the nearest tenth instead of truncating, so a value from db() survives the way back
// unchanged; -18.46 dB becomes -185.
int16_t tenths (float dB) noexcept { return (int16_t) std::lround (dB * 10.0f); }

// Shared ending for the three level tooltips, whose own texts stop at a separator so that this can
// follow. The escaped bytes are a UTF-8 middle dot, so these strings have to go through
// String::fromUTF8.
const char* const levelWordHelp = "double-click = type a value \xc2\xb7 alt-click = reset to default";
const char* const inputHelp = "raise or lower the level the curve and the gate hear, +-24 dB (the curve slides along the "
                              "level axis). Drag up / right = more, SHIFT = fine \xc2\xb7 ";
const char* const outputHelp = "the level after the curve, +-12 dB (the line you hear lifts or drops). Drag up / right = "
                               "more, SHIFT = fine \xc2\xb7 ";
const char* const thresholdHelp = "the amber marker = where the compressor stage after the curve starts to turn down "
                                  "(same as the THRESHOLD knob). Drag it left / right, SHIFT = fine \xc2\xb7 ";
const char* const curveHelp = "double-click an empty spot to add a point (up to 8), drag a point to move it (SHIFT = fine; "
                              "the two ends slide up and down only), right-click a point to delete it (two stay), drag "
                              "along a segment to bend it. A point on the bottom edge closes the signal there (a gate). "
                              "One undo step per gesture";
} // namespace

//==============================================================================
juce::Point<float> FxSlotStrip::DynOverlay::Geometry::toView (float inputDb, float outputDb) const noexcept
{
    // Input -60..0 dB spans the plot's width and output -72..0 dB its height, with loud at the
    // top. Output -18 dB lies a quarter of the way down, at 4 + 0.25 * plotH. The 4 is the plotY
    // that geometry() sets, so the two must change together.
    return { plotX + plotW * (inputDb + 60.0f) / 60.0f, 4.0f + plotH * (1.0f - (outputDb + 72.0f) / 72.0f) };
}

// The inverse of toView() along the input axis. The result is not clamped: an x left of the plot
// gives less than -60 dB and one right of it more than 0, so callers limit it where that matters.
float FxSlotStrip::DynOverlay::Geometry::inputAt (float x) const noexcept
{
    // The floor of 1 pixel prevents a division by zero while the overlay has no width yet.
    return (x - plotX) / std::max (plotW, 1.0f) * 60.0f - 60.0f;
}

// Automatic repaints on mouse activity are off because the handlers below compare the hover and
// drag state themselves and repaint when it changes.
FxSlotStrip::DynOverlay::DynOverlay() { setRepaintsOnMouseActivity (false); }

// Ends the link made in parentHierarchyChanged(), so the store does not keep a listener that is
// gone.
FxSlotStrip::DynOverlay::~DynOverlay() { disconnectModStoreClient (*this); }

palix::DynCurve FxSlotStrip::DynOverlay::emptyCurve()
{
    Curve c;
    c.count = 3;
    c.preset = 0;
    c.x.fill (0);
    c.y.fill (0);
    c.bend.fill (0);
    return c;
}

// Derives the layout from the current size on each call, so nothing needs updating on a resize.
// For 308 x 108 pixels: iw = 300, a = 282, lm = 30, giving plotX = 34, span = 252, plotW = floor
// (151.2) = 151 and plotH = 100 - 14 = 86.
FxSlotStrip::DynOverlay::Geometry FxSlotStrip::DynOverlay::geometry() const noexcept
{
    Geometry g;
    const float iw = (float) std::max (getWidth() - 8, 0), ih = (float) std::max (getHeight() - 8, 0);
    // Subtracting the smaller of the two values, here and for the other margins, lets a tiny
    // overlay shrink to zero-sized areas instead of negative ones.
    const float a = iw - std::min (iw, 18.0f);
    const float lm = std::min (a, 30.0f);
    g.plotX = 4.0f + lm;
    g.plotW = std::floor (0.6f * (a - lm));
    g.plotY = 4.0f;
    g.plotH = ih - std::min (ih, 14.0f);
    g.span = a - lm;
    return g;
}

juce::Rectangle<float> FxSlotStrip::DynOverlay::presetButtonBounds (int box) const noexcept
{
    const auto g = geometry();
    const float gap = std::min (g.span, g.plotW + 7.0f);
    const float x0 = g.plotX + gap;
    if (box == 0)
        return { x0, 4.0f, 11.0f, 14.0f };
    if (box == 1)
        return { x0 + 11.0f, 4.0f, g.span - gap - 22.0f, 14.0f };
    return { g.plotX + g.span - 11.0f, 4.0f, 11.0f, 14.0f };
}

// INPUT hangs below the plot's right end and OUTPUT has a fixed place in the left margin. Any
// other handle value gives the threshold label, which moves with the curve that is shown.
juce::Rectangle<float> FxSlotStrip::DynOverlay::levelHandleBounds (int handle) const noexcept
{
    const auto g = geometry();
    if (handle == inputHandle)
        return { g.plotX + g.plotW - 58.0f, g.plotY + g.plotH + 1.5f, 58.0f, 11.5f };
    if (handle == outputHandle)
        return { 4.0f, 5.0f, 27.0f, 22.0f };
    return thresholdLabelBounds (shownCurve());
}

// Finds the lowest input level at which the curve's output reaches the threshold, by walking from
// -60 to 0 dB in 240 steps of 0.25 dB. The curve need not rise steadily, so the first crossing
// counts. A curve already at the threshold at -60 dB gives -60, and one that never reaches it
// gives 0.
float FxSlotStrip::DynOverlay::thresholdInputDb (const Curve& c) const noexcept
{
    const float T = thresholdDb;
    float previousIn = -60.0f, previousOut = c.eval (-60.0f);
    if (previousOut >= T)
        return -60.0f;
    for (int k = 1; k <= 240; ++k)
    {
        const float in = -60.0f + 0.25f * (float) k;
        const float out = c.eval (in);
        if (out >= T)
        {
            // Interpolates within the step. The previous output was below T and this one is not,
            // so the divisor is above zero. With output equal to input and T = -20.1, the step
            // from -20.25 to -20 gives f = 0.15 / 0.25 = 0.6 and the result -20.1.
            const float f = juce::jlimit (0.0f, 1.0f, (T - previousOut) / (out - previousOut));
            return previousIn + f * (in - previousIn);
        }
        previousIn = in;
        previousOut = out;
    }
    return 0.0f;
}

// The height comes from the curve, not from thresholdDb, so the dot stays on the line even when
// the curve never reaches the threshold; it then sits at the right end.
juce::Point<float> FxSlotStrip::DynOverlay::thresholdPoint (const Curve& c) const noexcept
{
    const float in = thresholdInputDb (c);
    return geometry().toView (in, c.eval (in));
}

// The label stands right of the marker and flips to the left when it would pass the plot's right
// edge. With that edge at 185, a marker at 130 puts it at 136..180, while one at 140 puts it at
// 90..134.
juce::Rectangle<float> FxSlotStrip::DynOverlay::thresholdLabelBounds (const Curve& c) const noexcept
{
    const auto g = geometry();
    const float px = thresholdPoint (c).x;
    return px + 50.0f > g.plotX + g.plotW ? juce::Rectangle<float> (px - 50.0f, 5.0f, 44.0f, 11.0f)
                                          : juce::Rectangle<float> (px + 6.0f, 5.0f, 44.0f, 11.0f);
}

juce::Point<float> FxSlotStrip::DynOverlay::pointView (const Curve& c, int i) const noexcept
{
    return geometry().toView (db (c.x[(size_t) i]), db (c.y[(size_t) i]));
}

// Halfway along the input axis, with the height taken from the segment's own evaluation, so the
// bend handle rides on the bent line and not on the straight chord.
juce::Point<float> FxSlotStrip::DynOverlay::segmentMidpoint (const Curve& c, int i) const noexcept
{
    const float mid = 0.5f * (db (c.x[(size_t) i]) + db (c.x[(size_t) i + 1]));
    return geometry().toView (mid, c.evalSegment (i, mid));
}

//==============================================================================
// Hit tests (all on the model curve)

int FxSlotStrip::DynOverlay::presetButtonAt (juce::Point<float> p) const noexcept
{
    // The boxes touch, so growing them by a pixel makes them overlap slightly; the lower index
    // wins there.
    for (int i = 0; i < 3; ++i)
        if (presetButtonBounds (i).expanded (1.0f).contains (p))
            return i;
    return -1;
}

// Covers INPUT and OUTPUT. The threshold is tested separately by hitsThreshold(), because curve
// points take precedence over it and these two handles take precedence over the points.
int FxSlotStrip::DynOverlay::levelHandleAt (juce::Point<float> p) const noexcept
{
    for (int h : { inputHandle, outputHandle })
        if (levelHandleBounds (h).expanded (1.5f).contains (p))
            return h;
    return -1;
}

// Three zones count as the marker: 6 pixels around the dot on the curve, a strip around the
// triangle at the top, and the label. The dashed line between them is left out, so the curve can
// still be edited along it.
bool FxSlotStrip::DynOverlay::hitsThreshold (juce::Point<float> p) const noexcept
{
    const auto c = thresholdPoint (curve);
    if (p.getDistanceFrom (c) <= 6.0f)
        return true;
    if (p.x >= c.x - 6.0f && p.x < c.x + 6.0f && p.y >= 3.0f && p.y < 16.0f)
        return true;
    return thresholdLabelBounds (curve).expanded (1.0f).contains (p);
}

int FxSlotStrip::DynOverlay::pointAt (juce::Point<float> p) const noexcept
{
    // Squared distance, so 64 means a reach of 8 pixels. Tightening the limit with each find
    // leaves the nearest point; on an exact tie the later one wins.
    float best = 64.0f;
    int found = -1;
    for (int i = 0; i < pointCount (curve); ++i)
        if (const float d = pointView (curve, i).getDistanceSquaredFrom (p); d <= best)
        {
            best = d;
            found = i;
        }
    return found;
}

// A segment is hit within 7 pixels above or below its line, or in a 7 pixel box around its
// midpoint handle. The second test matters on steep segments, where a small sideways miss is
// already a large vertical one. The first segment that matches wins.
int FxSlotStrip::DynOverlay::segmentAt (juce::Point<float> p) const noexcept
{
    const int n = pointCount (curve);
    if (n < 2)
        return -1;
    const auto g = geometry();
    const float in = g.inputAt (p.x);
    for (int i = 0; i < n - 1; ++i)
    {
        const float x0 = db (curve.x[(size_t) i]), x1 = db (curve.x[(size_t) i + 1]);
        if (in >= x0 && in <= x1 && std::abs (g.toView (in, curve.evalSegment (i, in)).y - p.y) <= 7.0f)
            return i;
        const auto m = segmentMidpoint (curve, i);
        if (std::abs (m.x - p.x) <= 7.0f && std::abs (m.y - p.y) <= 7.0f)
            return i;
    }
    return -1;
}

// Claims the mouse just for the editor's active areas; elsewhere it goes through to whatever lies
// below. Points and segments have no test of their own here, so they can be reached where one of
// these areas covers them.
bool FxSlotStrip::DynOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    return presetButtonAt (p) >= 0 || levelHandleAt (p) >= 0 || geometry().pressArea().contains (p) || hitsThreshold (p);
}

// mouseMove() sets at most one hover target, so the order of these tests matters mainly for drags,
// whose state is checked alongside the hover flags to hold the cursor when the pointer leaves the
// handle.
juce::MouseCursor FxSlotStrip::DynOverlay::getMouseCursor()
{
    if (hoverPreset >= 0)
        return juce::MouseCursor::PointingHandCursor;
    if (thresholdHover || thresholdDragged)
        return juce::MouseCursor::LeftRightResizeCursor;
    if (hoverLevel >= 0 || draggedLevel >= 0)
        return juce::MouseCursor::UpDownResizeCursor;
    if (hoverPoint >= 0 || gesture == movingPoint)
        return juce::MouseCursor::UpDownLeftRightResizeCursor;
    if (hoverSegment >= 0 || gesture == bendingSegment)
        return juce::MouseCursor::UpDownResizeCursor;
    return juce::MouseCursor::CrosshairCursor;
}

//==============================================================================
// Mouse

void FxSlotStrip::DynOverlay::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Targets are tried in the order buttons, level handles, points, threshold, segments, each one
    // only if those before it missed. mouseDown() resolves a press in the same order; keep the two
    // in step, or the highlight will name a different target than the press grabs.
    int preset = presetButtonAt (p), level = -1, point = -1, segment = -1;
    bool threshold = false;
    if (preset < 0)
        level = levelHandleAt (p);
    if (preset < 0 && level < 0)
        point = pointAt (p);
    if (preset < 0 && level < 0 && point < 0)
        threshold = hitsThreshold (p);
    if (preset < 0 && level < 0 && point < 0 && ! threshold)
        segment = segmentAt (p);
    if (preset == hoverPreset && level == hoverLevel && point == hoverPoint && threshold == thresholdHover
        && segment == hoverSegment)
        return;
    hoverPreset = preset;
    hoverLevel = level;
    hoverPoint = point;
    thresholdHover = threshold;
    hoverSegment = segment;
    repaint();
}

// Clears the hover state alone. A drag in progress keeps its own state and continues outside the
// overlay.
void FxSlotStrip::DynOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoverPreset < 0 && hoverLevel < 0 && hoverPoint < 0 && ! thresholdHover && hoverSegment < 0)
        return;
    hoverPreset = hoverLevel = hoverPoint = hoverSegment = -1;
    thresholdHover = false;
    repaint();
}

// A press on a starter button is dropped without loading anything, while an open drag is closed
// and committed by finishDrag().
void FxSlotStrip::DynOverlay::endOpenPress()
{
    pressWatch.disarm();
    pressedPreset = -1;
    finishDrag();
}

void FxSlotStrip::DynOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A drag whose release never arrived (the window lost the mouse) ends first, as its
    // release would: a moved point or bend is committed as its own step.
    endOpenPress();
    // Must follow endOpenPress(), which disarms the watch.
    pressWatch.arm (*this);
    const auto p = e.position;
    const bool right = e.mods.isRightButtonDown();
    const bool doubleClick = e.getNumberOfClicks() >= 2;

    if (const int box = presetButtonAt (p); box >= 0)
    {
        // Buttons act on release, in mouseUp(), so the press just notes which one it was. A right
        // press is swallowed and noted as none.
        pressedPreset = right ? -1 : box;
        return;
    }
    pressedPreset = -1;

    // Right button, ALT and double-click act on a level handle or the marker; a plain
    // press starts its drag (the caller's part).
    const auto levelClick = [&] (int h)
    {
        // Right button goes before ALT and ALT before double-click, so an ALT double-click resets
        // and opens no type-in. The first press of a plain double-click has already started and
        // ended a drag by the time the second one arrives here.
        if (right)
        {
            if (onLevelMenu)
                onLevelMenu (h);
        }
        else if (e.mods.isAltDown())
        {
            if (onLevelReset)
                onLevelReset (h);
        }
        else if (doubleClick)
        {
            if (onLevelTypeIn)
                onLevelTypeIn (h);
        }
        else
            return false;
        return true;
    };

    if (const int h = levelHandleAt (p); h >= 0)
    {
        if (! levelClick (h))
        {
            draggedLevel = h;
            // The drag works on a normalised 0..1 value and measures from this one; without a
            // value callback it starts from the middle.
            levelStartValue = levelValue ? levelValue (h) : 0.5f;
            pressPosition = p;
            if (onLevelDragStart)
                onLevelDragStart (h);
            repaint();
        }
        return;
    }

    const int point = pointAt (p);
    // A curve point lying under the marker wins, so it stays movable and deletable when the
    // threshold crossing falls on it.
    if (point < 0 && hitsThreshold (p))
    {
        if (! levelClick (thresholdHandle))
        {
            thresholdDragged = true;
            // Remembers the input level of the crossing and not the parameter's value, because the
            // marker is dragged along the input axis.
            thresholdStartInput = thresholdInputDb (curve);
            pressPosition = p;
            if (onLevelDragStart)
                onLevelDragStart (thresholdHandle);
            repaint();
        }
        return;
    }

    // A right press never starts a gesture: on empty ground it asks for the menu, on a point it
    // deletes it, and with two points left it does nothing.
    if (right)
    {
        if (point < 0)
        {
            if (onBackgroundMenu)
                onBackgroundMenu();
        }
        else if (pointCount (curve) >= 3)
            deletePoint (point);
        return;
    }

    if (! geometry().pressArea().contains (p))
        return;
    // Points come before the double-click test, so a double-click on a point grabs it instead of
    // adding another on top. The double-click in turn comes before segments, so it adds a point
    // even right on the line.
    if (point >= 0)
    {
        startCurveGesture (movingPoint, point, "DYNAMICS: MOVE POINT", p);
        return;
    }
    if (doubleClick)
    {
        addPointAt (p);
        return;
    }
    if (const int segment = segmentAt (p); segment >= 0)
        startCurveGesture (bendingSegment, segment, "DYNAMICS: BEND SEGMENT", p);
}

// Takes the snapshots a gesture needs: before is the curve to compare and commit against, start is
// what drag offsets are applied to, and working is the latest result. Nothing is reported yet, so
// a press released without movement leaves no step.
void FxSlotStrip::DynOverlay::startCurveGesture (int kind, int index, const juce::String& name, juce::Point<float> press)
{
    gesture = kind;
    gestureIndex = index;
    before = working = start = curve;
    pressPosition = press;
    pressX = start.x[(size_t) index];
    pressY = start.y[(size_t) index];
    pressBend = kind == bendingSegment ? start.bend[(size_t) index] : 0;
    gestureName = name;
    repaint();
}

// Inserts a point and goes straight on as a move gesture, so the same press can drag it into place
// and the whole counts as one commit.
void FxSlotStrip::DynOverlay::addPointAt (juce::Point<float> p)
{
    const int n = pointCount (curve);
    if (n >= Curve::maxPoints)
        return;
    const auto g = geometry();
    // Keeps the new point at least 1 dB inside the axis ends, where the outer points belong.
    const float in = juce::jlimit (-59.0f, -1.0f, g.inputAt (p.x));
    // Finds the first point at or above the new level; that is the index the new one takes. The
    // search starts at 1, so i - 1 is a valid neighbour below.
    int i = n - 1;
    for (int k = 1; k < n; ++k)
        if (db (curve.x[(size_t) k]) >= in)
        {
            i = k;
            break;
        }
    // Refuses a spot less than 1 dB from a neighbour, the same spacing mouseDrag() keeps. Between
    // points at -60 and -20 dB a click at -30 is accepted, one at -20.5 is not.
    if (in - db (curve.x[(size_t) i - 1]) < 1.0f || db (curve.x[(size_t) i]) - in < 1.0f)
        return;

    auto c = curve;
    // Runs from the top down so that no point is overwritten before it has been copied. Slot n
    // exists because a full curve was turned away above.
    for (int k = n; k > i; --k)
    {
        c.x[(size_t) k] = c.x[(size_t) k - 1];
        c.y[(size_t) k] = c.y[(size_t) k - 1];
    }
    // Segment i - 1 splits in two (both flat); the segments after it move up by one.
    for (int k = n - 1; k > i; --k)
        c.bend[(size_t) k] = c.bend[(size_t) k - 1];
    // With four points, bends 10, 20, 30 and i = 1, the result is 0, 0, 20, 30.
    c.bend[(size_t) i - 1] = 0;
    c.bend[(size_t) i] = 0;
    c.x[(size_t) i] = tenths (in);
    // The inverse of toView() for the output: a press a quarter of the way down gives 0.75 * 72 -
    // 72 = -18 dB. Presses above or below the plot land on its edge.
    const float outDb = juce::jlimit (-72.0f, 0.0f, (1.0f - (p.y - 4.0f) / std::max (g.plotH, 1.0f)) * 72.0f - 72.0f);
    c.y[(size_t) i] = tenths (outDb);
    c.count = n + 1;
    // A negative preset marks an edited curve, shown as CUSTOM.
    c.preset = -1;
    c.sanitise();

    gesture = movingPoint;
    gestureIndex = i;
    // Here before lacks the new point while start and working have it, so the release commits the
    // addition even if the mouse never moved.
    before = curve;
    working = start = c;
    pressPosition = p;
    // Read after sanitise(), so the drag continues from the values the curve really ended up with.
    pressX = c.x[(size_t) i];
    pressY = c.y[(size_t) i];
    pressBend = 0;
    gestureName = "DYNAMICS: ADD POINT";
    previewGesture();
}

// The caller makes sure at least three points exist. With four points and bends 10, 20, 30,
// deleting point 2 leaves 10, 30 and deleting point 0 leaves 20, 30. The change is reported as
// finished at once; curve itself is not altered here.
void FxSlotStrip::DynOverlay::deletePoint (int i)
{
    const int n = pointCount (curve);
    auto c = curve;
    for (int k = i; k < n - 1; ++k)
    {
        c.x[(size_t) k] = c.x[(size_t) k + 1];
        c.y[(size_t) k] = c.y[(size_t) k + 1];
    }
    // The bend of the segment before the point goes (of the first segment for the first point).
    for (int k = std::max (i - 1, 0); k < n - 2; ++k)
        c.bend[(size_t) k] = c.bend[(size_t) k + 1];
    c.count = n - 1;
    c.preset = -1;
    c.sanitise();
    if (onCurveCommit)
        onCurveCommit (curve, c, "DYNAMICS: DELETE POINT", true);
}

// Reports the state in mid-gesture, with false for "not finished". The first argument remains the
// curve from before the gesture, not the previous preview.
void FxSlotStrip::DynOverlay::previewGesture()
{
    if (onCurveCommit)
        onCurveCommit (before, working, gestureName, false);
    repaint();
}

void FxSlotStrip::DynOverlay::mouseDrag (const juce::MouseEvent& e)
{
    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const auto g = geometry();
    if (draggedLevel >= 0)
    {
        // Up and right both raise the value, and 200 pixels cover the full range: 20 right and 30
        // up add 50 / 200 = 0.25, or 0.05 with SHIFT. Measuring from the press position keeps
        // rounding from adding up over many events.
        const float offX = (float) std::lround (e.position.x - pressPosition.x);
        const float offY = (float) std::lround (e.position.y - pressPosition.y);
        const float value = juce::jlimit (0.0f, 1.0f, levelStartValue + (offX - offY) / 200.0f * k);
        if (onLevelDrag)
            onLevelDrag (draggedLevel, value);
        return;
    }
    const float offX = e.position.x - pressPosition.x, offY = e.position.y - pressPosition.y;
    if (thresholdDragged)
    {
        // The mouse moves the input level, but the threshold applies to the curve's output, so the
        // level goes through the curve before it is scaled from -60..0 dB to 0..1. With output
        // equal to input, moving from -20 to -14 dB sends 46 / 60 = 0.77. Along a flat stretch the
        // value stays the same.
        const float in = juce::jlimit (-60.0f, 0.0f, thresholdStartInput + offX / std::max (g.plotW, 1.0f) * 60.0f * k);
        const float out = juce::jlimit (-60.0f, 0.0f, curve.eval (in));
        if (onLevelDrag)
            onLevelDrag (thresholdHandle, juce::jlimit (0.0f, 1.0f, (out + 60.0f) / 60.0f));
        return;
    }
    if (gesture == noGesture)
        return;

    // Each event starts again from the curve at the press, so limits hit on the way leave no trace
    // once the mouse comes back.
    auto c = start;
    const int i = gestureIndex;
    const float rise = -offY / std::max (g.plotH, 1.0f) * 72.0f * k; // dB
    if (gesture == movingPoint)
    {
        const float step = e.mods.isShiftDown() ? 0.1f : 0.5f;
        const auto snap = [step] (float dB) { return std::round (dB / step) * step; };
        // Snaps the resulting level, not the offset, so the point lands on the 0.5 dB grid (0.1
        // with SHIFT) wherever it started: -18.3 raised by 1.1 dB is -17.2 and becomes -17.0.
        const float y = juce::jlimit (-72.0f, 0.0f, snap (db ((int16_t) pressY) + rise));
        c.y[(size_t) i] = tenths (y);
        const int n = pointCount (c);
        // The two end points keep their input level, so the curve goes on spanning the same range.
        if (i > 0 && i < n - 1)
        {
            const float x = snap (db ((int16_t) pressX) + offX / std::max (g.plotW, 1.0f) * 60.0f * k);
            // Ten tenths, 1 dB, remain to each neighbour, which keeps the points in order.
            // Neighbours at -40 and -20 dB allow -39..-21.
            const int lo = start.x[(size_t) i - 1] + 10, hi = start.x[(size_t) i + 1] - 10;
            // Written as max over min because the lower limit can exceed the upper one when the
            // neighbours are under 2 dB apart. The lower limit then wins, whereas jlimit expects
            // ordered limits.
            c.x[(size_t) i] = (int16_t) std::max (lo, std::min (hi, (int) tenths (x)));
        }
    }
    else
    {
        const int m = e.mods.isShiftDown() ? 1 : 2;
        // The bend follows the vertical movement in tenths of a dB, doubled without SHIFT. On an
        // 86 pixel plot, 5 pixels up are 4.19 dB, so 42 * 2 = 84 is added; with SHIFT it is 0.84
        // dB, so 8.
        c.bend[(size_t) i] = (int16_t) juce::jlimit (-300, 300, pressBend + m * (int) std::lround (rise * 10.0f));
    }
    c.preset = -1;
    c.sanitise();
    // Snapping and limits make many mouse events end in the same curve; those are not reported
    // again.
    if (c == working)
        return;
    working = c;
    previewGesture();
}

// Closes whichever drag is open and tells whether there was one, which mouseUp() uses to leave the
// buttons alone. State is cleared before the callbacks run, so a call back into here from one of
// them finds nothing left to end.
bool FxSlotStrip::DynOverlay::finishDrag()
{
    if (draggedLevel >= 0 || thresholdDragged)
    {
        const int h = draggedLevel >= 0 ? draggedLevel : thresholdHandle;
        draggedLevel = -1;
        thresholdDragged = false;
        if (onLevelDragEnd)
            onLevelDragEnd (h);
        repaint();
        return true;
    }
    if (gesture != noGesture)
    {
        gesture = noGesture;
        gestureIndex = -1;
        // Adopts the result before reporting it, so the editor already holds the new curve while
        // the commit runs.
        curve = working;
        // A press that changed nothing creates no step.
        if (! (working == before) && onCurveCommit)
            onCurveCommit (before, working, gestureName, true);
        repaint();
        return true;
    }
    return false;
}

void FxSlotStrip::DynOverlay::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    if (finishDrag())
        return;
    const int box = pressedPreset;
    pressedPreset = -1;
    // The release has to be on the button that was pressed, so sliding off it cancels the click.
    if (box < 0 || e.mods.isRightButtonDown() || presetButtonAt (e.position) != box)
        return;
    const int p = curve.preset;
    // Steps around the six starter curves: back from 0 gives (0 + 5) % 6 = 5, and forward from 5
    // gives 0. An edited curve has no place in the row, so back enters at the last and forward at
    // the first.
    if (box == 0)
        applyStarterCurve (p < 0 ? 5 : (p + 5) % 6);
    else if (box == 2)
        applyStarterCurve (p < 0 ? 0 : (p + 1) % 6);
    else
        showStarterMenu();
}

//==============================================================================
// Starter curves

void FxSlotStrip::DynOverlay::applyStarterCurve (int index)
{
    const int i = juce::jlimit (0, Curve::numPresets - 1, index);
    if (onCurveCommit)
        onCurveCommit (curve, Curve::fromPreset (i), juce::String ("DYNAMICS: PRESET ") + Curve::presetName (i), true);
}

juce::PopupMenu FxSlotStrip::DynOverlay::buildStarterMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Item ids are the index plus one, because a popup menu reports 0 when it is dismissed. An
    // edited curve, with its negative preset, ticks nothing.
    for (int i = 0; i < Curve::numPresets; ++i)
        menu.addItem (i + 1, Curve::presetName (i), true, i == curve.preset);
    return menu;
}

void FxSlotStrip::DynOverlay::showStarterMenu()
{
    // The menu runs asynchronously and the overlay may be deleted while it is open; the safe
    // pointer then turns null and the choice is ignored.
    juce::Component::SafePointer<DynOverlay> weak (this);
    const auto area = localAreaToGlobal (presetButtonBounds (1).toNearestInt());
    buildStarterMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area),
                                      [weak] (int id)
                                      {
                                          if (weak != nullptr && id >= 1)
                                              weak->applyStarterCurve (id - 1);
                                      });
}

//==============================================================================
// Modulation drops on INPUT and OUTPUT

bool FxSlotStrip::DynOverlay::isInterestedInDragSource (const SourceDetails& d)
{
    // Modulation sources travel as text, "mod:" followed by the source number. Without both
    // callbacks the drag is declined, so no handle lights up for a drop that could not be handled.
    return d.description.toString().startsWith ("mod:") && onModDrop && levelParamId;
}

void FxSlotStrip::DynOverlay::itemDragMove (const SourceDetails& d)
{
    const int h = levelHandleAt (d.localPosition.toFloat());
    if (h != dropLevel)
    {
        dropLevel = h;
        repaint();
    }
}

void FxSlotStrip::DynOverlay::itemDragExit (const SourceDetails&)
{
    if (dropLevel >= 0)
    {
        dropLevel = -1;
        repaint();
    }
}

void FxSlotStrip::DynOverlay::itemDropped (const SourceDetails& d)
{
    dropLevel = -1;
    // Tests the drop position itself instead of relying on the last highlight. From "mod:3" the
    // source passed on is 3.
    const int h = levelHandleAt (d.localPosition.toFloat());
    if (h >= 0 && onModDrop)
        onModDrop (h, d.description.toString().fromFirstOccurrenceOf ("mod:", false, false).getIntValue());
    repaint();
}

void FxSlotStrip::DynOverlay::parentHierarchyChanged()
{
    // Refreshes as soon as the link exists, so the modulation dots are right from the start and
    // need not wait for the store's first change message.
    if (connectModStoreClient (*this, *this, *this) != nullptr)
        refreshModulatedHandles();
}

void FxSlotStrip::DynOverlay::changeListenerCallback (juce::ChangeBroadcaster*) { refreshModulatedHandles(); }

// Looks up whether INPUT and OUTPUT have an active modulation row and repaints when either answer
// differs from the stored one. Without a store or the id callback the flags stay as they are.
void FxSlotStrip::DynOverlay::refreshModulatedHandles()
{
    auto* store = linkedStore();
    if (store == nullptr || ! levelParamId)
        return;
    const bool in = store->hasActiveRowFor (levelParamId (inputHandle));
    const bool out = store->hasActiveRowFor (levelParamId (outputHandle));
    if (in == inputModulated && out == outputModulated)
        return;
    inputModulated = in;
    outputModulated = out;
    repaint();
}

//==============================================================================
// Tooltips and painting

void FxSlotStrip::DynOverlay::visitRegions (const Visitor& visit)
{
    const auto g = geometry();
    const auto round = [] (juce::Rectangle<float> r) { return r.toNearestInt(); };
    visit (round (presetButtonBounds (0).expanded (1.0f)), "<",
           "PREVIOUS CURVE" + tipSeparator() + "load the previous starter curve. One undo step");
    visit (round (presetButtonBounds (1).expanded (1.0f)), "PRESET",
           "CURVE PRESET" + tipSeparator()
               + "the starter curves (COMP, LIMIT, GATE, EXPAND, UPWARD, OTT). Click for the list; CUSTOM = you have "
                 "edited it. The curve is saved with the preset");
    visit (round (presetButtonBounds (2).expanded (1.0f)), ">",
           "NEXT CURVE" + tipSeparator() + "load the next starter curve. One undo step");
    // Both parts are decoded as UTF-8 because of the middle dot; the curve's help text below is
    // plain ASCII and can be appended directly.
    const auto levelTip = [] (const char* title, const char* help)
    { return juce::String (title) + tipSeparator() + juce::String::fromUTF8 (help) + juce::String::fromUTF8 (levelWordHelp); };
    visit (round ({ g.plotX + g.plotW - 59.5f, g.plotY + g.plotH, 61.0f, 14.0f }), "IN", levelTip ("INPUT", inputHelp));
    visit ({ 2, 4, 30, 25 }, "OUT", levelTip ("OUTPUT", outputHelp));
    // Six pixels of extra width reach from the label to the marker's line, on whichever side the
    // label stands.
    visit (round (thresholdLabelBounds (curve).expanded (6.0f, 2.0f)), "THRESHOLD", levelTip ("THRESHOLD", thresholdHelp));
    visit (round ({ g.plotX, g.plotY, g.plotW, g.plotH }), "CURVE", "CURVE EDITOR" + tipSeparator() + curveHelp);
}

// Painted back to front: the curve's points and bend handles come last, so they stay visible where
// the threshold marker crosses them.
void FxSlotStrip::DynOverlay::paint (juce::Graphics& g)
{
    paintPresetRow (g);
    paintLevelHandles (g);
    paintThreshold (g);
    paintCurveHandles (g);
}

void FxSlotStrip::DynOverlay::paintPresetRow (juce::Graphics& g) const
{
    // The name is looked up for non-negative presets only, since an edited curve carries -1.
    const juce::String captionTexts[3] = { "<", curve.preset < 0 ? juce::String ("CUSTOM") : juce::String (Curve::presetName (curve.preset)),
                                       ">" };
    g.setFont (cachedFont (1, 7.5f, true, 0.06f));
    for (int i = 0; i < 3; ++i)
    {
        const auto r = presetButtonBounds (i);
        paintWell (g, r, lcdTop, glass);
        g.setColour (hoverPreset == i ? ink : softText);
        g.drawText (captionTexts[i], r, juce::Justification::centred, false);
    }
}

void FxSlotStrip::DynOverlay::paintLevelHandles (juce::Graphics& g) const
{
    for (int h : { outputHandle, inputHandle })
    {
        const auto r = levelHandleBounds (h);
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), ht = r.getHeight();
        const bool hot = hoverLevel == h || draggedLevel == h || dropLevel == h;
        paintWell (g, r, lcdTop, glass);
        const auto caption = cachedFont (1, 7.0f, true, 0.06f);
        const auto value = cachedFont (2, 9.0f, true);
        g.setColour (dimText);
        g.setFont (caption);
        if (h == outputHandle)
        {
            g.drawText ("OUT", juce::Rectangle<float> (x, y + 1.0f, w, 9.0f), juce::Justification::centred, false);
            g.setColour (hot ? accentText : ink);
            g.setFont (value);
            g.drawText (outputText, juce::Rectangle<float> (x + 1.0f, y + 9.0f, w - 2.0f, ht - 9.0f),
                        juce::Justification::centred, false);
        }
        else
        {
            g.drawText ("IN", juce::Rectangle<float> (x + 2.0f, y, 13.0f, ht), juce::Justification::centredLeft, false);
            g.setColour (hot ? accentText : ink);
            g.setFont (value);
            g.drawText (inputText, juce::Rectangle<float> (x + 14.0f, y, w - 16.0f, ht), juce::Justification::centredRight,
                        false);
        }
        // A small square in the top right corner shows that the level is modulated.
        if (h == inputHandle ? inputModulated : outputModulated)
        {
            g.setColour (accentText);
            g.fillRect (juce::Rectangle<float> (x + w - 4.0f, y + 1.5f, 2.5f, 2.5f));
        }
        if (dropLevel == h)
        {
            g.setColour (accentText.withAlpha (0.8f));
            g.drawRect (r.expanded (1.0f), 1.0f);
        }
    }
}

void FxSlotStrip::DynOverlay::paintThreshold (juce::Graphics& g) const
{
    const auto& c = shownCurve();
    const auto geo = geometry();
    const auto at = thresholdPoint (c);
    // Opacity combines two states: 1.0 when active and hovered or dragged, 0.9 when active and
    // idle, and about 0.5 when inactive and idle.
    const float s = (thresholdActive ? 1.0f : 0.55f) * (thresholdHover || thresholdDragged ? 1.0f : 0.9f);

    // A 1 pixel line centred on a half pixel fills one column sharply; on a whole number it would
    // blur across two.
    const float lineX = (float) std::lround (at.x) + 0.5f;
    juce::Path line, dashed;
    line.startNewSubPath (lineX, 4.0f);
    line.lineTo (lineX, geo.plotY + geo.plotH);
    const float dashes[] = { 3.0f, 2.5f };
    // The dashes come back as an outline to be filled, hence fillPath() below rather than a
    // stroke.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
    g.setColour (amber.withAlpha (0.8f * s));
    g.fillPath (dashed);

    juce::Path marker;
    marker.addTriangle (at.x - 4.5f, 4.5f, at.x + 4.5f, 4.5f, at.x, 11.0f);
    g.setColour (amber.withAlpha (s));
    g.fillPath (marker);

    const auto box = thresholdLabelBounds (c);
    g.setFont (cachedFont (2, 8.0f, true));
    // The text is aligned towards the line, so it stays next to the marker when the label flips to
    // the left.
    g.drawText (thresholdText, box, box.getX() < at.x ? juce::Justification::centredRight : juce::Justification::centredLeft,
                false);

    g.setColour (withAlphaByte (black, 140));
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (at));
    const float d = thresholdHover || thresholdDragged ? 8.0f : 6.4f;
    g.setColour (amber.withAlpha (s));
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (at));
}

void FxSlotStrip::DynOverlay::paintCurveHandles (juce::Graphics& g) const
{
    const auto& c = shownCurve();
    const int n = pointCount (c);
    for (int i = 0; i < n - 1; ++i)
    {
        // While a gesture runs, the held handle alone is highlighted and the hover index, left
        // over from before the press, is ignored.
        const bool hot = (gesture == noGesture && hoverSegment == i) || (gesture == bendingSegment && gestureIndex == i);
        const float r = hot ? 4.0f : 3.0f;
        const auto m = segmentMidpoint (c, i);
        juce::Path diamond;
        diamond.startNewSubPath (m.x, m.y - r);
        diamond.lineTo (m.x + r, m.y);
        diamond.lineTo (m.x, m.y + r);
        diamond.lineTo (m.x - r, m.y);
        diamond.closeSubPath();
        g.setColour (accentColour.withAlpha (hot ? 0.95f : 0.55f));
        g.fillPath (diamond);
    }
    // Points follow in a second pass so that they cover the diamonds where short segments bring
    // them together.
    for (int i = 0; i < n; ++i)
    {
        const bool hot = (gesture == noGesture && hoverPoint == i) || (gesture == movingPoint && gestureIndex == i);
        const float r = hot ? 4.5f : 3.5f;
        const auto p = pointView (c, i);
        // A dark square one pixel larger on each side sets the point off from the picture behind
        // it.
        g.setColour (withAlphaByte (black, 140));
        g.fillRect (juce::Rectangle<float> (2.0f * (r + 1.0f), 2.0f * (r + 1.0f)).withCentre (p));
        g.setColour (hot ? accentText : ink);
        g.fillRect (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (p));
    }
}
} // namespace varn
