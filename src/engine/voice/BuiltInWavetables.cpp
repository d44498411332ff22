/*
 * Computes the built-in wavetable banks and the single-cycle wave presets as spectra of 256
 * partials, each an amplitude and a phase in cycles, with phase 0 meaning a sine. makeBuiltInBank
 * clamps the bank number, then makeBank passes each frame's position a to one generator, which
 * either writes partials by formula or traces one cycle as points for addCurveHarmonics. Presets
 * take a separate path: fillWavePreset writes two plain arrays, and matchWavePreset refills
 * scratch arrays preset by preset to recognise a wave. Partial k sits at index k - 1 throughout,
 * and no mutable state is shared between calls.
 */
#include "engine/voice/BuiltInWavetables.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>

namespace palix::wt
{

namespace
{
    constexpr float piF = 3.1415927f;
    constexpr double piD = 3.14159265358979323846;

    // Writes a signed partial value: |A| with phase 0.5 for a negative A, 0 otherwise.
    void setSigned (SpectrumFrame& f, int k, float value) noexcept
    {
        // A non-finite value leaves the partial as it was. The index is not checked, so k must lie
        // in 1..256.
        if (! std::isfinite (value))
            return;
        f.amps[k - 1] = std::abs (value);
        f.phases[k - 1] = value < 0.0f ? 0.5f : 0.0f;
    }

    float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }
    float smoothstep (float u) noexcept { return u * u * (3.0f - 2.0f * u); }

    // Signed amplitude of partial k for sine (0), triangle (1), saw (2) and square (any other
    // value), the order basicFrame morphs through.
    float basicShape (int shape, int k) noexcept
    {
        switch (shape)
        {
            case 0:
                return k == 1 ? 1.0f : 0.0f;
            case 1:
                if ((k & 1) == 0)
                    return 0.0f;
                // The sign alternates over the odd partials, giving 1, -1/9, 1/25, -1/49 and so
                // on; without it the partials would not line up into a triangle.
                return (((k - 1) / 2) % 2 == 0 ? 1.0f : -1.0f) / (float) (k * k);
            case 2:
                return 1.0f / (float) k;
            default:
                return (k & 1) != 0 ? 1.0f / (float) k : 0.0f;
        }
    }

    void basicFrame (SpectrumFrame& f, float a)
    {
        const float t = 3.0f * a;
        // Capped at 2 so that a = 1 blends shapes 2 and 3 with u = 1 rather than starting from
        // shape 3. For a = 0.5, t is 1.5, which is halfway from triangle to saw.
        const int s = std::min ((int) std::floor (t), 2);
        const float u = t - (float) s;
        for (int k = 1; k <= 256; ++k)
        {
            const float s0 = basicShape (s, k);
            setSigned (f, k, s0 + (basicShape (s + 1, k) - s0) * u);
        }
    }

    void pwmFrame (SpectrumFrame& f, float a)
    {
        // The pulse narrows from a 50 % duty at a = 0 to 5 % at a = 1.
        const float duty = 0.5f - 0.45f * a;
        for (int k = 1; k <= 256; ++k)
        {
            const float v = 2.0f * std::sin (piF * (float) k * duty) / (piF * (float) k);
            if (! std::isfinite (v))
                continue;
            f.amps[k - 1] = std::abs (v);
            // The pulse is a sum of cosines, so a positive partial starts a quarter cycle into the
            // sine and a negative one half a cycle after that.
            f.phases[k - 1] = v >= 0.0f ? 0.25f : 0.75f;
        }
    }

    void sawSweepFrame (SpectrumFrame& f, float a)
    {
        // The number of saw partials grows from 1 to 256, and the topmost one fades in by its
        // fraction so that no partial pops in. At a = 0.5, n is 64.75: partial 64 is at full
        // level, 65 at 0.75 of its level and 66 at zero.
        const float n = 255.0f * a * a + 1.0f;
        for (int k = 1; k <= 256; ++k)
            setSigned (f, k, std::clamp (n + 1.0f - (float) k, 0.0f, 1.0f) / (float) k);
    }

    float gauss (float k, float centre, float width) noexcept
    {
        const float d = (k - centre) / width;
        return std::exp (-0.5f * d * d);
    }

