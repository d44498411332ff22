#pragma once

// GATER: chops the signal by a gain that moves between 1 and 1 - depth, either along
// a shaped LFO (kind 16) or along a pattern of 1..32 steps with levels of 0..100 %
// (kind 40). Both states live inline in the slot record; each mode keeps its own
// phase, so switching modes and back resumes where the other mode was.

#include "engine/fx/models/GaterPattern.h"
#include "engine/fx/units/Lfo.h"
#include "engine/handover/HandOver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace palix::fx
{
// The GATER step pattern as the unit plays it: the step count (1..32) and the 32 step
// levels (0..100). It starts as the default pattern.
struct GaterStepRecord
{
    int32_t steps = std::clamp (GaterPattern {}.steps, 1, GaterPattern::maxSteps);
    std::array<uint8_t, GaterPattern::maxSteps> levels = GaterPattern {}.levels;
};

// The step pattern of a slot, handed from the processor to the audio thread. The
// processor publishes from the message thread and from a host thread restoring a
// state, so the writers take turns; the audio side never waits and keeps its previous
// copy while a write is under way. It starts with the default pattern published.
class GaterStepFeed
{
public:
    // Not on the audio thread.
    void publish (const GaterStepRecord& record);

    // Audio thread: true when `out` holds one whole publication (a step count and the
    // levels published with it); `version` is then the sequence value it came under.
    bool read (GaterStepRecord& out, uint32_t& version) const noexcept;

    uint32_t sequence() const noexcept { return feed.sequence(); }

private:
    handover::SeqFeed<GaterStepRecord> feed;
    std::mutex writerLock;
};

// The LFO-mode gain at one phase (cycles): the shaped wave rises to its top at the
// apex (TILT) and falls back, sharpened by the drive k (norm n = tanh k); the gain
// swings between 1 - depth (bottom) and 1 (top). w is the smallest half-width of a
// ramp, so that a saw never gets an edge faster than the wave's own rate allows.
float gaterLfoGain (float phase, float drive, float norm, float depth, float tilt, float width) noexcept;

// The step playing at position x (in steps) of a pattern of `steps` steps with swing
// sigma (-0.5..0.5): steps come in pairs, the second of each pair starting at 1 + sigma.
int32_t gaterStepAt (float x, int32_t steps, float swing) noexcept;

// LFO mode (kind 16). Update: RATE p0, DEPTH p1, SHAPE p2, PHASE p3, TILT p8.
class GaterLfo
{
public:
    void prepare (double sampleRate) noexcept;
    void update (float rate, float depth, float shape, float phase, float tilt) noexcept;

    // Phase and correction back to 0.
    void reset() noexcept;

    // After the tempo lock moved the phase at once: the next 3 ms glide from the gain
    // just played to the gain of the new phase instead of jumping there.
    void declickJump() noexcept;

    void processSample (float& left, float& right) noexcept;

    Lfo& getLfo() noexcept { return lfo; }
    const Lfo& getLfo() const noexcept { return lfo; }
    float getDepth() const noexcept { return depth; }
    float getDrive() const noexcept { return drive; }
    float getTilt() const noexcept { return tilt; }
    float getWidth() const noexcept { return width; }
    float getRightOffset() const noexcept { return rightOffset; }

private:
    float sampleRate = 44100.0f;
    Lfo lfo;                  // phase, increment per sample (rate) and the lock's correction
    float depth = 0.0f;       // D
    float drive = 1.0f;       // k
    float rightOffset = 0.0f; // cycles
    float norm = 0.7615942f;  // tanh (k)
    float tilt = 0.5f;        // s
    float width = 0.002f;     // w

    float lastLeft = 1.0f, lastRight = 1.0f;       // the gains last played
    float declickLeft = 0.0f, declickRight = 0.0f; // gain offsets faded out after a jump
    int32_t declickCount = 0, declickLength = 1;
    bool declickPending = false;
};

// Step mode (kind 40). Update: STEP p0, DEPTH p1, OFFSET p3, SWING p4, SMOOTH p5,
// PING-PONG p6. The pattern comes from the slot's step feed; without one every step
// plays closed (1 - depth).
class GaterSteps
{
public:
    void prepare (double sampleRate) noexcept;
    void update (float step, float depth, float offset, float swing, float smooth, float pingPong) noexcept;

    // Pattern phase and correction to 0; the smoothing restarts from the targets; the
    // published step is 0.
    void reset() noexcept;

    // The slot's step feed (null: none). Set once by the slot record that owns both.
    void setFeed (const GaterStepFeed* f) noexcept { feed = f; }

    // Audio thread: takes the newest whole pattern from the feed (a write under way
    // leaves the copy it has). True when the unit has a pattern.
    bool takePattern() noexcept;

    // The step count of the pattern the unit holds, 1..32, or 0 without one.
    int32_t patternSteps() const noexcept { return hasPattern ? std::clamp (pattern.steps, 1, GaterPattern::maxSteps) : 0; }

    void processSample (float& left, float& right) noexcept;

    // The phase lock's own parts: the pattern phase (0..1 over the whole pattern), its
    // correction per sample, and the step increment per sample.
    double& phaseRef() noexcept { return phase; }
    double& correctionRef() noexcept { return correction; }
    double getPhase() const noexcept { return phase; }
    double getIncrement() const noexcept { return increment; }
    float getDepth() const noexcept { return depth; }
    float getSwing() const noexcept { return swing; }
    float getSmoothing() const noexcept { return smoothing; }
    int32_t getRightOffset() const noexcept { return rightOffset; }
    bool getPingPong() const noexcept { return pingPong; }
    int32_t getCurrentStep() const noexcept { return currentStep; }

    // The playing step, for the editor to light (any thread).
    int32_t getPublishedStep() const noexcept { return publishedStep.load (std::memory_order_relaxed); }

private:
    const GaterStepFeed* feed = nullptr;
    GaterStepRecord pattern;
    bool hasPattern = false;
    uint32_t patternVersion = 1; // odd: none taken yet

    float sampleRate = 44100.0f;
    double phase = 0.0;      // 0..1 over the whole pattern
    double correction = 0.0; // per sample, from the tempo lock
    double increment = 0.0;  // steps per sample
    float depth = 0.0f;
    float swing = 0.0f;      // -0.5..0.5
    float smoothing = 1.0f;  // one-pole coefficient
    int32_t rightOffset = 0; // steps, -8..8
    bool pingPong = false;
    bool smoothingStarted = false;
    float smoothLeft = 1.0f, smoothRight = 1.0f;
    int32_t currentStep = 0;
    std::atomic<int32_t> publishedStep { 0 };
};

// The tempo lock of the step mode: the cycle is the whole pattern, and the correction
// is limited to a quarter of the pattern phase's own increment per sample.
void lockGaterSteps (GaterSteps& steps, PhaseLock& lock, int32_t runningKind, const TempoClock& clock,
                     int32_t position) noexcept;
} // namespace palix::fx
