/*
 * Paints the matrix in layers: wells and other fixed chrome lie at the bottom, and after the child
 * sliders paintOverChildren adds the wires, then the amounts, then the drop outline. Sixteen
 * destinations tie it together: 0 to 11 are the cells off the diagonal and 12 to 15 the four
 * outputs, and the same index selects a level, a displayed value and a wire. computeMatrixWires
 * supplies the geometry both for drawing and for the areas that updateWireLevels repaints. The EZ
 * / ADV switch at the end reports a click through onModeChange.
 */
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/ModRing.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/SourceIcons.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/fm/FmMatrixSection.h"

#include <cmath>

// What the ADV view paints: the knob cells' look, the wires between the operators, the
// amounts, bars and labels over the cells, the OUT previews and the EZ / ADV keys.
namespace varn
{
namespace
{
const juce::Colour grey { 0xffa59e98 };
// Halves move away from zero on both sides, so amounts of equal size show equal digits: 2.5 gives
// 3 and -2.5 gives -3.
int roundHalfAway (double x) { return static_cast<int> (x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5)); }
juce::String letterOf (int op) { return ez::operatorLetter (op); }
// Numbers the twelve cells off the diagonal row by row: (0,1) is 0, (1,0) is 3, (1,2) is 4 and
// (3,2) is 11. r and c must differ; (1,1) would also give 4.
int destinationOfCell (int r, int c) { return 3 * r + c - (c > r ? 1 : 0); }

// The legible operator colour mixed toward the caption text.
juce::Colour mixed (juce::Colour c, juce::Colour toward, float amount) { return c.interpolatedWith (toward, amount); }

void paintCellWell (juce::Graphics& g, juce::Rectangle<float> r, const juce::Slider& slider)
{
    paintWell (g, r, cellTop, cellBot);
    if (static_cast<bool> (slider.getProperties()["out"]))
    {
        // This is the middle of the area paintOutPreview draws in, top + 4 + (height - 15) / 2,
        // rounded to a pixel, so the line serves as the zero line of the waveform.
        const float y = (float) juce::roundToInt ((r.getHeight() - 15.0f) * 0.5f + r.getY() + 4.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.fillRect (r.getX() + 6.0f, y - 0.5f, r.getWidth() - 12.0f, 1.0f);
    }
}
// The "modulated" mark of a cell whose top left is (x, y).
void paintCellMarker (juce::Graphics& g, float x, float y)
{
    // The corner is rounded to whole pixels to keep the small squares sharp: a cell at x = 10
    // gives 17.5, hence 18. The dark square reaches one pixel beyond the light one on each side.
    const int k = roundHalfAway (x + 7.5), h = roundHalfAway (y + 5.5);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 191));
    g.fillRect (k - 1, h - 1, 5, 5);
    g.setColour (juce::Colour (0xfff2f0ee));
    g.fillRect (k, h, 3, 3);
}
} // namespace

// Maps an amount to the opacity of the output preview in two linear parts that meet at 0.25 for an
// amount of 0.1. Small amounts start at 0.12 so that they remain visible: 0.055 gives 0.185, and
// 0.55 gives 0.625. Amounts below 0.005, negative ones included, give 0, and the result is capped
// at 1.
float fmAmountToLevel (float a) noexcept
{
    if (a < 0.005f)
        return 0.0f;
    if (a <= 0.1f)
        return 0.12f + 0.13f * juce::jlimit (0.0f, 1.0f, (a - 0.01f) / 0.09f);
    return std::min (1.0f, (a - 0.1f) * 0.75f / 0.9f + 0.25f);
}

// The bar shows the size of the value and starts at the left for both signs; a negative value is
// told apart by grey and by having no glow. In a cell 90 wide the track is 78, so -0.5 fills 39
// pixels in grey.
void paintAmountBar (juce::Graphics& g, juce::Rectangle<float> r, float value, juce::Colour colour)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 10));
    g.fillRect (r.getX() + 6.0f, r.getBottom() - 9.0f, r.getWidth() - 12.0f, 3.0f);
    const float length = (r.getWidth() - 12.0f) * juce::jlimit (0.0f, 1.0f, std::abs (value));
    if (length < 0.5f)
        return;
    if (value > 0.0f)
    {
        // The glow reaches 1.5 pixels past the bar on every side, so it is drawn first and the bar
        // covers its middle.
        g.setColour (colour.withAlpha ((juce::uint8) 0x33));
        g.fillRect (r.getX() + 4.5f, r.getBottom() - 10.5f, std::max (length + 3.0f, 0.0f), 6.0f);
    }
    g.setColour (value < 0.0f ? grey : colour);
    g.fillRect (r.getX() + 6.0f, r.getBottom() - 9.0f, length, 3.0f);
}

