/*
 * Turns a unit snapshot into curves and labels for the delay, phase and gain effects that an LFO
 * sweeps. Each build function limits the raw parameters, derives a shape or response model, and
 * adds paths to the scene, faint ones for the sweep ends or second voice and a glowing one for the
 * main state. The phaser and flanger share one path: a make function fixes the filter at one LFO
 * position, responseDb evaluates it, averagedResponse smooths it over a pixel and adaptiveCurve
 * traces it. notchPositions uses the same models, so its markers follow the drawn curves. The
 * chorus and gater sample their LFO directly and store the cycles across the plot in lfoSpan.
 */
#include "ui/fx/visuals/builders/ModulationVisuals.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Gater.h"
#include "ui/fx/visuals/ScenePaint.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <complex>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
using Complex = std::complex<double>;

// The response mixed with the dry signal, in dB (floored at -120 dB).
double mixedDb (Complex P, double m) noexcept
{
    // P is the filter's output for a unit input, and the wet signal is the mean of P and the dry
    // input. With P = -1 the wet part cancels: m = 1 reaches the floor, while m = 0.5 leaves a
    // gain of 0.5, about -6 dB. The floor also keeps log10 away from zero.
    return 20.0 * std::log10 (std::max (std::abs ((1.0 - m) + m * (P + 1.0) / 2.0), 1e-6));
}

// A pixel offset above the area's centre line as normalised y.
float offsetToV (const SceneBuilder& b, float px) noexcept { return 0.5f - px / std::max (b.area.getHeight(), 1.0f); }

// The sine-like curves (chorus and gater) are sampled finely enough for their cycles.
juce::Path lfoCurve (const SceneBuilder& b, float cycles, const std::function<float (float)>& offsetAt)
{
    // Aims at 24 samples per cycle: 240 px with 20 cycles gives a 0.5 px step.
    const float step = limit (b.area.getWidth() / (cycles * 24.0f), 0.2f, 1.0f);
    return b.sampleCurve (0.0f, 1.0f, step, [&] (float t) { return offsetToV (b, offsetAt (t)); });
}

void centreLine (SceneBuilder& b, float v) { b.addItem (GridFill).path = dashedPath (b.segment (0.0f, v, 1.0f, v)); }

// Averages eight samples at the centres of eighths of the pixel, so a narrow notch cannot slip
// between two curve points. Each sample is limited before the mean: one at -120 dB among seven at
// 0 dB pulls the result down 2 px, not 12. Near the plot's ends the sample positions are held
// within 0..1.
template <typename Model>
float averagedResponse (const SceneBuilder& b, const Model& model, double mix, float x)
{
    const double w = std::max (b.area.getWidth(), 1.0f);
    double sum = 0.0;
    for (int j = 0; j < 8; ++j)
    {
        const double at = std::clamp ((double) x + ((j + 0.5) / 8.0 - 0.5) / w, 0.0, 1.0);
        sum += std::clamp (0.8 * model.responseDb (at, mix), -16.0, 12.0);
    }
    return (float) (sum / 8.0);
}

// Walks equal segments and lets refine insert points between their ends. A piece is split while
// its ends differ in height by more than flatness, or its midpoint lies more than half of that off
// the chord, so steep straight flanks are split too.
template <typename Model>
juce::Path adaptiveCurve (const SceneBuilder& b, float a, float bEnd, const Model& model, double mix, float step,
                          float flatness)
{
    const auto y = [&] (float x) { return b.yOf (offsetToV (b, averagedResponse (b, model, mix, x))); };
    juce::Path p;
    // Adds only interior points, in left, middle, right order, which keeps the path running
    // forward in x; the caller adds the segment's end. Splitting happens at depths 0 to 6, so one
    // segment gains at most 127 points.
    const std::function<void (float, float, float, float, int)> refine = [&] (float x0, float y0, float x1, float y1,
                                                                               int depth) {
        const float xm = (x0 + x1) / 2.0f, ym = y (xm);
        if (depth > 6 || (std::abs (y1 - y0) <= flatness && std::abs (ym - (y0 + y1) / 2.0f) <= flatness / 2.0f))
            return;
        refine (x0, y0, xm, ym, depth + 1);
        p.lineTo (b.xOf (xm), ym);
        refine (xm, ym, x1, y1, depth + 1);
    };

    // At least eight segments, even on a tiny plot; 200 px at a 0.5 px step gives 400.
    const int count = std::max (8, (int) ((bEnd - a) * b.area.getWidth() / step));
    float px = a, py = y (a);
    p.startNewSubPath (b.xOf (px), py);
    for (int i = 1; i <= count; ++i)
    {
        const float x = a + (bEnd - a) * (float) i / (float) count, yx = y (x);
        refine (px, py, x, yx, 0);
        p.lineTo (b.xOf (x), yx);
        px = x;
        py = yx;
    }
    return p;
}