    void vocalFrame (SpectrumFrame& f, float a)
    {
        // Two formant peaks rise with a, the first from partial 3 to 11 and the second from 8 to
        // 32, the latter along a square so it moves late. The widths grow with the centres.
        const float f1 = 3.0f + 8.0f * a, w1 = 0.12f * f1 + 1.2f;
        const float f2 = 8.0f + 24.0f * a * a, w2 = 0.12f * f2 + 1.2f;
        for (int k = 1; k <= 256; ++k)
        {
            const auto kf = (float) k;
            // The 0.03 floor keeps the partials between the peaks from vanishing, and the division
            // by k tilts the whole spectrum like a saw.
            setSigned (f, k, (gauss (kf, f1, w1) + 0.03f + 0.6f * gauss (kf, f2, w2)) / kf);
        }
    }

    void glassFrame (SpectrumFrame& f, float a)
    {
        const float g = 2.0f + 46.0f * a;
        for (int k = 1; k <= 256; ++k)
        {
            const auto kf = (float) k;
            // A narrow peak glides from partial 2 to 48 over a steady fundamental. It is added to
            // the fundamental instead of replacing it, because near a = 0 the peak's skirt reaches
            // partial 1 too.
            float v = 1.1f * gauss (kf, g, 0.8f) / (1.0f + 0.03f * kf);
            if (k == 1)
                v += 1.0f;
            setSigned (f, k, v);
        }
    }

    void growlFrame (SpectrumFrame& f, float a)
    {
        static constexpr float rows[5][3] = { { 3.0f, 8.0f, 24.0f },
                                              { 5.0f, 9.0f, 25.0f },
                                              { 7.5f, 12.0f, 26.0f },
                                              { 5.5f, 18.0f, 26.0f },
                                              { 3.0f, 23.0f, 30.0f } };
        const float t = 4.0f * a;
        // Capped at 3 because row r + 1 is read below. At a = 1, t is 4, r stays 3 and s becomes
        // 1, which lands exactly on the last row.
        const int r = std::min ((int) std::floor (t), 3);
        const float s = smoothstep (std::clamp (t - (float) r, 0.0f, 1.0f));
        float c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = rows[r][i] + (rows[r + 1][i] - rows[r][i]) * s;

        // Falls to one half at one width from the centre and has much longer skirts than gauss, so
        // the three peaks overlap.
        auto peak = [] (float k, float centre, float width) {
            const float d = (k - centre) / width;
            return 1.0f / (1.0f + d * d);
        };
        for (int k = 1; k <= 256; ++k)
        {
            const auto kf = (float) k;
            setSigned (f, k,
                       (2.5f * peak (kf, c[0], 0.9f) + 0.55f + 2.0f * peak (kf, c[1], 1.4f) + peak (kf, c[2], 2.2f)) / kf);
        }
    }

    void squareToSawFrame (SpectrumFrame& f, float a)
    {
        // Odd partials stay at 1/k while the even ones fade in from nothing, which turns the
        // square into a saw.
        const float s = smoothstep (clamp01 (a));
        for (int k = 1; k <= 256; ++k)
            setSigned (f, k, ((k & 1) != 0 ? 1.0f : s) / (float) k);
    }

    float hash24 (uint32_t v) noexcept
    {
        // The result depends on v alone, so a bank comes out the same on each build. Keeping 24
        // bits lets the float hold the value exactly and stay below 1.
        const uint32_t y = (v ^ (v >> 15)) * 0x85EBCA77u;
        return (float) ((y ^ (y >> 13)) & 0xFFFFFFu) * (1.0f / 16777216.0f);
    }

