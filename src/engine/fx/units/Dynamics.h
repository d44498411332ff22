#pragma once

#include "engine/fx/models/DynCurve.h"
#include "engine/fx/units/TriggerQueue.h"

#include <array>
#include <cstdint>

namespace palix::fx
{
// DYNAMICS' GATE threshold: -60..0 dB for p = 0.01..1 (p clamped to 0..1 first).
float dynamicsInputDb (float p) noexcept;

// DYNAMICS: a dynamics processor driven by the slot's drawn transfer curve. The curve
// (published by the processor through the slot's DynCurveFeed) becomes a gain table of
// 1201 entries in the update; per sample the unit follows the input level with attack,
// release and hold, reads the table, and can add a compressor (THRESHOLD, RATIO) and a
// gate (GATE) on top. With TRIGGER on "MIDI" the detector follows the played notes.
// Inline in the slot record; the table is rebuilt only when the curve or the knee
// width change.
class Dynamics
{
public:
    static constexpr int tableSize = DynCurve::gainTableSize;
    static constexpr uint32_t noVersion = 0xFFFFFFFFu;

    // The feed the update reads the curve from (null: unity gain until one is set).
    void setFeed (const DynCurveFeed* f) noexcept { feed = f; }

    void prepare (double sampleRate) noexcept;

    // GATE p0, ATTACK p1, RELEASE p2, HOLD p3, KNEE p4, INPUT p5, OUTPUT p6, TRIGGER p9,
    // THRESHOLD p7, RATIO p8. Then reads the feed and rebuilds the gain table when the
    // curve or the knee width changed; a torn read keeps the table it has.
    void update (float gate, float attack, float release, float hold, float knee, float input, float output,
                 float trigger, float threshold, float ratio) noexcept;

    // Clears the detector, the smoothed gains, the counters and the gate peak; the gate
    // is open at full gain. The table stays.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    TriggerQueue& getQueue() noexcept { return queue; }

    // The feed version the table was built from (noVersion when none was read).
    uint32_t getTableVersion() const noexcept { return tableVersion; }
    const std::array<float, tableSize>& getTable() const noexcept { return table; }

    // The strip's meter: the applied gain change in dB (curve, compressor and a closing
    // gate), not below -96.
    float getGainChangeDb() const noexcept;
    float getEnvelope() const noexcept { return envelope; }
    // True while the gate is off or open.
    bool isGateOpenOrOff() const noexcept { return ! gateOn || gateOpen; }

    float getInputGainDb() const noexcept { return inputDb; }
    int32_t getHoldLength() const noexcept { return holdLength; }
    int32_t getTriggerWindow() const noexcept { return window; }
    bool isMidiMode() const noexcept { return midi; }
    bool isCompressorOn() const noexcept { return compOn; }
    bool isGateOn() const noexcept { return gateOn; }
    float getGateOpenLevel() const noexcept { return gateOpenLevel; }
    float getGateCloseLevel() const noexcept { return gateCloseLevel; }

private:
    void refreshTable() noexcept;

    const DynCurveFeed* feed = nullptr;
    float sampleRate = 44100.0f;
    float attackCoef = 1.0f, releaseCoef = 1.0f, smoothCoef = 1.0f;
    float outputGain = 1.0f;
    float inputGain = 1.0f, inputDb = 0.0f;
    int32_t holdLength = 0, holdCounter = 0;
    float envelope = 0.0f;
    float smoothedCurve = 0.0f, smoothedComp = 0.0f; // dB
    bool compOn = false;
    float compThreshold = -30.0f, compRatio = 1.0f, kneeDb = 6.0f;
    bool gateOn = false, gateOpen = true;
    float gateOpenLevel = 0.0f, gateCloseLevel = 0.0f;
    float gateAttackCoef = 1.0f, gateReleaseCoef = 1.0f, gatePeakReleaseCoef = 1.0f;
    float gatePeak = 0.0f, gateGain = 1.0f;
    int32_t gateHoldCounter = 0, gatePeakHoldCounter = 0, gatePeakHoldLength = 1;
    std::array<float, tableSize> table {};
    uint32_t tableVersion = noVersion;
    float tableWidth = 0.0f;
    bool tableBuilt = false;
    bool midi = false;
    int32_t window = 1;
    TriggerQueue queue;
};
} // namespace palix::fx
