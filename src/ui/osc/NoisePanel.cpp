/*
 * Shows and edits the noise settings of one operator and sketches the resulting spectrum.
 * Parameter attachments copy the set values into colour, crunch and tilt, while the poll supplies
 * live modulation; effectiveCrunch and effectiveTilt join the two for the curve and the legend. A
 * click on a tab writes the parameter, and the new colour comes back through its attachment. The
 * fixed labels and wells are painted separately by paintChrome, which has to keep to the same
 * 6..254 plot span as paintSpectrum.
 */
#include "ui/osc/NoisePanel.h"

#include "engine/voice/ModSources.h"
#include "engine/voice/NoiseSource.h"
#include "params/ChoiceNames.h"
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
// The slope in dB per octave and its legend text, by colour.
struct NoiseColour
{
    float slope;
    const char* slopeText;
};
// Indexed by the value of the ncolour parameter, so the order must match palix::noiseColourNames.
constexpr NoiseColour noiseColours[] { { 0.0f, "FLAT" }, { -3.0f, "-3 dB/OCT" }, { -6.0f, "-6 dB/OCT" }, { 3.0f, "+3 dB/OCT" } };

// The tilt pivots on middle C in the sketch (the engine's follows the played note).
constexpr float sketchPivotHz = 261.63f;

// Maps 20 Hz to x = 6 and 20 kHz to x = 254; 1 kHz lands near 146.4.
float axisX (float hz) noexcept { return 6.0f + 248.0f * noiseLogX (hz); }

juce::String colourName (int i)
{
    return palix::noiseColourNames[juce::jlimit (0, 3, i)];
}
} // namespace

//==============================================================================
juce::String crunchValueText (double x)
{
    const float rate = palix::noiseHoldRate ((float) x);
    return rate > 0.0f ? palix::formatHzShort (rate) : juce::String ("OFF");
}

juce::String tiltValueText (double x)
{
    // Rounding comes before the test, so 0.004 reads FLAT and not +0. A minus sign comes from the
    // number itself.
    const int n = (int) std::round (x * 100.0);
    if (n == 0)
        return "FLAT";
    return (n > 0 ? "+" : "") + juce::String (n);
}

float noiseLogX (float hz) noexcept
{
    // The axis spans three decades, so 200 Hz gives 1/3. Clamping first keeps the logarithm away
    // from 0 Hz.
    return std::log10 (juce::jlimit (20.0f, 20000.0f, hz) / 20.0f) / 3.0f;
}

float noiseTiltShelfDb (float hz, float t) noexcept
{
    // Written as a negated comparison so that a NaN tilt also returns 0.
    if (! (std::abs (t) > 0.001f))
        return 0.0f;
    // The two halves of the engine's one-pole split at the pivot; the tilt cuts one of them.
    const float g = palix::noiseTiltCut (std::min (std::abs (t), 1.0f));
    // The squares of lo and hi add up to 1, so g = 1 gives 0 dB at any frequency. A positive tilt
    // scales the low half by g, a negative one the high half. At the pivot both are 0.707, so g =
    // 0 would give about -3 dB there.
    const float u = hz / sketchPivotHz;
    const float n = std::sqrt (1.0f + u * u);
    const float lo = 1.0f / n, hi = u / n;
    const float m = t > 0.0f ? std::sqrt (hi * hi + (g * lo) * (g * lo)) : std::sqrt (lo * lo + (g * hi) * (g * hi));
    return 20.0f * std::log10 (std::max (m, 0.0001f));
}

float noiseSketchDb (int colourIndex, float R, float t, float f) noexcept
{
    const float s = noiseColours[juce::jlimit (0, 3, colourIndex)].slope;
    if (R > 0.0f && f > R * 0.5f)
    {
        // Above the hold's Nyquist frequency: a folded image under the hold's sinc roll-off.
        const float z = juce::MathConstants<float>::pi * f / R;
        // At multiples of R the sine reaches 0, so the floor of 0.02 stops the dip at about -34
        // dB. With R = 8000 and f = 10000 the ratio is 0.18, or -14.9 dB.
        const float K = 20.0f * std::log10 (std::max (std::abs (std::sin (z) / z), 0.02f));
        // The added quarter of R keeps fa above 0 for the logarithm. In the same example fa is
        // 2000 + 2000 = 4000 Hz, so a -3 dB slope adds -6 dB.
        const float fa = std::fmod (f, R) + R * 0.25f;
        return K + s * std::log2 (fa / 1000.0f) + noiseTiltShelfDb (fa, t) + 3.0f;
    }
    // Slopes turn around 1 kHz: the -3 dB colour gives 0 dB there and -6 dB at 4 kHz.
    return s * std::log2 (f / 1000.0f) + noiseTiltShelfDb (f, t);
}