// (x, y) is the tip and (ux, uy) the unit direction; the base lies 7 pixels back and 4 to either
// side. The corner formula holds only for directions along an axis, as computeMatrixWires supplies
// them; on a diagonal the triangle would collapse.
void paintWireArrow (juce::Graphics& g, float x, float y, float ux, float uy, juce::Colour colour, float e)
{
    juce::Path p;
    p.startNewSubPath (x, y);
    p.lineTo (x - 7.0f * ux - 4.0f * uy, y - 7.0f * uy - 4.0f * ux);
    p.lineTo (x - 7.0f * ux + 4.0f * uy, y - 7.0f * uy + 4.0f * ux);
    p.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha (0.55f * e));
    g.strokePath (p, juce::PathStrokeType (1.5f));
    g.setColour (colour.withAlpha (e));
    g.fillPath (p);
}

//==============================================================================
// The cells
FmMatrixSection::RcSlider::~RcSlider()
{
    // Both are released in the destructor body, while the slider is still complete, and not during
    // the destruction of members and bases.
    attachment.reset();
    onContextMenu = nullptr;
}

void FmMatrixSection::RcSlider::mouseDown (const juce::MouseEvent& e)
{
    // A popup click stops here and does not reach AttachedSlider, so it cannot begin a drag.
    // Without a handler it is passed on like any other click.
    if (e.mods.isPopupMenu() && onContextMenu)
    {
        onContextMenu();
        return;
    }
    AttachedSlider::mouseDown (e);
}

juce::String FmMatrixSection::RcSlider::getTooltip()
{
    const auto tip = AttachedSlider::getTooltip();
    if (auto* parent = getParentComponent())
    {
        // The parent itself may be the host; otherwise the search starts from it. With no parent
        // or no host the plain tooltip is returned.
        auto* host = dynamic_cast<ModAssignHost*> (parent);
        if (host == nullptr)
            host = findModAssignHost (*parent);
        if (host != nullptr)
            return appendModulatedBy (tip, &host->getModAssignStore(), getProperties()["pid"].toString());
    }
    return tip;
}

void FmMatrixSection::RcSlider::paintChrome (juce::Graphics& g)
{
    // Diagonal cells have no well: drawRotarySlider paints them as key caps instead.
    if ((int) getProperties().getWithDefault ("diagOp", -1) >= 0)
        return;
    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds.toFloat();
    paintCellWell (g, area, *this);
}

