/*
 * Lets the user pick a vowel and shows the frequency response that the formant settings produce.
 * Parameter attachments keep the stored values in fields, the poll supplies modulation offsets,
 * and the live getters combine the two. The curve, the formant marks, the legend and the lit tab
 * are all worked out from those live values when painting, so they move together under modulation.
 * A click on a tab writes the parameter and the new value returns through its attachment.
 */
#include "ui/osc/FormantPanel.h"

#include "engine/voice/FormantSource.h"
#include "engine/voice/ModSources.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// The index is the vowel parameter's value, 0 to 4, so the order here must match it.
const char* const vowelLetters[] { "A", "E", "I", "O", "U" };

float axisX (float hz) noexcept
{
    // Two decades on a log scale across 182 px: 100 Hz lies at x 6, 1 kHz at 97 and 10 kHz at 188.
    // Frequencies outside that range stick to the ends.
    return 6.0f + 182.0f * 0.5f * std::log10 (juce::jlimit (100.0f, 10000.0f, hz) / 100.0f);
}

palix::FormantBands bandsFor (float vowel, float shift, float res)
{
    // The rate is fixed at 44100, so the picture is the same at whatever rate the host runs.
    return palix::makeFormantBands (vowel, shift, res, 44100.0f);
}
} // namespace

juce::String vowelLetterText (double x)
{
    // Names the nearest vowel: 1.4 reads "E" and 1.6 reads "I". The clamp keeps the index inside
    // the array.
    return vowelLetters[juce::jlimit (0, 4, (int) std::lround (x))];
}

juce::String formantShiftValueText (double x)
{
    // Drops the unit for the knob's narrow text; legendText() keeps it.
    auto text = palix::formatSemitones (x);
    return text.endsWith ("st") ? text.dropLastCharacters (2) : text;
}

juce::String breathValueText (double x)
{
    // Tests the rounded percentage, so 0.004 reads "OFF".
    const int n = (int) std::round (x * 100.0);
    return n == 0 ? juce::String ("OFF") : juce::String (n);
}

//==============================================================================
const ChoiceTabStrip FormantPanel::tabs { 5, 40.0f, 154.0f, 41.5f, 30.4f, 29.4f, 29 };

FormantPanel::FormantPanel (PALIXAudioProcessor& p, int index)
    : processor (p), tree (p.parameters), osc (clampOscIndex (index)), prefix (operatorPrefix (osc)),
      poll (&p, osc, this, liveMask, [this] (int bits) { onLiveModulation (bits); })
{
    // The vowel also decides which tab is lit, so it repaints the whole panel; the other three
    // repaint just the well.
    vowelAttachment = attachIfPresent (tree, prefix + "vowel", [this] (float v) {
        vowel = v;
        repaint();
    });
    // Makes the callback for one field. The reference is bound to a member of the panel, so it
    // stays valid after this helper returns.
    const auto store = [this] (float& field) {
        return [this, &field] (float v) {
            field = v;
            repaint (sketch::grownWellArea (wellWidth, (float) getHeight()));
        };
    };
    shiftAttachment = attachIfPresent (tree, prefix + "fshift", store (shift));
    resAttachment = attachIfPresent (tree, prefix + "fres", store (res));
    breathAttachment = attachIfPresent (tree, prefix + "breath", store (breath));
    // Loads the current values into the fields. These callbacks only store and repaint, so they
    // can run before the knobs exist. An attachment is null when its parameter is absent, and the
    // field then keeps its default.
    for (auto* a : { vowelAttachment.get(), shiftAttachment.get(), resAttachment.get(), breathAttachment.get() })
        if (a != nullptr)
            a->sendInitialUpdate();

    knobs[0] = makeSourceKnob (*this, tree, prefix + "vowel", "Vowel", vowelLetterText);
    knobs[1] = makeSourceKnob (*this, tree, prefix + "fshift", "Shift", formantShiftValueText);
    knobs[2] = makeSourceKnob (*this, tree, prefix + "fres", "Res", palix::formatPercentInt);
    knobs[3] = makeSourceKnob (*this, tree, prefix + "breath", "Breath", breathValueText);
}

FormantPanel::~FormantPanel()
{
    // The poll's callback uses the knobs, so it stops before they are destroyed.
    poll.stopTimer();
}

void FormantPanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY();
    const float wellH = sketch::wellHeight (area.getHeight()), P = sketch::plotHeight (wellH);
    sketch::paintStripLabel (g, "VOWEL", x, y, 38.0f);
    sketch::paintTabWell (g, tabs.well().translated (x, y));
    sketch::paintSketchWell (g, { x, y + 20.0f, (float) wellWidth, wellH });
    const std::pair<float, const char*> ticks[] { { 200.0f, "200" }, { 1000.0f, "1k" }, { 5000.0f, "5k" } };
    // Placed with axisX(), the scale the formant marks use, and rounded to whole pixels to keep
    // the ticks sharp.
    for (const auto& [hz, label] : ticks)
        sketch::paintAxisTick (g, std::round (x + axisX (hz)), y, P, label);
}

