#pragma once

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"

#include <cstdint>

namespace palix::fx
{
// HI-CUT frequency of the DELAY feedback path for a 0..1 value.
float delayHiCutHz (float p, float sampleRate) noexcept;

// DELAY: a stereo feedback delay with a pre-delay, a one-pole high-cut in the
// feedback path and a ping-pong cross-feed. Outputs the wet signal only.
class Delay final : public HeapUnit
{
public:
    static constexpr double maxSeconds = 2.5;

    void prepare (double sr) override { prepare (sr, maxSeconds); }
    void prepare (double sr, double maxTimeSeconds);

    // TIME p0, FEEDBACK p1, HI-CUT p2, PING-PONG p3, PREDELAY p9.
    void update (float time, float feedback, float hiCut, float pingPong, float preDelay) noexcept;

    // Sets the per-sample glide of the delay time; a second smoothing time t strictly
    // between 0 and 0.0283 s makes it follow faster (fast-modulated times).
    void setSmoothing (float secondSmoothingTime) noexcept;

    // Empties every line and restarts the pre-delay tap (the reset request).
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    // Read-outs for tests and the editor.
    float getDelayTarget() const noexcept { return delayTarget; }
    float getSmoothedDelay() const noexcept { return smoothedLeft; }
    float getFeedback() const noexcept { return feedback; }
    float getHiCutCoefficient() const noexcept { return hiCutCoef; }
    int32_t getPreDelayTarget() const noexcept { return preDelayTarget; }
    float getSmoothingCoefficient() const noexcept { return smoothingCoef; }

private:
    void readPre (int32_t delay, float xL, float xR, float& outL, float& outR) const noexcept;

    DelayLine mainLeft, mainRight, preLeft, preRight;
    int32_t preDelayTarget = 0;
    int32_t preDelayCurrent = 0;
    int32_t preDelayNext = 0;
    float preFadePosition = 1.0f;
    float preFadeStep = 1.0f;
    bool firstRun = true;
    float sampleRate = 44100.0f;
    float delayTarget = 1.0f;
    float smoothedLeft = 0.0f, smoothedRight = 0.0f;
    float feedback = 0.0f;
    float hiCutCoef = 1.0f;
    float hiCutLeft = 0.0f, hiCutRight = 0.0f;
    float pingPong = 0.0f;
    float smoothingCoef = 0.0f;
    bool timesSet = false;
};
} // namespace palix::fx
