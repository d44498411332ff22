/*
 * Shows and edits one modulation curve at a time: sources 0 to 3 are the MOD generators, 4 to 6
 * the response curves VEL, NOTE and AT. The editor works on its own copy of the points; mouse
 * edits change that copy, and commitToProcessor hands it over, at the latest when the edit closes.
 * beginCurveEdit takes a snapshot before the first change and endCurveEdit turns the difference
 * into one undo step, so points must change between the two. For a generator in random mode the
 * curve gives way to a scrolling line that the timer feeds from the processor's generator feeds.
 * Backdrop and captions are painted in paintChrome, so a state change that alters them needs
 * invalidateChrome as well as a repaint.
 */
#include "ui/mod/ModCurveEditor.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/SyncDivisions.h"
#include "params/ValueFormats.h"
#include "processor/UndoManager.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoableActions.h"
#include "engine/voice/ModCurve.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::Colour glassSurface { 0xff191412 };
const juce::Colour lcdSurface { 0xff141212 };
const juce::Colour markerWhite { 0xffefe8de };
// Upper limit for points added by mouse (addPoint) and for shapes taken over in applyShapePoints;
// reloadFromProcessor takes what the processor holds without this limit.
constexpr int maxPoints = 16;
// Number of straight pieces the curve is drawn with, which makes 141 vertices whatever the width
// of the editor.
constexpr int pathSamples = 140;

// The literals here carry raw UTF-8 bytes such as \xc2\xb7. The plain juce::String constructor
// expects ASCII, so text of that kind has to pass through here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Used both for placing hairlines on
// whole pixels and for the snap grid.
float roundAway (float x)
{
    return (float) std::lround (x);
}

// Moves each channel towards white by shrinking its distance to 255: a channel of 100 has the
// distance 155, which becomes 119, so the result is 136. Alpha stays as it was.
juce::Colour lifted (juce::Colour c)
{
    auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.7692308f)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

// The flat form is x, y, curve per point. An incomplete triple at the end is ignored, so seven
// values give two points.
std::vector<palix::CurvePoint> toCurvePoints (const std::vector<float>& flat)
{
    std::vector<palix::CurvePoint> result;
    for (size_t k = 0; k + 2 < flat.size(); k += 3)
        result.push_back ({ flat[k], flat[k + 1], flat[k + 2] });
    return result;
}
} // namespace

// A selected value of 0 lights the first chip and 1 the second; with another value both stay dark.
// An empty second rectangle gives a well with a single chip, as the empty chip returns before
// drawing.
void paintChipPair (juce::Graphics& g, juce::Rectangle<float> a, juce::Rectangle<float> b, const juce::String& textA,
                    const juce::String& textB, int selected)
{
    paintWell (g, b.isEmpty() ? a : a.getUnion (b), lcdSurface, glassSurface);
    const auto font = cachedFont (fontKind::barlow, 7.5f, true, 0.06f);
    auto chip = [&] (juce::Rectangle<float> r, const juce::String& text, bool on) {
        if (r.isEmpty())
            return;
        if (on)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x33));
            g.fillRect (r.reduced (1.0f));
            g.setColour (accent);
            g.drawRect (r.reduced (0.5f), 1.0f);
        }
        g.setFont (font);
        g.setColour (on ? accentText : softText);
        g.drawText (text, r, juce::Justification::centred, false);
    };
    chip (a, textA, selected == 0);
    chip (b, textB, selected == 1);
}

//==============================================================================
ModCurveEditor::ModCurveEditor (PALIXAudioProcessor& p) : processor (p)
{
    phase = processor.modGeneratorFeeds[0].phase.load (std::memory_order_relaxed);
    getProperties().set ("dragHint", utf8 ("DBL-CLICK / ALT-CLICK A POINT = DELETE  \xc2\xb7  DBL-CLICK THE LINE = ADD"));
    // Added hidden; refreshRandomState shows the box while the random mode is on.
    addChildComponent (smoothBox);
    installSmoothBoxCallbacks();
    bindRandomParameters();
}

// The gesture and the edit have to be closed here in the body: both end through callbacks and
// members of this editor, which must still exist at that moment.
ModCurveEditor::~ModCurveEditor()
{
    // An open dialog closes unanswered: its callback deletes it and, the editor gone, does nothing.
    if (auto* dialog = dynamic_cast<juce::AlertWindow*> (saveDialog.getComponent()))
    {
        // Exiting the modal state does not delete the dialog at once, so it can outlast this
        // destructor; it lets go of its look-and-feel before that.
        dialog->setLookAndFeel (nullptr);
        dialog->exitModalState (0);
    }
    stopTimer();
    // An edit or a SMOOTH gesture cut short by the editor closing still ends as its release
    // would: the points reach the processor and the edit is its undo step.
    smoothBox.closeGesture();
    closeOpenEdit();
}

// Curves 0 to 3 give MOD01 to MOD04 and 4 to 6 give VEL, NOTE and AT. An index above 6 is clamped
// to AT, so the table is not read past its end.
juce::String ModCurveEditor::displayNameOf (int curve)
{
    if (curve < 4)
        return "MOD0" + juce::String (curve + 1);
    static const char* names[] = { "VEL", "NOTE", "AT" };
    return names[juce::jlimit (0, 2, curve - 4)];
}

juce::String ModCurveEditor::sourceDisplayName() const
{
    return displayNameOf (sourceIndex);
}

// modSourceColour counts the sources differently: the response curves 4 to 6 sit at 9 to 11 there,
// so curve 5 asks for colour 10.
juce::Colour ModCurveEditor::sourceColour() const
{
    return modSourceColour (sourceIndex < 4 ? sourceIndex : sourceIndex + 5);
}

//==============================================================================
// Points
void ModCurveEditor::reloadFromProcessor()
{
    // An edit still open (a drag under way, or one whose release never arrived) belongs to
    // the curve it began on: when another curve is selected it closes there, as its own step.
    if (editOpen && editCurve != sourceIndex)
        closeOpenEdit();

    // Built aside first, because the check for an outside change below still needs the old
    // heldByProcessor.
    std::vector<Point> loaded;
    const auto v = processor.modCurveToVar (juce::jlimit (0, 6, sourceIndex));
    if (const auto* flat = v["flat"].getArray(); flat != nullptr && flat->size() > 2)
        for (int k = 0; 3 * k + 2 < flat->size(); ++k)
            loaded.push_back ({ (float) (double) (*flat)[3 * k], (float) (double) (*flat)[3 * k + 1],
                                (float) (double) (*flat)[3 * k + 2] });
    // The rest of the editor counts on a first and a last point. With fewer than two complete
    // triples, say five values, the straight line from 0,0 to 1,1 stands in.
    if (loaded.size() < 2)
        loaded = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };

    // The same curve replaced from outside (an undo, a load) while an edit is open: the
    // edit's snapshot no longer describes what it would undo, so it ends without a step.
    if (editOpen && loaded != heldByProcessor)
    {
        editOpen = false;
        dragIndex = bendIndex = -1;
    }
    // Both copies start out equal, so the next reload can tell an outside change from the editor's
    // own commits. Point moves not yet committed give way to the processor's copy here.
    points = heldByProcessor = std::move (loaded);
    pathsValid = false;
    dirty = false;
}

// The counterpart of toCurvePoints. The same flat form goes to the processor and serves as the
// before and after of an undo step, where it is compared value by value.
std::vector<float> ModCurveEditor::flattenPoints() const
{
    std::vector<float> flat;
    for (const auto& point : points)
        flat.insert (flat.end(), { point.x, point.y, point.curve });
    return flat;
}

// Writes to the curve of sourceIndex, not editCurve, so a caller with an open edit must know that
// the two are the same. Noting the points in heldByProcessor keeps reloadFromProcessor from taking
// this commit for an outside change.
void ModCurveEditor::commitToProcessor()
{
    processor.setModCurvePoints (sourceIndex, flattenPoints(), true);
    heldByProcessor = points;
    dirty = false;
    lastCommitMs = juce::Time::getMillisecondCounter();
}

// Needs the points in ascending x, which addPoint and mouseDrag maintain. Left of the first and
// right of the last point the end value holds; without points the result is 0. Where two segments
// meet, the left one answers.
float ModCurveEditor::evaluate (float x) const
{
    if (points.empty())
        return 0.0f;
    if (x <= points.front().x)
        return points.front().y;
    if (x >= points.back().x)
        return points.back().y;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        if (a.x <= x && x <= b.x) // the engine's own segment rule, so the drawing is what sounds
            return palix::curveSegmentValue ({ a.x, a.y, a.curve }, { b.x, b.y, b.curve }, x);
    }
    // Reached when no segment matches, for instance with a NaN x, which fails each comparison
    // above.
    return points.back().y;
}

