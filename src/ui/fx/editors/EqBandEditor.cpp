// The EQ band editor over the unit's live visual: geometry, hit tests, the mouse gestures it
// reports to the strip, its painting and its tooltips.
#include "ui/fx/editors/EqBandEditor.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// Indexed by the band type's number, so the order must follow palix::eqtype. eqBandTypeWord clamps
// the index: a type of 9 reads as HIGH CUT.
const char* const typeWords[6] = { "LOW CUT", "LOW SHELF", "BELL", "NOTCH", "HI SHELF", "HIGH CUT" };

// A NaN or infinity becomes the middle of the range, since a plain clamp would let NaN through
// into the geometry. For a gain the middle is 0 dB, for a frequency 20 * sqrt(1000), about 632 Hz.
float clamp01 (float v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.5f; }

// The natural log of 20000 / 20, the width of the frequency axis. Dividing by it turns a log
// distance from 20 Hz into 0..1.
const double logThousand = std::log (1000.0);

const char* const switchHelp = "click = select this band: the FREQ, GAIN and Q knobs, the display's chip and the readouts "
                               "then edit it (an off band turns on). Click the selected band's number again to turn it "
                               "on or off. One undo step";
const char* const typeHelp = "click for the types: LOW CUT, LOW SHELF, BELL, NOTCH, HIGH SHELF, HIGH CUT. A cut and a "
                             "notch have no gain. One undo step";
const char* const plotHelp = "drag a point to move that band (across = FREQ, up = GAIN; a cut or notch moves across only; "
                             "SHIFT = fine), the wheel over it = Q. Double-click empty space to add a band (up to 6), "
                             "double-click a point to type its FREQ, ALT / OPTION-click a point = RESET TO DEFAULT, "
                             "right-click a point for TYPE, ADD MODULATION, TYPE VALUE, TURN BAND OFF, DELETE BAND. One "
                             "undo step per gesture";
} // namespace

juce::String eqBandLabel (int band) { return "BAND " + juce::String (band + 1); }

juce::String eqBandTypeWord (int type) { return typeWords[juce::jlimit (0, 5, type)]; }

bool eqTypeHasGain (int type) noexcept
{
    return type == palix::eqtype::lowShelf || type == palix::eqtype::bell || type == palix::eqtype::highShelf;
}

// The default case serves BELL and NOTCH, and also a type number that isn't known.
double eqTypeDefaultQ (int type) noexcept
{
    switch (type)
    {
        case palix::eqtype::lowCut:
        case palix::eqtype::highCut: return 0.7071;
        case palix::eqtype::lowShelf:
        case palix::eqtype::highShelf: return 0.71;
        default: return 1.0;
    }
}

juce::Path eqBandTypeGlyph (int type, juce::Rectangle<float> area)
{
    // The top left of the 14 x 8 drawing, found from the area's centre. The glyph isn't scaled, so
    // in an area smaller than that it runs over the edges.
    const auto o = area.getCentre() - juce::Point<float> (7.0f, 4.0f);
    const auto p = [o] (float x, float y) { return o + juce::Point<float> (x, y); };
    juce::Path path;
    switch (type)
    {
        case palix::eqtype::lowCut:
            path.startNewSubPath (p (0, 8));
            path.cubicTo (p (4, 8), p (5, 1), p (8, 1));
            path.lineTo (p (14, 1));
            break;
        case palix::eqtype::lowShelf:
            path.startNewSubPath (p (0, 1));
            path.lineTo (p (4, 1));
            path.cubicTo (p (7, 1), p (7, 6), p (10, 6));
            path.lineTo (p (14, 6));
            break;
        case palix::eqtype::notch:
            path.startNewSubPath (p (0, 2));
            path.lineTo (p (4, 2));
            path.lineTo (p (7, 8));
            path.lineTo (p (10, 2));
            path.lineTo (p (14, 2));
            break;
        case palix::eqtype::highShelf:
            path.startNewSubPath (p (0, 6));
            path.lineTo (p (4, 6));
            path.cubicTo (p (7, 6), p (7, 1), p (10, 1));
            path.lineTo (p (14, 1));
            break;
        case palix::eqtype::highCut:
            path.startNewSubPath (p (0, 1));
            path.lineTo (p (6, 1));
            path.cubicTo (p (9, 1), p (10, 8), p (14, 8));
            break;
        // BELL has no case of its own; it is drawn here, as is an unknown type.
        default:
            path.startNewSubPath (p (0, 6));
            path.lineTo (p (3, 6));
            path.cubicTo (p (6, 6), p (5, 0), p (7, 0));
            path.cubicTo (p (9, 0), p (8, 6), p (11, 6));
            path.lineTo (p (14, 6));
            break;
    }
    return path;
}

