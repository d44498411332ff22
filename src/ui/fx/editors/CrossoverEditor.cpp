// The MULTIBAND crossover editor over the band picture, and the strip's side of it: the
// crossover drags, typed values, resets, solo toggles and modulation drops, each one named
// undo step through the slot's lanes.
#include "ui/fx/editors/CrossoverEditor.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Multiband.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
const char* const bandWords[] = { "LOW", "MID", "HIGH" };
const char* const crossoverWords[] = { "XOVER LOW", "XOVER HIGH" };

int soloedCount (int mask) { return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1); }

bool holds (juce::Rectangle<float> r, juce::Point<float> p)
{
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

// The lit dot that marks a modulated crossover.
void paintModDot (juce::Graphics& g, float x, float y)
{
    g.setColour (black);
    g.fillRect (x, y, 5.0f, 5.0f);
    g.setColour (highlight);
    g.fillRect (x + 1.0f, y + 1.0f, 3.0f, 3.0f);
}
} // namespace

//==============================================================================
FxSlotStrip::MbOverlay::MbOverlay() { setWantsKeyboardFocus (false); }

FxSlotStrip::MbOverlay::~MbOverlay() { disconnectModStoreClient (*this); }

FxSlotStrip::MbOverlay::SceneRects FxSlotStrip::MbOverlay::rectsOf (const fxfeed::FeedScene& s)
{
    SceneRects r;
    r.plot = s.plot;
    r.bands = s.data.bandLanes;
    r.chips = s.data.bandMarkers;
    r.readouts = s.data.crossoverBoxes;
    return r;
}

void FxSlotStrip::MbOverlay::setCrossovers (const SceneRects& rects, int mask, float lowHz, float highHz,
                                            juce::Colour newAccent, float lowSetHz, float highSetHz)
{
    const float ls = lowSetHz < 0.0f ? lowHz : lowSetHz, hs = highSetHz < 0.0f ? highHz : highSetHz;
    const bool changed = ! (rects == scene) || mask != soloMask || ! juce::exactlyEqual (lowHz, low)
                         || ! juce::exactlyEqual (highHz, high) || newAccent != accentColour
                         || ! juce::exactlyEqual (ls, lowSet) || ! juce::exactlyEqual (hs, highSet);
    scene = rects;
    soloMask = mask;
    low = lowHz;
    high = highHz;
    accentColour = newAccent;
    lowSet = ls;
    highSet = hs;
    if (changed)
        repaint();
}

void FxSlotStrip::MbOverlay::refreshModulatedFlags()
{
    auto* store = linkedStore();
    std::array<bool, 2> now { false, false };
    if (store != nullptr && crossoverParamIdFor)
        for (int k = 0; k < 2; ++k)
            now[(size_t) k] = store->hasActiveRowFor (crossoverParamIdFor (k));
    if (now != modulated)
    {
        modulated = now;
        repaint();
    }
}

void FxSlotStrip::MbOverlay::parentHierarchyChanged()
{
    if (connectModStoreClient (*this, *this, *this) != nullptr)
        refreshModulatedFlags();
}

void FxSlotStrip::MbOverlay::changeListenerCallback (juce::ChangeBroadcaster*) { refreshModulatedFlags(); }

//==============================================================================
// Hit tests

float FxSlotStrip::MbOverlay::xForHz (float hz) const noexcept
{
    const float f = juce::jlimit (20.0f, 20000.0f, hz);
    return std::log (f / 20.0f) / std::log (1000.0f) * scene.plot.getWidth() + scene.plot.getX();
}

int FxSlotStrip::MbOverlay::soloChipAt (juce::Point<float> p) const
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& chip = scene.chips[(size_t) i];
        if (chip.getWidth() > 0.0f && chip.getHeight() > 0.0f && holds (chip.expanded (1.0f), p))
            return i;
    }
    return -1;
}