// The plot begins 8 px from the left and 10 px from the top, and y is flipped: curve value 1 lies
// at pixel row 10. pixelToCurve goes the other way and must keep the same margins.
juce::Point<float> ModCurveEditor::pointToPixel (float x, float y) const
{
    return { plotWidth() * x + 8.0f, (1.0f - y) * plotHeight() + 10.0f };
}

// The result is not clamped, so a mouse position outside the plot gives values below 0 or above 1
// and callers limit them. In an editor 216 px wide, pixel column 108 gives (108 - 8) / 200 = 0.5.
juce::Point<float> ModCurveEditor::pixelToCurve (juce::Point<float> p) const
{
    return { (p.x - 8.0f) / std::max ((float) getWidth() - 16.0f, 1.0f), 1.0f - (p.y - 10.0f) / plotHeight() };
}

// Measured in pixels, so the grab radius of 9 px does not change with the size of the editor.
// Where two points are both in reach, the one further left in the list wins; -1 means none.
int ModCurveEditor::pointAt (juce::Point<float> p) const
{
    for (size_t i = 0; i < points.size(); ++i)
        if (pointToPixel (points[i].x, points[i].y).getDistanceFrom (p) < 9.0f)
            return (int) i;
    return -1;
}

// Returns 0 for SHAPE, 1 for RANDOM, 2 for STEP, 3 for SMOOTH and -1 for none. Each area is a
// pixel or so larger than its painted chip, so neighbours overlap by 2 px: at x = 44 both upper
// tests fit and SHAPE, tested first, wins. The rectangles in visitRegions repeat these areas and
// must change with them.
int ModCurveEditor::chipAt (juce::Point<float> p) const
{
    if (sourceIndex >= 4)
        return -1;
    const float mx = p.x, my = p.y;
    if (mx >= 7.0f && mx < 45.0f && my >= 4.0f && my < 19.0f)
        return 0;
    if (mx >= 43.0f && mx < 89.0f && my >= 4.0f && my < 19.0f)
        return 1;
    const float b = (float) getHeight() - 18.0f;
    if (randomOn && mx >= 7.0f && mx < 41.0f && my >= b && my < b + 16.0f)
        return 2;
    if (randomOn && mx >= 39.0f && mx < 85.0f && my >= b && my < b + 16.0f)
        return 3;
    return -1;
}

// A snap count of 0 or less leaves the value alone. With 8 steps, 0.3 becomes 2.4, rounds to 2 and
// returns 0.25.
float ModCurveEditor::snapX (float x) const
{
    return xSnap > 0 ? roundAway ((float) xSnap * x) / (float) xSnap : x;
}

float ModCurveEditor::snapY (float y) const
{
    return ySnap > 0 ? roundAway ((float) ySnap * y) / (float) ySnap : y;
}

// Does not reach the processor by itself: dirty makes the timer commit, at most about every 33 ms,
// or closeOpenEdit at the end of the edit. Clearing pathsValid makes paint rebuild the curve path.
void ModCurveEditor::markCurveChanged()
{
    dirty = true;
    pathsValid = false;
    repaint();
}

// Returns the index of the new point, or -1 if none was added. The caller opens the edit
// beforehand and sees to the commit, since this changes just the local points.
int ModCurveEditor::addPoint (float x, float y)
{
    if ((int) points.size() >= maxPoints)
        return -1;
    // Snapped before the search, so the slot is chosen for the final position. With 4 steps a
    // click at 0.9 snaps to 1.0, finds no point to its right and is refused, while 0.05 snaps to 0
    // and ends up at 0.01 through the clamp below.
    x = snapX (juce::jlimit (0.0f, 1.0f, x));
    y = snapY (juce::jlimit (0.0f, 1.0f, y));
    int n = 0;
    while (n < (int) points.size() && ! (points[(size_t) n].x > x))
        ++n;
    if (n <= 0 || n >= (int) points.size())
        return -1;
    // Neighbours stay at least 0.01 apart. Between points at 0.50 and 0.51 the limits cross (0.51
    // and 0.50), so nothing is inserted; testing that first also keeps jlimit from getting
    // reversed limits.
    const float lo = points[(size_t) n - 1].x + 0.01f, hi = points[(size_t) n].x - 0.01f;
    if (lo > hi)
        return -1;
    points.insert (points.begin() + n, { juce::jlimit (lo, hi, x), y, 0.0f });
    markCurveChanged();
    return n;
}

// The first and last point stay, because the curve has to span 0 to 1; an index outside the list
// is ignored too. The removal is a complete edit with its own commit and undo step.
void ModCurveEditor::removePoint (int i)
{
    if (i <= 0 || i >= (int) points.size() - 1)
        return;
    beginCurveEdit();
    points.erase (points.begin() + i);
    // Erasing shifts the later points down by one, so remembered indices would now mean other
    // points.
    hoverIndex = bendIndex = dragIndex = -1;
    markCurveChanged();
    commitToProcessor();
    endCurveEdit();
    repaint();
}

// Calling it again while an edit is open changes nothing, so the first snapshot stands and the
// whole edit remains one step. It also notes which curve the edit belongs to, as sourceIndex may
// change before it closes.
void ModCurveEditor::beginCurveEdit()
{
    if (editOpen)
        return;
    editOpen = true;
    editCurve = sourceIndex;
    before = flattenPoints();
}

// Makes the undo step but does not commit: callers send the points first where that applies. An
// edit that ends with the values it began with, such as a click without movement, leaves no step
// behind.
void ModCurveEditor::endCurveEdit()
{
    if (! editOpen)
        return;
    // Lowered before the action runs, so a reload during it would not find an edit to close.
    editOpen = false;
    const auto after = flattenPoints();
    if (after == before)
        return;
    processor.undoManager.performWithName (new ModCurveAction (processor, editCurve, toCurvePoints (before),
                                                               toCurvePoints (after)),
                                           "Curve: " + displayNameOf (editCurve));
}

// The common way out for mouse edits: release, a new press, a change of curve, hiding and
// destruction all come through here. With nothing open and nothing dirty it does no more than
// reset the drag state.
void ModCurveEditor::closeOpenEdit()
{
    editWatch.disarm();
    dragIndex = bendIndex = -1;
    // commitToProcessor writes to the selected curve, so points of another curve must not go
    // through it. When the selection has moved on, they travel in the ModCurveAction instead,
    // which is given editCurve.
    if (dirty && (! editOpen || editCurve == sourceIndex))
        commitToProcessor();
    endCurveEdit();
}

// Replaces the whole curve as one undo step. Fewer than six values, which is less than two points,
// and a shape equal to the present one are ignored, so choosing the same shape twice adds nothing.
void ModCurveEditor::applyShapePoints (const std::vector<float>& flat, const juce::String& name)
{
    if (flat.size() < 6 || flat == flattenPoints())
        return;
    if (dirty)
        commitToProcessor();
    beginCurveEdit();
    points.clear();
    // A longer shape is cut at maxPoints: of 20 points the first 16 are kept. An incomplete last
    // triple is skipped.
    for (size_t k = 0; k + 2 < flat.size() && points.size() < (size_t) maxPoints; k += 3)
        points.push_back ({ flat[k], flat[k + 1], flat[k + 2] });
    hoverIndex = bendIndex = dragIndex = -1;
    markCurveChanged();
    commitToProcessor();
    processor.undoManager.beginNamedTransaction ("Curve: " + name);
    endCurveEdit();
}

//==============================================================================
// The random mode of MOD 1..4
void ModCurveEditor::bindRandomParameters()
{
    // Cleared first, so for a response curve they stay null; refreshRandomState takes a null
    // randomRaw as having no random mode. The pointers belong to one generator, so this has to run
    // again when sourceIndex changes.
    randomRaw = stepRaw = smoothRaw = syncRaw = feelRaw = nullptr;
    rateParameter = nullptr;
    if (sourceIndex < 4)
    {
        const auto prefix = "modparam." + juce::String (sourceIndex) + ".";
        auto& tree = processor.parameters;
        randomRaw = tree.getRawParameterValue (prefix + "random");
        stepRaw = tree.getRawParameterValue (prefix + "rndstep");
        smoothRaw = tree.getRawParameterValue (prefix + "rndsmooth");
        syncRaw = tree.getRawParameterValue (prefix + "sync");
        feelRaw = tree.getRawParameterValue (prefix + "feel");
        // Kept as a parameter object rather than a raw value, because the readout and the clock
        // need both the normalised value and its conversion to Hz.
        rateParameter = tree.getParameter (prefix + "rate");
    }
    // The cached state goes to a known start, with -1 for rate and feel, which the live values do
    // not take. The refresh at the end then sees a difference and brings display and parameters
    // together.
    randomOn = stepMode = syncActive = false;
    rateValue = -1.0f;
    feelIndex = -1;
    smoothAmount = 1.0f;
    readout = {};
    smoothBox.setVisible (false);
    resetRandomHistory();
    refreshRandomState();
}

