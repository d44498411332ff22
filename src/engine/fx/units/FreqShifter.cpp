/*
 * Shifts a signal by a fixed number of hertz: two allpass chains yield a pair about 90 degrees
 * apart, which is multiplied by an oscillator's cosine and sine and summed. prepare() chooses the
 * chain coefficients, and processSample() runs the dry chains, the oscillator and both shifted
 * channels in turn. All chains share one parity, so it may flip only once they have all run.
 */
#include "engine/fx/units/FreqShifter.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double pi = 3.141592653589793;

    // The 90-degree pair for rates up to 48 kHz.
    constexpr float fixedA[4] = { 0.4794009f, 0.8762185f, 0.9765975f, 0.9974992f };
    constexpr float fixedB[4] = { 0.1617585f, 0.7330289f, 0.9453496f, 0.9905992f };
} // namespace

void designHalfbandCoeffs (double* coefficients, int n, double t) noexcept
{
    if (coefficients == nullptr || n <= 0)
        return;
    const double k = std::pow (std::tan ((1.0 - 2.0 * t) * pi / 4.0), 2.0);
    const double kk = std::pow (1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - kk) / (1.0 + kk);
    const double e2 = e * e, e4 = e2 * e2;
    // Series for the elliptic nome q, which drives the sums below.
    const double q = e + 2.0 * e4 * e + 15.0 * e4 * e4 * e + 150.0 * e4 * e4 * e4 * e;
    const double c = std::pow (q, 0.25);
    const double order = 2.0 * n + 1.0;

    for (int i = 1; i <= n; ++i)
    {
        // The leading term of the cosine series is halved because the common factor 2 of both
        // series is cancelled.
        double num = 0.0, den = 0.5;
        for (int j = 0; j < 64; ++j)
        {
            const double sign = (j % 2 == 0) ? 1.0 : -1.0;
            num += sign * std::pow (q, (double) j * (j + 1)) * std::sin ((2.0 * j + 1.0) * i * pi / order);
            if (j >= 1)
                den += sign * std::pow (q, (double) j * j) * std::cos (2.0 * j * i * pi / order);
        }
        const double ratio = c * num / den;
        const double w = ratio * ratio;
        const double x = std::sqrt ((1.0 - w / k) * (1.0 - w * k)) / (1.0 + w);
        coefficients[i - 1] = (1.0 - x) / (1.0 + x);
    }
}

void FreqShifter::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    coeffsA.fill (0.0f);
    coeffsB.fill (0.0f);
    if (sr <= 48000.0)
    {
        sections = 4;
        std::copy (std::begin (fixedA), std::end (fixedA), coeffsA.begin());
        std::copy (std::begin (fixedB), std::end (fixedB), coeffsB.begin());
    }
    else
    {
        // n is always even, so both branches get the same number of sections: 96 kHz gives 10
        // coefficients, 5 per branch.
        const int n = std::min (2 * (int) std::ceil (std::log2 (sr / 48000.0)) + 8, 2 * maxSections);
        double designed[2 * maxSections] {};
        designHalfbandCoeffs (designed, n, 39.69 / sr);
        sections = n / 2;
        // Deals the increasing coefficients out in turn, the smallest to B, in the same
        // interleaved order as the fixed pair.
        for (int i = 0; i < n; ++i)
            (i % 2 == 0 ? coeffsB : coeffsA)[(size_t) (i / 2)] = (float) designed[i];
    }
    reset();
}

void FreqShifter::update (float s, float fine, float fb, float st) noexcept
{
    shift = freqShiftHz (clamp01 (s)) + fineShiftHz (clamp01 (fine));
    feedback = 0.7f * clamp01 (fb);
    stereo = clamp01 (st);
}

void FreqShifter::reset() noexcept
{
    for (auto& c : channels)
        c = {};
    parity = 0;
    phase = 0.0f;
    feedbackLeft = feedbackRight = 0.0f;
}

float FreqShifter::shiftSample (float u, int channel, float cosine, float sine) noexcept
{
    auto& c = channels[(size_t) (channel & 1)];
    const float a = c.a.run (u, coeffsA, sections, parity);
    const float b = c.b.run (u, coeffsB, sections, parity);
    // Uses branch A's output of the previous sample, since the pair is in quadrature only with
    // that one-sample delay; the new output is stored afterwards.
    const float y = c.a.previous * cosine + b * sine;
    c.a.previous = a;
    return y;
}

void FreqShifter::processSample (float& left, float& right, float& dryLeft, float& dryRight) noexcept
{
    auto dryOf = [this] (Chain& chain, float x)
    {
        const float d = chain.run (x, coeffsA, sections, parity);
        const float aligned = chain.previous;
        chain.previous = d;
        return aligned;
    };
    dryLeft = dryOf (channels[0].dry, left);
    dryRight = dryOf (channels[1].dry, right);

    phase += shift / sampleRate;
    // Wraps downward steps too: -0.01 becomes 0.99.
    phase -= std::floor (phase);
    const float theta = 6.2831853f * phase;
    const float cosine = std::cos (theta);
    const float sine = std::sin (theta);

    const float yL = shiftSample (left + feedback * feedbackLeft, 0, cosine, sine);
    // Stereo 0 leaves the sine as it is and 1 inverts it, which reverses the shift; at 0.5 the
    // sine part vanishes and only the cosine part remains.
    const float yR = shiftSample (right + feedback * feedbackRight, 1, cosine, (1.0f - 2.0f * stereo) * sine);
    feedbackLeft = yL;
    feedbackRight = yR;
    parity ^= 1;
    left = yL;
    right = yR;
}
} // namespace palix::fx
