#pragma once

#include "engine/fx/units/TriggerQueue.h"

#include <cstdint>

namespace palix::fx
{
// The time constants SPEED (p8) sets, in ms: s = 4^(2p - 1), fast 1/s, slow 60/s,
// release 60/min(s, 1), MIDI trigger window 180/s.
struct TransientTimes
{
    double speed = 1.0;
    double fastMs = 1.0, slowMs = 60.0, releaseMs = 60.0, windowMs = 180.0;
};
TransientTimes transientTimes (float p8) noexcept;

// TRANSIENT: a transient shaper. A fast and a slow envelope of the louder channel give
// a 0..1 transient amount, their relative difference; the gain crossfades from the
// SUSTAIN gain to the ATTACK gain by it. With TRIGGER on "MIDI" the detector follows
// the played notes (the rack's key-gate events) instead of the audio. Inline in the
// slot record.
class Transient
{
public:
    void prepare (double sampleRate) noexcept;

    // ATTACK p0, SUSTAIN p1, OUT p2, SPEED p8, TRIGGER p9.
    void update (float attack, float sustain, float out, float speed, float trigger) noexcept;

    // Clears the envelopes, the smoothed gain, the meter and the trigger queue.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    // The dispatch points it at the block's events before each piece.
    TriggerQueue& getQueue() noexcept { return queue; }

    bool isMidiMode() const noexcept { return midi; }
    int32_t getTriggerWindow() const noexcept { return window; }
    float getFastCoef() const noexcept { return fastCoef; }
    float getSlowCoef() const noexcept { return slowCoef; }
    float getReleaseCoef() const noexcept { return releaseCoef; }
    float getSmoothedGainDb() const noexcept { return smoothed; }
    float getMeter() const noexcept { return meter; }

private:
    float sampleRate = 44100.0f;
    float attackDb = 0.0f, sustainDb = 0.0f;
    float outGain = 1.0f;
    float fastCoef = 1.0f, slowCoef = 1.0f, releaseCoef = 1.0f, smoothCoef = 1.0f;
    float fast = 0.0f, slow = 0.0f;
    float smoothed = 0.0f; // dB
    float meter = 0.0f;
    float meterDecay = 1.0f;
    bool midi = false;
    int32_t window = 1;
    TriggerQueue queue;
};

// The transient picture of the FX page: the unit's detector run on a TRANSIENT slot's
// input (a held peak, then the fast and slow envelopes), with a slower meter fall.
// One per slot readout; rebuilt when the rate or SPEED changes.
struct TransientMeter
{
    // Rebuilds the coefficients when the rate or p8 differ from those it was built for.
    void rebuild (float sampleRate, float p8) noexcept;

    void process (const float* left, const float* right, int count) noexcept;

    // Clears the running values; the build values and coefficients stay.
    void clearRunning() noexcept;

    float builtRate = -1.0f, builtSpeed = -1.0f;
    float fastCoef = 0.05f, slowCoef = 0.001f, releaseCoef = 0.001f;
    float peakRelease = 0.999f;
    float meterDecay = 0.999f;
    int32_t peakHoldLength = 1;
    float peak = 0.0f, fast = 0.0f, slow = 0.0f, meter = 0.0f;
    int32_t holdCounter = 0;
};
} // namespace palix::fx
