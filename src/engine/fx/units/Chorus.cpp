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
} // namespace palix::fx
