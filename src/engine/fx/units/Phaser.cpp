#include "engine/fx/units/Phaser.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double pi = 3.141592653589793;
}

float allpassChain (float x, float* states, float a, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float y = a * x + states[i];
        states[i] = x - a * y;
        x = y;
    }
    return x;
}

void Phaser::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    centreCoef = (float) (1.0 - std::exp (-8.0 / (sr * 0.02)));
    reset();
}

void Phaser::update (float rate, float d, float fb, float st, float centre) noexcept
{
    lfo.rate = phaserRateHz (clamp01 (rate)) / sampleRate;
    depth = clamp01 (d) * 2.5f;
    feedback = clamp01 (fb) * 0.85f;
    stages = phaserStageCount (st);
    targetCentre = phaserCenterHz (centre);
}

void Phaser::reset() noexcept
{
    states.fill (0.0f);
    lastLeft = lastRight = 0.0f;
    lfo.restart();
    countdown = 0;
    smoothedCentre = targetCentre;
}

float Phaser::coefficientFor (float phase) const noexcept
{
    double f = std::exp2 (std::sin (2.0 * pi * (double) phase) * (double) depth) * (double) smoothedCentre;
    f = std::clamp (f, 30.0, 0.45 * (double) sampleRate);
    const double t = std::tan (pi * f / (double) sampleRate);
    return (float) ((t - 1.0) / (t + 1.0));
}

void Phaser::renewCoefficients() noexcept
{
    countdown = 7;
    smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
    coefs[0] = coefficientFor (lfo.phase);
    coefs[1] = coefficientFor (lfoPhaseAhead (lfo.phase, 0.25f));
}
} // namespace palix::fx
