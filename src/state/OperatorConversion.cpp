/*
 * Turns one Operator preset into an import recipe: the entry function wraps recipe, preset and
 * tuning in a converter and runs its steps once, in a fixed order. Early steps work out shared
 * values (envelope time scale, surplus gain, modulation flags and, per oscillator, role, peak and
 * level), and later steps read these while writing parameters, routes and waves to the recipe.
 * Settings that cannot be carried over exactly are reported as notes marked clipped, approximated
 * or skipped. The free functions at the top do the arithmetic for velocity gain, partial
 * amplitudes and the skewed rate range.
 */
#include "state/OperatorConverter.h"

#include "params/ValueFormats.h"
#include "ui/fm/EzAlgorithmModel.h"

#include <cmath>

namespace varn
{
using detail::importSilence;
namespace src = detail::importSource;

//==============================================================================
OperatorImportRecipe::OperatorImportRecipe() : palix::PatchRecipe ("Operator import", "Import", {}, 48) {}

void addImportNote (OperatorImportRecipe& recipe, int kind, const juce::String& text)
{
    recipe.notes.push_back ({ kind, text });
}

// Numbers oscillators from 0, so 0 gives "OSC A" and 3 gives "OSC D".
juce::String oscName (int op)
{
    return "OSC " + juce::String::charToString ((juce::juce_wchar) ('A' + op));
}

juce::String formatOneDecimal (double x)
{
    return juce::String (x, 1);
}

// Reads a nine-point gain curve with linear interpolation. Velocity 64 lands on the middle point
// whatever the scale; the scale sets how far other velocities move from it, and a negative scale
// reverses the direction. Example: scale 50 and velocity 127 give d = 0.5, e = 6, so the result is
// curve[6].
float velocityGain (const OperatorImportTuning& tuning, float scalePercent, float velocity)
{
    const double scale = juce::jlimit ((double) tuning.minVelScale, 100.0, (double) scalePercent);
    const double v = juce::jlimit (1.0, 127.0, (double) velocity);
    const double d = (v - 64.0) / 63.0 * scale / 100.0;
    const auto& curve = tuning.velocityGainCurve;

    // d leaves -1..1 only if minVelScale is below -100; this end returns the first point, the
    // upper end is held by the min below.
    if (d < -1.0)
        return curve[0];

    const double e = (std::min (d, 1.0) + 1.0) * 4.0;
    // The index stops at 7 so that i + 1 stays inside the table. At the top, e = 8 gives i = 7 and
    // frac = 1, which is exactly curve[8].
    const int i = std::min (std::max ((int) std::floor (e), 0), 7);
    const double frac = e - i;
    return (float) (curve[(size_t) i] + (curve[(size_t) i + 1] - curve[(size_t) i]) * frac);
}

// Amplitude 1/k for harmonic k, so n = 4 gives 1, 0.5, 0.333, 0.25. Zero or a negative n gives an
// empty list.
std::vector<float> sawPartials (int n)
{
    std::vector<float> amps ((size_t) std::max (n, 0));
    for (size_t k = 0; k < amps.size(); ++k)
        amps[k] = 1.0f / (float) (k + 1);
    return amps;
}

// With oddOnly, n counts the sounding partials and not the length: n = 3 gives 1, 0, 1/3, 0, 1/5.
// Without it the result is the plain 1/k series of n partials.
std::vector<float> squarePartials (int n, bool oddOnly)
{
    if (! oddOnly)
        return sawPartials (n);

    // The maximum is taken before the cast because n = 0 gives -1, which would become a huge size.
    std::vector<float> amps ((size_t) std::max (2 * n - 1, 0), 0.0f);
    for (size_t k = 0; k < amps.size(); k += 2)
        amps[k] = 1.0f / (float) (k + 1);
    return amps;
}

// Rounds one sine cycle to a coarse grid, measures its first 64 harmonics with a direct Fourier
// sum and scales them so that the strongest is 1. Phases are dropped; only magnitudes are
// returned.
std::vector<float> steppedSinePartials (int steps)
{
    constexpr int length = 2048, harmonics = 64;
    // Half the grid's span: 16 steps give 7.5. The sine's peak of 7.5 then rounds to 8 and comes
    // out as 8 / 7.5 = 1.067, an excess that the final scaling absorbs. With one step c is 0, and
    // the check in the loop avoids dividing by it.
    const double c = (steps - 1) / 2.0;
    const double twoPi = juce::MathConstants<double>::twoPi;

    std::vector<double> s ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double x = std::sin (twoPi * i / length) * c;
        // std::round takes halves away from zero.
        s[(size_t) i] = c > 0.0 ? std::round (x) / c : 0.0;
    }