// Compares the live parameters with the cached copies and repaints just what a difference touches.
// It is polled by the timer, since the host can change the parameters at any time, and called
// directly after the editor's own changes.
void ModCurveEditor::refreshRandomState()
{
    if (sourceIndex >= 4 || randomRaw == nullptr)
        return;
    const bool on = randomRaw->load (std::memory_order_relaxed) > 0.5f;
    const bool step = stepRaw != nullptr && stepRaw->load (std::memory_order_relaxed) > 0.5f;
    const float smooth = smoothRaw != nullptr ? juce::jlimit (0.0f, 1.0f, smoothRaw->load (std::memory_order_relaxed)) : 1.0f;
    const float rate = rateParameter != nullptr ? rateParameter->getValue() : 0.0f;
    const bool sync = syncRaw != nullptr && syncRaw->load (std::memory_order_relaxed) > 0.5f;
    const int feel = feelRaw != nullptr ? (int) std::lround (feelRaw->load (std::memory_order_relaxed)) : 0;
    // The sync switch alone is not enough: while the host reports no tempo above 0, the time axis
    // stays in seconds.
    const bool synced = sync && processor.hostTempo->load (std::memory_order_relaxed) > 0.0f;

    // The smooth amount is compared in whole percent, as it is displayed: going from 0.501 to
    // 0.504 stays at 50 % and causes no repaint.
    const bool changed = on != randomOn || synced != syncActive || step != stepMode
                         || std::lround (smooth * 100.0f) != std::lround (juce::jlimit (0.0f, 1.0f, smoothAmount) * 100.0f)
                         || ! juce::exactlyEqual (rate, rateValue) || feel != feelIndex;
    // The old values are taken before the members are overwritten, because the steps below differ
    // by which of them changed.
    const bool wasOn = randomOn, wasStep = stepMode, wasSynced = syncActive;
    randomOn = on;
    stepMode = step;
    smoothAmount = smooth;
    syncActive = synced;
    rateValue = rate;
    feelIndex = feel;

    // Switching the mode swaps the whole picture, so the backdrop and everything on it is renewed.
    // The history restarts, as the old line would otherwise join up across the time the mode was
    // off.
    if (on != wasOn)
    {
        smoothBox.setVisible (on);
        resetRandomHistory();
        phase = processor.modGeneratorFeeds[(size_t) sourceIndex].phase.load (std::memory_order_relaxed);
        readout = on ? randomReadoutText() : juce::String();
        invalidateChrome (*this);
        repaint();
        return;
    }
    if (! on)
        return;
    // The unit of the time axis changes between seconds and beats. Stored times in the old unit
    // would sit at the wrong place, so the history is dropped, and the axis captions in the
    // backdrop are redrawn.
    if (synced != wasSynced)
    {
        resetRandomHistory();
        invalidateChrome (*this);
    }
    // The STEP and SMOOTH chips are part of the backdrop, so the lit one changes there.
    if (step != wasStep)
        invalidateChrome (*this);
    if (! changed)
        return;
    readout = randomReadoutText();
    const float w = (float) getWidth();
    // Covers the readout drawn in paintRandomLine with 3 px to spare on both sides: at a width of
    // 400 the text spans 152 to 383 and this strip 149 to 386.
    repaint ((int) std::lround (0.38f * w - 3.0f), 2, (int) std::lround (std::max (0.62f * w - 11.0f, 0.0f)), 17);
    smoothBox.repaint();
}

// SHAPE and RANDOM go through the processor's own undoable mode change, and the display is
// refreshed if it reports success. STEP and SMOOTH are the two states of one parameter, 1 and 0.
void ModCurveEditor::activateChip (int chip)
{
    if (chip == 0 || chip == 1)
    {
        if (processor.setModParkedModeWithUndo (sourceIndex, chip == 1))
            refreshRandomState();
        return;
    }
    if (chip == 2 || chip == 3)
        setModParamWithUndo ("rndstep", chip == 2 ? 1.0f : 0.0f,
                             sourceDisplayName() + " RANDOM: " + (chip == 2 ? "STEP" : "SMOOTH"));
}

// Takes the value in the parameter's normalised range of 0 to 1. If the value is already set
// nothing happens, so clicking the lit chip makes no undo step.
void ModCurveEditor::setModParamWithUndo (const juce::String& suffix, float normalised, const juce::String& stepName)
{
    auto* parameter = processor.parameters.getParameter ("modparam." + juce::String (sourceIndex) + "." + suffix);
    if (parameter == nullptr || juce::exactlyEqual (parameter->getValue(), normalised))
        return;
    // Keep this order: the parameter step so far is committed, the new transaction is named, the
    // whole gesture runs, and a second commit closes it.
    palix::commitParameterStep (processor.parameters);
    processor.undoManager.beginNamedTransaction (stepName);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
    palix::commitParameterStep (processor.parameters);
    refreshRandomState();
}

// Null for a response curve, so each caller has to test the result.
juce::RangedAudioParameter* ModCurveEditor::rndsmoothParameter() const
{
    if (sourceIndex >= 4)
        return nullptr;
    return processor.parameters.getParameter ("modparam." + juce::String (sourceIndex) + ".rndsmooth");
}

// Starts the line at time 0 with the value the generator has now. Taking over the pick counter
// keeps the first new sample from being marked as a fresh pick.
void ModCurveEditor::resetRandomHistory()
{
    history.clear();
    pickMarks.clear();
    totalTime = 0.0;
    lastTickMs = 0.0;
    if (sourceIndex >= 4)
        return;
    const auto& feed = processor.modGeneratorFeeds[(size_t) sourceIndex];
    lastPickCount = feed.pickCounter.load (std::memory_order_relaxed);
    const float v = feed.randomValue.load (std::memory_order_relaxed);
    // Two samples at the same height give a flat line to begin with. The first lies 16 units back,
    // which is 16 * 52 = 832 px left of NOW, beyond the left edge of an editor up to about 850 px
    // wide.
    history.push_back ({ -16.0, v, false });
    history.push_back ({ 0.0, v, stepMode });
}

// One unit of time, a second or a beat, is 52 px wide, and the present lies 12 px from the right
// edge. At a width of 400 the newest sample is at 388 and one from a unit earlier at 336. The grid
// in paintRandomChrome uses the same two numbers.
float ModCurveEditor::randomX (double t) const
{
    return (float) ((double) getWidth() - 12.0 - (totalTime - t) * 52.0);
}

// dt is in the unit of the axis, seconds or beats. The samples do not move themselves: totalTime
// grows, and randomX places everything relative to it.
void ModCurveEditor::appendRandomSample (double dt, float value, int pickCount, bool running)
{
    // While the generator stands still the line does too. The counter is still followed, so picks
    // made meanwhile leave no late mark, and a zero lastTickMs keeps the pause out of the next dt.
    if (! running)
    {
        lastPickCount = pickCount;
        lastTickMs = 0.0;
        return;
    }
    totalTime += std::max (dt, 0.0);
    const float v = juce::jlimit (0.0f, 1.0f, value);
    history.push_back ({ totalTime, v, stepMode });
    if (pickCount != lastPickCount)
        pickMarks.push_back ({ totalTime, v });
    lastPickCount = pickCount;
    // The second sample decides: the first may go once the second has also passed the left edge.
    // That leaves one sample outside the picture, so the line still enters from the edge and does
    // not begin in the middle.
    while (history.size() >= 3 && randomX (history[1].time) < 2.0f)
        history.erase (history.begin());
    while (! pickMarks.empty() && randomX (pickMarks.front().time) < 2.0f)
        pickMarks.erase (pickMarks.begin());
    repaint (6, 2, (int) std::lround ((float) getWidth() - 12.0f), (int) std::lround (plotHeight() + 16.0f));
}

// Turns the time since the last tick into axis units and adds one sample from the generator's
// feed.
void ModCurveEditor::tickRandomClock()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The first tick after a reset counts as 0. A later one counts for at most 0.2 s, so a stalled
    // timer moves the line by a small step and not by the whole delay.
    const double dt = lastTickMs <= 0.0 ? 0.0 : juce::jlimit (0.0, 0.2, (now - lastTickMs) / 1000.0);
    lastTickMs = now;
    // Beats per second when synced: at 120 BPM a tick of 0.033 s is 0.066 beats, or about 3.4 px.
    const double scale = syncActive ? processor.hostTempo->load (std::memory_order_relaxed) / 60.0 : 1.0;
    bool running;
    // In run mode 2 the line runs without a key, unless it is unsynced at a rate of 0 Hz. The
    // other modes follow the processor's key flag.
    if (runMode == 2)
        running = syncActive
                  || (rateParameter != nullptr && rateParameter->convertFrom0to1 (juce::jmax (0.0f, rateValue)) > 0.0f);
    else
        running = processor.voiceKeyFlag.load (std::memory_order_relaxed);
    const auto& feed = processor.modGeneratorFeeds[(size_t) sourceIndex];
    appendRandomSample (scale * dt, feed.randomValue.load (std::memory_order_relaxed),
                        feed.pickCounter.load (std::memory_order_relaxed), running);
}

