// The partial bars: drawing them with the mouse, the depth drag of a modulated bar, "mod:" chips
// dropped on the first 64 partials, and the painting of both sets with the modulation marks.
#include "ui/harmonics/HarmonicSection.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/DrawKit.h"

#include <cmath>

namespace varn
{
namespace
{
    const juce::Colour phaseColour { 0xffffb400 };

    // Both edges of a column come from rounded multiples of the pitch, so rounding errors do not
    // add up and neighbours stay exactly gap pixels apart, unless the minimum width of 1 applies.
    struct Columns
    {
        int gap;
        double pitch;
        int x (int i) const { return 8 + (int) std::round (i * pitch); }
        int width (int i) const { return juce::jmax ((int) std::round ((i + 1) * pitch) - gap - (int) std::round (i * pitch), 1); }
    };

    Columns columnsFor (int zoom) noexcept
    {
        const int gap = zoom <= 32 ? 2 : (zoom <= 64 ? 1 : 0);
        // The extra gap in the sum makes the last column end at 392 without a trailing gap. At
        // zoom 16 the pitch is 386 / 16 = 24.125, and column 15 runs from 370 to 392.
        return { gap, (384.0 + gap) / zoom };
    }

    // The source index a "mod:" payload carries (0 when no digits follow).
    int payloadSource (const juce::String& text) { return text.substring (4).getIntValue(); }
} // namespace

//==============================================================================
void HarmonicSection::mouseDown (const juce::MouseEvent& e)
{
    // A stroke or depth drag whose release never arrived (the window lost the mouse) ends
    // first, as its release would: this press starts from the wave as it is now.
    finishStroke();
    if (barsHidden())
        return;
    const int c = barIndexAt (e.position);
    if (e.mods.isPopupMenu())
    {
        // Only the first 64 partials can be modulated, so the first argument is -1 for the others,
        // while the second still names the bar.
        showBarMenu (c >= 0 && c < 64 ? c : -1, c);
        return;
    }

    depthDragRow = -1;
    // The rightmost 6 pixels or so of a bar act as its depth handle, but only while the amplitudes
    // are being edited and the selected source has a row for this bin. In every other case the
    // press falls through to painting.
    if (auto* assignStore = linkedStore(); assignStore != nullptr && ! phaseShowing && c >= 0 && c < 64
                                     && e.position.x >= 8.0f + (385.0f / (float) zoom) * (float) (c + 1) - 6.0f)
    {
        const int row = assignStore->indexOfSelectedSourceRow (modBinId (c));
        if (row >= 0)
        {
            depthDragRow = row;
            // Depth and position at the press are kept so that the drag is measured from them, not
            // from the last move. The gesture opened here is closed by finishStroke.
            depthStart = assignStore->getRows()[(size_t) row].depth;
            depthStartY = e.position.y;
            assignStore->beginAssignGesture ("Mod depth");
            strokeWatch.arm (*this);
            return;
        }
    }
    // The edit is opened before the first bar is painted, so the press itself belongs to the same
    // edit as the drag; finishStroke closes it.
    beginWaveEdit();
    strokeWatch.arm (*this);
    paintBarAt (e);
}

void HarmonicSection::mouseDrag (const juce::MouseEvent& e)
{
    // Bars that become hidden in mid-stroke do not cut off a drag already under way; only moves
    // without one are ignored.
    if (barsHidden() && depthDragRow < 0 && ! editOpen)
        return;
    if (depthDragRow >= 0)
    {
        // The store and the row are looked up again on each move, since either may have gone since
        // the press.
        if (auto* assignStore = linkedStore(); assignStore != nullptr && depthDragRow < assignStore->size())
        {
            // 50 pixels upwards add 0.5 to the depth, or 0.1 with Shift held.
            const float perPixel = e.mods.isShiftDown() ? 0.002f : 0.01f;
            assignStore->setDepth (depthDragRow, juce::jlimit (-1.0f, 1.0f, depthStart + (depthStartY - e.position.y) * perPixel));
            repaint();
        }
        // Returns even when nothing could be set, so a depth drag never turns into painting.
        return;
    }
    if (editOpen)
        paintBarAt (e);
}

void HarmonicSection::mouseUp (const juce::MouseEvent&)
{
    finishStroke();
}

// Closes whatever the press opened. Each part tests its own state, so mouseDown can call this
// ahead of every press, and a release after a click that opened nothing is harmless.
void HarmonicSection::finishStroke()
{
    strokeWatch.disarm();
    if (depthDragRow >= 0)
    {
        if (auto* assignStore = linkedStore())
            assignStore->endAssignGesture();
        // Reset even if the store has gone, or later moves would still count as a depth drag.
        depthDragRow = -1;
    }
    // A spectrum still waiting is pushed before the edit is closed, so that the end of the stroke
    // is not left behind.
    if (pushPending)
        pushSpectrum (false);
    if (editOpen)
    {
        // A knob moved before the stroke stays a step of its own.
        palix::commitParameterStep (tree);
        endWaveEdit ({});
    }
}

//==============================================================================
bool HarmonicSection::isInterestedInDragSource (const SourceDetails& details)
{
    return ! isSpecialSource() && (view == viewSound || view == viewPhase)
           && details.description.toString().startsWith ("mod:");
}

void HarmonicSection::itemDragMove (const SourceDetails& details)
{
    const int c = barIndexAt (details.localPosition.toFloat());
    hoveredBin = c >= 0 && c < 64 ? c : -1;
    // Past the 64th bar no bin can be marked, so this flag brings up the notice drawn by paintBars
    // instead.
    beyondBins = c >= 64;
    repaint();
}

void HarmonicSection::itemDragExit (const SourceDetails&)
{
    hoveredBin = -1;
    beyondBins = false;
    repaint();
}

void HarmonicSection::itemDropped (const SourceDetails& details)
{
    const int c = barIndexAt (details.localPosition.toFloat());
    hoveredBin = -1;
    beyondBins = false;
    const auto text = details.description.toString();
    if (text.startsWith ("mod:") && c >= 0 && c < 64)
        if (auto* assignStore = linkedStore())
        {
            const int source = payloadSource (text);
            // "mod:5" assigns source 5; an index outside 0..31 is ignored.
            if (source >= 0 && source < 32)
                assignStore->addRow (source, modBinId (c));
        }
    repaint();
}

//==============================================================================
void HarmonicSection::paintBars (juce::Graphics& g)
{
    // binRow and binOffset are read below, so they have to be up to date first.
    if (! binsValid)
        refreshModBins();
    auto* assignStore = linkedStore();
    // A copy, so that the modulation offsets move only the drawn bars and leave the stored
    // amplitudes alone: 0.9 with an offset of 0.3 shows as 1. The array holds 256 values, which is
    // also the largest zoom it can serve.
    float shown[256];
    std::copy (amplitudes, amplitudes + 256, shown);
    if (assignStore != nullptr)
        for (int i = 0; i < juce::jmin (zoom, 64); ++i)
            if (binRow[(size_t) i])
                shown[i] = juce::jlimit (0.0f, 1.0f, amplitudes[i] + binOffset[(size_t) i]);

    // The set being edited is painted last and in full, over a faint version of the other one.
    if (phaseShowing)
    {
        paintBarSet (g, shown, oscColour(), false);
        paintBarSet (g, phases, phaseColour, true);
    }
    else
    {
        paintBarSet (g, phases, phaseColour, false);
        paintBarSet (g, shown, oscColour(), true);
    }

    const auto cols = columnsFor (zoom);
    const float areaY = 61.0f, barH = (float) barHeight();
    const auto& edited = phaseShowing ? phases : shown;
    if (zoom == 16)
    {
        const auto font = cachedFont (fontKind::tabular, 8.0f, false, 0.0f);
        const auto colour = oscColour();
        const auto lum = colourLuminance (colour);
        // The usual contrast ratio of two luminances. It decides which of two inks reads better on
        // a number covered by its bar.
        const auto contrast = [lum] (juce::Colour c)
        {
            const auto l = colourLuminance (c);
            return (juce::jmax (l, lum) + 0.05) / (juce::jmin (l, lum) + 0.05);
        };
        const auto insideInk = contrast (ink) > contrast (onAccentText) ? ink : onAccentText;
        for (int i = 0; i < 16; ++i)
        {
            const float h = (barH - 2.0f * (float) cols.gap) * juce::jlimit (0.0f, 1.0f, edited[i]);
            const float top = areaY + barH - (float) cols.gap - h;
            // The number takes up 3 to 11 pixels below the top of the area; a bar that reaches to
            // within 5 pixels of that top counts as lying behind it.
            const bool inside = h >= 0.5f && areaY + 5.0f >= top;
            g.setFont (cachedFont (fontKind::tabular, 8.0f, inside, 0.0f));
            g.setColour (inside ? insideInk : dimText);
            g.drawText (juce::String (i + 1), juce::Rectangle<float> ((float) cols.x (i), areaY + 3.0f, (float) cols.width (i), 8.0f),
                        juce::Justification::centred, false);
        }
        juce::ignoreUnused (font);
    }

    if (assignStore != nullptr && ! phaseShowing && assignStore->selectedSource >= 0)
    {
        const float mid = areaY + 2.0f + (barH - 4.0f) / 2.0f;
        for (int i = 0; i < juce::jmin (zoom, 64); ++i)
        {
            if (! binRow[(size_t) i])
                continue;
            // A bin can be flagged without having a row for the selected source; it then gets no
            // marks.
            const auto* row = assignStore->findSelectedSourceRow (modBinId (i));
            if (row == nullptr)
                continue;
            const float colX = (float) cols.x (i), colW = (float) cols.width (i), gap = (float) cols.gap;
            // Height of the stored amplitude. The bar itself is drawn with the offset, so this
            // white line shows where it stands without modulation.
            const float top = areaY + barH - gap - (barH - 2.0f * gap) * juce::jlimit (0.0f, 1.0f, amplitudes[i]);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 191));
            g.fillRect (colX + gap, top - 0.75f, juce::jmax (colW - 2.0f * gap, 1.0f), 1.5f);
            g.setColour (withAlphaByte (black, 140));
            g.fillRect (colX + colW - 5.0f, areaY + 2.0f, 4.0f, barH - 4.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
            g.fillRect (colX + colW - 5.0f, mid - 0.5f, 4.0f, 1.0f);
            // A full depth reaches 2 pixels short of the slot's end. With a barH of 104, a depth
            // of 0.5 gives (50 - 2) * 0.5 = 24 pixels.
            const float length = ((barH - 4.0f) / 2.0f - 2.0f) * juce::jmin (std::abs (row->depth), 1.0f);
            // Positive depths extend up from the middle, negative ones down, and bipolar rows both
            // ways. The minimum height of 1.5 keeps a depth of zero visible.
            const float t = (row->depth > 0.0f || row->bipolar) ? mid - length : mid;
            const float b = (row->depth < 0.0f || row->bipolar) ? mid + length : mid;
            g.setColour (withAlphaByte (modSourceColour (row->modIdx), 230));
            g.fillRect (colX + colW - 4.5f, t, 3.0f, juce::jmax (b - t, 1.5f));
        }
    }