// Serves two kinds of cell, told apart by the diagOp property: 0 to 3 draws an operator key with
// its LED, icon, letter, ratio and level bar, and other values draw just the well. The digits of
// the amount cells are added later by paintCellAmount, above the wires.
void FmMatrixSection::MatrixCellLnf::drawRotarySlider (juce::Graphics& g, int xi, int yi, int wi, int hi, float sliderPos,
                                                       float, float, juce::Slider& slider)
{
    const auto& props = slider.getProperties();
    const float x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;
    const int op = (int) props.getWithDefault ("diagOp", -1);
    if (op < 0 || op > 3)
    {
        // When the chrome is already cached the well has been painted with it, and painting it
        // here again would double its translucent parts.
        auto* layer = dynamic_cast<ChromeLayer*> (&slider);
        if (layer == nullptr || ! layer->chromeCached)
            paintCellWell (g, { x, y, w, h }, slider);
        return;
    }

    // The defaults make a slider without these properties look like an unselected operator that is
    // on.
    const bool selected = (bool) props.getWithDefault ("selected", false);
    const bool on = (bool) props.getWithDefault ("opOn", true);
    const int icon = (int) props.getWithDefault ("srcIcon", 0);
    const auto colour = operatorColour (op);
    const auto legible = legibleOnPalette (colour);

    paintKeyCap (g, { x, y, w, h }, selected, false);
    paintLed (g, { x + 10.0f, y + 10.0f }, 6.0f, on, 1.5f);
    if (icon >= 1 && icon <= 7)
    {
        const juce::Rectangle<float> square { x + w - 16.0f, y + 4.5f, 11.0f, 11.0f };
        if (on)
            paintSourceIcon (g, icon, square, mixed (colour, softText, 0.25f), selected);
        else
            paintSourceIcon (g, icon, square, mutedText, false);
    }

    const auto letter = props.getWithDefault ("letter", "?").toString();
    const auto letterFont = cachedFont (1, 17.0f, true);
    // Only a key that is both on and selected gets the soft bold letter. The other states draw a
    // dark copy one pixel higher and the letter over it, which makes it look engraved.
    if (on && selected)
        drawSoftBoldText (g, letter, { x, y + 6.0f, w, 18.0f }, juce::Justification::centred, legible, letterFont);
    else
    {
        const auto font = fontForText (letterFont, letter);
        g.setFont (font);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
        g.drawText (letter, juce::Rectangle<float> (x, y + 5.0f, w, 18.0f), juce::Justification::centred, false);
        g.setColour (on ? mixed (legible, softText, 0.35f) : mutedText);
        g.drawText (letter, juce::Rectangle<float> (x, y + 6.0f, w, 18.0f), juce::Justification::centred, false);
    }

    const auto ratio = props["ratio"].toString();
    if (ratio.isNotEmpty())
    {
        const auto font = cachedFont (2, 8.0f, false);
        g.setFont (fontForText (font, ratio));
        g.setColour (on ? grey : mutedText);
        g.drawText (ratio, juce::Rectangle<float> (x, y + 25.0f, w, 9.0f), juce::Justification::centred, false);
    }

    // The slider position of a rotary slider is its proportion 0..1.
    if (sliderPos > 0.005f)
    {
        // The bar fills the key's width less 6 pixels at each side: a key 90 wide at 0.5 gives 39.
        // The faint strip beneath is a pixel longer at both ends.
        const float len = (w - 12.0f) * sliderPos;
        const float y0 = y + h - 4.0f;
        g.setColour (legible.withAlpha ((juce::uint8) 51));
        g.fillRect (x + 5.0f, y0 - 1.0f, std::max (0.0f, len + 2.0f), 3.5f);
        g.setColour (legible.withAlpha ((juce::uint8) (selected ? 255 : 204)));
        g.fillRect (x + 6.0f, y0, len, 1.5f);
    }
}

//==============================================================================
// Wires
FmMatrixSection::MatrixWires FmMatrixSection::computeMatrixWires (const Levels& levels) const
{
    // The constants assume columns 100 and rows 50 apart, with the first column centred on x = 50
    // and the first row's wires at y = 24, so they have to change together with the layout of the
    // cells.
    MatrixWires w;
    // Pieces beyond the array's size are dropped, not written past its end. With all sixteen
    // levels on there are 24 segments for the cells, 8 for the drops and 4 along the bottom, 36 in
    // total, and 13 arrows.
    auto segment = [&w] (float x1, float y1, float x2, float y2, int d, int op)
    {
        if (w.numSegments < (int) w.segments.size())
            w.segments[static_cast<size_t> (w.numSegments++)] = { x1, y1, x2, y2, d, op };
    };
    auto arrow = [&w] (float x, float y, float ux, float uy, int d, int op)
    {
        if (w.numArrows < (int) w.arrows.size())
            w.arrows[static_cast<size_t> (w.numArrows++)] = { x, y, ux, uy, d, op };
    };
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
        {
            if (k == j)
                continue;
            // j is the sending operator and k the receiving one. The wire leaves the side of key j
            // that faces column k, runs along row j and turns in column k towards key k.
            const int d = destinationOfCell (j, k);
            if (levels[static_cast<size_t> (d)] == 0)
                continue;
            const float y = 24.0f + 50.0f * (float) j;
            const float xc = 50.0f + 100.0f * (float) k;
            segment (k < j ? 5.0f + 100.0f * (float) j : 95.0f + 100.0f * (float) j, y, xc, y, d, j);
            // The end is the upper edge of key k when coming from above and its lower edge when
            // coming from below. From 0 to 2 the wire runs from x = 95 to 250 at y = 24, then down
            // to y = 104.
            const float yEnd = j < k ? 4.0f + 50.0f * (float) k : 44.0f + 50.0f * (float) k;
            segment (xc, y, xc, yEnd, d, j);
            arrow (xc, yEnd, 0.0f, j < k ? 1.0f : -1.0f, d, j);
        }

    // The last output found so far; the line along the bottom is built from one live output to the
    // next.
    int last = -1;
    for (int m = 0; m < 4; ++m)
    {
        if (levels[static_cast<size_t> (12 + m)] == 0)
            continue;
        const float x = 50.0f + 100.0f * (float) m;
        segment (x, 44.0f + 50.0f * (float) m, x, 213.0f, 12 + m, m);
        segment (x, 253.0f, x, 258.0f, 12 + m, m);
        // Each stretch of the bottom line belongs to the output on its left and takes its colour.
        // With outputs 0 and 2 on, 50 to 250 belongs to 0 and the rest to 2.
        if (last >= 0)
            segment (50.0f + 100.0f * (float) last, 258.0f, x, 258.0f, 12 + last, last);
        last = m;
    }
    if (last >= 0)
    {
        // Only this end depends on the component's width. The line stops 5 pixels short of the
        // arrow's tip, so it does not show beyond the point.
        const float right = (float) getWidth();
        segment (50.0f + 100.0f * (float) last, 258.0f, right - 8.0f, 258.0f, 12 + last, last);
        arrow (right - 3.0f, 258.0f, 1.0f, 0.0f, 12 + last, last);
    }
    return w;
}