//==============================================================================
float FxSlotStrip::EqOverlay::Geometry::xOfHz (double hz) const noexcept
{
    // Equal frequency ratios take equal widths: 1000 Hz sits at ln(50) / ln(1000), about 0.57 of
    // the plot's width. The clamp also keeps zero or negative frequencies away from the log.
    return plotX + plotW * (float) (std::log (juce::jlimit (20.0, 20000.0, hz) / 20.0) / logThousand);
}

float FxSlotStrip::EqOverlay::Geometry::yOfDb (float db) const noexcept
{
    // +18 dB is the top edge, -18 dB the bottom and 0 dB the middle; +12 dB lies (18 - 12) / 36, a
    // sixth of the way down.
    return plotY + plotH * (18.0f - juce::jlimit (-18.0f, 18.0f, db)) / 36.0f;
}

// Automatic repaints on mouse activity are off; the handlers repaint themselves, and mouseMove
// does so only when the hovered item changes.
FxSlotStrip::EqOverlay::EqOverlay() { setRepaintsOnMouseActivity (false); }

FxSlotStrip::EqOverlay::Geometry FxSlotStrip::EqOverlay::geometry() const noexcept
{
    // Works inwards from a 4 px border, each margin giving way when space runs out so that no plot
    // size goes negative. At 400 x 160 the inside is 392 x 152, the plot starts at (24, 19) and
    // measures 372 x 111, ending at y = 130, and the chips run from y = 134 to 156.
    Geometry g;
    const float iw = (float) std::max (getWidth() - 8, 0), ih = (float) std::max (getHeight() - 8, 0);
    const float lm = std::min (iw, 20.0f);
    g.plotX = 4.0f + lm;
    g.plotW = iw - lm;
    const float tm = std::min (ih, 15.0f);
    g.plotY = 4.0f + tm;
    const float bm = std::min (ih - tm, 26.0f);
    g.plotH = ih - tm - bm;
    g.chipH = std::min (ih, 22.0f);
    g.chipY = 4.0f + ih - g.chipH;
    // Six chips share the width left by five gaps of 2 px: 392 gives about 63.7 each. Below 10 px
    // this goes negative, which is why switchW here and typeW in the header are held at zero or
    // more.
    g.chipW = (iw - 10.0f) / 6.0f;
    g.switchW = std::max (std::min (0.4f * g.chipW, 16.0f), 0.0f);
    return g;
}

juce::Point<float> FxSlotStrip::EqOverlay::bandPoint (const palix::EqBand& band) const noexcept
{
    const auto g = geometry();
    const double hz = 20.0 * std::pow (1000.0, (double) clamp01 (band.frequency));
    // Stored gain covers +-15 dB while the plane shows +-18, so a gain of 1.0 sits 3 dB below the
    // top edge. Types without gain stay on the 0 dB line whatever gain they have stored.
    const float db = eqTypeHasGain (band.type) ? (2.0f * clamp01 (band.gain) - 1.0f) * 15.0f : 0.0f;
    return { g.xOfHz (hz), g.yOfDb (db) };
}

juce::Point<float> FxSlotStrip::EqOverlay::bandPoint (int band) const noexcept
{
    return bandPoint (bands.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, band)]);
}

// The inverse of xOfHz and yOfDb: the middle of the plot gives about 632 Hz and 0 dB. Points
// outside are clamped to the edges, and dividing by at least 1 px keeps a collapsed plot from
// dividing by zero.
std::pair<double, double> FxSlotStrip::EqOverlay::valuesAt (juce::Point<float> p) const noexcept
{
    const auto g = geometry();
    const double f = juce::jlimit (0.0, 1.0, (double) (p.x - g.plotX) / std::max (g.plotW, 1.0f));
    const double db = juce::jlimit (-18.0, 18.0, 18.0 - 36.0 * (double) (p.y - g.plotY) / std::max (g.plotH, 1.0f));
    return { 20.0 * std::pow (1000.0, f), db };
}

