/*
 * Draws the filters' curves over a 20 Hz to 20 kHz log axis and turns the pointer into a level
 * readout or handle drags. Each paint asks the callbacks for the current filter states, draws the
 * selected curve last and stores where its handle landed; the mouse handlers hit-test that stored
 * point, so a press refers to what was last painted. A drag runs as one phase 0, some phase 1
 * calls and one phase 2, with endHandleDrag as the single way out. The plot margins (10 px left,
 * right and top, 20 px below) recur as literals throughout, so they must change together.
 */
#include "ui/filter/FilterSection.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::Colour warmWhite { 0xffffecd6 };
const juce::Colour labelGrey { 0xffa59e98 };
const juce::Colour secondGrey { 0xffc3bdb8 };
const juce::Colour markerOrange { 0xffff8a3d };

juce::Font tabular (bool bold = false, float kerning = 0.0f)
{
    return cachedFont (fontKind::tabular, 8.0f, bold, kerning);
}

// Each third of the axis is one decade: position 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives 20
// kHz. xAt in paintChrome is the inverse and must keep the same constants.
float frequencyAt (float position) noexcept
{
    return 20.0f * std::pow (1000.0f, position);
}

// The widest readout box (the text at its longest, plus padding), measured once.
float widestReadout()
{
    // The 12 px padding exceeds the 10 px that paint gives the real box, so the strip computed in
    // readoutArea covers the box drawn there.
    static const float width = cachedTextWidth (tabular (true), "20.00 KHZ  +99.9 dB") + 12.0f;
    return width;
}
} // namespace

juce::Rectangle<float> FilterSection::ResponseView::plot() const noexcept
{
    return { 10.0f, 10.0f, (float) getWidth() - 20.0f, (float) getHeight() - 30.0f };
}

float FilterSection::ResponseView::xOf (float position) const noexcept
{
    return 10.0f + ((float) getWidth() - 20.0f) * position;
}

// The plot spans 66 dB, from +18 at its top edge to -48 at its bottom edge. In a view 220 px high,
// 0 dB lies at 10 + 190 * 18 / 66, about 61.8. Levels outside the span give a y outside the plot;
// callers clamp or clip.
float FilterSection::ResponseView::yOf (float db) const noexcept
{
    return 10.0f + ((float) getHeight() - 30.0f) * (18.0f - db) / 66.0f;
}

juce::String FilterSection::ResponseView::spacedFrequency (float position)
{
    const float f = frequencyAt (position);
    if (f < 1000.0f)
        return juce::String (juce::roundToInt (f)) + " HZ";
    return juce::String (f / 1000.0f, 2) + " KHZ";
}