    std::vector<double> magnitude ((size_t) harmonics);
    double largest = 0.0;
    for (int h = 1; h <= harmonics; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < length; ++i)
        {
            re += s[(size_t) i] * std::cos (twoPi * h * i / length);
            im += s[(size_t) i] * std::sin (twoPi * h * i / length);
        }
        // 1024 is half of length, so a full-scale sine measures 1; change the two together.
        magnitude[(size_t) h - 1] = std::hypot (re, im) / 1024.0;
        largest = std::max (largest, magnitude[(size_t) h - 1]);
    }

    // Keeps the division below valid for a silent wave, which then yields 64 zeros.
    largest = std::max (largest, 1.0e-9);
    std::vector<float> amps ((size_t) harmonics);
    for (size_t k = 0; k < amps.size(); ++k)
        amps[k] = (float) (magnitude[k] / largest);
    return amps;
}

// Converts position index of 13 into the raw value at that fraction of the skewed range, the
// inverse of p = (value / 100) ^ skew. Half way, 0.5 ^ (1 / skew) is 0.06, which gives the centre
// value 6; index 13 gives 100 and index 0 gives 0.
float syncRateValue (int index)
{
    // The rate parameter's range: 0..100 with its centre at 6.
    const double skew = std::log (0.5) / std::log (0.06);
    const double p = juce::jlimit (0.0, 1.0, index / 13.0);
    return p > 0.0 ? (float) (100.0 * std::pow (p, 1.0 / skew)) : 0.0f;
}

void convertOperatorPreset (OperatorImportRecipe& recipe, const OperatorPreset& preset, const OperatorImportTuning& tuning)
{
    detail::OperatorConverter (recipe, preset, tuning).run();
}

