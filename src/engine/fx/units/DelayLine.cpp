/*
 * Sizes and clears sample rings whose power-of-two length lets an index wrap with a bitwise and.
 */
#include "engine/fx/units/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
void DelayLine::allocate (int n)
{
    int32_t size = 1;
    // For n = 100 this stops at 128, giving mask 127; the upper bound keeps the shift inside
    // int32_t.
    while (size < n && size < (1 << 30))
        size <<= 1;
    samples.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
}

void SweptLines::allocate (double sampleRate, double seconds)
{
    const auto n = (int) std::ceil (sampleRate * seconds) + 16;
    left.allocate (n);
    right.allocate (n);
    lastLeft = lastRight = 0.0f;
}

void SweptLines::clear() noexcept
{
    left.clear();
    right.clear();
    lastLeft = lastRight = 0.0f;
}
} // namespace palix::fx