int FxSlotStrip::EqOverlay::bandAt (juce::Point<float> p) const noexcept
{
    const int selected = juce::jlimit (0, palix::EqBands::numBands - 1, (int) bands.selected);
    // Distances are compared squared, so 64 means a reach of 8 px. Bands that are off can be hit
    // as well, and -1 means no point is within reach.
    float best = 64.0f;
    int found = -1;
    const auto consider = [&] (int i)
    {
        const float d = bandPoint (i).getDistanceSquaredFrom (p);
        if (d <= best)
        {
            best = d;
            found = i;
        }
    };
    consider (selected);
    for (int i = 0; i < palix::EqBands::numBands; ++i)
        if (i != selected)
            consider (i);
    return found;
}

int FxSlotStrip::EqOverlay::chipSwitchAt (juce::Point<float> p) const noexcept
{
    const auto g = geometry();
    for (int i = 0; i < palix::EqBands::numBands; ++i)
    {
        // The target is the switch grown by 1 px on each side. Its right edge, chipX + switchW +
        // 1, is exactly where the type target begins, and that one ends where the next chip's
        // switch begins, so the row has no dead gaps. The lower bounds are inclusive and the upper
        // ones exclusive.
        const float x = g.chipX (i) - 1.0f, y = g.chipY - 1.0f;
        if (p.x >= x && p.x < x + g.switchW + 2.0f && p.y >= y && p.y < y + g.chipH + 2.0f)
            return i;
    }
    return -1;
}

int FxSlotStrip::EqOverlay::chipTypeAt (juce::Point<float> p) const noexcept
{
    const auto g = geometry();
    for (int i = 0; i < palix::EqBands::numBands; ++i)
    {
        const float x = g.typeX (i) - 1.0f, y = g.chipY - 1.0f;
        if (p.x >= x && p.x < x + g.typeW (i) + 2.0f && p.y >= y && p.y < y + g.chipH + 2.0f)
            return i;
    }
    return -1;
}

bool FxSlotStrip::EqOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    // Where this is false, JUCE lets the mouse through to what lies beneath, so the margins and
    // labels outside the grown plot and chips don't block it.
    return geometry().grownPlot().contains (p) || chipSwitchAt (p) >= 0 || chipTypeAt (p) >= 0;
}

juce::MouseCursor FxSlotStrip::EqOverlay::getMouseCursor()
{
    if (hoverSwitch >= 0 || hoverType >= 0)
        return juce::MouseCursor::PointingHandCursor;
    if (hoverPoint >= 0 || draggedBand >= 0)
        return juce::MouseCursor::UpDownLeftRightResizeCursor;
    return juce::MouseCursor::CrosshairCursor;
}

//==============================================================================
void FxSlotStrip::EqOverlay::mouseMove (const juce::MouseEvent& e)
{
    const int sw = chipSwitchAt (e.position);
    // The switch is tested first, then the type, then the points, so at most one hover index is
    // set at a time. A point near the bottom of the plot can't light up while the mouse is on a
    // chip.
    const int ty = sw < 0 ? chipTypeAt (e.position) : -1;
    const int pt = sw < 0 && ty < 0 ? bandAt (e.position) : -1;
    if (sw == hoverSwitch && ty == hoverType && pt == hoverPoint)
        return;
    hoverSwitch = sw;
    hoverType = ty;
    hoverPoint = pt;
    repaint();
}

void FxSlotStrip::EqOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoverSwitch < 0 && hoverType < 0 && hoverPoint < 0)
        return;
    // draggedBand is left alone: leaving the overlay ends the hover but not a drag, which JUCE
    // keeps sending to the component that was pressed.
    hoverSwitch = hoverType = hoverPoint = -1;
    repaint();
}

void FxSlotStrip::EqOverlay::endOpenPress()
{
    // Shared by the next press and by pressWatch. The band is cleared before the callback runs, so
    // a second call in the meantime finds no drag and onDragEnd isn't reported twice.
    pressWatch.disarm();
    if (draggedBand >= 0)
    {
        draggedBand = -1;
        if (onDragEnd)
            onDragEnd();
    }
}

