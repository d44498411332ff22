/*
 * Draws an envelope as an editable graph with knobs beneath a zoomable time axis, and writes drags
 * back as host parameter gestures. Parameter values and the view window pass through
 * layoutGeometry, whose result painting, hit testing and the live voice dots share, so all of them
 * agree on where a point lies. A press opens gestures and freezes the time scale, moves write
 * values, and releaseGrab closes everything. For an oscillator's amp envelope the same edits can
 * be mirrored to the other oscillators through linkedTwins, used by graph drags and knob hooks
 * alike. A timer compares snapshots and repaints what changed.
 */
#include "ui/mod/EnvelopeSection.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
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
// One row per parameter. The row's index is the slot number used throughout for rawValue, params,
// startValue and the twins, so the order of the table must not change on its own.
struct Slot
{
    // Appended to idPrefix() to form the parameter id, for example "env.A.amp." + "attack".
    const char* suffix;
    const char* caption; // the knob's, none for the curve amounts
    // Goes into the undo step name that endLinkedGestures builds.
    const char* stepName;
    float fallback;      // what the drawing assumes for a missing parameter
};
// Slots 0 to 3 have knobs and slots 4 to 6 are curve amounts. Handles 4 to 6 carry the same
// numbers as their curve slots, which lets mouseDrag and slotsOfHandle use the handle number
// directly as a slot.
const std::array<Slot, 7> slots { { { "attack", "ATTACK", "ATTACK", 0.005f },
                                    { "decay", "DECAY", "DECAY", 0.2f },
                                    { "sustain", "SUSTAIN", "SUSTAIN", 0.8f },
                                    { "release", "RELEASE", "RELEASE", 0.3f },
                                    { "acurve", nullptr, "ATTACK CURVE", 0.0f },
                                    { "dcurve", nullptr, "DECAY CURVE", 0.0f },
                                    { "rcurve", nullptr, "RELEASE CURVE", 0.0f } } };

// Pieces per drawn segment. paint and dotPosition cut the curves alike, so a live dot lands on the
// line as drawn.
constexpr int segmentPieces = 24;
const juce::Colour glassFill { 0xff191412 };
const juce::Colour markerWhite { 0xffefe8de };

// 0 gives "A" and 3 gives "D", the oscillator part of the parameter ids.
juce::String letter (int i)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + i));
}

// For texts holding bytes above ASCII, which juce::String's plain char constructor does not
// accept.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Font tabularFont (float height, bool bold, float kerning)
{
    return cachedFont (fontKind::tabular, height, bold, kerning);
}

// The affected parameter slots of a handle.
std::vector<int> slotsOfHandle (int handle)
{
    // Handle 2 is the corner between decay and sustain, so it moves both: x is the decay time and
    // y the sustain level. Callers rely on one or two entries coming back.
    switch (handle)
    {
        case 1: return { 0 };
        case 2: return { 1, 2 };
        case 3: return { 3 };
        default: return { handle };
    }
}
} // namespace

//==============================================================================
EnvelopeSection::EnvelopeSection (PALIXAudioProcessor& p, int osc, const juce::String& titleText, int modEnv,
                                  juce::Colour colourIn)
    : processor (p), tree (p.parameters), oscIndex (juce::jlimit (0, 3, osc)), title (titleText),
      modEnvIndex (juce::jlimit (-1, 2, modEnv)),
      colour (modEnvIndex < 0 ? modSourceColour (modSource::env1A + oscIndex) : colourIn)
{
    // Counts the characters after the last space, which paintChrome draws in the accent colour.
    // "MOD 2" gives 5 - (3 + 1) = 1; a title without a space gives lastIndexOfChar -1 and so
    // counts in full.
    if (modEnvIndex >= 0)
        accentChars = title.length() - (title.lastIndexOfChar (' ') + 1);

    // A parameter the tree does not know is stored as null instead of being skipped, which keeps
    // the index equal to the slot number. Code reading these arrays has to test for null.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto id = idPrefix() + slots[i].suffix;
        rawValue[i] = tree.getRawParameterValue (id);
        params.push_back (tree.getParameter (id));
    }
    for (size_t i = 0; i < 4; ++i)
    {
        // Slot 2, sustain, is a level and reads as a percentage; the other three knobs are times.
        const bool time = i != 2;
        auto cell = std::make_unique<VarnKnobCell> (tree, idPrefix() + slots[i].suffix, slots[i].caption,
                                                    [time] (double v) {
                                                        return time ? palix::formatSecondsAsTime (v) : palix::formatPercent (v);
                                                    });
        cell->centreLabel = true;
        addAndMakeVisible (*cell);
        knobCells.push_back (std::move (cell));
    }
    getProperties().set ("dragHint", utf8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = FIT VIEW"));

    zoomChip.setTooltip (utf8 ("time zoom: mouse wheel / pinch on the display zooms around the cursor, shift-wheel scrolls "
                               "\xc2\xb7 click here or double-click the display to auto-fit"));
    zoomChip.onClick = [this] { resetToFit(); };
    zoomOutButton.setTooltip ("ZOOM OUT" + tipSeparator()
                              + utf8 ("zoom the time axis out around the view centre (click, or hold to repeat) \xc2\xb7 never past FIT"));
    zoomInButton.setTooltip ("ZOOM IN" + tipSeparator()
                             + utf8 ("zoom the time axis in around the view centre (click, or hold to repeat) \xc2\xb7 view only, never saved"));
    zoomInButton.plus = true;
    zoomOutButton.onClick = [this] { zoomAroundCentre (0.6666667f); };
    zoomInButton.onClick = [this] { zoomAroundCentre (1.5f); };
    for (auto* key : { &zoomOutButton, &zoomInButton })
    {
        // The keys act on the press and, while held, repeat after 420 ms and then at 90 ms
        // intervals.
        key->setTriggeredOnMouseDown (true);
        key->setRepeatSpeed (420, 90, -1);
    }
    addAndMakeVisible (zoomChip);
    addAndMakeVisible (zoomOutButton);
    addAndMakeVisible (zoomInButton);
    addAndMakeVisible (timeScroller);

    if (modEnvIndex < 0)
    {
        linkButton.setTooltip ("LINK OSC AMPS: edits to one osc's amp envelope apply to all four");
        linkButton.onClick = [this] { toggleAmpLink(); };
        addAndMakeVisible (linkButton);
        for (int k = 0; k < 4; ++k)
        {
            linkParams[(size_t) k] = tree.getParameter ("env." + letter (k) + ".amp.link");
            if (linkParams[(size_t) k] == nullptr)
                continue;
            // A change of one link parameter re-evaluates all four, since the button lights up
            // only when every one is on. A missing parameter counts as off, the same rule as in
            // isAmpLinkOn.
            linkAttachments[(size_t) k] = std::make_unique<juce::ParameterAttachment> (*linkParams[(size_t) k], [this] (float) {
                bool allOn = true;
                for (auto* link : linkParams)
                    allOn = allOn && link != nullptr && link->getValue() > 0.5f;
                if (allOn != linkButton.linked)
                {
                    linkButton.linked = allOn;
                    linkButton.repaint();
                }
            });
        }
        // Sent after the loop above has filled linkParams, because the callback reads all four
        // pointers and would take one not yet stored for a missing link.
        for (auto& attachment : linkAttachments)
            if (attachment != nullptr)
                attachment->sendInitialUpdate();
        installKnobHooks();
    }
    liveDots = readLiveDots();
}

