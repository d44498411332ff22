/*
 * Turns one resonator unit's settings into paths, colours and labels in a SceneBuilder's scene,
 * with one entry point for each of two pictures. The notes picture builds a pitch request, lets
 * resolvePitches expand it into a list, and takes peaks, numerals and header from that same list
 * so that they agree. The comb picture has no list: it derives one comb frequency, picks an axis
 * to suit it, sums the comb responses and normalises the result to the plot. Both read
 * b.resonator, so that layout must be filled beforehand. Y grows downwards, which is why heights
 * are subtracted from a base line.
 */
#include "ui/fx/visuals/builders/ResonatorVisuals.h"

#include "engine/fx/FxMappings.h"
#include "params/FxValueUnits.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
// Indexed by pitch class with 0 for C, so a note number has to go through pitchClassOf first.
const char* const rootNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

// Intervals are semitones above the lowest note. The match folds them to pitch classes and adds
// the root, so 12, 14, 16 and 17 count as 0, 2, 4 and 5. A new row needs a set of classes that no
// earlier row has, or the earlier one wins.
struct Quality
{
    const char* name;
    int intervals[4];
};
constexpr Quality qualities[] = {
    { "MAJOR", { 4, 7, 12, 16 } },   { "MINOR", { 3, 7, 12, 15 } },      { "SUS2", { 2, 7, 12, 14 } },
    { "SUS4", { 5, 7, 12, 17 } },    { "MAJOR 7", { 4, 7, 11, 12 } },    { "MINOR 7", { 3, 7, 10, 12 } },
    { "DOMINANT 7", { 4, 7, 10, 12 } }, { "MAJOR 9", { 4, 7, 11, 14 } }, { "MINOR 9", { 3, 7, 10, 14 } },
    { "ADD 9", { 4, 7, 12, 14 } },   { "DIMINISHED 7", { 3, 6, 9, 12 } },
};

juce::String shapeName (const palix::ResonatorModel& m)
{
    // The position of a name is the value of m.shape, so the order must not change. A source of 2
    // reads the shorter scale table instead, where the same index means a different shape.
    static const char* const keyShapes[] = { "MAJOR", "MINOR", "SUS2", "SUS4", "MAJOR 7", "MINOR 7",
                                             "DOMINANT 7", "MAJOR 9", "MINOR 9", "ADD 9", "DIMINISHED 7",
                                             "UNISON SPREAD", "OCTAVES", "5TH + OCTAVE", "FIFTHS", "QUARTAL",
                                             "WHOLE TONE", "SUB OCTAVES" };
    static const char* const scaleShapes[] = { "TRIAD", "SEVENTH", "NINTH", "SUS", "QUARTAL", "FIFTHS", "OCTAVES" };
    const bool scale = m.source == 2;
    const int size = scale ? (int) std::size (scaleShapes) : (int) std::size (keyShapes);
    // Both tables share this bounds check, which is why the size is taken from the table in use:
    // shape 7 is MAJOR 9 in the first one but CUSTOM in the second.
    if (m.shape < 0 || m.shape >= size)
        return "CUSTOM";
    return scale ? scaleShapes[m.shape] : keyShapes[m.shape];
}

// The stored count bounds every loop over list.entries, so it is limited to the array's capacity
// before use.
int resolvedCount (const palix::ResonatorPitchList& list) noexcept
{
    return juce::jlimit (0, palix::ResonatorPitchList::maxEntries, (int) list.count);
}

float labelX (const FeedScene& scene, float x) noexcept
{
    return (x - scene.area.getX()) / std::max (1.0f, scene.area.getWidth());
}
float labelY (const FeedScene& scene, float y) noexcept
{
    return (y - scene.area.getY()) / std::max (1.0f, scene.area.getHeight());
}

// " · ": between the parts of a header line.
const juce::String& dot()
{
    static const juce::String text (juce::String::fromUTF8 (" \xc2\xb7 "));
    return text;
}

// C++ gives a negative remainder for a negative note, so 12 is added and the remainder taken
// again: -1 becomes 11, and 60 stays 0.
int pitchClassOf (int note) noexcept { return ((note % 12) + 12) % 12; }
} // namespace

