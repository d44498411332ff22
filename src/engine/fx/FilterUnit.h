#pragma once

// The FILTER unit (FX type 10): a multimode filter followed by a wet gain that keeps
// the driven signal near the dry level.

#include "engine/fx/units/HeapUnit.h"
#include "engine/voice/MultimodeFilter.h"

namespace palix::fx
{

class FilterUnit final : public HeapUnit
{
public:
    FilterUnit() = default;

    void prepare (double sampleRate) override { filter.prepare (sampleRate); }

    // Clears the filter's state; its settings stay.
    void reset() noexcept { filter.reset(); }

    // Glide time of the filter's coefficients, in seconds.
    void setSmoothing (float seconds) noexcept { filter.setSmoothing (seconds); }

    // Audio thread: the slot's values p0 (type), p1 (cut-off), p2 (resonance),
    // p3 (drive) and p4 (slope).
    void update (const float* values) noexcept;

    // One stereo sample of wet signal, in place.
    void processSample (float& left, float& right) noexcept
    {
        filter.processSample (left, right);
        left *= wetGain;
        right *= wetGain;
    }

    MultiFilter filter;
    float wetGain = 1.0f;
};

} // namespace palix::fx