EnvelopeSection::~EnvelopeSection()
{
    // A grab or a knob drag cut short by the editor closing still ends its gestures and
    // names its step.
    releaseGrab();
    endKnobPresses();
    stopTimer();
    // Cleared only while it still names this envelope; if another section has put its own index
    // there, that entry has to stay.
    if (modEnvIndex >= 0 && processor.editorModEnvShown.load() == modEnvIndex)
        processor.editorModEnvShown.store (-1);
}

// Oscillator 0 gives "env.A.amp.". The modulation envelopes are numbered from 2 in the ids, so
// index 0 gives "menv.2.".
juce::String EnvelopeSection::idPrefix() const
{
    if (modEnvIndex < 0)
        return "env." + letter (oscIndex) + ".amp.";
    return "menv." + juce::String (modEnvIndex + 2) + ".";
}

std::vector<VarnKnobCell*> EnvelopeSection::knobs() const
{
    std::vector<VarnKnobCell*> result;
    for (const auto& cell : knobCells)
        result.push_back (cell.get());
    return result;
}

juce::Colour EnvelopeSection::accentColour() const
{
    // Mixes in white in steps of 2 percent and takes the first mix with a contrast of at least
    // 4.5, so the colour stays as close to the source as legibility allows. Step 50 is pure white;
    // if even that falls short, ink is used.
    for (int k = 0; k <= 50; ++k)
    {
        const auto c = colour.interpolatedWith (juce::Colours::white, (float) k * 0.02f).withAlpha ((juce::uint8) 0xff);
        if (minContrastOnPalette (c) >= 4.5)
            return c;
    }
    return ink;
}

//==============================================================================
// Geometry
float EnvelopeSection::raw (int slotIndex) const
{
    // Reads the live value without locking. With a missing parameter the slot's fallback keeps the
    // graph drawable.
    const auto* value = rawValue[(size_t) slotIndex];
    return value != nullptr ? value->load (std::memory_order_relaxed) : slots[(size_t) slotIndex].fallback;
}

float EnvelopeSection::sustainLevel() const
{
    return juce::jlimit (0.0f, 1.0f, raw (2));
}

// Bends a 0 to 1 ramp exponentially while keeping both ends fixed: t = 0 gives 0 and t = 1 gives 1
// for any c. At t = 0.5, c = 1 gives about 0.076 (slow start) and c = -1 about 0.924 (fast start).
float EnvelopeSection::curveShape (float t, float c)
{
    t = juce::jlimit (0.0f, 1.0f, t);
    // At c = 0 the formula below would be 0 / 0; its limit is the straight line.
    if (std::abs (c) < 0.0001f)
        return t;
    return std::expm1 (5.0f * c * t) / std::expm1 (5.0f * c);
}

// Maps seconds to pixels for the current view, with 12 px of margin on both sides. At width 324
// and a span of 2 s the scale is 300 / 2 = 150 px per second. x0 is the position of time zero, so
// a view starting at 0.5 s puts it at 12 - 75 = -63, left of the component.
EnvelopeSection::Geometry EnvelopeSection::layoutGeometry() const
{
    Geometry geometry;
    const float w = (float) getWidth();
    geometry.plotH = std::max (40.0f, (float) getHeight() - 38.0f);
    geometry.pxPerSec = (w - 24.0f) / currentSpan();
    geometry.x0 = 12.0f - viewStartTime() * geometry.pxPerSec;
    geometry.attackW = geometry.pxPerSec * raw (0);
    geometry.decayW = geometry.pxPerSec * raw (1);
    // Sustain takes no time on this axis: the release starts where the decay ends.
    geometry.sustainW = 0.0f;
    geometry.releaseW = geometry.pxPerSec * raw (3);
    return geometry;
}

// Level 1 lies 4 px below the plot's top and level 0 lies 4 px above its bottom. dotPosition
// inverts this formula, so the two have to change together.
float EnvelopeSection::levelY (const Geometry& geometry, float level) const
{
    return geometry.top + 4.0f + (geometry.plotH - 8.0f) * (1.0f - level);
}

// Segment 0 rises from 0 to 1, segment 1 falls from 1 to sustain and any other falls from sustain
// to 0. t runs from 0 to 1 within the segment, and each one starts where the one before it ends,
// so the joined line has no gaps.
juce::Point<float> EnvelopeSection::segmentPoint (const Geometry& gm, int segment, float t) const
{
    const float s = sustainLevel();
    switch (segment)
    {
        case 0: return { gm.x0 + t * gm.attackW, levelY (gm, curveShape (t, raw (4))) };
        case 1: return { gm.x0 + gm.attackW + t * gm.decayW, levelY (gm, 1.0f + curveShape (t, raw (5)) * (s - 1.0f)) };
        default:
            return { gm.x0 + gm.attackW + gm.decayW + gm.sustainW + t * gm.releaseW,
                     levelY (gm, s - curveShape (t, raw (6)) * s) };
    }
}

// Handles 1 to 3 are the ends of attack, decay and release. Handles 4 to 6 sit on their curve at
// half the segment's time, so they move up and down as the curve bends.
juce::Point<float> EnvelopeSection::handlePoint (const Geometry& gm, int handle) const
{
    switch (handle)
    {
        case 1: return { gm.x0 + gm.attackW, gm.top + 4.0f };
        case 2: return { gm.x0 + gm.attackW + gm.decayW, levelY (gm, sustainLevel()) };
        case 3: return { gm.x0 + gm.attackW + gm.decayW + gm.sustainW + gm.releaseW, gm.top + gm.plotH - 4.0f };
        case 4:
        case 5:
        case 6: return segmentPoint (gm, handle - 4, 0.5f);
        default: return {};
    }
}