// Takes seconds and keeps about three significant digits: 125.4 gives 125 S, 12.34 gives 12.3 S,
// 2.5 gives 2.50 S, 0.25 gives 250 MS and 0.0125 gives 12.5 MS.
juce::String ModCurveEditor::formatPickPeriod (double s)
{
    if (s >= 100.0)
        return juce::String ((int) std::lround (s)) + " S";
    if (s >= 10.0)
        return juce::String (s, 1) + " S";
    if (s >= 1.0)
        return juce::String (s, 2) + " S";
    if (s >= 0.1)
        return juce::String ((int) std::lround (s * 1000.0)) + " MS";
    return juce::String (s * 1000.0, 1) + " MS";
}

juce::String ModCurveEditor::randomReadoutText() const
{
    const auto mode = stepMode ? juce::String ("STEP")
                               : "SMOOTH " + juce::String ((int) std::lround (juce::jlimit (0.0f, 1.0f, smoothAmount) * 100.0f)) + " %";
    // Synced, the period is the name of the division; otherwise it is the inverse of the rate, so
    // 4 Hz reads as a new value every 250 MS. The test for a rate above 0 comes before the
    // division, and jmax covers the -1 that rateValue holds before the first refresh.
    juce::String period;
    if (syncActive)
        period = palix::syncDivisionName (rateValue, juce::jmax (0, feelIndex));
    else if (rateParameter != nullptr && rateParameter->convertFrom0to1 (juce::jmax (0.0f, rateValue)) > 0.0f)
        period = formatPickPeriod (juce::jlimit (0.01, 600.0, 1.0 / (double) rateParameter->convertFrom0to1 (rateValue)));
    else
        period = "STOPPED AT 0 HZ";
    // The standstill text is a statement of its own and gets no prefix.
    const auto pick = period.startsWith ("STOPPED") ? period : "NEW VALUE EVERY " + period;
    return mode + utf8 (" \xc2\xb7 ") + pick;
}

// A dash under STEP, where the amount is not used for the display and the box refuses changes.
juce::String ModCurveEditor::smoothValueText() const
{
    if (stepMode)
        return utf8 ("\xe2\x80\x93");
    return juce::String ((int) std::lround (juce::jlimit (0.0f, 1.0f, smoothAmount) * 100.0f)) + " %";
}

// Reads the text as percent. False means nothing was taken over: under STEP or when the text holds
// no number. Values out of range are clamped, so 150 sets 100 %.
bool ModCurveEditor::commitTypedSmooth (const juce::String& text)
{
    if (stepMode)
        return false;
    const auto parsed = palix::parseValueText (text);
    if (! parsed.found)
        return false;
    const double v = juce::jlimit (0.0, 100.0, parsed.value);
    // The parameter keeps the fraction while the step name is rounded: 12.6 is stored as 0.126 and
    // listed as 13 %.
    setModParamWithUndo ("rndsmooth", (float) (v / 100.0),
                         sourceDisplayName() + " RANDOM: SMOOTH " + juce::String ((int) std::lround (v)) + " %");
    return true;
}

void ModCurveEditor::installSmoothBoxCallbacks()
{
    smoothBox.getText = [this] { return smoothValueText(); };
    smoothBox.getColour = [this] {
        if (stepMode)
            return juce::Colour (0xff4a453f);
        const auto c = sourceColour();
        auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.8f)); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    };
    // Begin and end bracket a whole run of steps, so a drag or a series of wheel-like steps
    // becomes one undo step. The transaction is named before the first value is written.
    smoothBox.onGestureBegin = [this] {
        auto* p = rndsmoothParameter();
        if (p == nullptr)
            return;
        palix::commitParameterStep (processor.parameters);
        processor.undoManager.beginNamedTransaction (sourceDisplayName() + " RANDOM: SMOOTH");
        p->beginChangeGesture();
    };
    smoothBox.onGestureEnd = [this] {
        if (auto* p = rndsmoothParameter())
            p->endChangeGesture();
        palix::commitParameterStep (processor.parameters);
    };
    smoothBox.onStep = [this] (int k) {
        auto* p = rndsmoothParameter();
        if (stepMode || p == nullptr)
            return;
        // The first step opens the gesture and later ones find it open. The flag must be set here,
        // as closeGesture does nothing without it and the host would be left with a gesture that
        // has no end.
        if (! smoothBox.gestureOpen)
        {
            smoothBox.gestureOpen = true;
            smoothBox.onGestureBegin();
        }
        // Without a mouse button held there will be no release to end the gesture, so a timer does
        // it. Each further step starts the 350 ms again.
        if (! smoothBox.isMouseButtonDown())
            smoothBox.startTimer (350);
        // One step is 5 %, or 1 % with shift. From 95 %, two plain steps would give 105, which is
        // limited to 100.
        const int unit = juce::ModifierKeys::getCurrentModifiers().isShiftDown() ? 1 : 5;
        const int v = juce::jlimit (0, 100, k * unit + (int) std::lround (juce::jlimit (0.0f, 1.0f, p->getValue()) * 100.0f));
        p->setValueNotifyingHost ((float) v / 100.0f);
        refreshRandomState();
    };
    smoothBox.onTypedValue = [this] (const juce::String& text) { return commitTypedSmooth (text); };
    // The reset is a complete step of its own through setModParamWithUndo and does not use the
    // box's open gesture.
    smoothBox.onAltClick = [this] (const juce::MouseEvent&) {
        auto* p = rndsmoothParameter();
        if (stepMode || p == nullptr)
            return;
        setModParamWithUndo ("rndsmooth", p->getDefaultValue(), sourceDisplayName() + " RANDOM: SMOOTH");
    };
    smoothBox.setTooltip ("SMOOTH AMOUNT" + tipSeparator()
                          + utf8 ("how much of each cycle is spent gliding to the new value: low = slightly rounded steps, "
                                  "high = long glides, 100 % never holds (a continuous wander). Greyed under STEP \xc2\xb7 ")
                          + utf8 ("double-click = type a value \xc2\xb7 alt-click = reset to default"));
}

// May be called at any time; without an open gesture it just stops the timer. The flag is cleared
// before the callback, so a second call from inside it would not end the gesture twice.
void ModCurveEditor::SmoothBox::closeGesture()
{
    stopTimer();
    if (! gestureOpen)
        return;
    gestureOpen = false;
    if (onGestureEnd)
        onGestureEnd();
}

void ModCurveEditor::SmoothBox::mouseDown (const juce::MouseEvent& e)
{
    closeGesture(); // a drag whose release never arrived is a step of its own
    DragBox::mouseDown (e);
}

// The base class handles the release first, so a step it might still make falls inside the gesture
// that is closed afterwards.
void ModCurveEditor::SmoothBox::mouseUp (const juce::MouseEvent& e)
{
    DragBox::mouseUp (e);
    closeGesture();
}

void ModCurveEditor::SmoothBox::endOpenPress()
{
    DragBox::endOpenPress();
    closeGesture();
}

// Runs when 350 ms have passed without a further step, see onStep.
void ModCurveEditor::SmoothBox::timerCallback()
{
    closeGesture();
}

void ModCurveEditor::SmoothBox::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintWell (g, { 0.0f, 1.0f, w, std::max (h - 2.0f, 0.0f) }, lcdSurface, glassSurface);
    const juce::Rectangle<float> box (7.0f, 1.0f, std::max (w - 14.0f, 0.0f), std::max (h - 2.0f, 0.0f));
    g.setFont (cachedFont (fontKind::tabular, 7.5f, false, 0.06f));
    g.setColour (dimText);
    g.drawText ("SMOOTH", box, juce::Justification::centredLeft, false);
    const auto text = getText ? getText() : juce::String();
    drawSoftBoldText (g, text, box, juce::Justification::centredRight, getColour ? getColour() : accent,
                      cachedFont (fontKind::tabular, 9.0f, true, 0.0f));
}