//==============================================================================
namespace detail
{
// The order matters. start() sets the algorithm, time scale, surplus gain and modulation flags
// that levels() and the envelopes read; levels() fills the ops entries used by nearly all that
// follows; envLoopSlot must be settled before fmMatrix(), which reads it, as does
// amplitudeEnvelopes().
void OperatorConverter::run()
{
    start();
    levels();
    velocityResponse();
    initAllocator();
    loopingEnvelopes();
    fmMatrix();
    tuneOperators();
    waveforms();
    amplitudeEnvelopes();
    voices();
    panAndSpread();
    lfo();
    pitchEnvelope();
    filter();
    shaper();
    controllerConnections();
    fmDepthBeyondRange();
}

// Converts a stage time from milliseconds to seconds, applies the global envelope time scale and
// caps it with a note. Example: 3000 ms at scale 1 with a limit of 2 returns 2 and notes "3.0 s ->
// 2.0 s". It depends on start() having set envTimeScale.
float OperatorConverter::limitStageTime (float timeMs, float limitSeconds, const juce::String& name)
{
    float s = timeMs / 1000.0f * envTimeScale;
    if (s > limitSeconds)
    {
        note (importNoteKind::clipped, name + " " + formatOneDecimal (s) + " s -> " + formatOneDecimal (limitSeconds) + " s");
        s = limitSeconds;
    }
    // Times under 1 ms, including 0, are raised to 1 ms without a note.
    return std::max (s, 0.001f);
}

void OperatorConverter::start()
{
    recipe.name = preset.name;
    recipe.sourceName = preset.name;
    for (const auto& text : preset.notes)
        note (importNoteKind::approximated, text);

    // The preset counts algorithms from 0 and the recipe from 1, so 0..10 becomes 1..11.
    recipe.algorithm = juce::jlimit (0, 10, preset.algorithm) + 1;

    // An exponential control: 0 leaves times unchanged, 100 multiplies them by envTimeBase and
    // -100 divides them by it.
    envTimeScale = std::pow (tuning.envTimeBase, preset.envTime / 100.0f);
    if (! juce::exactlyEqual (preset.envTimeKeyScale, 0.0f))
        note (importNoteKind::skipped, "ENV TIME KEY SCALE");

    // Operator's default of -18 dB is full volume here; a louder preset raises the carriers.
    const float v = tuning.masterScale * preset.volume / 0.1258925f * 0.8f;
    // Splits v into a master volume of at most 1 and a surplus. With masterScale 1, a volume of
    // 0.1258925 gives v = 0.8 and no surplus; twice that gives v = 1.6, so master is 1 and
    // extraGain 1.6, which levels() applies to the carriers.
    const float master = juce::jlimit (0.0f, 1.0f, v);
    recipe.volume (master);
    // Zero volume gives a gain of 1 here, which avoids 0 / 0.
    extraGain = master > 0.0f ? v / master : 1.0f;

    lfoActive = preset.lfoOn && std::abs (preset.lfoAmountA * preset.lfoAmount) > 1.0e-4f;
    pitchEnvDepth = preset.pitchEnvAmountA * preset.pitchEnvAmount / 100.0f;
    const auto& pe = preset.pitchEnvelope;
    // Depth alone is not enough: an envelope whose attack, decay and sustain levels all stay
    // within 0.01 of zero counts as inactive, and the oscillators may then keep their ratio
    // tuning.
    pitchEnvActive = preset.pitchEnvOn && std::abs (pitchEnvDepth) > 1.0e-4f
                     && std::max ({ std::abs (pe.attackLevel), std::abs (pe.decayLevel), std::abs (pe.sustainLevel) }) > 0.01f;
}

// Works out one level per oscillator in 0..1 from volume, velocity gain and envelope peak.
// Carriers also take the surplus master gain, while modulators are scaled as FM depth, where a
// product of 5.5 reaches full level.
void OperatorConverter::levels()
{
    bool fixedNote = false;
    // Levels at or below the silence floor become a true 0, so they drop out of the products
    // below.
    const auto silent = [] (float x) { return x <= importSilence ? 0.0f : x; };

    for (int l = 0; l < 4; ++l)
    {
        const auto& o = preset.osc[(size_t) l];
        auto& w = ops[l];
        w.carrier = ez::isCarrier (recipe.algorithm, l);
        w.fixed = o.fixedOn;

        const bool pitchModulated = (lfoActive && o.lfoOn) || (pitchEnvActive && o.pitchEnvOn);
        // A fixed-frequency oscillator is never marked as pitch modulated; the loss is gathered
        // into one note for all four.
        w.pitchMod = pitchModulated && ! w.fixed;
        if (w.fixed && (pitchModulated || ! juce::exactlyEqual (preset.transpose, 0.0f)))
            fixedNote = true;

        // The level at which the decay starts is the envelope's peak. It is multiplied into the
        // level here, so amplitudeEnvelopes() has to state sustain relative to it.
        w.peak = silent (o.envelope.decayLevel);
        const float vol = silent (o.volume);
        // Gain at the reference velocity, relative to an oscillator with the reference velocity
        // scale; at that scale the factor is 1.
        const float f = tuning.velocityCurveOn ? velocityGain (tuning, o.velScale, tuning.referenceVelocity)
                                                     / velocityGain (tuning, tuning.referenceVelScale, tuning.referenceVelocity)
                                               : 1.0f;
        float x;
        if (w.carrier)
        {
            x = vol * f * w.peak * extraGain;
            // The small margin keeps rounding error from raising a note. A level of 2 is reported
            // as 6.0 dB over.
            if (x > 1.0001f)
                note (importNoteKind::clipped,
                      oscName (l) + " OUT limited (" + formatOneDecimal (20.0 * std::log10 ((double) x)) + " dB over)");
        }
        else
        {
            x = vol * f * tuning.fmIndexScale * w.peak / 5.5f;
            // Kept before limiting, so the amount above 1 is not lost when level is clamped below.
            w.fmIndex = x;
        }
        w.level = juce::jlimit (0.0f, 1.0f, x);
    }

    if (fixedNote)
        note (importNoteKind::skipped, "pitch modulation / transpose on a FIXED-frequency osc");
}

// Only informs: it compares the carriers' combined velocity response with this synthesiser's and
// may add a note, but sets no parameter. Both responses are in dB relative to the reference
// velocity, so overall loudness does not affect the fit.
void OperatorConverter::velocityResponse()
{
    double t = 0.0;
    for (int l = 0; l < 4; ++l)
        if (ops[l].carrier && preset.osc[(size_t) l].isOn)
            t += ops[l].level;
    // Without an audible carrier there is nothing to compare, and t is a divisor below.
    if (t <= 0.0)
        return;

    static constexpr double velocities[8] = { 16, 32, 48, 64, 80, 96, 112, 127 };
    double target[8];
    for (int k = 0; k < 8; ++k)
    {
        double o = 0.0;
        for (int l = 0; l < 4; ++l)
        {
            const auto& osc = preset.osc[(size_t) l];
            if (! ops[l].carrier || ! osc.isOn || ops[l].level <= 0.0f)
                continue;
            // Each carrier is divided by its own gain at the reference velocity, so there the sum
            // equals t and the target is 0 dB.
            o += velocityGain (tuning, osc.velScale, (float) velocities[k]) * ops[l].level
                 / std::max ((double) velocityGain (tuning, osc.velScale, tuning.referenceVelocity), 1.0e-6);
        }
        // The floor of 0.0001 limits the target to -80 dB and keeps the logarithm finite.
        target[k] = 20.0 * std::log10 (std::max (o / t, 1.0e-4));
    }

    // This synthesiser's response for sensitivity a and curve b, against Operator's.
    const double reference = tuning.referenceVelocity / 127.0;
    const auto error = [&] (double a, double b)
    {
        // b bends the curve: 0 gives a straight line (p = 1), 1 gives p = 2.83 and -1 gives p =
        // 0.35. With a = 0 the response is flat, with a = 1 it is the pure power.
        const double p = std::pow (2.0, 1.5 * b);
        const double norm = std::max ((std::pow (reference, p) - 1.0) * a + 1.0, 1.0e-4);
        double sum = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            const double g = ((std::pow (velocities[k] / 127.0, p) - 1.0) * a + 1.0) / norm;
            const double diff = 20.0 * std::log10 (std::max (g, 1.0e-4)) - target[k];
            sum += diff * diff;
        }
        return std::sqrt (sum / 8.0);
    };