void FxSlotStrip::EqOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A drag whose release never arrived (the window lost the mouse) ends before anything else.
    endOpenPress();
    // Armed for every press, even one that starts no drag; mouseUp and endOpenPress disarm it.
    pressWatch.arm (*this);
    const auto p = e.position;
    const int sw = chipSwitchAt (p), ty = chipTypeAt (p);
    // Right presses are settled before the left-button cases and return, so they never toggle a
    // chip or start a drag. On a chip they do nothing; elsewhere they open the menu of the nearest
    // point in reach, or else the background menu.
    if (e.mods.isRightButtonDown())
    {
        if (sw >= 0 || ty >= 0)
            return;
        if (const int band = bandAt (p); band >= 0)
        {
            if (onBandMenu)
                onBandMenu (band);
        }
        else if (onBackgroundMenu)
            onBackgroundMenu();
        return;
    }
    if (sw >= 0)
    {
        if (onToggleBand)
            onToggleBand (sw);
        return;
    }
    if (ty >= 0)
    {
        const auto g = geometry();
        // The type part's rectangle goes with the callback, in overlay coordinates and whole
        // pixels, so the receiver knows where the chip is.
        const auto area = juce::Rectangle<float> (g.typeX (ty), g.chipY, g.typeW (ty), g.chipH).toNearestInt();
        if (onTypeMenu)
            onTypeMenu (ty, area);
        return;
    }
    if (! geometry().grownPlot().contains (p))
        return;

    const int band = bandAt (p);
    if (band < 0)
    {
        // A single click on empty space does nothing; the second press of a double click adds a
        // band at the frequency and gain under the mouse.
        if (e.getNumberOfClicks() >= 2 && onAddBand)
        {
            const auto [hz, db] = valuesAt (p);
            onAddBand (hz, db);
        }
        return;
    }
    // ALT is tested before the click count, so a fast second ALT-click resets again and doesn't
    // open the frequency entry.
    if (e.mods.isAltDown())
    {
        if (onResetBand)
            onResetBand (band);
        return;
    }
    if (e.getNumberOfClicks() >= 2)
    {
        if (onEditFreq)
            onEditFreq (band);
        return;
    }
    // Skipped for the band already selected, so grabbing it again reports only the drag.
    if (band != bands.selected && onSelectBand)
        onSelectBand (band);
    // The select above pushed the new band set: the drag starts from its values.
    draggedBand = band;
    dragFreq = bands.bands[(size_t) band].frequency;
    dragGain = bands.bands[(size_t) band].gain;
    // The anchor for the whole drag: mouseDrag measures each offset from here, not from the
    // previous event.
    pressPosition = p.roundToInt().toFloat();
    if (onDragStart)
        onDragStart (band);
}

void FxSlotStrip::EqOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedBand < 0)
        return;
    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const auto g = geometry();
    const auto& band = bands.bands[(size_t) draggedBand];
    // The target is the band's stored point plus the full offset since the press, so bands must
    // keep the press values during the drag; dragFreq and dragGain carry the moving ones. If the
    // stored values followed the mouse, the offset would be added again at each event. With SHIFT,
    // 50 px of mouse travel moves the point 10 px.
    const auto to = bandPoint (band) + (e.position - pressPosition) * k;

    // The point is held to the plot before being converted, so a mouse far outside it gives the
    // edge value.
    const float x = juce::jlimit (g.plotX, g.plotX + std::max (g.plotW, 0.0f), to.x);
    const double f = juce::jlimit (0.0, 1.0, (double) (x - g.plotX) / std::max (g.plotW, 1.0f));
    const float freq = palix::fx::eqFreqToNorm (20.0 * std::pow (1000.0, f));
    const float y = juce::jlimit (g.plotY, g.plotY + std::max (g.plotH, 0.0f), to.y);
    float db = juce::jlimit (-18.0f, 18.0f, 18.0f - 36.0f * (y - g.plotY) / std::max (g.plotH, 1.0f));
    // Within a quarter of a dB the gain snaps to exactly 0 dB, which is hard to hit by pixels: on
    // a plot 111 px high, one pixel is about 0.32 dB.
    if (std::abs (db) < 0.25f)
        db = 0.0f;
    // Back to the stored scale: +7.5 dB gives (0.5 + 1) / 2 = 0.75. The plane reaches 18 dB but
    // the gain only 15, so +18 dB would give 1.1 and is cut to 1.
    const float gain = juce::jlimit (0.0f, 1.0f, (db / 15.0f + 1.0f) / 2.0f);
    const bool hasGain = eqTypeHasGain (band.type);

    // Nothing is reported unless a value really changed, so jitter inside a snapped or clamped
    // spot sends no callbacks. For a type without gain dragGain keeps the value from the press,
    // and vertical movement alone counts as no change.
    if (! juce::exactlyEqual (freq, dragFreq))
    {
        dragFreq = freq;
        if (hasGain)
            dragGain = gain;
    }
    else if (hasGain && ! juce::exactlyEqual (gain, dragGain))
        dragGain = gain;
    else
        return;
    // hasGain tells the receiver whether the gain it gets is meant to be applied.
    if (onDragMove)
        onDragMove (dragFreq, dragGain, hasGain);
    repaint();
}

