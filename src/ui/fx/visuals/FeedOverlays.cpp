// The feed panel's overlays for state only some units have: the flashes that run over the
// echoes of DELAY and REVERB after a hit, the STUTTER unit's captured slice and play head,
// and the tuned RESONATOR's ringing notes with their numerals and the input filter's
// handle. The unit records behind the last two are read through the views the strip sets;
// the panel only loads from them.
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxSlot.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
const juce::Colour inkDim { 0xFFA59E98 };
const juce::Colour ink { 0xFFE2DDD9 };
const juce::Colour inkLight { 0xFFC3BDB8 };

// A NaN comes out as 0, because both comparisons with it are false and the argument order then
// picks the 0.0f. Keep that order if this is rewritten.
float clamp01 (float v) noexcept { return std::max (0.0f, std::min (v, 1.0f)); }
bool positive (Rect r) noexcept { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

// White is given the colour's own alpha before mixing, so a translucent colour gets lighter
// without becoming more opaque.
juce::Colour brightened (juce::Colour c, float k) noexcept
{
    return c.interpolatedWith (juce::Colours::white.withAlpha (c.getFloatAlpha()), clamp01 (k));
}

// Rounds to the nearest integer, but gives 0 for NaN, infinity or a magnitude of ten million or
// more, since casting such a float to int could be undefined.
int nearestInt (float v) noexcept
{
    const float r = std::nearbyint (v);
    return std::abs (r) < 1.0e7f ? (int) r : 0;
}

// Written as a negated comparison so that a NaN in p9 counts as tuned.
bool tunedResonator (const UnitSnapshot& s) noexcept { return ! (s.p9 >= 0.5f); }

// A fixed jitter 0..1 for grain i of a repeat in the other row.
float grainJitter (int i) noexcept
{
    // The arithmetic is unsigned so that the multiplications wrap with a defined result. The same
    // i gives the same jitter on every repaint, so the bars do not flicker.
    uint32_t u = ((uint32_t) (i + 1) * 0x9E3779B1u) ^ 0x45752u;
    u ^= u >> 15;
    u *= 0x85EBCA77u;
    u ^= u >> 13;
    u *= 0xC2B2AE3Du;
    return (float) ((u & 0xFFFFFFu) ^ (u >> 16)) / 16777216.0f;
}

// Paints two widening translucent halos and then the bar itself, all driven by the square root of
// the intensity so that faint flashes still show. For x = 0.25, s is 0.5: the outer halo has alpha
// 0.07 and reaches 4.5 px sideways and 3 px up and down, and the bar has alpha 0.725.
void glowBar (juce::Graphics& g, Rect r, float x, juce::Colour barColour, juce::Colour accent)
{
    if (x < 0.004f || r.isEmpty())
        return;
    const float s = std::sqrt (x);
    g.setColour (withAlpha (accent, 0.14f * s));
    g.fillRoundedRectangle (r.expanded (3.0f * s + 3.0f, 2.0f * s + 2.0f), 3.0f);
    g.setColour (withAlpha (accent, 0.32f * s));
    g.fillRoundedRectangle (r.expanded (1.5f, 1.0f), 1.5f);
    g.setColour (withAlpha (brightened (barColour, 0.6f * s), std::min (1.0f, 0.55f * s + 0.45f)));
    g.fillRect (r);
}

// The numeral index in paintRingingNotes is clamped to 0..4 to fit these five entries, so change
// both together.
const char* const romanNumerals[] = { "I", "II", "III", "IV", "V" };
} // namespace