    // The plain response, full sensitivity and no curve, is the mark to beat.
    const double plain = error (1.0, 0.0);
    double best = plain, bestA = 1.0, bestB = 0.0;
    // Tries 21 sensitivities by 21 curves. A candidate must be better by more than 1e-9, so ties
    // keep the earlier one.
    for (int k = 0; k <= 20; ++k)
        for (int m = -10; m <= 10; ++m)
        {
            const double a = k / 20.0, b = m / 10.0;
            if (const double e = error (a, b); e < best - 1.0e-9)
            {
                best = e;
                bestA = a;
                bestB = b;
            }
        }

    if (plain - best > tuning.velocityNoteThresholdDb)
    {
        auto text = "VELOCITY: Operator's response is closest to SETTINGS V.SENS " + juce::String (juce::roundToInt (bestA * 100.0)) + " %";
        // At zero sensitivity the curve has no effect and bestB is just the first value tried, so
        // it is left out of the text.
        if (bestA > 0.0)
            text << ", CURVE " << palix::formatCurveWords (bestB);
        note (importNoteKind::approximated, text + " (instance settings, not changed)");
    }
}

// Turns the levels into output levels and FM amounts through the algorithm's links, then decides
// whether a fixed value or an envelope drives each of them.
void OperatorConverter::fmMatrix()
{
    float levelsOf[4];
    for (int l = 0; l < 4; ++l)
        levelsOf[l] = ops[l].level;
    const auto state = ez::buildAlgorithmState (recipe.algorithm, levelsOf);

    for (int l = 0; l < 4; ++l)
    {
        const auto& w = ops[l];
        const auto& o = preset.osc[(size_t) l];
        const auto L = letter (l);

        // A carrier with a looping envelope gets its output from the route alone; a base level
        // other than 0 would sound on top of the modulation.
        if (w.envLoopSlot >= 0 && w.carrier)
        {
            recipe.level (L, 0.0f);
            recipe.route (w.envLoopSlot, "out." + juce::String::charToString ((juce::juce_wchar) L), state.out[l], false);
        }
        else
        {
            recipe.level (L, state.out[l]);
        }

        bool sends = false;
        // Self-modulation is left out here because feedback is written separately below.
        for (int t = 0; t < 4; ++t)
            if (t != l && ez::hasLink (recipe.algorithm, l, t))
            {
                recipe.fm (L, letter (t), state.amount[l][t]);
                sends = sends || state.amount[l][t] > 0.0f;
            }

        // A modulator's FM depth follows its own envelope.
        if (tuning.routeModulatorLevel && sends && ! w.carrier)
        {
            // The base is 0 and the route has full depth, so the envelope alone sets the
            // modulator's level. Adding l to env1 relies on the four envelope sources being
            // numbered in a row.
            recipe.param (id (l, "level"), 0.0f);
            recipe.route (w.envLoopSlot >= 0 ? w.envLoopSlot : src::env1 + l, id (l, "level"), 1.0f, false);
        }
        else
        {
            recipe.param (id (l, "level"), 1.0f);
        }

        if (! o.isOn)
            recipe.param (id (l, "on"), 0.0f);

        // Feedback is a percentage shaped by a power: with scale 1 and power 2, 50 becomes 0.25.
        if (o.feedback > 0.0f)
            recipe.feedback (L, juce::jlimit (0.0f, 1.0f, tuning.feedbackScale * std::pow (o.feedback / 100.0f, tuning.feedbackPower)));
    }
}