void FxSlotStrip::EqOverlay::mouseUp (const juce::MouseEvent&)
{
    pressWatch.disarm();
    if (draggedBand < 0)
        return;
    // Cleared before the callback, as in endOpenPress, so the drag is already over for anything
    // onDragEnd triggers.
    draggedBand = -1;
    if (onDragEnd)
        onDragEnd();
    repaint();
}

void FxSlotStrip::EqOverlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! geometry().grownPlot().contains (e.position))
        return;
    // Undoes the system's reversed scrolling, so the same physical turn changes Q the same way
    // under either setting.
    const float d = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // A purely sideways scroll has no vertical part and would otherwise count as a step down.
    if (std::abs (d) < 1.0e-6f)
        return;
    int band = bandAt (e.position);
    // With no point in reach the wheel works on the selected band, so it acts anywhere in the
    // grown plot.
    if (band < 0)
        band = bands.selected;
    // Only the direction is passed on: one event is one step, however large its delta.
    if (onWheelQ)
        onWheelQ (band, d > 0.0f ? 1 : -1, e.mods.isShiftDown());
}

//==============================================================================
void FxSlotStrip::EqOverlay::visitRegions (const Visitor& visit)
{
    // The chip regions use the same 1 px growth as chipSwitchAt and chipTypeAt, so the tooltip
    // matches what a click would hit. The plot region is reported without its 3 px growth.
    const auto g = geometry();
    const auto rounded = [] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (x, y, w, h).toNearestInt(); };
    for (int i = 0; i < palix::EqBands::numBands; ++i)
    {
        const auto label = eqBandLabel (i);
        visit (rounded (g.chipX (i) - 1.0f, g.chipY - 1.0f, g.switchW + 2.0f, g.chipH + 2.0f), label,
               label + " ON / SELECT" + tipSeparator() + switchHelp);
        visit (rounded (g.typeX (i) - 1.0f, g.chipY - 1.0f, g.typeW (i) + 2.0f, g.chipH + 2.0f), "BAND TYPE",
               label + " TYPE" + tipSeparator() + typeHelp);
    }
    visit (rounded (g.plotX, g.plotY, g.plotW, g.plotH), "BANDS", "EQ BANDS" + tipSeparator() + plotHelp);
}

void FxSlotStrip::EqOverlay::paint (juce::Graphics& g)
{
    // One geometry serves the axes and the chips. The ring comes after the points so that it lies
    // over them.
    const auto geo = geometry();
    paintAxes (g, geo);
    paintPoints (g);
    paintRing (g);
    paintChips (g, geo);
}

void FxSlotStrip::EqOverlay::paintAxes (juce::Graphics& g, const Geometry& geo) const
{
    g.setFont (cachedFont (1, 7.5f, true));
    g.setColour (dimText);
    // The labels are centred on their dB line and right-aligned in the 20 px left margin, ending 3
    // px before the plot. Only +12 needs its sign added.
    for (int db : { 12, 0, -12 })
        g.drawText (db > 0 ? "+" + juce::String (db) : juce::String (db),
                    juce::Rectangle<float> (geo.plotX - 20.0f, geo.yOfDb ((float) db) - 5.0f, 17.0f, 10.0f),
                    juce::Justification::centredRight, false);
    const std::pair<double, const char*> marks[] = { { 100.0, "100" }, { 1000.0, "1K" }, { 10000.0, "10K" } };
    for (const auto& [hz, text] : marks)
        g.drawText (text, juce::Rectangle<float> (geo.xOfHz (hz) + 2.0f, geo.plotY + geo.plotH - 10.0f, 22.0f, 9.0f),
                    juce::Justification::centredLeft, false);
}