// The still part of the random display. It depends on the size, stepMode and syncActive, and
// refreshRandomState renews it when one of those two flags changes.
void ModCurveEditor::paintRandomChrome (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), plotH = plotHeight();
    for (int i = 1; i <= 3; ++i)
    {
        g.setColour (warm.withAlpha (i == 2 ? 0.09f : 0.045f));
        g.fillRect (juce::Rectangle<float> (8.0f, roundAway ((1.0f - (float) i / 4.0f) * plotH + 10.0f), w - 16.0f, 1.0f));
    }
    drawWarmLine (g, h - 18.0f, 8.0f, w - 8.0f, false, 0.14f);
    // Vertical lines go left from NOW at the 52 px per unit of randomX, with each second one
    // stronger, which is where the 2 and 4 marks stand.
    for (int c = 1; w - 12.0f - 52.0f * (float) c > 8.0f; ++c)
    {
        g.setColour (warm.withAlpha (c % 2 == 0 ? 0.09f : 0.04f));
        g.fillRect (juce::Rectangle<float> (roundAway (w - 12.0f - 52.0f * (float) c), 10.0f, 1.0f, h - 28.0f));
    }
    paintChipPair (g, { 8.0f, 5.0f, 36.0f, 13.0f }, { 44.0f, 5.0f, 44.0f, 13.0f }, "SHAPE", "RANDOM", 1);
    paintChipPair (g, { 8.0f, h - 17.0f, 32.0f, 14.0f }, { 40.0f, h - 17.0f, 44.0f, 14.0f }, "STEP", "SMOOTH", stepMode ? 0 : 1);
    g.setFont (cachedFont (fontKind::tabular, 8.0f, false, 0.0f));
    // At a width of 400 the marks stand at 180, 284 and 388. NOW is right-aligned, because a
    // centred caption would run past the edge.
    for (int k : { 4, 2, 0 })
    {
        const float n = w - 12.0f - 52.0f * (float) k;
        g.setColour (dimText.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (juce::Rectangle<float> (roundAway (n), h - 18.0f, 1.0f, 4.0f));
        if (k == 0)
        {
            g.setColour (accent);
            g.drawText ("NOW", juce::Rectangle<float> (n - 30.0f, h - 13.0f, 38.0f, 9.0f), juce::Justification::centredRight, false);
        }
        else
        {
            g.setColour (dimText);
            g.drawText ("-" + juce::String (k) + " " + (syncActive ? "BEATS" : "S"),
                        juce::Rectangle<float> (n - 30.0f, h - 13.0f, 60.0f, 9.0f), juce::Justification::centred, false);
        }
    }
}

// Drawn from back to front: readout, pick ticks, filled area, line, pick rings and the NOW dot.
// The readout comes before the clip is narrowed to the plot.
void ModCurveEditor::paintRandomLine (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), plotH = plotHeight();
    const auto c = sourceColour();
    auto liftBy = [&c] (float factor) {
        auto lift = [factor] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * factor)); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    };
    auto yOf = [plotH] (float v) { return (1.0f - v) * plotH + 10.0f; };
    if (readout.isNotEmpty())
    {
        drawGlyphFallbackText (g, readout, { 0.38f * w, 5.0f, 0.62f * w - 17.0f, 11.0f }, juce::Justification::centredRight,
                               liftBy (0.7407407f), cachedFont (fontKind::tabular, 8.0f, false, 0.08f));
    }
    if (history.empty())
        return;
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (juce::Rectangle<float> (8.0f, 2.0f, w - 16.0f, h - 20.0f).toNearestInt());

    juce::Path line;
    line.startNewSubPath (randomX (history[0].time), yOf (history[0].value));
    for (size_t i = 1; i < history.size(); ++i)
    {
        const float x = randomX (history[i].time);
        // A stepped sample keeps the previous height up to its own time and then jumps, which
        // gives the square corners; a smooth one is joined by a slanted line.
        if (history[i].step)
            line.lineTo (x, yOf (history[i - 1].value));
        line.lineTo (x, yOf (history[i].value));
    }

    const float dashes[] = { 2.0f, 3.0f };
    for (const auto& mark : pickMarks)
    {
        const float x = randomX (mark.time);
        if (x < 8.0f || x > w - 8.0f)
            continue;
        juce::Path tick, dashed;
        tick.startNewSubPath (roundAway (x) + 0.5f, 10.0f);
        tick.lineTo (roundAway (x) + 0.5f, h - 18.0f);
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, tick, dashes, 2);
        // Everything fades in over the 90 px from the left edge of the plot: a tick at x = 53 is
        // half way, so its alpha is 0.5 * 0.2 = 0.1.
        g.setColour (c.withAlpha (juce::jlimit (0.0f, 1.0f, (x - 8.0f) / 90.0f) * 0.2f));
        g.fillPath (dashed);
    }

    auto fill = line;
    fill.lineTo (randomX (history.back().time), h - 18.0f);
    fill.lineTo (randomX (history.front().time), h - 18.0f);
    fill.closeSubPath();
    // The fill's gradient runs from top to bottom, so the fade towards the left is made of bands.
    // Five are 15 px wide and the sixth takes the rest; each gets the strength at its centre,
    // which for the first is 7.5 / 90, or about 0.08.
    for (int j = 0; j < 6; ++j)
    {
        const float x0 = 8.0f + 15.0f * (float) j, x1 = j == 5 ? w - 8.0f : 8.0f + 15.0f * (float) (j + 1);
        const float m = juce::jlimit (0.0f, 1.0f, ((x1 - x0) / 2.0f + x0 - 8.0f) / 90.0f);
        juce::Graphics::ScopedSaveState band (g);
        g.reduceClipRegion ((int) roundAway (x0), 2, (int) roundAway (x1 - x0), (int) (h - 20.0f));
        g.setGradientFill (juce::ColourGradient (c.withAlpha (0.26f * m), 0.0f, 10.0f, c.withAlpha (0.02f * m), 0.0f, h - 18.0f, false));
        g.fillPath (fill);
    }

    // Wide and faint for the glow, then narrow and bright for the line itself; both gradients run
    // across the same 90 px fade.
    g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0), 8.0f, 0.0f, c.withAlpha ((juce::uint8) 36), 98.0f, 0.0f, false));
    g.strokePath (line, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 46), 8.0f, 0.0f, c, 98.0f, 0.0f, false));
    g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (const auto& mark : pickMarks)
    {
        const float x = randomX (mark.time);
        if (x < 8.0f || x > w - 8.0f)
            continue;
        const float fade = juce::jlimit (0.0f, 1.0f, (x - 8.0f) / 90.0f);
        const float y = yOf (mark.value);
        g.setColour (juce::Colour (0xff0b0c0e).withAlpha (0.9f * fade));
        g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
        g.setColour (c.withAlpha (0.95f * fade));
        g.drawEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f, 1.1f);
    }

    // The same place randomX gives for the newest sample, set on a whole pixel so the line stays
    // sharp.
    const float xn = roundAway (w - 12.0f), y = yOf (history.back().value);
    g.setColour (accent.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (juce::Rectangle<float> (xn - 0.5f, 6.0f, 1.0f, h - 24.0f));
    paintGlowAround (g, { xn - 4.5f, y - 4.5f, 9.0f, 9.0f }, 9.0f, 0.55f, accent);
    g.setColour (accent);
    g.fillEllipse (xn - 3.5f, y - 3.5f, 7.0f, 7.0f);
    g.setColour (liftBy (0.7692308f));
    g.fillEllipse (xn - 1.5f, y - 1.5f, 3.0f, 3.0f);
}

//==============================================================================
// Mouse
void ModCurveEditor::mouseMove (const juce::MouseEvent& e)
{
    // The random line covers the points, so there is nothing to highlight.
    if (sourceIndex < 4 && randomOn)
        return;
    const int i = pointAt (e.position);
    if (i != hoverIndex)
    {
        hoverIndex = i;
        repaint();
    }
}

void ModCurveEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex >= 0)
    {
        hoverIndex = -1;
        repaint();
    }
}