//==============================================================================
const ChoiceTabStrip NoisePanel::tabs { 4, 44.0f, 216.0f, 45.5f, 53.5f, 52.5f, 52 };

NoisePanel::NoisePanel (PALIXAudioProcessor& p, int index)
    : processor (p), tree (p.parameters), osc (clampOscIndex (index)), prefix (operatorPrefix (osc)),
      poll (&p, osc, this, liveMask, [this] (int bits) { onLiveModulation (bits); })
{
    colourAttachment = attachIfPresent (tree, prefix + "ncolour", [this] (float v) {
        colour = juce::jlimit (0, 3, (int) std::round (v));
        repaint();
    });
    // Crunch and tilt change nothing but the well here, whereas a new colour also moves the lit
    // tab and repaints the whole panel.
    const auto wellChanged = [this] { repaint (sketch::grownWellArea (wellWidth, (float) getHeight())); };
    crunchAttachment = attachIfPresent (tree, prefix + "crunch", [this, wellChanged] (float v) { crunch = v; wellChanged(); });
    tiltAttachment = attachIfPresent (tree, prefix + "tilt", [this, wellChanged] (float v) { tilt = v; wellChanged(); });
    // Runs the callbacks once so the fields hold the parameter values before the first paint. The
    // knobs do not exist yet, so these callbacks must not touch them. A missing parameter leaves
    // its field at 0.
    for (auto* a : { colourAttachment.get(), crunchAttachment.get(), tiltAttachment.get() })
        if (a != nullptr)
            a->sendInitialUpdate();

    crunchKnob = makeSourceKnob (*this, tree, prefix + "crunch", "Crunch", crunchValueText);
    tiltKnob = makeSourceKnob (*this, tree, prefix + "tilt", "Tilt", tiltValueText);
}

NoisePanel::~NoisePanel()
{
    // The timer's callback uses the knobs, so it is stopped while they still exist.
    poll.stopTimer();
}

void NoisePanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY();
    const float wellH = sketch::wellHeight (area.getHeight()), P = sketch::plotHeight (wellH);
    sketch::paintStripLabel (g, "COLOUR", x, y, 42.0f);
    sketch::paintTabWell (g, tabs.well().translated (x, y));
    sketch::paintSketchWell (g, { x, y + 20.0f, (float) wellWidth, wellH });
    // The factor is 12/42, the height of 0 dB on the scale paintSpectrum uses; change both
    // together.
    drawWarmLine (g, y + sketch::plotTop + P * 0.2857143f, x + 6.0f, x + 254.0f, false, 0.09f);
    const std::pair<float, const char*> ticks[] { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& [hz, label] : ticks)
        sketch::paintAxisTick (g, std::round (x + axisX (hz)), y, P, label);
}

void NoisePanel::onLiveModulation (int bits)
{
    if ((bits & liveEntry::bit (liveEntry::crunch)) != 0)
        crunchKnob->setLiveValue (poll.value (liveEntry::crunch));
    if ((bits & liveEntry::bit (liveEntry::tilt)) != 0)
        tiltKnob->setLiveValue (poll.value (liveEntry::tilt));
    repaint (sketch::wellArea (wellWidth, (float) getHeight()));
}

void NoisePanel::mouseMove (const juce::MouseEvent& e) { setHoveredTab (*this, tabs, hoveredTab, tabs.indexAt (e.position)); }
void NoisePanel::mouseExit (const juce::MouseEvent&) { setHoveredTab (*this, tabs, hoveredTab, -1); }

void NoisePanel::mouseDown (const juce::MouseEvent& e)
{
    const int i = tabs.indexAt (e.position);
    // Clicking the tab already chosen does nothing, so it adds no change. The colour field is not
    // set here but by the attachment's callback.
    if (i >= 0 && i != colour && colourAttachment != nullptr)
        setChoiceAsOneStep (*this, tree, prefix + "ncolour", (float) i);
}

void NoisePanel::visibilityChanged() { poll.syncToVisibility(); }
void NoisePanel::parentHierarchyChanged() { poll.syncToVisibility(); }

void NoisePanel::resized()
{
    const int y = (int) std::lround (getHeight() * 0.5) - 28;
    crunchKnob->setBounds (266, y, 52, 58);
    tiltKnob->setBounds (326, y, 52, 58);
}

float NoisePanel::effectiveCrunch() const noexcept
{
    return withLiveUnit (crunch, poll.value (liveEntry::crunch));
}

float NoisePanel::effectiveTilt() const noexcept
{
    // Tilt runs from -1 to 1, so those limits are passed on; a live value of 0 leaves the set tilt
    // as it is.
    const float v = poll.value (liveEntry::tilt);
    return v != 0.0f ? palix::applyModLinear (tilt, v, -1.0f, 1.0f) : tilt;
}

