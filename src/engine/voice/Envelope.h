#pragma once

#include <cstdint>

namespace palix
{

// The curved segment shape: t in 0..1 mapped to 0..1; linear when |curve| < 0.0001,
// else expm1(5 * curve * t) / norm with norm = expm1(5 * curve).
float envelopeCurve (float t, float curve, float norm) noexcept;

// expm1(5 * curve), or 0 for a curve that counts as linear.
float envelopeNorm (float curve) noexcept;

// Attack-decay-sustain-release envelope with a shaped curve per segment.
struct Envelope
{
    enum Stage : int32_t { stageIdle = 0, stageAttack = 1, stageDecay = 2, stageSustain = 3, stageRelease = 4 };

    float sampleRate = 44100.0f;
    float attack = 0.005f, decay = 0.6f;
    float sustain = 0.8f;
    float release = 0.4f;
    float acurve = 0.0f, dcurve = 0.0f, rcurve = 0.0f;
    float anorm = 0.0f, dnorm = 0.0f, rnorm = 0.0f;
    uint8_t linearRelease = 0;
    int32_t stage = stageIdle;
    float level = 0.0f;
    float pos = 0.0f;
    float start = 0.0f;
    float segmentTime = 0.0f;
    float step = 0.0f;
    uint8_t stepValid = 0;
    uint8_t releasedInAttack = 0; // the release began while the attack still ran

    // Times in seconds (at least 0.001), sustain clamped to 0..1, curves to -1..1.
    void setTimes (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept;
    void setCurves (float attackCurve, float decayCurve, float releaseCurve) noexcept;
    void setSampleRate (float sr) noexcept;

    // One sample; returns the level after the step.
    float next() noexcept
    {
        if (stage == stageSustain)
            level = sustain;
        else if (stage != stageIdle)
            stepSegment();
        return level;
    }

    // n samples at once (the modulation envelopes run once per block).
    void advanceBlock (int n) noexcept;

    // n calls of next(), their levels written to out[0], out[stride], ... (straight
    // segments stepped inline).
    void render (float* out, int stride, int n) noexcept;

    // Idle or sustaining: every call of next() gives the same level until a note event.
    bool holds() const noexcept { return stage == stageIdle || stage == stageSustain; }

    // The level a holding envelope gives from now on, its state as next() leaves it.
    float hold() noexcept
    {
        if (stage == stageSustain)
            level = sustain;
        return level;
    }

    // The state n calls of next() leave, without the levels in between: the position
    // moves by the same per-sample steps, so an envelope that is skipped this way and
    // one stepped sample by sample agree exactly.
    void skip (int n) noexcept;

    // Restarts the attack from the current level.
    void startAttack() noexcept;
    // Restarts the attack from 0.
    void startAttackFromZero() noexcept;
    // Release from the current level (ignored when idle or already releasing).
    void noteOff() noexcept;
    // A 5 ms straight fade from the current level, for a voice that must stop soon.
    void forceRelease() noexcept;
    // Silent at once.
    void stop() noexcept;

    bool isIdle() const noexcept { return stage == stageIdle; }

private:
    void stepSegment() noexcept; // attack, decay or release
    void endSegment() noexcept;
    void levelFromPosition() noexcept;
};

} // namespace palix
