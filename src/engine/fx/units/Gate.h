#pragma once

#include <cstdint>

namespace palix::fx
{
// GATE: a stereo-linked noise gate with 6 dB of hysteresis and a hold time. A 1 ms
// detector on the louder channel opens the gate above the threshold; it closes only
// once the level has stayed more than 6 dB below the threshold for the hold time, and
// then fades to silence at the release rate. Inline in the slot record.
class Gate
{
public:
    static constexpr float hysteresisDb = 6.0f;

    void prepare (double sampleRate) noexcept;

    // THRESH p0, ATTACK p1, HOLD p2, RELEASE p3.
    void update (float threshold, float attack, float hold, float release) noexcept;

    // Clears the detector, the hold counter, the gate (closed, gain 0) and the meter.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    bool isOpen() const noexcept { return open; }
    float getGain() const noexcept { return gain; }
    float getPeakMeter() const noexcept { return meter; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    int32_t getHoldLength() const noexcept { return holdLength; }

private:
    float sampleRate = 44100.0f;
    float thresholdDb = -38.0f;
    float attackCoef = 1.0f, releaseCoef = 1.0f, detectorCoef = 1.0f;
    int32_t holdLength = 0;
    int32_t holdCounter = 0;
    bool open = false;
    float gain = 0.0f;
    float meter = 0.0f;      // peak of the detector for the editor, 50 ms fall
    float meterDecay = 1.0f;
    float envelope = 0.0f;
};
} // namespace palix::fx
