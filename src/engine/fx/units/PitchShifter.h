#pragma once

#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/HeapUnit.h"

namespace palix::fx
{
// The playback-speed ratio of a SEMITONES and a FINE value: whole semitones -12..12
// (rounded, halves away from zero) plus -100..100 cents.
float pitchRatio (float semitones, float fine) noexcept;

// PITCH: a two-tap delay-line pitch shifter. Two read taps sweep through a window of
// the recent input half a window apart, each faded in and out by a triangular gain (a
// tap is silent where its delay wraps), and the shifted signal can be fed back into the
// lines for cascading shifts. Outputs the wet signal only.
class PitchShifter final : public HeapUnit
{
public:
    // Sizes both lines to 300 ms (message thread) and clears them; the tap restarts.
    void prepare (double sampleRate) override;

    // SEMITONES p0, FINE p1, WINDOW p2, FEEDBACK p3.
    void update (float semitones, float fine, float window, float feedback) noexcept;

    // Empties both lines; the tap restarts.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    float getRatio() const noexcept { return ratio; }
    float getWindow() const noexcept { return window; }
    float getFeedback() const noexcept { return feedback; }
    float getTapPosition() const noexcept { return tapPosition; }
    int getLineSize() const noexcept { return left.size(); }

private:
    DelayLine left, right;
    float sampleRate = 44100.0f;
    float ratio = 1.0f;
    float window = 2048.0f; // samples
    float feedback = 0.0f;
    float tapPosition = 0.0f;
};
} // namespace palix::fx
