// The view of the SAMPLE / GRANULAR panel: the waveform (rendered once into an image), the
// markers and loop region, the grain cloud with its handles, the empty and missing states, and
// the animation of the newest note's playhead and grains.
#include "ui/osc/SamplePanel.h"

#include "engine/voice/ModSources.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// The third numbers, 0.08 and 20, equal the initial values of gSize and gDensity. Both ranges are
// used below to apply live modulation to those two values.
const palix::SkewedRange grainSizeRange { 0.005f, 0.5f, 0.08f };
const palix::SkewedRange grainDensityRange { 1.0f, 200.0f, 20.0f };

// The clamp lets callers pass a computed opacity without checking that it stays within 0 to 1.
juce::Colour withAlpha (juce::Colour c, float a) { return c.withAlpha (juce::jlimit (0.0f, 1.0f, a)); }

// The text broken at spaces into lines no wider than the width (a longer word stays whole on
// a line of its own), and the lines beyond the count joined into the last one.
juce::StringArray linesOfWidth (const juce::String& text, const juce::Font& font, float width, int count)
{
    // Greedy filling: each word joins the last line if the result still fits, otherwise it starts
    // a new line. Empty tokens are removed first, so runs of spaces collapse to one and blank text
    // gives an empty list.
    juce::StringArray words, lines;
    words.addTokens (text, " ", {});
    words.removeEmptyStrings();
    for (const auto& word : words)
    {
        const auto joined = lines.isEmpty() ? word : lines[lines.size() - 1] + " " + word;
        // Once count lines exist, words are appended whatever the width, so no text is lost and
        // the caller must cope with a last line that is too wide. With a count of 2 and five words
        // that each fill a line, line one holds the first word and line two the other four.
        if (! lines.isEmpty() && (glyphFallbackLineWidth (font, joined) <= width || lines.size() >= count))
            lines.set (lines.size() - 1, joined);
        else
            lines.add (word);
    }
    return lines;
}
} // namespace

float SamplePanel::effectiveStart() const noexcept
{
    // The live value is an offset in the same 0..1 units as the marker, and the sum is clamped to
    // the sample's ends: a stored 0.9 with an offset of 0.3 draws at 1.0.
    const float m = poll.value (liveEntry::sstart);
    return juce::jlimit (0.0f, 1.0f, m != 0.0f ? sStart + m : sStart);
}

float SamplePanel::effectivePos() const noexcept
{
    const float m = poll.value (liveEntry::gpos);
    return juce::jlimit (0.0f, 1.0f, m != 0.0f ? gPos + m : gPos);
}

float SamplePanel::effectiveSpray() const noexcept { return withLiveUnit (gSpray, poll.value (liveEntry::gspray)); }

float SamplePanel::effectiveSize() const noexcept
{
    // Size is modulated through its skewed range instead of by plain addition. With no modulation
    // the stored value is returned untouched, without passing through the range; effectiveDensity
    // does the same.
    const float m = poll.value (liveEntry::gsize);
    return m != 0.0f ? palix::applyModSkewed (gSize, m, grainSizeRange) : gSize;
}

float SamplePanel::effectiveDensity() const noexcept
{
    const float m = poll.value (liveEntry::gdensity);
    return m != 0.0f ? palix::applyModSkewed (gDensity, m, grainDensityRange) : gDensity;
}

//==============================================================================
void SamplePanel::paintMarkerLine (juce::Graphics& g, juce::Colour c, float x, float alpha, float t) const
{
    // A marker is two rectangles: a halo 2t + 1 wide at a quarter of the opacity, then the line
    // itself on top. Both start at y 22 and stop two pixels short of the view's bottom edge, since
    // the view begins at y 20.
    const float h = viewHeight() - 4.0f;
    g.setColour (withAlpha (c, alpha / 4.0f));
    g.fillRect (x - t, 22.0f, 2.0f * t + 1.0f, h);
    g.setColour (withAlpha (c, alpha));
    g.fillRect (x - t / 2.0f, 22.0f, t, h);
}