bool EnvelopeSection::handleShown (const Geometry& gm, int handle) const
{
    // With sustain within 2 percent of full the decay is nearly flat, and with sustain below 2
    // percent the release is. Bending such a segment would show nothing, so its handle is hidden
    // and cannot be grabbed.
    const float s = sustainLevel();
    if ((handle == 5 && 1.0f - s < 0.02f) || (handle == 6 && s < 0.02f))
        return false;
    const float x = handlePoint (gm, handle).x;
    // Lets a handle reach 6 px beyond the plot's side margins, to 6 on the left and width - 6 on
    // the right, before it vanishes.
    return x >= 6.0f && x <= ((float) getWidth() - 24.0f) + 18.0f;
}

// Returns 0 when nothing is hit. The main points are tested first and with a slightly larger
// radius, so they win over a curve handle lying close by in a short segment. Among equals the
// lower number wins: with a decay of 0 and full sustain, handles 1 and 2 coincide and the attack
// point is taken.
int EnvelopeSection::hitHandle (juce::Point<float> p) const
{
    const auto gm = layoutGeometry();
    for (int handle : { 1, 2, 3 })
        if (handleShown (gm, handle) && handlePoint (gm, handle).getDistanceFrom (p) < 10.0f)
            return handle;
    for (int handle : { 4, 5, 6 })
        if (handleShown (gm, handle) && handlePoint (gm, handle).getDistanceFrom (p) < 9.0f)
            return handle;
    return 0;
}

//==============================================================================
// Live dots
std::vector<EnvelopeSection::LiveDot> EnvelopeSection::readLiveDots() const
{
    const bool op = modEnvIndex < 0;
    const auto& block = op ? processor.opEnvDots : processor.modEnvDots;
    // The published count is capped at 16 before it is used as an index limit.
    const int count = std::min ((op ? processor.opEnvDotCount : processor.modEnvDotCount).load (std::memory_order_relaxed), 16);
    std::vector<LiveDot> dots;
    for (int i = 0; i < count; ++i)
    {
        const auto& source = block[(size_t) i];
        LiveDot dot;
        // The processor publishes the envelope's own stage numbers (0 idle, 1 attack .. 4
        // release); an idle voice has no dot.
        dot.stage = source.stage.load (std::memory_order_relaxed) - 1;
        if (dot.stage < 0 || dot.stage > 3)
            continue;
        dot.progress = juce::jlimit (0.0f, 1.0f, source.position.load (std::memory_order_relaxed));
        dot.level = juce::jlimit (0.0f, 1.0f, source.level.load (std::memory_order_relaxed));
        // A voice released during its attack is drawn on the attack segment.
        dot.releaseFlag = dot.stage == 3 && source.releasedInAttack.load (std::memory_order_relaxed);
        dots.push_back (dot);
    }
    return dots;
}

// Places a dot where the drawn curve has the voice's level, not at its elapsed time, so the dot's
// height matches what is heard even if the parameters were moved while the voice was sounding.
// Only a flat decay falls back on progress.
juce::Point<float> EnvelopeSection::dotPosition (const Geometry& gm, const LiveDot& dot) const
{
    const float level = dot.level;
    const float s = sustainLevel();
    // Turns the y of a curve point back into a level, the inverse of levelY.
    auto levelAt = [&] (int segment, float t) {
        const float y = segmentPoint (gm, segment, t).y;
        return 1.0f - (y - gm.top - 4.0f) / (gm.plotH - 8.0f);
    };
    if (dot.stage == 2)
        return handlePoint (gm, 2);
    // The attack never falls, so the first piece whose end reaches the level contains it. On a
    // straight attack, level 0.5 is met by piece 12 of 24, at t = 0.5. The small tolerance absorbs
    // rounding, and a piece without height uses its end instead of dividing by zero.
    if (dot.stage == 0 || (dot.stage == 3 && dot.releaseFlag))
    {
        for (int k = 1; k <= segmentPieces; ++k)
        {
            const float t0 = (float) (k - 1) / segmentPieces, t1 = (float) k / segmentPieces;
            const float a = levelAt (0, t0), b = levelAt (0, t1);
            if (b >= level - 0.00001f)
            {
                const float v = b - a <= 0.00001f ? 1.0f : juce::jlimit (0.0f, 1.0f, (level - a) / (b - a));
                return segmentPoint (gm, 0, t0 + v * (t1 - t0));
            }
        }
        return handlePoint (gm, 1);
    }
    // When sustain is practically 1 every point of the decay has the same level, so the level no
    // longer tells where the voice is. The dot then moves from handle 1 to handle 2 by its
    // progress.
    if (dot.stage == 1 && 1.0f - s < 0.002f)
    {
        const auto from = handlePoint (gm, 1), to = handlePoint (gm, 2);
        return from + (to - from) * dot.progress;
    }
    // A voice released during its decay may still be above sustain, a level the release curve
    // never reaches, so the decay is searched as well. With sustain 0.5, a straight decay and a
    // releasing voice at 0.7, no release piece fits and the dot lands on the decay at t = 0.6.
    // Searching from the back prefers the latest place where the level occurs.
    const std::vector<int> walk = dot.stage == 3 ? std::vector<int> { 2, 1 } : std::vector<int> { 1 };
    for (int segment : walk)
        for (int k = segmentPieces; k >= 1; --k)
        {
            const float t0 = (float) (k - 1) / segmentPieces, t1 = (float) k / segmentPieces;
            const float g0 = levelAt (segment, t0), o = levelAt (segment, t1);
            if (level <= g0 + 0.00001f && level >= o - 0.00001f)
            {
                const float v = g0 - o <= 0.00001f ? 1.0f : juce::jlimit (0.0f, 1.0f, (g0 - level) / (g0 - o));
                return segmentPoint (gm, segment, t0 + v * (t1 - t0));
            }
        }
    // A level the decay curve does not contain, for instance one below a sustain that was just
    // raised, is shown at the sustain point.
    if (dot.stage == 1)
        return handlePoint (gm, 2);
    return level < 0.5f ? handlePoint (gm, 3) : handlePoint (gm, 1);
}

// Gathers the values that shape the drawing, so timerCallback can find out by one comparison
// whether a full repaint is due. New state that affects the graph has to be added here, or the
// timer will not notice it changing. A missing parameter counts as a constant 0, which suffices
// for comparing.
EnvelopeSection::Snapshot EnvelopeSection::takeSnapshot() const
{
    Snapshot snapshot;
    for (size_t i = 0; i < 7; ++i)
        snapshot.raw[i] = rawValue[i] != nullptr ? rawValue[i]->load (std::memory_order_relaxed) : 0.0f;
    for (size_t i = 0; i < 4; ++i)
        snapshot.knobValues[i] = knobCells[i]->getKnob().getValue();
    snapshot.grabbed = grabbed;
    snapshot.width = getWidth();
    snapshot.height = getHeight();
    snapshot.viewStart = viewStartTime();
    snapshot.span = currentSpan();
    return snapshot;
}

