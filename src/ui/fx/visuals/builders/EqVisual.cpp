/*
 * Turns a set of equaliser bands into biquad coefficients and evaluates them along a logarithmic
 * frequency axis to draw the band curves and their combined response. makeEqResponse prepares one
 * model per build, and the curve functions then read it without changing it. buildEq reserves the
 * caption strip and margins first, because the segments and curves are laid out in the builder's
 * narrowed area.
 */
#include "ui/fx/visuals/builders/EqVisual.h"

#include "params/FxValueUnits.h"
#include "params/ValueFormats.h"
#include "ui/filter/FilterResponse.h"
#include "ui/fx/visuals/builders/LevelMaths.h"

#include <complex>

namespace varn::fxfeed
{
using namespace levels;

namespace
{
struct BandType
{
    // The filter kind handed to makeBiquad. Types without usesGain are computed at 0 dB and show
    // no gain in the caption.
    int biquad;
    bool usesGain;
    const char* name;
};
// The position in this table is the band's stored type value, so reordering the rows would change
// what existing types draw. Row 2 is also the fallback.
constexpr BandType bandTypes[6] = { { palix::biquadHighpass, false, "LOW CUT" }, { palix::biquadLowShelf, true, "LOW SHELF" },
                                    { palix::biquadPeak, true, "BELL" },         { palix::biquadNotch, false, "NOTCH" },
                                    { palix::biquadHighShelf, true, "HI SHELF" }, { palix::biquadLowpass, false, "HIGH CUT" } };

// Any other type value is drawn as a bell.
const BandType& bandType (int type) noexcept { return bandTypes[type >= 0 && type < 6 ? type : 2]; }

// Exponential from 20 Hz to 20 kHz: 0.5 gives about 632 Hz.
double bandHz (const palix::EqBand& band) noexcept { return 20.0 * std::pow (1000.0, (double) clamp01 (band.frequency)); }
// Exponential from 0.1 to 10, with 1 at the middle.
double bandQ (const palix::EqBand& band) noexcept { return 0.1 * std::pow (100.0, (double) clamp01 (band.q)); }
double bandGainDb (const palix::EqBand& band) noexcept
{
    return bandType (band.type).usesGain ? (2.0 * clamp01 (band.gain) - 1.0) * 15.0 : 0.0;
}

float magnitudeY (double magnitude) noexcept
{
    // +18 dB maps to 0, 0 dB to 0.5 and -18 dB to 1. The floor of 0.000001 avoids the logarithm of
    // zero in a notch; it stands for -120 dB and y = 3.8, so results can lie well below the plot.
    return std::max (0.0f, (float) ((18.0 - 20.0 * std::log10 (std::max (magnitude, 0.000001))) / 36.0));
}
} // namespace

//==============================================================================
EqResponse makeEqResponse (const UnitSnapshot& s)
{
    EqResponse r;
    r.bands = s.eqBands;
    // The set is a copy, so the snapshot's bands stay as they are. It is sanitised before selected
    // serves as an index.
    r.bands.sanitise();
    auto& selected = r.bands.bands[(size_t) r.bands.selected];
    // The knobs replace these three values alone; the selected band's type and on state still come
    // from the set.
    selected.frequency = s.p0;
    selected.gain = s.p1;
    selected.q = s.p2;
    // A rate below 1000, or NaN, falls back to 44100 so that the angles can be computed.
    r.sampleRate = s.sampleRate >= 1000.0f ? (double) s.sampleRate : 44100.0;
    r.outGainDb = (2.0f * clamp01 (s.p3) - 1.0f) * 15.0f;
    r.outGain = gainOf (r.outGainDb);
    for (size_t i = 0; i < r.bands.bands.size(); ++i)
    {
        const auto& band = r.bands.bands[i];
        r.bandOn[i] = band.on ? 1 : 0;
        // Bands that are off get coefficients too, because the selected band's curve is drawn even
        // while it is off.
        r.coeffs[i] = palix::makeBiquad (bandType (band.type).biquad, (float) bandHz (band), (float) bandQ (band),
                                         (float) bandGainDb (band), (float) r.sampleRate);
    }
    return r;
}

double EqResponse::angleAt (float x) const noexcept
{
    // At 44100 the limit is 21609 Hz and has no effect on the axis. At 32000 it is 15680 Hz, and
    // the curve stays level to the right of it.
    return 2.0 * pi * std::min (0.49 * sampleRate, 20.0 * std::pow (1000.0, (double) x)) / sampleRate;
}

float EqResponse::levelY (float x, float mix) const noexcept
{
    const double w = angleAt (x);
    // The bands are in series, so their complex responses multiply. Phase has to be kept until the
    // dry signal is added, since dry and wet can partly cancel; blending magnitudes would miss
    // that.
    std::complex<double> h = outGain;
    for (size_t i = 0; i < coeffs.size(); ++i)
        if (bandOn[i] != 0)
            h *= fresp::biquadResponse (coeffs[i], w);
    return magnitudeY (std::abs ((1.0 - (double) mix) + (double) mix * h));
}

juce::String eqBandTypeName (int type) { return bandType (type).name; }

juce::String eqBandText (const palix::EqBand& band)
{
    auto text = formatHz (bandHz (band));
    if (bandType (band.type).usesGain)
        text << " " << palix::formatDecibels (bandGainDb (band));
    return text + " Q " + varn::formatFxValueByUnit (palix::fxunit::plainNumber, bandQ (band));
}

juce::Path eqTotalCurve (SceneBuilder& b, float u0, float u1, const EqResponse& response, float mix, float step)
{
    // Deep cuts give y values beyond 1, below the plot, so the scene has to clip them.
    b.scene.clipToPlot = true;
    return b.sampleCurve (u0, u1, step, [&] (float t) { return responseClamp (response.levelY (u0 + (u1 - u0) * t, mix)); },
                          -0.5f, 2.5f);
}

juce::Path eqBandCurve (SceneBuilder& b, float u0, float u1, const EqResponse& response, int band, float step)
{
    b.scene.clipToPlot = true;
    // This is the band by itself, without the output gain, the mix or its on state; the caller
    // decides whether to draw it.
    const auto& coeffs = response.coeffs[(size_t) std::clamp (band, 0, palix::EqBands::numBands - 1)];
    return b.sampleCurve (u0, u1, step, [&] (float t) {
        return responseClamp (magnitudeY (std::abs (fresp::biquadResponse (coeffs, response.angleAt (u0 + (u1 - u0) * t)))));
    }, -0.5f, 2.5f);
}

void buildEq (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    const auto response = makeEqResponse (s);
    const int sel = response.bands.selected;
    const auto& selected = response.bands.bands[(size_t) sel];
    const float m = clamp01 (s.mix);

    // The caption strip on top, 20 px at the left and an axis's room under the plot.
    const float x = b.area.getX(), y = b.area.getY();
    const float w = std::max (b.area.getWidth(), 0.0f), h = std::max (b.area.getHeight(), 0.0f);
    scene.area = { x, y, w, std::min (h, 13.0f) };
    // The caption and the axis room are served before the plot: a height of 100 leaves 100 - 15 -
    // 26 = 59, while 30 leaves 0 and never a negative height.
    const float top = std::min (h, 15.0f);
    const float bottom = std::max (std::min (h - 15.0f, 26.0f), 0.0f);
    b.area = { x + std::min (w, 20.0f), y + top, w - std::min (w, 20.0f), std::max (h - top - bottom, 0.0f) };
    scene.plot = scene.data.liveArea = b.area;

    b.addItem (GridFill).path = dashedPath (b.segment (0.0f, 0.5f, 1.0f, 0.5f));

    juce::Path grid;
    for (float db : { 12.0f, -12.0f })
    {
        const float v = clampTo ((18.0f - db) / 36.0f, -0.04f, 1.04f);
        grid.addPath (b.segment (0.0f, v, 1.0f, v));
    }
    for (double hz : { 100.0, 1000.0, 10000.0 })
    {
        const auto u = (float) logPosition (hz);
        grid.addPath (b.segment (u, 0.0f, u, 1.0f));
    }
    b.addItem (GridLine).path = grid;

    // The stored frequency is already the x position, as bandHz uses the same 20 x 1000^x scale as
    // the axis.
    const float selX = clamp01 (selected.frequency);
    b.addItem (GridFill).path = dashedPath (b.segment (selX, 0.0f, selX, 1.0f));

    for (int i = 0; i < palix::EqBands::numBands; ++i)
        if (i != sel && response.bandOn[(size_t) i] != 0)
            b.addItem (InkCurve).path = eqBandCurve (b, 0.0f, 1.0f, response, i, 0.75f);

    const auto own = eqBandCurve (b, 0.0f, 1.0f, response, sel, 0.75f);
    if (selected.on)
    {
        auto& item = b.addItem (InkBox);
        item.path = own;
        // Closing to y 0.5 fills towards the 0 dB line, so boosts and cuts both show as areas away
        // from it.
        item.fillPath = b.closeToLevel (own, 0.0f, 1.0f, 0.5f);
    }
    else
        b.addItem (InkFill).path = dashedPath (own);

    b.addItem (InkCurve).path = eqTotalCurve (b, 0.0f, 1.0f, response, 1.0f, 0.5f);
    auto& total = b.addItem (GlowCurveFilled);
    total.path = eqTotalCurve (b, 0.0f, 1.0f, response, m, 0.5f);
    total.fillPath = b.closeToBottom (total.path, 0.0f, 1.0f);

    juce::String caption = "BAND " + juce::String (sel + 1) + " - " + eqBandTypeName (selected.type);
    if (! selected.on)
        caption << " (OFF)";
    b.setLabel (0, caption, 0.0f, 0.5f, -1, 0);
    b.setLabel (1, eqBandText (selected), 1.0f, 0.5f, 1, 0);
    if (s.p4 > 0.5f)
        b.setLabel (2, "SPECTRUM", 0.5f, 0.5f, 0, 0);
}
} // namespace varn::fxfeed
