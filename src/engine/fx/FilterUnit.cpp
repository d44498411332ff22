#include "engine/fx/FilterUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{

namespace
{
inline float unitValue (float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
} // namespace

void FilterUnit::update (const float* p) noexcept
{
    const int type = std::min ((int) std::floor (18.0f * unitValue (p[0])), 17);
    const int slope = std::min ((int) std::floor (3.0f * unitValue (p[4])), 2);
    filter.update (true, type, slope, unitValue (p[1]), unitValue (p[2]), unitValue (p[3]), 1.0f, 0.0f, 0.0f, 0.0f);
    wetGain = 1.0f / (1.5f * unitValue (p[3]) + 1.0f);
}

} // namespace palix::fx
