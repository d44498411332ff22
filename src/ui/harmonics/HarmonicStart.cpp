// Where a note starts in the osc's wave: the start phase and its random spread, and the start
// positions the voices really used for the latest notes, read from the engine's note-start
// records without a lock (a record's sequence number tells a copy torn by a write).
#include "ui/harmonics/HarmonicSection.h"

#include "engine/voice/WaveGenerator.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Palette.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace
{
    const juce::Colour startYellow { 0xfffff2a8 };
    const juce::Colour centreGrey { 0xff4a453f };

    // Maps the wave onto a rectangle that holds two cycles side by side: p from 0 to 1 is the
    // first, 1 to 2 the second. It keeps a reference to the wave, so it must not outlive the paint
    // call that made it.
    struct Plot
    {
        juce::Rectangle<float> r;
        const WavePreview& wave;
        float half;

        float x (float p) const { return r.getX() + p * r.getWidth() / 2.0f; }
        // Values are divided by the wave's own peak, so a quiet wave fills the height as a loud
        // one does.
        float y (float v) const { return r.getCentreY() - juce::jlimit (-1.0f, 1.0f, v / wave.peak) * half; }
        // The clamp keeps a marker in the first cycle. With the left edge at 10, width 32 and p
        // 0.25 it lands on 14.5, the centre of a pixel column, where a 1 px line is sharp.
        float marker (float p) const
        {
            // Halves round away from zero, so a marker never sits a pixel left of its place.
            return std::round (juce::jlimit (0.0f, 1.0f, p) * r.getWidth() / 2.0f + r.getX()) + 0.5f;
        }
        float waveAt (float p) const { return y (wave.valueAt (p)); }
    };

    float startOf (const StartMarks& marks) { return palix::wrapPhase (marks.startDegrees / 360.0f); }

    void strokeWave (juce::Graphics& g, const Plot& plot, juce::Colour colour)
    {
        juce::Path path;
        for (int i = 0; i < 128; ++i)
        {
            // Dividing by 127 puts sample 0 on the left edge and sample 127 on the right one.
            const juce::Point<float> pt (plot.r.getX() + (float) i * plot.r.getWidth() / 127.0f, plot.y (plot.wave.sample[i]));
            if (i == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
        const auto joint = plot.wave.mode == 1 ? juce::PathStrokeType::mitered : juce::PathStrokeType::curved;
        g.setColour (colour.withAlpha ((juce::uint8) 56));
        g.strokePath (path, juce::PathStrokeType (3.6f, joint, juce::PathStrokeType::rounded));
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.3f, joint, juce::PathStrokeType::rounded));
    }

    void fillDot (juce::Graphics& g, float cx, float cy, float diameter)
    {
        g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
    }
} // namespace

void paintStartSpread (juce::Graphics& g, juce::Rectangle<float> plot, const StartMarks& marks, int cycle, float alpha)
{
    const float s = startOf (marks), d = juce::jlimit (0.0f, 1.0f, marks.spread);
    const int alphaByte = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f));
    g.setColour (withAlphaByte (accent, alphaByte));
    const auto x = [plot] (float p) { return plot.getX() + p * plot.getWidth() / 2.0f; };
    const float c = (float) cycle;
    const auto band = [&g, plot] (float from, float to, float minimum)
    { g.fillRect (from, plot.getY(), juce::jmax (to - from, minimum), plot.getHeight()); };
    // A range past the cycle's end wraps to its beginning: start 0.8 with spread 0.5 fills 0.8 to
    // 1.0 and 0 to 0.3. The unsplit band is at least 1 px wide, so a tiny spread still shows.
    if (s + d <= 1.0f)
        band (x (s + c), x (s + d + c), 1.0f);
    else
    {
        band (x (s + c), x (c + 1.0f), 0.0f);
        band (x (c), x (s + d - 1.0f + c), 0.0f);
    }
}

void paintStartGlyph (juce::Graphics& g, juce::Rectangle<float> r, const WavePreview& wave, const StartMarks& marks,
                      juce::Colour colour)
{
    const Plot plot { r, wave, r.getHeight() / 2.0f - 0.5f };
    if (juce::jlimit (0.0f, 1.0f, marks.spread) > 0.0f)
    {
        paintStartSpread (g, r, marks, 0, 0.3f);
        paintStartSpread (g, r, marks, 1, 0.12f);
    }
    strokeWave (g, plot, colour);

    const float s = startOf (marks);
    const float xs = plot.marker (s);
    g.setColour (juce::Colours::white);
    g.drawLine (xs, r.getY() - 1.0f, xs, r.getBottom() + 1.0f, 1.0f);
    fillDot (g, xs, plot.waveAt (s), 3.6f);

    // pollVoiceStarts sorts the newest note first, so the glyph marks that one alone, with a line
    // and a dot for up to eight unison voices.
    if (marks.notes != nullptr && marks.noteCount > 0)
    {
        g.setColour (startYellow);
        const auto& newest = marks.notes[0];
        for (int i = 0; i < juce::jmin (newest.count, 8); ++i)
        {
            const float p = newest.phases[i], xm = plot.marker (p);
            g.drawLine (xm, r.getY() - 1.0f, xm, r.getBottom() + 1.0f, 1.0f);
            fillDot (g, xm, plot.waveAt (p), 3.0f);
        }
    }
}

