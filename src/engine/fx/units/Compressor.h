#pragma once

#include <cstdint>

namespace palix::fx
{
//==============================================================================
// The gain computer shared by COMPRESSION, DYNAMICS and the editor's curves.

// The gain change in dB for a level x dB above the threshold, at a ratio and a knee
// width in dB (0 or negative for ratios of at least 1).
float kneeGainDb (float x, float ratio, float kneeDb) noexcept;

// DYNAMICS' RATIO: 1 when not a number or below 0.004, 1000 (limit) above 0.97, else 20^p.
float ratioFromNorm (float p) noexcept;

// The static curve of the COMPRESSION unit: the output level in dB for an input level
// in dB, from the unit's THRESH, RATIO, KNEE and GAIN values (0..1).
float compressorCurveDb (float inputDb, float threshold, float ratio, float knee, float gain) noexcept;

//==============================================================================
// COMPRESSION: a stereo-linked feed-forward compressor with a soft knee and make-up
// gain. One level detector on the louder channel (attack and release), a 1 ms
// smoother on the gain change. Inline in the slot record. A ratio of 1000 (RATIO
// above 0.97, or a stored LIMITER) makes it a limiter.
class Compressor
{
public:
    void prepare (double sampleRate) noexcept;

    // THRESH p0, RATIO p1, ATTACK p2, RELEASE p3, KNEE p4, GAIN p5.
    void update (float threshold, float ratio, float attack, float release, float knee, float gain) noexcept;

    // Clears the detector and the smoothed gain reduction.
    void reset() noexcept;

    // In place: the inputs are the ramped dry samples (right 0 in mono).
    void processSample (float& left, float& right) noexcept;

    // The smoothed gain change in dB (0 or below): the strip's gain-reduction meter.
    float getGainReductionDb() const noexcept { return smoothed; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    float getRatio() const noexcept { return ratio; }
    float getKneeDb() const noexcept { return kneeDb; }

private:
    float sampleRate = 44100.0f;
    float thresholdDb = -24.0f;
    float ratio = 4.0f;
    float kneeDb = 0.0f;
    float makeUpDb = 0.0f;
    float attackCoef = 1.0f, releaseCoef = 1.0f, smoothCoef = 1.0f;
    float envelope = 0.0f;
    float smoothed = 0.0f; // dB
};
} // namespace palix::fx