void labelRate (SceneBuilder& b, const RateText& rate) { b.setLabel (0, rate.text, 0.0f, 0.1f, -1, 0); }
} // namespace

//==============================================================================
ChorusShape chorusShape (const UnitSnapshot& s)
{
    const float p0 = unit (s.p0);
    const double fs = usableRate (s.sampleRate);
    ChorusShape shape;
    const auto rate = rateReadout (s, p0 * p0 * p0 * 7.98f + 0.02f, false);
    // The cube gives slow rates most of the control's travel: 0.02 at 0, about 1.02 at 0.5 and 8
    // at 1.
    shape.rate = rate.rate;
    shape.rateText = rate.text;
    shape.baseDelay = unit (s.p4) * 0.023f + 0.002f;
    // The swing is worked out in samples and stays two samples short of the base delay, so the
    // delay never reaches zero. At 48 kHz a 2 ms base is 96 samples, which limits a full
    // 288-sample (6 ms) depth to 94.
    shape.depth = (float) (std::min (std::max (shape.baseDelay * fs - 2.0, 0.0), unit (s.p1) * 0.006 * fs) / fs);
    shape.spread = unit (s.p3);
    shape.feedback = unit (s.p2) * 0.7f;
    // Never less than one cycle, and close to twice the rate when fast: 1 Hz shows about 2.24
    // cycles, 8 Hz about 16.
    shape.cycles = std::sqrt (4.0f * shape.rate * shape.rate + 1.0f);
    shape.amplitudePx = shape.depth * 6.5f / 0.006f;
    // Maps a base delay of 2..25 ms to -5..+5 px. Positive means lower on the plot, so chorusCurve
    // subtracts it while the centre line adds it to v.
    shape.offsetPx = ((shape.baseDelay - 0.002f) * 2.0f / 0.023f - 1.0f) * 5.0f;
    return shape;
}

juce::Path chorusCurve (const SceneBuilder& b, float phase, float drop, const ChorusShape& shape)
{
    return lfoCurve (b, shape.cycles, [&] (float t) {
        return shape.amplitudePx * (float) std::sin (twoPi * (t * shape.cycles + phase)) - shape.offsetPx - drop;
    });
}

void buildChorus (SceneBuilder& b, const UnitSnapshot& s)
{
    const auto shape = chorusShape (s);
    const float mix = unit (s.mix);
    b.addLevelColumn (mix, false);
    b.scene.data.lfoSpan = shape.cycles;
    centreLine (b, 0.5f + shape.offsetPx / std::max (b.area.getHeight(), 1.0f));

    // Each echo of the feedback comes one echo spacing later, a little lower and quieter.
    const float spacing = (16.0f * unit (s.p4) + 8.0f) * shape.cycles / std::max (b.area.getWidth(), 1.0f);
    // The level falls by the feedback factor per echo. A feedback of 0.35 gives 0.35 and 0.12,
    // then stops at 0.043; the maximum of 0.7 still has 0.058 at the eighth echo. Zero feedback
    // draws none.
    float f = shape.feedback;
    for (int i = 1; f >= 0.05f && i <= 8; ++i, f *= shape.feedback)
    {
        auto& echo = b.addItem (AccentCurve);
        echo.opacity = (0.65f * mix + 0.35f) * f;
        // The spacing was converted from pixels to cycles, and a negative phase moves the curve
        // right. The drop stops growing at 5 px.
        echo.path = chorusCurve (b, -(float) i * spacing, (float) std::min (i, 5), shape);
    }
    b.addItem (InkCurve).path = chorusCurve (b, 0.25f * shape.spread, 0.0f, shape);
    auto& main = b.addItem (GlowCurve);
    main.path = chorusCurve (b, 0.0f, 0.0f, shape);
    main.opacity = 0.65f * mix + 0.35f;

    b.setLabel (0, shape.rateText, 0.0f, 0.1f, -1, 0);
    b.setLabel (1, formatTrimmed (shape.baseDelay * 1000.0) + " +/-" + formatTrimmed (shape.depth * 1000.0) + "ms", 0.0f,
                0.9f, -1, 0);
}