// Chooses one of three tunings per oscillator: a fixed frequency in Hz, semitones, or a ratio.
void OperatorConverter::tuneOperators()
{
    for (int l = 0; l < 4; ++l)
    {
        const auto& o = preset.osc[(size_t) l];

        if (ops[l].fixed)
        {
            recipe.choice (id (l, "tune"), "HZ");
            recipe.param (id (l, "freq"), o.fixedFrequency);
            recipe.param (id (l, "multi"), (float) tuning.fixedMultiplierMap[(size_t) juce::jlimit (0, 5, o.fixedMultiplier)]);
            if (o.fixedMultiplier == 0)
                note (importNoteKind::approximated, oscName (l) + " FIXED multiplier x0.0001 played as x0.001 (near 0 HZ)");
            continue;
        }

        // Coarse 0 stands for the ratio 1/2 and fine adds thousandths of the coarse ratio: coarse
        // 2 with fine 500 gives 3, coarse 0 with fine 500 gives 0.75.
        const double r = (o.fine / 1000.0 + 1.0) * (o.coarse != 0 ? (double) o.coarse : 0.5);

        // Ratio tuning holds up to coarse 24 plus a fine part below 1, so 25 and above need
        // semitones, as do transposed or pitch-modulated oscillators.
        if (ops[l].pitchMod || ! juce::exactlyEqual (preset.transpose, 0.0f) || r >= 25.0)
        {
            double s = 12.0 * std::log2 (r) + preset.transpose;
            if (std::abs (s) > 60.0)
            {
                const double limited = juce::jlimit (-60.0, 60.0, s);
                note (importNoteKind::clipped,
                      oscName (l) + " TUNE " + formatOneDecimal (s) + " st -> " + formatOneDecimal (limited) + " st");
                s = limited;
            }
            // Truncating gives octave and remainder the same sign. Ratio 3 is 19.02 semitones:
            // octave 1, semitone 7, remainder 0.02. At the limit of 60 the octave stops at 4 and
            // the other 12 fit in the semitone range, which is why s is held to 60 first.
            const int oct = juce::jlimit (-4, 4, (int) std::trunc (s / 12.0));
            const double q = s - 12.0 * oct;
            const int semi = juce::jlimit (-12, 12, (int) std::round (q));
            // After rounding at most half a semitone is left, and doubling maps it to -1..1.
            const double sf = juce::jlimit (-1.0, 1.0, (q - semi) * 2.0);

            recipe.choice (id (l, "tune"), "SEMI");
            if (oct != 0)
                recipe.param (id (l, "oct"), (float) oct);
            if (semi != 0)
                recipe.param (id (l, "semi"), (float) semi);
            if (std::abs (sf) > 1.0e-6)
                recipe.param (id (l, "semifine"), (float) sf);
        }
        else if (r < 1.0)
        {
            // Between 1/2 and 1 the fine value spans the whole gap, so a ratio of 0.75 needs fine
            // 0.5.
            recipe.param (id (l, "coarse"), -1.0f);   // the ratio 1/2
            if (const double fine = juce::jlimit (0.0, 1.0, (r - 0.5) * 2.0); fine > 0.0)
                recipe.param (id (l, "fine"), (float) fine);
        }
        else
        {
            const int c = juce::jlimit (1, 24, (int) std::floor (r));
            recipe.param (id (l, "coarse"), (float) c);
            // The margin ignores rounding residue; a ratio of 3.25 gives coarse 3 and fine 0.25.
            if (r - c > 1.0e-9)
                recipe.param (id (l, "fine"), (float) juce::jlimit (0.0, 1.0, r - c));
        }

        if (! juce::exactlyEqual (o.velCoarseScale, 0.0f))
            note (importNoteKind::skipped, oscName (l) + " VELOCITY -> RATIO");
    }
}