//==============================================================================
StutterPlayState FeedPanel::stutterPlayFor (const SlotFeedFrame& frame) const
{
    StutterPlayState p;
    const auto& d = scene.data;
    if (visualKind() != visual::stutter || stutterRecord == nullptr || d.slots.empty() || ! positive (d.sliceLane))
        return p;
    const auto& r = *stutterRecord;
    // Relaxed loads make each value whole but give no order between them, so the flags, position
    // and bins may belong to slightly different moments. Nothing below may depend on two fields
    // matching exactly.
    constexpr auto relaxed = std::memory_order_relaxed;
    p.captured = r.captureCount.load (relaxed) != 0;
    p.flags = r.status.load (relaxed);
    p.active = r.state.load (relaxed) != 0;
    p.steps = palix::fx::levelToLedSteps (liveOut (frame));
    const float position = r.cellProgress.load (relaxed);
    const auto& lane = d.sliceLane;
    // Each window takes half the lane, and bit 0 of the flags selects the second half. With a lane
    // at x = 10, 200 wide, progress 0.5 and the bit set, the head lands at 10 + 100 * 1.5 = 160.
    p.headX = nearestInt (lane.getX()
                          + lane.getWidth() * 0.5f * (clamp01 (position) + ((p.flags & 1u) != 0 ? 1.0f : 0.0f)));
    bool silent = true;
    for (size_t i = 0; i < p.envelope.size(); ++i)
    {
        p.envelope[i] = r.bins[i].load (relaxed);
        silent = silent && p.envelope[i] == 0;
    }
    // Folds the bins in order into one value, so a change in the envelope shows up as a change in
    // the digest. paintStutterSlice draws the slice only when the digest is non-zero.
    if (p.captured)
    {
        uint64_t h = 0x14650fb0739d0383ull;
        for (auto b : p.envelope)
        {
            h ^= (uint64_t) b + 1u;
            h *= 0x100000001b3ull;
        }
        p.digest = h;
    }
    // With the output at zero steps the head would have no opacity anyway. A captured but all-zero
    // slice with bit 4 set falls back to the default state; without a capture, headX = -1 makes
    // the painter skip the head, and cleared flags rule out the flat line and select the first
    // row.
    if (p.steps == 0)
    {
        if (p.captured && (p.flags & 16u) != 0 && silent)
            return {};
        if (! p.captured)
        {
            p.headX = -1;
            p.flags = 0;
        }
    }
    return p;
}

// Fills the front of out with the notes loud enough to show and returns how many there are;
// entries past that count are not meaningful. Each note is either tied to a note already drawn in
// the scene or given its own x position.
int FeedPanel::ringingNotesFor (std::array<RingingNote, 33>& out) const
{
    const auto& d = scene.data;
    if (visualKind() != visual::resonator || ! tunedResonator (snapshot) || engineRecord == nullptr
        || ! positive (d.resPlot))
        return 0;
    palix::fx::ResonatorDisplay record;
    if (! engineRecord->read (record))
    {
        out = ringing; // keep what shows until a whole record can be read
        return ringingCount;
    }
    // The limit of 33 is the capacity of out, so the writes below cannot run past it whatever
    // count the record holds.
    const int n = juce::jlimit (0, 33, (int) record.count);
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const float pitch = record.pitches[i];
        const int steps = palix::fx::levelToLedSteps (record.levels[i]);
        // Notes below one level step are dropped, as are zero, negative and NaN pitches. The rest
        // are packed together, so a position in out need not equal the index in the record.
        if (steps < 1 || ! (pitch > 0.0f))
            continue;
        RingingNote note;
        note.pitch = pitch;
        note.steps = steps;
        if (! d.defaultNoteShown)
        {
            // The drawn note at the same index is tried first, with a tolerance of 0.3 semitone,
            // so notes of nearly equal pitch keep their own partners.
            if (i < (int) d.resNotes.size() && std::abs (d.resNotes[(size_t) i].pitch - pitch) <= 0.3f)
                note.match = i;
            else
            {
                // Otherwise the nearest drawn note within 0.3 semitone wins, and a later one wins
                // a tie. Pitch 60.2 against drawn notes 60.0 and 60.25 first takes the one 0.2
                // away, then the one 0.05 away.
                float best = 0.3f;
                for (int k = 0; k < (int) d.resNotes.size(); ++k)
                {
                    const float apart = std::abs (d.resNotes[(size_t) k].pitch - pitch);
                    if (apart <= best)
                    {
                        best = apart;
                        note.match = k;
                    }
                }
            }
        }
        // Pitch is a MIDI note number, so 69 gives 440 Hz and 81 gives 880 Hz. Storing twice the x
        // position keeps half-pixel precision in an int: x = 101.3 becomes 203 and is painted at
        // 101.5.
        if (note.match < 0)
            note.doubleX = nearestInt (2.0f * logFreqToX (d.resPlot, 440.0f * std::pow (2.0f, (pitch - 69.0f) / 12.0f)));
        out[(size_t) count++] = note;
    }
    return count;
}