//==============================================================================
PhaserModel makePhaserModel (const UnitSnapshot& s, float v)
{
    PhaserModel model;
    model.sampleRate = usableRate (s.sampleRate);
    const double fs = model.sampleRate;
    // The centre runs from 120 to 2400 Hz and the sweep shifts it by up to 2.5 octaves either way.
    // With p4 at 0.5 and full depth that is about 95 Hz to 3 kHz around 537 Hz. The upper limit
    // keeps the tangent below its pole at half the sample rate.
    const double f = std::clamp (120.0 * std::pow (20.0, (double) unit (s.p4)) * std::pow (2.0, 2.5 * unit (s.p1) * v),
                                 30.0, 0.45 * fs);
    const double t = std::tan (pi * f / fs);
    // With this coefficient one all-pass stage turns the phase by 90 degrees at f, so two stages
    // reach 180 degrees there and cancel the dry signal when there is no feedback.
    model.c = (t - 1.0) / (t + 1.0);
    model.feedback = 0.85 * unit (s.p2);
    model.stages = palix::fx::phaserStageCount (unit (s.p3));
    return model;
}

double PhaserModel::responseDb (double x, double m) const noexcept
{
    // Stays below half the sample rate; at low rates the right end of the axis therefore repeats
    // the response at the limit.
    const double F = std::min (0.49 * sampleRate, 20.0 * std::pow (1000.0, x));
    const Complex z = std::polar (1.0, -twoPi * F / sampleRate);
    const Complex A = (c + z) / (1.0 + c * z);
    Complex H = A;
    for (int i = 1; i < stages; ++i)
        H *= A;
    // The feedback passes through one more sample of delay, the z in the denominator. Since H has
    // magnitude 1 and the feedback is at most 0.85, the denominator cannot reach zero.
    return mixedDb (H / (1.0 + feedback * z * H), m);
}

FlangerModel makeFlangerModel (const UnitSnapshot& s, float p)
{
    FlangerModel model;
    model.sampleRate = usableRate (s.sampleRate);
    // The sweep is centred on p4 and cut off at the ends of the range: with p4 at 0.9 and full
    // depth it covers 0.4 to 1, not 1.4.
    const double q = unit ((p - 0.5f) * unit (s.p1) + unit (s.p4));
    // The added sample keeps the delay above one sample. At 44.1 kHz with p3 and q at 1, D is
    // about 530.2, split into 530 whole samples and a fraction of 0.2.
    const double D = (0.0117 * unit (s.p3) + 0.0003) * model.sampleRate * (0.85 * q + 0.15) + 1.0;
    model.whole = (int) std::floor (D);
    model.fraction = D - model.whole;
    model.feedback = 0.9 * unit (s.p2);
    model.totalDelay = (float) D;
    return model;
}

double FlangerModel::responseDb (double x, double m) const noexcept
{
    const double F = std::min (0.49 * sampleRate, 1500.0 * x);
    const double w = twoPi * F / sampleRate;
    const Complex z = std::polar (1.0, -w);
    // Linear interpolation between delays of whole and whole + 1 samples. Its magnitude is at most
    // 1, so with feedback up to 0.9 the denominator below stays above zero.
    const Complex H = std::polar (1.0, -w * whole) * ((1.0 - fraction) + fraction * z);
    return mixedDb (H / (1.0 + feedback * z * H), m);
}