juce::Rectangle<int> FmMatrixSection::wireBounds (const MatrixWires& wires, int d) const
{
    juce::Rectangle<float> area;
    // The first rectangle has to replace the empty one: a union with it would stretch the area to
    // the origin.
    bool any = false;
    auto add = [&] (juce::Rectangle<float> r)
    {
        area = any ? area.getUnion (r) : r;
        any = true;
    };
    for (int i = 0; i < wires.numSegments; ++i)
    {
        const auto& s = wires.segments[static_cast<size_t> (i)];
        // Four pixels around the line cover the widest stroke in paintWires, which is 5 wide and
        // so reaches 2.5 to each side.
        if (s.destination == d)
            add (juce::Rectangle<float>::leftTopRightBottom (std::min (s.x1, s.x2), std::min (s.y1, s.y2), std::max (s.x1, s.x2),
                                                              std::max (s.y1, s.y2))
                     .expanded (4.0f));
    }
    for (int i = 0; i < wires.numArrows; ++i)
    {
        const auto& a = wires.arrows[static_cast<size_t> (i)];
        // The square reaches 10 pixels from the tip, enough for the 7 pixel head and its outline
        // in whichever direction it points.
        if (a.destination == d)
            add (juce::Rectangle<float> (20.0f, 20.0f).withCentre ({ a.x, a.y }));
    }
    return any ? area.getSmallestIntegerContainer() : juce::Rectangle<int>();
}

// Returns true if a level went to or from zero, which repaints everything, and false if only
// strengths changed or nothing did.
bool FmMatrixSection::updateWireLevels (const Levels& newLevels)
{
    // Switching one output can hand a stretch of the bottom line to another output, so the areas
    // of the changed wire alone would not be enough.
    for (size_t d = 0; d < 16; ++d)
        if ((wireLevels[d] == 0) != (newLevels[d] == 0))
        {
            wireLevels = newLevels;
            repaint();
            return true;
        }
    if (newLevels == wireLevels)
        return false;
    // From here on both sets have the same wires switched on, so each changed destination has an
    // area in both, and only those areas are repainted.
    const auto wires = computeMatrixWires (newLevels);
    const auto oldWires = computeMatrixWires (wireLevels);
    for (int d = 0; d < 16; ++d)
        if (newLevels[static_cast<size_t> (d)] != wireLevels[static_cast<size_t> (d)])
            repaint (wireBounds (wires, d).getUnion (wireBounds (oldWires, d)));
    wireLevels = newLevels;
    return false;
}

void FmMatrixSection::paintWires (juce::Graphics& g, const Levels& levels) const
{
    const auto wires = computeMatrixWires (levels);
    // A level of 32 gives full brightness, and even the weakest wire keeps a little over a
    // quarter: 16 gives 0.625.
    auto brightness = [&levels] (int d) { return (float) levels[static_cast<size_t> (d)] * 0.75f / 32.0f + 0.25f; };
    for (int i = 0; i < wires.numSegments; ++i)
    {
        const auto& s = wires.segments[static_cast<size_t> (i)];
        const float e = brightness (s.destination);
        const auto colour = operatorColour (s.op);
        const juce::Line<float> line (s.x1, s.y1, s.x2, s.y2);
        // Three strokes from back to front: a dark edge that lifts the wire off the cells, a faint
        // wide glow, and the thin core.
        g.setColour (juce::Colours::black.withAlpha (0.55f * e));
        g.drawLine (line, 3.6f);
        g.setColour (colour.withAlpha (0.2f * e));
        g.drawLine (line, 5.0f);
        g.setColour (colour.withAlpha (e));
        g.drawLine (line, 1.6f);
    }
    // The arrows follow in a loop of their own so that no later wire crosses a head.
    for (int i = 0; i < wires.numArrows; ++i)
    {
        const auto& a = wires.arrows[static_cast<size_t> (i)];
        paintWireArrow (g, a.x, a.y, a.ux, a.uy, operatorColour (a.op), brightness (a.destination));
    }
}