void EnvelopeSection::updateLiveWatch()
{
    // Both conditions are needed: the component can be visible itself while its host is not
    // showing.
    const bool showing = isVisible() && hostShowing;
    if (modEnvIndex >= 0)
    {
        if (showing)
            processor.editorModEnvShown.store (modEnvIndex);
        else if (processor.editorModEnvShown.load() == modEnvIndex)
            processor.editorModEnvShown.store (-1);
    }
    if (showing)
    {
        // The dots and the snapshot are refreshed before the timer starts, so the first tick
        // compares against the present state and not one from before the section was hidden.
        liveDots = readLiveDots();
        lastSnapshot = takeSnapshot();
        startTimer (16);
    }
    else
    {
        stopTimer();
        // Hidden (another envelope shown, the page left) with a grab whose release never
        // arrived: it ends here as the release would have ended it (the knobs end theirs
        // by themselves).
        releaseGrab();
    }
}

void EnvelopeSection::visibilityChanged()
{
    updateLiveWatch();
}

void EnvelopeSection::timerCallback()
{
    auto snapshot = takeSnapshot();
    auto dots = readLiveDots();
    // A changed snapshot can move the whole curve, so the plot and its label row are repainted
    // along with the scroller, whose thumb depends on the span.
    if (! (snapshot == lastSnapshot))
    {
        lastSnapshot = snapshot;
        liveDots = std::move (dots);
        timeScroller.repaint();
        repaint (0, 10, getWidth(), (int) layoutGeometry().plotH + 24);
        return;
    }
    if (dots == liveDots)
        return;
    const auto gm = layoutGeometry();
    // Here the geometry is unchanged, so the old dots still compute to the places where they were
    // painted. Both lists are invalidated: the old squares to erase, the new ones to draw. 14 px
    // covers the 9 px ring with its stroke and rounding.
    for (const auto* list : { &liveDots, &dots })
        for (const auto& dot : *list)
            repaint (juce::Rectangle<float> (14.0f, 14.0f).withCentre (dotPosition (gm, dot)).getSmallestIntegerContainer());
    liveDots = std::move (dots);
}

//==============================================================================
// Dragging the points and segments
void EnvelopeSection::freezeSpan()
{
    // In the fitted view the span follows the envelope's length, so lengthening a stage would
    // rescale the axis under the mouse in mid-drag. currentSpan returns this frozen value until
    // releaseGrab, which keeps secondsPerPixel valid for the whole drag.
    frozenSpan = currentSpan();
    spanFrozen = true;
    secondsPerPixel = frozenSpan / std::max (1.0f, (float) getWidth() - 24.0f);
}

void EnvelopeSection::mouseDown (const juce::MouseEvent& e)
{
    // A grab whose release never arrived (the window lost the mouse) ends first, as its
    // release would: its gestures close and its step is named before this press begins.
    releaseGrab();
    const int hit = hitHandle (e.position);
    if (hit == 0)
        return;
    grabbed = hit;
    grabWatch.arm (*this);
    freezeSpan();
    lastDragPos = downPos = e.position;
    dragAccum = {};
    // Values are taken in real units, seconds or levels, because the drag adds its offset in those
    // units before converting back.
    for (size_t i = 0; i < 7; ++i)
    {
        const auto* parameter = params[i];
        startValue[i] = parameter != nullptr
                            ? parameter->getNormalisableRange().snapToLegalValue (
                                  parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())))
                            : 0.0f;
    }
    const auto affected = slotsOfHandle (hit);
    linkedTwins.clear();
    // Stays false for graph drags: the twins' gestures are opened and closed through
    // gestureParams, and a true flag would make endLinkedGestures end them a second time.
    linkedGesturesOpen = false;
    if (affected.size() == 2)
        collectLinkedTwins ({ affected[0], affected[1] });
    else
        collectLinkedTwins ({ affected[0] });
    // The list is kept for releaseGrab, so exactly the parameters whose gesture was begun here get
    // it ended, whatever happens to the link in between.
    gestureParams.clear();
    for (int slotIndex : affected)
        if (params[(size_t) slotIndex] != nullptr)
            gestureParams.push_back (params[(size_t) slotIndex]);
    for (const auto& twin : linkedTwins)
        gestureParams.push_back (twin.parameter);
    for (auto* parameter : gestureParams)
        parameter->beginChangeGesture();
    repaint();
}

void EnvelopeSection::setParameterFromDrag (int slotIndex, float value)
{
    auto* parameter = params[(size_t) slotIndex];
    if (parameter == nullptr)
        return;
    // Snapped before normalising, so the parameter and its twins receive the same legal value.
    const auto& range = parameter->getNormalisableRange();
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (value));
    parameter->setValueNotifyingHost (normalised);
    pushToLinkedTwins (slotIndex, normalised);
}

void EnvelopeSection::mouseDrag (const juce::MouseEvent& e)
{
    if (grabbed == 0)
        return;
    // Shift scales each movement, not the total, so pressing or releasing it during a drag changes
    // the speed without making the value jump.
    const float factor = e.mods.isShiftDown() ? 0.1f : 1.0f;
    dragAccum += (e.position - lastDragPos) * factor;
    lastDragPos = e.position;
    const auto gm = layoutGeometry();
    auto textOf = [this] (int slotIndex) {
        const auto* parameter = params[(size_t) slotIndex];
        return parameter != nullptr ? parameter->getText (parameter->getValue(), 0) : juce::String();
    };
    juce::String hint;
    switch (grabbed)
    {
        case 1:
            // Values are always start plus total offset. Adding to the current value instead would
            // lose small movements to snapping.
            setParameterFromDrag (0, startValue[0] + dragAccum.x * secondsPerPixel);
            hint = textOf (0);
            break;
        case 2:
            setParameterFromDrag (1, startValue[1] + dragAccum.x * secondsPerPixel);
            // Moving over the full drawn height, plotH - 8, covers the whole sustain range. The
            // sign is negative because y grows downwards.
            setParameterFromDrag (2, juce::jlimit (0.0f, 1.0f, startValue[2] - dragAccum.y / std::max (1.0f, gm.plotH - 8.0f)));
            hint = textOf (1) + " / " + textOf (2);
            break;
        case 3:
            setParameterFromDrag (3, startValue[3] + dragAccum.x * secondsPerPixel);
            hint = textOf (3);
            break;
        default:
        {
            // Makes the curve follow the mouse. A positive amount lowers the middle of the rising
            // attack but raises the middle of the falling decay and release, so a downward drag
            // has to add for handle 4 and subtract for 5 and 6. At 0.008 per pixel, 125 px go from
            // straight to fully bent.
            const float sign = grabbed == 4 ? 1.0f : -1.0f;
            setParameterFromDrag (grabbed, juce::jlimit (-1.0f, 1.0f, startValue[(size_t) grabbed] + sign * dragAccum.y * 0.008f));
            hint = textOf (grabbed);
            break;
        }
    }
    if (auto* layer = findFeedbackLayer (this))
        layer->showHint (hint);
    repaint();
}