void paintStartScreen (juce::Graphics& g, juce::Rectangle<float> frame, juce::Rectangle<float> r, const WavePreview& wave,
                       const StartMarks& marks, juce::Colour colour, const std::function<void (juce::Graphics&)>& grid)
{
    const Plot plot { r, wave, r.getHeight() / 2.0f - 1.0f };
    if (juce::jlimit (0.0f, 1.0f, marks.spread) > 0.0f)
    {
        paintStartSpread (g, r, marks, 0, 0.2f);
        paintStartSpread (g, r, marks, 1, 0.07f);
    }
    // The grid has to lie over the spread bands but under the wave and the markers, so the caller
    // hands it in as a function.
    if (grid != nullptr)
        grid (g);
    if (r.getWidth() > 0.0f)
    {
        g.setColour (centreGrey);
        g.fillRect (r.getX(), std::floor (r.getCentreY()), r.getWidth(), 1.0f);
    }
    strokeWave (g, plot, colour);

    const float s = startOf (marks);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 31));
    // The same start one cycle later, drawn faintly: with s 0.25 it sits at 1.25 of the two
    // cycles.
    const float second = (s + 1.0f) * r.getWidth() / 2.0f + r.getX() + 0.5f;
    g.drawLine (second, r.getY(), second, r.getBottom(), 1.0f);

    const float xs = plot.marker (s);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    // The wider dark line goes first and leaves an edge around the white one, which keeps it
    // readable over the wave.
    g.drawLine (xs, frame.getY() + 1.0f, xs, frame.getBottom() - 1.0f, 3.4f);
    g.setColour (juce::Colours::white);
    g.drawLine (xs, frame.getY() + 1.0f, xs, frame.getBottom() - 1.0f, 1.5f);
    juce::Path handle;
    handle.addTriangle (xs - 3.5f, frame.getY() + 1.0f, xs + 3.5f, frame.getY() + 1.0f, xs, frame.getY() + 5.0f);
    g.fillPath (handle);
    fillDot (g, xs, plot.waveAt (s), 4.8f);

    if (marks.notes == nullptr)
        return;
    // Oldest first, so the newest note's brighter lines end up on top.
    for (int n = marks.noteCount - 1; n >= 0; --n)
    {
        const bool newest = n == 0;
        g.setColour (startYellow.withAlpha (newest ? 1.0f : 0.7f));
        const auto& note = marks.notes[n];
        for (int i = 0; i < juce::jmin (note.count, 8); ++i)
        {
            const float p = note.phases[i], xm = plot.marker (p);
            g.drawLine (xm, r.getY() + 4.0f, xm, r.getBottom() - 1.0f, newest ? 1.4f : 1.0f);
            if (newest)
                fillDot (g, xm, plot.waveAt (p), 4.0f);
        }
    }
}

//==============================================================================
StartMarks HarmonicSection::startMarks() const noexcept
{
    // The marks point into voiceStarts instead of copying it, so they hold for one paint and not
    // across a later poll.
    return { startPhase, startSpread, voiceStarts.data(), voiceStartCount };
}

// From here on pollVoiceStarts passes over records whose stamp is not above the current counter,
// even if their notes still sound.
void HarmonicSection::moveStartThreshold() noexcept
{
    startThreshold = processor.getVoiceActivity().stampCounter.load (std::memory_order_acquire);
}

// Takes one consistent copy of each row whose gate is open, sorts the copies newest first and
// repaints only if the set of notes changed. A note whose gate closes drops out, so its marks
// disappear at the next poll.
void HarmonicSection::pollVoiceStarts()
{
    struct Copy
    {
        int stamp = 0;
        VoiceStart start;
    };
    // Each row adds at most one entry and nothing checks keptCount against the size, so this must
    // be no shorter than activity.rows.
    std::array<Copy, 16> kept;
    int keptCount = 0;

    const auto& activity = processor.getVoiceActivity();
    for (const auto& row : activity.rows)
    {
        // An odd or changed sequence means a write was under way, so the row is read again. After
        // four failed tries it is left out until the next poll.
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const int sequence = row.sequence.load (std::memory_order_acquire);
            if ((sequence & 1) != 0)
                continue;
            if (row.gate.load (std::memory_order_relaxed) == 0)
                break;
            Copy copy;
            copy.stamp = row.stamp.load (std::memory_order_relaxed);
            const int unison = row.unisonCount[osc].load (std::memory_order_relaxed);
            float read[8];
            // Phases are stored as whole 65536ths of a cycle: 16384 reads as 0.25.
            for (int u = 0; u < 8; ++u)
                read[u] = (float) row.startPhase[osc * 8 + u].load (std::memory_order_relaxed) / 65536.0f;
            // The fence keeps the relaxed reads above from moving past the second look at the
            // sequence; without it a torn copy could pass as whole.
            std::atomic_thread_fence (std::memory_order_acquire);
            if (row.sequence.load (std::memory_order_relaxed) != sequence || row.gate.load (std::memory_order_relaxed) == 0)
                continue;
            if (copy.stamp <= startThreshold || unison < 1)
                break;
            copy.start.count = juce::jmin (unison, 8);
            std::copy (read, read + copy.start.count, copy.start.phases);
            kept[(size_t) keptCount++] = copy;
            break;
        }
    }
    std::sort (kept.begin(), kept.begin() + keptCount, [] (const Copy& a, const Copy& b) { return a.stamp > b.stamp; });

    bool changed = keptCount != voiceStartCount;
    // Stamps alone are compared, in sorted order; new phases under an old stamp would not cause a
    // repaint.
    for (int i = 0; i < keptCount && ! changed; ++i)
        changed = kept[(size_t) i].stamp != voiceStartKeys[(size_t) i];
    if (! changed)
        return;
    for (int i = 0; i < keptCount; ++i)
    {
        voiceStarts[(size_t) i] = kept[(size_t) i].start;
        voiceStartKeys[(size_t) i] = kept[(size_t) i].stamp;
    }
    voiceStartCount = keptCount;
    repaintGlyph();
    if (view == viewSettings)
        repaint (juce::Rectangle<int> (207, 61, 182, 48).getIntersection (getLocalBounds()));
}
} // namespace varn