juce::String FilterSection::ResponseView::readoutText (float frequency, float db)
{
    const auto f = frequency >= 1000.0f ? juce::String (frequency / 1000.0f, 2) + " KHZ"
                                        : juce::String (juce::roundToInt (frequency)) + " HZ";
    return f + "  " + (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String FilterSection::ResponseView::headerText() const
{
    if (! getFilterState)
        return {};
    const int s = getSelectedFilter ? juce::jlimit (0, 1, getSelectedFilter()) : 0;
    fresp::FilterState st;
    getFilterState (s, st);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    if (! st.on)
        return "FILTER0" + juce::String (s + 1) + dot + "OFF";
    auto text = "CUTOFF " + spacedFrequency (juce::jlimit (0.0f, 1.0f, st.cutoff)) + dot + "RES "
              + juce::String (juce::roundToInt (st.res * 100.0f)) + "%";
    // These three types get no slope text in the header.
    if (st.type != 4 && st.type != 5 && st.type != 6)
    {
        const auto& names = filterVariantInfo (st.type).names;
        const int k = juce::jlimit (0, 2, (int) st.slope);
        // A type may list fewer than three names, in which case the slope is left out.
        if (k < names.size())
            text << dot << slopeDisplayText (names[k]);
    }
    return text;
}

// Must cover all that paint draws for a hover at x, since setHover repaints nothing else. The 4 px
// on either side of x hold the marker line and its 5 px dot, and the top and bottom leave room for
// the dot at the plot's edges.
juce::Rectangle<int> FilterSection::ResponseView::readoutArea (float x) const
{
    const float w = (float) getWidth();
    const float k = widestReadout();
    // The box normally starts 6 px right of the pointer and is held back once it would pass the
    // plot's right edge. With a view 566 px wide and a widest box of 100 px, x = 500 would start
    // it at 506, but the limit is 456, so it is pinned and the strip runs from 456 to 557.
    const bool pinned = ! (x + 6.0f < 10.0f) && w - 10.0f - k < x + 6.0f;
    const float left = x + 6.0f < 10.0f ? 10.0f : std::min (w - 10.0f - k, x + 6.0f);
    const float from = std::max (0.0f, std::min (left, x - 4.0f));
    // Pinned at the right edge the box ends at the plot's edge; the marker may still reach past it.
    const float to = std::min (w, std::max (pinned ? w - 9.0f : left + k, x + 4.0f));
    return juce::Rectangle<float>::leftTopRightBottom (from, 6.0f, to, (float) getHeight() - 16.0f).getSmallestIntegerContainer();
}

//==============================================================================
void FilterSection::ResponseView::paintChrome (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float W = w - 20.0f, H = h - 30.0f;
    // Rounded to whole pixels so that the 1 px lines stay sharp. In a view 566 px wide, 1 kHz
    // falls at 319.
    const auto xAt = [W] (float f) { return (float) juce::roundToInt (10.0f + W * std::log10 (f / 20.0f) / 3.0f); };

    g.setColour (warmWhite.withAlpha ((juce::uint8) 0x0b));
    // Gives the faint lines at 20 to 90, 200 to 900 and 2000 to 9000 Hz; the decades between them
    // are drawn brighter afterwards.
    for (int k = 1; k <= 3; ++k)
        for (int j = 2; j <= 9; ++j)
        {
            const float f = (float) j * std::pow (10.0f, (float) k);
            if (f >= 20.0f && f <= 20000.0f)
                g.fillRect (xAt (f), 10.0f, 1.0f, H);
        }
    g.setColour (warmWhite.withAlpha ((juce::uint8) 0x17));
    for (float f : { 100.0f, 1000.0f, 10000.0f })
        g.fillRect (xAt (f), 10.0f, 1.0f, H);

    const std::pair<float, const char*> levels[] = { { 12.0f, "+12" }, { 0.0f, "0" }, { -12.0f, "-12" },
                                                     { -24.0f, "-24" }, { -36.0f, "-36" } };
    for (const auto& [db, label] : levels)
    {
        const float y = yOf (db);
        g.setColour (warmWhite.withAlpha ((juce::uint8) (db == 0.0f ? 0x17 : 0x0b)));
        g.fillRect (10.0f, (float) juce::roundToInt (y), W, 1.0f);
        g.setColour (labelGrey);
        g.setFont (tabular());
        g.drawText (label, juce::Rectangle<float> (w - 50.0f, y + 3.0f, 36.0f, 9.0f), juce::Justification::centredRight, false);
    }

    drawWarmLine (g, h - 20.0f, 10.0f, w - 10.0f, false, 0.14f);

    const std::pair<float, const char*> freqs[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    g.setColour (labelGrey);
    g.setFont (tabular());
    for (const auto& [f, label] : freqs)
        g.drawText (label, juce::Rectangle<float> (xAt (f) - 15.0f, h - 15.0f, 30.0f, 9.0f), juce::Justification::centred, false);
}

// Samples the response every 2 px, which makes 274 points for a plot 546 px wide. A view narrower
// than 20 px yields an empty path, which drawCurve checks for.
juce::Path FilterSection::ResponseView::curvePath (const fresp::FilterState& st) const
{
    const float W = (float) getWidth() - 20.0f;
    juce::Path path;
    bool first = true;
    // The 0.01 tolerance keeps the last point on the right edge despite float rounding.
    for (float x = 10.0f; x <= 10.0f + W + 0.01f; x += 2.0f)
    {
        // Both limits lie beyond the plot's +18 and -48 dB, so a clamped stretch runs outside the
        // clip region instead of showing as a flat line along the edge.
        const float db = juce::jlimit (-88.0f, 24.0f, fresp::responseDb (st, (x - 10.0f) / W));
        if (first)
            path.startNewSubPath (x, yOf (db));
        else
            path.lineTo (x, yOf (db));
        first = false;
    }
    return path;
}

void FilterSection::ResponseView::drawBandBar (juce::Graphics& g, float lo, float hi, float y, juce::Colour c,
                                               const juce::String& label)
{
    const float W = (float) getWidth() - 20.0f;
    lo = juce::jlimit (0.0f, 1.0f, lo);
    hi = juce::jlimit (0.0f, 1.0f, hi);
    const float xl = 10.0f + W * lo;
    // A range of zero width still shows as a bar 1 px wide.
    const float xr = std::max (xl + 1.0f, 10.0f + W * hi);
    g.setColour (c.withAlpha ((juce::uint8) 0x47));
    g.fillRect (xl - 1.0f, y - 1.5f, xr - xl + 2.0f, 6.0f);
    g.setColour (c);
    g.fillRect (xl, y, xr - xl, 3.0f);
    g.fillRect (xl - 0.5f, y - 3.0f, 1.5f, 9.0f);
    g.fillRect (xr - 0.5f, y - 3.0f, 1.5f, 9.0f);

    const auto text = label + " " + spacedFrequency (lo) + " > " + spacedFrequency (hi);
    const float u = cachedTextWidth (tabular(), text) + 6.0f;
    // The label goes 5 px right of the bar. If the plot's edge pulls it back to less than 4 px
    // from the bar, it moves to the left side, but never past the plot's left edge. With a plot
    // ending at 556, a label 100 px wide and a bar ending at 500, the start would be 456, so the
    // label goes left.
    float left = std::min (10.0f + W - u, xr + 5.0f);
    if (left < xr + 4.0f)
        left = std::max (xl - u - 5.0f, 10.0f);
    const juce::Rectangle<float> box (left, y - 5.0f, u, 12.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillRect (box);
    // Moves a channel about a quarter of the way towards white: 120 becomes 155, 0 becomes 67 and
    // 255 stays. This keeps the text legible on the dark box in the bar's own hue.
    const auto lighten = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - (int) v) * 20 / 27); };
    g.setColour (juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()), c.getAlpha()));
    g.setFont (tabular());
    g.drawText (text, box, juce::Justification::centred, false);
}

