#pragma once

#include "state/PatchRecipe.h"

#include <vector>

namespace palix
{
// The 44 built-in sounds, in the order the patch library lists them: 6 Bass, 6 Lead, 5 Pad,
// 5 Pluck, 4 Keys, 5 Bells, 4 Vocal, 4 Texture and 5 Perc. Built on the first call (thread-safe)
// and kept until the library is unloaded; every call returns the same list.
const std::vector<PatchRecipe>& factoryRecipes();
} // namespace palix