// The meaning of a press is settled in this order: a chip, nothing more in random mode, the menu
// on a right-click, deletion with alt, then dragging a point, bending a segment or adding a point.
void ModCurveEditor::mouseDown (const juce::MouseEvent& e)
{
    // An edit whose release never arrived (the window lost the mouse) ends first, as its
    // release would have ended it: this press starts from the curve as it is now.
    closeOpenEdit();
    const bool right = e.mods.isRightButtonDown();
    if (sourceIndex < 4 && ! right)
    {
        // A chip is just remembered here; it acts on release, and then only if the mouse is still
        // over it. No edit is opened for it.
        pressedChip = chipAt (e.position);
        if (pressedChip >= 0)
        {
            dragIndex = bendIndex = -1;
            return;
        }
    }
    else
        pressedChip = -1;
    if (sourceIndex < 4 && randomOn)
    {
        dragIndex = bendIndex = -1;
        return;
    }
    if (right)
    {
        dragIndex = bendIndex = -1;
        showShapeMenu();
        return;
    }
    if (e.mods.isAltDown())
    {
        // An alt-click on an end point or beside the points does nothing. removePoint opens and
        // closes an edit itself, so this branch leaves before the one below is opened.
        const int i = pointAt (e.position);
        dragIndex = bendIndex = -1;
        if (i > 0 && i < (int) points.size() - 1)
            removePoint (i);
        return;
    }
    // Must come before addPoint further down, as the snapshot has to show the curve without the
    // new point.
    beginCurveEdit();
    editWatch.arm (*this);
    dragIndex = pointAt (e.position);
    bendIndex = -1;
    if (dragIndex >= 0)
        return;
    const auto c = pixelToCurve (e.position);
    // A press within 0.12 of the curve's height grabs the line, and anything further off adds a
    // point. With the curve at 0.50, a press at 0.60 bends and one at 0.65 adds.
    if (std::abs (evaluate (c.x) - c.y) < 0.12f && points.size() >= 2)
    {
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (points[i].x <= c.x && c.x <= points[i + 1].x)
            {
                bendIndex = (int) i;
                bendStartCurve = points[i].curve;
                break;
            }
        return;
    }
    dragIndex = addPoint (c.x, c.y);
    if (dragIndex >= 0)
    {
        // mouseDoubleClick uses this to recognise the point just added. Setting the lowest bit
        // keeps the stamp from being 0, which means that there is none.
        addedAt = juce::Time::getMillisecondCounter() | 1u;
        addedX = points[(size_t) dragIndex].x;
        addedY = points[(size_t) dragIndex].y;
    }
}

void ModCurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (sourceIndex < 4 && randomOn)
        return; // the curve is hidden behind the random line and cannot be edited
    const int count = (int) points.size();
    if (dragIndex >= 0 && dragIndex < count)
    {
        auto& point = points[(size_t) dragIndex];
        const auto c = pixelToCurve (e.position);
        const float lo = dragIndex > 0 ? points[(size_t) dragIndex - 1].x + 0.01f : 0.0f;
        const float hi = dragIndex < count - 1 ? points[(size_t) dragIndex + 1].x - 0.01f : 1.0f;
        // The end points move up and down but keep x at 0 and 1, so the curve always spans the
        // whole range.
        if (dragIndex == 0)
            point.x = 0.0f;
        else if (dragIndex == count - 1)
            point.x = 1.0f;
        else
        {
            const float x = snapX (c.x);
            // Written so that crossed limits do no harm: between neighbours at 0.40 and 0.41 lo is
            // 0.41 and hi 0.40, and the point goes to lo.
            point.x = x < lo ? lo : std::min (x, std::max (lo, hi));
        }
        point.y = snapY (juce::jlimit (0.0f, 1.0f, c.y));
        markCurveChanged();
        if (auto* layer = findFeedbackLayer (this))
            layer->showHint ("X " + juce::String ((int) std::lround (point.x * 100.0f)) + "  Y "
                             + juce::String ((int) std::lround (point.y * 100.0f)));
        return;
    }
    if (bendIndex >= 0 && bendIndex < count)
    {
        // Measured from the press and added to the value the segment had then, so rounding does
        // not add up over the drag. Moving up 50 px raises the curve value by 0.4; 125 px covers
        // the way from 0 to 1.
        const float dy = roundAway (e.position.y - e.mouseDownPosition.y);
        points[(size_t) bendIndex].curve = juce::jlimit (-1.0f, 1.0f, bendStartCurve - dy * 0.008f);
        markCurveChanged();
    }
}

// The release ends what the press began: either a chip, which acts if it is still under the mouse,
// or the edit, which is committed and becomes its undo step.
void ModCurveEditor::mouseUp (const juce::MouseEvent& e)
{
    if (pressedChip >= 0)
    {
        const int chip = pressedChip;
        pressedChip = -1;
        if (chipAt (e.position) == chip)
            activateChip (chip);
        return;
    }
    // Also in the random mode: the host may switch it on while a point is being dragged, and
    // the edit that press opened closes here all the same.
    closeOpenEdit();
}

void ModCurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isAltDown() || (sourceIndex < 4 && randomOn) || chipAt (e.position) >= 0)
        return;
    const int i = pointAt (e.position);
    if (i < 0)
    {
        const auto c = pixelToCurve (e.position);
        const float x = juce::jlimit (0.0f, 1.0f, c.x);
        const float v = evaluate (x);
        beginCurveEdit();
        // Close to the line the new point takes the curve's own height and so lies on it, before
        // the y snap; further off it takes the height of the mouse.
        if (addPoint (x, std::abs (v - c.y) < 0.12f ? v : c.y) >= 0)
            commitToProcessor();
        endCurveEdit();
        return;
    }
    // Signed: the stamp has bit 0 forced on, so within the same millisecond it can lie one
    // ahead of the counter.
    if (addedAt != 0 && (juce::int32) (juce::Time::getMillisecondCounter() - addedAt) <= 550
        && juce::exactlyEqual (points[(size_t) i].x, addedX) && juce::exactlyEqual (points[(size_t) i].y, addedY))
    {
        // The first click of this double-click added this very point, so it stays. Clearing the
        // stamp lets the next double-click delete it.
        addedAt = 0;
        return;
    }
    if (i > 0 && i < (int) points.size() - 1)
        removePoint (i);
}

//==============================================================================
// Live watch and timer
float ModCurveEditor::publishedInput() const
{
    // The response curves 4 to 6 read the published inputs 0 to 2.
    const int k = juce::jlimit (0, 2, sourceIndex - 4);
    const float v = processor.responseSourceInputs[(size_t) k].load (std::memory_order_relaxed);
    // Tested before the clamp, because jlimit compares and would hand a NaN through.
    return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
}

// Starts the timer while both the editor and its host are showing, and otherwise stops it and
// closes whatever is open. It also refreshes the markers, as they stood still while the timer was
// off.
void ModCurveEditor::updateLiveWatch()
{
    if (isVisible() && hostShowing)
    {
        if (sourceIndex < 4)
        {
            phase = processor.modGeneratorFeeds[(size_t) sourceIndex].phase.load (std::memory_order_relaxed);
            inputMarker = 0.0f;
        }
        else
        {
            phase = 0.0f;
            inputMarker = juce::jlimit (0.0f, 1.0f, publishedInput());
        }
        refreshRandomState();
        // Keeps the hidden time from counting as one long tick of the random line.
        lastTickMs = 0.0;
        if (! isTimerRunning())
            startTimer (33);
        return;
    }
    stopTimer();
    // Hidden, or its host hidden, with an edit whose release never arrived: the points reach
    // the processor and the edit ends as its release would have ended it, so nothing is lost
    // and the step is made; the same for a SMOOTH gesture still open.
    if (dirty)
        commitToProcessor();
    smoothBox.closeGesture();
    closeOpenEdit();
}

void ModCurveEditor::visibilityChanged()
{
    updateLiveWatch();
}

// Runs about 30 times a second: sends pending points, follows the parameters and repaints the
// small areas where a marker moved.
void ModCurveEditor::timerCallback()
{
    // A drag marks the curve dirty far more often than the processor needs it, so commits are
    // spaced out. The unsigned difference stays right when the millisecond counter wraps round.
    if (dirty && juce::Time::getMillisecondCounter() - lastCommitMs >= 33)
        commitToProcessor();
    if (sourceIndex < 4)
    {
        refreshRandomState();
        if (randomOn)
        {
            tickRandomClock();
            return;
        }
        const float a = processor.modGeneratorFeeds[(size_t) sourceIndex].phase.load (std::memory_order_relaxed);
        if (juce::exactlyEqual (a, phase))
            return;
        // The same limits as in paint: at rest at either end the playhead is not drawn, so there
        // is nothing to erase or draw.
        auto shown = [] (float v) { return v > 0.0001f && v < 0.9999f; };
        const bool wasShown = shown (phase), isShown = shown (a);
        // The readout has two decimals, so it is repainted when the hundredths change or when it
        // appears or disappears.
        if (wasShown != isShown || (isShown && std::lround (phase * 100.0f) != std::lround (a * 100.0f)))
            repaint (readoutRepaintArea());
        const long oldX = std::lround (phase * plotWidth() + 8.0f), newX = std::lround (a * plotWidth() + 8.0f);
        // Skipped while the playhead stays in the same pixel column; otherwise both the old and
        // the new place need painting.
        if (! (wasShown && isShown && oldX == newX))
        {
            if (wasShown)
                repaint (playheadRepaintArea (phase));
            if (isShown)
                repaint (playheadRepaintArea (a));
        }
        // Stored last, because the comparisons and the area to erase above need the old phase.
        phase = a;
        return;
    }
    const float b = juce::jlimit (0.0f, 1.0f, publishedInput());
    if (juce::exactlyEqual (b, inputMarker))
        return;
    if (std::lround (b * 100.0f) != std::lround (inputMarker * 100.0f))
        repaint (readoutRepaintArea());
    if (std::lround (b * plotWidth() + 8.0f) != std::lround (inputMarker * plotWidth() + 8.0f))
    {
        repaint (inputMarkerRepaintArea (inputMarker));
        repaint (inputMarkerRepaintArea (b));
    }
    inputMarker = b;
}

