/*
 * Moves a level through attack, decay, sustain and release by advancing a position from 0 to 1
 * inside the current segment and shaping that position into a level. A note event sets the stage,
 * start level and segment time and marks the step stale; the next stepping call works the step out
 * again. When the position reaches 1, endSegment picks the next stage. Sample-by-sample stepping,
 * rendering and skipping all add the same step once per sample, while advanceBlock jumps over
 * whole segments with one multiplication.
 */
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
    // The threshold matches envelopeNorm, which yields 0 for a linear curve, so this return keeps
    // that 0 out of the division. With curve 1 and t = 0.5 the result is 11.18 / 147.41, about
    // 0.076: positive curves start slowly and finish fast.
    if (std::abs (curve) < 0.0001f)
        return t;
    return std::expm1 (5.0f * curve * t) / norm;
}

void Envelope::setTimes (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
{
    // A running segment keeps its length, because segmentTime was copied when it began. The
    // sustain level is read live, so a change during decay or sustain acts at once.
    attack = std::max (attackSeconds, 0.001f);
    decay = std::max (decaySeconds, 0.001f);
    sustain = std::clamp (sustainLevel, 0.0f, 1.0f);
    release = std::max (releaseSeconds, 0.001f);
}

void Envelope::setCurves (float attackCurve, float decayCurve, float releaseCurve) noexcept
{
    // The settings arrive every block: a norm is worked out again only when its curve
    // changed (only this function writes the curves and norms, and a NaN never compares
    // equal).
    const auto update = [] (float& curve, float& norm, float value) noexcept
    {
        value = std::clamp (value, -1.0f, 1.0f);
        if (value == curve)
            return;
        curve = value;
        norm = envelopeNorm (value);
    };
    update (acurve, anorm, attackCurve);
    update (dcurve, dnorm, decayCurve);
    update (rcurve, rnorm, releaseCurve);
}

void Envelope::setSampleRate (float sr) noexcept
{
    sampleRate = sr;
    // The step depends on the rate; the position is kept, so a running segment goes on from where
    // it stands.
    stepValid = 0;
}

void Envelope::endSegment() noexcept
{
    switch (stage)
    {
        // Any overshoot past 1 is dropped and decay starts at position 0, so a segment lasts a
        // whole number of samples.
        case stageAttack:
            level = 1.0f;
            pos = 0.0f;
            start = 1.0f;
            segmentTime = decay;
            stage = stageDecay;
            stepValid = 0;
            break;
        case stageDecay:
            level = sustain;
            stage = stageSustain;
            break;
        case stageRelease:
            level = 0.0f;
            stage = stageIdle;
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
        case stageAttack:
            level = start + (1.0f - start) * envelopeCurve (pos, acurve, anorm);
            break;
        case stageDecay:
            level = 1.0f + (sustain - 1.0f) * envelopeCurve (pos, dcurve, dnorm);
            break;
        case stageRelease:
        {
            const float u = linearRelease != 0 ? pos : envelopeCurve (pos, rcurve, rnorm);
            level = start * (1.0f - u);
            break;
        }
        default:
            break;
    }
}

void Envelope::stepSegment() noexcept
{
    if (stepValid == 0)
    {
        // The lower bound of 1 keeps the step at 1 or below, so a segment shorter than a sample
        // still takes one. A 0.6 s decay at 44100 Hz takes 26460 steps.
        step = 1.0f / std::max (1.0f, sampleRate * segmentTime);
        stepValid = 1;
    }
    pos += step;
    if (pos >= 1.0f)
        endSegment();
    else
        levelFromPosition();
}

void Envelope::advanceBlock (int n) noexcept
{
    while (n >= 1)
    {
        if (stage == stageIdle)
            return;
        if (stage == stageSustain)
        {
            level = sustain;
            return;
        }
        step = 1.0f / std::max (1.0f, segmentTime * sampleRate);
        // Samples until the position reaches 1. Taking off 0.0001 before rounding up absorbs float
        // error: a quotient of 50.00005 counts as 50 samples, not 51.
        const int left = std::max (1, (int) std::ceil ((1.0f - pos) / step - 0.0001f));
        if (n < left)
            break;
        endSegment();
        n -= left;
    }
    if (n >= 1 && stage != stageIdle && stage != stageSustain)
    {
        pos = std::min (1.0f, pos + (float) n * step);
        levelFromPosition();
    }
}

void Envelope::render (float* out, int stride, int n) noexcept
{
    int j = 0;
    while (j < n)
    {
        if (stage == stageIdle || stage == stageSustain)
        {
            if (stage == stageSustain)
                level = sustain;
            for (; j < n; ++j)
                out[j * stride] = level;
            return;
        }
        // The same thresholds as in envelopeCurve, so the inline loop below is used just where the
        // curve would return the position unchanged. Other segments go through next() one sample
        // at a time.
        const bool straight = stage == stageAttack   ? std::abs (acurve) < 0.0001f
                              : stage == stageDecay  ? std::abs (dcurve) < 0.0001f
                                                     : linearRelease != 0 || std::abs (rcurve) < 0.0001f;
        if (! straight)
        {
            out[j * stride] = next();
            ++j;
            continue;
        }
        if (stepValid == 0)
        {
            step = 1.0f / std::max (1.0f, sampleRate * segmentTime);
            stepValid = 1;
        }
        // The per-sample step of a straight segment: the curve is the position itself.
        const float s = step;
        float p = pos, a = 0.0f, b = 0.0f;
        if (stage == stageAttack)
        {
            a = start;
            b = 1.0f - start;
        }
        else if (stage == stageDecay)
        {
            a = 1.0f;
            b = sustain - 1.0f;
        }
        for (; j < n; ++j)
        {
            p += s;
            if (p >= 1.0f)
                break;
            out[j * stride] = stage == stageRelease ? start * (1.0f - p) : a + b * p;
        }
        pos = p;
        // Samples left over mean the loop stopped at the end of the segment: that sample gets the
        // end level, as in stepSegment. Otherwise level is brought up to date, since the loop
        // wrote only to out and a later note event starts from level.
        if (j < n)
        {
            endSegment();
            out[j * stride] = level;
            ++j;
        }
        else
            levelFromPosition();
    }
}

void Envelope::skip (int n) noexcept
{
    while (n > 0)
    {
        if (stage == stageIdle)
            return;
        if (stage == stageSustain)
        {
            level = sustain;
            return;
        }
        if (stepValid == 0)
        {
            step = 1.0f / std::max (1.0f, sampleRate * segmentTime);
            stepValid = 1;
        }
        float p = pos;
        const float s = step;
        while (n > 0)
        {
            p += s;
            --n;
            if (p >= 1.0f)
                break;
        }
        pos = p;
        // The shape is evaluated once, for the final position only.
        if (p >= 1.0f)
            endSegment();
        else
            levelFromPosition();
    }
}

void Envelope::startAttack() noexcept
{
    // Starting from the current level avoids a jump when a sounding envelope is retriggered. The
    // attack still takes its full time, however high it starts.
    start = level;
    segmentTime = attack;
    linearRelease = 0;
    stage = stageAttack;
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
    // A repeated note-off must not restart the release, nor stretch a forced fade that is already
    // running.
    if (stage == stageIdle || stage == stageRelease)
        return;
    releasedInAttack = stage == stageAttack ? 1 : 0;
    stage = stageRelease;
    pos = 0.0f;
    stepValid = 0;
    start = level;
    segmentTime = release;
}

void Envelope::forceRelease() noexcept
{
    // Repeated calls leave a running 5 ms fade alone, and a normal release that is at least as
    // short keeps its own curve. A longer release is cut over to the fade from its present level.
    if (stage == stageIdle || (stage == stageRelease && segmentTime <= 0.005f))
        return;
    // In a running release the flag already tells how that release began, so it is kept.
    if (stage != stageRelease)
        releasedInAttack = stage == stageAttack ? 1 : 0;
    stage = stageRelease;
    start = level;
    pos = 0.0f;
    segmentTime = 0.005f;
    stepValid = 0;
    linearRelease = 1;
}

void Envelope::stop() noexcept
{
    stage = stageIdle;
    level = 0.0f;
    pos = 0.0f;
    linearRelease = 0;
    stepValid = 0;
}

} // namespace palix