void FormantPanel::onLiveModulation (int bits)
{
    // Same order as the knobs array; the loop pairs the two by index, so a change to one needs the
    // same change to the other.
    static constexpr int entries[] { liveEntry::vowel, liveEntry::fshift, liveEntry::fres, liveEntry::breath };
    for (int i = 0; i < 4; ++i)
        if ((bits & liveEntry::bit (entries[i])) != 0)
            knobs[(size_t) i]->setLiveValue (poll.value (entries[i]));
    // The tabs lie outside the well and depend on the vowel alone, so they are redrawn just for
    // that bit.
    repaint (sketch::wellArea (wellWidth, (float) getHeight()));
    if ((bits & liveEntry::bit (liveEntry::vowel)) != 0)
        repaint (tabs.repaintArea());
}

void FormantPanel::mouseMove (const juce::MouseEvent& e) { setHoveredTab (*this, tabs, hoveredTab, tabs.indexAt (e.position)); }
void FormantPanel::mouseExit (const juce::MouseEvent&) { setHoveredTab (*this, tabs, hoveredTab, -1); }

void FormantPanel::mouseDown (const juce::MouseEvent& e)
{
    // The raw value decides, so a click on the lit tab of an in-between vowel snaps it pure.
    const int i = tabs.indexAt (e.position);
    // The field is not set here, since vowelAttachment delivers the new value and repaints. A null
    // attachment means there is no parameter to set.
    if (i >= 0 && ! juce::exactlyEqual (vowel, (float) i) && vowelAttachment != nullptr)
        setChoiceAsOneStep (*this, tree, prefix + "vowel", (float) i);
}

void FormantPanel::visibilityChanged() { poll.syncToVisibility(); }
void FormantPanel::parentHierarchyChanged() { poll.syncToVisibility(); }

void FormantPanel::resized()
{
    const int y = (int) std::lround (getHeight() * 0.5) - 28;
    // Four cells of 46 px side by side, from x 199 to 383.
    for (int i = 0; i < 4; ++i)
        knobs[(size_t) i]->setBounds (199 + 46 * i, y, 46, 58);
}

float FormantPanel::liveVowel() const noexcept
{
    const float v = poll.value (liveEntry::vowel);
    // An offset of 1 spans the whole way from A to U: vowel 1 with an offset of 0.25 gives 2,
    // which is I. The result stops at 0 and 4.
    return v != 0.0f ? juce::jlimit (0.0f, 4.0f, vowel + 4.0f * v) : vowel;
}

float FormantPanel::liveShift() const noexcept
{
    const float v = poll.value (liveEntry::fshift);
    return v != 0.0f ? palix::applyModLinear (shift, v, -12.0f, 12.0f) : shift;
}

float FormantPanel::liveRes() const noexcept
{
    return withLiveUnit (res, poll.value (liveEntry::fres));
}

int FormantPanel::litTab() const noexcept
{
    // Follows the modulated vowel, while mouseDown() compares with the stored one, so the lit tab
    // can differ from the parameter's own vowel.
    return juce::jlimit (0, 4, (int) std::round (liveVowel()));
}

std::array<float, FormantPanel::responsePoints> FormantPanel::responseDb() const
{
    const auto bands = bandsFor (liveVowel(), liveShift(), liveRes());
    std::array<double, responsePoints> amplitude {};
    // A small positive start keeps the division by the peak defined even if no band contributes.
    double peak = 1.0e-9;
    const double F1 = bands.frequency[0];
    for (int j = 0; j < responsePoints; ++j)
    {
        // Spaces the points evenly on the log axis: j = 0 is 100 Hz, 48 is 1 kHz and 96 is 10 kHz.
        // paintFormants() counts on the same 96 intervals.
        const double f = 100.0 * std::pow (100.0, (double) j / 96.0);
        double sum = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            const double F = bands.frequency[k], W = bands.bandwidth[k];
            // Written as negated comparisons so that a NaN is skipped along with zero and negative
            // values; both numbers are used as divisors.
            if (! (F > 0.0) || ! (W > 0.0))
                continue;
            const double Q = F / W;
            // Distance from the band's centre, 0 at f = F, where the full gain counts. With F =
            // 500 and W = 100, Q is 5; at 1000 Hz d is 7.5 and the gain is divided by about 7.6.
            const double d = Q * (f / F - F / f);
            sum += (double) bands.gain[k] / std::sqrt (1.0 + d * d);
        }
        // Tilts the sum down by 6 dB per octave, the slope of a saw's harmonics, with a factor of
        // 1 at F1.
        amplitude[(size_t) j] = F1 / f * sum;
        peak = std::max (peak, amplitude[(size_t) j]);
    }
    std::array<float, responsePoints> dB {};
    // Relative to the peak, so the highest point is at 0 dB whatever the band gains. The floor of
    // 1.0e-6 stops at -120 dB and avoids the log of zero.
    for (int j = 0; j < responsePoints; ++j)
        dB[(size_t) j] = (float) (20.0 * std::log10 (std::max (amplitude[(size_t) j] / peak, 1.0e-6)));
    return dB;
}