    void metalFrame (SpectrumFrame& f, float a)
    {
        setPartial (f, 1, 1.0f, 0.0f);
        // The exponent stretches the spacing of the partials from nearly even to strongly
        // inharmonic as a rises.
        const float e = 1.05f + 0.55f * a;
        const float level = 0.15f + 0.85f * a;
        const long clusters = std::lroundf (18.0f * a);
        // Runs 6 clusters at a = 0 and 24 at a = 1. The hash seeds depend on i and not on a, so a
        // cluster keeps its random offset, level and phase from frame to frame and the morph stays
        // coherent.
        for (uint32_t i = 1; i <= (uint32_t) clusters + 6u; ++i)
        {
            const uint32_t g = 0x9E3779B1u * i;
            const long m = std::lroundf (2.0f * std::pow ((float) i + 0.6f, e) + 1.0f + 3.0f * hash24 (g));
            // High clusters do leave the range: for i = 24 at a = 1 the power term alone gives
            // about 336.
            if (m < 2 || m > 256)
                continue;
            const float v = (0.55f + 0.45f * hash24 (0xCDAB8924u + g)) * level / std::sqrt ((float) i);
            // Clusters that land on the same partial add their amplitudes, but the phase is that
            // of the last one written.
            setPartial (f, (int) m, f.amps[m - 1] + v, hash24 (0x9B571248u + g));
            if (m + 1 <= 256)
                setPartial (f, (int) m + 1, f.amps[m] + 0.8f * a * v, hash24 (0x69029B6Cu + g));
        }
    }

    void gritFrame (SpectrumFrame& f, float a)
    {
        const double ad = a;
        // The morph coarsens the wave in both directions: from 512 steps per cycle down to 16, and
        // from a grid of 1/2048 in height down to 1/2.
        const double q = std::pow (2.0, 11.0 - 10.0 * ad);
        const long steps = std::lround (std::pow (2.0, 9.0 - 5.0 * ad));
        const auto drive = (double) (1.0f + 3.2f * a * a);

        std::vector<std::pair<double, double>> points;
        points.reserve ((size_t) steps * 2);
        for (long i = 0; i < steps; ++i)
        {
            const double x = (double) i / (double) steps;
            // The main sine is taken at the middle of its step. The scaling by 0.25 and the offset
            // of 1 prepare the value for the triangle fold in the next statement.
            const double g = ((0.3 * ad * std::sin (4.0 * piD * x) + std::sin (2.0 * piD * (x + 0.5 / (double) steps))) * drive
                              + 1.0)
                             * 0.25;
            // Folds overdriven peaks back instead of clipping them, with inverted sign: a driven
            // value of 1 gives g = 0.5 and v = -1, while 2 gives g = 0.75 and v = 0.
            double v = 1.0 - 4.0 * std::abs (g - std::floor (g + 0.5));
            if (a > 0.0f)
                v = std::round (v * q) / q;
            // Two points of equal height make a flat step. The next step starts at the same x, so
            // the jump between them is a zero-width segment.
            points.emplace_back (x, v);
            points.emplace_back ((double) (i + 1) / (double) steps, v);
        }
        addCurveHarmonics (f, points, 1.0);
    }

    void resoFrame (SpectrumFrame& f, float a)
    {
        // The resonance sits at partial r, which moves exponentially from 2 to 128.
        const float r = 2.0f * std::pow (64.0f, a);
        for (int k = 1; k <= 256; ++k)
        {
            const float x = (float) k / r;
            const float b = 1.0f - x * x;
            const float c = x / 8.0f;
            // A saw through a resonant low-pass response. At k = r, b is 0 and c is 1/8, so the
            // partial is boosted 8 times and its phase comes out as 0.75; amplitudes above 1 are
            // therefore normal here.
            const float amp = 1.0f / ((float) k * std::sqrt (b * b + c * c));
            float ph = -std::atan2 (c, b) / (2.0f * piF);
            ph -= std::floor (ph);
            if (! std::isfinite (amp) || ! std::isfinite (ph))
                continue;
            f.amps[k - 1] = amp;
            f.phases[k - 1] = ph < 1.0f ? ph : 0.0f;
        }
    }

    void syncFrame (SpectrumFrame& f, float a)
    {
        // Number of falling ramps per cycle, from 1 to 8. It may be fractional, in which case the
        // last ramp is cut off where the cycle ends.
        const double d = std::pow (2.0, 3.0 * (double) a);
        std::vector<std::pair<double, double>> points;
        double e = 0.0;
        for (int n = 1; n <= 64; ++n)
        {
            points.emplace_back (e, 1.0);
            const double g = (double) n / d;
            const double h = std::min (g, 1.0);
            // With d = 2.5 the ramps start at 0, 0.4 and 0.8; the third is cut at x = 1 after
            // falling from 1 to 0, while the full ones reach -1.
            points.emplace_back (h, 1.0 - 2.0 * d * (h - e));
            if (g >= 1.0)
                break;
            e = g;
        }
        addCurveHarmonics (f, points, 1.0);
    }
} // namespace

