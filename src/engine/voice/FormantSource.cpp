/*
 * Makes a vowel-like tone by sending a saw and optional noise through five parallel band-pass
 * filters. Operator::setupFormant sets the start and end of a ramp for the four settings;
 * Operator::nextFormantSample walks along it, calls FormantGen::design when the coefficients are
 * stale and then filters one sample. FormantGen::resetForNote makes the next set-up jump straight
 * to its values instead of ramping. The filter states survive a redesign, so the ringing carries
 * on while the vowel moves.
 */
#include "engine/voice/Operator.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr double pi = 3.141592653589793;

    struct Vowel
    {
        // Centre frequency and bandwidth in Hz and level in dB, one value per band.
        float f[5], bw[5], db[5];
    };

    constexpr Vowel vowels[5] = {
        { { 730, 1090, 2440, 3400, 4000 }, { 90, 110, 160, 200, 250 }, { -1, -5, -28, -36, -42 } },  // A
        { { 530, 1840, 2480, 3500, 4100 }, { 70, 100, 160, 200, 250 }, { -2, -17, -24, -34, -40 } },  // E
        { { 270, 2290, 3010, 3600, 4200 }, { 60, 100, 170, 200, 250 }, { -4, -24, -28, -34, -40 } },  // I
        { { 570, 840, 2410, 3300, 3900 }, { 80, 100, 160, 200, 250 }, { 0, -7, -34, -40, -46 } },     // O
        { { 300, 870, 2240, 3300, 3900 }, { 65, 90, 150, 200, 250 }, { -3, -19, -43, -46, -50 } },    // U
    };

    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
} // namespace

FormantBands makeFormantBands (float vowel, float shift, float resonance, float sampleRate) noexcept
{
    const float sr = sampleRate > 0.0f && std::isfinite (sampleRate) ? sampleRate : 44100.0f;
    const float e = std::clamp (finiteOr (vowel, 0.0f), 0.0f, 4.0f);
    // The row stops at 3 so that v + 1 stays inside the table: position 4 gives row 3 with t = 1,
    // which is the last vowel itself.
    const int v = std::min ((int) e, 3);
    const float t = e - (float) v;
    const float m = std::exp2 (std::clamp (finiteOr (shift, 0.0f), -48.0f, 48.0f) / 12.0f);
    // The bandwidth factor runs from 2 at resonance 0 through 1 at 1/3 to 0.25 at 1.
    const float g = std::exp2 (1.0f - 3.0f * std::clamp (finiteOr (resonance, 0.0f), 0.0f, 1.0f));

    FormantBands bands;
    const Vowel& lo = vowels[v];
    const Vowel& hi = vowels[v + 1];
    float f1 = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Frequencies are blended on a log scale, so equal moves give equal musical intervals:
        // halfway between 530 and 270 Hz is about 378 Hz, not 400.
        const float F = std::exp (std::log (lo.f[i]) + (std::log (hi.f[i]) - std::log (lo.f[i])) * t);
        const float BW = lo.bw[i] + (hi.bw[i] - lo.bw[i]) * t;
        const float dB = lo.db[i] + (hi.db[i] - lo.db[i]) * t;
        if (i == 0)
            f1 = F;
        bands.frequency[i] = std::clamp (F * m, 40.0f, 0.45f * sr);
        bands.bandwidth[i] = std::clamp (BW * m * g, 8.0f, 0.225f * sr);
        // The term with F / f1 makes up for the saw's harmonics falling as 1/k, measured from the
        // first formant. For the first vowel's second band, 20 log10 (1090 / 730) = 3.5 dB and -5
        // dB give -1.5 dB, a gain of 0.84. The sum is capped at 6 dB; F is taken before the shift,
        // so shifting leaves the gains alone.
        bands.gain[i] = std::pow (10.0f, std::min (20.0f * std::log10 (F / f1) + dB, 6.0f) / 20.0f);
    }
    return bands;
}

float polyBlepSaw (float tau, float dt) noexcept
{
    // The lower limit prevents a division by zero, the upper one keeps the two corrected zones
    // from overlapping. At the wrap both corrections bring the saw to 0, so the jump from 1 to -1
    // becomes a short slope.
    const float c = std::clamp (dt, 1.0e-5f, 0.5f);
    float s = 2.0f * tau - 1.0f;
    if (tau < c)
    {
        const float u = tau / c;
        s -= 2.0f * u - u * u - 1.0f;
    }
    else if (tau > 1.0f - c)
    {
        const float u = (tau - 1.0f) / c;
        s -= u * u + 2.0f * u + 1.0f;
    }
    return s;
}

