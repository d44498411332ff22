#include "engine/voice/Envelope.h"

#include <algorithm>
#include <cmath>

namespace palix
{

float envelopeNorm (float curve) noexcept
{
    return std::abs (curve) < 0.0001f ? 0.0f : std::expm1 (5.0f * curve);
}

float envelopeCurve (float t, float curve, float norm) noexcept
{
    t = std::clamp (t, 0.0f, 1.0f);
    if (std::abs (curve) < 0.0001f)
        return t;
    return std::expm1 (5.0f * curve * t) / norm;
}

void Envelope::setTimes (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
{
    attackTime = std::max (attackSeconds, 0.001f);
    decayTime = std::max (decaySeconds, 0.001f);
    sustain = std::clamp (sustainLevel, 0.0f, 1.0f);
    releaseTime = std::max (releaseSeconds, 0.001f);
}

void Envelope::setCurves (float attackCurve, float decayCurve, float releaseCurve) noexcept
{
    acurve = std::clamp (attackCurve, -1.0f, 1.0f);
    dcurve = std::clamp (decayCurve, -1.0f, 1.0f);
    rcurve = std::clamp (releaseCurve, -1.0f, 1.0f);
    anorm = envelopeNorm (acurve);
    dnorm = envelopeNorm (dcurve);
    rnorm = envelopeNorm (rcurve);
}

void Envelope::setSampleRate (float sr) noexcept
{
    sampleRate = sr;
    stepValid = 0;
}

void Envelope::endSegment() noexcept
{
    switch (stage)
    {
        case attack:
            level = 1.0f;
            pos = 0.0f;
            start = 1.0f;
            segmentTime = decayTime;
            stage = decay;
            stepValid = 0;
            break;
        case decay:
            level = sustain;
            stage = sustainStage;
            break;
        case release:
            level = 0.0f;
            stage = idle;
            linearRelease = 0;
            break;
        default:
            break;
    }
}

void Envelope::levelFromPosition() noexcept
{
    switch (stage)
    {
        case attack:
            level = start + (1.0f - start) * envelopeCurve (pos, acurve, anorm);
            break;
        case decay:
            level = 1.0f + (sustain - 1.0f) * envelopeCurve (pos, dcurve, dnorm);
            break;
        case release:
        {
            const float u = linearRelease != 0 ? pos : envelopeCurve (pos, rcurve, rnorm);
            level = start * (1.0f - u);
            break;
        }
        default:
            break;
    }
}

float Envelope::next() noexcept
{
    if (stage == idle)
        return level;
    if (stage == sustainStage)
    {
        level = sustain;
        return level;
    }
    if (stepValid == 0)
    {
        step = 1.0f / std::max (1.0f, sampleRate * segmentTime);
        stepValid = 1;
    }
    pos += step;
    if (pos >= 1.0f)
        endSegment();
    else
        levelFromPosition();
    return level;
}

void Envelope::advanceBlock (int n) noexcept
{
    while (n >= 1)
    {
        if (stage == idle)
            return;
        if (stage == sustainStage)
        {
            level = sustain;
            return;
        }
        step = 1.0f / std::max (1.0f, segmentTime * sampleRate);
        const int left = std::max (1, (int) std::ceil ((1.0f - pos) / step - 0.0001f));
        if (n < left)
            break;
        endSegment();
        n -= left;
    }
    if (n >= 1 && stage != idle && stage != sustainStage)
    {
        pos = std::min (1.0f, pos + (float) n * step);
        levelFromPosition();
    }
}

void Envelope::startAttack() noexcept
{
    start = level;
    segmentTime = attackTime;
    linearRelease = 0;
    stage = attack;
    pos = 0.0f;
    stepValid = 0;
}

void Envelope::startAttackFromZero() noexcept
{
    level = 0.0f;
    startAttack();
}

void Envelope::noteOff() noexcept
{
    if (stage == idle || stage == release)
        return;
    stage = release;
    pos = 0.0f;
    stepValid = 0;
    start = level;
    segmentTime = releaseTime;
}

void Envelope::forceRelease() noexcept
{
    if (stage == idle || (stage == release && segmentTime <= 0.005f))
        return;
    stage = release;
    start = level;
    pos = 0.0f;
    segmentTime = 0.005f;
    stepValid = 0;
    linearRelease = 1;
}

void Envelope::stop() noexcept
{
    stage = idle;
    level = 0.0f;
    pos = 0.0f;
    linearRelease = 0;
    stepValid = 0;
}

} // namespace palix