    // At a zoom of less than 64 a bin index can lie beyond the last drawn bar.
    if (hoveredBin >= 0 && hoveredBin < zoom)
    {
        g.setColour (withAlphaByte (amber, 230));
        g.drawRect (juce::Rectangle<float> ((float) cols.x (hoveredBin) - 0.5f, areaY - 0.5f, (float) cols.width (hoveredBin) + 1.0f, barH + 1.0f), 1.5f);
    }

    if (beyondBins)
    {
        // The notice covers the bars from the 65th on: at zoom 128 the pitch is 3, so it runs from
        // 200 to 392. When no such bars are shown, its width is limited to 0.
        const float l = 8.0f + (float) std::round (cols.pitch * 64.0);
        const juce::Rectangle<float> strip (l, areaY + 4.0f, juce::jmax (392.0f - l, 0.0f), 16.0f);
        g.setColour (withAlphaByte (black, 140));
        g.fillRect (strip);
        drawSoftBoldText (g, "MOD BINS 1-64", strip, juce::Justification::centred, amber,
                          cachedFont (fontKind::tabular, 8.0f, true, 0.06f));
    }
}

// Draws the first zoom values, so the array must hold at least that many. With full unset, the
// bars are dimmed to 0.22 and go without glow and highlights.
void HarmonicSection::paintBarSet (juce::Graphics& g, const float* values, juce::Colour colour, bool full)
{
    const float a = full ? 1.0f : 0.22f;
    const auto cols = columnsFor (zoom);
    const float areaY = 61.0f, barH = (float) barHeight(), gap = (float) cols.gap;
    for (int i = 0; i < zoom; ++i)
    {
        const float h = (barH - 2.0f * gap) * juce::jlimit (0.0f, 1.0f, values[i]);
        if (h < 0.5f)
            continue;
        const juce::Rectangle<float> bar ((float) cols.x (i) + gap, areaY + barH - gap - h,
                                          juce::jmax ((float) cols.width (i) - 2.0f * gap, 1.0f), h);
        if (full && i == 0 && ! phaseShowing)
            paintGlowAround (g, bar, 10.0f, 0.45f, colour);
        juce::ColourGradient fill (colour.withMultipliedAlpha (a), 0.0f, bar.getY(), colour.withMultipliedAlpha (0.18f * a),
                                   0.0f, bar.getBottom(), false);
        fill.addColour (0.45, colour.withMultipliedAlpha (0.55f * a));
        g.setGradientFill (fill);
        g.fillRect (bar);
        // The light edges along the top and left are 1 pixel thick and would swamp a bar narrower
        // than 3.
        if (full && bar.getWidth() >= 3.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (i == 0 ? 0.4f : 0.35f));
            g.fillRect (bar.getX(), bar.getY(), bar.getWidth(), 1.0f);
            g.setColour (juce::Colours::white.withAlpha (i == 0 ? 0.1f : 0.08f));
            g.fillRect (bar.getX(), bar.getY() + 1.0f, 1.0f, bar.getHeight() - 1.0f);
        }
    }
}

} // namespace varn