void FormantGen::design (float vowel, float shift, float resonance, float breath, float f, float sampleRate) noexcept
{
    const double sr = sampleRate > 0.0f && std::isfinite (sampleRate) ? (double) sampleRate : 44100.0;
    const FormantBands bands = makeFormantBands (vowel, shift, resonance, (float) sr);
    // The negated comparison also sends NaN to 20 Hz.
    const double f0 = ! (f >= 20.0f) ? 20.0 : std::min (0.45 * sr, (double) f);

    // Power of a saw of unit amplitude (harmonic k at 2 / (k pi)) through the bank, and
    // the bank's summed bandwidth for the noise.
    double estimate = 0.0, floorSum = 0.0, T = 0.0;
    for (int i = 0; i < 5; ++i)
    {
        const double F = bands.frequency[i], BW = bands.bandwidth[i], g = bands.gain[i];
        const double w0 = 2.0 * pi * F / sr;
        const double alpha = std::sin (w0) / (2.0 * std::max (F / BW, 0.3));
        const double c = 1.0 / (1.0 + alpha);
        // With b0 = alpha / (1 + alpha) each filter has gain 1 at its centre, so the band gains
        // alone set the balance.
        coef[i].b0 = (float) (alpha * c);
        coef[i].a1 = (float) (-2.0 * std::cos (w0) * c);
        coef[i].a2 = (float) ((1.0 - alpha) * c);

        // The band's output power when the harmonics are treated as a continuous spectrum. It
        // replaces the sum below once ten bandwidths span more than 24 harmonics, which bounds the
        // loop: 100 Hz wide at f0 = 40 Hz gives 25 and takes this form, at 100 Hz it gives 10 and
        // is summed.
        const double Gi = g * g * f0 * BW / (pi * F * F);
        floorSum += Gi;
        T += BW * g * g;
        if (BW * 10.0 / f0 > 24.0)
        {
            estimate += Gi;
            continue;
        }
        const int kFirst = std::max ((int) std::floor ((F - 5.0 * BW) / f0), 1);
        const int kLast = (int) std::ceil ((F + 5.0 * BW) / f0);
        double sum = 0.0;
        for (int k = kFirst; k <= kLast && (double) k * f0 < 0.5 * sr; ++k)
        {
            const double amp = 2.0 / ((double) k * pi);
            const double kf = (double) k * f0;
            const double q = (kf / F - F / kf) * F / BW;
            sum += amp * amp * 0.5 / (q * q + 1.0);
        }
        estimate += g * g * sum;
    }

    // On high notes no harmonic may fall near a band and the estimate can drop to almost 0; one
    // percent of the smooth estimate then limits the make-up gain. The scale aims at an RMS level
    // of 0.42.
    const double Pw = std::max ({ estimate, 0.01 * floorSum, 1.0e-12 });
    const double C = 0.42 / std::sqrt (Pw);
    for (int i = 0; i < 5; ++i)
        bandGain[i] = (float) (C * bands.gain[i]);

    // Cosine and sine weights keep the summed power constant over the blend. The root in noiseMix
    // matches the filtered noise to the saw's power, with 1/3 as the power of uniform noise in
    // -1..1. Breath 0 gives a noise weight of exactly 0.
    const double theta = std::clamp (finiteOr (breath, 0.0f), 0.0f, 1.0f) * pi * 0.5;
    sawMix = (float) std::cos (theta);
    noiseMix = (float) (std::sqrt (Pw / std::max (pi * T / (3.0 * sr), 1.0e-12)) * std::sin (theta));
}

void FormantGen::resetForNote() noexcept
{
    for (int i = 0; i < 5; ++i)
        stateL[i] = stateR[i] = BandState {};
    first = 1;
}

float FormantGen::filter (BandState* state, float x) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        auto& s = state[i];
        const auto& c = coef[i];
        const float y = c.b0 * (x - s.x2) - c.a1 * s.y1 - c.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        sum += bandGain[i] * y;
    }
    return sum;
}

