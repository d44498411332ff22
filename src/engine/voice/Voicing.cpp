/*
 * Turns the voicing parameters into one voice's offsets for a block and sets up the shelf that
 * colours its tone. Fixed offsets come from hashing voice, lane and seed, so equal inputs give
 * equal values without stored random state; drift hashes numbered 4-second segments and eases
 * between them. computeVoiceLanes combines table, hashes and drift. ToneShelf does carry state:
 * prepareBlock sets its ramps once per block, then processFrame follows them sample by sample.
 */
#include "engine/voice/Voicing.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr uint32_t mix (uint32_t x) noexcept
    {
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return x;
    }

    // -1..1 from the 24 high bits.
    constexpr float unit (uint32_t x) noexcept
    {
        return (float) ((double) (x >> 8) * (1.0 / 8388608.0) - 1.0);
    }

    // A null or non-finite parameter counts as 0, which switches off the amount it scales.
    float param01 (const float* p) noexcept
    {
        return (p != nullptr && std::isfinite (*p)) ? std::clamp (*p, 0.0f, 1.0f) : 0.0f;
    }

    constexpr double kPi = 3.14159265358979323846;
} // namespace

float voicingRandom (int i) noexcept
{
    const int v = i / 4;
    const int l = i - 4 * v;
    const uint32_t h = ((uint32_t) v * 0x85EBCA6Bu + 0x27D4EB2Fu) ^ ((uint32_t) l * 0x7FEB352Du + 0x94D049BBu) ^ 0x703B8F72u;
    const double u = (double) unit (mix (h));
    return (float) (std::round (u * 1000.0) / 1000.0);
}

float voicingSoftLimit (float x) noexcept
{
    // Lane 8 becomes 12, which tanh bends to about 9.1 dB; lane -36 becomes -54 and is cut at -42.
    // Only boosts are rounded off.
    const float s = x * 1.5f;
    if (s > 0.0f)
        return 12.0f * std::tanh (s / 12.0f);
    return std::max (s, -42.0f);
}

float driftNoise (int seed, int voice, int lane, double t) noexcept
{
    const auto s = (uint32_t) std::max (seed, 0);
    // At t = 10, quarters is 2.5: segment 2, half way, where the ease is 0.5 too. The end target
    // of segment d is the start of segment d + 1, so the curve has no jump.
    const double quarters = std::isfinite (t) ? t / 4.0 : 0.0;
    const double df = std::floor (quarters);
    const double f = quarters - df;
    const auto d = (uint32_t) (int64_t) df;

    const uint32_t b = ((uint32_t) lane * 0xC2B2AE35u + 0x165667B1u) ^ ((uint32_t) voice * 0x85EBCA6Bu + 0x27D4EB2Fu);
    const uint32_t salt = s * 0x9E3779B9u;
    const float a = unit (mix ((d * 0x7FEB352Du + 0x94D049BBu) ^ b ^ salt));
    const float c = unit (mix (((d + 1u) * 0x7FEB352Du + 0x94D049BBu) ^ b ^ salt));
    const double ease = f * f * f * (f * (6.0 * f - 15.0) + 10.0);
    return (float) (a + (c - a) * ease);
}

VoiceLanes computeVoiceLanes (const VoicingParams& p, int voice, double seconds) noexcept
{
    VoiceLanes lanes;
    // The negated comparisons also catch NaN and leave the neutral lanes.
    if (p.on == nullptr || p.analog == nullptr || ! (*p.on > 0.5f) || ! (*p.analog > 0.0f))
        return lanes;

    lanes.on = 1;
    const int v = std::clamp (voice, 0, 15);
    const float A = param01 (p.analog);
    int seed = 0;
    if (p.seed != nullptr && std::isfinite (*p.seed))
        seed = (int) std::clamp (std::round ((double) *p.seed), 0.0, 9999.0);
    const float detune = param01 (p.detune), cutoff = param01 (p.cutoff), env = param01 (p.env);
    const float fm = param01 (p.fm), glide = param01 (p.glide), drift = param01 (p.drift);

    const float D = drift * drift * A;
    float pitchDrift = 0.0f, fmDrift = 0.0f;
    if (D > 0.0f)
    {
        lanes.driftActive = 1;
        // All four operators share this drift, so it moves the voice's pitch without detuning the
        // operators against each other. Drift 0.5 at full analog gives D = 0.25, at most 8.75
        // cents.
        pitchDrift = driftNoise (seed, v, 5, seconds) * D * 35.0f;
        fmDrift = driftNoise (seed, v, 6, seconds) * D * 0.5f;
    }

    for (int k = 0; k < 4; ++k)
    {
        float entry = p.table != nullptr ? p.table[v * 4 + k] : 0.0f;
        entry = std::isfinite (entry) ? std::clamp (entry, -1.0f, 1.0f) : 0.0f;
        lanes.cents[(size_t) k] = entry * detune * A * 30.0f + pitchDrift;
    }

    // One key per voice and seed; XOR with a different constant for each use gives cutoff,
    // envelope, FM and glide their own values.
    const uint32_t K = ((uint32_t) v * 0x85EBCA6Bu + 0x27D4EB2Fu) ^ ((uint32_t) seed * 0x9E3779B9u);
    const auto r = [K] (uint32_t c) { return unit (mix (K ^ c)); };

    const float cutoffAmount = cutoff * cutoff * A;
    lanes.cutoffLane = cutoffAmount > 0.0f ? cutoffAmount * r (0x4DD95C5Du) * 36.0f : 0.0f;

    const float envAmount = env * env * A;
    // The exponent stays within -2..2, so the scale lies between 0.25 and 4.
    lanes.envScale = envAmount > 0.0f ? std::exp2 (envAmount * r (0x0F6B8DA0u) * 2.0f) : 1.0f;

    if (fm * A > 0.0f)
        lanes.fmScale = std::max (0.0f, 1.0f + fmDrift + fm * A * r (0xCABE3BEBu) * 0.45f);
    else if (fmDrift != 0.0f)
        lanes.fmScale = std::max (0.0f, 1.0f + fmDrift);

    const float glideAmount = glide * glide * A;
    lanes.glideScale = glideAmount > 0.0f ? std::exp2 (glideAmount * r (0xB5F1693Eu) * 2.0f) : 1.0f;
    return lanes;
}