void setPartial (SpectrumFrame& frame, int partial, float amplitude, float phase) noexcept
{
    // Out-of-range partials and non-finite amplitudes are ignored, leaving the frame unchanged.
    if (partial < 1 || partial > 256 || ! std::isfinite (amplitude))
        return;
    float ph = amplitude < 0.0f ? phase + 0.5f : phase;
    ph -= std::floor (ph);
    // A tiny negative phase can round up to exactly 1 after wrapping, so it is folded to 0 to keep
    // phases in 0..1 with 1 excluded.
    if (! std::isfinite (ph) || ph >= 1.0f)
        ph = 0.0f;
    frame.amps[partial - 1] = std::abs (amplitude);
    frame.phases[partial - 1] = ph;
}

// Adds the harmonics of a piecewise linear cycle to the frame. Points are (x in cycles, y) in
// rising x, and two points at the same x form a jump. Each segment is integrated in closed form,
// so the result does not depend on a sampling grid.
void addCurveHarmonics (SpectrumFrame& frame, const std::vector<std::pair<double, double>>& points, double gain)
{
    const size_t count = points.size();
    if (count < 2)
        return;

    using C = std::complex<double>;
    const C i1 (0.0, 1.0);
    std::vector<C> step, e;
    try
    {
        // Both buffers are allocated before the frame is touched, so a failure cannot leave it
        // half updated.
        step.resize (count);
        e.resize (count);
    }
    catch (const std::bad_alloc&)
    {
        return; // the frame stays as it was
    }
    for (size_t p = 0; p < count; ++p)
    {
        step[p] = std::polar (1.0, -2.0 * piD * points[p].first);
        e[p] = step[p];
    }

    for (int h = 1; h <= 256; ++h)
    {
        if (h > 1)
        {
            // Multiplying by step advances each point's rotation by one harmonic without a sine
            // call. Recomputing it at every 32nd harmonic stops rounding errors from building up.
            const bool exact = h % 32 == 0;
            for (size_t p = 0; p < count; ++p)
                e[p] = exact ? std::polar (1.0, -2.0 * piD * h * points[p].first) : e[p] * step[p];
        }

        const double w = 2.0 * piD * h;
        C c (0.0, 0.0);
        for (size_t p = 1; p < count; ++p)
        {
            const auto [x0, y0] = points[p - 1];
            const auto [x1, y1] = points[p];
            // Skips jumps, which would divide by zero. Their effect is still counted, because the
            // neighbouring segments use their own end heights.
            if (! (x1 > x0))
                continue;
            const double slope = (y1 - y0) / (x1 - x0);
            c += (i1 / w) * (y1 * e[p] - y0 * e[p - 1]) + (slope / (w * w)) * (e[p] - e[p - 1]);
        }

        // The integral yields a cosine phase; the added quarter turn converts it to the sine phase
        // the frames store. The sum with the existing partial is complex, so opposite phases
        // cancel.
        const C added = std::polar (2.0 * std::abs (c) * gain, std::arg (c) + 0.5 * piD);
        const C existing = std::polar ((double) frame.amps[h - 1], 2.0 * piD * (double) frame.phases[h - 1]);
        const C sum = existing + added;
        const double amp = std::abs (sum);
        double ph = std::arg (sum) / (2.0 * piD);
        ph -= std::floor (ph);
        if (! std::isfinite (amp) || ! std::isfinite (ph))
            continue;
        frame.amps[h - 1] = (float) amp;
        frame.phases[h - 1] = ph < 1.0 ? (float) ph : 0.0f;
        // A double just below 1 can still round to 1 as a float, hence the second test.
        if (frame.phases[h - 1] >= 1.0f)
            frame.phases[h - 1] = 0.0f;
    }
}

