#pragma once

// DEGRADE: two ways of roughening the signal, both inline in the slot record.
//   CRUSH (kind 8): sample-and-hold rate reduction, bit-depth reduction, an amplitude
//                   LFO and noise that follows the signal level.
//   TAPE (kind 38): level-following saturation, wow and flutter moving a fractional
//                   delay of at least 2 samples, random dropouts, high-frequency loss
//                   with age and hiss. It hands back the input delayed by the same
//                   2 samples, so that the slot's dry part stays aligned with the wet.

#include <cstdint>
#include <vector>

namespace palix::fx
{
class Crush
{
public:
    void prepare (double sampleRate) noexcept;

    // BITS p0, RATE p1, AM FREQ p2, AM DEPTH p3, NOISE p4.
    void update (float bits, float rate, float amFreq, float amDepth, float noise) noexcept;

    // Held values, hold counter, LFO phase and level envelope to 0; the noise restarts.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    float getBits() const noexcept { return bits; }
    float getScale() const noexcept { return scale; }
    float getHoldLength() const noexcept { return holdLength; }
    float getIncrement() const noexcept { return increment; }
    float getLevel() const noexcept { return envelope; }
    float getPhase() const noexcept { return phase; }

private:
    float sampleRate = 44100.0f;
    float bits = 16.0f;
    float scale = 32768.0f; // 2^(bits - 1)
    float holdLength = 1.0f; // samples
    float holdCounter = 0.0f;
    float heldLeft = 0.0f, heldRight = 0.0f;
    float phase = 0.0f;      // AM LFO, 0..1
    float increment = 0.0f;  // per sample
    float amDepth = 0.0f;
    float noiseAmount = 0.0f;
    float envelope = 0.0f;
    float envelopeCoef = 0.0f; // 10 ms
    uint32_t noiseState = 0x9e3779b9u;
};

class Tape
{
public:
    // Sizes the delay rings (message thread) and resets. False when the memory could not
    // be had: the tape then passes its input delayed by nothing.
    bool prepare (double sampleRate);

    // DROPOUTS p3, HISS p4, WOW p5, FLUTTER p6, SATURATION p7, AGE p8. A value that is
    // not a number switches its part off.
    void update (float dropouts, float hiss, float wow, float flutter, float saturation, float age) noexcept;

    // Empties the rings and every filter, envelope and dropout state; wow and flutter
    // depths jump to their targets; the LFOs restart at their fixed phases.
    void reset() noexcept;

    // One stereo sample, in place (the inputs already ramped); `alignedLeft/Right` get
    // the input of two samples before, the tape's shortest delay.
    void processSample (float& left, float& right, float& alignedLeft, float& alignedRight) noexcept;

    // Four-point Catmull-Rom read of a ring `delay` samples behind the write position.
    float readCubic (const std::vector<float>& ring, float delay) const noexcept;

    bool isReady() const noexcept { return mask != 0; }
    uint32_t getRingSize() const noexcept { return mask + 1; }
    float getModulationPosition() const noexcept { return modulationPosition; }
    float getHissLevel() const noexcept { return hissLevel; }
    float getWowTarget() const noexcept { return wowTarget; }
    float getFlutterTarget() const noexcept { return flutterTarget; }
    float getAgeCoefficient() const noexcept { return ageCoef; }
    float getDropoutChance() const noexcept { return dropoutChance; }
    float getDropoutDepthDb() const noexcept { return dropoutDepthDb; }
    float getDropoutGain() const noexcept { return dropoutGain; }
    float getDrive() const noexcept { return drive; }
    bool isSaturating() const noexcept { return saturationOn; }
    bool isAgeing() const noexcept { return ageOn; }

private:
    void setRateCoefficients() noexcept;
    uint32_t nextNoise() noexcept;

    float sampleRate = 44100.0f;
    std::vector<float> ringLeft, ringRight;
    uint32_t mask = 0;
    uint32_t writeIndex = 0;

    bool saturationOn = false, ageOn = false;
    float drive = 0.2f;
    float saturationEnvelope = 0.0f;
    float saturationRelease = 0.0f; // 300 ms

    float hissLevel = 0.0f;         // linear
    float ageCoef = 1.0f;
    float dropoutRate = 0.0f;       // per second
    float dropoutChance = 0.0f;     // per sample
    float dropoutDepthDb = 6.0f;

    float wowDepth = 0.0f, flutterDepth = 0.0f; // smoothed, samples
    float wowRateA = 0.0f, wowRateB = 0.0f;     // 0.85 Hz and 0.37 Hz, per sample
    float flutterRateA = 0.0f, flutterRateB = 0.0f; // f and 1.87 f, per sample
    float phaseWowA = 0.0f, phaseWowB = 0.25f, phaseFlutterA = 0.0f, phaseFlutterB = 0.5f;
    float wowTarget = 0.0f, flutterTarget = 0.0f; // samples

    float previousLeft = 0.0f, previousRight = 0.0f; // the input one sample before
    float earlierLeft = 0.0f, earlierRight = 0.0f;   // two samples before

    float baseDelay = 2.0f;
    float depthCoef = 0.0f; // 50 ms

    float ageLeft1 = 0.0f, ageLeft2 = 0.0f, ageRight1 = 0.0f, ageRight2 = 0.0f;
    float hissLeft = 0.0f, hissRight = 0.0f;
    float hissCoef = 0.0f; // one-pole at 1.5 kHz

    float inputEnvelope = 0.0f;
    float inputCoef = 0.0f; // 10 ms

    float dropoutGain = 1.0f, dropoutTarget = 1.0f;
    float dropoutFall = 0.0f; // 2 ms
    float dropoutRise = 0.0f; // 9 ms
    int32_t dropoutHold = 0;

    float modulationPosition = 0.0f; // -1..1
    uint32_t noiseState = 0x2545f491u;
};
} // namespace palix::fx