void FilterSection::ResponseView::drawCurve (juce::Graphics& g, const fresp::FilterState& st, int filter, bool selected)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float W = w - 20.0f, H = h - 30.0f;
    auto path = curvePath (st);
    if (path.isEmpty())
        return;

    {
        // The clip covers the curves and the fill only; the bars, their labels and the handle are
        // drawn after it is released, as they may reach past the plot.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot().getSmallestIntegerContainer());
        // With dry signal mixed in, a dashed line marks 0 dB.
        if (selected && st.mix < 0.995f)
        {
            const float y0 = 10.0f + H * 18.0f / 66.0f;
            const float dashes[] = { 3.0f, 3.0f };
            g.setColour (secondGrey.withAlpha ((juce::uint8) 0x8c));
            g.drawDashedLine ({ 10.0f, y0, 10.0f + W, y0 }, dashes, 2, 1.0f);
        }
        if (selected && getCutoffBand)
        {
            // Faint copies of the curve at the two ends of the range the cutoff moves over.
            Band band;
            getCutoffBand (filter, band);
            if (band.keyBand || band.modBand)
            {
                // The ghosts span the union of the two ranges: KEY 0.30 to 0.70 with MOD 0.50 to
                // 0.80 gives 0.30 to 0.80. A union no wider than 0.01 of the axis draws none, as
                // the copies would merge with the curve.
                const float lo = band.keyBand && band.modBand ? std::min (band.keyLow, band.modLow)
                                 : band.keyBand               ? band.keyLow
                                                              : band.modLow;
                const float hi = band.keyBand && band.modBand ? std::max (band.keyHigh, band.modHigh)
                                 : band.keyBand               ? band.keyHigh
                                                              : band.modHigh;
                if (hi - lo > 0.01f)
                {
                    g.setColour (accent.withAlpha ((juce::uint8) 0x29));
                    for (float end : { lo, hi })
                    {
                        auto ghost = st;
                        ghost.cutoff = juce::jlimit (0.0f, 1.0f, end);
                        g.strokePath (curvePath (ghost), juce::PathStrokeType (1.0f));
                    }
                }
            }
        }
        // The fill closes 40 px below the view, where the clip hides its bottom edge. The halo
        // strokes the open path, so no outline appears along the sides.
        auto fill = path;
        fill.lineTo (10.0f + W, h + 40.0f);
        fill.lineTo (10.0f, h + 40.0f);
        fill.closeSubPath();
        fillPathFade (g, fill, 10.0f, 10.0f + H, selected ? 0.26f : 0.06f, selected ? 0.075f : 0.02f, accent);
        strokePathWithHalo (g, path, selected ? 1.0f : 0.35f, selected ? 2.0f : 1.2f, accent);
    }
    if (! selected)
        return;

    if (getCutoffBand)
    {
        Band band;
        getCutoffBand (filter, band);
        // The two bars sit 14 px apart, enough for their 12 px labels not to overlap when both are
        // shown.
        if (band.keyBand)
            drawBandBar (g, band.keyLow, band.keyHigh, h - 26.0f, juce::Colour (0xffe2a07a), "KEY C1-C7");
        if (band.modBand && band.modHigh - band.modLow > 0.002f)
            drawBandBar (g, band.modLow, band.modHigh, h - 40.0f, juce::Colour (band.colour), "MOD");
    }

    const float p = juce::jlimit (0.0f, 1.0f, st.cutoff);
    const float hx = 10.0f + W * p;
    // Keeps the centre 5 px inside the plot's top and bottom, so the 10 px dot stays whole and can
    // be grabbed even where the curve leaves the plot.
    float hy = juce::jlimit (15.0f, h - 25.0f, yOf (fresp::responseDb (st, p)));
    if (hx > 358.0f && hx < 564.0f && hy < 26.0f)
        hy = 26.0f; // clear of the analyser chips over the view's top right
    // Stored for hitsHandle; only the selected filter's curve gets this far.
    handle = { hx, hy };
    const float dashes[] = { 2.0f, 3.0f };
    g.setColour (accent.withAlpha ((juce::uint8) 0x59));
    g.drawDashedLine ({ hx, hy + 8.0f, hx, 10.0f + H }, dashes, 2, 1.0f);
    paintLitDot (g, handle, true, 10.0f, accent);
}