//==============================================================================
void FmMatrixSection::paint (juce::Graphics& g) { paintChromeUnlessCached (g); }

// paint reaches this through paintChromeUnlessCached, so drawing that follows the levels belongs
// in paintOverChildren instead.
void FmMatrixSection::paintChrome (juce::Graphics& g)
{
    if (! ezMode)
        drawEtchedLine (g, 51.0f, 204.0f, 344.0f, true);
}

void FmMatrixSection::paintCellAmount (juce::Graphics& g, int o, int t) const
{
    // The cells are stored as a full 4 by 4 grid with the diagonal, while the destinations leave
    // it out, hence the two different indices. o sends, t receives, and they must differ.
    const auto b = cells[static_cast<size_t> (o * 4 + t)].getBounds().toFloat();
    const float x = b.getX(), y = b.getY();
    const auto id = destinationIds[static_cast<size_t> (destinationOfCell (o, t))];
    auto* store = getStore();

    if (store != nullptr && store->hasActiveRowFor (id))
        paintCellMarker (g, x, y);

    const float e = displayedValue (destinationOfCell (o, t));
    const int u = roundHalfAway (e * 100.0);
    // A cell whose amount rounds to 0 still shows its digits and label when the selected source
    // has a row for it, so that the assignment can be seen.
    const bool selectedRow = store != nullptr && store->findSelectedSourceRow (id) != nullptr;
    if (u != 0 || selectedRow)
    {
        const auto font = cachedFont (2, 12.0f, true);
        const juce::String text (u);
        if (e > 0.005f)
        {
            // The well is centred in the 90 pixel cell and grows with the digits: text 20 wide
            // gives a well 30 wide, starting 30 pixels in. Negative amounts are drawn without it.
            const float w = cachedTextWidth (font, text) + 10.0f;
            paintWell (g, { (90.0f - w) * 0.5f + x, y + 8.0f - 0.5f, w, 15.0f }, lcdTop, glass);
        }
        g.setFont (font);
        g.setColour (ink);
        g.drawText (text, juce::Rectangle<float> (x, y + 8.0f, 90.0f, 14.0f), juce::Justification::centred, false);
        const auto label = letterOf (o) + juce::String::fromUTF8 ("\xe2\x86\x92") + letterOf (t);
        drawGlyphFallbackText (g, label, { x + 54.0f, y + 4.0f, 30.0f, 8.0f }, juce::Justification::centredRight, grey,
                               cachedFont (2, 8.0f, false));
        paintAmountBar (g, { x, y, 90.0f, 40.0f }, e, operatorColour (o));
    }
    else
    {
        // An unused cell gets a small square with a faint light edge below it in place of a zero.
        g.setColour (juce::Colour (255, 236, 214).withAlpha (0.075f));
        g.fillRect (x + 43.0f, y + 22.0f, 4.0f, 1.0f);
        g.setColour (mutedText);
        g.fillRect (x + 43.0f, y + 18.0f, 4.0f, 4.0f);
    }
}

