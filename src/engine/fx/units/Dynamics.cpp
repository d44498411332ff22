/*
 * Shapes level by a drawn curve, an optional compressor and an optional gate, all driven by one
 * detector value per sample. update converts the knob values and refreshes the gain table, and
 * processSample follows the level, looks up the curve's gain and multiplies the stages together.
 * Curve and compressor gains are added and smoothed in dB, while the gate works on a linear gain.
 * Since update uses the stored sample rate, prepare has to come first.
 */
#include "engine/fx/units/Dynamics.h"

#include "engine/fx/units/Compressor.h"
#include "engine/fx/units/DetectorMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    // Clamped to 0..1, with `fallback` for a value that is not a number.
    inline float valueOr (float p, float fallback) noexcept
    {
        // std::clamp passes a NaN through, so it needs its own test.
        return std::isnan (p) ? fallback : std::clamp (p, 0.0f, 1.0f);
    }

    // The knee width the table is smoothed by, as the table builder rounds it.
    inline float tableWidthOf (float kneeDb) noexcept { return std::round (kneeDb * 2.0f) * 0.5f; }
} // namespace

float dynamicsInputDb (float p) noexcept
{
    // p = 0.5 gives about -30.3 dB; p = 0 lands slightly below the range, at about -60.6 dB.
    return (std::clamp (p, 0.0f, 1.0f) - 0.01f) * 60.0f / 0.99f - 60.0f;
}

void Dynamics::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    smoothCoef = smoothingCoef (1.0, sr);
    gatePeakReleaseCoef = smoothingCoef (5.0, sr);
    gatePeakHoldLength = (int32_t) (sr * 0.025);
    reset();
}

// p9 comes before p7 and p8 in this list, so positional arguments must follow that order.
void Dynamics::update (float p0, float p1, float p2, float p3, float p4, float p5, float p6, float p9, float p7,
                       float p8) noexcept
{
    const double sr = sampleRate;

    const float g = valueOr (p0, 0.0f);
    gateOn = g >= 0.01f;
    gateOpenLevel = dbToGain (dynamicsInputDb (g));
    gateCloseLevel = gateOpenLevel * std::pow (10.0f, -0.15f); // 3 dB lower

    // Runs from 0.1 to 100 ms, with 0.5 giving about 3.2 ms; the gate's own attack is held at 1 ms
    // or slower.
    const double attackMs = 0.1 * std::pow (1000.0, (double) valueOr (p1, 0.5f));
    attackCoef = timeCoef (attackMs, sr);
    gateAttackCoef = timeCoef (std::max (attackMs, 1.0), sr);

    const double releaseMs = 10.0 * std::pow (100.0, (double) valueOr (p2, 0.5f));
    releaseCoef = timeCoef (releaseMs, sr);
    gateReleaseCoef = timeCoef (std::max (releaseMs, 3.0), sr);

    const float h = valueOr (p3, 0.5f);
    // Below 0.004 there is no hold at all; above it the time grows from about 1 ms to 500 ms.
    const double holdMs = h < 0.004f ? 0.0 : std::pow (500.0, (double) h);
    holdLength = (int32_t) (holdMs * 0.001 * sr);

    kneeDb = 12.0f * valueOr (p4, 0.5f);
    inputDb = (2.0f * valueOr (p5, 0.5f) - 1.0f) * 24.0f;
    inputGain = dbToGain (inputDb);
    outputGain = dbToGain ((2.0f * valueOr (p6, 0.5f) - 1.0f) * 12.0f);
    compThreshold = 60.0f * valueOr (p7, 1.0f) - 60.0f;

    compOn = std::isfinite (p8) && p8 >= 0.004f;
    compRatio = ratioFromNorm (p8);

    midi = valueOr (p9, 0.5f) >= 0.5f;
    // The window spans three attack times plus 3 ms: about 550 samples for p1 = 0.5 at 44100 Hz.
    const auto w = (int32_t) ((3.0 * attackMs + 3.0) * 0.001 * sr);
    window = w < 2 ? 1 : w;

    smoothCoef = smoothingCoef (1.0, sr);
    // Has to follow the kneeDb assignment, because the table is built for that width.
    refreshTable();
}

void Dynamics::refreshTable() noexcept
{
    DynCurve curve;
    uint32_t version = 0;
    if (feed != nullptr && feed->read (curve, version))
    {
        curve.sanitise();
        // Rounding to half a dB avoids needless rebuilds: knees of 6.1 and 6.2 dB both use the 6.0
        // table.
        const float width = tableWidthOf (kneeDb);
        if (tableBuilt && version == tableVersion && juce::exactlyEqual (width, tableWidth))
            return;
        curve.buildGainTable (width, nullptr, table.data());
        tableVersion = version;
        tableWidth = width;
        tableBuilt = true;
        return;
    }
    // A failed read leaves an existing table in place; only a unit that has none gets the flat
    // one.
    if (! tableBuilt)
    {
        table.fill (0.0f); // unity gain until a curve can be read
        tableVersion = noVersion;
        tableBuilt = true;
    }
}