// 12 px around the playhead's column, which covers its triangle of 4 px to each side. A wider
// marker in paint needs a wider area here.
juce::Rectangle<int> ModCurveEditor::playheadRepaintArea (float p) const
{
    return juce::Rectangle<float> (roundAway (plotWidth() * p + 8.0f) - 6.0f, 4.0f, 12.0f, (float) getHeight() - 20.0f)
        .getSmallestIntegerContainer();
}

// Has to enclose the readout text in paint: for the generators the text spans 98 to 168 and this
// area 95 to 171.
juce::Rectangle<int> ModCurveEditor::readoutRepaintArea() const
{
    const float w = (float) getWidth();
    if (sourceIndex < 4)
        return { 95, 2, 76, 17 };
    return juce::Rectangle<float> (w / 2.0f - 3.0f, 2.0f, std::max (w / 2.0f - 6.0f, 0.0f), 17.0f).getSmallestIntegerContainer();
}

// Nearly the full height, because the dot rides on the curve and its stem reaches down to the base
// line.
juce::Rectangle<int> ModCurveEditor::inputMarkerRepaintArea (float p) const
{
    return juce::Rectangle<float> (roundAway (plotWidth() * p + 8.0f) - 9.0f, 2.0f, 18.0f, (float) getHeight() - 12.0f)
        .getSmallestIntegerContainer();
}

// Evaluated on the curve, so the dot shows input and output at once.
juce::Point<float> ModCurveEditor::inputMarkerPoint (float p) const
{
    return { plotWidth() * p + 8.0f, (1.0f - evaluate (p)) * plotHeight() + 10.0f };
}

juce::String ModCurveEditor::inputReadoutText (float p)
{
    return "IN " + juce::String (std::round (p * 100.0f) / 100.0f, 2);
}

//==============================================================================
// Painting
juce::String ModCurveEditor::captionText() const
{
    if (sourceIndex >= 4)
        return sourceDisplayName() + " RESPONSE" + utf8 (" \xc2\xb7 ") + "IN " + utf8 ("\xe2\x86\x92") + " OUT";
    // NO SNAP appears when both grids are off; with just one of them off, its count is shown as 0.
    const auto snap = xSnap < 1 && ySnap < 1
                          ? juce::String ("NO SNAP")
                          : juce::String (std::max (xSnap, 0)) + utf8 ("\xc3\x97") + juce::String (std::max (ySnap, 0));
    return sourceDisplayName() + utf8 (" \xc2\xb7 ") + palix::modModeNames[juce::jlimit (0, 2, runMode)] + utf8 (" \xc2\xb7 ")
           + snap;
}

// Painted from the source, the run mode, the snap counts and the random state, none of which shows
// here until the backdrop is renewed.
void ModCurveEditor::paintChrome (juce::Graphics& g)
{
    if (sourceIndex < 4 && randomOn)
    {
        paintRandomChrome (g);
        return;
    }
    const float w = (float) getWidth(), h = (float) getHeight();
    const float plotW = plotWidth(), plotH = plotHeight();

    // Without snap the grid shows quarters; a count of 1 has no inner lines. Lines on a quarter of
    // the width are stronger: with 8 steps those are 2, 4 and 6, with 6 steps just the middle one.
    const int nx = xSnap < 1 ? 4 : xSnap;
    if (nx >= 2)
        for (int i = 1; i < nx; ++i)
        {
            g.setColour (warm.withAlpha (xSnap < 1 || (4 * i) % nx == 0 ? 0.09f : 0.045f));
            g.fillRect (juce::Rectangle<float> (roundAway ((float) i / (float) nx * plotW + 8.0f), 10.0f, 1.0f, h - 28.0f));
        }
    const int ny = ySnap < 1 ? 4 : ySnap;
    if (ny >= 2)
        for (int j = 1; j < ny; ++j)
        {
            // Here just the middle line is stronger, so an odd number of steps has none.
            g.setColour (warm.withAlpha (2 * j == ny ? 0.09f : 0.045f));
            g.fillRect (juce::Rectangle<float> (8.0f, roundAway ((1.0f - (float) j / (float) ny) * plotH + 10.0f), w - 16.0f, 1.0f));
        }
    drawWarmLine (g, h - 18.0f, 8.0f, w - 8.0f, false, 0.14f);

    if (sourceIndex < 4)
    {
        if (runMode == 1)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x59));
            g.fillRect (juce::Rectangle<float> (8.0f, 10.0f, 2.0f, h - 28.0f));
            g.fillRect (juce::Rectangle<float> (w - 10.0f, 10.0f, 2.0f, h - 28.0f));
        }
        else if (runMode == 0)
            drawTabularText (g, "END", { w - 42.0f, 16.0f, 30.0f, 9.0f }, juce::Justification::centredRight, 8.0f, dimText, 0.08f);
    }
    else
    {
        // The line where output equals input, as a reference to judge the response against.
        juce::Path diagonal;
        diagonal.startNewSubPath (8.0f, plotH + 10.0f);
        diagonal.lineTo (w - 8.0f, 10.0f);
        juce::Path dashed;
        const float dashes[] = { 3.0f, 4.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, diagonal, dashes, 2);
        g.setColour (juce::Colour (0xff4a453f).withAlpha ((juce::uint8) 0x80));
        g.fillPath (dashed);
    }

    const auto caption = captionText();
    const auto font = cachedFont (fontKind::tabular, 8.0f, false, 0.08f);
    // The generators have their chips at the top left, so their caption goes to the right; a
    // response curve has the left side free.
    if (sourceIndex < 4)
        drawGlyphFallbackText (g, caption, { 0.38f * w, 5.0f, 0.62f * w - 17.0f, 11.0f }, juce::Justification::centredRight,
                               dimText, font);
    else
        drawGlyphFallbackText (g, caption, { 12.0f, 5.0f, 0.6f * w, 11.0f }, juce::Justification::centredLeft, dimText, font);

    if (sourceIndex < 4)
        paintChipPair (g, { 8.0f, 5.0f, 36.0f, 13.0f }, { 44.0f, 5.0f, 44.0f, 13.0f }, "SHAPE", "RANDOM", randomOn ? 1 : 0);

    const char* labels[] = { "0", "1/4", "1/2", "3/4", "1" };
    g.setFont (cachedFont (fontKind::tabular, 8.0f, false, 0.0f));
    g.setColour (dimText);
    for (int i = 0; i <= 4; ++i)
    {
        const float x = (float) i * plotW / 4.0f + 8.0f;
        // The outer labels are aligned inwards and so stay within the plot, while the inner ones
        // are centred on their grid line.
        if (i == 0)
            g.drawText (labels[i], juce::Rectangle<float> (x, h - 13.0f, 30.0f, 9.0f), juce::Justification::centredLeft, false);
        else if (i < 4)
            g.drawText (labels[i], juce::Rectangle<float> (x - 15.0f, h - 13.0f, 30.0f, 9.0f), juce::Justification::centred, false);
        else
            g.drawText (labels[i], juce::Rectangle<float> (x - 30.0f, h - 13.0f, 30.0f, 9.0f), juce::Justification::centredRight,
                        false);
    }
}