int FxSlotStrip::MbOverlay::crossoverHandleAt (juce::Point<float> p) const
{
    const auto& plot = scene.plot;
    if (plot.isEmpty() || p.y < plot.getY() - 2.0f || p.y > plot.getBottom() + 2.0f)
        return -1;
    int best = -1;
    float bestDistance = 0.0f;
    for (int k = 0; k < 2; ++k)
    {
        const float x = xForHz (crossoverHz (k));
        const float d = std::abs (p.x - x);
        if (p.x >= x - 6.0f && p.x < x + 6.0f && (best < 0 || d < bestDistance))
        {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

int FxSlotStrip::MbOverlay::readoutAt (juce::Point<float> p) const
{
    int best = -1;
    float bestDistance = 0.0f;
    for (int k = 0; k < 2; ++k)
    {
        const auto& r = scene.readouts[(size_t) k];
        if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f || ! holds (r.expanded (1.5f), p))
            continue;
        const float d = std::abs (p.x - r.getCentreX());
        if (best < 0 || d < bestDistance)
        {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

int FxSlotStrip::MbOverlay::dropTargetAt (juce::Point<float> p) const
{
    const int r = readoutAt (p);
    if (r >= 0)
        return r;
    return std::abs (p.x - xForHz (high)) < std::abs (p.x - xForHz (low)) ? 1 : 0;
}

juce::Rectangle<float> FxSlotStrip::MbOverlay::handleBox (int k) const
{
    return { xForHz (crossoverHz (k)) - 6.0f, scene.plot.getY() - 2.0f, 12.0f, scene.plot.getHeight() + 2.0f };
}

bool FxSlotStrip::MbOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    if (soloChipAt (p) >= 0 || crossoverHandleAt (p) >= 0 || readoutAt (p) >= 0)
        return true;
    // While a modulation source is dragged the whole plot takes it.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (container->isDragAndDropActive())
            return holds (scene.plot.expanded (0.0f, 10.0f), p);
    return false;
}

juce::MouseCursor FxSlotStrip::MbOverlay::getMouseCursor()
{
    if (draggedCrossover >= 0)
        return dragByReadout ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor;
    const auto p = getMouseXYRelative().toFloat();
    if (readoutAt (p) >= 0)
        return juce::MouseCursor::UpDownResizeCursor;
    if (crossoverHandleAt (p) >= 0)
        return juce::MouseCursor::LeftRightResizeCursor;
    return soloChipAt (p) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

//==============================================================================
// Mouse

void FxSlotStrip::MbOverlay::mouseMove (const juce::MouseEvent& e)
{
    const int chip = soloChipAt (e.position), handle = crossoverHandleAt (e.position), readout = readoutAt (e.position);
    if (chip != hoverChip || handle != hoverHandle || readout != hoverReadout)
    {
        hoverChip = chip;
        hoverHandle = handle;
        hoverReadout = readout;
        repaint();
    }
}

void FxSlotStrip::MbOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoverChip != -1 || hoverHandle != -1 || hoverReadout != -1)
    {
        hoverChip = hoverHandle = hoverReadout = -1;
        repaint();
    }
}

void FxSlotStrip::MbOverlay::endOpenPress()
{
    // A drag closes as its release would, an armed reset is dropped.
    pressWatch.disarm();
    if (draggedCrossover >= 0)
    {
        const int k = draggedCrossover;
        draggedCrossover = -1;
        if (onCrossoverRelease)
            onCrossoverRelease (k);
        repaint();
    }
    pendingReset = -1;
    pressedChip = -1;
}

void FxSlotStrip::MbOverlay::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A press whose release never arrived (the window lost the mouse) ends first.
    endOpenPress();
    pressWatch.arm (*this);
    const int readout = readoutAt (e.position);
    const int index = readout >= 0 ? readout : crossoverHandleAt (e.position);
    if (index < 0)
    {
        if (! e.mods.isRightButtonDown())
            pressedChip = soloChipAt (e.position);
        return;
    }
    if (e.mods.isRightButtonDown())
    {
        if (onCrossoverMenu)
            onCrossoverMenu (index);
        return;
    }
    if (e.mods.isAltDown() && onCrossoverReset)
    {
        pendingReset = index;
        return;
    }
    draggedCrossover = index;
    dragByReadout = readout >= 0;
    dragStartX = e.position.x;
    dragStartY = e.position.y;
    dragStartHz = crossoverHz (index);
    if (onCrossoverPress)
        onCrossoverPress (index);
    repaint();
}

void FxSlotStrip::MbOverlay::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (draggedCrossover < 0 || ! onCrossoverDrag)
        return;
    const float d = dragByReadout ? dragStartY - e.position.y : e.position.x - dragStartX;
    const float factor = e.mods.isShiftDown() ? 0.1f : 1.0f;
    const float p = (xForHz (dragStartHz) + factor * d - scene.plot.getX()) / std::max (scene.plot.getWidth(), 1.0f);
    float f = 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, p));
    // The pair stays an octave apart: HIGH at least twice LOW.
    if (draggedCrossover == 1)
        f = std::max (2.0f * low, f);
    else
        f = std::min (high / 2.0f, f);
    onCrossoverDrag (draggedCrossover, f);
}

