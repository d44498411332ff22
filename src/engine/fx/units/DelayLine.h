#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace palix::fx
{
// A power-of-two ring of floats with a linearly interpolated fractional read.
// The user writes: line.write (x) stores at the write index and advances it.
class DelayLine
{
public:
    // Size becomes the smallest power of two >= max (n, 1); clears; write index 0.
    // Message thread only (allocates).
    void allocate (int n);

    // Zeroes every sample; size and write index stay.
    void clear() noexcept;

    // The sample written d samples ago, interpolated; d is held in 1 .. size - 2
    // (a delay of 1 is the sample written last; NaN reads as 1).
    float read (float d) const noexcept
    {
        const float hi = (float) (mask - 1);
        d = d > 1.0f ? d : 1.0f;
        d = d < hi ? d : hi;
        // position = write index - d, split exactly into an integer and a fraction
        const auto whole = (int32_t) d;
        const float below = d - (float) whole;
        int32_t i = writeIndex - whole;
        float frac = 0.0f;
        if (below > 0.0f)
        {
            --i;
            frac = 1.0f - below;
        }
        const float a = samples[(size_t) (i & mask)];
        const float b = samples[(size_t) ((i + 1) & mask)];
        return a + (b - a) * frac;
    }

    // The sample written `delay` samples ago, without interpolation (delay >= 1).
    float tap (int32_t delay) const noexcept { return samples[(size_t) ((writeIndex - delay) & mask)]; }

    void write (float x) noexcept
    {
        samples[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    int32_t size() const noexcept { return mask + 1; }
    int32_t getWriteIndex() const noexcept { return writeIndex; }
    bool isAllocated() const noexcept { return ! samples.empty(); }

private:
    std::vector<float> samples { 0.0f };
    int32_t mask = 0;
    int32_t writeIndex = 0;
};

// The two swept lines of CHORUS and FLANGER with the taps they read last (the state
// their feedback comes from).
struct SweptLines
{
    DelayLine left, right;
    float lastLeft = 0.0f, lastRight = 0.0f;

    // Both lines hold `seconds` at the sample rate plus 16 samples, all cleared.
    // Message thread only (allocates).
    void allocate (double sampleRate, double seconds);

    // Empties both lines and the last taps.
    void clear() noexcept;
};
} // namespace palix::fx