//==============================================================================
void Operator::setupFormant (bool on, float vowel, float shift, float resonance, float breath, int rampSamples) noexcept
{
    isFormant = on ? 1 : 0;
    if (! on)
        return;

    const float values[4] = { std::clamp (finiteOr (vowel, 0.0f), 0.0f, 4.0f), std::clamp (finiteOr (shift, 0.0f), -24.0f, 24.0f),
                              std::clamp (finiteOr (resonance, 1.0f / 3.0f), 0.0f, 1.0f),
                              std::clamp (finiteOr (breath, 0.0f), 0.0f, 1.0f) };
    auto& g = formant;
    if (g.first != 0)
    {
        for (int i = 0; i < 4; ++i)
            g.from[i] = g.to[i] = values[i];
        g.morphPos = 1.0f;
        g.countdown = 0;
        g.first = 0;
        // A new note may come with other settings than the coefficients were made for.
        g.valid = 0;
    }
    else
    {
        bool same = true;
        for (int i = 0; i < 4; ++i)
        {
            // The new ramp starts from the value reached so far, so a set-up that arrives early
            // causes no jump: halfway from 1 to 3 it starts at 2. If all four values already sit
            // on their targets, no ramp runs and the coefficients are kept.
            const float now = g.from[i] + (g.to[i] - g.from[i]) * g.morphPos;
            g.from[i] = now;
            g.to[i] = values[i];
            same = same && now == values[i];
        }
        g.morphPos = same ? 1.0f : 0.0f;
        if (! same)
            g.valid = 0;
    }
    g.morphInc = 1.0f / (float) std::max (rampSamples, 1);
}

float Operator::nextFormantSample (float pm) noexcept
{
    oldMip = nullptr;
    xfadePos = 1.0f;
    // Without a usable frequency the output is silent, and the ramp, phases and filter states
    // stand still.
    if (! (freq > 0.0f) || ! std::isfinite (freq))
    {
        out = outL = outR = 0.0f;
        return out;
    }

    auto& g = formant;
    const bool morphing = g.morphPos < 1.0f;
    // While the settings move, the costly design runs once every 32 samples instead of at each
    // one.
    if (g.valid == 0 || (morphing && g.countdown < 1))
    {
        float at[4];
        for (int i = 0; i < 4; ++i)
            at[i] = g.from[i] + (g.to[i] - g.from[i]) * g.morphPos;
        g.design (at[0], at[1], at[2], at[3], freq, sampleRate);
        g.lastFreq = freq;
        g.valid = 1;
        g.countdown = 32;
    }
    else if (freq != g.lastFreq)
    {
        // A pitch change only marks the coefficients stale; the next sample designs them for the
        // frequency it then has.
        g.valid = 0;
    }
    g.countdown -= 1;
    if (g.morphPos < 1.0f)
    {
        g.morphPos = std::min (g.morphPos + g.morphInc, 1.0f);
        // The last redesign may lie up to 31 samples back, so the end of the ramp forces one more
        // at the exact targets.
        if (g.morphPos >= 1.0f)
            g.valid = 0;
    }

    const float dt = freq / sampleRate;
    float n = 0.0f;
    if (g.noiseMix > 0.0f)
    {
        g.noiseState = xorshift32 (g.noiseState);
        n = signedNoiseValue (g.noiseState) * g.noiseMix;
    }
    const float pmCycles = phaseModCycles (pm);

    if (unisonCount < 2)
    {
        const float s = polyBlepSaw (wrapPhase (phase + pmCycles), dt);
        advanceSyncedPhase (phase, dt, syncOffset);
        out = outL = outR = g.filter (g.stateL, g.sawMix * s + n);
        return out;
    }

    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < unisonCount; ++k)
    {
        const float dk = dt * unisonRatio[k];
        const float s = polyBlepSaw (wrapPhase (unisonPhase[k] + pmCycles), dk);
        unisonPhase[k] = nextUnisonPhase (unisonPhase[k], dk);
        l += s * unisonPanL[k];
        r += s * unisonPanR[k];
    }
    if (syncTrack != 0)
        advanceSyncedPhase (syncPhase, dt, syncOffset);
    const float scale = unisonGain * 1.4142135f;
    // Both sides get the same noise value, so the breath stays centred while the unison voices
    // spread.
    const float yL = g.filter (g.stateL, g.sawMix * l * scale + n);
    const float yR = g.filter (g.stateR, g.sawMix * r * scale + n);
    outL = yL;
    outR = yR;
    out = (yL + yR) * 0.5f;
    return out;
}

} // namespace palix