void SamplePanel::paintViews (juce::Graphics& g, juce::Colour c)
{
    const float W = viewWidth(), viewH = viewHeight(), waveH = waveHeight();
    // The empty view sets its own clip and draws its own file-drag frame, because this return
    // skips both of those below.
    if (sample == nullptr)
        return paintEmptyView (g, c, W, viewH);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (1.0f, 21.0f, std::max (W - 2.0f, 0.0f), std::max (viewH - 2.0f, 0.0f)).toNearestInt());

    // The loop region or the spray band.
    if (! granular && std::lround (sLoopMode) != 0)
    {
        // The loop markers may be stored in either order, so the band is built from the smaller to
        // the larger; a crossed pair would otherwise give a negative width.
        const float a = normToX (std::min (sLoopStart, sLoopEnd)), b = normToX (std::max (sLoopStart, sLoopEnd));
        g.setColour (withAlpha (c, 0.1f));
        g.fillRect (a, 21.0f, b - a, viewH - 2.0f);
    }
    else if (granular)
    {
        // Spray is the full width of the band, centred on the position: position 0.5 with spray
        // 0.2 covers 0.4 to 0.6. The band is at least one pixel wide, so zero spray still shows.
        const float pos = effectivePos(), spray = effectiveSpray();
        const float a = normToX (pos - spray / 2.0f), b = normToX (pos + spray / 2.0f);
        g.setColour (withAlpha (c, 0.1f));
        g.fillRect (a, 21.0f, std::max (b - a, 1.0f), viewH - 2.0f);
    }

    const bool reversed = sReverse > 0.5f;
    // This must be the same width formula as in renderWaveformImage, or the cached image would
    // never match and would be rendered again on every paint. It is two image pixels per unit: a
    // 236-wide view gives 456 columns.
    const int imageWidth = std::max ((int) std::ceil (2.0f * (W - 8.0f)), 1);
    if (! waveform.isValid() || waveSampleId != sample->id || waveReversed != reversed || waveform.getWidth() != imageWidth)
        renderWaveformImage();
    // Images are drawn with the context's current opacity, which the band above may have left at
    // 0.1; without this reset the waveform would nearly vanish.
    g.setOpacity (1.0f);
    g.drawImage (waveform, { 4.0f, 32.0f, W - 8.0f, waveH }, juce::RectanglePlacement::stretchToFit);

    if (granular)
        paintGrainView (g, c, W, viewH, waveH);
    else
        paintSampleView (g, c, W, viewH, waveH);

    if (fileDragOver)
    {
        g.setColour (withAlphaByte (c, 0xcc));
        g.drawRect (juce::Rectangle<float> (1.5f, 21.5f, std::max (W - 3.0f, 0.0f), std::max (viewH - 3.0f, 0.0f)), 1.0f);
    }
    if (modDropTarget.isNotEmpty())
    {
        g.setColour (withAlphaByte (accent, 0xe6));
        g.drawRect (juce::Rectangle<float> (1.0f, 21.0f, std::max (W - 2.0f, 0.0f), std::max (viewH - 2.0f, 0.0f)), 1.5f);
        // Only the end of the target's name is compared, so whatever precedes it does not matter.
        // The matching handle gets an outline in addition to the frame around the view.
        if (modDropTarget.endsWith ("gsize"))
            g.drawRect (sizeHandleRect().expanded (2.0f), 1.5f);
        else if (modDropTarget.endsWith ("gspray"))
            g.drawRect (sprayHandleRect().expanded (2.0f), 1.5f);
    }
}