void FxSlotStrip::MbOverlay::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    if (pendingReset >= 0)
    {
        const int k = pendingReset;
        pendingReset = -1;
        if (! motion.moved (e) && onCrossoverReset)
            onCrossoverReset (k);
        return;
    }
    if (draggedCrossover < 0)
    {
        const int chip = pressedChip;
        pressedChip = -1;
        if (chip >= 0 && soloChipAt (e.position) == chip && onSoloClick)
            onSoloClick (chip);
        return;
    }
    const int k = draggedCrossover;
    draggedCrossover = -1;
    if (onCrossoverRelease)
        onCrossoverRelease (k);
    repaint();
}

void FxSlotStrip::MbOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int readout = readoutAt (e.position);
    const int index = readout >= 0 ? readout : crossoverHandleAt (e.position);
    if (index >= 0 && onCrossoverDoubleClick)
        onCrossoverDoubleClick (index);
}

//==============================================================================
// Modulation drops

bool FxSlotStrip::MbOverlay::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("mod:") && ! scene.plot.isEmpty() && onModDrop
           && crossoverParamIdFor;
}

void FxSlotStrip::MbOverlay::setDropHighlight (int k)
{
    if (k != dropHighlight)
    {
        dropHighlight = k;
        repaint();
    }
}

void FxSlotStrip::MbOverlay::itemDragEnter (const SourceDetails& details) { itemDragMove (details); }

void FxSlotStrip::MbOverlay::itemDragMove (const SourceDetails& details)
{
    setDropHighlight (dropTargetAt (details.localPosition.toFloat()));
}

void FxSlotStrip::MbOverlay::itemDragExit (const SourceDetails&) { setDropHighlight (-1); }

void FxSlotStrip::MbOverlay::itemDropped (const SourceDetails& details)
{
    const int k = dropTargetAt (details.localPosition.toFloat());
    setDropHighlight (-1);
    if (onModDrop)
        onModDrop (k, details.description.toString().fromFirstOccurrenceOf ("mod:", false, false).getIntValue());
}

//==============================================================================
// Tips

