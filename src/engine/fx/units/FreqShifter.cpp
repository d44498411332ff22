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
    const double q = e + 2.0 * e4 * e + 15.0 * e4 * e4 * e + 150.0 * e4 * e4 * e4 * e;
    const double c = std::pow (q, 0.25);
    const double order = 2.0 * n + 1.0;

    for (int i = 1; i <= n; ++i)
    {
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

float hilbertAllpassChain (float x, float* in, float* out, const float* a, int sections) noexcept
{
    for (int s = 0; s < sections; ++s)
    {
        float* xs = in + 2 * s;
        float* ys = out + 2 * s;
        const float y = a[s] * (x + ys[1]) - xs[1];
        xs[1] = xs[0];
        xs[0] = x;
        ys[1] = ys[0];
        ys[0] = y;
        x = y;
    }
    return x;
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
        const int n = std::min (2 * (int) std::ceil (std::log2 (sr / 48000.0)) + 8, 2 * maxSections);
        double designed[2 * maxSections] {};
        designHalfbandCoeffs (designed, n, 39.69 / sr);
        sections = n / 2;
        for (int i = 0; i < n; ++i)
            (i % 2 == 0 ? coeffsB : coeffsA)[(size_t) (i / 2)] = (float) designed[i];
    }
    for (size_t s = 0; s < (size_t) maxSections; ++s)
    {
        auto& c = chains[s].coeff;
        c.fill (0.0f);
        c[leftA] = c[leftDry] = c[rightA] = c[rightDry] = coeffsA[s];
        c[leftB] = c[rightB] = coeffsB[s];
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
    for (auto& c : chains)
        c.x = c.y = {};
    parity = 0;
    previousA[0] = previousA[1] = previousDry[0] = previousDry[1] = 0.0f;
    phase = 0.0f;
    feedbackLeft = feedbackRight = 0.0f;
}

void FreqShifter::processSample (float& left, float& right, float& dryLeft, float& dryRight) noexcept
{
    // The shifted paths take the input with the feedback, the dry paths the input alone.
    const float uL = left + feedback * feedbackLeft, uR = right + feedback * feedbackRight;
    LaneValues v { uL, uL, left, uR, uR, right, 0.0f, 0.0f };
    const auto older = (size_t) parity;
    for (int s = 0; s < sections; ++s)
    {
        auto& c = chains[(size_t) s];
        auto& x2 = c.x[older];
        auto& y2 = c.y[older];
        for (size_t k = 0; k < (size_t) numLanes; ++k)
        {
            const float y = c.coeff[k] * (v[k] + y2[k]) - x2[k];
            x2[k] = v[k];
            y2[k] = y;
            v[k] = y;
        }
    }
    parity ^= 1;

    // The dry paths: branch A delayed by one sample, as the cosine part below.
    dryLeft = previousDry[0];
    dryRight = previousDry[1];
    previousDry[0] = v[leftDry];
    previousDry[1] = v[rightDry];

    phase += shift / sampleRate;
    phase -= std::floor (phase);
    const float theta = 6.2831853f * phase;
    const float cosine = std::cos (theta);
    const float sine = std::sin (theta);

    // The quadrature pair against the oscillator; STEREO turns the right channel's sine.
    const float yL = previousA[0] * cosine + v[leftB] * sine;
    const float yR = previousA[1] * cosine + v[rightB] * ((1.0f - 2.0f * stereo) * sine);
    previousA[0] = v[leftA];
    previousA[1] = v[rightA];
    feedbackLeft = yL;
    feedbackRight = yR;
    left = yL;
    right = yR;
}
} // namespace palix::fx
