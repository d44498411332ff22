#include "engine/fx/units/Utility.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Distortion.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    bool switchOn (float x) noexcept { return x > 0.5f; }

    // Moves `value` towards `target` by at most `step`, stopping exactly on it.
    void stepTowards (float& value, float target, float step) noexcept
    {
        if (value < target)
            value = std::min (value + step, target);
        else if (value > target)
            value = std::max (value - step, target);
    }

    // One-pole glide that snaps onto the target within 1e-6.
    void glideTowards (float& value, float target, float coeff) noexcept
    {
        value += (target - value) * coeff;
        if (std::abs (target - value) < 1.0e-6f)
            value = target;
    }
} // namespace

void Utility::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    widthCoeff = (float) (1.0 - std::exp (-1.0 / (sr * 0.015)));
    gainPanCoeff = (float) (1.0 - std::exp (-1.0 / (sr * 0.01)));
    dcPole = (float) (1.0 - twoPi * 6.0 / sr);
    switchStep = (float) (1.0 / (sr * 0.004));
    reset();
}

void Utility::update (const float* p) noexcept
{
    widthTarget = 2.0f * clamp01 (p[0]);

    const float bassHz = bassMonoHz (clamp01 (p[1]));
    bassMonoCoeff = bassHz <= 1.0f ? 0.0f : onePoleCoeff (std::max (bassHz, 5.0f), sampleRate);

    tilt = 2.0f * clamp01 (p[2]) - 1.0f;
    tiltCoeff = onePoleCoeff (1200.0f, sampleRate);

    if (! std::isfinite (p[3]))
        gainTarget = 1.0f;
    else if (clamp01 (p[3]) <= 0.002f)
        gainTarget = 0.0f;
    else
    {
        const float db = utilityGainDb (p[3]);
        gainTarget = db == 0.0f ? 1.0f : std::pow (10.0f, db / 20.0f);
    }

    const float v = bipolarDeadZone (p[4]);
    if (v == 0.0f)
        leftPanTarget = rightPanTarget = 1.0f;
    else
    {
        const double theta = ((double) v + 1.0) * 0.7853981633974483;
        leftPanTarget = (float) (std::sqrt (2.0) * std::cos (theta));
        rightPanTarget = (float) (std::sqrt (2.0) * std::sin (theta));
    }

    leftSignTarget = switchOn (p[5]) ? -1.0f : 1.0f;
    rightSignTarget = switchOn (p[6]) ? -1.0f : 1.0f;
    swapTarget = switchOn (p[7]) ? 1.0f : 0.0f;
    monoTarget = switchOn (p[8]) ? 1.0f : 0.0f;
    dcBlockTarget = switchOn (p[9]) ? 1.0f : 0.0f;
}

void Utility::jumpToTargets() noexcept
{
    width = widthTarget;
    gain = gainTarget;
    leftPan = leftPanTarget;
    rightPan = rightPanTarget;
    leftSign = leftSignTarget;
    rightSign = rightSignTarget;
    swap = swapTarget;
    mono = monoTarget;
    dcBlock = dcBlockTarget;
}

void Utility::reset() noexcept
{
    jumpToTargets();
    bassMonoState = tiltState = 0.0f;
    dcInLeft = dcInRight = dcOutLeft = dcOutRight = 0.0f;
}

void Utility::processSample (float& left, float& right) noexcept
{
    width += (widthTarget - width) * widthCoeff;
    stepTowards (leftSign, leftSignTarget, 2.0f * switchStep);
    stepTowards (rightSign, rightSignTarget, 2.0f * switchStep);
    stepTowards (swap, swapTarget, switchStep);
    stepTowards (mono, monoTarget, switchStep);
    stepTowards (dcBlock, dcBlockTarget, switchStep);
    glideTowards (gain, gainTarget, gainPanCoeff);
    glideTowards (leftPan, leftPanTarget, gainPanCoeff);
    glideTowards (rightPan, rightPanTarget, gainPanCoeff);

    float l = left, r = right;
    if (leftSign != 1.0f)
        l *= leftSign;
    if (rightSign != 1.0f)
        r *= rightSign;

    if (swap >= 1.0f)
        std::swap (l, r);
    else if (swap > 0.0f)
    {
        const float l2 = l + (r - l) * swap;
        r = r + (l - r) * swap;
        l = l2;
    }

    const float m = (l + r) * 0.5f;
    float s = (l - r) * 0.5f;
    if (bassMonoCoeff > 0.0f)
    {
        bassMonoState += (s - bassMonoState) * bassMonoCoeff;
        s -= bassMonoState;
    }
    tiltState += (s - tiltState) * tiltCoeff;
    s = tiltTone (s, tiltState, tilt) * width;
    if (mono > 0.0f)
        s *= 1.0f - mono;

    l = m + s;
    r = m - s;

    if (leftPan != 1.0f || rightPan != 1.0f)
    {
        l *= leftPan;
        r *= rightPan;
    }
    if (gain != 1.0f)
    {
        l *= gain;
        r *= gain;
    }

    if (dcBlock <= 0.0f)
    {
        dcInLeft = dcOutLeft = l;
        dcInRight = dcOutRight = r;
    }
    else
    {
        const float yl = dcPole * dcOutLeft + (l - dcInLeft);
        const float yr = dcPole * dcOutRight + (r - dcInRight);
        dcInLeft = l;
        dcInRight = r;
        dcOutLeft = yl;
        dcOutRight = yr;
        if (dcBlock >= 1.0f)
        {
            l = yl;
            r = yr;
        }
        else
        {
            l += (yl - l) * dcBlock;
            r += (yr - r) * dcBlock;
        }
    }

    left = l;
    right = r;
}
} // namespace palix::fx