void OperatorConverter::waveforms()
{
    // Partial counts for saw (index w - 3) and square (w - 11). The last two entries are equal, so
    // the final wave of each family differs from its neighbour only in name.
    static constexpr int counts[8] = { 3, 4, 6, 8, 16, 32, 64, 64 };
    bool fmToneNote = false;

    for (int l = 0; l < 4; ++l)
    {
        const auto& o = preset.osc[(size_t) l];
        const int w = o.waveForm;
        auto& name = recipe.waveNames[(size_t) l];

        // Noise skips the rest of the loop, so it gets no wave name and does not raise the FM tone
        // note.
        if (w == 20 || w == 21)
        {
            recipe.source (letter (l), "NOISE");
            recipe.choice (id (l, "ncolour"), "WHITE");
            if (w == 20)
                note (importNoteKind::approximated, oscName (l) + " NOISE LOOPED played as NOISE (not pitched)");
            continue;
        }

        if (w == 0)
        {
            recipe.wave (l, "Sine");
        }
        else if (w == 19)
        {
            recipe.wave (l, "Triangle");
        }
        else if (w == 1 || w == 2)
        {
            recipe.waveAmps (l, steppedSinePartials (w == 1 ? 16 : 256));
            name = w == 1 ? "OP SIN 4 BIT" : "OP SIN 8 BIT";
        }
        else if (w >= 3 && w <= 10)
        {
            const int n = counts[w - 3];
            recipe.waveAmps (l, sawPartials (n));
            name = "OP SAW " + (w == 10 ? juce::String ("D") : juce::String (n));
        }
        else if (w >= 11 && w <= 18)
        {
            const int n = counts[w - 11];
            recipe.waveAmps (l, squarePartials (n, tuning.squareOddOnly));
            name = "OP SQR " + (w == 18 ? juce::String ("D") : juce::String (n));
        }
        else // 22: the user's harmonics
        {
            // Reads this many entries of o.harmonics, up to 64.
            const int count = o.numHarmonics == 0 ? 16 : o.numHarmonics == 1 ? 32 : 64;
            std::vector<float> amps ((size_t) count, 0.0f);
            bool any = false;
            for (size_t i = 0; i < amps.size(); ++i)
            {
                const float h = o.harmonics[i];
                if (h > 0.0f)
                {
                    // The stored value is a position on a dB scale: 1 is full amplitude, and 0.5
                    // with a range of 60 dB is -30 dB, about 0.032. Zero stays silent instead of
                    // landing at the bottom of the range.
                    amps[i] = std::pow (10.0f, (h - 1.0f) * tuning.userHarmonicRangeDb / 20.0f);
                    any = true;
                }
            }
            // With no harmonic set, the fundamental alone is used, because an empty spectrum would
            // be silent.
            if (! any)
                amps[0] = 1.0f;
            recipe.waveAmps (l, std::move (amps));
            name = "OP USER";
            if (! o.normalize)
                note (importNoteKind::approximated, oscName (l) + " USER harmonics are normalised (NORMALIZE was off)");
        }

        if (w != 0 && ! ops[l].carrier && o.volume > importSilence)
            fmToneNote = true;
    }

    if (fmToneNote)
        note (importNoteKind::approximated, "FM tone: a non-sine modulator uses VARN's default partial phases");
}