void FmMatrixSection::paintOutAmount (juce::Graphics& g, int k) const
{
    const auto b = outs[static_cast<size_t> (k)].getBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth();
    const auto colour = operatorColour (k);
    const float f = displayedValue (12 + k);
    // The preview goes first so that the digits, label and bar stay readable on top of it.
    paintOutPreview (g, k, colour, f);

    const auto font = cachedFont (2, 12.0f, true);
    const juce::String text (roundHalfAway (f * 100.0));
    if (f > 0.005f)
    {
        // The digits are drawn even at 0, in grey; only the well behind them depends on an amount
        // above 0.005.
        const float tw = cachedTextWidth (font, text) + 10.0f;
        paintWell (g, { (w - tw) * 0.5f + x, y + 8.0f - 0.5f, tw, 15.0f }, lcdTop, glass);
    }
    g.setFont (font);
    g.setColour (f > 0.005f ? ink : grey);
    g.drawText (text, juce::Rectangle<float> (x, y + 8.0f, w, 14.0f), juce::Justification::centred, false);

    const auto small = cachedFont (2, 8.0f, false);
    // The label is laid out from the right: OUT ends 6 pixels from the edge, and its measured
    // width sets where the coloured letter before it ends.
    const float wOut = cachedTextWidth (small, "OUT");
    g.setFont (fontForText (small, "OUT"));
    g.setColour (grey);
    g.drawText ("OUT", juce::Rectangle<float> (x + w - 6.0f - wOut, y + 4.0f, wOut, 8.0f), juce::Justification::centredRight, false);
    g.setColour (legibleOnPalette (colour));
    g.drawText (letterOf (k), juce::Rectangle<float> (x + w - 6.0f - wOut - 12.0f, y + 4.0f, 12.0f, 8.0f),
                juce::Justification::centredRight, false);
    paintAmountBar (g, b, f, colour);
    if (auto* store = getStore(); store != nullptr && store->hasActiveRowFor ("out." + letterOf (k)))
        paintCellMarker (g, x, y);
}