void FxSlotStrip::MbOverlay::visitRegions (const Visitor& visit)
{
    for (int i = 0; i < 3; ++i)
    {
        const juce::String band (bandWords[i]);
        visit (scene.chips[(size_t) i].expanded (1.0f).getSmallestIntegerContainer(), "S " + band,
               "MULTIBAND SOLO " + band + tipSeparator() + "plays only the " + band
                   + " band: every band that is not soloed is SILENT (not dry), so solo two bands and the third drops "
                     "out. No S lit = all three bands play, as before. Saved with the preset; one undo step per click");
    }
    for (int k = 0; k < 2; ++k)
    {
        const juce::String word (crossoverWords[k]);
        const auto now = "(now " + fxfeed::formatHz (crossoverHz (k))
                         + (modulated[(size_t) k] ? ", moving with its modulation" : "") + ")";
        visit (scene.readouts[(size_t) k].expanded (1.5f).getSmallestIntegerContainer(), word + " READOUT",
               word + tipSeparator() + "the crossover's frequency " + now
                   + ". Drag it up / down to move the crossover (SHIFT = fine); double-click to TYPE a value (HZ or "
                     "KHZ, any case: 500HZ, 1.5K), Return sets it, Escape cancels; alt-click = RESET TO DEFAULT. Drop a "
                     "MOD tab on it to modulate it (the number then shows the live value). Right-click: TYPE VALUE, KEY "
                     "MOD, ADD MODULATION. One undo step per drag");
    }
    for (int k = 0; k < 2; ++k)
    {
        const juce::String word (crossoverWords[k]);
        visit (handleBox (k).getSmallestIntegerContainer(), word,
               word + tipSeparator() + (k == 0 ? "where LOW hands over to MID" : "where MID hands over to HIGH") + " (now "
                   + fxfeed::formatHz (crossoverHz (k))
                   + "). Drag the handle (SHIFT = fine, the HIGH one stays an octave above the LOW one); double-click the "
                     "handle or the number at the left to type a value, alt-click = RESET TO DEFAULT. Drag a MOD tab onto "
                     "the strip to modulate it (the handle then moves live, a hollow mark shows where the lane is set); "
                     "right-click = menu (TYPE VALUE, MIDI LEARN, KEY MOD, ADD MODULATION). One undo step per drag");
    }
}

//==============================================================================
// Painting