float pixelAveragedResponse (const SceneBuilder& b, const PhaserModel& model, double mix, float x)
{
    return averagedResponse (b, model, mix, x);
}

float pixelAveragedResponse (const SceneBuilder& b, const FlangerModel& model, double mix, float x)
{
    return averagedResponse (b, model, mix, x);
}

juce::Path adaptiveResponseCurve (const SceneBuilder& b, float a, float bEnd, const PhaserModel& model, double mix,
                                  float step, float flatness)
{
    return adaptiveCurve (b, a, bEnd, model, mix, step, flatness);
}

juce::Path adaptiveResponseCurve (const SceneBuilder& b, float a, float bEnd, const FlangerModel& model, double mix,
                                  float step, float flatness)
{
    return adaptiveCurve (b, a, bEnd, model, mix, step, flatness);
}

juce::Path phaserCurve (const SceneBuilder& b, const UnitSnapshot& s, float lfo, float mix)
{
    return adaptiveResponseCurve (b, 0.0f, 1.0f, makePhaserModel (s, lfo), mix);
}

juce::Path flangerCurve (const SceneBuilder& b, const UnitSnapshot& s, float position, float mix)
{
    return adaptiveResponseCurve (b, 0.0f, 1.0f, makeFlangerModel (s, position), mix);
}

void buildPhaser (SceneBuilder& b, const UnitSnapshot& s)
{
    const float p0 = unit (s.p0), mix = unit (s.mix);
    const auto rate = rateReadout (s, p0 * p0 * p0 * 7.98f + 0.02f, false);
    centreLine (b, 0.5f);
    b.addItem (InkCurve).path = phaserCurve (b, s, -1.0f, 1.0f);
    b.addItem (InkCurve).path = phaserCurve (b, s, 1.0f, 1.0f);
    b.addItem (GlowCurve).path = phaserCurve (b, s, 0.0f, mix);
    // The lane's foot is 14 px above the centre, just clear of the curve's 12 px ceiling.
    b.scene.data.lfoLane = { b.area.getX(), b.area.getY() + b.area.getHeight() / 2.0f - 18.0f, b.area.getWidth(), 4.0f };
    labelRate (b, rate);
    const double centre = 120.0 * std::pow (20.0, (double) unit (s.p4));
    b.setLabel (1, juce::String (palix::fx::phaserStageCount (unit (s.p3))) + " STG " + formatHz (centre), 0.0f, 0.9f,
                -1, 0);
}

void buildFlanger (SceneBuilder& b, const UnitSnapshot& s)
{
    const float p0 = unit (s.p0), mix = unit (s.mix);
    const auto rate = rateReadout (s, p0 * p0 * p0 * 4.98f + 0.02f, false);
    centreLine (b, 0.5f);
    b.addItem (InkCurve).path = flangerCurve (b, s, 0.0f, 1.0f);
    b.addItem (InkCurve).path = flangerCurve (b, s, 1.0f, 1.0f);
    b.addItem (GlowCurve).path = flangerCurve (b, s, 0.5f, mix);
    b.scene.data.lfoLane = { b.area.getX(), b.area.getY() + b.area.getHeight() / 2.0f - 18.0f, b.area.getWidth(), 4.0f };
    labelRate (b, rate);
    const auto middle = makeFlangerModel (s, 0.5f);
    b.setLabel (1, juce::String (middle.totalDelay / middle.sampleRate * 1000.0, 1) + "ms", 0.0f, 0.9f, -1, 0);
}

