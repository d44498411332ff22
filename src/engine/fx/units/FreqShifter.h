#pragma once

#include <array>
#include <cstdint>

namespace palix::fx
{
// The polyphase half-band allpass design: n coefficients, in increasing order, for a
// transition band of t (a fraction of the sample rate). Double precision.
void designHalfbandCoeffs (double* coefficients, int n, double t) noexcept;

// One branch of the Hilbert pair: `sections` allpasses (a - z^-2) / (1 - a z^-2) in
// series. The histories hold two values per section (last and second-to-last input,
// last and second-to-last output). Returns the last section's output. The unit runs
// six of these side by side (see FreqShifter); this is the single-branch form.
float hilbertAllpassChain (float x, float* inputHistory, float* outputHistory, const float* coefficients,
                           int sections) noexcept;

// FREQSHIFT (and PITCH in its frequency-shift mode): every frequency of the input moves
// by a fixed number of hertz, through a Hilbert pair of allpass chains and a quadrature
// oscillator, with feedback; STEREO turns the right channel's shift the other way. The
// dry signal of the slot blend passes the same chain and delay as the shifted signal's
// cosine part, so that mixing does not comb. Inline in the slot record.
class FreqShifter
{
public:
    static constexpr int maxSections = 8;

    // Stores the rate, designs the branch coefficients for it and resets.
    void prepare (double sampleRate) noexcept;

    // SHIFT p0, FINE p1, FEEDBACK p2, STEREO p3.
    void update (float shift, float fine, float feedback, float stereo) noexcept;

    // Clears both channels' chains, the oscillator phase and the feedback; the
    // coefficients stay.
    void reset() noexcept;

    // One stereo sample: the shifted outputs in left and right, and the aligned dry
    // signal (the input through branch A's chain and its one-sample delay) in
    // dryLeft and dryRight.
    void processSample (float& left, float& right, float& dryLeft, float& dryRight) noexcept;

    float getShiftHz() const noexcept { return shift; }
    float getFeedback() const noexcept { return feedback; }
    int getSections() const noexcept { return sections; }
    const std::array<float, maxSections>& getCoefficientsA() const noexcept { return coeffsA; }
    const std::array<float, maxSections>& getCoefficientsB() const noexcept { return coeffsB; }

private:
    // The six chains of a stereo sample run side by side, one section at a time, in
    // these lanes (two more are padding): branch A, branch B and the dry path's branch A
    // of the left channel, then the same three of the right.
    enum Lane { leftA = 0, leftB, leftDry, rightA, rightB, rightDry, numLanes = 8 };
    using LaneValues = std::array<float, numLanes>;

    // A section's inputs and outputs of the last two samples: the pair at `parity` is
    // the older one (two samples ago), and the current sample's values replace it.
    struct Section
    {
        LaneValues coeff {};
        std::array<LaneValues, 2> x {}, y {};
    };

    float sampleRate = 44100.0f;
    float shift = 0.0f;
    float feedback = 0.0f;
    float stereo = 0.0f;
    float phase = 0.0f;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    std::array<float, maxSections> coeffsA {}, coeffsB {};
    int32_t sections = 4;
    std::array<Section, maxSections> chains {};
    int32_t parity = 0;
    // each branch A's output of the previous sample (left, right; then the dry paths')
    float previousA[2] {}, previousDry[2] {};
};
} // namespace palix::fx