void SamplePanel::paintSampleView (juce::Graphics& g, juce::Colour c, float W, float viewH, float waveH)
{
    if (std::lround (sLoopMode) != 0)
    {
        for (const int h : { loopStartHandle, loopEndHandle })
        {
            const float x = handleX (h);
            paintMarkerLine (g, c, x, 0.7f, 1.0f);
            // The short bars at top and bottom run right from the loop start and left from the
            // loop end, so the two markers read as brackets.
            const float from = h == loopStartHandle ? x : x - 4.0f;
            g.setColour (withAlpha (c, 0.8f));
            g.fillRect (from, 22.0f, 4.0f, 1.0f);
            g.fillRect (from, 20.0f + viewH - 3.0f, 4.0f, 1.0f);
        }
    }
    const float x = normToX (sStart);
    paintMarkerLine (g, c, x, 1.0f, 1.4f);
    // The modulated start is a second, fainter line; the full-strength line and its flag stay at
    // the stored value.
    if (poll.value (liveEntry::sstart) != 0.0f)
        paintMarkerLine (g, c, normToX (effectiveStart()), 0.6f, 0.8f);
    juce::Path flag;
    flag.addTriangle (x, 22.0f, x + 5.0f, 22.0f, x, 27.0f);
    g.setColour (c);
    g.fillPath (flag);

    static const char* const modes[] { "ONE-SHOT", "FWD", "PING" };
    // The same rounding as the loop tests above, clamped so that the index stays inside the three
    // names.
    const auto modeText = modes[juce::jlimit (0, 2, (int) std::lround (sLoopMode))];
    g.setFont (fontForText (cachedFont (fontKind::barlow, 8.0f, true, 0.04f), modeText));
    g.setColour (dimText);
    g.drawText (modeText, juce::Rectangle<float> (5.0f, 22.0f, std::max (W - 10.0f, 0.0f), 8.0f), juce::Justification::topRight,
                false);

    if (playheadPx >= 0)
    {
        g.setColour (withAlpha (ink, 0.85f));
        g.fillRect ((float) playheadPx, 32.0f, 1.0f, waveH);
    }
}

void SamplePanel::paintGrainView (juce::Graphics& g, juce::Colour c, float, float, float waveH)
{
    const float size = effectiveSize();
    const auto b = grainBox (effectivePos(), size);
    // D is the number of grains that overlap: density times size, so 20 per second at 0.08 s gives
    // 1.6. The lower limit of 1 also keeps the divisions by D below valid.
    const float D = juce::jlimit (1.0f, 16.0f, effectiveDensity() * size);
    const int s = (int) std::lround (gShape);

    // One window is the main grain, so D = 1.6 rounds up to 2 and leaves one ghost; there are
    // never more than three. Each ghost sits one grain interval further left, and the farthest is
    // drawn first.
    const int ghosts = std::min ((int) std::ceil (D), 4) - 1;
    g.setColour (withAlphaByte (c, 0x1a));
    for (int k = ghosts; k >= 1; --k)
        g.strokePath (grainWindowPath (b.translated (-(float) k * b.getWidth() / D, 0.0f), s, false), juce::PathStrokeType (1.0f));

    g.setColour (withAlphaByte (c, 0x29));
    g.fillPath (grainWindowPath (b, s, true));
    g.setColour (withAlphaByte (c, 0xe6));
    g.strokePath (grainWindowPath (b, s, false), juce::PathStrokeType (1.2f));

    const float step = b.getWidth() / D;
    // Ticks mark grain onsets along the box and are left out when they would be closer than two
    // pixels. The half pixel in the loop's limit keeps a tick at the right edge from being lost to
    // rounding.
    if (step >= 2.0f)
    {
        g.setColour (withAlpha (c, 0.55f));
        int ticks = 0;
        for (float x = b.getX(); x <= b.getRight() + 0.5f && ticks < 24; x += step, ++ticks)
            g.fillRect (x - 0.5f, 29.0f + waveH, 1.0f, 3.0f);
    }

    for (const int h : { sizeHandle, sprayHandle })
    {
        const auto r = h == sizeHandle ? sizeHandleRect() : sprayHandleRect();
        g.setColour (dragHandle == h ? c : withAlphaByte (c, 0xbf));
        g.fillRect (r);
        g.setColour (bedBot);
        g.drawRect (r, 0.6f);
    }

    paintMarkerLine (g, c, normToX (gPos), 1.0f, 1.4f);
    if (poll.value (liveEntry::gpos) != 0.0f)
        paintMarkerLine (g, c, normToX (effectivePos()), 0.6f, 0.8f);

    g.setColour (withAlphaByte (ink, 0xcc));
    for (int i = 0; i < 32; ++i)
    {
        const int x = grainPx[(size_t) i];
        if (x < 0)
            continue;
        // The row depends only on the slot, so a grain moves sideways without jumping up or down.
        // The factor runs from -5 to 5 and scatters neighbours: slots 0, 1 and 2 get -5, 2 and -2.
        // The last 1.5 centres the three-pixel dot.
        const float y = (float) (((7 * i) % 11) - 5) * (waveH / 14.0f) + 32.0f + waveH / 2.0f - 1.5f;
        g.fillEllipse ((float) x - 1.5f, y, 3.0f, 3.0f);
    }
}