std::array<float, VoicingTable::kEntries> VoicingTable::defaults() noexcept
{
    std::array<float, kEntries> t {};
    for (int i = 0; i < kEntries; ++i)
        t[(size_t) i] = voicingRandom (i);
    return t;
}

void VoicingTable::laneValues (const VoicingParams& p, int voice, float* out) noexcept
{
    // An analog of 0 still yields the table's values here, although computeVoiceLanes returns
    // neutral lanes for it.
    const bool off = p.table == nullptr || p.on == nullptr || p.analog == nullptr || ! (*p.on > 0.5f);
    const int v = std::clamp (voice, 0, 15);
    for (int i = 0; i < 4; ++i)
    {
        if (off)
        {
            out[i] = 0.5f;
            continue;
        }
        const float x = p.table[v * 4 + i];
        if (! std::isfinite (x))
            out[i] = 0.5f;
        else
            out[i] = x < -1.0f ? 0.0f : std::min (x, 1.0f) * 0.5f + 0.5f;
    }
}

//==============================================================================
void ToneShelf::setSampleRate (double sampleRate) noexcept
{
    rate = std::max (sampleRate, 8000.0);
    // One-pole coefficient for a time constant of 30 ms, about 0.0007 at 48 kHz.
    powerCoef = (float) (1.0 - std::exp (-1.0 / (0.03 * rate)));
}

void ToneShelf::reset() noexcept
{
    state.fill (0.0f);
    gain = gainStart = 1.0f;
    gainStep = 0.0f;
    coefStep = 0.0f;
    powerIn = powerOut = sumIn = sumOut = 0.0f;
    makeup = 1.0f;
    active = 0;
    first = 1;
}

void ToneShelf::prepareBlock (float a, int n, float f0) noexcept
{
    if (powerCoef <= 0.0f)
        setSampleRate (rate);
    if (! std::isfinite (a))
        a = 0.0f;

    // Bypassing waits until the makeup gain has settled, as stopping earlier would step the level.
    // At gain 1 the filter passes its input unchanged, so makeup drifts back to 1 by itself.
    if (a == 0.0f && gain == 1.0f && (active == 0 || std::abs (makeup - 1.0f) < 0.0001f))
    {
        active = 0;
        first = 0;
        return;
    }

    const double f = std::isfinite (f0) ? std::max ((double) f0, 20.0) : 20.0;
    // The corner starts two octaves above the note: 440 Hz gives 1760 Hz at lane 0 and 3520 Hz at
    // +12. The upper limit keeps tan finite and positive.
    const double fc = std::clamp (4.0 * f * std::exp2 ((double) a / 12.0), 30.0, 0.45 * rate);
    const double g = std::tan (kPi * fc / rate);
    const auto newCoef = (float) (g / (1.0 + g));
    const float newGain = a == 0.0f ? 1.0f : std::pow (10.0f, voicingSoftLimit (a) / 20.0f);

    // A bypassed shelf restarts with empty state. Its gain is 1 then and ramps from there; only
    // the first block after reset jumps straight to the new gain.
    if (active == 0 || first != 0)
    {
        state.fill (0.0f);
        powerIn = powerOut = sumIn = sumOut = 0.0f;
        makeup = 1.0f;
        coef = newCoef;
        if (first != 0)
            gain = newGain;
    }

    active = 1;
    first = 0;
    gainStart = gain;
    coefStart = coef;
    gain = newGain;
    coef = newCoef;
    // processFrame reads the ramps at i + 1, so the block's last sample lands on the new values.
    const auto steps = (float) std::max (1, n);
    gainStep = (newGain - gainStart) / steps;
    coefStep = (newCoef - coefStart) / steps;
}

} // namespace palix
