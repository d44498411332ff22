#pragma once

// REVERB's "IR" algorithm. Without a file the slot runs IrEngine, a small algorithmic
// room (twelve early reflections feeding four damped combs per side). With a file the
// slot convolves and wraps the convolution in IrFileChain: a pre-delay, a tone tilt
// and a feedback loop. Both share "TONE", "PREDELAY" and "FEEDBACK"; "IR", "SIZE",
// "DECAY", "EARLY" and "WIDTH" shape the engine only.

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"

#include <array>
#include <cstdint>
#include <vector>

namespace palix::fx
{
// Length factor of the engine's reflections and combs: 0.3 .. 2.3.
float irEngineScale (float character, float size) noexcept;

// Comb feedback of the engine for "DECAY": 0.55 .. 0.97.
float irEngineFeedback (float decay) noexcept;

// An upper bound of the engine's gain from its (mono) input to the mean of its two outputs,
// at any frequency, before the tone tilt: the early reflections all in phase, times the
// early level plus four combs at their resonance. What the engine feeds back is divided by
// it, so that the loop gain stays below the feedback amount (at most 0.95) everywhere.
float irEnginePeakGain (float combFeedback, float earlyLevel) noexcept;

// The pre-delay in samples for a 0..1 "PREDELAY" value (0.5 s at 1), held in 0..maxSamples.
int32_t irPreDelaySamples (float p, double sampleRate, int32_t maxSamples) noexcept;

// The "FEEDBACK" path: a tone-dependent low-pass, a DC blocker and a soft limit, so
// that every trip round the loop stays below 1.5 x level.
struct IrFeedbackLoop
{
    double rate = 44100.0;
    float level = 0.0f;
    float coeff = 0.2f;
    std::array<float, 2> lowpass {};
    std::array<float, 2> previous {};
    std::array<float, 2> highpass {};

    // amount 0..0.95, tone -1..1.
    void setup (float amount, float tone) noexcept;
    // One sample of channel 0 (left) or 1 (right); a value that is not finite counts as 0.
    float shape (float x, int channel) noexcept;
    void clearStates() noexcept;
};

// The tone tilt around 1 kHz: highs raised and lows lowered by `gain` (up to 9 dB each way).
inline float irToneTilt (float x, float& state, float coeff, float gain) noexcept
{
    state += (x - state) * coeff;
    return (x - state) * gain + state / gain;
}

//==============================================================================
// The character engine, the slot's heap unit for REVERB in its "IR" algorithm.
class IrEngine : public HeapUnit
{
public:
    static constexpr int numTaps = 12;
    // The built-in tail's early reflections: delays in frames at 44.1 kHz and their gains
    // (the editor's picture of the tail draws the same pattern).
    static constexpr std::array<int32_t, numTaps> earlyTapDelays { 233, 383, 509, 691, 827, 1039,
                                                                   1259, 1471, 1663, 1889, 2113, 2339 };
    static constexpr std::array<float, numTaps> earlyTapGains { 0.92f, 0.85f, 0.78f, 0.71f, 0.65f, 0.59f,
                                                                0.53f, 0.47f, 0.42f, 0.37f, 0.32f, 0.28f };
    static constexpr int numCombs = 8; // left 1..4 at even indices, right 1..4 at odd ones

    IrEngine() = default;

    // Sizes every line for the rate, sets the tone and feedback rates, clears all state.
    // The lines are made before any replaces its old one; when one cannot be had the engine
    // keeps the lines and rate it had, reset, and reports not ready.
    void prepare (double sampleRate) override;
    bool isReady() const noexcept override { return ready; }

    // Clears the lines, combs, tone and feedback state; settings stay. By position, not by
    // zeroing the lines (a reset runs on the audio thread, and the lines hold half a second):
    // a line reads as silence wherever it has not been written since.
    void reset() noexcept;