void FmMatrixSection::paintOutPreview (juce::Graphics& g, int k, juce::Colour colour, float value) const
{
    const float l = fmAmountToLevel (value);
    const auto& samples = opScopes[static_cast<size_t> (k)];
    // There is no preview for an amount that maps to level 0, negative ones included, or while the
    // captured samples are practically silent.
    if (l <= 0.0f || std::all_of (samples.begin(), samples.end(), [] (float s) { return std::abs (s) <= 0.0001f; }))
        return;
    const auto b = outs[static_cast<size_t> (k)].getBounds().toFloat();
    const float a = b.getX() + 6.0f, c = b.getY() + 4.0f, bw = b.getWidth() - 12.0f, t = b.getHeight() - 15.0f;
    juce::Graphics::ScopedSaveState save (g);
    // The clip keeps the wide glow strokes inside the preview area, and the saved state lifts it
    // again on each return.
    g.reduceClipRegion (juce::Rectangle<float> (a - 1.0f, c - 1.0f, bw + 2.0f, t + 2.0f).getSmallestIntegerContainer());

    if (noiseOrInput[static_cast<size_t> (k)])
    {
        // The source's own drawing stands in for a waveform that would only be noise.
        const float e = 0.64f * t, room = std::max (0.0f, bw - 4.0f);
        juce::Path icon;
        // The input icon keeps a width of three times its height, limited to the room and centred
        // in it; the noise icon uses the full room.
        if (audioInput[static_cast<size_t> (k)])
        {
            const float width = std::min (3.0f * e, room);
            icon = audioInIconPath ({ a + 2.0f + (room - width) / 2.0f, c + 0.18f * t, width, e });
        }
        else
        {
            icon = noiseIconPath ({ a + 2.0f, c + 0.18f * t, room, e }, 40);
        }
        g.setColour (colour.withAlpha (0.18f * l));
        g.strokePath (icon, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour.withAlpha (l));
        g.strokePath (icon, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    juce::Path wave;
    // There are 65 points for 64 samples: the last point repeats sample 0 at the right edge, so
    // the cycle is drawn closed.
    for (int i = 0; i <= 64; ++i)
    {
        const float px = a + (float) i * bw / 64.0f;
        // Dividing by 1.15 leaves headroom, and stronger peaks are clamped. With t = 25 the half
        // height is 11 pixels, so a sample of 1.0 rises about 9.6 above the middle.
        const float py = (c + t / 2.0f) - juce::jlimit (-1.0f, 1.0f, samples[static_cast<size_t> (i % 64)] / 1.15f) * (t / 2.0f - 1.5f);
        if (i == 0)
            wave.startNewSubPath (px, py);
        else
            wave.lineTo (px, py);
    }
    g.setColour (colour.withAlpha (0.18f * l));
    g.strokePath (wave, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved));
    g.setColour (colour.withAlpha (l));
    g.strokePath (wave, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved));
    // Kind 0 means that there is no icon to show in the corner.
    if (const int kind = iconKind[static_cast<size_t> (k)]; kind != 0)
    {
        g.setColour (colour.withAlpha (0.75f * l));
        g.strokePath (sourceKindIconPath (kind, { a + 2.0f, c + 2.0f, 12.0f, 6.0f }),
                      juce::PathStrokeType (0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void FmMatrixSection::paintOverChildren (juce::Graphics& g)
{
    if (ezMode)
        return;
    // The levels have to be filled in before the wires are drawn from levelsNow.
    if (! levelsValid)
        cacheWireLevels();
    paintWires (g, levelsNow());
    // The amounts follow the wires so that their wells and digits cover the lines passing through
    // a cell.
    for (int o = 0; o < 4; ++o)
        for (int t = 0; t < 4; ++t)
            if (o != t)
                paintCellAmount (g, o, t);
    for (int k = 0; k < 4; ++k)
        paintOutAmount (g, k);
    // The outline comes last, so neither wires nor digits hide the edge of the cell under a drag.
    if (dropTarget != nullptr)
    {
        g.setColour (amber.withAlpha ((juce::uint8) 230));
        g.drawRect (dropTarget->getBounds().toFloat(), 1.5f);
    }
}

//==============================================================================
// The EZ / ADV keys
FmMatrixSection::EzAdvToggle::~EzAdvToggle() = default;

void FmMatrixSection::EzAdvToggle::mouseMove (const juce::MouseEvent& e)
{
    // The keys meet at x = 18, and mouseDown and visitRegions split there as well. A repaint is
    // requested only when the pointer changes halves.
    const int half = e.x < 18 ? 0 : 1;
    if (half != hoveredHalf)
    {
        hoveredHalf = half;
        repaint();
    }
}

void FmMatrixSection::EzAdvToggle::mouseExit (const juce::MouseEvent&)
{
    // -1 matches neither key, so both lose the hover colour.
    hoveredHalf = -1;
    repaint();
}

void FmMatrixSection::EzAdvToggle::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    const bool ez = e.x < 18;
    // A click on the key already lit does nothing. The toggle does not change ezShown here; that
    // is left to whoever handles onModeChange.
    if (ez != ezShown && onModeChange)
        onModeChange (ez);
}

void FmMatrixSection::EzAdvToggle::visitRegions (const Visitor& visit)
{
    visit ({ 1, 1, 17, 14 }, "EZ", juce::String::fromUTF8 ("EZ \xc2\xb7 algorithms + 4 level faders"));
    visit ({ 18, 1, 23, 14 }, "ADV", juce::String::fromUTF8 ("ADV \xc2\xb7 full FM matrix (shows the wires EZ made)"));
}

void FmMatrixSection::EzAdvToggle::paint (juce::Graphics& g)
{
    paintWell (g, getLocalBounds().toFloat(), slot, slot);
    const auto font = cachedFont (1, 8.0f, true, 0.04f);
    struct Key
    {
        const char* text;
        float x, w;
        bool lit;
        int half;
    };
    // Exactly one of the two keys is lit, as both read ezShown with opposite sense.
    for (const auto& key : { Key { "EZ", 2.0f, 15.0f, ezShown, 0 }, Key { "ADV", 19.0f, 21.0f, ! ezShown, 1 } })
    {
        const juce::Rectangle<float> cap { key.x, 2.0f, key.w, 12.0f };
        const juce::Rectangle<float> box { key.x, 2.5f, key.w, 12.0f };
        const juce::String text (key.text);
        g.setFont (fontForText (font, text));
        if (key.lit)
        {
            // The lit key is a raised cap. Its text is first drawn faintly half a pixel to the
            // left and to the right, which leaves a glow around the final accent text.
            paintShadowBelow (g, cap, 1.0f, 2.0f, 0.6f);
            fillVerticalGradient (g, cap, { { 0.0f, capHi }, { 1.0f, capLo } });
            drawEdgeLines (g, cap, juce::Colour (0x21ffecd6), juce::Colour (0x0fffecd6), juce::Colours::black.withAlpha ((juce::uint8) 0x66),
                           juce::Colours::transparentBlack);
            g.setColour (accent.withAlpha ((juce::uint8) 0x38));
            g.drawText (text, box.translated (-0.5f, 0.0f), juce::Justification::centred, false);
            g.drawText (text, box.translated (0.5f, 0.0f), juce::Justification::centred, false);
            g.setColour (accent);
        }
        else
            g.setColour (hoveredHalf == key.half ? ink : softText);
        g.drawText (text, box, juce::Justification::centred, false);
    }
}
} // namespace varn