void ModCurveEditor::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    if (sourceIndex < 4 && randomOn)
    {
        paintRandomLine (g);
        return;
    }
    const float w = (float) getWidth(), h = (float) getHeight();
    const float plotW = plotWidth(), plotH = plotHeight();
    const auto colour = sourceColour();
    const bool phaseShown = sourceIndex < 4 && phase > 0.0001f && phase < 0.9999f;

    g.setFont (cachedFont (fontKind::tabular, 8.0f, false, 0.08f));
    g.setColour (dimText);
    if (phaseShown)
        g.drawText ("PHASE " + juce::String (std::round (phase * 100.0f) / 100.0f, 2),
                    juce::Rectangle<float> (98.0f, 5.0f, 70.0f, 11.0f), juce::Justification::centredLeft, false);
    // The readout ends 24 px in from the right, clear of a curve point at the top right corner.
    if (sourceIndex >= 4)
        g.drawText (inputReadoutText (inputMarker),
                    juce::Rectangle<float> (w / 2.0f, 5.0f, std::max (0.0f, w / 2.0f - 24.0f), 11.0f),
                    juce::Justification::centredRight, false);

    if (points.empty())
        return;
    // The paths hold pixel positions, so they are valid for one set of points at one size.
    // markCurveChanged, reloadFromProcessor and resized clear the flag, and other code that
    // changes the points must do so too.
    if (! pathsValid)
    {
        strokePath.clear();
        for (int i = 0; i <= pathSamples; ++i)
        {
            const float x = (float) i / pathSamples;
            const juce::Point<float> at (plotW * x + 8.0f, (1.0f - evaluate (x)) * plotH + 10.0f);
            if (i == 0)
                strokePath.startNewSubPath (at);
            else
                strokePath.lineTo (at);
        }
        fillPath = strokePath;
        fillPath.lineTo (w - 8.0f, plotH + 10.0f);
        fillPath.lineTo (8.0f, plotH + 10.0f);
        fillPath.closeSubPath();
        pathsValid = true;
    }
    fillPathFade (g, fillPath, 10.0f, h - 18.0f, 0.28f, 0.0f, colour);
    strokePathWithHalo (g, strokePath, 1.0f, 2.0f, colour);

    // A small square at the middle of each segment hints that the line can be bent; a press
    // anywhere near the line does it, not just on the square.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const float m = (points[i].x + points[i + 1].x) / 2.0f;
        const auto at = pointToPixel (m, evaluate (m));
        const juce::Rectangle<float> square (at.x - 2.0f, at.y - 2.0f, 4.0f, 4.0f);
        g.setColour (glassSurface);
        g.fillRect (square);
        g.setColour (dimText.withAlpha ((juce::uint8) 0xcc));
        g.drawRect (square, 1.0f);
    }

    if (phaseShown)
    {
        const float x = roundAway (plotW * phase + 8.0f);
        g.setColour (markerWhite.withAlpha ((juce::uint8) 0xb2));
        g.fillRect (juce::Rectangle<float> (x - 0.5f, 10.0f, 1.0f, h - 28.0f));
        juce::Path triangle;
        triangle.addTriangle (x - 4.0f, 6.0f, x + 4.0f, 6.0f, x, 11.0f);
        g.setColour (markerWhite);
        g.fillPath (triangle);
    }
    if (sourceIndex >= 4)
    {
        const auto at = inputMarkerPoint (inputMarker);
        const float u = at.x, v = at.y;
        g.setColour (markerWhite.withAlpha ((juce::uint8) 0x73));
        g.fillRect (juce::Rectangle<float> (roundAway (u) - 0.5f, v, 1.0f, h - 18.0f - v));
        const juce::Rectangle<float> dot (u - 3.5f, v - 3.5f, 7.0f, 7.0f);
        paintGlowAround (g, dot, 7.0f, 0.5f, markerWhite);
        g.setColour (markerWhite);
        g.fillEllipse (dot);
        g.setColour (lifted (colour));
        g.fillEllipse (u - 1.5f, v - 1.5f, 3.0f, 3.0f);
    }

    // A dragged point counts before the one under the mouse. The active point is left out of the
    // loop and drawn afterwards, so it lies on top of its neighbours.
    const int active = dragIndex >= 0 ? dragIndex : hoverIndex;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto at = pointToPixel (points[i].x, points[i].y);
        if ((int) i == active)
            continue;
        g.setColour (glassSurface);
        g.fillRect (at.x - 3.5f, at.y - 3.5f, 7.0f, 7.0f);
        g.setColour (colour);
        g.drawRect (juce::Rectangle<float> (at.x - 3.8f, at.y - 3.8f, 7.6f, 7.6f), 1.6f);
    }
    // The upper bound matters: reloadFromProcessor can bring fewer points and leaves hoverIndex as
    // it was.
    if (active >= 0 && active < (int) points.size())
        paintLitDot (g, pointToPixel (points[(size_t) active].x, points[(size_t) active].y), true, 9.0f, colour);
}

void ModCurveEditor::resized()
{
    // Sits right of the STEP and SMOOTH chips, which end at 84, and before the time axis region
    // that begins at 183 in visitRegions.
    smoothBox.setBounds (91, getHeight() - 18, 84, 16);
    pathsValid = false;
}

juce::MouseCursor ModCurveEditor::getMouseCursor()
{
    if (sourceIndex < 4 && chipAt (getMouseXYRelative().toFloat()) >= 0)
        return juce::MouseCursor::PointingHandCursor;
    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
// Tooltips
juce::String ModCurveEditor::generalTooltip() const
{
    if (sourceIndex >= 4)
        return joinWithTipSeparator (
            sourceDisplayName() + " CURVE",
            utf8 ("the source's response: raw value left \xe2\x86\x92 right, what the matrix gets bottom \xe2\x86\x92 top \xc2\xb7 "
                  "click empty space (or double-click the line) to add a point \xc2\xb7 drag points, or the line to bend it "
                  "\xc2\xb7 double-click or alt-click a point to delete it \xc2\xb7 right-click = LINEAR / SOFT / HARD / "
                  "S-CURVE / FIXED, shapes, invert, copy / paste"));
    if (randomOn)
        return joinWithTipSeparator (
            sourceDisplayName() + " RANDOM LINE",
            utf8 ("the live random modulator, scrolling left: the orange dot at the right edge is the value right now, the "
                  "faint ticks and rings mark each moment a new value was picked \xc2\xb7 RATE sets how often \xc2\xb7 drag "
                  "the MOD chip onto any knob to use it \xc2\xb7 SHAPE brings the drawn curve back"));
    return joinWithTipSeparator (
        "MOD0" + juce::String (sourceIndex + 1) + " CURVE",
        utf8 ("click empty space (or double-click the line) to add a point \xc2\xb7 drag points, or the line to bend it \xc2\xb7 "
              "double-click or alt-click a point to delete it \xc2\xb7 right-click = shapes (shared with the oscillators), "
              "invert, reverse, copy / paste, save"));
}

juce::String ModCurveEditor::getTooltip()
{
    // The chips and the time axis have texts of their own; where none applies, the general text
    // for the current mode is shown.
    if (sourceIndex < 4)
        if (const auto tip = tooltipAt (getMouseXYRelative()); tip.isNotEmpty())
            return tip;
    return generalTooltip();
}

// The chip rectangles equal the click areas in chipAt: 7, 4, 38, 15 is x from 7 to 45 and y from 4
// to 19. The lower ones are reported in random mode alone, when those chips exist.
void ModCurveEditor::visitRegions (const Visitor& visit)
{
    if (sourceIndex >= 4)
        return;
    const auto name = sourceDisplayName();
    visit ({ 7, 4, 38, 15 }, "SHAPE",
           name + " SHAPE" + tipSeparator()
               + "the drawn curve (the default): the modulator follows the line you draw. Your curve is kept while RANDOM is "
                 "on, so SHAPE brings it back as it was, with its own LOOP / 1SHOT / FREE (LOOP at first). One undo step per "
                 "click");
    visit ({ 43, 4, 46, 15 }, "RANDOM",
           name + " RANDOM" + tipSeparator()
               + utf8 ("a random modulator: it picks a new value at the RATE and jumps to it (STEP) or glides to it (SMOOTH). "
                       "LOOP: every note gets its own random line, restarting at the note-on \xc2\xb7 FREE: one shared line "
                       "all notes follow \xc2\xb7 1SHOT: one glide per note, then it holds. RANDOM keeps its own LOOP / 1SHOT "
                       "/ FREE, apart from SHAPE's; the first time it starts FREE, SMOOTH 100 %. One undo step per click"));
    if (! randomOn)
        return;
    const int h = getHeight(), w = getWidth();
    visit ({ 7, h - 18, 34, 16 }, "STEP",
           name + " RANDOM: STEP" + tipSeparator()
               + "jumps straight to each new random value and holds it until the next pick (sample and hold). One undo "
                 "step per click");
    visit ({ 39, h - 18, 46, 16 }, "SMOOTH",
           name + " RANDOM: SMOOTH" + tipSeparator()
               + "glides from each random value to the next (set how long with the SMOOTH amount). One undo step per click");
    visit ({ 183, h - 20, w - 191, 20 }, "TIME AXIS",
           "TIME AXIS" + tipSeparator()
               + (syncActive ? "how far back the line shows: the right edge is NOW, the marks are 2 and 4 beats ago (every "
                               "division the RATE picks is one new value)"
                             : "how far back the line shows: the right edge is NOW, the marks are 2 and 4 seconds ago (the "
                               "RATE sets how often a new value is picked)"));
}
} // namespace varn