//==============================================================================
palix::ResonatorRequest resonatorRequestOf (const UnitSnapshot& s, bool& preview)
{
    palix::ResonatorRequest r;
    r.model = s.resonator;
    r.rootValue = s.p7;
    r.tuneValue = s.p4;
    r.scaleRoot = s.scaleRoot;
    // One bit for each of the twelve pitch classes; higher bits are dropped.
    r.scaleMask = (int16_t) (s.scaleMask & 0xFFF);
    // Only source 1 follows the played keys, so the other sources take the else branch even with
    // no key held.
    preview = s.resonator.source == 1 && s.heldCount == 0;
    if (preview)
    {
        r.notes.count = 1;
        r.notes.notes[0] = 60;
        r.notes.lastNote = 60;
        r.notes.valid = 1;
    }
    else
    {
        r.notes.count = (uint8_t) std::min<int> (s.heldCount, 16);
        // Copies the whole held array whatever the count, so r.notes.notes must be at least as
        // long as s.heldNotes. The count above tells which entries matter.
        std::copy (s.heldNotes.begin(), s.heldNotes.end(), r.notes.notes);
        r.notes.lastNote = s.lastNote;
        r.notes.valid = s.heldFlag;
    }
    return r;
}

// Two quadratic curves whose control points lie at 27 % of the width and 30 % of the height. That
// pulls the flanks inwards: halfway along a curve, at 38.5 % of the width from the centre, the
// peak has 40 % of its height, where a straight flank would have 61.5 %. The two widths are
// separate so that a peak can lean.
void addResonatorPeak (juce::Path& path, float x, float base, float height, float left, float right)
{
    path.startNewSubPath (x - left, base);
    path.quadraticTo (x - 0.27f * left, base - 0.3f * height, x, base - height);
    path.quadraticTo (x + 0.27f * right, base - 0.3f * height, x + right, base);
    path.closeSubPath();
}

juce::String resonatorChordName (const palix::ResonatorPitchList& list)
{
    const int n = resolvedCount (list);
    if (n < 2)
        return {};
    float lowest = list.entries[0].pitch;
    for (int i = 1; i < n; ++i)
        lowest = std::min (lowest, list.entries[i].pitch);
    // Rounds to the nearest semitone, so a detuned resonator still counts as its note. Using the
    // lowest note as root means that inversions are not recognised: E, G, C gives the classes 0,
    // 3, 8, which no row has.
    const int root = roundAway (lowest);
    uint32_t classes = 0;
    for (int i = 0; i < n; ++i)
        classes |= 1u << pitchClassOf (roundAway (list.entries[i].pitch) - root);
    // The sets must be equal, so one foreign note prevents a name while octave doublings do not
    // matter. Pitches 60, 64, 67, 71 set bits 0, 4, 7, 11 and give C MAJOR 7.
    for (const auto& q : qualities)
    {
        uint32_t wanted = 1u;
        for (int interval : q.intervals)
            wanted |= 1u << (interval % 12);
        if (wanted == classes)
            return juce::String (rootNames[pitchClassOf (root)]) + " " + q.name;
    }
    return {};
}

juce::String resonatorHeaderText (const UnitSnapshot& s, const palix::ResonatorPitchList& list, bool preview)
{
    const auto& m = s.resonator;
    const auto chord = resonatorChordName (list);
    juce::String head;
    if (m.source == 1)
    {
        if (preview)
            head = "PLAY A NOTE" + dot() + shapeName (m);
        else
            head = "PLAYING " + varn::midiNoteNameFlat (s.lastNote) + dot() + (chord.isNotEmpty() ? chord : shapeName (m));
    }
    else if (chord.isNotEmpty())
        head = chord;
    else if (m.shape < 0)
        head = "CUSTOM";
    else
    {
        // The shape is named after the list's own root and not its lowest note; an empty list
        // falls back to C.
        const int rootClass = resolvedCount (list) > 0 ? pitchClassOf (roundAway (list.rootPitch)) : 0;
        head = juce::String (rootNames[rootClass]) + " " + shapeName (m);
    }

    // This is the count set in the model, limited to 1 to 5, and not the length of the resolved
    // list.
    const int notes = juce::jlimit (1, 5, (int) m.count);
    juce::String text = head + dot() + juce::String (notes) + (notes == 1 ? " NOTE" : " NOTES");
    // The centre 0.5 is no detune and the ends are 50 cents either way, so 0.62 reads FINE +12 CT.
    // A value that rounds to 0 adds nothing to the header.
    const int fine = roundEven ((unit (s.p4) - 0.5f) * 100.0f);
    if (fine != 0)
        text << dot() << "FINE " << (fine > 0 ? "+" : "") << fine << " CT";
    return text;
}