void EnvelopeSection::mouseUp (const juce::MouseEvent&)
{
    releaseGrab();
}

// Can be called at any time, also without a grab. It serves the normal release, the next press,
// hiding and destruction, so there is one place that ends a drag. Gestures are ended before the
// undo step is named, so the last values belong to it.
void EnvelopeSection::releaseGrab()
{
    grabWatch.disarm();
    if (grabbed == 0)
        return;
    for (auto* parameter : gestureParams)
        parameter->endChangeGesture();
    gestureParams.clear();
    const int released = grabbed;
    grabbed = 0;
    // From here on the view fits the new envelope length again, unless it is zoomed.
    spanFrozen = false;
    endLinkedGestures (released == 2 ? juce::String ("DECAY / SUSTAIN") : juce::String (slots[(size_t) (released == 1 ? 0 : released == 3 ? 3 : released)].stepName));
    repaint();
}

void EnvelopeSection::endKnobPresses()
{
    for (auto& cell : knobCells)
        cell->getKnob().endOpenPress();
}

void EnvelopeSection::mouseDoubleClick (const juce::MouseEvent& e)
{
    const float plotH = std::max (40.0f, (float) getHeight() - 38.0f);
    // The same rectangle in which the wheel zooms the plot, and not while a handle is held, since
    // a new scale would move it away from the mouse.
    if (grabbed == 0 && e.position.x >= 12.0f && e.position.x < (float) getWidth() - 12.0f && e.position.y >= 22.0f
        && e.position.y < 22.0f + plotH)
        resetToFit();
}

//==============================================================================
// The link
bool EnvelopeSection::isAmpLinkOn() const
{
    // On means that all four link parameters exist and are set; a partial state counts as off.
    // Modulation envelopes never link.
    if (modEnvIndex >= 0)
        return false;
    for (auto* link : linkParams)
        if (link == nullptr || ! (link->getValue() > 0.5f))
            return false;
    return true;
}

void EnvelopeSection::toggleAmpLink()
{
    const bool wasOn = isAmpLinkOn();
    // Closes the step in progress first, so the toggle becomes an undo step of its own and does
    // not merge with an earlier edit.
    palix::commitParameterStep (tree);
    for (auto* link : linkParams)
    {
        // Writes only the parameters that share the old state. If A and B are on and C and D off,
        // the link counts as off, so just C and D are written and all four end up on.
        if (link == nullptr || (link->getValue() > 0.5f) != wasOn)
            continue;
        link->beginChangeGesture();
        link->setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
        link->endChangeGesture();
    }
    // Called for its side effect: the tree otherwise transfers parameter changes to its state with
    // a delay, and they have to be in the current undo transaction before it is named and closed.
    tree.copyState();
    if (tree.undoManager != nullptr)
        tree.undoManager->setCurrentTransactionName (wasOn ? "LINK OSC AMPS OFF" : "LINK OSC AMPS ON");
    palix::commitParameterStep (tree);
}

void EnvelopeSection::collectLinkedTwins (std::initializer_list<int> slotList)
{
    // The set is rebuilt at the start of an edit and stays fixed until it ends. It is empty when
    // the link is off, which turns the push and the naming into no-ops.
    linkedTwins.clear();
    linkedGesturesOpen = false;
    if (! isAmpLinkOn())
        return;
    for (int slotIndex : slotList)
        for (int k = 0; k < 4; ++k)
            if (k != oscIndex)
                if (auto* twin = tree.getParameter ("env." + letter (k) + ".amp." + slots[(size_t) slotIndex].suffix))
                    linkedTwins.push_back ({ twin, slotIndex });
}

void EnvelopeSection::beginLinkedGestures()
{
    linkedGesturesOpen = true;
    for (const auto& twin : linkedTwins)
        twin.parameter->beginChangeGesture();
}

void EnvelopeSection::pushToLinkedTwins (int slotIndex, float normalised)
{
    // The flag stops a listener that reacts to a twin's write from starting another round of
    // writes.
    if (linkedTwins.empty() || propagating)
        return;
    const juce::ScopedValueSetter<bool> guard (propagating, true);
    // A drag of handle 2 collects twins for decay and sustain together, so the slot decides which
    // of them takes this value.
    for (const auto& twin : linkedTwins)
        if (twin.slot == slotIndex)
            twin.parameter->setValueNotifyingHost (normalised);
}

// Ends the twins' gestures if beginLinkedGestures opened them, then names the undo step, for
// example "OSC A ENV DECAY / SUSTAIN (LINKED)". Without twins no name is set here.
void EnvelopeSection::endLinkedGestures (const juce::String& stepName)
{
    if (linkedTwins.empty())
    {
        linkedGesturesOpen = false;
        return;
    }
    if (linkedGesturesOpen)
        for (const auto& twin : linkedTwins)
            twin.parameter->endChangeGesture();
    linkedTwins.clear();
    linkedGesturesOpen = false;
    tree.copyState();
    if (tree.undoManager != nullptr)
        tree.undoManager->setCurrentTransactionName ("OSC " + letter (oscIndex) + " ENV " + stepName + " (LINKED)");
}

// For knob edits that come as a single value and not as a drag, such as a reset. Gestures open and
// close within one call. Only a finished edit names its step; an unfinished one leaves nothing
// open, and the next call collects the twins afresh.
void EnvelopeSection::applyKnobEditToTwins (int slotIndex, float normalised, bool finished)
{
    collectLinkedTwins ({ slotIndex });
    if (linkedTwins.empty())
        return;
    beginLinkedGestures();
    pushToLinkedTwins (slotIndex, normalised);
    if (finished)
    {
        endLinkedGestures (slots[(size_t) slotIndex].stepName);
        return;
    }
    for (const auto& twin : linkedTwins)
        twin.parameter->endChangeGesture();
    linkedTwins.clear();
    linkedGesturesOpen = false;
}