static std::vector<SpectrumFrame> makeBank (int bank)
{
    std::vector<SpectrumFrame> frames ((size_t) kBankFrames);
    for (int j = 0; j < kBankFrames; ++j)
    {
        auto& f = frames[(size_t) j];
        // Position in the bank: frame 0 gets 0 and frame 63 gets 1.
        const float a = (float) j / 63.0f;
        switch (bank)
        {
            case 1: pwmFrame (f, a); break;
            case 2: sawSweepFrame (f, a); break;
            case 3: vocalFrame (f, a); break;
            case 4: glassFrame (f, a); break;
            case 6: growlFrame (f, a); break;
            case 7: squareToSawFrame (f, a); break;
            case 8: metalFrame (f, a); break;
            case 9: gritFrame (f, a); break;
            case 10: resoFrame (f, a); break;
            case 11: syncFrame (f, a); break;
            default: basicFrame (f, a); break; // BASIC and USER
        }
    }
    return frames;
}

std::vector<SpectrumFrame> makeBuiltInBank (int bank)
{
    try
    {
        // Out-of-range banks fall back to the nearest valid one. Running out of memory anywhere in
        // the build that is not handled lower down yields an empty vector, which callers must
        // expect.
        return makeBank (std::clamp (bank, 0, kNumBanks - 1));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace palix::wt

//==============================================================================
namespace palix
{

namespace
{
    constexpr float piF = 3.1415927f;

    // Indexed by preset - 1, so the order has to match the case numbers in fillWavePreset.
    const char* const presetNames[kNumWavePresets] = {
        "Sine",        "Parabol",     "Triangle",    "Square",      "Sawtooth",     "Soft Square",  "Soft Tristate",
        "Short Tristate", "PWM Ramp Mod", "Sub",     "Organ",       "Hollow",       "Reed",         "Bell",
        "Buzz",        "Glass",       "Pulse",       "1+3+5 Square", "1+2+3 Saw",   "1+2",          "1+3",
        "1+4",         "1+5",         "1+6",         "1+7",         "1+8",          "2nd Formant",  "3rd Formant",
        "4th Formant", "5th Formant", "6th Formant", "8th Formant", "10th Formant"
    };

    void setList (float* amps, std::initializer_list<std::pair<int, float>> list) noexcept
    {
        // Partials are 1-based and unchecked; those not listed keep their value and phases are not
        // touched.
        for (const auto& [k, v] : list)
            amps[k - 1] = v;
    }
} // namespace

void fillWavePreset (int preset, float* amps, float* phases) noexcept
{
    if (amps == nullptr || phases == nullptr)
        return;
    // Both arrays must hold 256 values. Clearing them first lets the cases below write just the
    // partials and phases that differ from zero.
    std::fill (amps, amps + 256, 0.0f);
    std::fill (phases, phases + 256, 0.0f);

    for (int k = 1; k <= 256; ++k)
    {
        const auto kf = (float) k;
        const bool odd = (k & 1) != 0;
        float a = 0.0f;
        switch (preset)
        {
            case 2: a = 1.0f / (kf * kf); break;
            case 3:
                if (odd)
                {
                    a = 1.0f / (kf * kf);
                    if (((k - 1) / 2) % 2 == 1)
                        phases[k - 1] = 0.5f;
                }
                break;
            case 4: a = odd ? 1.0f / kf : 0.0f; break;
            case 5: a = 1.0f / kf; break;
            case 6: a = odd ? std::exp (-kf * kf / 180.0f) / kf : 0.0f; break;
            case 7: a = k % 3 != 0 ? std::exp (-0.0625f * kf) / kf : 0.0f; break;
            case 8:
                if (k % 4 == 1)
                    a = 1.0f / kf;
                else if (k % 4 == 2)
                {
                    a = 1.0f / kf;
                    phases[k - 1] = 0.25f;
                }
                break;
            case 9:
            {
                const float d = std::sin (piF * kf / 4.0f) / kf;
                // At multiples of 4 the sine is zero in theory but leaves a small rounding
                // residue. The threshold removes it; the weakest real partials stay above 0.002.
                if (std::abs (d) > 0.0005f)
                {
                    a = std::abs (d);
                    if (d < 0.0f)
                        phases[k - 1] = 0.5f;
                }
                break;
            }
            case 12: a = odd ? (k == 3 ? 0.35f / 3.0f : 1.0f / kf) : 0.0f; break;
            case 15: a = std::pow (kf, -0.35f); break;
            case 17:
            {
                const float c = std::abs (std::sin (piF * kf / 8.0f));
                a = c > 0.05f ? c / std::pow (kf, 0.6f) : 0.0f;
                break;
            }
            default: break;
        }
        amps[k - 1] = std::clamp (a, 0.0f, 1.0f);
    }

    switch (preset)
    {
        case 10: setList (amps, { { 1, 1.0f }, { 2, 0.18f } }); break;
        case 11: setList (amps, { { 1, 1.0f }, { 2, 0.65f }, { 3, 0.45f }, { 4, 0.4f }, { 6, 0.3f }, { 8, 0.28f } }); break;
        case 13:
        {
            static constexpr float reed[12] = { 1.0f, 0.85f, 0.45f, 0.6f, 0.3f, 0.38f, 0.2f, 0.24f, 0.12f, 0.14f, 0.07f, 0.08f };
            std::copy (reed, reed + 12, amps);
            break;
        }
        case 14:
            setList (amps, { { 1, 0.9f }, { 3, 0.55f }, { 4, 0.75f }, { 7, 0.5f }, { 9, 0.35f }, { 11, 0.45f }, { 13, 0.3f }, { 16, 0.2f } });
            break;
        case 16: setList (amps, { { 1, 0.5f }, { 2, 0.3f }, { 6, 0.8f }, { 8, 0.45f }, { 12, 0.6f }, { 15, 0.3f }, { 19, 0.25f } }); break;
        case 18: setList (amps, { { 1, 1.0f }, { 3, 1.0f / 3.0f }, { 5, 0.2f } }); break;
        case 19: setList (amps, { { 1, 1.0f }, { 2, 0.5f }, { 3, 1.0f / 3.0f } }); break;
        default:
            if (preset >= 20 && preset <= 26)
            {
                // Presets 20 to 26 pair the fundamental with partial 2 to 8, so preset 23 adds
                // partial 5.
                setList (amps, { { 1, 1.0f }, { preset - 18, 0.8f } });
            }
            else if (preset >= 27 && preset <= 33)
            {
                static constexpr int centres[7] = { 2, 3, 4, 5, 6, 8, 10 };
                const auto c = (float) centres[preset - 27];
                amps[0] = 0.75f;
                for (int k = 1; k <= 64; ++k)
                {
                    const float d = (float) k - c;
                    const float g = std::exp (-d * d / 1.62f);
                    // Taking the larger value keeps the fundamental at 0.75 even beside a low
                    // formant: for centre 2 the curve gives about 0.54 at partial 1.
                    if (g > amps[k - 1])
                        amps[k - 1] = std::min (g, 1.0f);
                }
            }
            else if (preset < 2 || preset > 33)
            {
                // Preset 1 and numbers outside the range become a plain sine.
                amps[0] = 1.0f;
            }
            break;
    }
}

int matchWavePreset (const float* amps, const float* phases) noexcept
{
    if (amps == nullptr || phases == nullptr)
        return 0;
    float pa[256], pp[256];
    for (int p = 1; p <= kNumWavePresets; ++p)
    {
        // Returns the first preset that agrees within the tolerance, or 0 for none, which
        // wavePresetName shows as CUSTOM.
        fillWavePreset (p, pa, pp);
        bool same = true;
        for (int k = 0; k < 256 && same; ++k)
        {
            // Written as "not within" so that a NaN never counts as equal.
            if (! (std::abs (amps[k] - pa[k]) <= 1.0e-4f))
                same = false;
            else if (pa[k] > 1.0e-6f)
            {
                const float d = std::abs (phases[k] - pp[k]);
                // Distance around the cycle, for phases within 0..1: 0.99995 and 0 differ by
                // 0.00005 and still match.
                if (! (std::min (d, 1.0f - d) <= 1.0e-4f))
                    same = false;
            }
        }
        if (same)
            return p;
    }
    return 0;
}

juce::String wavePresetName (int preset)
{
    if (preset < 1 || preset > kNumWavePresets)
        return "CUSTOM";
    return presetNames[preset - 1];
}

} // namespace palix
