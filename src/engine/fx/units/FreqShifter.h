#pragma once

#include <array>
#include <cstdint>

namespace palix::fx
{
// The polyphase half-band allpass design: n coefficients, in increasing order, for a
// transition band of t (a fraction of the sample rate). Double precision.
void designHalfbandCoeffs (double* coefficients, int n, double t) noexcept;

// One branch of the Hilbert pair: `sections` allpasses (a - z^-2) / (1 - a z^-2) in
// series; returns the last section's output. Each section keeps its inputs and outputs
// of the last two samples, two values per section; inputHistory[2 s] and
// outputHistory[2 s] are read as the section's input and output of two samples ago and
// receive the current ones. The caller passes the histories one value further on every
// other sample, so that the two values of a section take turns without being moved.
inline float hilbertAllpassChain (float x, float* inputHistory, float* outputHistory, const float* coefficients,
                                  int sections) noexcept
{
    for (int s = 0; s < sections; ++s)
    {
        const float y = coefficients[s] * (x + outputHistory[2 * s]) - inputHistory[2 * s];
        inputHistory[2 * s] = x;
        outputHistory[2 * s] = y;
        x = y;
    }
    return x;
}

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

    // One shifted sample of a channel (0 left, 1 right) for the oscillator's cos and sin;
    // part of processSample, which moves the histories on once per stereo sample.
    float shiftSample (float u, int channel, float cosine, float sine) noexcept;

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
    struct Chain
    {
        std::array<float, 2 * maxSections> in {}, out {};
        float previous = 0.0f; // the chain's output of the previous sample

        float run (float x, const std::array<float, maxSections>& a, int n, int32_t older) noexcept
        {
            return hilbertAllpassChain (x, in.data() + older, out.data() + older, a.data(), n);
        }
    };

    struct Channel
    {
        Chain a, b, dry;
    };

    float sampleRate = 44100.0f;
    float shift = 0.0f;
    float feedback = 0.0f;
    float stereo = 0.0f;
    float phase = 0.0f;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    std::array<float, maxSections> coeffsA {}, coeffsB {};
    int32_t sections = 4;
    std::array<Channel, 2> channels {};
    int32_t parity = 0; // which of each section's two history values is the older one
};
} // namespace palix::fx