void FxSlotStrip::MbOverlay::paint (juce::Graphics& g)
{
    const auto& plot = scene.plot;
    if (plot.isEmpty())
        return;
    const auto accentA = [this] (int alpha) { return withAlphaByte (accentColour, alpha); };

    // SOLO chips.
    for (int i = 0; i < 3; ++i)
    {
        const auto chip = scene.chips[(size_t) i];
        if (chip.getWidth() <= 0.0f || chip.getHeight() <= 0.0f)
            continue;
        const bool soloed = ((soloMask >> i) & 1) != 0;
        paintWell (g, chip, wellTop, wellBot);
        if (soloed)
        {
            g.setColour (accentColour.withAlpha (0.2f));
            g.fillRoundedRectangle (chip.reduced (1.0f), 1.5f);
            g.setColour (accentColour);
            g.drawRoundedRectangle (chip.reduced (0.5f), 2.0f, 1.0f);
        }
        g.setFont (fontForText (cachedFont (1, 8.5f, true, 0.04f), "S"));
        g.setColour (soloed ? accentText : hoverChip == i ? highlight : softText);
        g.drawText ("S", chip, juce::Justification::centred, false);
    }

    // The bands a solo silences.
    const int soloed = soloedCount (soloMask);
    if (soloed == 1 || soloed == 2)
        for (int i = 0; i < 3; ++i)
        {
            const auto band = scene.bands[(size_t) i];
            if (((soloMask >> i) & 1) != 0 || band.isEmpty())
                continue;
            g.setColour (black.withAlpha (0.55f));
            g.fillRect (band.reduced (0.5f));
            const auto tag = juce::Rectangle<float> (44.0f, 11.0f).withCentre (band.getCentre());
            paintWell (g, tag, wellTop, wellBot);
            g.setFont (fontForText (cachedFont (1, 7.5f), "SILENT"));
            g.setColour (accentColour);
            g.drawText ("SILENT", tag, juce::Justification::centred, false);
        }

    // Frequency labels, clear of the handles and of each other.
    {
        const float xLow = xForHz (low), xHigh = xForHz (high);
        constexpr struct
        {
            float hz;
            const char* text;
        } labels[] = { { 20.0f, "20" }, { 20000.0f, "20K" }, { 1000.0f, "1K" }, { 100.0f, "100" }, { 10000.0f, "10K" } };
        std::array<juce::Rectangle<float>, 5> drawn {};
        int count = 0;
        g.setFont (cachedFont (1, 7.0f, true));
        g.setColour (dimText);
        for (const auto& label : labels)
        {
            const float x = xForHz (label.hz);
            if (std::abs (x - xLow) < 7.0f || std::abs (x - xHigh) < 7.0f)
                continue;
            const float left = juce::jlimit (plot.getX(), std::max (plot.getX(), plot.getRight() - 20.0f), x - 10.0f);
            const juce::Rectangle<float> box (left, plot.getY() + 5.5f, 20.0f, 10.0f);
            bool overlaps = false;
            for (int i = 0; i < count; ++i)
                overlaps = overlaps || box.expanded (2.0f, 0.0f).intersects (drawn[(size_t) i]);
            if (overlaps)
                continue;
            drawn[(size_t) count++] = box;
            g.drawText (label.text, box, juce::Justification::centred, false);
        }
    }

    // Handles: the crossover in effect, and a hollow mark where the lane is set.
    const float top = plot.getY();
    for (int k = 0; k < 2; ++k)
    {
        const float x = xForHz (crossoverHz (k)), xs = xForHz (k == 0 ? lowSet : highSet);
        juce::Path tri;
        tri.addTriangle (x - 3.5f, top + 1.0f, x + 3.5f, top + 1.0f, x, top + 7.0f);
        g.setColour (emphasised (k) ? accentText : accentColour);
        g.fillPath (tri);
        if (std::abs (xs - x) >= 2.0f)
        {
            g.setColour (accentA (140));
            g.fillRect (std::min (x, xs), top + 7.0f, std::abs (xs - x), 1.0f);
            juce::Path hollow;
            hollow.addTriangle (xs - 3.0f, top + 1.5f, xs + 3.0f, top + 1.5f, xs, top + 6.5f);
            g.setColour (accentA (204));
            g.strokePath (hollow, juce::PathStrokeType (1.0f));
        }
        if (modulated[(size_t) k])
            paintModDot (g, x - 2.5f, std::max (top - 6.0f, 0.0f));
        if (dropHighlight == k)
        {
            g.setColour (accentA (230));
            g.drawRect (juce::Rectangle<float> (x - 10.0f, top - 4.0f, 20.0f, plot.getHeight() + 6.0f), 1.5f);
        }
    }

    // Readouts.
    for (int k = 0; k < 2; ++k)
    {
        const auto r = scene.readouts[(size_t) k];
        if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            continue;
        g.setColour (juce::Colour (0x8c000000));
        g.fillRect (r);
        g.setColour (hoverReadout == k || draggedCrossover == k ? accentText.withAlpha (0.9f) : accentColour.withAlpha (0.35f));
        g.drawRect (r, 1.0f);
        const auto text = fxfeed::formatHz (crossoverHz (k));
        g.setFont (fontForText (cachedFont (2, 8.5f, true), text));
        g.setColour (emphasised (k) ? accentText : accentColour);
        g.drawText (text, r, juce::Justification::centred, false);
        if (modulated[(size_t) k])
            paintModDot (g, r.getRight() - 3.0f, r.getY() - 2.0f);
        if (dropHighlight == k)
        {
            g.setColour (accentA (230));
            g.drawRect (r.expanded (3.0f, 2.0f), 1.5f);
        }
    }
}

//==============================================================================
// The strip's side

juce::String FxSlotStrip::crossoverParamId (int k) const { return knobParamId (k == 0 ? 6 : 7); }

juce::RangedAudioParameter* FxSlotStrip::crossoverParam (int k) const { return values[k == 0 ? 6u : 7u]; }

bool FxSlotStrip::isMultibandShown() const { return listedType() == fxt::multiband; }