// Writes each oscillator's envelope with times capped, sustain relative to the peak and slopes
// scaled, then its key tracking and start phase.
void OperatorConverter::amplitudeEnvelopes()
{
    const auto curve = [this] (float slope, float scale)
    {
        // The inner limit holds the slope to full scale before scaling; the outer one guards
        // against a scale above 1.
        return juce::jlimit (-1.0f, 1.0f, juce::jlimit (-1.0f, 1.0f, tuning.slopeSign * slope) * scale);
    };

    for (int l = 0; l < 4; ++l)
    {
        const auto& o = preset.osc[(size_t) l];
        const auto& e = o.envelope;
        const auto& w = ops[l];
        const auto name = oscName (l);

        const float attack = limitStageTime (e.attackTime, 2.0f, name + " ATTACK");
        const float decay = limitStageTime (e.decayTime * tuning.decayTimeScale, 3.0f, name + " DECAY");
        float release = limitStageTime (e.releaseTime * tuning.releaseTimeScale, 4.0f, name + " RELEASE");

        float sustain = 0.0f;
        // Sustain is a fraction of the peak: a peak of 0.5 with sustain 0.25 gives 0.5. A zero
        // peak skips the division and leaves 0.
        if (w.peak > 0.0f)
        {
            const float ratio = e.sustainLevel / w.peak;
            if (ratio > 1.0001f)
                note (importNoteKind::approximated, name + " ENV decays upward (sustain above the peak): held at the peak");
            sustain = (e.sustainLevel <= importSilence || ratio < 0.0f) ? 0.0f : std::min (ratio, 1.0f);
        }
        // The MOD generator carries the motion through the output route.
        if (w.envLoopSlot >= 0 && w.carrier)
            sustain = 1.0f;

        if (e.loopMode == 4)
        {
            note (importNoteKind::approximated, name + " ENV TRIGGER: released at note-off (Operator ignores it)");
            // With no sustain, an early note-off would cut a long decay down to the release time,
            // so the release takes over the decay's length.
            if (sustain <= 0.0f && decay > release)
                release = decay;
        }

        recipe.ampEnv (juce::String::charToString ((juce::juce_wchar) letter (l)), attack, decay, sustain, release,
                       curve (e.attackSlope, tuning.attackCurveScale), curve (e.decaySlope, tuning.decayCurveScale),
                       curve (e.releaseSlope, tuning.releaseCurveScale));

        if (! juce::exactlyEqual (e.timeVelScale, 0.0f))
            note (importNoteKind::skipped, name + " ENV TIME VELOCITY");
        if (e.attackLevel > importSilence || e.releaseLevel > importSilence)
            note (importNoteKind::approximated, name + " ENV initial / end level (VARN starts and ends at 0)");
        if (o.velScale < tuning.minVelScale - 0.5f)
            note (importNoteKind::approximated, name + " VELOCITY " + juce::String ((int) o.velScale) + " % played as "
                                                    + juce::String ((int) tuning.minVelScale) + " %");
        if (! juce::exactlyEqual (o.keyScale, 0.0f))
            recipe.param (id (l, "keytrack"), juce::jlimit (-1.0f, 1.0f, o.keyScale / 100.0f * tuning.keytrackScale));
        // Phase is a percentage of a cycle, so 25 becomes 90 degrees.
        if (o.phase > 0.0f)
            recipe.param (id (l, "phase"), juce::jlimit (0.0f, 360.0f, o.phase * 3.6f));
        if (! o.retrigger)
        {
            recipe.param (id (l, "phaserand"), 1.0f);
            note (importNoteKind::approximated, name + " free-running phase approximated by RANDOM start phase");
        }
    }
}

