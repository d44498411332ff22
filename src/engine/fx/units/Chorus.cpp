#include "engine/fx/units/Chorus.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
void Chorus::prepare (double sr)
{
    sampleRate = (float) sr;
    lines.allocate (sr, 0.06);
    lfo.restart();
    centreCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.03)));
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
    lines.clear();
    smoothedCentre = targetCentre;
    lfo.correction = 0.0f;
}

void Chorus::processSample (float& left, float& right) noexcept
{
    lfo.step();
    const float sL = lfoSine (lfo.phase);
    smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
    const float d = std::min (std::max (smoothedCentre - 2.0f, 0.0f), depth);
    const float sR = lfoSine (lfoPhaseAhead (lfo.phase, 0.25f * width));

    const float tapL = lines.left.read (smoothedCentre + d * sL);
    const float tapR = lines.right.read (smoothedCentre + d * sR);
    lines.left.write (left + lines.lastLeft * feedback);
    lines.right.write (right + lines.lastRight * feedback);
    lines.lastLeft = tapL;
    lines.lastRight = tapR;
    left = tapL;
    right = tapR;
}
} // namespace palix::fx