void FilterSection::ResponseView::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    if (analyser != nullptr && getAnalyserMode)
        if (const int mode = getAnalyserMode(); mode != 0)
            analyser->paintAnalyser (g, mode, plot());
    if (! getFilterState)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float W = w - 20.0f, H = h - 30.0f;
    const int s = getSelectedFilter ? juce::jlimit (0, 1, getSelectedFilter()) : 0;
    fresp::FilterState selectedState;
    getFilterState (s, selectedState);

    g.setColour (labelGrey);
    g.setFont (tabular (false, 0.08f));
    g.drawText (headerText(), juce::Rectangle<float> (12.0f, 3.0f, 350.0f, 11.0f), juce::Justification::centredLeft, false);

    // Cleared first, so that a selected filter that is off leaves no handle to grab.
    handle = {};
    // The selected filter comes last, which puts its curve and handle in front.
    for (int i : { 1 - s, s })
    {
        fresp::FilterState st;
        getFilterState (i, st);
        if (st.on)
            drawCurve (g, st, i, i == s);
    }

    // The readout is hidden during a drag. The range is tested again because the view may have
    // been resized since hoverX was stored.
    if (hoverX >= 0.0f && selectedState.on && ! dragging && hoverX >= 10.0f && hoverX <= w - 10.0f)
    {
        const float x = hoverX;
        const float p = (x - 10.0f) / W;
        const float db = fresp::responseDb (selectedState, p);
        g.setColour (warmWhite.withAlpha ((juce::uint8) 0x4c));
        g.fillRect ((float) juce::roundToInt (x), 10.0f, 1.0f, H);
        g.setColour (markerOrange);
        // The dot is held at the plot's edge for levels beyond it, while the text gives the real
        // level.
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ x, yOf (juce::jlimit (-48.0f, 18.0f, db)) }));

        const auto text = readoutText (frequencyAt (p), db);
        // Measured in the same bold font as widestReadout, so the two widths compare, although the
        // text is drawn in the regular one.
        const float k = cachedTextWidth (tabular (true), text) + 10.0f;
        const float left = x + 6.0f < 10.0f ? 10.0f : std::min (w - 10.0f - k, x + 6.0f);
        const juce::Rectangle<float> box (left, h - 54.0f, k, 12.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb8));
        g.fillRect (box);
        g.setColour (accent.withAlpha ((juce::uint8) 0x80));
        g.drawRect (box, 1.0f);
        g.setColour (ink);
        g.setFont (tabular());
        g.drawText (text, box, juce::Justification::centred, false);
    }
}

