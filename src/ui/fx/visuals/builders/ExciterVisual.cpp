/*
 * Computes the level of the harmonics path per frequency from the unit's knobs and draws it as a
 * filled curve under two captions. exciterResponseDb chains the filter, drive, tone and amount in
 * closed form, exciterCurve maps its dB to y, and buildExciter sets the plot area before sampling.
 */
#include "ui/fx/visuals/builders/ExciterVisual.h"

#include "engine/fx/units/Exciter.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <cmath>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
// 1 to 10 kHz, exponential: 0.5 gives about 3.2 kHz.
float cornerHz (const UnitSnapshot& s) noexcept { return 1000.0f * std::pow (10.0f, unit (s.p1)); }
// 1/16 to 16, with 1 at the middle.
float driveOf (const UnitSnapshot& s) noexcept { return std::pow (16.0f, 2.0f * unit (s.p8) - 1.0f); }
bool peakMode (const UnitSnapshot& s) noexcept { return s.p9 >= 0.5f; }
} // namespace

float exciterResponseDb (const UnitSnapshot& s, double hz)
{
    using cd = std::complex<double>;
    const double sr = usableRate (s.sampleRate);
    const double a = palix::fx::exciterCoeff (s.p1, (float) sr);
    const double w6 = juce::MathConstants<double>::twoPi * 6000.0 / sr;
    // Coefficient of a one-pole low-pass at 6 kHz; at a rate of 48000 w6 is 0.785 and this is
    // 0.44.
    const double tone = w6 / (w6 + 1.0);

    double amount = 0.0;
    // A negative or NaN p0 leaves the amount at 0.
    if (s.p0 >= 0.0f)
    {
        const double p = std::min (1.0, (double) s.p0);
        // Linear up to the middle, then with an added square: 0.5 gives 0.75 and 1 gives 1.5 + 1.5
        // = 3.
        amount = 1.5 * p + (p > 0.5 ? 6.0 * (p - 0.5) * (p - 0.5) : 0.0);
    }

    const double w = juce::MathConstants<double>::twoPi * std::min (0.49 * sr, hz) / sr;
    const cd z = std::polar (1.0, -w);
    double r = 0.0;
    const bool peak = peakMode (s);
    if (peak)
    {
        const float f = std::clamp (cornerHz (s), 200.0f, 0.4f * (float) sr);
        const auto c = palix::makeBiquad (palix::biquadBandpass, f, 1.2f, 0.0f, (float) sr);
        r = std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z)
                      / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z));
    }
    else
        r = std::abs (onePoleHighPassResponse (a, w));

    const double drive = driveOf (s);
    // tanh limits strong drive and the power evens out the level: at r = 1, drive 1 gives 1.52 and
    // drive 16 gives 1.0.
    double g = 2.0 * std::pow (drive, -0.25) * std::tanh (drive * r);
    // The band-pass counts a second time after the shaping, so the peak's skirts fall faster.
    if (peak)
        g *= r;
    // Subtracts p2's share of the low-pass: at 0 nothing changes, at 1 the lowest frequencies
    // vanish.
    const double t = std::abs (1.0 - (double) unit (s.p2) * tone / (1.0 - (1.0 - tone) * z));
    return (float) (20.0 * std::log10 (std::max (1.0e-6, t * g * amount * (double) unit (s.mix))));
}

juce::Path exciterCurve (SceneBuilder& b, const UnitSnapshot& s)
{
    b.scene.clipToPlot = true;
    return b.sampleCurve (
        0, 1, 0.5f,
        [&s] (float t) {
            const double hz = 200.0 * std::pow (100.0, (double) t);
            // +12 dB is the top and -36 dB the bottom, so 0 dB lies at 0.25. Non-finite values go
            // to 2.5, below the clipped plot.
            const float v = (12.0f - exciterResponseDb (s, hz)) / 48.0f;
            return std::isfinite (v) ? limit (v, -0.5f, 2.5f) : 2.5f;
        },
        -0.5f, 2.5f);
}

void buildExciter (SceneBuilder& b, const UnitSnapshot& s)
{
    const float strip = std::min (b.area.getHeight(), 12.0f);
    b.area = { b.area.getX(), b.area.getY() + strip, b.area.getWidth(), b.area.getHeight() - strip };
    b.scene.plot = b.scene.data.liveArea = b.area;

    const float freq = cornerHz (s);
    // The same 200 Hz to 20 kHz scale as the curve, so the line meets its corner: 2 kHz gives 0.5.
    const float u = std::log (std::clamp (freq, 200.0f, 20000.0f) / 200.0f) / std::log (100.0f);
    b.addItem (GridFill).path = dashedPath (b.segment (u, 0, u, 1));

    auto& curve = b.addItem (GlowCurveFilled);
    curve.path = exciterCurve (b, s);
    curve.fillPath = b.closeToBottom (curve.path, 0, 1);

    const juce::String freqText = freq >= 999.5f ? juce::String (freq / 1000.0f, 2) + " KHZ"
                                                 : juce::String (roundAway (freq)) + " HZ";
    b.setLabel (0, freqText, 0.0f, 0.07f, -1, 0);
    const int driveDb = roundEven (20.0 * std::log10 (std::max (1.0e-6, (double) driveOf (s))));
    b.setLabel (1, juce::String (peakMode (s) ? "PEAK" : "SHELF") + "  DRIVE " + (driveDb > 0 ? "+" : "")
                       + juce::String (driveDb) + " dB",
                1.0f, 0.07f, 1, 0);
}
} // namespace varn::fxfeed
