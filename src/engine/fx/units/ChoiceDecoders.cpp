/*
 * Splits the range 0..1 into equal steps and returns the step's index, with the ends and
 * non-finite values handled before the cast to int.
 */
#include "engine/fx/units/ChoiceDecoders.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
    int decodeChoice (float x, int n) noexcept
    {
        const float c = x > 0.0f ? std::min (x, 1.0f) : 0.0f; // NaN -> 0
        // An x of exactly 1 gives n, which the clamp brings back to the last choice.
        return std::clamp ((int) std::floor (c * (float) n), 0, n - 1);
    }
} // namespace

int decodeFilterType (float x) noexcept { return decodeChoice (x, 18); }

int decodeChoice3 (float x) noexcept { return decodeChoice (x, 3); }

int decodeChoice5 (float x) noexcept
{
    // Infinity lands on the middle choice, 2, here, whereas decodeChoice takes positive infinity
    // to its last choice.
    if (! std::isfinite (x))
        x = 0.5f;
    const float c = std::min (std::clamp (x, 0.0f, 1.0f), 0.999f);
    return std::clamp ((int) std::floor (c * 5.0f), 0, 4);
}

bool decodeSwitch (float x) noexcept { return std::isfinite (x) && x >= 0.5f; }
} // namespace palix