void EnvelopeSection::installKnobHooks()
{
    for (int i = 0; i < 4; ++i)
    {
        auto* cell = knobCells[(size_t) i].get();
        auto& knob = cell->getKnob();
        knob.onDragStart = [this, i] {
            activeKnob = i;
            collectLinkedTwins ({ i });
            beginLinkedGestures();
        };
        knob.onValueChange = [this, i, cell] {
            cell->repaint();
            // A knob also changes when its parameter is moved from elsewhere, for instance by
            // automation or undo. Only the knob under the user's hand may pass its value on, or
            // such changes would overwrite the other oscillators.
            if (activeKnob == i && params[(size_t) i] != nullptr)
                pushToLinkedTwins (i, params[(size_t) i]->getValue());
        };
        knob.onDragEnd = [this, i] {
            // An end that does not belong to the active knob must not close the gestures of
            // another edit.
            if (activeKnob != i)
                return;
            activeKnob = -1;
            endLinkedGestures (slots[(size_t) i].stepName);
        };
        cell->onReset = [this, i] {
            if (params[(size_t) i] != nullptr)
                applyKnobEditToTwins (i, params[(size_t) i]->getValue(), true);
        };
        cell->onValueSet = [this, i] (float value, bool finished) { applyKnobEditToTwins (i, value, finished); };
    }
}

//==============================================================================
// The view
float EnvelopeSection::fitSpan() const
{
    // The three times plus 15 percent of room on the right, and never below 50 ms, so zero times
    // cannot make the scale divide by zero. With 0.005, 0.2 and 0.3 s the span is 0.505 * 1.15,
    // about 0.58 s.
    return std::max (0.05f, (raw (0) + raw (1) + raw (3)) * 1.15f);
}

float EnvelopeSection::currentSpan() const
{
    // The order matters: a drag's frozen span overrides the zoom, which overrides the fit.
    return spanFrozen ? frozenSpan : (zoomed ? viewSpan : fitSpan());
}

// Limits the window to between 10 ms and 30 s and keeps it inside the envelope. With a fit of 2 s
// and a span of 0.5 s, a start of 1.8 becomes 1.5. A span wider than the fit always starts at 0.
void EnvelopeSection::setView (float start, float span)
{
    const float fit = fitSpan();
    const float s = juce::jlimit (0.01f, 30.0f, span);
    const float from = start < 0.0f ? 0.0f : std::min (start, std::max (s, fit) - s);
    viewStart = from;
    viewSpan = s;
    // A window starting at 0 and within 1 percent of the fit returns to fit mode, so the view
    // follows parameter changes again.
    zoomed = ! (from <= 0.00001f && std::abs (s - fit) < fit * 0.01f);
    refreshZoomControls();
}

// Keeps the time under x in place. At the middle of a view from 0 to 2 s, factor 2 gives a span of
// 1 s starting at 0.5 s, and 1.0 s stays under the cursor. Near the ends the limits in setView
// take precedence.
void EnvelopeSection::zoomAt (float x, float factor)
{
    if (grabbed != 0)
        return;
    const float frac = juce::jlimit (0.0f, 1.0f, (x - 12.0f) / std::max (1.0f, (float) getWidth() - 24.0f));
    const float span = currentSpan();
    const float next = juce::jlimit (0.01f, 30.0f, span / factor);
    const float newStart = frac * span + viewStartTime() - next * frac;
    setView (std::max (0.0f, newStart), next);
}

void EnvelopeSection::zoomAroundCentre (float factor)
{
    if (grabbed != 0)
        return;
    // Zooming out stops at the fit. With a fit of 2 s and a span of 1.5 s, the next step would be
    // 2.25 s, so fit mode is entered instead. The 0.999 absorbs rounding from repeated steps.
    if (factor < 1.0f && currentSpan() / factor >= fitSpan() * 0.999f)
    {
        zoomed = false;
        viewStart = 0.0f;
        refreshZoomControls();
        return;
    }
    zoomAt (((float) getWidth() - 24.0f) * 0.5f + 12.0f, factor);
}

void EnvelopeSection::scrollTo (float start)
{
    if (grabbed != 0)
        return;
    setView (start, currentSpan());
}

void EnvelopeSection::resetToFit()
{
    zoomed = false;
    viewStart = 0.0f;
    refreshZoomControls();
}

void EnvelopeSection::refreshZoomControls()
{
    timeScroller.repaint();
    // The factor is relative to the fit: a fit of 2 s seen through 0.5 s reads "ZOOM 4.0x". Only
    // the controls are repainted here; the graph follows on the timer's next tick, when the
    // snapshot differs.
    zoomChip.setButtonText (zoomed ? "ZOOM " + juce::String (fitSpan() / viewSpan, 1) + "x" : juce::String ("FIT"));
    zoomChip.zoomed = zoomed;
    zoomChip.repaint();
}

void EnvelopeSection::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float x = e.position.x, y = e.position.y, w = (float) getWidth();
    const float plotH = std::max (40.0f, (float) getHeight() - 38.0f);
    const bool inPlot = x >= 12.0f && x < w - 12.0f && y >= 22.0f && y < 22.0f + plotH;
    const bool inRow = x >= 12.0f && x < std::max (0.0f, w - 24.0f) + 12.0f && y >= plotH + 23.0f && y < plotH + 37.0f;
    if (! inPlot && ! inRow)
        return;
    if (std::abs (wheel.deltaX) <= std::abs (wheel.deltaY) && ! e.mods.isShiftDown())
    {
        // The exponential makes equal turns in opposite directions cancel out: a delta of 0.1
        // zooms by 1.22 and -0.1 by 1 / 1.22. isReversed undoes the system's inverted scrolling,
        // so the direction of the wheel decides.
        if (wheel.deltaY != 0.0f)
            zoomAt (x, std::exp (2.0f * wheel.deltaY * (wheel.isReversed ? -1.0f : 1.0f)));
        return;
    }
    // Takes the stronger axis, so both a sideways swipe and a shift-wheel scroll. A delta of 1
    // moves by half the visible span, which keeps the speed on screen the same at any zoom.
    const float amount = std::abs (wheel.deltaX) <= std::abs (wheel.deltaY) ? wheel.deltaY : wheel.deltaX;
    if (grabbed == 0)
        setView (std::max (0.0f, viewStartTime() - amount * 0.5f * currentSpan()), currentSpan());
}

void EnvelopeSection::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // The factor is used as a divisor in zoomAt, so zero and negative values are dropped.
    if (scaleFactor > 0.0f)
        zoomAt (e.position.x, scaleFactor);
}

