#pragma once

// REVERB's "IR" algorithm. Without a file the slot runs IrEngine, a small algorithmic
// room (twelve early reflections feeding four damped combs per side). With a file the
// slot convolves and wraps the convolution in IrFileChain: a pre-delay, a tone tilt
// and a feedback loop. Both share "TONE", "PREDELAY" and "FEEDBACK"; "IR", "SIZE",
// "DECAY", "EARLY" and "WIDTH" shape the engine only.

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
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
// early level plus four combs at their resonance. It is the gain at DC, which the feedback
// loop's DC blocker takes away, so it lies well above the loop's real peak (IrLoopPeak);
// the engine stands it in for that peak only until the peak is known.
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
// The peak gain of the character engine's FEEDBACK loop: from what goes back into the
// engine's input, through the reflections and combs to the mean of the two outputs, and
// through the loop's low-pass and DC blocker, over every frequency from DC up to half the rate
// (the tone tilt comes after the peak: the loop's level allows for its largest gain). Above the
// combs' first resonances the loop's peaks are the resonances, sharp where the combs ring long,
// and between them the response changes slowly against their spacing; so the search looks at
// the response exactly at each resonance of each of the eight combs. Where two combs resonate
// within a width of each other, or the reflections lean across a resonance, the peak lies a
// little beside it (by up to 6 % in gain where the combs are short, at low rates): round every
// resonance that comes near the highest gain so far, the search looks again, finely, across its
// width. Below the first resonance of the shortest comb, where every comb's response at DC meets
// the rising DC blocker and the reflections add in phase, the peak lies between resonances: there
// the search steps through the band from DC in `lowBandPoints` equal steps. Thousands of points
// in all, a few at a time, so that no block pays for more than a few of them.
class IrLoopPeak
{
public:
    static constexpr int numTaps = 12;
    static constexpr int numCombs = 8;
    // Points of the band from DC to the shortest comb's first resonance.
    static constexpr int32_t lowBandPoints = 512;
    // A resonance whose squared gain comes within this share of the highest so far (0.8 in
    // gain) is looked at again with refinePoints more: beside a resonance the gain rises by a
    // few per cent, never by the quarter that would lift one below that share above the highest.
    static constexpr float refineShare = 0.64f;
    static constexpr int refinePoints = 12;

    // What the loop's response depends on.
    struct Shape
    {
        std::array<int32_t, numTaps> tapDelays {};  // samples
        std::array<int32_t, numCombs> combLoops {}; // samples, left 1, right 1, left 2, ...
        float width = 1.0f;
        float combFeedback = 0.8f;
        float damping = 0.4f;
        float earlyLevel = 0.5f;
        float lowpassCoeff = 0.2f;

        bool operator== (const Shape&) const noexcept = default;
    };

    // Begins a search of this shape; one that was running is dropped.
    void start (const Shape& next) noexcept;
    bool isRunning() const noexcept { return running; }
    const Shape& searched() const noexcept { return shape; }

    // Looks at about `count` more points (of the low band, then resonances; one looked at again
    // may go refinePoints beyond); true when that ends the search, whose result the peak then is.
    bool advance (int count) noexcept;
    float peak() const noexcept { return std::sqrt (best); }

    // The loop's gain at one frequency, in cycles per sample (0 .. 0.5).
    static float gainAt (const Shape& of, double cyclesPerSample) noexcept;

private:
    // The highest squared gain round resonance t (squared gain g) of the given width.
    float refinedPeak (double t, float g, double width) const noexcept;

    Shape shape;
    bool running = false;
    int32_t lowPoint = 0; // the next point of the low band; lowBandPoints once it is done
    int comb = 0;         // the comb whose resonances are being looked at
    int32_t harmonic = 1;
    float best = 0.0f; // squared gain
};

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
    // The loop's peak gain with its margin: the one found for the current settings (else a
    // stand-in while the search runs); what the FEEDBACK loop is divided by, max(1, that peak),
    // so that a loop whose peak stays below unity plays the FEEDBACK amount as it is; whether
    // the peak is the one found for the current settings; and the loop's shape.
    float getLoopPeak() const noexcept { return loopPeak; }
    float getLoopDivisor() const noexcept { return 1.0f / normTarget; }
    bool isLoopPeakFound() const noexcept { return peakKnown && knownShape == loopShape; }
    const IrLoopPeak::Shape& getLoopShape() const noexcept { return loopShape; }

    // The margin on the peak found: the response is looked at on and round the resonances and
    // in steps below them, next to which the true peak may lie a little higher.
    static constexpr float loopPeakMargin = 1.04f;
    // Points looked at per 16 samples while a search runs: a search then takes up to about 70 ms
    // (the number of resonances grows with the rate).
    static constexpr int loopSearchStep = 64;

private:
    // The tap delays and comb loop lengths of the current scale and rate, then the loop's shape
    // and what follows from it.
    void refreshGeometry() noexcept;
    void refreshLoop() noexcept;
    void stepLoopSearch() noexcept;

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
    std::array<int32_t, numTaps> tapDelays {};
    std::array<int32_t, numCombs> combLoops {};

    // What goes back is scaled by feedbackNorm, which follows normTarget (at once when that
    // falls, over 50 ms when it rises). normTarget is 1 / max(1, loopPeak); loopPeak is the one
    // found for the current shape (with the margin), or, until the search has looked at it, the
    // bound at DC, or the last peak found raised as that bound rose and by a quarter, where that
    // is lower.
    IrLoopPeak loopSearch;
    IrLoopPeak::Shape loopShape;  // of the current settings
    IrLoopPeak::Shape knownShape; // the last shape a search finished on
    float knownPeak = 0.0f;
    bool peakKnown = false;
    bool searchWanted = true;
    uint32_t searchTick = 0;
    float loopPeak = irEnginePeakGain (0.8f, 0.5f);
    float normTarget = 1.0f / std::max (1.0f, loopPeak);
    float feedbackNorm = normTarget;
    float normGlide = 0.0005f;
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