void FxSlotStrip::EqOverlay::paintPoints (juce::Graphics& g) const
{
    const int selected = juce::jlimit (0, palix::EqBands::numBands - 1, (int) bands.selected);
    const auto paintBand = [&] (int i)
    {
        // A copy, because the dragged band is drawn at dragFreq and dragGain while the stored set
        // must stay as it was at the press.
        auto band = bands.bands[(size_t) i];
        if (i == draggedBand)
        {
            band.frequency = dragFreq;
            if (eqTypeHasGain (band.type))
                band.gain = dragGain;
        }
        const auto c = bandPoint (band);
        const bool isSelected = i == selected;
        // While a band is being dragged only that one is highlighted; the hover index may still
        // name another.
        const bool hot = (i == hoverPoint && draggedBand < 0) || i == draggedBand;
        const float r = isSelected ? (hot ? 5.5f : 4.5f) : (hot ? 4.5f : 3.5f);
        const auto colour = isSelected ? accentText : ink;
        const auto square = [c] (float half) { return juce::Rectangle<float> (c.x - half, c.y - half, 2.0f * half, 2.0f * half); };
        // A band that is on is a filled square over a dark one 1 px larger, which sets it off from
        // the curve. One that is off is just a faint outline, so it can still be found and
        // grabbed.
        if (band.on)
        {
            g.setColour (withAlphaByte (black, 140));
            g.fillRect (square (r + 1.0f));
            g.setColour (colour);
            g.fillRect (square (r));
        }
        else
        {
            g.setColour (colour.withAlpha (hot ? 0.9f : isSelected ? 0.7f : 0.4f));
            g.drawRect (square (r), 1.0f);
        }
        g.setFont (cachedFont (1, 7.0f, true));
        g.setColour (band.on ? ink.withAlpha (isSelected ? 1.0f : 0.8f) : dimText);
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (c.x - 6.0f, c.y - r - 10.0f, 12.0f, 9.0f),
                    juce::Justification::centred, false);
    };
    // The selected band is painted last, so it stays on top where points overlap.
    for (int i = 0; i < palix::EqBands::numBands; ++i)
        if (i != selected)
            paintBand (i);
    paintBand (selected);
}

void FxSlotStrip::EqOverlay::paintRing (juce::Graphics& g) const
{
    const auto& band = bands.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, (int) bands.selected)];
    // Either value being negative means there is no live position to show. A selected band that is
    // off gets no ring either.
    if (liveFreq < 0.0f || liveGain < 0.0f || ! band.on)
        return;
    auto live = band;
    live.frequency = liveFreq;
    live.gain = liveGain;
    const auto at = bandPoint (live);
    // A ring within 0.75 px of the point is left out, since it would only circle the band's
    // resting place. For a type without gain bandPoint ignores the live gain, so only a change in
    // frequency moves the ring away.
    if (at.getDistanceFrom (bandPoint (band)) <= 0.75f)
        return;
    g.setColour (withAlphaByte (accentText, 217));
    g.drawEllipse (juce::Rectangle<float> (at.x - 5.0f, at.y - 5.0f, 10.0f, 10.0f), 1.0f);
}

void FxSlotStrip::EqOverlay::paintChips (juce::Graphics& g, const Geometry& geo) const
{
    for (int i = 0; i < palix::EqBands::numBands; ++i)
    {
        const auto& band = bands.bands[(size_t) i];
        const float x = geo.chipX (i), y = geo.chipY, h = geo.chipH, sw = geo.switchW;
        const float tx = geo.typeX (i), tw = geo.typeW (i);
        paintWell (g, { x, y, geo.chipW, h }, lcdTop, glass);
        if (band.on)
        {
            g.setColour (accentColour.withAlpha (hoverSwitch == i ? 1.0f : 0.85f));
            // Inset by 1 px so that the well's edge stays visible; the max calls keep tiny chips
            // from getting negative sizes.
            g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, std::max (sw - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f)));
        }
        g.setFont (cachedFont (1, 8.0f, true));
        g.setColour (band.on ? withAlphaByte (black, 217) : hoverSwitch == i ? ink : dimText);
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x, y, sw, h), juce::Justification::centred, false);

        const bool typeHot = hoverType == i;
        g.setColour (band.on ? (typeHot ? accentText : ink) : dimText);
        // The glyph is centred in the type part less 7 px, which leaves room at the right for the
        // menu arrow.
        g.strokePath (eqBandTypeGlyph (band.type, { tx, y, std::max (tw - 7.0f, 0.0f), h }),
                      juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The arrow is 5 px wide and 3 px high, centred 5 px in from the chip's right end and
        // halfway down.
        const float ax = tx + tw - 5.0f, ay = y + h / 2.0f;
        juce::Path arrow;
        arrow.addTriangle (ax - 2.5f, ay - 1.5f, ax + 2.5f, ay - 1.5f, ax, ay + 1.5f);
        g.setColour (typeHot ? ink : dimText);
        g.fillPath (arrow);

        if (i == bands.selected)
        {
            // Drawn last for its chip, half a pixel outside it, so the frame covers the well's
            // edge.
            g.setColour (accent);
            g.drawRect (juce::Rectangle<float> (x - 0.5f, y - 0.5f, geo.chipW + 1.0f, h + 1.0f), 1.0f);
        }
    }
}
} // namespace varn