// The lower row is laid out from right to left, each control placed from the one after it. At
// width 400 the chip spans 326 to 388, the keys start at 310 and 294, and the scroller gets what
// is left, 12 to 286.
void EnvelopeSection::resized()
{
    const int w = getWidth();
    const int plotH = std::max (40, getHeight() - 38);
    const int row = plotH + 23;
    linkButton.setBounds (w - 144, 3, 132, 16);
    zoomChip.setBounds (std::max (0, w - 24) - 50, row, 62, 14);
    zoomInButton.setBounds (zoomChip.getX() - 16, row, 14, 14);
    zoomOutButton.setBounds (zoomInButton.getX() - 16, row, 14, 14);
    timeScroller.setBounds (12, row, std::max (0, zoomOutButton.getX() - 20), 14);
}

//==============================================================================
// Painting
void EnvelopeSection::paintChrome (juce::Graphics& g)
{
    // Draws only what depends on size, title and colour. Anything that moves with a parameter or
    // the view belongs in paint.
    const float w = (float) getWidth();
    const float plotH = std::max (40.0f, (float) getHeight() - 38.0f);
    const auto font = tabularFont (8.0f, false, 0.08f);
    const auto plainPart = title.dropLastCharacters (accentChars);
    const auto accentPart = title.getLastCharacters (accentChars);
    const float textWidth = cachedTextWidth (fontForText (font, plainPart), plainPart);
    drawTabularText (g, plainPart, { 12.0f, 5.0f, textWidth + 2.0f, 11.0f }, juce::Justification::centredLeft, 8.0f, dimText,
                     0.08f);
    drawTabularText (g, accentPart, { 12.0f + textWidth, 5.0f, (float) accentChars * 12.0f, 11.0f },
                     juce::Justification::centredLeft, 8.0f, accentColour(), 0.08f);

    for (int k = 1; k <= 3; ++k)
    {
        // Lines at a quarter, half and three quarters of the level range, the middle one stronger.
        // They use the same 4 px inset as levelY, so they match the curve.
        g.setColour (juce::Colour (0xffffecd6).withAlpha (k == 2 ? 0.09f : 0.045f));
        g.fillRect (juce::Rectangle<float> (12.0f, (float) juce::roundToInt (26.0f + (float) k * (plotH - 8.0f) / 4.0f),
                                            w - 24.0f, 1.0f));
    }
    drawWarmLine (g, plotH + 18.0f, 12.0f, w - 12.0f, false, 0.14f);
}

void EnvelopeSection::paintTimeGrid (juce::Graphics& g, const Geometry& gm)
{
    const float w = (float) getWidth();
    // The time that 64 px stand for. At 150 px per second this is 0.43 s, so the step becomes 0.5
    // s and the lines lie 75 px apart.
    const float minStep = 64.0f / gm.pxPerSec;
    // The smallest of 1, 2 or 5 times a power of ten from 1 ms up that keeps 64 px apart.
    double step = 0.001;
    for (double decade = 0.001; decade < 1.0e6; decade *= 10.0)
    {
        const double* found = nullptr;
        static constexpr double multiples[] = { 1.0, 2.0, 5.0 };
        for (const auto& m : multiples)
            if (m * decade >= minStep)
            {
                found = &m;
                break;
            }
        if (found != nullptr)
        {
            step = *found * decade;
            break;
        }
    }
    const double start = viewStartTime(), span = currentSpan();
    const auto font = tabularFont (8.0f, false, 0.08f);
    // Counts whole steps and multiplies, so rounding errors do not add up along the axis. The
    // small slack keeps lines that fall exactly on an edge of the view.
    for (auto i = (long long) std::ceil (start / step - 0.0001); (double) i * step <= start + span + 0.0001; ++i)
    {
        if (i == 0)
            continue;
        const double t = (double) i * step;
        const float x = gm.x0 + (float) (t * gm.pxPerSec);
        if (x < 12.0f || x > w - 12.0f)
            continue;
        g.setColour (juce::Colour (0x0dffecd6));
        g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), 22.0f, 1.0f, gm.plotH));
        const auto label = t < 1.0 ? juce::String (juce::roundToInt (t * 1000.0)) + "ms"
                                   : juce::String (t, step < 0.1 ? 2 : (step < 1.0 ? 1 : 0)) + "s";
        g.setFont (fontForText (font, label));
        g.setColour (dimText);
        // A label that would run past the right edge goes to the left of its line instead.
        if (x + 3.0f + cachedTextWidth (font, label) > w)
            g.drawText (label, juce::Rectangle<float> (x - 47.0f, gm.plotH + 6.0f, 44.0f, 11.0f),
                        juce::Justification::centredRight, false);
        else
            g.drawText (label, juce::Rectangle<float> (x + 3.0f, gm.plotH + 6.0f, 44.0f, 11.0f),
                        juce::Justification::centredLeft, false);
    }
}

void EnvelopeSection::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    const auto gm = layoutGeometry();
    const float w = (float) getWidth();

    juce::Path line;
    line.startNewSubPath (segmentPoint (gm, 0, 0.0f));
    for (int segment = 0; segment < 3; ++segment)
        for (int k = 1; k <= segmentPieces; ++k)
            line.lineTo (segmentPoint (gm, segment, (float) k / segmentPieces));
    auto fill = line;
    // The line starts and ends at level 0, so closing the path runs along the bottom of the plot.
    fill.lineTo (handlePoint (gm, 3).x, levelY (gm, 0.0f));
    fill.closeSubPath();

    paintTimeGrid (g, gm);
    {
        juce::Graphics::ScopedSaveState clip (g);
        // A zoomed or scrolled curve runs far outside the plot and has to be cut off. The handles
        // are drawn after the clip ends, so one at the edge is still whole.
        g.reduceClipRegion (juce::Rectangle<float> (12.0f, 10.0f, std::max (0.0f, w - 24.0f), gm.plotH + 24.0f).toNearestInt());
        fillPathFade (g, fill, gm.top + 4.0f, gm.top + gm.plotH - 4.0f, 0.28f, 0.0f, colour);
        strokePathWithHalo (g, line, 1.0f, 2.0f, colour);
    }

    // The main points are painted after these squares and so lie on top where they overlap,
    // matching the order in hitHandle.
    for (int handle : { 4, 5, 6 })
        if (handleShown (gm, handle))
        {
            const auto square = juce::Rectangle<float> (5.0f, 5.0f).withCentre (handlePoint (gm, handle));
            g.setColour (glassFill);
            g.fillRect (square);
            g.setColour (grabbed == handle ? colour : softText);
            g.drawRect (square, 1.0f);
        }
    for (int handle : { 1, 2, 3 })
        if (handleShown (gm, handle))
            paintLitDot (g, handlePoint (gm, handle), grabbed == handle, 9.0f, colour);

    for (const auto& dot : liveDots)
    {
        const auto at = dotPosition (gm, dot);
        // The dots are not clipped either, so those scrolled out of view are skipped here.
        if (at.x < 8.0f || at.x >= w - 8.0f)
            continue;
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.drawEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (at), 1.5f);
        g.setColour (markerWhite);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (at));
    }
}