//==============================================================================
void FeedPanel::paintEchoFlashes (juce::Graphics& g)
{
    const int k = visualKind();
    // The range test relies on the delay and reverb kinds being consecutive values, with delay
    // first and reverbFileIr last.
    if (pingCount == 0 || k < visual::delay || k > visual::reverbFileIr)
        return;
    const auto& d = scene.data;
    const Rect X = k == visual::delay ? scene.plot : d.decayPlot;
    if (X.isEmpty())
        return;
    juce::Graphics::ScopedSaveState clip (g);
    // Clips only sideways to the plot. The full panel height stays open so that glows can spill
    // above and below it.
    g.reduceClipRegion (Rect (X.getX(), 0.0f, X.getWidth(), (float) getHeight()).getSmallestIntegerContainer());

    if (k == visual::delay)
    {
        for (const auto& rep : d.repeats)
        {
            glowBar (g, rep.rightBar, repeatIntensity (rep, true), inkLight, accent);
            glowBar (g, rep.leftBar, repeatIntensity (rep, false), accent, accent);
        }
        return;
    }

    const auto& level = d.colLevel;
    // The three column arrays are indexed together, one entry per pixel column, so the tops and
    // bottoms must be at least as long as the levels.
    if (level.empty() || d.colTop.size() < level.size() || d.colBottom.size() < level.size())
        return;
    // The flash spreads over 7 % of the plot width but no less than 4 px: a 300 px plot gives 21,
    // a 50 px plot gives 4.
    const float sigma = std::max (4.0f, 0.07f * d.decayPlot.getWidth());
    const juce::Colour column = brightened (accent, 0.2f), cap = brightened (accent, 0.55f),
                       glow = brightened (accent, 0.3f);
    for (int i = 0; i < pingCount; ++i)
    {
        float h = 0.0f, v = 0.0f;
        if (! reverbPingAt (pings[(size_t) i], h, v) || v < 0.004f)
            continue;
        float strongest = 0.0f;
        int strongestColumn = -1;
        // Only columns within three sigma of the ping are visited, limited to the array. A ping
        // far outside the plot gives an empty range, leaves strongestColumn at -1 and so draws no
        // glow.
        const int first = std::max (0, (int) std::floor (h - 3.0f * sigma - d.decayPlot.getX()));
        const int last = std::min ((int) level.size() - 1, (int) std::ceil (h + 3.0f * sigma - d.decayPlot.getX()));
        for (int j = first; j <= last; ++j)
        {
            const float x = d.decayPlot.getX() + (float) j;
            if (std::abs (x + 0.5f - h) > 3.0f * sigma)
                continue;
            const float z = (x + 0.5f - h) / sigma;
            // A bell curve around the ping, scaled by the ping's strength and the column's own
            // level, so quiet parts of the tail light up less. The power of 0.7 then lifts the
            // weak values: 0.25 becomes about 0.38.
            const float base = std::exp (-z * z / 2.0f) * v * level[(size_t) j];
            if (base < 0.004f)
                continue;
            const float E = std::pow (base, 0.7f);
            const float top = d.colTop[(size_t) j], bottom = d.colBottom[(size_t) j];
            g.setColour (withAlpha (column, 0.42f * E));
            g.fillRect (x, top, 1.0f, std::max (bottom - top, 0.0f));
            g.setColour (withAlpha (cap, std::min (1.2f * E, 1.0f)));
            g.fillRect (x, top - 1.4f, 1.0f, 2.8f);
            // For this kind the lower edge gets a cap as well, and the glow below is centred
            // between top and bottom instead of on the top edge.
            if (k == visual::reverbFileIr)
                g.fillRect (x, bottom - 1.4f, 1.0f, 2.8f);
            if (E > strongest)
            {
                strongest = E;
                strongestColumn = j;
            }
        }
        if (strongestColumn >= 0)
        {
            const auto j = (size_t) strongestColumn;
            const float y = k == visual::reverbFileIr ? 0.5f * (d.colTop[j] + d.colBottom[j]) : d.colTop[j];
            const float radius = 1.6f * sigma;
            juce::ColourGradient gradient (withAlpha (glow, 0.45f * strongest), h, y, glow.withAlpha (0.0f), h + radius, y,
                                           true);
            g.setGradientFill (gradient);
            g.fillEllipse (h - radius, y - radius, 2.0f * radius, 2.0f * radius);
        }
    }
}

