#include "engine/fx/units/DelayLine.h"

#include <algorithm>

namespace palix::fx
{
void DelayLine::allocate (int n)
{
    int32_t size = 1;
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
} // namespace palix::fx
