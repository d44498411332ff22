/*
 * Runs a stereo echo: two main rings are fed by the pre-delayed input plus a filtered, cross-mixed
 * copy of their own output. Once prepare has sized the rings, update turns the knob values into
 * targets and coefficients, which processSample then applies one stereo sample at a time. Rings
 * are read before they are written, so a delay of 1 means the previous sample.
 */
#include "engine/fx/units/Delay.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // The coefficient is 0.0008 at 44100 Hz and about 0.0004 at 88200 Hz, so a glide lasts equally
    // long at both rates.
    float baseSmoothing (float sr) noexcept
    {
        return (float) (1.0 - std::pow (0.9992, 44100.0 / std::max ((double) sr, 1.0)));
    }
} // namespace

float delayHiCutHz (float p, float sampleRate) noexcept
{
    const double top = std::min (0.45 * (double) sampleRate, 18000.0);
    // The scale is exponential: with top at 18000, p = 0.5 gives sqrt(800 * 18000), about 3795 Hz.
    return (float) (800.0 * std::pow (top / 800.0, (double) clamp01 (p)));
}

void Delay::prepare (double sr, double maxTimeSeconds)
{
    sampleRate = (float) sr;
    const auto mainLength = (int) std::ceil (sr * maxTimeSeconds) + 16;
    const auto preLength = (int) std::ceil (sr * 0.25) + 16;
    mainLeft.allocate (mainLength);
    mainRight.allocate (mainLength);
    preLeft.allocate (preLength);
    preRight.allocate (preLength);
    preFadeStep = (float) (1.0 / std::max (sr * 0.01, 1.0));
    preFadePosition = 1.0f;
    preDelayTarget = preDelayCurrent = preDelayNext = 0;
    firstRun = true;
    hiCutLeft = hiCutRight = 0.0f;
    smoothedLeft = smoothedRight = 0.0f;
    timesSet = false;
    smoothingCoef = baseSmoothing (sampleRate);
}

void Delay::update (float time, float fb, float hiCut, float pp, float preDelay) noexcept
{
    const double seconds = delayTimeSeconds (clamp01 (time));
    delayTarget = (float) std::max (seconds * (double) sampleRate, 1.0);
    // The first update after prepare jumps to the target; gliding up from 0 would be heard as a
    // pitch sweep.
    if (! timesSet)
    {
        smoothedLeft = smoothedRight = delayTarget;
        timesSet = true;
    }

    // A NaN fails the comparison and gives 0; the 0.95 ceiling makes the repeats die away.
    feedback = fb > 0.0f ? std::min (fb, 0.95f) : 0.0f;

    const double w = twoPi * (double) delayHiCutHz (hiCut, sampleRate) / (double) sampleRate;
    hiCutCoef = (float) (w / (w + 1.0));

    pingPong = clamp01 (pp);

    preDelayTarget = (int32_t) std::nearbyint ((double) delayPredelaySeconds (clamp01 (preDelay)) * (double) sampleRate);
}

void Delay::setSmoothing (float t) noexcept
{
    float c = baseSmoothing (sampleRate);
    // From 0.0283 s upwards the base glide, about 1250 samples at 44100 Hz, is already as fast.
    if (t > 0.0f && t < 0.0283f)
        c = std::max (c, (float) (1.0 - std::exp (-1.0 / ((double) std::max (t, 0.005f) * (double) sampleRate))));
    smoothingCoef = c;
}

void Delay::reset() noexcept
{
    mainLeft.clear();
    mainRight.clear();
    preLeft.clear();
    preRight.clear();
    // The glided delay times are kept, so only the pre-delay skips its fade afterwards.
    firstRun = true;
    hiCutLeft = hiCutRight = 0.0f;
}

void Delay::readPre (int32_t delay, float xL, float xR, float& outL, float& outR) const noexcept
{
    // A tap of 0 would hit the slot about to be overwritten, which holds the oldest sample.
    if (delay < 1)
    {
        outL = xL;
        outR = xR;
        return;
    }
    outL = preLeft.tap (delay);
    outR = preRight.tap (delay);
}

void Delay::processSample (float& left, float& right) noexcept
{
    const float xL = left, xR = right;

    // 1. pre-delay taps: a new target fades in over 10 ms once any running fade ends
    if (firstRun)
    {
        preDelayCurrent = preDelayNext = preDelayTarget;
        preFadePosition = 1.0f;
        firstRun = false;
    }
    else if (preFadePosition >= 1.0f && preDelayTarget != preDelayCurrent)
    {
        preDelayNext = preDelayTarget;
        preFadePosition = 0.0f;
    }

    float pL, pR;
    readPre (preDelayCurrent, xL, xR, pL, pR);
    if (preFadePosition < 1.0f)
    {
        float nL, nR;
        readPre (preDelayNext, xL, xR, nL, nR);
        preFadePosition = std::min (preFadePosition + preFadeStep, 1.0f);
        pL += (nL - pL) * preFadePosition;
        pR += (nR - pR) * preFadePosition;
        if (preFadePosition >= 1.0f)
            preDelayCurrent = preDelayNext;
    }

    preLeft.write (xL);
    preRight.write (xR);

    // 2. main lines with the glided time, the high-cut and the cross-feed
    smoothedLeft += (delayTarget - smoothedLeft) * smoothingCoef;
    smoothedRight += (delayTarget - smoothedRight) * smoothingCoef;

    const float rL = mainLeft.read (smoothedLeft);
    const float rR = mainRight.read (smoothedRight);
    hiCutLeft += (rL - hiCutLeft) * hiCutCoef;
    hiCutRight += (rR - hiCutRight) * hiCutCoef;

    // The cross-feed weights sum to 1, so ping-pong never lifts the loop gain above feedback. With
    // pingPong 1, feedback 0.5 and the high-cut ignored, a left click returns left at 1, right at
    // 0.5, then left at 0.25.
    mainLeft.write (((1.0f - pingPong) * hiCutLeft + pingPong * hiCutRight) * feedback + pL);
    mainRight.write ((pingPong * hiCutLeft + (1.0f - pingPong) * hiCutRight) * feedback + pR);

    left = hiCutLeft;
    right = hiCutRight;
}
} // namespace palix::fx