void FeedPanel::paintStutterSlice (juce::Graphics& g)
{
    const auto& p = stutterPlay;
    const auto& d = scene.data;
    if (visualKind() != visual::stutter || ! p.active || ! positive (d.sliceLane))
        return;
    const float c = d.sliceLane.getY() + d.sliceLane.getHeight() / 2.0f;
    const int row = (p.flags & 1u) != 0 ? 1 : 0;
    const Rect current = d.slotRows[(size_t) row];

    if (p.captured && p.digest != 0)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 33));
        g.fillRect (current.getX(), current.getY() + 1.0f, current.getWidth(), std::max (current.getHeight() - 2.0f, 0.0f));
        juce::Path here, other;
        for (const auto& rep : d.slots)
        {
            const bool inRow = rep.window == row;
            // Slots in the row now playing are all drawn, while those in the other row appear only
            // if they fire.
            if (! inRow && ! rep.fires)
                continue;
            const size_t grains = std::min (rep.grainX.size(), rep.grainPhase.size());
            for (size_t i = 0; i < grains; ++i)
            {
                const float phase = rep.grainPhase[i];
                float o;
                if (inRow)
                {
                    // The phase picks one of 64 envelope bins: 0.5 gives bin 32, and 1.0 would
                    // give 64 and is held at 63.
                    const int bin = juce::jlimit (0, 63, (int) (64.0f * phase));
                    o = std::max (d.sliceGain * rep.gain * (float) p.envelope[(size_t) bin] / 255.0f, 0.8f);
                }
                else
                    o = std::max ((0.8f * std::exp (-2.6f * phase) + 0.2f) * (0.62f + 0.38f * grainJitter ((int) i))
                                      * d.sliceGain * rep.gain,
                                  0.8f);
                (inRow ? here : other).addRectangle (rep.grainX[i] - 0.8f, c - o, 1.6f, 2.0f * o);
            }
        }
        // Each row is filled as a single path, so overlapping grains do not add up their opacity.
        g.setColour (accent);
        g.fillPath (here);
        g.setColour (accent.withAlpha ((juce::uint8) 89));
        g.fillPath (other);
    }
    else if ((p.flags & 2u) != 0 && (p.flags & 8u) != 0)
    {
        g.setColour (inkDim.withAlpha ((juce::uint8) 204));
        g.fillRect (current.getX() + 1.0f, c - 0.5f, std::max (current.getWidth() - 2.0f, 0.0f), 1.0f);
    }

    if (p.headX >= 0)
    {
        // Opacity follows the output level in 32 steps and drops to 40 % when bit 2 is clear: 16
        // steps then give 0.2.
        const float h = (float) juce::jlimit (0, 32, p.steps) / 32.0f * ((p.flags & 4u) != 0 ? 1.0f : 0.4f);
        const float x = (float) p.headX;
        g.setColour (withAlpha (ink, 0.45f * h));
        g.fillRect (x, d.sliceLane.getY() - 2.0f, 1.0f, d.sliceLane.getHeight() + 2.0f);
        g.setColour (withAlpha (accent, 0.3f * h));
        g.fillEllipse (x + 0.5f - 5.0f, c - 5.0f, 10.0f, 10.0f);
        g.setColour (withAlpha (ink, h));
        g.fillEllipse (x + 0.5f - 2.5f, c - 2.5f, 5.0f, 5.0f);
    }
}