void FxSlotStrip::wireCrossoverOverlay()
{
    mbOverlay = std::make_unique<MbOverlay>();
    auto& o = *mbOverlay;
    o.onSoloClick = [this] (int band) { toggleMultibandSolo (band); };
    // A drag that was never ended (a lost release) closes before the next one opens.
    o.onCrossoverPress = [this] (int) { endParameterDrag (crossoverDrag); };
    o.onCrossoverDrag = [this] (int k, float hz) { dragCrossoverTo (k, hz); };
    o.onCrossoverRelease = [this] (int) { endCrossoverDrag(); };
    o.onCrossoverReset = [this] (int k) { resetCrossover (k); };
    o.onCrossoverMenu = [this] (int k) { showCrossoverMenu (k); };
    o.onCrossoverDoubleClick = [this] (int k) { showCrossoverEditor (k); };
    o.crossoverParamIdFor = [this] (int k) { return crossoverParamId (k); };
    o.onModDrop = [this] (int k, int source)
    {
        if (! isMultibandShown())
            return;
        if (auto* host = findModAssignHost (*this))
            host->getModAssignStore().addRow (source, crossoverParamId (k));
    };
    addChildComponent (o);
}

void FxSlotStrip::refreshMultibandOverlay()
{
    if (mbOverlay == nullptr)
        return;
    auto& o = *mbOverlay;
    const bool show = visual.isVisible() && isMultibandShown();
    if (! placeOverlay (o, show, visual.getBounds()))
        return;

    std::array<float, 10> live {}, set {};
    readUnitParams (live, true);
    readUnitParams (set, false);
    float low = 0.0f, high = 0.0f, lowSet = 0.0f, highSet = 0.0f;
    palix::fx::multibandCrossovers (live[6], live[7], low, high);
    palix::fx::multibandCrossovers (set[6], set[7], lowSet, highSet);
    const int mask = palix::fx::centredStep8 (values[8] != nullptr ? values[8]->getValue() : 0.5f);
    const auto rects = fxfeed::visualKindOf (visual.snapshot) == fxfeed::visual::multiband ? MbOverlay::rectsOf (visual.scene)
                                                                                           : MbOverlay::SceneRects {};
    o.setCrossovers (rects, mask, low, high, mutedLegibleColour (plateLook.accent), lowSet, highSet);
    o.refreshModulatedFlags();
}

void FxSlotStrip::dragCrossoverTo (int k, float hz)
{
    auto* p = crossoverParam (k);
    if (p == nullptr || ! isMultibandShown())
        return;
    float v = k == 0 ? palix::fx::multibandLowNorm (juce::jlimit (20.0f, 720.0f, hz))
                     : palix::fx::multibandHighNorm (juce::jlimit (500.0f, 12500.0f, hz));
    // With modulation running the crossover in effect lands under the mouse.
    if (liveValid)
        v -= liveOffsets[(size_t) (k == 0 ? 7 : 8)];
    dragParameter (crossoverDrag, k, k == 0 ? 6 : 7, juce::jlimit (0.0f, 1.0f, v),
                   juce::String ("FX: MULTIBAND ") + crossoverWords[k == 0 ? 0 : 1]);
}

void FxSlotStrip::endCrossoverDrag() { endParameterDrag (crossoverDrag); }

void FxSlotStrip::resetCrossover (int k)
{
    auto* p = crossoverParam (k);
    if (p == nullptr || ! isMultibandShown() || juce::exactlyEqual (p->getValue(), p->getDefaultValue()))
        return;
    setLaneInOneStep (k == 0 ? 6 : 7, p->getDefaultValue(), juce::String ("FX: MULTIBAND RESET ") + crossoverWords[k == 0 ? 0 : 1]);
}