void SamplePanel::paintEmptyView (juce::Graphics& g, juce::Colour c, float W, float viewH) const
{
    const bool missing = processor.isOperatorSampleMissing (osc);
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 20.0f, W, viewH).toNearestInt());
    if (missing)
    {
        g.setColour (withAlpha (amber, 0.07f));
        // Each stripe leans right by the view's height, so the first one starts that far left of
        // the edge; starting at 0 would leave the upper left corner bare.
        for (float x = -viewH; x < W; x += 9.0f)
            g.drawLine (x, 20.0f + viewH, x + viewH, 20.0f, 3.0f);
    }
    // A refusal counts only while the processor also reports the sample as missing; otherwise the
    // texts for an empty slot are shown.
    const bool refused = missing && refusal.isNotEmpty();
    drawTabularText (g, refused ? "REFUSED FILE" : missing ? "MISSING FILE" : "NO FILE",
                     { 0.0f, 28.0f, W, std::max (viewH / 2.0f, 0.0f) }, juce::Justification::centred, 8.0f,
                     missing ? amber : softText, 0.12f);
    const float secondY = 20.0f + viewH / 2.0f + 2.0f;
    if (refused)
    {
        // The loader's reason, on as many lines as the lower half holds; a line that is still
        // too wide is narrowed, never cut.
        const auto font = cachedFont (fontKind::tabular, 8.0f, false, 0.06f);
        const float width = std::max (W - 12.0f, 0.0f), pitch = 10.0f;
        // The number of ten-pixel lines that fit below the heading, at least one: a view height of
        // 80 leaves 36 pixels, so three lines.
        const int room = std::max (1, (int) ((20.0f + viewH - 2.0f - secondY) / pitch));
        const auto lines = linesOfWidth (refusal, font, width, room);
        for (int i = 0; i < lines.size(); ++i)
            drawFittedGlyphFallbackLine (g, lines[i], { 6.0f, secondY + pitch * (float) i, width, 12.0f },
                                         juce::Justification::centred, withAlpha (amber, 0.8f), font);
    }
    else
    {
        juce::String second = "CLICK OR DROP A WAV / AIFF / FLAC";
        if (missing)
        {
            const auto path = processor.getOperatorSampleRef (osc).path;
            // Cutting at both kinds of separator leaves the bare file name for Windows and Unix
            // paths alike; a path without separators is kept whole.
            second = outsidenames::markControls (
                         path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false).toUpperCase())
                     + juce::String::fromUTF8 (" \xc2\xb7 SILENT");
        }
        drawTabularText (g, second, { 0.0f, secondY, W, 12.0f }, juce::Justification::centred, 8.0f,
                         missing ? withAlpha (amber, 0.8f) : dimText, 0.06f);
    }
    if (fileDragOver)
    {
        g.setColour (withAlpha (c, 0.8f));
        g.drawRect (juce::Rectangle<float> (1.5f, 21.5f, std::max (W - 3.0f, 0.0f), std::max (viewH - 3.0f, 0.0f)), 1.0f);
    }
}