void EnvelopeSection::visitRegions (const Visitor& visit)
{
    visit ({ 0, 22, getWidth(), std::max (40, getHeight() - 38) }, {},
           title + tipSeparator()
               + utf8 ("drag the points to set attack, decay, sustain and release \xc2\xb7 drag a segment to bend its curve "
                       "\xc2\xb7 wheel / pinch = time zoom (shift = fine drag)"));
}

//==============================================================================
// The small controls
void EnvelopeSection::LinkButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto c = linked ? accent : (highlighted ? softText : dimText);
    drawEmbossedText (g, getButtonText(), { 0.0f, 0.0f, std::max (0.0f, w - 20.0f), h }, juce::Justification::centredRight, c,
                      cachedFont (fontKind::barlow, 8.0f, true, 0.1f));
    const juce::Point<float> centre (w - std::min (w, 16.0f) / 2.0f, h / 2.0f);
    g.setColour (c);
    // Two capsules form the chain link. Each is built around the origin, turned by 45 degrees and
    // only then moved, since rotating after the move would swing it around the corner of the
    // button.
    for (const auto offset : { juce::Point<float> (-2.2f, 2.2f), juce::Point<float> (2.2f, -2.2f) })
    {
        juce::Path link;
        link.addRoundedRectangle (-4.5f, -2.5f, 9.0f, 5.0f, 2.5f);
        link.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f)
                                 .translated (centre + offset));
        g.strokePath (link, juce::PathStrokeType (1.4f));
    }
}

void EnvelopeSection::ZoomChip::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    drawEmbossedText (g, getButtonText(), getLocalBounds().toFloat(), juce::Justification::centred,
                      zoomed ? accentText : (highlighted ? softText : dimText), cachedFont (fontKind::barlow, 8.0f, true, 0.1f));
}

void EnvelopeSection::ZoomStepButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintKeyCap (g, { 1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f) }, down, highlighted);
    g.setColour (down || highlighted ? ink : softText);
    // The sign moves down by 1 px with the pressed key.
    const float cx = (w - 2.0f) / 2.0f + 1.0f, cy = (h - 2.0f) / 2.0f + 1.0f + (down ? 1.0f : 0.0f);
    g.fillRect (juce::Rectangle<float> (cx - 2.5f, cy - 0.7f, 5.0f, 1.4f));
    if (plus)
        g.fillRect (juce::Rectangle<float> (cx - 0.7f, cy - 2.5f, 1.4f, 5.0f));
}

EnvelopeSection::TimeScroller::TimeScroller (EnvelopeSection& o) : owner (o)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The thumb's share of the track is the visible share of the whole span, but at least 12 px so
// that it can be grabbed. With a 200 px track, 0.5 s of 2 s gives 50 px, and a start of 0.75 s,
// half of the 1.5 s range, puts it at offset 75. When everything is visible the range is 0 and the
// offset stays 0.
juce::Rectangle<float> EnvelopeSection::TimeScroller::thumbBounds() const
{
    const float track = std::max (0.0f, (float) getWidth() - 2.0f);
    const float whole = owner.wholeSpan(), span = owner.currentSpan();
    const float thumbW = std::max (std::min (track, 12.0f), std::min (1.0f, span / std::max (whole, 0.000001f)) * track);
    const float range = std::max (0.0f, whole - span);
    const float offset = range > 0.000001f ? (track - thumbW) * owner.viewStartTime() / range : 0.0f;
    return { 1.0f + offset, (float) getHeight() / 2.0f - 4.0f, thumbW, 8.0f };
}

void EnvelopeSection::TimeScroller::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void EnvelopeSection::TimeScroller::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void EnvelopeSection::TimeScroller::mouseDown (const juce::MouseEvent& e)
{
    dragging = false; // a thumb drag whose release never arrived ends here
    const auto thumb = thumbBounds();
    if (thumb.getWidth() >= (float) getWidth() - 0.5f)
        return;
    // The area that catches the thumb is slightly larger than the thumb. The start position and
    // view are stored so the drag works from them and not from step to step.
    if (thumb.expanded (2.0f, 4.0f).contains (e.position))
    {
        dragging = true;
        dragStartX = e.position.x;
        dragStartView = owner.viewStartTime();
        repaint();
        return;
    }
    // A click beside the thumb pages towards the mouse by 90 percent of the window, leaving a
    // tenth of the old view in sight. The limits are applied in setView.
    const float s = thumb.getX() > e.position.x ? -1.0f : 1.0f;
    owner.scrollTo (owner.viewStartTime() + s * owner.currentSpan() * 0.9f);
}

void EnvelopeSection::TimeScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // The inverse of the offset in thumbBounds: if the thumb can travel 150 px for a range of 1.5
    // s, 10 px scroll by 0.1 s. Without room to travel the division is skipped.
    const float travel = std::max (0.0f, (float) getWidth() - 2.0f) - thumbBounds().getWidth();
    if (travel > 0.5f)
        owner.scrollTo (dragStartView
                        + (e.position.x - dragStartX) * std::max (0.0f, owner.wholeSpan() - owner.currentSpan()) / travel);
}

void EnvelopeSection::TimeScroller::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    repaint();
}

void EnvelopeSection::TimeScroller::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintWell (g, { 0.0f, h / 2.0f - 5.0f, w, 10.0f }, slot, slot);
    const auto thumb = thumbBounds();
    // A thumb filling the track is width - 2, so it passes this test and is drawn flat and faint:
    // there is nothing to scroll.
    if (thumb.getWidth() >= w - 3.0f)
    {
        g.setColour (dimText.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (thumb.getX(), thumb.getY() + 1.0f, thumb.getWidth(), 6.0f, 1.5f);
    }
    else
        paintKeyCap (g, { thumb.getX(), thumb.getY() + 0.5f, thumb.getWidth(), 7.0f }, dragging, hover);
}

void EnvelopeSection::TimeScroller::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), "SCROLL",
           "SCROLL TIME" + tipSeparator()
               + utf8 ("drag the thumb to scroll the time axis, click the track to page \xc2\xb7 the thumb is the visible "
                       "window of the whole span (full = FIT)"));
}
} // namespace varn
