// The RESONATOR pictures: the tuned notes (peaks, filter curve, numeral spots, header
// texts) and the free comb response (axis, curve, marker and its texts).
#include "../VisualsTestKit.h"

#include "params/FxValueUnits.h"
#include "ui/fx/visuals/builders/ResonatorVisuals.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::test;

namespace
{
// The tuned picture with the default MINOR 7 model over C3.
UnitSnapshot tuned()
{
    // FINE is (p4 - 0.5) x 100 cents, so 0.5 means no detune and no FINE part in the header; 0.62
    // would give +12.
    auto s = snapshotOf (fxt::resonator);
    s.p7 = palix::fx::tunedRootDefault;
    s.p4 = 0.5f;
    s.p5 = 0.5f;
    s.p2 = 1.0f;
    return s;
}

UnitSnapshot comb()
{
    // p9 at 1 selects the comb picture. Feedback is 2 x p0 - 1, so 0.75 reads +50 %, and the note
    // is 12 + 108 x p7, here 12 + 45 = 57.
    auto s = snapshotOf (fxt::resonator);
    s.p9 = 1.0f;
    s.p0 = 0.75f;
    s.p1 = 0.5f;
    s.p7 = 45.0f / 108.0f; // A3
    return s;
}

// The root value that places the lowest note on a MIDI note.
float rootValueFor (int note) { return ((float) note - 12.0f + 0.5f) / 85.0f; }

// The expected texts spell the middle dot as its two UTF-8 bytes, so they must be decoded as UTF-8
// before they are compared with a label.
juce::String dotted (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (FxResonatorTunedVisual, HeaderTexts)
{
    struct Case
    {
        const char* name;
        // Edits a fresh tuned() snapshot, so a case lists only what differs from the default and
        // cannot affect the next one.
        std::function<void (UnitSnapshot&)> set;
        const char* header;
    };
    const Case cases[] = {
        { "default", [] (UnitSnapshot&) {}, "C MINOR 7 \xc2\xb7 5 NOTES" },
        { "major 7 fine", [] (UnitSnapshot& s) { s.resonator.applyShape (4); s.p4 = 0.62f; },
          "C MAJOR 7 \xc2\xb7 5 NOTES \xc2\xb7 FINE +12 CT" },
        { "fine down", [] (UnitSnapshot& s) { s.p4 = 0.0f; }, "C MINOR 7 \xc2\xb7 5 NOTES \xc2\xb7 FINE -50 CT" },
        // +50 cents rounds every pitch up a semitone.
        { "fine up", [] (UnitSnapshot& s) { s.p4 = 1.0f; }, "Db MINOR 7 \xc2\xb7 5 NOTES \xc2\xb7 FINE +50 CT" },
        { "octaves of C E G B", [] (UnitSnapshot& s) {
              // Taken modulo 12, the offsets 0, 4, 19, 11 and 12 are 0, 4, 7, 11 and 0, a major 7.
              // With shape at -1 the name has to come from the notes, while the doubled root still
              // counts among the five.
              s.resonator.notes = { { { 0, 0, 0, 0 }, { 4, 0, 0, 1 }, { 19, 0, 0, 2 }, { 11, 0, 0, 1 }, { 12, 0, 0, 2 } } };
              s.resonator.normalise();
              s.resonator.shape = -1;
          },
          "C MAJOR 7 \xc2\xb7 5 NOTES" },
        { "E lowest matches nothing", [] (UnitSnapshot& s) {
              // Over E the offsets 0, 3, 7 and 8 are E, G, B and C. No chord with E as its root
              // fits them, so the header falls back to the name of the stored shape, 4, which is
              // MAJOR 7.
              s.resonator.notes = { { { 0, 0, 0, 0 }, { 3, 0, 0, 1 }, { 7, 0, 0, 2 }, { 8, 0, 0, 1 }, { 0, 0, 0, 0 } } };
              s.resonator.count = 4;
              s.resonator.shape = 4;
              // rootValueFor gives 40.5 / 85 here. The half keeps the scaled value midway between
              // 40 and 41, so a small float error cannot move it to a neighbouring note.
              s.p7 = rootValueFor (52);
          },
          "E MAJOR 7 \xc2\xb7 4 NOTES" },
        { "custom", [] (UnitSnapshot& s) {
              // Neither the notes nor the shape give a name, so the header reads CUSTOM and drops
              // the root too. Entries past count are not notes of the chord.
              s.resonator.notes = { { { 0, 0, 0, 0 }, { 1, 0, 0, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } };
              s.resonator.count = 2;
              s.resonator.shape = -1;
          },
          "CUSTOM \xc2\xb7 2 NOTES" },
        { "preview", [] (UnitSnapshot& s) { s.resonator.source = 1; }, "PLAY A NOTE \xc2\xb7 MINOR 7 \xc2\xb7 5 NOTES" },
        { "playing", [] (UnitSnapshot& s) {
              // The held list, the last note and the flag all describe key 61, so the snapshot
              // agrees with itself. The header names the key with its octave, Db4, and then the
              // chord built on it.
              s.resonator.source = 1;
              s.resonator.applyShape (1);
              s.resonator.count = 3;
              s.heldCount = 1;
              s.heldNotes[0] = 61;
              s.lastNote = 61;
              s.heldFlag = 1;
          },
          "PLAYING Db4 \xc2\xb7 Db MINOR \xc2\xb7 3 NOTES" },
    };
    for (const auto& c : cases)
    {
        auto s = tuned();
        c.set (s);
        const auto scene = sceneOf (s);
        EXPECT_EQ (labelOf (scene, 0), dotted (c.header)) << c.name;
        EXPECT_EQ (scene.labels[0].style, 2);
        EXPECT_EQ (scene.labels[0].anchor, 1);
    }
}

TEST (FxResonatorTunedVisual, LayoutAndPreview)
{
    // The area is 8 px smaller than the component each way, so 127 leaves 119 and 57 leaves 49,
    // each one short of the limit.
    EXPECT_TRUE (sceneOf (tuned(), 127, 110).items.empty()) << "under 120 px wide";
    EXPECT_TRUE (sceneOf (tuned(), 280, 57).items.empty()) << "under 50 px high";
    auto scene = sceneOf (tuned());
    EXPECT_EQ (scene.data.resPlot, Rect (5, 24, 271, 82));
    EXPECT_EQ (scene.data.headerRect, Rect (83, 6, 192, 14));
    EXPECT_EQ (scene.data.liveArea, scene.data.resPlot);
    EXPECT_FLOAT_EQ (scene.data.numeralY, 37.5f);
    EXPECT_EQ (scene.data.resNotes.size(), 5u);
    EXPECT_FALSE (scene.data.defaultNoteShown);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ (scene.labels[(size_t) i].style, 1);
    EXPECT_EQ (labelOf (scene, 5), "1K");

    // Following played keys with none held: C4 previewed at 0.55 of the opacity.
    auto s = tuned();
    // The opacity is kept as a plain number because scene is replaced before the comparison.
    const auto normal = itemsOf (scene, ColourFill).back()->opacity;
    s.resonator.source = 1;
    scene = sceneOf (s);
    EXPECT_TRUE (scene.data.defaultNoteShown);
    EXPECT_FLOAT_EQ (itemsOf (scene, ColourFill).back()->opacity, 0.55f * normal);
    EXPECT_NEAR (scene.data.resNotes.front().pitch, 60.0f, 0.01f);
}

TEST (FxResonatorTunedVisual, PeaksAndHarmonics)
{
    auto s = tuned();
    s.p1 = 1.0f; // COLOUR: no roll-off, every harmonic loud enough
    // With the filter out of the way, only the 9800 Hz limit and the cap of 39 decide how many
    // harmonics are drawn.
    s.resonator.filterOn = false;
    const auto all = sceneOf (s);
    s.p8 = 1.0f;
    const auto odd = sceneOf (s);
    const auto& P = all.data.resPlot;
    const float limit = logFreqToX (P, 9800.0f);
    for (size_t k = 0; k < all.data.resNotes.size(); ++k)
    {
        const auto& note = all.data.resNotes[k];
        const int n = subPathCount (note.path);
        const float f0 = 440.0f * std::pow (2.0f, (note.pitch - 69.0f) / 12.0f);
        // The cap takes over for fundamentals below about 251 Hz: C3 at 130.8 Hz has 74 harmonics
        // under 9800 Hz but draws 39, while C4 at 261.6 Hz draws 37.
        const int harmonics = std::min (39, (int) std::floor (9800.0f / f0));
        EXPECT_EQ (n, harmonics) << k;
        // Of the harmonics 1 to n, (n + 1) / 2 are odd in whole numbers: 20 of 39, 19 of 38.
        EXPECT_EQ (subPathCount (odd.data.resNotes[k].path), (harmonics + 1) / 2) << "MODE B: odd harmonics only";
        for (const auto& r : subPathBounds (note.path))
            EXPECT_LE (r.getCentreX(), limit + 3.0f);
        EXPECT_LT (note.peakY, P.getBottom()) << "the fundamental is drawn";
    }

    // A resonator below 30 Hz: no fundamental peak, its spot at the axis end on the base line.
    s = tuned();
    s.p7 = 0.0f; // C0 and up
    const auto low = sceneOf (s);
    const auto& first = low.data.resNotes.front();
    EXPECT_FLOAT_EQ (first.peakX, low.data.resPlot.getX());
    EXPECT_FLOAT_EQ (first.peakY, low.data.resPlot.getBottom());

    // Focus: every other resonator muted, drawn in the faint pair of items.
    s = tuned();
    s.focusNote = 2;
    const auto focused = sceneOf (s);
    for (const auto& note : focused.data.resNotes)
        EXPECT_EQ (note.muted, note.index != 2);
    // The order of the fills matters here: index 0 is the filter area, 1 and 2 the faint pair for
    // the muted notes, 3 and 4 the pair for the focused one. The faint pair must stay under 40 %
    // of the full opacity.
    const auto fills = itemsOf (focused, ColourFill);
    ASSERT_EQ (fills.size(), 5u); // the filter area, then four peak layers
    EXPECT_LT (fills[1]->opacity, fills[3]->opacity / 2.5f);
}

TEST (FxResonatorTunedVisual, FilterCurveAndHandle)
{
    auto s = tuned();
    s.p2 = 0.5f;
    auto scene = sceneOf (s);
    // The expected text uses the same mapping and formatter as the rest of the program, so the
    // test holds the handle to them rather than to a fixed number.
    EXPECT_EQ (scene.data.handleText, "LP " + varn::formatHzLabel (palix::fx::freqFromNorm (0.5f)));
    EXPECT_GT (scene.data.handle.x, 0.0f);
    EXPECT_EQ (labelOf (scene, 13), "");

    s.resonator.filterOn = false;
    scene = sceneOf (s);
    EXPECT_EQ (labelOf (scene, 13), "FILTER OFF");
    EXPECT_EQ (scene.data.handleText, "");
    // With the filter off the handle returns to the origin, which is why x above 0 was enough to
    // show that it was placed earlier.
    EXPECT_EQ (scene.data.handle, juce::Point<float> {});
    // The flat dashed 0 dB line at y + 40.
    const auto fills = itemsOf (scene, ColourFill);
    EXPECT_FLOAT_EQ (fills[0]->opacity, 0.05f);
    const auto dashes = fills[1]->path.getBounds();
    // The area starts at y = 4, so 40 px below it is 44.
    EXPECT_NEAR (dashes.getCentreY(), 44.0f, 0.01f);
}

TEST (FxResonatorTunedVisual, NumeralSpotsKeepApart)
{
    auto s = tuned();
    s.p7 = rootValueFor (24); // low notes a semitone apart crowd together
    s.resonator.notes = { { { 0, 0, 0, 0 }, { 1, 0, 0, 1 }, { 2, 0, 0, 2 }, { 3, 0, 0, 1 }, { 4, 0, 0, 2 } } };
    s.resonator.shape = -1;
    const auto scene = sceneOf (s);
    const auto& spots = scene.data.numerals;
    ASSERT_EQ (spots.size(), 5u);
    const auto& P = scene.data.resPlot;
    // Pushing the numerals apart must not drive the end ones off the plot: they keep 9 px from the
    // left edge and 6 px from the right. The small slack is for float rounding.
    EXPECT_GE (spots.front().labelX, P.getX() + 9 - 1e-3f);
    EXPECT_LE (spots.back().labelX, P.getRight() - 6 + 1e-3f);
    for (size_t i = 1; i < spots.size(); ++i)
    {
        EXPECT_GE (spots[i].labelX - spots[i - 1].labelX, 12.0f - 1e-3f);
        // The spots stay sorted by their peaks, so spreading them never swaps two numerals.
        EXPECT_LE (spots[i - 1].peakX, spots[i].peakX);
    }
}

TEST (FxResonatorCombVisual, Texts)
{
    struct Case
    {
        const char* name;
        std::function<void (UnitSnapshot&)> set;
        const char* top;
        const char* marker;
    };
    // A feedback of 0.501 is +0.2 %, which prints as +0 % and counts as no feedback. Otherwise a
    // positive value gives all harmonics and a negative one the odd harmonics only.
    const Case cases[] = {
        { "A3", [] (UnitSnapshot&) {}, "A3 \xc2\xb7 220 HZ \xc2\xb7 FB +50 % \xc2\xb7 ALL HARMONICS", "FREQ A3" },
        { "odd", [] (UnitSnapshot& s) { s.p0 = 0.25f; }, "A3 \xc2\xb7 220 HZ \xc2\xb7 FB -50 % \xc2\xb7 ODD HARMONICS", "FREQ A3" },
        { "none", [] (UnitSnapshot& s) { s.p0 = 0.501f; }, "A3 \xc2\xb7 220 HZ \xc2\xb7 FB +0 % \xc2\xb7 NO FEEDBACK", "FREQ A3" },
        { "follow", [] (UnitSnapshot& s) {
              // When following, p7 is an offset of 108 x p7 - 45 semitones, so 57 / 108 gives +12.
              // Added to A3, note 57, that makes 69, or 440 Hz.
              s.resonator.followMidi = true;
              s.p7 = 57.0f / 108.0f; // +12 over A3 when no note was played
              s.p0 = 0.35f;
          },
          "FOLLOW \xc2\xb7 +12 ST \xc2\xb7 440 HZ \xc2\xb7 FB -30 % \xc2\xb7 ODD HARMONICS", "FOLLOW A4" },
        { "follow high", [] (UnitSnapshot& s) {
              // The offset is 108 - 45 = +63, which over key 120 would reach note 183. The pitch
              // is held at 126, F#9, about 11.8 kHz, while the text still shows the full offset.
              s.resonator.followMidi = true;
              s.p7 = 1.0f;
              s.lastNote = 120;
          },
          "FOLLOW \xc2\xb7 +63 ST \xc2\xb7 11.8 KHZ \xc2\xb7 FB +50 % \xc2\xb7 ALL HARMONICS", "FOLLOW F#9" },
    };
    for (const auto& c : cases)
    {
        auto s = comb();
        c.set (s);
        const auto scene = sceneOf (s);
        EXPECT_EQ (labelOf (scene, 0), dotted (c.top)) << c.name;
        EXPECT_EQ (labelOf (scene, 2), c.marker) << c.name;
    }
    auto s = comb();
    s.resonator.stack = 2;
    // This makes 36 to the power of p1 equal 9, and nine times 500 Hz is the 4.5 kHz in the text.
    s.p1 = std::log (9.0f) / std::log (36.0f); // 4.5 kHz
    s.p6 = 0.35f;
    EXPECT_EQ (labelOf (sceneOf (s), 1), dotted ("STACK 2 \xc2\xb7 DAMP 4.5 KHZ \xc2\xb7 DRIVE 35 %"));
    // A stack above the range is shown as 4, the largest.
    s.resonator.stack = 9;
    EXPECT_TRUE (labelOf (sceneOf (s), 1).startsWith ("STACK 4"));
    EXPECT_EQ (formatHzShort (500), "500");
    EXPECT_EQ (formatHzShort (2000), "2K");
    EXPECT_EQ (formatHzShort (2500), "2.5K");
    // The unit is chosen after rounding: 999.6 becomes 1.0 KHZ and not 1000 HZ.
    EXPECT_EQ (formatHzSpaced (999.6), "1.0 KHZ");
}

TEST (FxResonatorCombVisual, AxisCurveAndMarker)
{
    EXPECT_TRUE (sceneOf (comb(), 280, 77).items.empty()) << "under 70 px high";
    auto s = comb();
    s.p7 = 0.0f; // C0: 60 f0 is about 981 Hz
    auto scene = sceneOf (s);
    EXPECT_FLOAT_EQ (scene.data.freeAxisHz, 1200.0f);
    // Ticks come every 200 Hz from label 5, so label 9 is 1K. The axis end at 1200 gets no text,
    // which leaves label 10 empty.
    EXPECT_EQ (labelOf (scene, 5), "200");
    EXPECT_EQ (labelOf (scene, 9), "1K");
    EXPECT_EQ (labelOf (scene, 10), "");
    EXPECT_EQ (scene.data.resPlot, Rect (6, 33, 268, 62));
    s.p7 = 1.0f; // note 120, about 8.4 kHz
    scene = sceneOf (s);
    // Sixty times 8.4 kHz is far beyond the axis limit, so it stops at 20 kHz, with ticks every 5
    // kHz and again none at the end.
    EXPECT_FLOAT_EQ (scene.data.freeAxisHz, 20000.0f);
    EXPECT_EQ (labelOf (scene, 5), "5K");
    EXPECT_EQ (labelOf (scene, 7), "15K");
    EXPECT_EQ (labelOf (scene, 8), "");

    // No feedback: flat, 3 px above the plot's bottom.
    s = comb();
    s.p0 = 0.5f;
    scene = sceneOf (s);
    for (const auto& p : pointsOf (itemsOf (scene, GlowCurveFilled).front()->path))
        EXPECT_FLOAT_EQ (p.y, scene.plot.getBottom() - 3);

    // Feedback: teeth at every harmonic of 220 Hz; the marker on the first.
    s = comb();
    scene = sceneOf (s);
    const auto points = pointsOf (itemsOf (scene, GlowCurveFilled).front()->path);
    const auto& P = scene.plot;
    // The curve is a list of sampled points, so this takes the one whose x is nearest to the
    // frequency on the linear axis.
    const auto yAtHz = [&] (float hz) {
        const auto it = std::min_element (points.begin(), points.end(), [&] (auto a, auto b) {
            return std::abs (a.x - (P.getX() + P.getWidth() * hz / scene.data.freeAxisHz))
                   < std::abs (b.x - (P.getX() + P.getWidth() * hz / scene.data.freeAxisHz));
        });
        return it->y;
    };
    // 440 Hz is the second harmonic and 330 Hz lies midway between two teeth. Y grows downwards,
    // so the tooth has the smaller value, by more than 10 px.
    EXPECT_LT (yAtHz (440.0f), yAtHz (330.0f) - 10.0f);
    const auto marker = itemsOf (scene, AccentFillC).front();
    EXPECT_NEAR (marker->path.getBounds().getCentreX(), P.getX() + P.getWidth() * 220.0f / scene.data.freeAxisHz, 0.6f);
    EXPECT_EQ (itemsOf (scene, InkCurve).size(), 0u) << "MIX 1: no grey curve";
    // Any dry signal in the mix brings back the grey curve that MIX 1 leaves out.
    s.mix = 0.5f;
    EXPECT_EQ (itemsOf (sceneOf (s), InkCurve).size(), 1u);
}

TEST (FxResonatorVisuals, Gallery)
{
    auto s = tuned();
    s.p2 = 0.55f;
    s.p3 = 0.6f;
    s.p1 = 0.6f;
    s.resonator.applyShape (4);
    s.p4 = 0.62f;
    galleryPicture (s, "fx-visual-resonator-tuned", "major-7");
    // The snapshot is reused, so this picture keeps the major 7 shape and the +12 cents of the one
    // before.
    s.resonator.filterOn = false;
    s.focusNote = 1;
    galleryPicture (s, "fx-visual-resonator-tuned", "filter-off-focus");
    auto p = tuned();
    p.resonator.source = 1;
    galleryPicture (p, "fx-visual-resonator-tuned", "play-a-note");

    auto c = comb();
    c.resonator.stack = 2;
    c.mix = 0.6f;
    galleryPicture (c, "fx-visual-resonator-comb", "stack-2-mix-60");
    // The stack of 2 carries over. A p0 of 0.2 is -60 % feedback, hence the odd harmonics, and the
    // full mix drops the grey curve.
    c.p0 = 0.2f;
    c.mix = 1.0f;
    galleryPicture (c, "fx-visual-resonator-comb", "odd");
}
