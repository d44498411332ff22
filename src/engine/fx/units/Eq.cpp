/*
 * Filters a stereo sample through biquad bands in series and an output gain, smoothing changes of
 * the settings. update() takes the band set from the feed and turns it into per-band targets and
 * fades; processSample() then steps the ramps and, through glide(), moves the applied values to
 * those targets. The Band records carry this state between the two. prepare() comes first because
 * ramp steps and filter designs depend on the rate, and the very first update() sets everything at
 * once without a fade.
 */
#include "engine/fx/units/Eq.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    // The band set of a slot that has none stored, made once when the library loads.
    const EqBands defaultBands = EqBands::defaults();

    // x limited to 0..1; a value that is not finite counts as 0.5.
    float unitValue (float x) noexcept { return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.5f; }

    int filterOfBand (int type) noexcept
    {
        switch (type)
        {
            case eqtype::lowCut: return biquadHighpass;
            case eqtype::lowShelf: return biquadLowShelf;
            case eqtype::bell: return biquadPeak;
            case eqtype::notch: return biquadNotch;
            case eqtype::highShelf: return biquadHighShelf;
            default: return biquadLowpass;
        }
    }

    bool usesGain (int type) noexcept
    {
        return type == eqtype::lowShelf || type == eqtype::bell || type == eqtype::highShelf;
    }

    // Moves `value` towards `target` by the glide coefficient, snapping within 1e-5;
    // true when it moved.
    bool glideValue (float& value, float target, float coeff) noexcept
    {
        if (value == target)
            return false;
        value += (target - value) * coeff;
        // Ends the exponential approach on the target itself, which the exact comparison above
        // relies on; otherwise glide() would go on redesigning the band for tiny moves.
        if (std::abs (target - value) < 1.0e-5f)
            value = target;
        return true;
    }
} // namespace

BiquadCoefs eqBandCoeffs (int type, float frequency, float gain, float q, float sampleRate) noexcept
{
    // With all three values at 0.5 this gives about 632 Hz, Q 1 and 0 dB; a bell at gain 0.75 gets
    // +7.5 dB.
    const float hz = 20.0f * std::pow (1000.0f, frequency);
    const float qq = 0.1f * std::pow (100.0f, q);
    const float db = usesGain (type) ? (2.0f * gain - 1.0f) * 15.0f : 0.0f;
    return makeBiquad (filterOfBand (type), hz, qq, db, sampleRate);
}

//==============================================================================
void Eq::Band::clearStates() noexcept
{
    mainLeft.clear();
    mainRight.clear();
    fadeLeft.clear();
    fadeRight.clear();
}

void Eq::Band::design (float sr) noexcept
{
    target = eqBandCoeffs (appliedType, appliedFrequency, appliedGain, appliedQ, sr);
    // The fade pair is left out on purpose: it keeps the coefficients it was copied with, so the
    // old filter sounds on unchanged during a crossfade.
    mainLeft.setCoefs (target);
    mainRight.setCoefs (target);
}

void Eq::Band::applyTargets() noexcept
{
    appliedFrequency = targetFrequency;
    appliedGain = targetGain;
    appliedQ = targetQ;
}

//==============================================================================
void Eq::prepare (double sr, const EqBandsFeed* bandFeed) noexcept
{
    feed = bandFeed;
    sampleRate = (float) sr;
    rampStep = (float) (1.0 / std::max (0.01 * sr, 1.0));
    // The 16 matches the 16 samples between two glide() calls; at 48 kHz, 1 - exp (-16 / 288)
    // covers about 5.4% of the remaining distance per call.
    glideCoeff = (float) (1.0 - std::exp (-16.0 / (0.006 * sr)));
    outputCoeff = (float) (1.0 - std::exp (-1.0 / (0.005 * sr)));
    reset();
}

void Eq::adoptFeed (int32_t generation) noexcept
{
    EqBandsFeed::Record record;
    uint32_t version = 0;
    if (feed != nullptr && feed->read (record, version))
    {
        record.bands.sanitise();
        // wrap-safe "stamp <= generation"
        const auto newer = (int32_t) ((uint32_t) record.stamp - (uint32_t) generation);
        // A stamp that wrapped to -2147483648 against generation 2147483647 gives 1 and so still
        // counts as newer. A newer set leaves the bands in use untouched, but a unit without any
        // adopted set takes whatever it reads.
        if (newer < 1 || ! hasBands)
        {
            bands = record.bands;
            hasBands = true;
            adoptedSequence = version;
            return;
        }
    }
    // hasBands stays false here, so the first record read later replaces the defaults whatever its
    // stamp.
    if (! hasBands)
        bands = defaultBands;
}