int notchPositions (const UnitSnapshot& s, Rect r, float phase, std::array<int, 32>& out)
{
    const int kind = visualKindOf (s);
    // The negated comparison also rejects a width that is not a number.
    if ((kind != visual::phaser && kind != visual::flanger) || ! (r.getWidth() >= 2.0f))
        return 0;
    const float l = (float) std::sin (twoPi * phase);
    const PhaserModel phaser = makePhaserModel (s, l);
    const FlangerModel flanger = makeFlangerModel (s, 0.5f * l + 0.5f);
    // Two samples per pixel. The response is read fully wet, so the notches do not move or vanish
    // with the mix.
    const int n = std::max (4, (int) (2.0f * r.getWidth()));
    const auto R = [&] (int j) {
        const double x = (double) j / n;
        return kind == visual::phaser ? phaser.responseDb (x, 1.0) : flanger.responseDb (x, 1.0);
    };

    int found = 0;
    double before = R (0), here = R (1);
    for (int j = 1; j <= n - 1 && found < (int) out.size(); ++j)
    {
        const double after = R (j + 1);
        // A notch is a local minimum under -3 dB. The uneven comparisons report a flat floor once,
        // at its right end: in -10, -40, -40, -10 only the second -40 counts.
        if (here < -3.0 && here <= before && after > here)
        {
            const int x = juce::roundToInt ((float) j * r.getWidth() / (float) n + r.getX());
            // Neighbouring minima that round to the same pixel give one marker.
            if (found == 0 || out[(size_t) found - 1] != x)
                out[(size_t) found++] = x;
        }
        before = here;
        here = after;
    }
    return found;
}

//==============================================================================
float gaterLfoOffset (const UnitSnapshot& s, float phase, float smoothing)
{
    const float d = unit (s.p1), m = unit (s.mix);
    const float sharp = std::pow (24.0f, unit (s.p2));
    // Subtracting the floor wraps the phase into one cycle for negative values too: -0.25 becomes
    // 0.75.
    const float g = palix::fx::gaterLfoGain (phase - std::floor (phase), sharp, std::tanh (sharp), d, unit (s.p8), smoothing);
    // Centres the curve on the mid gain 1 - m * d / 2. With mix and depth at 1, a gain of 1 lies
    // 11.5 px above the centre and a gain of 0 as far below.
    return ((1.0f - m) + g * m - (1.0f - 0.5f * m * d)) * 23.0f;
}

juce::Path gaterLfoCurve (const SceneBuilder& b, const UnitSnapshot& s, float phase, float cycles, float smoothing)
{
    return lfoCurve (b, cycles, [&] (float t) { return gaterLfoOffset (s, t * cycles + phase, smoothing); });
}

void buildGaterLfo (SceneBuilder& b, const UnitSnapshot& s)
{
    const float p0 = unit (s.p0);
    const auto rate = rateReadout (s, p0 * p0 * 19.9f + 0.1f, true);
    const float cycles = std::sqrt (rate.rate * rate.rate + 1.0f);
    b.scene.data.lfoSpan = cycles;
    const float sharp = std::pow (24.0f, unit (s.p2));
    // Expressed in cycles, so it grows with the rate, and past a sharpness of 3 with that too:
    // rate 10 and sharpness 24 give 0.12.
    const float smoothing = limit (rate.rate * 0.0015f * std::max (sharp / 3.0f, 1.0f), 0.002f, 0.25f);

    // Frees the label strip before the curves are sampled, because they are centred on the
    // remaining area.
    b.area.removeFromTop (std::min (b.area.getHeight(), 22.0f));
    b.scene.plot = b.area;
    const float po = 0.5f * unit (s.p3);
    centreLine (b, 0.5f);
    b.addItem (InkCurve).path = gaterLfoCurve (b, s, po, cycles, smoothing);
    b.addItem (GlowCurve).path = gaterLfoCurve (b, s, 0.0f, cycles, smoothing);

    b.setLabel (1, rate.text, 0.3f, 0.1f, -1, 0);
    const float tw = std::ceil (labelTextWidth (rate.text)) + 2.0f;
    // Starts 6 px after the measured rate text, but no further left than 0.42, so a short rate
    // does not pull the label in.
    const float x = std::max ((tw + 6.0f) / std::max (b.scene.area.getWidth(), 1.0f) + 0.3f, 0.42f);
    b.setLabel (0, juce::String ((int) std::lround (po * 360.0f)) + " deg", x, 0.1f, -1, 0);
}

float crushToneCycles (float x)
{
    // The logarithm's argument runs from 1 to 200, so the count rises quickly at first: 0.5
    // already gives about 7.1 cycles.
    return 1.0f + 7.0f * std::log (2.0f * (99.5f * unit (x) + 0.5f)) / std::log (200.0f);
}
} // namespace varn::fxfeed
