/*
 * Turns the slot's five values into filter settings and a wet gain that falls as the drive rises.
 */
#include "engine/fx/FilterUnit.h"

#include "engine/fx/FxMappings.h"

namespace palix::fx
{

void FilterUnit::update (const float* p) noexcept
{
    filter.update (true, decodeFilterType (p[0]), decodeChoice3 (p[4]), clamp01 (p[1]), clamp01 (p[2]), clamp01 (p[3]), 1.0f,
                   0.0f, 0.0f, 0.0f);
    // Full drive gives 1 / 2.5 = 0.4.
    wetGain = 1.0f / (1.5f * clamp01 (p[3]) + 1.0f);
}

} // namespace palix::fx