// numVoices is an index into voiceCounts, not a number of voices. Index 0 or a count of 1 means
// mono; counts of 16 and more leave voice.count unwritten.
void OperatorConverter::voices()
{
    const int k = std::min (preset.numVoices, 13);
    const int count = tuning.voiceCounts[(size_t) juce::jlimit (0, 13, k)];

    if (preset.numVoices != 0 && count > 1)
    {
        if (count > 16)
            note (importNoteKind::clipped, "VOICES " + juce::String (count) + " -> 16");
        else if (count < 16)
            recipe.param ("voice.count", (float) count);
    }
    else
    {
        recipe.choice ("voice.mode", "MONO");
    }

    if (preset.portamentoOn)
        recipe.param ("voice.glide", juce::jlimit (0.0f, 2.0f, preset.portamentoTime / 1000.0f));
    if (preset.retriggerMode && k != 0)
        note (importNoteKind::skipped, "RETRIGGER MODE (poly)");
    if (! juce::exactlyEqual (preset.panoramaKeyScale, 0.0f))
        note (importNoteKind::skipped, "PANORAMA KEY SCALE");
    if (std::abs (preset.tone - 0.7f) > 0.01f)
        note (importNoteKind::skipped, "TONE");
    if (! juce::exactlyEqual (preset.pitchBendRange, 5.0f))
        note (importNoteKind::skipped, "BEND RANGE was " + formatOneDecimal (preset.pitchBendRange) + " st (set it in SETTINGS)");
}

// Applies to carriers only. A random panorama of 100 % becomes a route of depth 0.5, and spread
// becomes two unison voices whose detune grows with the amount.
void OperatorConverter::panAndSpread()
{
    for (int l = 0; l < 4; ++l)
    {
        if (! ops[l].carrier)
            continue;
        if (! juce::exactlyEqual (preset.panorama, 0.0f))
            recipe.pan (letter (l), preset.panorama);
        if (preset.panoramaRndScale > 0.0f)
            recipe.route (src::random, id (l, "pan"), juce::jlimit (0.0f, 1.0f, preset.panoramaRndScale / 100.0f * 0.5f), true);
        if (preset.spreadAmount > 0.0f)
        {
            recipe.param (id (l, "uni"), 2.0f);
            recipe.param (id (l, "det"), juce::jlimit (0.0f, 1.0f, preset.spreadAmount / 100.0f * tuning.spreadDetuneScale));
        }
    }
}
} // namespace detail
} // namespace varn
