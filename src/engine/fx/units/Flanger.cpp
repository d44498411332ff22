/*
 * Mixes the input with a short delay swept by a sine LFO and fed back with its sign inverted.
 * update() sets the rate, range and feedback that processSample() uses for each sample; both need
 * the rate and the lines from prepare().
 */
#include "engine/fx/units/Flanger.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
void Flanger::prepare (double sr)
{
    sampleRate = (float) sr;
    lines.allocate (sr, 0.03);
    lfo.restart();
}

void Flanger::update (float rate, float d, float fb, float delay, float m) noexcept
{
    lfo.rate = flangerRateHz (clamp01 (rate)) / sampleRate;
    depth = clamp01 (d);
    feedback = clamp01 (fb) * 0.9f;
    maxDelay = flangerDelaySeconds (clamp01 (delay)) * sampleRate;
    manual = clamp01 (m);
}

void Flanger::reset() noexcept
{
    lines.clear();
    lfo.correction = 0.0f;
}

void Flanger::processSample (float& left, float& right) noexcept
{
    lfo.step();
    const float sL = lfoSine (lfo.phase);
    const float sR = lfoSine (lfoPhaseAhead (lfo.phase, 0.25f));

    auto delayFor = [this] (float s)
    {
        const float u = std::clamp (manual + 0.5f * depth * s, 0.0f, 1.0f);
        // With manual 0.5 and depth 1, the sine's extremes give 15% and 100% of maxDelay, plus one
        // sample.
        return (0.15f + 0.85f * u) * maxDelay + 1.0f;
    };

    const float tapL = lines.left.read (delayFor (sL));
    const float tapR = lines.right.read (delayFor (sR));
    // Feeds back the tap of the previous sample, since lastLeft is replaced only afterwards.
    lines.left.write (left - feedback * lines.lastLeft);
    lines.right.write (right - feedback * lines.lastRight);
    lines.lastLeft = tapL;
    lines.lastRight = tapR;
    left = (tapL + left) * 0.5f;
    right = (tapR + right) * 0.5f;
}
} // namespace palix::fx