float NoisePanel::holdRate() const noexcept
{
    return palix::noiseHoldRate (effectiveCrunch());
}

juce::String NoisePanel::legendText() const
{
    juce::StringArray parts { colourName (colour), noiseColours[juce::jlimit (0, 3, colour)].slopeText };
    const float t = effectiveTilt();
    if (std::abs (t) > 0.001f)
    {
        // A tilt of 0.004 passes the 0.001 threshold but rounds to 0 and reads "TILT FLAT"; 0.25
        // reads "TILT +25%".
        const int n = (int) std::round (t * 100.0f);
        parts.add ("TILT " + (n == 0 ? juce::String ("FLAT") : (n > 0 ? "+" : "") + juce::String (n) + "%"));
    }
    const float R = holdRate();
    if (R > 0.0f)
        parts.add ("S&H " + palix::formatHzShort (R));
    return sketch::joinLegend (parts);
}

void NoisePanel::paint (juce::Graphics& g)
{
    const auto c = operatorColour (osc);
    const auto font = sourceTabFont();
    for (int i = 0; i < tabs.count; ++i)
        paintTextTab (g, tabs.drawnTab (i), colourName (i), i == colour, font, i == hoveredTab, c);
    paintSpectrum (g, c);
}

void NoisePanel::paintSpectrum (juce::Graphics& g, juce::Colour c) const
{
    const float wellH = sketch::wellHeight ((float) getHeight()), P = sketch::plotHeight (wellH);
    const float top = sketch::plotTop;
    const float t = effectiveTilt();
    const float R = holdRate();
    // With the hold off, or at a rate of 20 kHz and above, xR is 254 and the alias zone is left
    // out.
    const float xR = R > 0.0f ? axisX (R) : 254.0f;

    // The clip lasts until the function returns, so the legend is cut to it as well.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (sketch::clipArea ((float) wellWidth, wellH).toNearestInt());

    if (R > 0.0f && xR < 254.0f)
    {
        g.setColour (withAlphaByte (amber, 0x12));
        g.fillRect (xR, top, 254.0f - xR, P);
        const float dashes[] { 2.0f, 3.0f };
        g.setColour (withAlphaByte (amber, 0x99));
        g.drawDashedLine ({ xR, top, xR, top + P }, dashes, 2, 1.0f);
        drawTabularText (g, "ALIAS", { xR + 3.0f, 24.0f + P, 40.0f, 8.0f }, juce::Justification::centredLeft, 8.0f,
                         withAlphaByte (amber, 0xCC), 0.04f);
    }

    juce::Path curve;
    for (int X = 6; X <= 254; X += 2)
    {
        // The inverse of axisX: X = 130, halfway, gives about 632 Hz.
        const float f = 20.0f * std::pow (1000.0f, (float) (X - 6) / 248.0f);
        const float E = juce::jlimit (-36.0f, 12.0f, noiseSketchDb (colour, R, t, f));
        // The plot spans 42 dB, with +12 at the top and -30 at the bottom. Levels down to the -36
        // limit fall below the plot.
        const float Y = top + (12.0f - E) / 42.0f * P;
        if (X == 6)
            curve.startNewSubPath ((float) X, Y);
        else
            curve.lineTo ((float) X, Y);
    }
    sketch::fillAndStrokeCurve (g, curve, 254.0f, 6.0f, P, c);

    if (std::abs (t) > 0.001f)
    {
        // 13.0815 is sketchPivotHz / 20, which puts the line near x = 98.3. It must change along
        // with the pivot.
        const float xK = 6.0f + 248.0f * std::log10 (13.0815f) / 3.0f;
        drawWarmLine (g, xK, 36.0f, top + P, true, 0.22f);
        drawTabularText (g, "KEY", { xK - 12.0f, 33.0f, 24.0f, 8.0f }, juce::Justification::centred, 8.0f, softText, 0.06f);
    }
    sketch::drawLegend (g, legendText(), (float) wellWidth);
}

void NoisePanel::visitRegions (const Visitor& visit)
{
    const auto colourId = prefix + "ncolour";
    // The four tabs share this one text and differ in their titles.
    const auto tabTip = helpEntryTip (colourId);
    for (int i = 0; i < tabs.count; ++i)
        visit (tabs.tipRegion (i), colourName (i), tabTip);
    visit ({ 0, 0, 42, 14 }, "COLOUR", tooltipForParameter (colourId, &tree));
    visit (sketch::wellArea (wellWidth, (float) getHeight()), {},
           juce::String::fromUTF8 ("NOISE SPECTRUM \xe2\x80\x94 a sketch of the noise: the COLOUR's slope, TILT around "
                                   "the osc's pitch (KEY, follows the played note) and the CRUNCH rate \xe2\x80\x94 above "
                                   "it the hold aliases"));
}
} // namespace varn
