#include "engine/fx/units/Chorus.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
}

void Chorus::prepare (double sr)
{
    sampleRate = (float) sr;
    const auto n = (int) std::ceil (sr * 0.06) + 16;
    lineLeft.allocate (n);
    lineRight.allocate (n);
    lfo.phase = 0.0f;
    lfo.correction = 0.0f;
    centreCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.03)));
    lastLeft = lastRight = 0.0f;
    smoothedCentre = targetCentre;
}

void Chorus::update (float rate, float d, float fb, float w, float offset) noexcept
{
    lfo.rate = chorusRateHz (clamp01 (rate)) / sampleRate;
    depth = chorusDepthSeconds (clamp01 (d)) * sampleRate;
    feedback = clamp01 (fb) * 0.7f;
    width = clamp01 (w);
    targetCentre = chorusOffsetSeconds (clamp01 (offset)) * sampleRate;
}

void Chorus::reset() noexcept
{
    lineLeft.clear();
    lineRight.clear();
    smoothedCentre = targetCentre;
    lastLeft = lastRight = 0.0f;
    lfo.correction = 0.0f;
}

void Chorus::processSample (float& left, float& right) noexcept
{
    lfo.step();
    const float sL = (float) std::sin (twoPi * (double) lfo.phase);
    smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
    const float d = std::min (std::max (smoothedCentre - 2.0f, 0.0f), depth);
    const float sR = (float) std::sin (twoPi * (double) lfoPhaseAhead (lfo.phase, 0.25f * width));

    const float tapL = lineLeft.read (smoothedCentre + d * sL);
    const float tapR = lineRight.read (smoothedCentre + d * sR);
    lineLeft.write (left + lastLeft * feedback);
    lineRight.write (right + lastRight * feedback);
    lastLeft = tapL;
    lastRight = tapR;
    left = tapL;
    right = tapR;
}
} // namespace palix::fx