bool FxSlotStrip::applyCrossoverText (int k, const juce::String& typed)
{
    auto* p = crossoverParam (k);
    const auto text = typed.trim();
    if (p == nullptr || ! isMultibandShown() || text.isEmpty())
        return false;
    const float raw = p->getValueForText (text);
    if (! std::isfinite (raw))
        return false;
    float v = juce::jlimit (0.0f, 1.0f, raw);
    if (! palix::parseValueText (text).found)
    {
        const auto t = palix::normaliseValueText (text), s = palix::normaliseValueText (p->getText (v, 64));
        if (t.isEmpty() || s.isEmpty() || ! (s.startsWith (t) || t.startsWith (s)))
            return false;
    }
    // The pair stays in order against the other lane as set (typed values ignore modulation).
    std::array<float, 10> set {};
    readUnitParams (set, false);
    float lowSet = 0.0f, highSet = 0.0f;
    palix::fx::multibandCrossovers (set[6], set[7], lowSet, highSet);
    if (k == 1)
        v = palix::fx::multibandHighNorm (std::max (2.0f * lowSet, palix::fx::multibandHighHz (v)));
    else
        v = palix::fx::multibandLowNorm (std::min (highSet / 2.0f, palix::fx::multibandLowHz (v)));

    palix::commitParameterStep (tree);
    processor.undoManager.beginNewTransaction (juce::String ("FX: MULTIBAND ") + crossoverWords[k == 0 ? 0 : 1]);
    setParameterInGesture (p, v);
    palix::commitParameterStep (tree);
    syncFromModel();
    return true;
}

void FxSlotStrip::toggleMultibandSolo (int band)
{
    if (! isMultibandShown() || values[8] == nullptr || ! juce::isPositiveAndBelow (band, 3))
        return;
    const int mask = palix::fx::centredStep8 (values[8]->getValue()) ^ (1 << band);
    const float v = mask == 0 ? 0.5f : (float) ((mask + 4) % 8) / 8.0f + 1.0f / 16.0f;
    const bool on = ((mask >> band) & 1) != 0;
    setLaneInOneStep (8, v, juce::String ("FX: MULTIBAND SOLO ") + bandWords[band] + (on ? " ON" : " OFF"));
    refreshMultibandOverlay();
}

void FxSlotStrip::showCrossoverMenu (int k)
{
    auto* p = crossoverParam (k);
    auto* host = findModAssignHost (*this);
    if (p == nullptr || host == nullptr || mbOverlay == nullptr || ! isMultibandShown())
        return;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    showParameterMenu (
        *mbOverlay, crossoverParamId (k), p, &host->getModAssignStore(),
        [weak, k] (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*)
        {
            if (weak != nullptr)
                weak->showCrossoverEditor (k);
        },
        [weak]
        {
            if (weak != nullptr)
                weak->syncFromModel();
        },
        {});
}

void FxSlotStrip::showCrossoverEditor (int k)
{
    auto* p = crossoverParam (k);
    if (p == nullptr || ! isMultibandShown() || mbOverlay == nullptr || ! mbOverlay->isVisible())
        return;
    // Over the crossover's number (the plot when there is none), inside the overlay.
    const auto& o = *mbOverlay;
    auto r = o.scene.readouts[(size_t) k];
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        r = o.scene.plot;
    const int ow = o.getWidth(), oh = o.getHeight();
    const int w = std::min (std::max ((int) std::ceil (r.getWidth()) + 6, 46), ow);
    const int h = std::min (oh, 17);
    const int left = juce::jlimit (0, std::max (0, ow - w), (int) std::floor (r.getCentreX()) - w / 2);
    const int top = oh < 18 ? 0 : juce::jlimit (0, std::max (0, oh - 17), (int) std::floor (r.getCentreY()) - 8);
    openValueBox (100 + k,
                  "TYPE A FREQUENCY" + tipSeparator()
                      + "HZ or KHZ in any case (500HZ, 1.5KHZ, 2K); Return sets it (one undo step), Escape cancels. The "
                        "HIGH split stays an octave above LOW",
                  p->getCurrentValueAsText(), { o.getX() + left, o.getY() + top, w, h },
                  [k] (FxSlotStrip& strip, const juce::String& text) { strip.applyCrossoverText (k, text); }, true);
}
} // namespace varn
