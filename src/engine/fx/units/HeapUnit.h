#pragma once

namespace palix::fx
{
// A unit with buffers too large for the slot record. Units are made, prepared and
// destroyed on the message thread only; the audio thread reaches them through the
// slot's published pointers and never frees them.
class HeapUnit
{
public:
    HeapUnit() = default;
    HeapUnit (const HeapUnit&) = default;
    HeapUnit& operator= (const HeapUnit&) = default;
    virtual ~HeapUnit() = default;

    // Sizes and clears the unit for a sample rate (message thread, unit not in use).
    virtual void prepare (double sampleRate) = 0;

    // False when the last prepare could not have the memory it needed. Such a unit kept the
    // buffers it had, each with the length it is read with, cleared; it reports rather than
    // throws, and the slot lets go of it (the slot then passes its input).
    virtual bool isReady() const noexcept { return true; }
};

// 0..1 clamp that maps NaN to 0, so that a bad value never becomes an index.
inline float clamp01 (float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
} // namespace palix::fx