//==============================================================================
void SamplePanel::renderWaveformImage()
{
    const float W = viewWidth(), waveH = waveHeight();
    const int w = std::max ((int) std::ceil (2.0f * (W - 8.0f)), 1);
    const int h = std::max ((int) std::ceil (2.0f * waveH), 1);
    waveform = juce::Image (juce::Image::ARGB, w, h, true);
    const bool reversed = sReverse > 0.5f;
    // The cache keys are stored before the early return, so a sample of length zero keeps its
    // transparent image instead of being rendered again on each paint.
    waveReversed = reversed;
    waveSampleId = sample != nullptr ? sample->id : 0;
    if (sample == nullptr || sample->length == 0)
        return;

    // The 64-bit type keeps the product of column and length from overflowing on long samples.
    const auto N = (juce::int64) sample->length;
    std::vector<std::pair<float, float>> columns ((size_t) w, { 0.0f, 0.0f });
    float peak = 1.0e-6f;
    for (int c = 0; c < w; ++c)
    {
        const auto s = c * N / w;
        // Each column covers at least one frame, even when the sample has fewer frames than the
        // image has columns; neighbouring columns then repeat a frame.
        const auto e = std::min (N, std::max (s + 1, (juce::int64) (c + 1) * N / w));
        // Limits the work on long samples: a column of 10000 frames is read at every 39th, about
        // 257 reads per channel. Peaks between those frames are not seen. Below 512 frames the
        // stride is 1.
        const auto stride = std::max<juce::int64> ((e - s) / 256, 1);
        // Starting from zero makes every bar reach the centre line, and all channels merge into
        // one outline.
        float lo = 0.0f, hi = 0.0f;
        for (int ch = 0; ch < sample->channels; ++ch)
        {
            const float* data = sample->channelData (ch);
            for (auto i = s; i < e; i += stride)
            {
                lo = std::min (lo, data[i]);
                hi = std::max (hi, data[i]);
            }
        }
        columns[(size_t) (reversed ? w - 1 - c : c)] = { lo, hi };
        peak = std::max ({ peak, -lo, hi });
    }

    const float half = (float) h / 2.0f;
    // The loudest peak fills the height less a one-pixel margin, but peaks under 0.25 are not
    // enlarged further: a peak of 0.1 reaches 40 percent of that height, so quiet samples still
    // look quiet.
    const float scale = (half - 1.0f) / std::max (peak, 0.25f);
    juce::Graphics g (waveform);
    g.setColour (withAlphaByte (operatorColour (osc), 0x9e));
    for (int c = 0; c < w; ++c)
    {
        const auto [lo, hi] = columns[(size_t) c];
        const float top = half - scale * hi;
        g.fillRect ((float) c, top, 1.0f, std::max (half - scale * lo - top, 1.0f));
    }
}

//==============================================================================
void SamplePanel::tickAnimation()
{
    PALIXAudioProcessor::SamplePlayheads heads;
    const bool fresh = processor.readSamplePlayheads (heads);
    const float span = viewWidth() - 8.0f, waveH = waveHeight();
    const auto pixelOf = [&] (float v) {
        // Maps 0..1 to whole panel pixels, inset by four: 0.5 in a 236-wide view gives 118. A
        // negative value, or no sample, becomes -1, which the paint code skips.
        return sample != nullptr && v >= 0.0f ? (int) std::floor (span * juce::jlimit (0.0f, 1.0f, v) + 4.0f) : -1;
    };
    juce::Rectangle<int> dirty;
    const auto strip = [waveH] (int x) { return juce::Rectangle<int> (x - 3, 30, 7, (int) waveH + 4); };
    // Both the old and the new strip are marked for repainting, so the mark left behind is erased.
    // A mark that stays on its pixel costs nothing.
    const auto moveTo = [&] (int& stored, int x) {
        if (x == stored)
            return;
        if (x >= 0)
            dirty = dirty.isEmpty() ? strip (x) : dirty.getUnion (strip (x));
        if (stored >= 0)
            dirty = dirty.isEmpty() ? strip (stored) : dirty.getUnion (strip (stored));
        stored = x;
    };
    // Without a fresh reading the stored pixels stay as they are.
    if (! fresh)
        return;
    // In an operator's row, entry 0 is the sample playhead and entries 1 to 32 are the grains.
    const auto* row = heads.values[osc];
    if (granular)
        for (int i = 0; i < 32; ++i)
            moveTo (grainPx[(size_t) i], pixelOf (row[1 + i]));
    else
        moveTo (playheadPx, pixelOf (row[0]));
    if (! dirty.isEmpty())
        repaint (dirty);
}

void SamplePanel::syncAnimationTimer()
{
    const bool visible = visibleWithParents (*this);
    // The timer also runs on while a mark is still on screen after the flag clears, so that a
    // later tick can remove it. Once stopped, it cannot restart itself: this has to be called
    // again when a note starts or the panel is shown.
    bool moving = processor.voiceKeyFlag.load (std::memory_order_relaxed) || playheadPx >= 0;
    for (const int x : grainPx)
        moving = moving || x >= 0;
    if (visible && moving)
    {
        if (! isTimerRunning())
            startTimer (33);
    }
    else if (isTimerRunning())
        stopTimer();
}

void SamplePanel::timerCallback()
{
    // The tick comes first so that the check sees the new positions and can stop the timer in the
    // same callback in which the last mark goes.
    tickAnimation();
    syncAnimationTimer();
}
} // namespace varn