void Dynamics::reset() noexcept
{
    envelope = 0.0f;
    smoothedCurve = smoothedComp = 0.0f;
    holdCounter = gateHoldCounter = gatePeakHoldCounter = 0;
    gatePeak = 0.0f;
    gateOpen = true;
    gateGain = 1.0f;
    queue.clear();
}

float Dynamics::getGainChangeDb() const noexcept
{
    float db = smoothedCurve + smoothedComp;
    // Input and output gain are left out of the reading; the floor keeps the logarithm finite once
    // the gate is fully shut.
    if (gateOn && gateGain < 0.999f)
        db += 20.0f * std::log10 (std::max (gateGain, 1.0e-6f));
    return std::max (db, -96.0f);
}

void Dynamics::processSample (float& left, float& right) noexcept
{
    // 1. detector: the notes' levels in MIDI mode (the audio keeps its level), else
    //    the louder channel after the input gain
    float a;
    if (midi)
        a = queue.next (window) * inputGain;
    else
    {
        left *= inputGain;
        right *= inputGain;
        a = louder (left, right);
    }
    // Written as a negated test so that a NaN also counts as silence instead of lodging in the
    // envelope for good.
    if (! (a <= 1.0e9f))
        a = 0.0f;

    // 2. envelope with hold
    if (a > envelope)
    {
        // Each rising sample refills the hold, so the release starts only after holdLength samples
        // without a rise.
        holdCounter = holdLength;
        envelope += (a - envelope) * attackCoef;
    }
    else if (holdCounter < 1)
        envelope += (a - envelope) * releaseCoef;
    else
        --holdCounter;

    // 3. the curve's gain, read from the table between two 0.1 dB steps
    const float level = envelopeDb (envelope);
    // Maps -96..24 dB to 0..1200, so -20 dB reads entry 760. At the top, i stops at 1199 with a
    // fraction of 1, which keeps i + 1 inside the table.
    const float pos = (std::clamp (level, -96.0f, 24.0f) + 96.0f) * 10.0f;
    const int i = std::min ((int) pos, tableSize - 2);
    const float g = table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (pos - (float) i);
    smoothedCurve += (g - smoothedCurve) * smoothCoef;

    // 4. the compressor on top, on the level the curve leaves
    if (compOn)
    {
        // The first argument is how far the level after the curve exceeds the threshold: -20 dB
        // in, -4 dB from the curve and a -30 dB threshold make 6 dB.
        const float f = kneeGainDb (smoothedCurve + level - compThreshold, compRatio, kneeDb);
        smoothedComp += (f - smoothedComp) * smoothCoef;
    }
    else if (! juce::exactlyEqual (smoothedComp, 0.0f))
    {
        // Switching the compressor off lets its gain glide back to 0 dB instead of jumping; the
        // snap ends the glide.
        smoothedComp -= smoothedComp * smoothCoef;
        if (smoothedComp > -0.0001f)
            smoothedComp = 0.0f;
    }
    float gain = dbToGain (smoothedCurve + smoothedComp) * outputGain;

    // 5. the gate, on a peak detector with its own 25 ms hold and 5 ms fall
    if (gateOn)
    {
        // The envelope has already been updated, so this raised level reaches the gate alone.
        if (midi && queue.gate != 0)
            a = std::max (a, queue.level * inputGain);
        if (a >= gatePeak)
            gatePeak = a;
        // Samples within 70 percent of the peak restart its hold, so the dips between a waveform's
        // crests don't pull it down.
        if (a >= 0.7f * gatePeak)
            gatePeakHoldCounter = gatePeakHoldLength;
        else if (gatePeakHoldCounter < 1)
            gatePeak += (a - gatePeak) * gatePeakReleaseCoef;
        else
            --gatePeakHoldCounter;

        float target, coef;
        // The two levels give hysteresis: a gate set to -30 dB opens there and, once open, stays
        // so down to -33 dB.
        if (gatePeak >= gateOpenLevel || (gateOpen && gatePeak >= gateCloseLevel))
        {
            gateHoldCounter = holdLength;
            gateOpen = true;
            target = 1.0f;
            coef = gateAttackCoef;
        }
        else if (gateHoldCounter < 1)
        {
            gateOpen = false;
            target = 0.0f;
            coef = gateReleaseCoef;
        }
        else
        {
            --gateHoldCounter;
            target = gateOpen ? 1.0f : 0.0f;
            coef = gateOpen ? gateAttackCoef : gateReleaseCoef;
        }
        gateGain += (target - gateGain) * coef;
        // An exponential approach only creeps towards its target, so both ends are snapped.
        if (gateGain < 0.00001f)
            gateGain = 0.0f;
        else if (gateGain > 0.99999f)
            gateGain = 1.0f;
    }
    else
    {
        gateOpen = true;
        gatePeakHoldCounter = 0;
        // Tracking the level while the gate is off means that switching it on starts from the
        // current signal, with the gate open.
        gatePeak = a;
        gateGain += (1.0f - gateGain) * gateAttackCoef;
        if (gateGain > 0.99999f)
            gateGain = 1.0f;
    }
    gain *= gateGain;

    left *= gain;
    right *= gain;
}
} // namespace palix::fx