    // The character controls: "IR", "SIZE", "DECAY", "EARLY", "WIDTH" (0..1 each).
    void update (float ir, float size, float decay, float early, float width) noexcept;

    // The controls shared with the file path: "TONE" (p6), "PREDELAY" (p7), "FEEDBACK" (p8).
    void updateShared (float tone, float preDelay, float feedback) noexcept;

    void processSample (float& left, float& right) noexcept;

    // Read access for tests and the editor's visual.
    float getScale() const noexcept { return scale; }
    float getCombFeedback() const noexcept { return combFeedback; }
    float getDamping() const noexcept { return damping; }
    int32_t getPreDelay() const noexcept { return preDelay; }
    int32_t getPreDelayLength() const noexcept { return (int32_t) preLeft.size(); }
    int32_t getPreDelayLengthRight() const noexcept { return (int32_t) preRight.size(); }
    int32_t getEarlyLineSize() const noexcept { return earlyLine.size(); }
    bool isToneOn() const noexcept { return toneOn; }
    bool isFeedbackOn() const noexcept { return feedbackOn; }
    int32_t getCombLength (int index) const noexcept { return (int32_t) combs[(size_t) (index & 7)].size(); }

private:
    bool ready = false;
    float sampleRate = 44100.0f;
    DelayLine earlyLine;
    std::vector<float> preLeft { 0.0f }, preRight { 0.0f };
    std::array<std::vector<float>, numCombs> combs {};
    std::array<int32_t, numCombs> combPos {};
    std::array<float, numCombs> combStore {};
    int32_t preWrite = 0;
    int32_t preDelay = 0;
    // Written since the last reset: samples into the early line and the pre-delay lines
    // (saturating at their lengths), and each comb's first unwritten position.
    int32_t earlyFresh = 0, preFresh = 0;
    std::array<int32_t, numCombs> combWritten {};
    double toneRate = 44100.0;
    float toneCoeff = 0.1f;
    float toneGain = 1.0f;
    float toneStateLeft = 0.0f, toneStateRight = 0.0f;
    bool toneOn = false;
    IrFeedbackLoop feedbackLoop;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    bool feedbackOn = false;
    float character = 0.5f;
    float scale = 1.0f;
    float combFeedback = 0.8f;
    float earlyLevel = 0.5f;
    float width = 1.0f;
    float damping = 0.4f;
    float feedbackNorm = 1.0f / irEnginePeakGain (0.8f, 0.5f); // what goes back is scaled by it
};

//==============================================================================
// The pre-delay, tone tilt and feedback loop around a slot's convolution engine. Made
// with the slot's engine on the message thread; run on the audio thread.
struct IrFileChain
{
    static constexpr int ringSize = 64; // the feedback loop's length in samples

    double sampleRate = 44100.0;
    int32_t preLength = 8;
    int32_t preWrite = 0;
    int32_t preDelay = 0;
    int32_t ringPos = 0;
    int32_t lastPreDelay = -1;
    float lastTone = 2.0f;
    float lastFeedback = -1.0f;
    bool active = false;
    bool feedbackOn = false;
    std::vector<float> preLeft = std::vector<float> (8), preRight = std::vector<float> (8); // preLength each
    std::array<float, ringSize> ringLeft {}, ringRight {};
    double toneRate = 44100.0;
    float toneCoeff = 0.1f;
    float toneGain = 1.0f;
    float toneStateLeft = 0.0f, toneStateRight = 0.0f;
    bool toneOn = false;
    IrFeedbackLoop feedbackLoop;

    // Message thread (allocates): sizes the lines for the rate (44100 when not
    // positive), forgets the last applied settings, then resets. False when the lines could
    // not be had: the chain keeps the pair and rate it had, reset.
    bool prepare (double sampleRate);
    // Clears the pre-delay lines, the rings, the tone and the feedback states.
    void reset() noexcept;
    // Clears the rings and the feedback loop's states only.
    void clearFeedback() noexcept;
};
} // namespace palix::fx