void FeedPanel::paintRingingNotes (juce::Graphics& g)
{
    const auto& d = scene.data;
    if (visualKind() != visual::resonator || ! tunedResonator (snapshot) || ! positive (d.headerRect))
        return;
    const Rect R = d.resPlot;
    // Collects the strongest ringing level for each drawn note, which the peak dots further down
    // use for their halo and brightness.
    std::vector<float> glow (d.resNotes.size(), 0.0f);

    for (int i = 0; i < ringingCount; ++i)
    {
        const auto& note = ringing[(size_t) i];
        const float c = (float) std::min (note.steps, 32) / 32.0f;
        // The match is checked against the current scene again, because ringingNotesFor can hand
        // back earlier notes when a record cannot be read.
        if (note.match >= 0 && note.match < (int) d.resNotes.size())
        {
            const auto& drawn = d.resNotes[(size_t) note.match];
            const float factor = (drawn.muted ? 0.3f : 1.0f) * c;
            g.setColour (withAlpha (brightened (accent, 0.4f), factor));
            g.fillPath (drawn.path);
            glow[(size_t) note.match] = std::max (glow[(size_t) note.match], factor);
        }
        else if (positive (R))
        {
            // A note without a drawn partner gets a narrow spike with inward-curving sides, rising
            // from the plot's bottom edge. A plot 43 px high gives a spike of 30 px.
            const float x = (float) note.doubleX / 2.0f, bottom = R.getBottom();
            const float height = 0.75f * (R.getHeight() - 3.0f), half = 1.75f;
            juce::Path peak;
            peak.startNewSubPath (x - half, bottom);
            peak.quadraticTo (x - 0.27f * half, bottom - 0.3f * height, x, bottom - height);
            peak.quadraticTo (x + 0.27f * half, bottom - 0.3f * height, x + half, bottom);
            peak.closeSubPath();
            g.setColour (withAlpha (accent, 0.85f * c));
            g.fillPath (peak);
            g.setColour (withAlpha (juce::Colours::white, c));
            g.fillEllipse (x - 2.0f, bottom - height - 2.0f, 4.0f, 4.0f);
        }
    }

    // The dots come after all the ringing shapes so that they stay on top, and they are drawn even
    // when nothing rings. A muted dot keeps its alpha of 0.2 whatever its level.
    if (! d.defaultNoteShown)
        for (size_t k = 0; k < d.resNotes.size(); ++k)
        {
            const auto& drawn = d.resNotes[k];
            const float e = glow[k];
            if (e > 0.0f)
            {
                g.setColour (withAlpha (accent, 0.45f * e));
                g.fillEllipse (drawn.peakX - 4.5f, drawn.peakY - 4.5f, 9.0f, 9.0f);
            }
            g.setColour (withAlpha (juce::Colours::white, drawn.muted ? 0.2f : 0.8f + 0.2f * e));
            g.fillEllipse (drawn.peakX - 2.1f, drawn.peakY - 2.1f, 4.2f, 4.2f);
        }

    const float y = d.numeralY;
    for (const auto& n : d.numerals)
    {
        g.setColour (juce::Colour (0xFF8F7A93));
        // The leader stops 3 px above the peak, but its end is held at least half a pixel below
        // its start, so it never runs back up into the label.
        g.drawLine (n.labelX, y + 4.5f, n.peakX, std::max (n.peakY - 3.0f, y + 5.0f), 0.8f);
        g.setColour (juce::Colour (0xFF221A24));
        g.fillRoundedRectangle (n.labelX - 5.5f, y - 4.5f, 11.0f, 9.0f, 1.5f);
        const int index = juce::jlimit (0, 4, (int) n.index);
        g.setColour (n.index == 0 ? juce::Colour (0xFFFF9152) : juce::Colours::white);
        g.setFont (labelFont (romanNumerals[index]));
        g.drawText (romanNumerals[index], Rect (n.labelX - 8.5f, y - 4.5f, 17.0f, 9.0f), juce::Justification::centred,
                    false);
    }

    // A handle at exactly (0, 0) means there is none to draw.
    if (d.handle != juce::Point<float>())
    {
        const auto h = d.handle;
        g.setColour (juce::Colours::white);
        g.drawEllipse (h.x - 3.0f, h.y - 3.0f, 6.0f, 6.0f, 1.0f);
        if (d.handleText.isNotEmpty())
        {
            const float w = std::ceil (labelTextWidth (d.handleText)) + 6.0f;
            float x = h.x + 5.0f;
            // The label flips to the left of the handle if it would cross the plot's right edge.
            // With the edge at 300, the handle at 280 and a width of 30, 285 + 30 is too far, so x
            // becomes 245.
            if (x + w > R.getRight())
                x = h.x - 5.0f - w;
            const Rect box { x, std::min (h.y + 4.0f, R.getBottom() - 10.0f), w, 9.0f };
            g.setColour (juce::Colour (0xFF140F15));
            g.fillRoundedRectangle (box, 1.5f);
            g.setColour (juce::Colours::white);
            g.setFont (labelFont (d.handleText));
            g.drawText (d.handleText, box, juce::Justification::centred, false);
        }
    }
}
} // namespace varn::fxfeed