void Eq::update (float freq, float gain, float q, float out, int32_t generation) noexcept
{
    freq = unitValue (freq);
    gain = unitValue (gain);
    q = unitValue (q);
    out = unitValue (out);

    adoptFeed (generation);
    outputTarget = std::pow (10.0f, (2.0f * out - 1.0f) * 15.0f / 20.0f);

    for (int i = 0; i < EqBands::numBands; ++i)
    {
        const auto& source = bands.bands[(size_t) i];
        auto& b = processors[(size_t) i];
        // Only frequency, gain and Q of the selected band come from the arguments; its type and on
        // state still come from the set.
        const bool selected = i == bands.selected;
        const float tf = selected ? freq : source.frequency;
        const float tg = selected ? gain : source.gain;
        const float tq = selected ? q : source.q;
        const float on = source.on ? 1.0f : 0.0f;
        b.targetFrequency = tf;
        b.targetGain = tg;
        b.targetQ = tq;

        if (firstUpdate)
        {
            b.appliedType = source.type;
            b.applyTargets();
            b.rampCurrent = b.rampTarget = on;
            b.fadeWeight = 0.0f;
            b.design (sampleRate);
            continue;
        }

        if (source.type != b.appliedType)
        {
            // A silent band has nothing to fade out, so it is only redesigned below.
            if (b.rampCurrent > 0.0f)
            {
                // the old filter keeps sounding in the fade-out pair while the new one comes in
                b.fadeLeft = b.mainLeft;
                b.fadeRight = b.mainRight;
                b.fadeWeight = 1.0f;
                b.mainLeft.clear();
                b.mainRight.clear();
            }
            b.appliedType = source.type;
            // Values may jump here because the new filter starts at weight 0 while the old one
            // holds weight 1.
            b.applyTargets();
            b.design (sampleRate);
        }
        if (source.on && b.rampCurrent <= 0.0f)
        {
            // glide() and the filters skip a silent band, so its histories and coefficients are
            // brought up to date before the ramp leaves 0.
            b.mainLeft.clear();
            b.mainRight.clear();
            b.applyTargets();
            b.design (sampleRate);
        }
        b.rampTarget = on;
        // Keeps a silent band's values at their targets without the cost of a design, which the
        // switch-on step above does when needed.
        if (! source.on && b.rampCurrent <= 0.0f)
            b.applyTargets();
    }

    if (firstUpdate)
    {
        outputCurrent = outputTarget;
        firstUpdate = false;
        initialised = true;
    }
}

void Eq::reset() noexcept
{
    for (auto& b : processors)
    {
        b.clearStates();
        b.fadeWeight = 0.0f;
        if (initialised)
        {
            // Finishes a running fade at once; the design is repeated because prepare() may have
            // changed the rate.
            b.rampCurrent = b.rampTarget;
            b.applyTargets();
            b.design (sampleRate);
        }
        else
            b.rampCurrent = b.rampTarget = 0.0f;
    }
    outputCurrent = outputTarget;
    glideTick = 0;
    if (! initialised)
        firstUpdate = true;
}

void Eq::glide() noexcept
{
    for (auto& b : processors)
    {
        if (! (b.rampCurrent > 0.0f || b.rampTarget > 0.0f))
            continue;
        bool moved = glideValue (b.appliedFrequency, b.targetFrequency, glideCoeff);
        // The |= evaluates the call each time; a short-circuiting || would hold back gain and Q
        // while the frequency still moves.
        moved |= glideValue (b.appliedGain, b.targetGain, glideCoeff);
        moved |= glideValue (b.appliedQ, b.targetQ, glideCoeff);
        if (moved)
            b.design (sampleRate);
    }
}

void Eq::processSample (float& left, float& right) noexcept
{
    if (++glideTick >= 16)
    {
        glideTick = 0;
        glide();
    }

    float l = left, r = right;
    for (auto& b : processors)
    {
        if (b.rampCurrent <= 0.0f && b.rampTarget <= 0.0f)
            continue;

        if (b.rampCurrent < b.rampTarget)
            b.rampCurrent = std::min (b.rampCurrent + rampStep, b.rampTarget);
        else if (b.rampCurrent > b.rampTarget)
            b.rampCurrent = std::max (b.rampCurrent - rampStep, b.rampTarget);

        float yl = b.mainLeft.process (l);
        float yr = b.mainRight.process (r);
        if (const float u = b.fadeWeight; u > 0.0f)
        {
            const float ol = b.fadeLeft.process (l);
            const float orr = b.fadeRight.process (r);
            yl = (1.0f - u) * yl + u * ol;
            yr = (1.0f - u) * yr + u * orr;
            b.fadeWeight = std::max (u - rampStep, 0.0f);
        }

        const float ramp = b.rampCurrent;
        if (ramp < 1.0f)
        {
            l += (yl - l) * ramp;
            r += (yr - r) * ramp;
        }
        else
        {
            l = yl;
            r = yr;
        }

        // The fade-out has just ended. From the next sample on the band is skipped, so its states
        // are emptied now.
        if (b.rampCurrent <= 0.0f && b.rampTarget <= 0.0f)
        {
            b.clearStates();
            b.fadeWeight = 0.0f;
        }
    }

    outputCurrent += (outputTarget - outputCurrent) * outputCoeff;
    // The snap lets the gain reach exactly 1 at OUT 0.5, where the multiplication below is left
    // out.
    if (std::abs (outputTarget - outputCurrent) < 1.0e-6f)
        outputCurrent = outputTarget;
    if (outputCurrent != 1.0f)
    {
        l *= outputCurrent;
        r *= outputCurrent;
    }
    left = l;
    right = r;
}
} // namespace palix::fx