juce::String formatHzSpaced (double hz)
{
    // Tests the rounded value, so 999.7 becomes 1.0 KHZ and not 1000 HZ.
    if (std::nearbyint (hz) < 1000.0)
        return juce::String (roundEven (hz)) + " HZ";
    return juce::String (hz / 1000.0, 1) + " KHZ";
}

juce::String formatHzShort (double hz)
{
    if (std::nearbyint (hz) < 1000.0)
        return juce::String (roundEven (hz));
    const double k = hz / 1000.0;
    // Within 0.01 of a whole number the decimal is dropped: 2000 gives 2K and 2500 gives 2.5K.
    if (std::abs (k - std::round (k)) <= 0.01)
        return juce::String ((int) std::round (k)) + "K";
    return juce::String (k, 1) + "K";
}

//==============================================================================
void buildResonatorNotes (SceneBuilder& b, const UnitSnapshot& s)
{
    const auto& layout = b.resonator;
    const Rect P = layout.main;
    const float top = layout.curveTop, bottom = layout.curveBottom;
    auto& scene = b.scene;
    auto& data = scene.data;

    bool preview = false;
    const auto list = palix::ResonatorModel::resolvePitches (resonatorRequestOf (s, preview));
    scene.plot = data.resPlot = data.liveArea = P;
    data.headerRect = layout.header;
    data.defaultNoteShown = preview;
    data.resNotes.clear();
    data.numerals.clear();
    b.area = P;

    const bool filterOn = s.resonator.filterOn;
    const int type = juce::jlimit (0, 3, (int) s.resonator.filterType);
    const float cutoff = palix::fx::freqFromNorm (s.p2);
    const auto filterGain = [&] (float hz) { return filterOn ? resonatorInputFilterGain (type, cutoff, hz) : 1.0f; };

    // Axis grid with its labels.
    static const std::pair<float, const char*> gridMarks[] = { { 50.0f, "50" },   { 100.0f, "100" }, { 200.0f, "200" },
                                                               { 500.0f, "500" }, { 1000.0f, "1K" }, { 2000.0f, "2K" },
                                                               { 5000.0f, "5K" } };
    // Lines sit on half pixels, so a one pixel stroke covers a single column. Their labels take
    // slots 1 to 7, as slot 0 holds the header.
    auto& grid = b.addItem (ColourLine);
    grid.colour = 0xFF4A3D4C;
    int labelIndex = 1;
    for (const auto& [hz, text] : gridMarks)
    {
        const float x = std::floor (logFreqToX (P, hz)) + 0.5f;
        grid.path.startNewSubPath (x, P.getY());
        grid.path.lineTo (x, bottom);
        b.setLabel (labelIndex++, text, labelX (scene, x + 2), labelY (scene, layout.baselineHigh), -1, 1);
    }

    // The input filter's response, its 0 dB line at top.
    const int segments = std::max (32, (int) std::floor (std::max (0.0f, P.getWidth())));
    juce::Path line, area;
    area.startNewSubPath (P.getX(), bottom);
    for (int k = 0; k <= segments; ++k)
    {
        const float x = P.getX() + (float) k * P.getWidth() / (float) segments;
        const float t = unit ((x - P.getX()) / std::max (1.0f, P.getWidth()));
        // The inverse of the log axis: t = 0 is 30 Hz and t = 1 is 10 kHz. It must span the same
        // range as logFreqToX, or the curve would drift away from the peaks.
        const float hz = 30.0f * std::pow (333.33334f, t);
        // Attenuation in dB, so a positive value lies lower. The floor on the gain keeps the
        // logarithm finite. A gain of 0.5 is about 6 dB and lies a sixth of the way down, 36 dB
        // reaches the bottom, and a boost may rise above top by a third of the height.
        const float db = limit (-20.0f * std::log10 (std::max (1.0e-9f, filterGain (hz))), -12.0f, 36.0f);
        const float y = std::min (bottom, top + (bottom - top) * db / 36.0f);
        if (k == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
        area.lineTo (x, y);
    }
    area.lineTo (P.getRight(), bottom);
    area.closeSubPath();
    auto& shade = b.addItem (ColourFill);
    shade.path = std::move (area);
    shade.colour = 0xFFD9D0DC;
    shade.opacity = filterOn ? 0.13f : 0.05f;
    if (filterOn)
    {
        auto& curve = b.addItem (ColourLine);
        curve.path = std::move (line);
        curve.colour = 0xFFCFC6D2;
    }
    else
    {
        auto& flat = b.addItem (ColourFill);
        flat.path = dashedPath (line);
        flat.colour = 0xFFCFC6D2;
        flat.opacity = 0.5f;
        b.setLabel (13, "FILTER OFF", labelX (scene, P.getRight() - 2), labelY (scene, top + 12), 1, 1);
    }

    // The peaks of every resonator.
    const float d = unit (s.p0) >= 0.97f ? 1.0f : unit (s.p0);
    // The base half width of a peak in pixels, from 2.3 at p0 = 0 down to 1.0; values from 0.97
    // upwards count as 1.
    const float W = 2.3f - 1.3f * d;
    const float colour = unit (s.p1);
    const float width = unit (s.p3);
    // Dividing by 40, not the 20 of an amplitude conversion, halves the decibels: 24 gives a
    // factor of about 4.0 instead of 15.8, so the setting changes the heights more gently.
    const float level = std::pow (10.0f, palix::fx::bipolar24 (s.p5) / 40.0f);
    const bool oddOnly = unit (s.p8) >= 0.5f;
    const float wet = unit (s.mix);
    std::array<juce::Path, 4> shared; // muted harmonics, muted fundamentals, harmonics, fundamentals
    const int count = resolvedCount (list);
    for (int k = 0; k < count; ++k)
    {
        const auto& e = list.entries[k];
        const float F = 440.0f * std::pow (2.0f, (e.pitch - 69.0f) / 12.0f);
        // Side 1 leans left and side 2 right. At full width a left lean makes the left flank 1.6 W
        // and the right one W / 1.6; any other side value stays symmetrical.
        const float lean = e.side == 1 ? -width : (e.side == 2 ? width : 0.0f);
        const float wl = W * (1.0f + 0.6f * std::max (-lean, 0.0f)) / (1.0f + 0.6f * std::max (lean, 0.0f));
        const float wr = W * (1.0f + 0.6f * std::max (lean, 0.0f)) / (1.0f + 0.6f * std::max (-lean, 0.0f));
        ResonatorPeak peak;
        peak.pitch = e.pitch;
        peak.index = k;
        peak.muted = s.focusNote >= 0 && s.focusNote != k;
        peak.peakX = logFreqToX (P, F);
        peak.peakY = bottom;
        // Steps by 2 when only odd harmonics sound. Since n * F only grows, the loop can stop at
        // the first one above 9.8 kHz.
        for (int n = 1; n <= 39; n += oddOnly ? 2 : 1)
        {
            const float fn = (float) n * F;
            if (fn > 9800.0f)
                break;
            // Amplitude falls with the harmonic number, and faster the lower the colour. With the
            // other factors at 1 and colour 0, the second harmonic is 0.574 * 0.638, about 0.37.
            const float a = std::pow ((float) n, -0.8f) * level * e.linGain * filterGain (fn)
                            * std::exp (-(float) (n - 1) * (1.0f - colour) * 0.45f);
            const float x = logFreqToX (P, fn);
            const bool onAxis = fn >= 30.0f && fn <= 10000.0f && x >= P.getX() && x <= P.getRight();
            // Harmonics that are too faint are skipped, but a fundamental is kept at any level
            // while it is on the axis. If it is off the axis, peakX and peakY keep the values set
            // before the loop, on the base line.
            if ((n > 1 && a < 0.03f) || ! onAxis)
                continue;
            // The square root lifts quiet peaks, so an amplitude of 0.25 still gets half the
            // height. The tallest peak stops 2 px below top.
            const float height = std::min (1.0f, std::sqrt (std::max (a, 0.0f))) * (bottom - top - 2.0f);
            addResonatorPeak (peak.path, x, bottom, height, wl, wr);
            // The index follows the order of the shared array, so the fundamental of an unmuted
            // resonator goes to 2 + 1 = 3. Batching this way needs at most four fill items for all
            // resonators.
            addResonatorPeak (shared[(size_t) ((peak.muted ? 0 : 2) + (n == 1 ? 1 : 0))], x, bottom, height, wl, wr);
            if (n == 1)
            {
                peak.peakX = x;
                peak.peakY = bottom - height;
            }
        }
        // labelX stays 0 here because it depends on all the other spots; it is set after the loop.
        data.numerals.push_back ({ 0.0f, peak.peakX, peak.peakY, k });
        data.resNotes.push_back (std::move (peak));
    }

    // Even fully dry the peaks keep 30 % of their opacity. A mix of 0.25 gives 0.65, and the
    // preview multiplies that by 0.55.
    const float A = (0.3f + 0.7f * std::sqrt (wet)) * (preview ? 0.55f : 1.0f);
    // Must stay parallel to the shared array: entry i is the colour and opacity of path i.
    const std::pair<uint32_t, float> peakLook[] = { { 0xFFB98BC2, 0.18f }, { 0xFFE58CF2, 0.3f },
                                                    { 0xFFB98BC2, 0.55f }, { 0xFFE58CF2, 0.95f } };
    for (size_t i = 0; i < shared.size(); ++i)
        if (! shared[i].isEmpty())
        {
            auto& item = b.addItem (ColourFill);
            item.path = std::move (shared[i]);
            item.colour = peakLook[i].first;
            item.opacity = peakLook[i].second * A;
        }
    auto& base = b.addItem (ColourLine);
    base.path.startNewSubPath (P.getX(), bottom - 0.5f);
    base.path.lineTo (P.getRight(), bottom - 0.5f);
    base.colour = 0xFF6A586D;

    // Numeral spots at least 12 px apart, shifted as a group into the plot.
    auto& spots = data.numerals;
    if (! spots.empty())
    {
        // From here on the spots are in order of position, not resonator, so code that needs the
        // resonator must use index.
        std::stable_sort (spots.begin(), spots.end(), [] (const NoteLabelSpot& a, const NoteLabelSpot& c) {
            return a.peakX < c.peakX || (a.peakX == c.peakX && a.index < c.index);
        });
        std::vector<float> g (spots.size());
        float shift = 0.0f;
        for (size_t i = 0; i < spots.size(); ++i)
        {
            // Pushes each label at least 12 px past the one before it, then the mean displacement
            // is taken off all of them to centre the group on its peaks. Peaks at 100, 104, 108
            // spread to 100, 112, 124, the mean shift is -8, and the labels land at 92, 104, 116.
            g[i] = i == 0 ? spots[i].peakX : std::max (spots[i].peakX, g[i - 1] + 12.0f);
            shift += spots[i].peakX - g[i];
        }
        shift /= (float) spots.size();
        // The group moves as a whole, so the spacing survives. The left move is worked out after
        // the right one, so when the labels are too wide for the plot the right edge is kept and
        // the left one overrun.
        const float right = std::max (0.0f, P.getX() + 9.0f - (shift + g.front()));
        const float left = std::max (0.0f, shift + g.back() + right - (P.getRight() - 6.0f));
        for (size_t i = 0; i < spots.size(); ++i)
            spots[i].labelX = shift + g[i] + right - left;
    }
    data.numeralY = layout.baselineLow;

    if (filterOn)
    {
        static const char* const typeNames[] = { "LP", "BP", "HP", "NOTCH" };
        data.handle = resonatorCutoffPoint (layout, type, cutoff);
        data.handleText = juce::String (typeNames[type]) + " " + varn::formatHzLabel (cutoff);
    }

    const auto& H = layout.header;
    b.setLabel (0, resonatorHeaderText (s, list, preview), labelX (scene, scene.area.getRight() - 1),
                labelY (scene, H.getCentreY()), 1, 2);
}

//==============================================================================
void buildResonatorComb (SceneBuilder& b, const UnitSnapshot& s)
{
    const auto& layout = b.resonator;
    const Rect P = layout.main;
    auto& scene = b.scene;
    scene.plot = scene.data.resPlot = scene.data.liveArea = P;
    b.area = P;

    const float fb = palix::fx::bipolar099 (s.p0);
    const float damp = palix::fx::freq500x36 (s.p1);
    const float drive = unit (s.p6);
    const float nv = palix::fx::noteRange12to120 (s.p7);
    const float wet = unit (s.mix);
    const bool follow = s.resonator.followMidi;
    // When following, the frequency knob acts as a transposition with 57 as its zero. A knob note
    // of 69 is +12, so a last note of 60 gives 72; with no last note yet, 57 stands in and the
    // result is the knob note itself.
    const float offset = nv - 57.0f;
    const float note = follow ? offset + (float) (s.lastNote >= 0 ? s.lastNote : 57) : nv;
    const float nc = limit (note, 0.0f, 126.0f);
    const float f0 = 440.0f * std::pow (2.0f, (nc - 69.0f) / 12.0f);
    const int stack = juce::jlimit (1, 4, (int) s.resonator.stack);

    float fMax = 20000.0f;
    // Asks for up to 60 harmonics but no more than 3200 Hz, yet at least 5.5 harmonics. At 220 Hz
    // that is 3200 and the axis ends there; at 1 kHz it is 5500 and the axis ends at 6400. If no
    // entry is large enough, 20 kHz stays.
    const float wanted = std::max (std::min (60.0f * f0, 3200.0f), 5.5f * f0);
    for (float hz : { 400.0f, 800.0f, 1200.0f, 1600.0f, 2400.0f, 3200.0f, 4800.0f, 6400.0f, 9600.0f, 12800.0f,
                      16000.0f, 20000.0f })
        if (hz >= wanted)
        {
            fMax = hz;
            break;
        }
    float step = 10000.0f;
    // Takes the smallest step that gives at most 7.5 divisions: an axis of 3200 Hz gets 500 Hz
    // steps. That also keeps the grid within its seven label slots, 5 to 11. The limit of 0.995 in
    // the loop below avoids a line on the right edge.
    for (float t : { 100.0f, 200.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 2500.0f, 5000.0f, 10000.0f })
        if (fMax / t <= 7.5f)
        {
            step = t;
            break;
        }
    scene.data.freeAxisHz = fMax;

    auto& grid = b.addItem (GridLine);
    const float axisY = layout.stripBelow.getCentreY();
    int line = 0;
    for (float f = step; f < 0.995f * fMax; f += step, ++line)
    {
        const float x = std::floor (P.getWidth() * f / fMax + P.getX()) + 0.5f;
        grid.path.startNewSubPath (x, P.getY());
        grid.path.lineTo (x, P.getBottom());
        if (line < 7)
            b.setLabel (5 + line, formatHzShort (f), labelX (scene, x), labelY (scene, axisY), 0, 0);
    }
    grid.path.startNewSubPath (P.getX(), P.getBottom() + 0.5f);
    grid.path.lineTo (P.getRight(), P.getBottom() + 0.5f);

    // The response, sampled about twice per pixel.
    const int N = std::max (16, (int) std::floor (2.0f * std::max (0.0f, P.getWidth())));
    std::vector<double> power ((size_t) N + 1);
    double lo = 1.0e30, hi = 0.0;
    for (int k = 0; k <= N; ++k)
    {
        const double f = std::max (1.0, (double) k * fMax / N);
        // The loss in the feedback path, a first order low-pass: at the damp frequency 0.707 of
        // the feedback is left, so the teeth flatten towards the right.
        const double d = 1.0 / std::sqrt (1.0 + (f / damp) * (f / damp));
        double e = 0.0;
        for (int l = 0; l < stack; ++l)
        {
            // The first comb gets the full feedback and the further ones half of it. The limit of
            // 0.99 keeps the peaks finite.
            const double g = std::clamp ((double) (l == 0 ? fb : 0.5f * fb), -0.99, 0.99) * d;
            const double c = std::cos (juce::MathConstants<double>::twoPi * f / ((l + 1) * (double) f0));
            // Power response of a feedback comb in dB, added up over the stack, with comb l
            // repeating every (l + 1) * f0. For g = 0.5 a tooth reaches +6.0 dB and the dip
            // between teeth -3.5 dB; a negative g swaps the two.
            e += -10.0 * std::log10 (std::max (1.0e-4, 1.0 + g * g - 2.0 * g * c));
        }
        // Bends everything above 7 dB smoothly towards a ceiling of 12 dB, so that a few sharp
        // teeth do not flatten the rest after normalising: 12 dB comes out as 10.8.
        if (e > 7.0)
            e = 7.0 + 5.0 * std::tanh ((e - 7.0) / 5.0);
        power[(size_t) k] = std::pow (10.0, e / 10.0);
        lo = std::min (lo, power[(size_t) k]);
        hi = std::max (hi, power[(size_t) k]);
    }
    const double range = hi - lo;
    // Normalising alone would make a weak comb look as deep as a strong one, so the height also
    // follows the span in dB: 7 dB gives half the height, 14 dB or more all of it, and 0.15 is the
    // least.
    const double scale = std::clamp (10.0 * std::log10 (std::max (1.0, hi / std::max (lo, 1.0e-6))) / 14.0, 0.15, 1.0);
    // Called for the full and for the mixed curve, so both share the same samples and scale. At
    // amount 0 a fifth of the height remains. A flat response, such as with no feedback, has no
    // range to divide by and is drawn as a straight line.
    const auto combCurve = [&] (float amount) {
        juce::Path p;
        for (int k = 0; k <= N; ++k)
        {
            const double c = range <= 1.0e-6 ? 0.0 : (power[(size_t) k] - lo) / range;
            const float x = P.getX() + (float) k * P.getWidth() / (float) N;
            const float y = P.getBottom() - 3.0f
                            - (float) (c * (P.getHeight() - 8.0f) * scale * (0.2 + 0.8 * unit (amount)));
            if (k == 0)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        return p;
    };

    // Near a full mix both curves would coincide, so the reference curve is left out.
    if (wet < 0.995f)
        b.addItem (InkCurve).path = combCurve (1.0f);
    auto& glow = b.addItem (GlowCurveFilled);
    glow.path = combCurve (wet);
    glow.fillPath = glow.path;
    // Closes the fill 40 px below the plot, which puts its lower edge well away from the curve.
    glow.fillPath.lineTo (P.getRight(), P.getBottom() + 40.0f);
    glow.fillPath.lineTo (P.getX(), P.getBottom() + 40.0f);
    glow.fillPath.closeSubPath();

    const float xf = P.getX() + P.getWidth() * unit (f0 / fMax);
    juce::Path marker;
    marker.startNewSubPath (xf, P.getY());
    marker.lineTo (xf, P.getBottom());
    auto& mark = b.addItem (AccentFillC);
    mark.path = dashedPath (marker);
    mark.opacity = 0.85f;

    const auto noteText = noteName (roundEven (nc));
    b.setLabel (2, (follow ? "FOLLOW " : "FREQ ") + noteText, labelX (scene, std::min (P.getRight() - 40.0f, xf + 4.0f)),
                labelY (scene, P.getY() + 6.0f), -1, 0);

    juce::String head;
    if (follow)
    {
        const int o = roundEven (offset);
        head << "FOLLOW" << dot() << (o > 0 ? "+" : "") << o << " ST";
    }
    else
        head = noteText;
    const juce::String harmonics = std::abs (fb) < 0.005f ? "NO FEEDBACK" : (fb > 0.0f ? "ALL HARMONICS" : "ODD HARMONICS");
    const juce::String fbText = juce::String ("FB ") + (fb >= 0.0f ? "+" : "") + juce::String (roundEven (fb * 100.0f)) + " %";
    const float areaTop = scene.area.getY();
    b.setLabel (0, head + dot() + formatHzSpaced (f0) + dot() + fbText + dot() + harmonics, 1.0f,
                labelY (scene, areaTop + 5.0f), 1, 0);
    b.setLabel (1, "STACK " + juce::String (stack) + dot() + "DAMP " + formatHzSpaced (damp) + dot() + "DRIVE "
                       + juce::String (roundEven (drive * 100.0f)) + " %",
                1.0f, labelY (scene, areaTop + 15.0f), 1, 0);
}
} // namespace varn::fxfeed