std::pair<float, float> FormantPanel::firstFormants() const
{
    const auto bands = bandsFor (liveVowel(), liveShift(), liveRes());
    return { bands.frequency[0], bands.frequency[1] };
}

juce::String FormantPanel::legendText() const
{
    const auto [F1, F2] = firstFormants();
    auto text = sketch::joinLegend ({ palix::formatVowelPosition (liveVowel()), "F1 " + palix::formatHzShort (F1),
                                      "F2 " + palix::formatHzShort (F2) });
    const float Sh = liveShift();
    // Leaves out a shift too small to matter: 0.04 adds nothing, 0.1 adds the semitone text.
    if (std::abs (Sh) >= 0.05f)
        text << juce::String::fromUTF8 (" \xc2\xb7 ") << palix::formatSemitones (Sh);
    return text;
}

void FormantPanel::paint (juce::Graphics& g)
{
    const auto c = operatorColour (osc);
    const auto font = sourceTabFont();
    const int lit = litTab();
    for (int i = 0; i < tabs.count; ++i)
        paintTextTab (g, tabs.drawnTab (i), vowelLetters[i], i == lit, font, i == hoveredTab, c);
    paintFormants (g, c);
}

void FormantPanel::paintFormants (juce::Graphics& g, juce::Colour c) const
{
    const float wellH = sketch::wellHeight ((float) getHeight()), P = sketch::plotHeight (wellH);
    const float top = sketch::plotTop;

    juce::Graphics::ScopedSaveState saved (g);
    // Keeps the curve and marks from spilling over the well's edges; the saved state restores the
    // clip on return.
    g.reduceClipRegion (sketch::clipArea ((float) wellWidth, wellH).toNearestInt());

    const auto dB = responseDb();
    juce::Path curve;
    for (int j = 0; j < responsePoints; ++j)
    {
        const float x = 6.0f + (float) j * 182.0f / 96.0f;
        // The plot is 52 dB high, from +10 at its top to -42 at its bottom. The peak at 0 dB
        // therefore sits 10/52 of the way down, and the clamp at -48 lets steep tails run out
        // below the plot.
        const float y = top + (10.0f - juce::jlimit (-48.0f, 10.0f, dB[(size_t) j])) / 52.0f * P;
        if (j == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    sketch::fillAndStrokeCurve (g, curve, 188.0f, 6.0f, P, c);

    // The lines mark the band centres. The tilt and the neighbouring bands can shift the drawn
    // humps slightly away from them.
    const auto [F1, F2] = firstFormants();
    const float marks[] { F1, F2 };
    for (int k = 0; k < 2; ++k)
    {
        const float x = axisX (marks[k]);
        g.setColour (withAlphaByte (warm, 0x38));
        g.fillRect (std::round (x), 43.0f, 1.0f, top + P - 43.0f);
        drawTabularText (g, "F" + juce::String (k + 1), { x - 10.0f, 35.0f, 20.0f, 8.0f }, juce::Justification::centred,
                         8.0f, softText, 0.04f);
    }
    // Drawn last so that the curve does not cover it.
    sketch::drawLegend (g, legendText(), (float) wellWidth);
}

void FormantPanel::visitRegions (const Visitor& visit)
{
    for (int i = 0; i < tabs.count; ++i)
        visit (tabs.tipRegion (i), vowelLetters[i],
               "VOWEL " + juce::String (vowelLetters[i])
                   + juce::String::fromUTF8 (" \xe2\x80\x94 set the VOWEL to this one (the VOWEL knob morphs between them "
                                             "\xe2\x80\x94 drop a MOD on it for vowel sweeps)"));
    // This tip comes from the parameter's own help, while the tab and well tips are written out
    // here.
    visit ({ 0, 0, 38, 14 }, "VOWEL", tooltipForParameter (prefix + "vowel", &tree));
    visit (sketch::wellArea (wellWidth, (float) getHeight()), {},
           juce::String::fromUTF8 ("FORMANTS \xe2\x80\x94 the five vowel resonances the saw is shaped by (F1, F2 marked) "
                                   "\xe2\x80\x94 SHIFT slides them, RES narrows them; the played pitch does not move them"));
}
} // namespace varn
