#pragma once

// A preset converted with the default tuning, its recipe kept beside a view that reads it.
#include "PresetText.h"

#include <memory>

namespace varn::test
{
struct Converted
{
    OperatorImportRecipe recipe;
    RecipeView view { recipe };

    // The curve the recipe fills at slot n (the last one given), null when none.
    const palix::PatchRecipe::CurveEntry* curve (int n) const
    {
        const palix::PatchRecipe::CurveEntry* found = nullptr;
        for (const auto& c : recipe.curves)
            if (c.index == n)
                found = &c;
        return found;
    }
};

// On the heap: the view refers to the recipe, so the pair never moves.
inline std::unique_ptr<Converted> convert (const OperatorPreset& p)
{
    auto c = std::make_unique<Converted>();
    convertOperatorPreset (c->recipe, p, OperatorImportTuning());
    return c;
}
} // namespace varn::test