//==============================================================================
void FilterSection::ResponseView::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), "RESPONSE",
           "RESPONSE" + tipSeparator()
               + juce::String::fromUTF8 ("both filters' curves (the real transfer function, dry / wet MIX included) \xc2\xb7 "
                                         "drag the square handle: \xe2\x86\x94 cutoff, \xe2\x86\x95 resonance (shift = fine) \xc2\xb7 "
                                         "hover = frequency / level readout \xc2\xb7 the lower bars show where KEY and the mod "
                                         "sources move the cutoff"));
}

// The origin stands for no handle; a drawn one has x of at least 10, so the two can't be confused.
bool FilterSection::ResponseView::hitsHandle (juce::Point<float> p) const noexcept
{
    return ! handle.isOrigin() && p.getDistanceFrom (handle) < 10.0f;
}

// Returns -1 outside the plot, the value that means no hover.
float FilterSection::ResponseView::hoverXFor (juce::Point<float> p) const noexcept
{
    const float w = (float) getWidth(), h = (float) getHeight();
    return p.x >= 10.0f && p.x < w - 10.0f && p.y >= 10.0f && p.y < h - 20.0f ? p.x : -1.0f;
}

void FilterSection::ResponseView::setHover (float x)
{
    // Compared with the last accepted position, so slow movement adds up and is not lost.
    if (std::abs (x - hoverX) < 0.5f)
        return;
    const float old = hoverX;
    hoverX = x;
    // The old strip must be repainted as well, or the previous marker and box would stay on
    // screen.
    if (old >= 0.0f)
        repaint (readoutArea (old));
    if (x >= 0.0f)
        repaint (readoutArea (x));
}

void FilterSection::ResponseView::mouseMove (const juce::MouseEvent& e)
{
    const bool over = hitsHandle (e.position);
    setMouseCursor (over ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    if (over)
        getProperties().set (props::dragHint, juce::String::fromUTF8 ("DRAG \xe2\x86\x94 = CUTOFF  \xc2\xb7  \xe2\x86\x95 = RES  \xc2\xb7  SHIFT = FINE"));
    else
        getProperties().remove (props::dragHint);
    setHover (hoverXFor (e.position));
}

void FilterSection::ResponseView::mouseExit (const juce::MouseEvent&)
{
    setHover (-1.0f);
}

// Reached from a release, from a new press and from the hide watch. Without a drag it only disarms
// the watch, so repeated calls are harmless and phase 2 is sent once per drag. isDragging() still
// returns true while the phase 2 callback runs.
void FilterSection::ResponseView::endHandleDrag()
{
    dragWatch.disarm();
    if (! dragging)
        return;
    if (onHandleDrag)
        onHandleDrag (2, 0.0f, 0.0f);
    dragging = false;
    repaint();
}

void FilterSection::ResponseView::mouseDown (const juce::MouseEvent& e)
{
    // A handle drag whose release never arrived (the window lost the mouse) ends first.
    endHandleDrag();
    dragging = hitsHandle (e.position);
    if (dragging)
        dragWatch.arm (*this);
    if (dragging && onHandleDrag)
        onHandleDrag (0, 0.0f, 0.0f);
    // The readout disappears while dragging, so its strip needs a repaint now.
    if (dragging && hoverX >= 0.0f)
        repaint (readoutArea (hoverX));
}

void FilterSection::ResponseView::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! onHandleDrag)
        return;
    const float fine = e.mods.isShiftDown() ? 0.1f : 1.0f;
    // Offsets count from the press, not from the previous event, so each phase 1 call carries the
    // whole movement and the receiver must add it to its starting values. In a plot 546 px wide,
    // 273 px to the right sends 0.5, or 0.05 with shift. Pressing shift midway rescales the entire
    // movement, not just the rest of it.
    const auto offset = e.position - e.mouseDownPosition;
    const float a = (float) juce::roundToInt (offset.x), b = (float) juce::roundToInt (offset.y);
    onHandleDrag (1, a * fine / std::max ((float) getWidth() - 20.0f, 1.0f), b * fine);
}

void FilterSection::ResponseView::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Hover isn't tracked during a drag, so it is brought up to date here. It is set directly
    // because endHandleDrag repaints the whole view anyway.
    hoverX = hoverXFor (e.position);
    endHandleDrag();
}
} // namespace varn
